/*
 * Builds the pixel grid as a mesh in the unit square, sorts its pixels into interior and exterior,
 * and makes the plain rectangle used after an abort. BuildPixelGrid has to run first, since
 * ClassifyPixels works on the gridMesh and pixelColors it leaves in the work data. Both rely on
 * one row-major numbering, in which pixel k owns colour k and the faces 2k and 2k + 1. Esc can end
 * either step early: the build then clears what it made, while the classification just returns
 * false.
 */
#include "trace/engine/trace_grid.h"

#include <vector>

namespace trace {

namespace {

// Faces of pixel (c, r): (a, b, d) and (d, e, a) with a the top-left,
// b the bottom-left, d the bottom-right and e the top-right vertex; the
// diagonal a-d is the invisible third edge of both.
void BuildFaces(Mesh& m, int w, int h, bool poll, TraceEscapeState& esc) {
  const DWORD flags = EDGE_A | EDGE_B;  // material id 0
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      // With w = 3, pixel (1, 1) gets a = 5, b = 9, d = 10 and e = 6, and its faces are 8 and 9.
      const DWORD a = DWORD(r * (w + 1) + c), b = a + DWORD(w) + 1, d = a + DWORD(w) + 2, e = a + 1;
      Face* f = &m.faces[size_t(2 * (r * w + c))];
      f[0].v[0] = a, f[0].v[1] = b, f[0].v[2] = d;
      f[1].v[0] = d, f[1].v[1] = e, f[1].v[2] = a;
      f[0].smGroup = f[1].smGroup = 0;
      f[0].flags = f[1].flags = flags;
    }
    if (poll && !esc.Poll()) return;
  }
}

}  // namespace

GridResult BuildPixelGrid(TraceWorkData& work, TracePixelSource* source, TraceEscapeState& esc) {
  const bool oneByOne = source == nullptr;
  const int w = oneByOne ? 1 : source->Width();
  const int h = oneByOne ? 1 : source->Height();
  // The product is taken in 64 bits because 65536 x 65536 would not fit an int. The limit also
  // keeps the vertex and face counts below within int range.
  if (!oneByOne && (w < 1 || h < 1 || int64_t(w) * int64_t(h) > kMaxTracePixels)) {
    work.ResetSourceData();
    return GridResult::Failed;
  }
  work.gridWidth = uint32_t(w);
  work.gridHeight = uint32_t(h);

  auto mesh = std::make_shared<Mesh>();
  const int nverts = (w + 1) * (h + 1);
  mesh->setNumVerts(nverts);
  mesh->setNumFaces(2 * w * h);
  work.gridMesh = mesh;
  work.frameVerts.SetSize(nverts);
  work.pixelColors.clear();
  work.pixelRows.clear();
  if (!oneByOne) work.pixelColors.reserve(size_t(w) * size_t(h));
  work.pixelRows.reserve(size_t(h));

  std::vector<BMM_Color_64> line(static_cast<size_t>(w));
  constexpr float kToUnit = 1.0f / 65535;
  bool failed = false;
  int32_t index = 0;
  for (int r = 0; r < h; ++r) {
    // A row the image cannot give leaves the grid without its pixels: the
    // whole source counts as failed rather than tracing a partial grid.
    if (!oneByOne && !source->ReadRow(r, line.data())) {
      failed = true;
      break;
    }
    const float y = 1.f - float(r) / float(h) - 0.5f;
    std::vector<PixelRecord> row(static_cast<size_t>(w));
    for (int c = 0; c < w; ++c, ++index) {
      row[size_t(c)] = {2 * index, index, c, r, -1};
      if (!oneByOne) {
        const BMM_Color_64& p = line[size_t(c)];
        work.pixelColors.push_back(RGBToHSV(float(p.r) * kToUnit, float(p.g) * kToUnit, float(p.b) * kToUnit));
      }
      // The frame is gathered in parts: top row and left column here, the right column after each
      // row, the bottom row after the last. A 3 x 2 grid ends with 10 of its 12 vertices marked.
      if (r == 0 || c == 0) work.frameVerts.Set(r * (w + 1) + c);
      // The grid fills the unit square whatever the image's proportions. With w = 4 the columns
      // lie at -0.5, -0.25, 0 and 0.25, and the last one is set to exactly 0.5 after the loop,
      // free of rounding.
      mesh->verts[size_t(r * (w + 1) + c)] = Point3(float(c) / float(w) - 0.5f, y, 0.f);
    }
    work.pixelRows.push_back(std::move(row));
    work.frameVerts.Set(r * (w + 1) + w);
    mesh->verts[size_t(r * (w + 1) + w)] = Point3(0.5f, y, 0.f);
    // Leaving here skips the bottom row and the faces; the abort test further down then discards
    // the partial grid.
    if (!oneByOne && !esc.Poll()) break;
  }
  if (!failed && !esc.aborted()) {
    for (int c = 0; c <= w; ++c) {
      mesh->verts[size_t(h * (w + 1) + c)] = Point3(c == w ? 0.5f : float(c) / float(w) - 0.5f, -0.5f, 0.f);
      work.frameVerts.Set(h * (w + 1) + c);
    }
    BuildFaces(*mesh, w, h, !oneByOne, esc);
  }
  if (failed || esc.aborted()) {
    work.ResetSourceData();
    work.ResetStageMeshes();
    return failed ? GridResult::Failed : GridResult::Aborted;
  }
  return GridResult::Built;
}

