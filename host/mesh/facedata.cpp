/*
 * Holds the face data channels a mesh owns and relays its face changes to them in list order.
 * Channels are found by a linear search on their class id, and both AddFaceDataChan and AppendFrom
 * check that id first, so that one id does not get two channels. The results the channels return
 * from notifications are not looked at.
 */
#include "host/mesh/facedata.h"

FaceDataMgr& FaceDataMgr::operator=(const FaceDataMgr& o) {
  // CopyFrom deletes this manager's channels first, so copying from itself would lose them all.
  if (this != &o) CopyFrom(o);
  return *this;
}

IFaceDataChannel* FaceDataMgr::GetFaceDataChan(const Class_ID& id) const {
  for (IFaceDataChannel* c : chans_)
    if (c->DataChannelID() == id) return c;
  return nullptr;
}

IFaceDataChannel* FaceDataMgr::GetFaceDataChanByIndex(ULONG i) const {
  return i < chans_.size() ? chans_[i] : nullptr;
}

BOOL FaceDataMgr::AddFaceDataChan(IFaceDataChannel* chan) {
  // On FALSE the pointer is not stored, so the channel stays with the caller.
  if (!chan || GetFaceDataChan(chan->DataChannelID())) return FALSE;
  chans_.push_back(chan);
  return TRUE;
}

BOOL FaceDataMgr::RemoveFaceDataChan(const Class_ID& id) {
  for (size_t i = 0; i < chans_.size(); ++i) {
    if (chans_[i]->DataChannelID() != id) continue;
    chans_[i]->DeleteThis();
    chans_.erase(chans_.begin() + long(i));
    return TRUE;
  }
  return FALSE;
}

void FaceDataMgr::RemoveAll() {
  for (IFaceDataChannel* c : chans_) c->DeleteThis();
  chans_.clear();
}

void FaceDataMgr::FacesCreated(ULONG at, ULONG num) {
  for (IFaceDataChannel* c : chans_) c->FacesCreated(at, num);
}

void FaceDataMgr::FacesClonedAndAppended(const BitArray& set) {
  for (IFaceDataChannel* c : chans_) {
    // Each channel gets a fresh copy, so a change made by one does not reach the next.
    BitArray s = set;  // a channel may resize its argument
    c->FacesClonedAndAppended(s);
  }
}

void FaceDataMgr::FacesDeleted(ULONG from, ULONG num) {
  for (IFaceDataChannel* c : chans_) c->FacesDeleted(from, num);
}

void FaceDataMgr::FacesDeleted(const BitArray& set) {
  for (IFaceDataChannel* c : chans_) {
    BitArray s = set;
    c->FacesDeleted(s);
  }
}

void FaceDataMgr::AllFacesDeleted() {
  for (IFaceDataChannel* c : chans_) c->AllFacesDeleted();
}

void FaceDataMgr::FaceCopy(ULONG from, ULONG to) {
  for (IFaceDataChannel* c : chans_) c->FaceCopy(from, to);
}

void FaceDataMgr::FaceInterpolate(ULONG numSrc, ULONG* srcFaces, float* coeff, ULONG target) {
  for (IFaceDataChannel* c : chans_) c->FaceInterpolate(numSrc, srcFaces, coeff, target);
}

// With 10 faces here and 4 there, a channel found only here is told FacesCreated(10, 4). One found
// only there is created, told FacesCreated(0, 10) and then appended to, so its records start at
// face 10 as the faces do.
void FaceDataMgr::AppendFrom(const FaceDataMgr& other, ULONG thisFaces, ULONG otherFaces) {
  for (IFaceDataChannel* c : chans_) {
    IFaceDataChannel* o = other.GetFaceDataChan(c->DataChannelID());
    if (o) c->AppendChannel(o);
    else c->FacesCreated(thisFaces, otherFaces);
  }
  for (IFaceDataChannel* o : other.chans_) {
    // Channels on both sides were appended in the first loop; doing it again would double their
    // records.
    if (GetFaceDataChan(o->DataChannelID())) continue;
    IFaceDataChannel* c = o->CreateChannel();
    // A channel type that returns null here is left out of the result.
    if (!c) continue;
    c->FacesCreated(0, thisFaces);
    c->AppendChannel(o);
    chans_.push_back(c);
  }
}

void FaceDataMgr::CopyFrom(const FaceDataMgr& other) {
  // The old channels are deleted before cloning, so pointers to them obtained earlier are dangling
  // afterwards.
  RemoveAll();
  for (IFaceDataChannel* o : other.chans_)
    if (IFaceDataChannel* c = o->CloneChannel()) chans_.push_back(c);
}
