#pragma once
// Small meshes and a recording face data channel for the mesh tests.
#include <vector>

#include "host/mesh/mesh.h"

// Unit cube [0,1]^3, 12 outward faces, two faces per side (material id = side).
Mesh MakeCube();
// A flat strip of n quads (2n triangles) in the XY plane, facing +Z.
Mesh MakeStrip(int n);

// The trace's pixel grid: w x h pixels over the unit square centred on the
// origin (row 0 at the top), two faces per pixel with the diagonal hidden,
// pixel k's faces taking material id mat[k].
Mesh MakePixelGrid(int w, int h, const std::vector<int>& mat);

// A face data channel whose record is one int per face: follows the host's
// protocol (creation gives -1 records, copies copy, deletion removes).
class IntChannel : public IFaceDataChannel {
 public:
  static constexpr Class_ID kId{0x1234, 0x5678};
  std::vector<int> rec;

  Class_ID DataChannelID() const override { return kId; }
  ULONG Count() const override { return ULONG(rec.size()); }
  void DeleteThis() override { delete this; }
  BOOL FacesCreated(ULONG at, ULONG num) override;
  BOOL FacesClonedAndAppended(BitArray& set) override;
  BOOL FacesDeleted(ULONG from, ULONG num) override;
  BOOL FacesDeleted(BitArray& set) override;
  void AllFacesDeleted() override { rec.clear(); }
  BOOL FaceCopy(ULONG from, ULONG to) override;
  BOOL FaceInterpolate(ULONG numSrc, ULONG* src, float* coeff, ULONG target) override;
  IFaceDataChannel* CreateChannel() override { return new IntChannel; }
  IFaceDataChannel* CloneChannel() override;
  BOOL AppendChannel(const IFaceDataChannel* from) override;
};

// Attaches an IntChannel numbering the faces 0..n-1; returns it.
IntChannel* AttachNumbering(Mesh& m);
IntChannel* ChannelOf(Mesh& m);

// Geometry measures for property checks.
double MeshArea(const Mesh& m);
double MeshVolume(const Mesh& m);
// Every edge is used by exactly two faces, once in each direction.
bool IsClosedManifold(const Mesh& m);
// Area of the faces with material id mat.
double MaterialArea(const Mesh& m, MtlID mat);
// Length of the edges that separate faces of material mat from anything
// else (another material or no face).
double MaterialBorderLength(const Mesh& m, MtlID mat);
// A vertex lying inside an edge of a face that does not use it (a crack
// waiting to happen), or -1.
int TJunctionVertex(const Mesh& m);
