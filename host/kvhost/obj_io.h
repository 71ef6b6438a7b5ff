#pragma once
// Wavefront OBJ import and export of triangle meshes, one OBJ group ("g")
// per mesh. Material ids travel as "usemtl mat_<id>"; map channel 1 as
// texture vertices ("vt", u and v; w is not stored). Vertex order, face
// order, material ids and channel 1 survive a write and read exactly;
// smoothing groups, edge visibility and other channels are not written
// (a read "s n" becomes smoothing group bit n-1).
#include <string>
#include <vector>

#include "host/core/polyshape.h"
#include "host/mesh/mesh.h"

struct NamedMesh {
  std::string name;  // UTF-8; whitespace becomes '_' in the file
  Mesh mesh;
};

// A shape's polylines, written as one group of line records ("l"), a closed
// polyline ending on its first vertex again.
struct NamedLines {
  std::string name;
  std::vector<PolyLine> lines;
};

// Writes the meshes, then the polylines, to path. False (and error set) when
// the file cannot be written; meshes whose faces name missing vertices are
// refused whole.
bool WriteObj(const std::string& path, const std::vector<NamedMesh>& meshes, std::string* error = nullptr,
              const std::vector<NamedLines>& shapes = {});

// Reads every group with faces from path, polygons triangulated. A group
// keeps the vertices its faces use, in file order. Material names of the
// form mat_<n> give id n; any other name the number of its first use.
// "mtllib" lines are ignored (no other file is opened). False (and error
// set, out untouched) on a missing, unreadable or malformed file.
bool ReadObj(const std::string& path, std::vector<NamedMesh>& out, std::string* error = nullptr);