bool ClassifyPixels(TraceWorkData& work, const ClassifySettings& s, bool usableSource, TraceEscapeState& esc) {
  Mesh& m = *work.gridMesh;
  const int nfaces = m.getNumFaces();
  work.interiorFaces.SetSize(nfaces);
  work.exteriorFaces.SetSize(nfaces);
  work.boundaryLoops.clear();
  // The fallback grid has no colours to compare, so its two faces become exterior directly and no
  // pixel counts as interior.
  if (!usableSource || work.pixelColors.empty()) {
    for (int f = 0; f < 2 && f < nfaces; ++f) {
      work.exteriorFaces.Set(f);
      m.setFaceMtlIndex(f, 1);
    }
    return true;
  }
  const HSV reference = RGBToHSV(s.color.r, s.color.g, s.color.b);
  const size_t n = work.pixelColors.size();
  for (size_t k = 0; k < n; ++k) {
    const int f = int(2 * k);
    const bool exterior = IsExteriorPixel(work.pixelColors[k], reference, s.thresholds);
    // Both faces of a pixel go into the same set with the matching material id, so later steps may
    // test the first face alone. After an Esc the remaining pixels are in neither set.
    BitArray& set = exterior ? work.exteriorFaces : work.interiorFaces;
    set.Set(f);
    set.Set(f + 1);
    m.faces[size_t(f)].setMatID(exterior ? 1 : 0);
    m.faces[size_t(f) + 1].setMatID(exterior ? 1 : 0);
    if (!esc.Poll()) return false;
  }
  return true;
}

void ResetOutputMesh(Mesh& out, float width, float length) {
  out.FreeAll();
  out.setNumVerts(4);
  out.setNumFaces(2);
  const float hw = width / 2, hl = length / 2;
  out.verts[0] = Point3(hw, -hl, 0);
  out.verts[1] = Point3(-hw, -hl, 0);
  out.verts[2] = Point3(-hw, hl, 0);
  out.verts[3] = Point3(hw, hl, 0);
  // Vertices 2, 1, 0, 3 are top-left, bottom-left, bottom-right and top-right, so both faces wind
  // counter-clockwise seen from +Z. The diagonal 0-2 is the third edge of each and stays hidden,
  // as in the pixel grid.
  out.faces[0].setVerts(2, 1, 0);
  out.faces[1].setVerts(0, 3, 2);
  for (Face& f : out.faces) {
    f.smGroup = 0;
    f.flags = EDGE_A | EDGE_B;
  }
  out.setMapSupport(1);
  out.InvalidateGeomCache();
  out.InvalidateTopologyCache();
}

}  // namespace trace
