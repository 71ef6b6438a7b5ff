#pragma once
// Materials. MtlBase is a named reference target; Mtl (super class
// MATERIAL_CLASS_ID) adds a diffuse colour and sub-materials. Two classes:
// the standard material (a plain material: no sub-materials) and the
// multi/sub-object material, whose slots hold their sub-materials as
// references (reference i = slot i, an empty slot is null), each slot with
// its material id.
//
// Materials live and die through the reference system like every other
// target: a material nobody refers to any more is deleted. A new material
// has no reference yet: whoever creates one references it (a node's
// SetMtl, a SingleRefMaker, another material's slot) or frees it with
// DeleteMe. Every edit is held for undo; scene files save and load both
// classes through the class directory (RegisterCoreClasses).
//
// Material ids in this host: a face's material id chooses the slot with that
// index, after fitting (FitMtlID). The slot ids are kept and shown with the
// slots; CombineMaterials numbers its slots by index, so a combined
// material's slot ids are the face ids that select them.
#include <functional>
#include <vector>

#include "host/core/reference.h"
#include "host/geom/color.h"
#include "host/mesh/face.h"

class Mesh;

class MtlBase : public ReferenceTarget {
 public:
  const MSTR& GetName() const { return name_; }
  void SetName(const MSTR& name);

  // Each class level saves its own chunks after its base's; loading hands
  // every chunk to LoadChunk, which skips the ones it does not know.
  IOResult Save(ISave* s) override;
  IOResult Load(ILoad* l) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }

 protected:
  // Puts an undo record that swaps the material between two states.
  void Held(std::function<void()> undo, std::function<void()> redo);
  void Changed() { NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }

 private:
  MSTR name_;

 protected:
  virtual IOResult LoadChunk(ILoad* l);
};

class Mtl : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }

  virtual int NumSubMtls() { return 0; }
  virtual Mtl* GetSubMtl(int) { return nullptr; }
  // Refused (nothing changes) out of range, or when m contains this
  // material: materials never form loops.
  virtual void SetSubMtl(int, Mtl*) {}
  // True when m is this material or lies somewhere below it.
  bool Contains(Mtl* m);

  virtual Color GetDiffuse(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) { return diffuse_; }
  virtual void SetDiffuse(Color c, TimeValue /*t*/ = 0);

  IOResult Save(ISave* s) override;

 protected:
  IOResult LoadChunk(ILoad* l) override;
  // Copies name and colour to a clone.
  void CopyBase(Mtl* to);

 private:
  Color diffuse_{0.5f, 0.5f, 0.5f};
};

// The stand-in's own class ids.
inline const Class_ID stdMtlClassID(0x6b760401, 0);
inline const Class_ID multiMtlClassID(0x6b760402, 0);

class StdMat : public Mtl {
 public:
  Class_ID ClassID() override { return stdMtlClassID; }
  void GetClassName(MSTR& s) override { s = L"Standard"; }
  ReferenceTarget* Clone(RemapDir& remap) override;
};

class MultiMtl : public Mtl {
 public:
  Class_ID ClassID() override { return multiMtlClassID; }
  void GetClassName(MSTR& s) override { s = L"Multi/Sub-Object"; }

  int NumSubMtls() override { return int(slots_.size()); }
  Mtl* GetSubMtl(int i) override { return InRange(i) ? slots_[size_t(i)].mtl : nullptr; }
  void SetSubMtl(int i, Mtl* m) override;
  // Slots added are empty, each with its index as id; slots removed drop
  // their sub-materials. Negative counts are taken as 0.
  void SetNumSubMtls(int n);
  int GetSubMtlID(int i) const { return InRange(i) ? slots_[size_t(i)].id : -1; }
  void SetSubMtlID(int i, int id);

  int NumRefs() override { return NumSubMtls(); }
  RefTargetHandle GetReference(int i) override { return GetSubMtl(i); }
  bool AcceptsReference(int which, RefTargetHandle t) override {
    return InRange(which) && (!t || dynamic_cast<Mtl*>(t) != nullptr);
  }
  int NumSubs() override { return NumSubMtls(); }
  Animatable* SubAnim(int i) override { return GetSubMtl(i); }
  MSTR SubAnimName(int i) override;

  IOResult Save(ISave* s) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

 protected:
  IOResult LoadChunk(ILoad* l) override;
  void SetReference(int i, RefTargetHandle t) override;

 private:
  struct Slot {
    Mtl* mtl = nullptr;
    int id = 0;
  };
  bool InRange(int i) const { return i >= 0 && i < int(slots_.size()); }
  // The slot table without its materials: count and ids.
  std::vector<int> Ids() const;
  // Sets the slot table; slots beyond the new count must be empty already.
  void SetIdsRaw(const std::vector<int>& ids);
  std::vector<Slot> slots_;
};

// A new standard material (grey diffuse, no name) and a new multi material
// without slots; neither is referenced yet.
StdMat* NewDefaultStdMat();
MultiMtl* NewDefaultMultiMtl();

// How many material ids m tells apart: its sub-material count, a plain
// material (or a multi material without slots) counting as one.
int NumMtlIDs(Mtl* m);
// A face material id fitted to m: the id modulo NumMtlIDs(m), so that it
// selects one of m's slots; ids are unchanged without a material.
MtlID FitMtlID(MtlID id, Mtl* m);
// FitMtlID applied to every face of mesh.
void FitMeshIDsToMaterial(Mesh& mesh, Mtl* m);

// A new multi material holding m1's slots (or m1 itself when it is plain)
// and then m2's (or m2 itself), slot ids numbered by index; the slot names
// are the sub-materials' own. mat2Offset is the number of slots taken by m1
// (NumMtlIDs(m1)), so ids of a mesh fitted to m2, shifted by it, select m2's
// slots. The result is new and unreferenced. With one material missing the
// other is returned as it is (offset 0); both missing gives null.
Mtl* CombineMaterials(Mtl* m1, Mtl* m2, int& mat2Offset);
