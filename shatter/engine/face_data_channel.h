#pragma once
// FaceDataChanel: one FaceRecord per face of the mesh it is attached to, kept in
// step with the faces by the host's face-data protocol (the host calls these
// operations when it creates, deletes, copies, splits or appends faces).
// Operations refuse bad arguments with FALSE instead of acting on them.
#include <cstdint>
#include <vector>

#include "host/mesh/facedata.h"
#include "host/util/bitarray.h"
#include "host/util/ids.h"
#include "host/win/wintypes.h"
#include "shatter/engine/face_record.h"

inline constexpr Class_ID FACE_DATA_CHANEL_ID(0x2dc04431, 0x0a8f42d7);

class FaceDataChanel : public IFaceDataChannel {
 public:
  FaceDataChanel() = default;
  ~FaceDataChanel() override = default;

  Class_ID DataChannelID() const override { return FACE_DATA_CHANEL_ID; }
  ULONG Count() const override { return ULONG(records_.size()); }
  void DeleteThis() override { delete this; }
  BOOL FacesCreated(ULONG at, ULONG num) override;
  BOOL FacesClonedAndAppended(BitArray& set) override;
  BOOL FacesDeleted(ULONG from, ULONG num) override;
  BOOL FacesDeleted(BitArray& set) override;
  void AllFacesDeleted() override { records_.clear(); }
  BOOL FaceCopy(ULONG from, ULONG to) override;
  BOOL FaceInterpolate(ULONG numSrc, ULONG* srcFaces, float* coeff, ULONG target) override;
  IFaceDataChannel* CreateChannel() override { return new FaceDataChanel(); }
  IFaceDataChannel* CloneChannel() override;
  BOOL AppendChannel(const IFaceDataChannel* other) override;
  // A whole record vector at once (the fragment stage writes every face).
  void SetRecords(std::vector<FaceRecord> records) { records_ = std::move(records); }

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

// The channel of a mesh's face-data manager (reached through GetInterface, as
// the host offers it); null when the mesh offers no manager or has no channel,
// or when the channel under that id is not ours.
FaceDataChanel* GetFaceDataChanel(InterfaceServer& mesh);
// Attaches a channel of one record per face; the mesh's manager owns it.
FaceDataChanel* AttachFaceDataChanel(InterfaceServer& mesh, std::vector<FaceRecord> records);
