/*
 * Keeps a vector of face records parallel to the mesh's faces by repeating on it each insertion,
 * deletion, copy and append the host reports. The free functions give index-checked access to
 * single records and find or attach the channel through the mesh's face-data manager.
 */
#include "shatter/engine/face_data_channel.h"

#include <algorithm>

// A position past the end is clamped, so inserting at 10 into four records appends. New records
// hold the defaults, a surface face of tetrahedron 0, until someone writes them.
BOOL FaceDataChanel::FacesCreated(ULONG at, ULONG num) {
  if (num == 0) return FALSE;
  const size_t pos = std::min<size_t>(at, records_.size());
  records_.insert(records_.begin() + std::ptrdiff_t(pos), num, FaceRecord{});
  return TRUE;
}

BOOL FaceDataChanel::FacesClonedAndAppended(BitArray& set) {
  set.SetSize(int(records_.size()), true);
  if (set.IsEmpty()) return TRUE;
  // The count is fixed before appending, so clones are not visited themselves: A B C with bits 0
  // and 2 becomes A B C A C.
  const size_t n = records_.size();
  for (size_t i = 0; i < n; ++i)
    if (set[int(i)]) records_.push_back(records_[i]);
  return TRUE;
}

BOOL FaceDataChanel::FacesDeleted(ULONG from, ULONG num) {
  if (from >= records_.size() || num == 0) return FALSE;
  // Widened before the addition so that a large num cannot wrap; from 3, num 10 on five records
  // erases just 3 and 4.
  const size_t end = std::min<size_t>(size_t(from) + num, records_.size());
  records_.erase(records_.begin() + std::ptrdiff_t(from), records_.begin() + std::ptrdiff_t(end));
  return TRUE;
}

BOOL FaceDataChanel::FacesDeleted(BitArray& set) {
  if (set.IsEmpty()) return TRUE;
  // Survivors move down in order; keep never passes i, so no unread record is overwritten.
  size_t keep = 0;
  for (size_t i = 0; i < records_.size(); ++i)
    if (!set[int(i)]) records_[keep++] = records_[i];  // bits beyond the set read 0: kept
  records_.resize(keep);
  return TRUE;
}

BOOL FaceDataChanel::FaceCopy(ULONG from, ULONG to) {
  if (from >= records_.size() || to >= records_.size()) return FALSE;
  records_[to] = records_[from];
  return TRUE;
}

// The target takes the first source's record; a face is never partly of two
// fragments, so the coefficients do not matter.
BOOL FaceDataChanel::FaceInterpolate(ULONG numSrc, ULONG* srcFaces, float* coeff, ULONG target) {
  if (numSrc == 0 || !srcFaces || !coeff) return FALSE;
  if (srcFaces[0] >= records_.size() || target >= records_.size()) return FALSE;
  records_[target] = records_[srcFaces[0]];
  return TRUE;
}

IFaceDataChannel* FaceDataChanel::CloneChannel() {
  IFaceDataChannel* c = CreateChannel();
  c->AppendChannel(this);
  return c;
}

BOOL FaceDataChanel::AppendChannel(const IFaceDataChannel* other) {
  if (!other) return FALSE;
  const Class_ID id = other->DataChannelID();
  if (id.PartA() != FACE_DATA_CHANEL_ID.PartA() || id.PartB() != FACE_DATA_CHANEL_ID.PartB()) return FALSE;
  // The id alone does not prove the type, so the cast is checked before the private records are
  // read.
  const auto* ours = dynamic_cast<const FaceDataChanel*>(other);
  if (!ours) return FALSE;
  records_.insert(records_.end(), ours->records_.begin(), ours->records_.end());
  return TRUE;
}

bool GetFaceRecord(const FaceDataChanel& channel, size_t face, FaceRecord& out) {
  if (face >= channel.records_.size()) return false;
  out = channel.records_[face];
  return true;
}

bool SetFaceRecord(FaceDataChanel& channel, size_t face, const FaceRecord& record) {
  if (face >= channel.records_.size()) return false;
  channel.records_[face] = record;
  return true;
}

// The pointer lasts only until an operation inserts, erases or replaces records.
FaceRecord* FaceRecordAt(FaceDataChanel& channel, size_t face) {
  return face < channel.records_.size() ? &channel.records_[face] : nullptr;
}

namespace {
IFaceDataMgr* FaceDataManager(InterfaceServer& mesh) {
  return dynamic_cast<IFaceDataMgr*>(mesh.GetInterface(FACEDATAMGR_INTERFACE));
}
}  // namespace

FaceDataChanel* GetFaceDataChanel(InterfaceServer& mesh) {
  IFaceDataMgr* mgr = FaceDataManager(mesh);
  if (!mgr) return nullptr;
  return dynamic_cast<FaceDataChanel*>(mgr->GetFaceDataChan(FACE_DATA_CHANEL_ID));
}

FaceDataChanel* AttachFaceDataChanel(InterfaceServer& mesh, std::vector<FaceRecord> records) {
  IFaceDataMgr* mgr = FaceDataManager(mesh);
  if (!mgr) return nullptr;
  // Any earlier channel under this id goes first, and it stays gone even if adding the new one
  // fails.
  mgr->RemoveFaceDataChan(FACE_DATA_CHANEL_ID);
  auto* channel = new FaceDataChanel();
  channel->SetRecords(std::move(records));
  if (!mgr->AddFaceDataChan(channel)) {
    // The manager did not take the channel, so it is still ours to delete.
    channel->DeleteThis();
    return nullptr;
  }
  return channel;
}
