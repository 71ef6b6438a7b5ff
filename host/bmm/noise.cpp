#include "host/bmm/noise.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "host/geom/random.h"

namespace {

// A shuffle of 0..255 by the host's generator from seed 1, doubled so that
// lookups of i + j never wrap.
struct PermTable {
  std::array<uint8_t, 512> p{};
  PermTable() {
    for (int i = 0; i < 256; ++i) p[size_t(i)] = uint8_t(i);
    Random r(1);
    for (int i = 255; i > 0; --i) {
      const int j = int(((uint32_t(r.rand()) << 15) | uint32_t(r.rand())) % uint32_t(i + 1));
      std::swap(p[size_t(i)], p[size_t(j)]);
    }
    for (int i = 0; i < 256; ++i) p[size_t(256 + i)] = p[size_t(i)];
  }
};

const PermTable& Table() {
  static const PermTable t;
  return t;
}

float Fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }
float Lerp(float t, float a, float b) { return a + t * (b - a); }

// The dot product of the offset with one of twelve cube-edge directions.
float Grad(int hash, float x, float y, float z) {
  const int h = hash & 15;
  const float u = h < 8 ? x : y;
  const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// The lattice cell of a coordinate (modulo 256) and the offset in it.
void Cell(float c, int& cell, float& frac) {
  const double f = std::floor(double(c));
  cell = int(int64_t(f) & 255);
  frac = float(double(c) - f);
}

}  // namespace

float noise3(const Point3& p) {
  constexpr float kLimit = 1e15f;
  if (!(std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && std::fabs(p.z) < kLimit)) return 0.f;
  const auto& P = Table().p;
  int X, Y, Z;
  float x, y, z;
  Cell(p.x, X, x);
  Cell(p.y, Y, y);
  Cell(p.z, Z, z);
  const float u = Fade(x), v = Fade(y), w = Fade(z);
  const int A = P[size_t(X)] + Y, AA = P[size_t(A)] + Z, AB = P[size_t(A + 1)] + Z;
  const int B = P[size_t(X + 1)] + Y, BA = P[size_t(B)] + Z, BB = P[size_t(B + 1)] + Z;
  return Lerp(w,
              Lerp(v, Lerp(u, Grad(P[size_t(AA)], x, y, z), Grad(P[size_t(BA)], x - 1, y, z)),
                   Lerp(u, Grad(P[size_t(AB)], x, y - 1, z), Grad(P[size_t(BB)], x - 1, y - 1, z))),
              Lerp(v, Lerp(u, Grad(P[size_t(AA + 1)], x, y, z - 1), Grad(P[size_t(BA + 1)], x - 1, y, z - 1)),
                   Lerp(u, Grad(P[size_t(AB + 1)], x, y - 1, z - 1), Grad(P[size_t(BB + 1)], x - 1, y - 1, z - 1))));
}

float fBm1(const Point3& point, float H, float lacunarity, float octaves) {
  if (!std::isfinite(octaves) || octaves <= 0.f) return 0.f;
  // More octaves than this add nothing a float can hold.
  const int whole = int(std::fmin(octaves, 64.f));
  const float rest = std::fmin(octaves, 64.f) - float(whole);
  Point3 p = point;
  float value = 0.f, weight = 1.f;
  const float step = std::pow(lacunarity, -H);
  for (int i = 0; i < whole; ++i) {
    value += noise3(p) * weight;
    p *= lacunarity;
    weight *= step;
  }
  if (rest > 0.f) value += rest * noise3(p) * weight;
  return value;
}

int Perm(int x) { return Table().p[size_t(uint32_t(x) & 255u)]; }
