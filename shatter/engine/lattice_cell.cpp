/*
 * Places lattice cells and their corners in two parallel forms. The floating-point form gives
 * positions to build points from, and the integer form gives locations that compare exactly, so
 * neighbouring cells can recognise a common corner. Both forms must describe the same layout, so a
 * change to a table or a cell step has to be made in each.
 */
#include "shatter/engine/lattice_cell.h"

namespace {

// Slots 0 to 3 go round the lower layer and 4 to 7 repeat them above; OddToEven depends on this
// order.
constexpr int kCubeEven[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                 {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};

// Density corners in 1/35 cell units: x, y in fifths (7/35), z in sevenths (5/35).
constexpr int kDensity35[12][3] = {{0, 7, 15},   {7, 21, 10}, {0, 35, 15}, {0, 28, 35},
                                   {7, 14, 30},  {0, 0, 35},  {28, 0, 5},  {35, 14, 0},
                                   {28, 28, 5},  {35, 35, 20}, {28, 21, 25}, {35, 7, 20}};

// The same corners in single precision as the table gives them.
const Point3 kDensity[12] = {
    {0.0f, 0.2f, 3.0f / 7.0f}, {0.2f, 0.6f, 2.0f / 7.0f}, {0.0f, 1.0f, 3.0f / 7.0f}, {0.0f, 0.8f, 1.0f},
    {0.2f, 0.4f, 6.0f / 7.0f}, {0.0f, 0.0f, 1.0f},        {0.8f, 0.0f, 1.0f / 7.0f}, {1.0f, 0.4f, 0.0f},
    {0.8f, 0.8f, 1.0f / 7.0f}, {1.0f, 1.0f, 4.0f / 7.0f}, {0.8f, 0.6f, 5.0f / 7.0f}, {1.0f, 0.2f, 4.0f / 7.0f}};

// Odd cube cells: slot s takes the even corner of slot (s + 3) mod 4 in its layer.
constexpr int OddToEven(int slot) { return (slot & 4) | ((slot + 3) & 3); }

}  // namespace

Point3 LatticeCorner(int32_t fragmentType, bool evenCell, int slot) {
  if (fragmentType == 1) return kDensity[slot];
  const int* c = kCubeEven[evenCell ? slot : OddToEven(slot)];
  return {c[0], c[1], c[2]};
}

Point3 LatticeCellOffset(const LatticeData& lattice, float i, float j, float k, const Matrix3& m,
                         const Point3& scale) {
  Point3 grid;
  if (lattice.fragmentType == 0) {
    grid = Point3(i, j, k);
  } else if (lattice.fragmentType == 1) {
    const float y = 0.8f * j - 0.2f * i - 0.2f * k;
    grid = Point3(0.8f * i, y, (140.0f * k - 70.0f * i) * 0.0040816325f);
  }
  return m * (grid * scale);
}

LatticeLocation LatticeCornerLocation(int32_t fragmentType, int32_t i, int32_t j, int32_t k, int slot) {
  const int64_t I = i, J = j, K = k;
  if (fragmentType == 1) {
    const int* c = kDensity35[slot];
    // Cell (0, 0, 0) slot 6 and cell (1, 0, 0) slot 0 both give {28, 0, 5}, so they are one
    // corner.
    return {28 * I + c[0], 28 * J - 7 * I - 7 * K + c[1], 20 * K - 10 * I + c[2]};
  }
  const bool even = ((I + J + K) & 1) == 0;
  const int* c = kCubeEven[even ? slot : OddToEven(slot)];
  return {I + c[0], J + c[1], K + c[2]};
}

float RandomRange(Random& random, float a, float b) {
  // A draw of 0 gives b, and larger draws move towards a.
  const float u = float(random.rand()) / (float(Random::s_rand_max) + 1.0f);
  return u * (a - b) + b;
}
