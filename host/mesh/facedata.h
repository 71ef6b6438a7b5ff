#pragma once
// Per-face data channels and the manager that keeps them in step with a
// mesh's faces. A mesh (Mesh or MNMesh) owns one FaceDataMgr and calls its
// notification methods for every face it creates, deletes, copies, clones,
// interpolates or appends; the manager forwards each call to every channel.
// Plug-ins reach the manager through GetInterface(FACEDATAMGR_INTERFACE).
#include <vector>

#include "host/core/baseinterface.h"
#include "host/util/bitarray.h"
#include "host/util/ids.h"
#include "host/win/wintypes.h"

inline constexpr Interface_ID FACEDATAMGR_INTERFACE(0x1b454148, 0x6a066927);

// Virtual slot order matters to plug-ins built against the host: destructor,
// GetInterface, then the methods below in declaration order.
class IDataChannel : public InterfaceServer {
 public:
  virtual Class_ID DataChannelID() const = 0;
  virtual ULONG Count() const { return 0; }
  virtual void DeleteThis() = 0;
};

class IFaceDataChannel : public IDataChannel {
 public:
  virtual BOOL FacesCreated(ULONG at, ULONG num) = 0;
  virtual BOOL FacesClonedAndAppended(BitArray& set) = 0;
  virtual BOOL FacesDeleted(ULONG from, ULONG num) = 0;
  virtual BOOL FacesDeleted(BitArray& set) = 0;
  virtual void AllFacesDeleted() = 0;
  virtual BOOL FaceCopy(ULONG from, ULONG to) = 0;
  virtual BOOL FaceInterpolate(ULONG numSrc, ULONG* srcFaces, float* coeff, ULONG targetFace) = 0;
  virtual IFaceDataChannel* CreateChannel() = 0;
  virtual IFaceDataChannel* CloneChannel() = 0;
  virtual BOOL AppendChannel(const IFaceDataChannel* fromChan) = 0;
};

class IFaceDataMgr : public BaseInterface {
 public:
  Interface_ID GetID() override { return FACEDATAMGR_INTERFACE; }
  virtual ULONG NumFaceDataChans() const = 0;
  virtual IFaceDataChannel* GetFaceDataChan(const Class_ID& id) const = 0;
  virtual IFaceDataChannel* GetFaceDataChanByIndex(ULONG i) const = 0;
  // Takes ownership. Refused (FALSE) when a channel of that id is present.
  virtual BOOL AddFaceDataChan(IFaceDataChannel* chan) = 0;
  // Deletes the channel of that id; FALSE when there is none.
  virtual BOOL RemoveFaceDataChan(const Class_ID& id) = 0;
};

// The host's manager. Copying clones every channel (CloneChannel); channels
// are deleted with DeleteThis. Channel order is the order they were added.
class FaceDataMgr final : public IFaceDataMgr {
 public:
  FaceDataMgr() = default;
  FaceDataMgr(const FaceDataMgr& o) { CopyFrom(o); }
  FaceDataMgr& operator=(const FaceDataMgr& o);
  ~FaceDataMgr() override { RemoveAll(); }

  ULONG NumFaceDataChans() const override { return ULONG(chans_.size()); }
  IFaceDataChannel* GetFaceDataChan(const Class_ID& id) const override;
  IFaceDataChannel* GetFaceDataChanByIndex(ULONG i) const override;
  BOOL AddFaceDataChan(IFaceDataChannel* chan) override;
  BOOL RemoveFaceDataChan(const Class_ID& id) override;
  void RemoveAll();

  // Notifications, forwarded to every channel.
  void FacesCreated(ULONG at, ULONG num);
  void FacesClonedAndAppended(const BitArray& set);
  void FacesDeleted(ULONG from, ULONG num);
  void FacesDeleted(const BitArray& set);
  void AllFacesDeleted();
  void FaceCopy(ULONG from, ULONG to);
  void FaceInterpolate(ULONG numSrc, ULONG* srcFaces, float* coeff, ULONG target);
  // Appends the faces of another mesh of otherFaces faces to this mesh of
  // thisFaces faces: a channel on both sides is appended; a channel on this
  // side only gets default records for the new faces; a channel on the other
  // side only is created here with default records for this mesh's faces,
  // then appended.
  void AppendFrom(const FaceDataMgr& other, ULONG thisFaces, ULONG otherFaces);
  // Replaces every channel with clones of other's.
  void CopyFrom(const FaceDataMgr& other);

 private:
  std::vector<IFaceDataChannel*> chans_;
};
