#pragma once
// FastNoise: the damage stage's three-dimensional procedural noise. Value,
// gradient and simplex noise, each as one octave or as a fractal sum (FBM,
// Billow, RigidMulti), cellular noise with three distance functions and
// eight return types, and white noise. Single-precision arithmetic in a
// fixed order on fixed tables, so a seed gives the same value everywhere
// (the source is built without floating-point contraction).
//
// The owner sets the fields directly; after changing gain or octaves it calls
// UpdateFractalBounding, and SetSeed is the only call that writes the tables.
// GetNoise only reads, so one object may be evaluated from many threads.
#include <array>
#include <cstdint>
#include <span>

class FastNoise {
 public:
  enum NoiseType : int32_t {
    None = 0, ValueFractal = 1, GradientFractal = 2, SimplexFractal = 3, Cellular = 4,
    Value = 5, Gradient = 6, Simplex = 7, WhiteNoise = 8
  };
  enum Interp : int32_t { Linear = 0, Hermite = 1, Quintic = 2 };
  enum FractalType : int32_t { FBM = 0, Billow = 1, RigidMulti = 2 };
  enum CellularDistance : int32_t { Euclidean = 0, Manhattan = 1, Natural = 2 };
  enum CellularReturn : int32_t {
    CellValue = 0, NoiseLookUp = 1, Distance = 2, Distance2 = 3, Distance2Add = 4, Distance2Sub = 5,
    Distance2Mul = 6, Distance2Div = 7
  };

  explicit FastNoise(int32_t seed = 1337);

  // Stores the seed and shuffles the permutation tables with an MT19937
  // generator seeded with it.
  void SetSeed(int32_t seed);
  // fractalBounding = 1 / (sum of the octave amplitudes).
  void UpdateFractalBounding();
  float GetNoise(float x, float y, float z) const;

  std::array<uint8_t, 512> permutation{};
  std::array<uint8_t, 512> permutationMod12{};
  int32_t seed = 1337;
  float frequency = 0.01f;
  int32_t interpolation = Quintic;
  int32_t noiseType = Simplex;
  int32_t octaves = 3;
  float lacunarity = 2.0f;
  float gain = 0.5f;
  int32_t fractalType = FBM;
  float fractalBounding = 1.0f;
  int32_t distanceFunction = Euclidean;
  int32_t returnType = CellValue;
  const FastNoise* lookupNoise = nullptr;  // not owned; read by NoiseLookUp

 private:
  float ValueKernel(uint8_t offset, float x, float y, float z) const;
  float GradientKernel(uint8_t offset, float x, float y, float z) const;
  float SimplexKernel(uint8_t offset, float x, float y, float z) const;
  float Fractal(float (FastNoise::*kernel)(uint8_t, float, float, float) const, float x, float y, float z) const;
  float CellularKernel(float x, float y, float z) const;
  template <typename Visit>
  void VisitCells(float x, float y, float z, Visit&& visit) const;
  float CellularTwoKernel(float x, float y, float z) const;
  float Curve(float t) const;
  int32_t Index256(int32_t offset, int32_t x, int32_t y, int32_t z) const;
  int32_t Index12(int32_t offset, int32_t x, int32_t y, int32_t z) const;
};

// The integer hash of (a, b, c) with seed s, in -1 .. 1.
float NoiseHash(int32_t a, int32_t b, int32_t c, int32_t s);

// The fixed tables every object shares: the value of each lattice point (by
// permutation entry) and the feature-point offset of each cell.
struct NoiseOffset {
  float x, y, z;
};
std::span<const float, 256> NoiseValueTable();
std::span<const NoiseOffset, 256> NoiseCellOffsets();
