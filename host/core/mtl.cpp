/*
 * Holds the materials' names, diffuse colors and sub-material slots, with undo, saving and
 * loading, and fits face material ids to a material. An edit changes the state, gives Held a pair
 * of closures that replay it, and then calls Changed. Loading passes each chunk to the most
 * derived LoadChunk, which hands ids it does not know to its base class. A multi material's slots
 * must exist before materials are put in them, in editing, loading and cloning alike.
 */
#include "host/core/mtl.h"

#include <algorithm>

#include "host/core/hold.h"
#include "host/mesh/mesh.h"

namespace {

// These ids are written to saved scenes; a renumbered chunk would be passed over on load like any
// unknown one.
enum : USHORT { CHUNK_NAME = 0x4000, CHUNK_DIFFUSE = 0x4010, CHUNK_SLOTS = 0x4020 };

// Undo record of one material edit: two closures that set the state before
// and after. The material stays alive while the record may bring it back.
class MtlChangeRestore : public RestoreObj {
 public:
  MtlChangeRestore(MtlBase* m, std::function<void()> undo, std::function<void()> redo)
      : m_(m), undo_(std::move(undo)), redo_(std::move(redo)) {
    m_->Pin();
  }
  ~MtlChangeRestore() override { m_->Unpin(); }
  void Restore(int) override {
    undo_();
    // The closures set the fields directly, so dependents have to be told here.
    m_->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  void Redo() override {
    redo_();
    m_->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  MSTR Description() override { return MSTR(L"Material"); }

 private:
  MtlBase* m_;
  std::function<void()> undo_, redo_;
};

}  // namespace

// ---- MtlBase ----

void MtlBase::Held(std::function<void()> undo, std::function<void()> redo) {
  // Outside a hold the closures are dropped without running, which is why callers make the change
  // themselves.
  if (theHold.Holding()) theHold.Put(new MtlChangeRestore(this, std::move(undo), std::move(redo)));
}

void MtlBase::SetName(const MSTR& name) {
  if (name == name_) return;
  // The old name is copied into the closure, so this must come before the assignment.
  Held([this, old = name_] { name_ = old; }, [this, name] { name_ = name; });
  name_ = name;
  Changed();
}

IOResult MtlBase::Save(ISave* s) {
  s->BeginChunk(CHUNK_NAME);
  s->WriteWString(name_);
  s->EndChunk();
  return IO_OK;
}

IOResult MtlBase::Load(ILoad* l) {
  IOResult r;
  while ((r = l->OpenChunk()) == IO_OK) {
    // The loop ends on the first result other than IO_OK; only IO_END counts as a complete read.
    if (LoadChunk(l) != IO_OK || l->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return r == IO_END ? IO_OK : IO_ERROR;
}

// An unknown chunk answers IO_OK, so Load closes it and goes on.
IOResult MtlBase::LoadChunk(ILoad* l) { return l->CurChunkID() == CHUNK_NAME ? l->ReadWStringChunk(name_) : IO_OK; }

// ---- Mtl ----

bool Mtl::Contains(Mtl* m) {
  if (!m) return false;
  if (m == this) return true;
  // Depth first through all levels. SetSubMtl relies on this to refuse a material that would end
  // up inside itself.
  for (int i = 0; i < NumSubMtls(); ++i)
    if (Mtl* sub = GetSubMtl(i); sub && sub->Contains(m)) return true;
  return false;
}

void Mtl::SetDiffuse(Color c, TimeValue) {
  if (c == diffuse_) return;
  Held([this, old = diffuse_] { diffuse_ = old; }, [this, c] { diffuse_ = c; });
  diffuse_ = c;
  Changed();
}

IOResult Mtl::Save(ISave* s) {
  MtlBase::Save(s);
  s->BeginChunk(CHUNK_DIFFUSE);
  s->WriteValue(diffuse_.r);
  s->WriteValue(diffuse_.g);
  s->WriteValue(diffuse_.b);
  s->EndChunk();
  return IO_OK;
}

IOResult Mtl::LoadChunk(ILoad* l) {
  if (l->CurChunkID() != CHUNK_DIFFUSE) return MtlBase::LoadChunk(l);
  // Read into a local first, so a chunk that ends early leaves the color unchanged.
  Color c;
  if (l->ReadValue(c.r) != IO_OK || l->ReadValue(c.g) != IO_OK || l->ReadValue(c.b) != IO_OK) return IO_ERROR;
  diffuse_ = c;
  return IO_OK;
}

void Mtl::CopyBase(Mtl* to) {
  to->SetName(GetName());
  to->diffuse_ = diffuse_;
}

// ---- StdMat ----

ReferenceTarget* StdMat::Clone(RemapDir& remap) {
  auto* c = new StdMat();
  CopyBase(c);
  BaseClone(this, c, remap);
  return c;
}

// ---- MultiMtl ----

std::vector<int> MultiMtl::Ids() const {
  std::vector<int> ids;
  ids.reserve(slots_.size());
  for (const Slot& s : slots_) ids.push_back(s.id);
  return ids;
}

// Sets the slot count and ids without an undo record or a notification, because the undo closures
// and the loader call it too.
void MultiMtl::SetIdsRaw(const std::vector<int>& ids) {
  // Slots are emptied through their references before they go; one that
  // still holds a material here is let go the same way.
  for (size_t i = ids.size(); i < slots_.size(); ++i) {
    if (Mtl* m = slots_[i].mtl) {
      RelinkReference(int(i), nullptr);
      m->MaybeAutoDelete();
    }
  }
  slots_.resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) slots_[i].id = ids[i];
}

// Growing ids 5, 6, 7 to five slots gives 5, 6, 7, 3, 4: a new slot's id is its index. Shrinking
// to two drops the last slot and keeps 5 and 6. A negative count is taken as 0.
void MultiMtl::SetNumSubMtls(int n) {
  n = std::max(n, 0);
  const int old = NumSubMtls();
  if (n == old) return;
  const std::vector<int> before = Ids();
  // Emptied first, so that undo puts the slots back before their materials.
  for (int i = old - 1; i >= n; --i) ReplaceReference(i, nullptr);
  std::vector<int> after = before;
  after.resize(size_t(n));
  for (int i = old; i < n; ++i) after[size_t(i)] = i;
  SetIdsRaw(after);
  Held([this, before] { SetIdsRaw(before); }, [this, after] { SetIdsRaw(after); });
  Changed();
}

void MultiMtl::SetSubMtl(int i, Mtl* m) {
  // A null material is accepted and empties the slot.
  if (!InRange(i) || (m && m->Contains(this))) return;
  ReplaceReference(i, m);
  Changed();
}

void MultiMtl::SetSubMtlID(int i, int id) {
  if (!InRange(i) || slots_[size_t(i)].id == id) return;
  // The whole id list is kept before and after, so undo and redo go through SetIdsRaw just as a
  // resize does.
  const std::vector<int> before = Ids();
  std::vector<int> after = before;
  after[size_t(i)] = id;
  SetIdsRaw(after);
  Held([this, before] { SetIdsRaw(before); }, [this, after] { SetIdsRaw(after); });
  Changed();
}

void MultiMtl::SetReference(int i, RefTargetHandle t) {
  if (InRange(i)) slots_[size_t(i)].mtl = static_cast<Mtl*>(t);
}

MSTR MultiMtl::SubAnimName(int i) {
  if (!InRange(i)) return MSTR();
  Mtl* m = slots_[size_t(i)].mtl;
  // Slot id 3 holding a material named Brick reads "(3) Brick"; with no material or no name, just
  // "(3)".
  std::wstring name = L"(" + std::to_wstring(slots_[size_t(i)].id) + L")";
  if (m && !m->GetName().isNull()) name += L" " + std::wstring(m->GetName().data());
  return MSTR(name);
}

IOResult MultiMtl::Save(ISave* s) {
  Mtl::Save(s);
  s->BeginChunk(CHUNK_SLOTS);
  // The count comes first, then four bytes for each id; LoadChunk checks the count against that
  // size.
  s->WriteValue(uint32_t(slots_.size()));
  for (const Slot& slot : slots_) s->WriteValue(int32_t(slot.id));
  s->EndChunk();
  return IO_OK;
}

// The slot count is the number of references the scene file then links, so
// it is read before the references are set; it must fit the chunk.
IOResult MultiMtl::LoadChunk(ILoad* l) {
  if (l->CurChunkID() != CHUNK_SLOTS) return Mtl::LoadChunk(l);
  uint32_t n = 0;
  // Ten ids need 40 bytes left in the chunk. The product is taken in 64 bits because a count of
  // 0x40000000 would wrap to 0 in 32. The check comes before the vector is allocated.
  if (l->ReadValue(n) != IO_OK || uint64_t(n) * 4 > l->Remaining()) return IO_ERROR;
  std::vector<int> ids(n);
  for (int& id : ids) {
    int32_t v = 0;
    if (l->ReadValue(v) != IO_OK) return IO_ERROR;
    id = v;
  }
  SetIdsRaw(ids);
  return IO_OK;
}

ReferenceTarget* MultiMtl::Clone(RemapDir& remap) {
  auto* c = new MultiMtl();
  CopyBase(c);
  // Makes the slots that the references below are set into.
  c->SetIdsRaw(Ids());
  BaseClone(this, c, remap);
  for (int i = 0; i < NumSubMtls(); ++i) c->ReplaceReference(i, remap.CloneRef(slots_[size_t(i)].mtl));
  return c;
}

// ---- functions ----

StdMat* NewDefaultStdMat() { return new StdMat(); }
MultiMtl* NewDefaultMultiMtl() { return new MultiMtl(); }

// A material without sub-materials counts as one id, so the result is at least 1 and can be
// divided by.
int NumMtlIDs(Mtl* m) { return m ? std::max(m->NumSubMtls(), 1) : 1; }

// Ids wrap round: id 7 on a material with three slots becomes 1. Without a material the id stays
// as it is.
MtlID FitMtlID(MtlID id, Mtl* m) { return m ? MtlID(int(id) % NumMtlIDs(m)) : id; }

void FitMeshIDsToMaterial(Mesh& mesh, Mtl* m) {
  if (!m) return;
  for (int f = 0; f < mesh.getNumFaces(); ++f) mesh.setFaceMtlIndex(f, FitMtlID(mesh.getFaceMtlIndex(f), m));
}

namespace {
// The slots a material brings into a combination: its own, or itself.
std::vector<Mtl*> SlotsOf(Mtl* m) {
  std::vector<Mtl*> out;
  if (m->NumSubMtls() == 0) {
    out.push_back(m);
  } else {
    // Empty slots are kept as null, so that positions still match the slot numbers.
    for (int i = 0; i < m->NumSubMtls(); ++i) out.push_back(m->GetSubMtl(i));
  }
  return out;
}
}  // namespace

// With three slots in m1 and a plain m2 the result has four slots and mat2Offset is 3, the amount
// to add to m2's slot numbers. If either is null, the other is returned as it is with offset 0.
Mtl* CombineMaterials(Mtl* m1, Mtl* m2, int& mat2Offset) {
  mat2Offset = 0;
  if (!m1 || !m2) return m1 ? m1 : m2;
  std::vector<Mtl*> slots = SlotsOf(m1);
  mat2Offset = int(slots.size());
  for (Mtl* m : SlotsOf(m2)) slots.push_back(m);
  MultiMtl* multi = NewDefaultMultiMtl();
  multi->SetName(m1->GetName());
  multi->SetDiffuse(m1->GetDiffuse());
  // Must come before the loop, since SetSubMtl ignores an index out of range. The sub-materials
  // are shared with m1 and m2, not cloned.
  multi->SetNumSubMtls(int(slots.size()));
  for (size_t i = 0; i < slots.size(); ++i) multi->SetSubMtl(int(i), slots[i]);
  return multi;
}
