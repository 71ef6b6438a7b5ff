// Lattice dumps: the table lists points and cells in grid order; the OBJ joins
// a cube cell's corners by its twelve edges.
#include <gtest/gtest.h>

#include <sstream>

#include "shatter/engine/lattice_dump.h"
#include "shatter/engine/lattice_grow.h"

namespace {

LatticeData OneCellGrid(int type) {
  LatticeGrowth g;
  g.fragmentType = type;
  g.latticeBox = Box3({-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f});
  g.cellSize = Point3(1, 1, 1);
  LatticeData grid;
  GrowLattice(g, grid);
  return grid;
}

int CountLines(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(LatticeDump, CubeLatticeObjHasEveryPointAndEveryUnitEdgeOnce) {
  const LatticeData grid = OneCellGrid(0);  // 2 x 2 x 2 cells on a 3 x 3 x 3 grid
  ASSERT_EQ(grid.points.size(), 27u);
  std::ostringstream obj;
  WriteLatticeObj(grid, obj);
  EXPECT_EQ(CountLines(obj.str(), "v "), 27);
  EXPECT_EQ(CountLines(obj.str(), "l "), 54);  // along each of 3 axes: 2 x 9 unit edges
}

TEST(LatticeDump, TableListsCellsInGridOrder) {
  const LatticeData grid = OneCellGrid(0);
  std::ostringstream a, b;
  WriteLatticeTable(grid, a);
  const LatticeData again = OneCellGrid(0);
  WriteLatticeTable(again, b);
  EXPECT_EQ(a.str(), b.str());
  const std::string text = a.str();
  EXPECT_NE(text.find("points 27\n"), std::string::npos);
  EXPECT_NE(text.find("cells 8\n-1 -1 -1 :"), std::string::npos);
  EXPECT_NE(text.find("\n0 0 0 : 0 1 2 3 4 5 6 7\n"), std::string::npos);
}

TEST(LatticeDump, DensityObjReferencesOnlyExistingPoints) {
  const LatticeData grid = OneCellGrid(1);
  std::ostringstream obj;
  WriteLatticeObj(grid, obj);
  std::istringstream in(obj.str());
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("l ", 0) != 0) continue;
    ++lines;
    std::istringstream l(line.substr(2));
    int a = 0, b = 0;
    l >> a >> b;
    EXPECT_GE(a, 1);
    EXPECT_LE(b, int(grid.points.size()));
    EXPECT_NE(a, b);
  }
  EXPECT_GT(lines, 0);
}

}  // namespace
