#pragma once
// FaceDataChanel: one FaceRecord per face of the mesh it is attached to, kept in
// step with the faces by the host's face-data protocol (the host calls these
// operations when it creates, deletes, copies, splits or appends faces).
// Operations refuse bad arguments with FALSE instead of acting on them.
#include <cstdint>
#include <vector>

#include "host/util/bitarray.h"
#include "host/util/ids.h"
#include "host/win/wintypes.h"
#include "shatter/engine/face_record.h"

inline constexpr Class_ID FACE_DATA_CHANEL_ID(0x2dc04431, 0x0a8f42d7);

class FaceDataChanel {
 public:
  FaceDataChanel() = default;
  virtual ~FaceDataChanel() = default;

  virtual Class_ID DataChannelID() const { return FACE_DATA_CHANEL_ID; }
  virtual ULONG Count() const { return ULONG(records_.size()); }
  virtual void DeleteThis() { delete this; }
  virtual BOOL FacesCreated(ULONG at, ULONG num);
  virtual BOOL FacesClonedAndAppended(BitArray& set);
  virtual BOOL FacesDeleted(ULONG from, ULONG num);
  virtual BOOL FacesDeleted(BitArray& set);
  virtual void AllFacesDeleted() { records_.clear(); }
  virtual BOOL FaceCopy(ULONG from, ULONG to);
  virtual BOOL FaceInterpolate(ULONG numSrc, const ULONG* srcFaces, const float* coeff, ULONG target);
  virtual FaceDataChanel* CreateChannel() const { return new FaceDataChanel(); }
  virtual FaceDataChanel* CloneChannel() const;
  virtual BOOL AppendChannel(const FaceDataChanel* other);

  const std::vector<FaceRecord>& Records() const { return records_; }

 private:
  friend bool GetFaceRecord(const FaceDataChanel&, size_t, FaceRecord&);
  friend bool SetFaceRecord(FaceDataChanel&, size_t, const FaceRecord&);
  friend FaceRecord* FaceRecordAt(FaceDataChanel&, size_t);
  std::vector<FaceRecord> records_;
};

// Index-checked record access: a channel whose count fell out of step with its
// mesh answers false (or null) instead of reading past its records.
bool GetFaceRecord(const FaceDataChanel& channel, size_t face, FaceRecord& out);
bool SetFaceRecord(FaceDataChanel& channel, size_t face, const FaceRecord& record);
FaceRecord* FaceRecordAt(FaceDataChanel& channel, size_t face);
