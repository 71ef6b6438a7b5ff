#pragma once
// User-specified normals of a Mesh: one normal face per geometry face, whose
// three corners index into a shared normal array. A corner is "specified"
// when its normal was chosen by the user rather than smoothing; a normal is
// "explicit" when its vector is fixed rather than recomputed from geometry.
#include <vector>

#include "host/geom/point.h"
#include "host/util/bitarray.h"
#include "host/win/wintypes.h"

class Mesh;

constexpr DWORD MESH_NORMAL_NORMALS_BUILT = 0x1;
constexpr DWORD MESH_NORMAL_NORMALS_COMPUTED = 0x2;
constexpr DWORD MESH_NORMAL_MODIFIER_SUPPORT = 0x20;

class MeshNormalFace {
 public:
  int GetNormalID(int corner) const { return id_[corner]; }
  void SetNormalID(int corner, int id) { id_[corner] = id; }
  int* GetNormalIDArray() { return id_; }
  bool GetSpecified(int corner) const { return (spec_ >> corner) & 1; }
  void SetSpecified(int corner, bool on = true) { on ? spec_ |= (1 << corner) : spec_ &= ~(1 << corner); }
  void SpecifyAll(bool on = true) { spec_ = on ? 7 : 0; }
  void SpecifyNormalID(int corner, int id) { id_[corner] = id; SetSpecified(corner); }
  // Swaps corners 1 and 2, as a flipped face does.
  void Flip();
  bool operator==(const MeshNormalFace&) const = default;

 private:
  int id_[3] = {-1, -1, -1};
  int spec_ = 0;
};

class MeshNormalSpec {
 public:
  MeshNormalSpec() = default;
  MeshNormalSpec(const MeshNormalSpec&) = default;
  MeshNormalSpec& operator=(const MeshNormalSpec&) = default;

  void SetParent(Mesh* m) { parent_ = m; }
  Mesh* GetParent() const { return parent_; }
  DWORD GetFlag(DWORD f) const { return flags_ & f; }
  void SetFlag(DWORD f, bool on = true) { on ? flags_ |= f : flags_ &= ~f; }
  void ClearFlag(DWORD f) { flags_ &= ~f; }

  int GetNumFaces() const { return int(faces_.size()); }
  bool SetNumFaces(int n);
  int GetNumNormals() const { return int(normals_.size()); }
  bool SetNumNormals(int n);
  MeshNormalFace& Face(int f) { return faces_[size_t(f)]; }
  const MeshNormalFace& Face(int f) const { return faces_[size_t(f)]; }
  Point3& Normal(int id) { return normals_[size_t(id)]; }
  const Point3& Normal(int id) const { return normals_[size_t(id)]; }
  bool GetNormalExplicit(int id) const { return explicit_[id]; }
  void SetNormalExplicit(int id, bool on) { explicit_.Set(id, on); }

  // The normal at a face corner (zero when the corner has none).
  Point3 GetNormal(int face, int corner) const;
  // Gives the corner its own new normal vector n, marked explicit. The
  // corner's specified flag is left as it is.
  void SetNormal(int face, int corner, const Point3& n);

  // Brings the record in step with the parent mesh: one normal face per
  // parent face; every corner without a normal, or not specified, gets the
  // smoothed normal of its vertex (faces sharing a smoothing group share it);
  // explicit normals keep their vectors. Sets MESH_NORMAL_NORMALS_BUILT and
  // MESH_NORMAL_NORMALS_COMPUTED. Without a parent it only drops normal ids
  // that point outside the normal array.
  void CheckNormals();
  // Marks the normals of every face (or of the faces in sel when useSel)
  // explicit (value true) or not.
  void MakeNormalsExplicit(bool useSel = false, const BitArray* sel = nullptr, bool value = true);

  void Clear();
  // Removes the normal faces whose bit is set, keeping the order of the rest.
  void DeleteFaceSet(const BitArray& del);
  // Appends normal faces copying faces src (their normals are copied too).
  void CloneFaces(const std::vector<int>& src);
  // Appends n unspecified normal faces.
  void AppendFaces(int n);
  // Appends all faces and normals of another record.
  void Append(const MeshNormalSpec& o);
  // Removes normals no face uses, renumbering the rest in order.
  void CollapseDeadNormals();

  bool operator==(const MeshNormalSpec& o) const {
    return flags_ == o.flags_ && faces_ == o.faces_ && normals_ == o.normals_ && explicit_ == o.explicit_;
  }

 private:
  Mesh* parent_ = nullptr;
  DWORD flags_ = 0;
  std::vector<MeshNormalFace> faces_;
  std::vector<Point3> normals_;
  BitArray explicit_;
};
