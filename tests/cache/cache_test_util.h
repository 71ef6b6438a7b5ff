#pragma once
// Small helpers for the cache engine tests: a scratch folder, files as bytes,
// a little-endian byte builder for hand-made fixtures, and snapshot records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cache/engine/cache_writer.h"
#include "host/util/strings.h"

namespace cachetest {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvcache-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::wstring Path(const std::string& name) const { return kv::FromUTF8(dir_ + "/" + name); }

 private:
  std::string dir_;
};

inline Bytes ReadFile(const std::wstring& path) {
  std::ifstream in(kv::ToUTF8(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::wstring& path, const Bytes& b) {
  std::ofstream out(kv::ToUTF8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Appends values in file order, little-endian (the test machine is little-endian).
struct ByteBuilder {
  Bytes b;
  template <typename T>
  ByteBuilder& put(T v) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  ByteBuilder& i32(int32_t v) { return put(v); }
  ByteBuilder& u16(uint16_t v) { return put(v); }
  ByteBuilder& u32(uint32_t v) { return put(v); }
  ByteBuilder& u8(uint8_t v) { return put(v); }
  ByteBuilder& f32(float v) { return put(v); }
  ByteBuilder& pt(float x, float y, float z) { return f32(x).f32(y).f32(z); }
  ByteBuilder& str(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); return *this; }
  ByteBuilder& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
  ByteBuilder& padTo(size_t n) { return zeros(n - b.size()); }
  size_t size() const { return b.size(); }
};

// One triangle (0,0,0) (1,0,0) (0,1,0), material id 2, smoothing group 1.
inline KestrovTools::CacheMesh Triangle() {
  KestrovTools::CacheMesh m;
  m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  KestrovTools::CacheFace f;
  f.v = {0, 1, 2};
  f.materialID = 2;
  f.smoothingGroups = 1;
  f.edgeVisibility = 7;
  m.faces = {f};
  return m;
}

// Moves along x by `speed` units per tick; always visible.
inline KestrovTools::NodeSnapshot Snapshot(const std::wstring& name, KestrovTools::CacheMesh mesh, float speed = 0) {
  KestrovTools::NodeSnapshot s;
  s.name = name;
  s.mesh = std::move(mesh);
  s.sample = [speed](TimeValue t) {
    KestrovTools::NodeSample r;
    r.tm.SetTrans(Point3(speed * float(t), 0.f, 0.f));
    return r;
  };
  return s;
}

}  // namespace cachetest
