// The damage noise: values matched bit for bit against a second evaluation
// written from the noise's definition (noise_oracle.py beside this file
// prints the expected patterns; rerun it when a constant or a table
// changes), the stated properties of its tables and its permutation, and
// the same values from every thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <bit>
#include <cmath>
#include <set>
#include <vector>

#include <tbb/global_control.h>

#include "shatter/damage/fast_noise.h"
#include "shatter/engine/buckets.h"

namespace {

struct NoiseCase {
  int32_t type, fractal, octaves, interp, distance, returnType, seed;
  float frequency, gain, lacunarity;
  float p[3];
  uint32_t bits;
};

// Set as the damage stage sets its object, with a lookup of seed 1337.
FastNoise Configured(const NoiseCase& c, const FastNoise& lookup) {
  FastNoise n(1337);
  n.noiseType = c.type;
  n.SetSeed(c.seed);
  n.frequency = c.frequency;
  n.gain = c.gain;
  n.lacunarity = c.lacunarity;
  n.octaves = c.octaves;
  n.UpdateFractalBounding();
  n.fractalType = c.fractal;
  n.interpolation = c.interp;
  n.distanceFunction = c.distance;
  n.returnType = c.returnType;
  n.lookupNoise = &lookup;
  return n;
}

// (type, fractal, octaves, interpolation, distance, return type, seed,
//  frequency, gain, lacunarity, point) -> value. The value case at
// (-20, 5.5, 0) x 0.1 sits on x = -2, where floor' gives -3 and the linear
// weight 1 still picks the corner at -2; the last two differ only in the
// sign of a zero.
const NoiseCase kCases[] = {
    {1, 0, 3, 2, 0, 0, 1337, 0.01f, 0.5f, 2.0f, {12.5f, -40.25f, 77.0f}, 0x3EA5DB18u},  // 0.323937178
    {1, 1, 3, 1, 0, 0, 7, 0.05f, 0.5f, 2.0f, {-3.3f, 8.1f, 0.7f}, 0xBED13131u},  // -0.408578426
    {1, 2, 4, 0, 0, 0, 42, 0.1f, 0.15f, 5.0f, {1.25f, 2.5f, -3.75f}, 0x3F52C02Au},  // 0.823244691
    {1, 0, 1, 2, 0, 0, 1, 1.0f, 0.5f, 2.0f, {0.3f, 0.6f, 0.9f}, 0x3EB5A43Eu},  // 0.354768693
    {2, 0, 3, 2, 0, 0, 1337, 0.02f, 0.5f, 2.0f, {31.0f, -17.5f, 4.25f}, 0xBBEC1701u},  // -0.00720489072
    {2, 1, 2, 1, 0, 0, 99, 0.05f, 0.3f, 3.0f, {-11.1f, 22.2f, -33.3f}, 0xBF18A975u},  // -0.596335709
    {2, 2, 1, 2, 0, 0, 5, 0.05f, 0.5f, 2.0f, {10.0f, 20.0f, 30.0f}, 0x3F400000u},  // 0.75
    {3, 0, 3, 2, 0, 0, 1337, 0.05f, 0.15f, 5.0f, {3.0f, 4.0f, 5.0f}, 0x3F31D499u},  // 0.694650233
    {3, 1, 5, 2, 0, 0, 2024, 0.01f, 0.5f, 2.0f, {-120.5f, 55.5f, 300.25f}, 0xBF36DABCu},  // -0.714275122
    {3, 2, 3, 2, 0, 0, 12345, 0.03f, 0.6f, 2.5f, {7.7f, -8.8f, 9.9f}, 0x3DF298FEu},  // 0.118455872
    {4, 0, 3, 2, 0, 0, 1337, 0.05f, 0.5f, 2.0f, {10.5f, -20.25f, 3.0f}, 0x3EE1A063u},  // 0.440676779
    {4, 0, 3, 2, 1, 1, 3, 0.05f, 0.5f, 2.0f, {-7.0f, 14.0f, 21.5f}, 0xBCF02596u},  // -0.0293147974
    {4, 0, 3, 2, 2, 2, 11, 0.05f, 0.5f, 2.0f, {1.5f, 2.5f, 3.5f}, 0x3EC20CF8u},  // 0.379005194
    {4, 0, 3, 2, 0, 3, 1, 0.1f, 0.5f, 2.0f, {5.0f, 6.0f, 7.0f}, 0xBED9A1CAu},  // -0.425062478
    {4, 0, 3, 2, 1, 4, 1, 0.1f, 0.5f, 2.0f, {-5.0f, 6.0f, -7.0f}, 0x3F0D1A06u},  // 0.551178336
    {4, 0, 3, 2, 2, 5, 8, 0.1f, 0.5f, 2.0f, {0.25f, 0.5f, 0.75f}, 0x3F2016C8u},  // 0.625347614
    {4, 0, 3, 2, 0, 6, 8, 0.1f, 0.5f, 2.0f, {40.0f, 41.0f, 42.0f}, 0xBF69BCADu},  // -0.913035214
    {4, 0, 3, 2, 2, 7, 8, 0.1f, 0.5f, 2.0f, {-40.0f, 41.0f, -42.0f}, 0xBE4383E4u},  // -0.19093281
    {5, 0, 3, 0, 0, 0, 77, 0.1f, 0.5f, 2.0f, {-20.0f, 5.5f, 0.0f}, 0xBCE74DC0u},  // -0.0282353163
    {6, 0, 3, 1, 0, 0, 77, 0.1f, 0.5f, 2.0f, {2.2f, -3.3f, 4.4f}, 0x3CCE5350u},  // 0.0251862109
    {7, 0, 3, 2, 0, 0, 77, 0.1f, 0.5f, 2.0f, {6.0f, -6.0f, 6.0f}, 0xBF4BC2DFu},  // -0.795942247
    {8, 0, 3, 2, 0, 0, 1337, 0.01f, 0.5f, 2.0f, {123.0f, -456.0f, 789.0f}, 0x3F53F7D9u},  // 0.828000605
    {8, 0, 3, 2, 0, 0, 1337, 1.0f, 0.5f, 2.0f, {0.0f, 1.0f, 2.0f}, 0xBE6D3DAEu},  // -0.231680602
    {8, 0, 3, 2, 0, 0, 1337, 1.0f, 0.5f, 2.0f, {-0.0f, 1.0f, 2.0f}, 0x3F3DA142u},  // 0.740741849
};

TEST(FastNoise, MatchesTheIndependentEvaluationToTheLastBit) {
  const FastNoise lookup(1337);
  for (const NoiseCase& c : kCases) {
    const FastNoise n = Configured(c, lookup);
    const float v = n.GetNoise(c.p[0], c.p[1], c.p[2]);
    EXPECT_EQ(std::bit_cast<uint32_t>(v), c.bits)
        << "type " << c.type << " fractal " << c.fractal << " return " << c.returnType << " at (" << c.p[0]
        << ", " << c.p[1] << ", " << c.p[2] << "): " << v << " against " << std::bit_cast<float>(c.bits);
  }
}

TEST(FastNoise, EverySeedShufflesATruePermutationMirroredInTheSecondHalf) {
  for (int32_t seed : {0, 1, 1337, -5, 2147483647}) {
    const FastNoise n(seed);
    std::set<int> values(n.permutation.begin(), n.permutation.begin() + 256);
    EXPECT_EQ(values.size(), 256u) << seed;
    for (size_t j = 0; j < 256; ++j) {
      EXPECT_EQ(n.permutation[j + 256], n.permutation[j]);
      EXPECT_EQ(n.permutationMod12[j], n.permutation[j] % 12);
      EXPECT_EQ(n.permutationMod12[j + 256], n.permutationMod12[j]);
    }
  }
  // Reseeding rebuilds the tables from the seed alone.
  FastNoise a(3), b(99);
  b.SetSeed(3);
  EXPECT_EQ(a.permutation, b.permutation);
  EXPECT_NE(FastNoise(3).permutation, FastNoise(4).permutation);
}

TEST(FastNoise, TablesHoldWhatTheyPromise) {
  std::set<int> numerators;
  for (float v : NoiseValueTable()) {
    const float k = v * 255.0f;
    EXPECT_EQ(std::fabs(k - std::round(k)) < 1e-3f, true) << v;
    numerators.insert(int(std::lround(k)));
  }
  EXPECT_EQ(numerators.size(), 256u);
  for (int k : numerators) EXPECT_EQ(std::abs(k) % 2, 1) << k;
  EXPECT_EQ(*numerators.begin(), -255);
  EXPECT_EQ(*numerators.rbegin(), 255);
  const int firstValues[8] = {89, 111, -115, 163, 149, -31, 183, -27};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(NoiseValueTable()[i], float(firstValues[i]) / 255.0f);

  for (const NoiseOffset& o : NoiseCellOffsets())
    EXPECT_NEAR(std::sqrt(double(o.x) * o.x + double(o.y) * o.y + double(o.z) * o.z), 0.45, 2e-6);
  EXPECT_EQ(NoiseCellOffsets()[0].x, 0.145379f);
  EXPECT_EQ(NoiseCellOffsets()[1].z, -0.425547f);
  EXPECT_EQ(NoiseCellOffsets()[2].y, -0.026065f);
}

TEST(FastNoise, SettingsOutsideTheirTablesGiveZeroOrTheStatedFallback) {
  FastNoise n(1337);
  n.frequency = 1.0f;
  const float p[][3] = {{0, 0, 0}, {0.3f, -7.1f, 2.2f}, {1e6f, -1e6f, 5}};
  for (int32_t type : {0, 9, -1}) {
    n.noiseType = type;
    for (const auto& q : p) EXPECT_EQ(std::bit_cast<uint32_t>(n.GetNoise(q[0], q[1], q[2])), 0u) << type;
  }
  n.noiseType = FastNoise::ValueFractal;
  n.fractalType = 3;
  EXPECT_EQ(n.GetNoise(0.3f, 0.4f, 0.5f), 0.0f);
  // Without a distance function every cellular distance stays at 999999.
  n.noiseType = FastNoise::Cellular;
  n.distanceFunction = 3;
  n.returnType = FastNoise::Distance2;
  EXPECT_EQ(n.GetNoise(0.3f, 0.4f, 0.5f), 999998.0f);
  n.returnType = FastNoise::Distance2Div;  // d1 = d2
  EXPECT_EQ(n.GetNoise(0.3f, 0.4f, 0.5f), 0.0f);
  n.returnType = 8;
  EXPECT_EQ(n.GetNoise(0.3f, 0.4f, 0.5f), 0.0f);
  // Far and broken points convert to cells without overflow (the sanitizer
  // build checks the conversions); cellular and white noise stay in range.
  n.distanceFunction = FastNoise::Euclidean;
  n.returnType = FastNoise::CellValue;
  for (int32_t type = 1; type <= 8; ++type) {
    n.noiseType = type;
    const float far = n.GetNoise(3e38f, -3e38f, 1e30f);
    (void)n.GetNoise(NAN, 1.0f, INFINITY);
    if (type == FastNoise::Cellular || type == FastNoise::WhiteNoise) {
      EXPECT_LE(std::fabs(far), 1.0f) << type;
    }
  }
}

TEST(FastNoise, FractalBoundingAndSingleOctaves) {
  FastNoise n(1337);
  n.octaves = 3;
  n.gain = 0.5f;
  n.UpdateFractalBounding();
  EXPECT_EQ(n.fractalBounding, 1.0f / 1.75f);
  n.gain = 0.25f;  // not yet applied
  EXPECT_EQ(n.fractalBounding, 1.0f / 1.75f);
  n.octaves = 0;
  n.UpdateFractalBounding();
  EXPECT_EQ(n.fractalBounding, 1.0f);

  // One octave: FBM and Billow are not rescaled and RigidMulti is 1 - |K|.
  n.octaves = 1;
  n.UpdateFractalBounding();
  n.frequency = 0.37f;
  for (int32_t type : {1, 2, 3}) {
    n.noiseType = type;
    for (float x : {-3.1f, 0.45f, 7.9f}) {
      n.fractalType = FastNoise::FBM;
      const float k = n.GetNoise(x, 2 * x, -x);
      n.fractalType = FastNoise::Billow;
      EXPECT_EQ(n.GetNoise(x, 2 * x, -x), std::fabs(k) * 2 - 1);
      n.fractalType = FastNoise::RigidMulti;
      EXPECT_EQ(n.GetNoise(x, 2 * x, -x), 1 - std::fabs(k));
    }
  }
}

// Octave offsets come from the permutation table, which has 512 entries;
// a count far past it reads none beyond them.
TEST(FastNoise, OctaveCountsPastTheTableStayInIt) {
  auto object = std::make_unique<FastNoise>(1337);  // on the heap: a sanitizer sees a read past it
  FastNoise& n = *object;
  n.noiseType = FastNoise::GradientFractal;
  n.lacunarity = 1.0f;  // every octave at the same point
  n.gain = 1.0f;
  for (int32_t octaves : {256, 100000}) {
    n.octaves = octaves;
    n.UpdateFractalBounding();
    EXPECT_TRUE(std::isfinite(n.GetNoise(3.3f, -1.7f, 8.2f))) << octaves;
  }
  // With gain 1 and lacunarity 1, 512 octaves average two passes over the
  // 256 offsets: the same as 256 octaves.
  n.octaves = 256;
  n.UpdateFractalBounding();
  const float once = n.GetNoise(3.3f, -1.7f, 8.2f);
  n.octaves = 512;
  n.UpdateFractalBounding();
  EXPECT_NEAR(n.GetNoise(3.3f, -1.7f, 8.2f), once, 1e-5f);
}

TEST(FastNoise, ADistanceOnAFeaturePointIsMinusOne) {
  FastNoise n(77);
  n.noiseType = FastNoise::Cellular;
  n.frequency = 1.0f;
  n.distanceFunction = FastNoise::Euclidean;
  n.returnType = FastNoise::Distance;
  // Cell (0, 0, 0) has its feature point at its offset: the query there sees
  // a distance of exactly 0.
  const int32_t c = n.permutation[size_t(n.permutation[size_t(n.permutation[0])])];
  const NoiseOffset o = NoiseCellOffsets()[size_t(c)];
  EXPECT_EQ(n.GetNoise(o.x, o.y, o.z), -1.0f);
}

TEST(FastNoise, CopiesAndThreadsGiveTheSameBits) {
  FastNoise n(4242);
  n.noiseType = FastNoise::SimplexFractal;
  n.octaves = 4;
  n.UpdateFractalBounding();
  std::vector<float> serial(20000), parallel(serial.size());
  const auto at = [](size_t i) { return float(i % 97) * 1.7f - 80.0f; };
  for (size_t i = 0; i < serial.size(); ++i) serial[i] = n.GetNoise(at(i), at(i / 7), at(i / 53));
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
  ParallelOver(serial.size(), [&](size_t i) {
    const FastNoise copy = n;
    parallel[i] = copy.GetNoise(at(i), at(i / 7), at(i / 53));
  });
  for (size_t i = 0; i < serial.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint32_t>(parallel[i]), std::bit_cast<uint32_t>(serial[i])) << i;
}

}  // namespace
