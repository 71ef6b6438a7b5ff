#pragma once
// Little-endian packing of the cache file's integers and floats, independent
// of the machine's own byte order.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace KestrovTools {

using Bytes = std::vector<uint8_t>;

inline void AppendUInt32LE(uint32_t v, Bytes& out) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void AppendInt32LE(int32_t v, Bytes& out) { AppendUInt32LE(uint32_t(v), out); }
inline void AppendUInt16LE(uint16_t v, Bytes& out) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void AppendFloatLE(float v, Bytes& out) { AppendUInt32LE(std::bit_cast<uint32_t>(v), out); }

// Readers take the offset on trust: callers check it against the size first.
inline uint32_t ReadUInt32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadUInt16LE(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline int32_t ReadInt32LE(const uint8_t* p) { return int32_t(ReadUInt32LE(p)); }
inline float ReadFloatLE(const uint8_t* p) { return std::bit_cast<float>(ReadUInt32LE(p)); }

inline int32_t ReadInt32LE(const Bytes& b, size_t offset) { return ReadInt32LE(b.data() + offset); }
inline float ReadFloatLE(const Bytes& b, size_t offset) { return ReadFloatLE(b.data() + offset); }
inline int ReadByte(const Bytes& b, size_t offset) { return int(int8_t(b[offset])); }

}  // namespace KestrovTools
