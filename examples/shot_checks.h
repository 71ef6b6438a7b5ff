#pragma once
// The geometry the main job checks its results with: a mesh split into its
// pieces (faces joined through shared vertices), whether a piece is a
// closed shell, its volume, and two sets of pieces compared.
#include <string>
#include <vector>

#include "host/geom/box3.h"
#include "host/mesh/mesh.h"

namespace shot {

// The connected sets of faces (faces sharing a vertex), in the order of
// their first face, each with only the vertices it uses.
std::vector<Mesh> Pieces(const Mesh& m);
// The faces of each group as a mesh of its own: group g holds the faces f
// with groupOf[f] == g, in order (a negative group drops the face).
std::vector<Mesh> SplitFaces(const Mesh& m, const std::vector<int>& groupOf, int groups);

// m's vertices and faces added to into's (other channels are not kept).
void AppendMesh(Mesh& into, const Mesh& m);

// Edges (vertex pairs) that the faces do not use as often in one direction
// as in the other: 0 for a closed, consistently wound shell (also where four
// faces meet at one edge). Faces naming a vertex twice are left out.
int OpenEdges(const Mesh& m);
// The volume enclosed (positive when the faces wind outwards).
double Volume(const Mesh& m);

struct PieceMeasure {
  Point3 centre;  // mean of the vertices
  Box3 box;
  double volume = 0;
  int openEdges = 0;
  int verts = 0, faces = 0;
};
PieceMeasure Measure(const Mesh& piece);
std::vector<PieceMeasure> MeasurePieces(const std::vector<Mesh>& pieces);

// The index of the first piece that is no closed shell of positive volume
// (its measure tells why), or -1.
int FirstOpenPiece(const std::vector<PieceMeasure>& pieces);
// Whether two volumes agree to a relative tolerance.
bool SameVolume(double a, double b, double relative = 1e-4);

// Pairs each piece with a distinct piece of among that has its centre and
// box within tolerance and its volume (SameVolume); the index of the first
// piece without one, or -1.
int FirstUnmatched(const std::vector<PieceMeasure>& pieces, const std::vector<PieceMeasure>& among, float tolerance);

// Compares two meshes piece by piece, in any order: the same number of
// pieces, each paired by its centre with one of the other mesh holding as
// many vertices, none of them farther than tolerance from a vertex of its
// pair (both ways). Empty when they agree, else the first difference.
std::string CompareByPieces(const Mesh& a, const Mesh& b, float tolerance);

}  // namespace shot
