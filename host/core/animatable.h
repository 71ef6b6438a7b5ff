#pragma once
// The root of every scene thing: flags, sub-animatables (the track-view tree)
// and parameter blocks, plus interface lookup for published functions.
#include <cstdint>

#include "host/util/ids.h"
#include "host/util/strings.h"
#include "host/win/wintypes.h"

class BaseInterface;
class IParamBlock2;
class Control;
using ParamID = short;
using BlockID = short;

// Animatable flags (TestAFlag/SetAFlag). Values the plug-ins test by number
// are noted.
constexpr DWORD A_EVALUATING = 0x1;
constexpr DWORD A_NOTIFYDEP = 0x2;
constexpr DWORD A_DEPENDENCY_TEST = 0x4;
constexpr DWORD A_OBJECT_REDUCED = 0x8;
constexpr DWORD A_WORK1 = 0x10;
constexpr DWORD A_WORK2 = 0x20;            // tested by value 0x20
constexpr DWORD A_MOD_BEING_EDITED = 0x40;  // set while a modifier's rollouts are open
constexpr DWORD A_OBJ_CREATING = 0x80;     // set from construction until creation ends
constexpr DWORD A_MOD_DISABLED = 0x100;    // tested by value 0x100
constexpr DWORD A_OBJ_BEING_EDITED = 0x200;
constexpr DWORD A_HELD = 0x1000;           // held for undo in this hold (cleared at EndHold)
constexpr DWORD A_IS_DELETED = 0x2000;     // deleted through the reference system
constexpr DWORD A_PLUGIN1 = 0x10000;
constexpr DWORD A_PLUGIN2 = 0x20000;
constexpr DWORD A_PLUGIN3 = 0x40000;
constexpr DWORD A_PLUGIN4 = 0x80000;
constexpr DWORD A_RENDER = 0x100000;       // the object is being rendered

class Animatable {
 public:
  Animatable() = default;
  Animatable(const Animatable&) = delete;
  Animatable& operator=(const Animatable&) = delete;
  virtual ~Animatable();

  virtual void GetClassName(MSTR& s) { s = L""; }
  virtual Class_ID ClassID() { return Class_ID(0, 0); }
  virtual SClass_ID SuperClassID() { return 0; }
  // Frees the object. The reference system calls it; plug-ins with their
  // own allocation override it.
  virtual void DeleteThis() { delete this; }

  virtual int NumSubs() { return 0; }
  virtual Animatable* SubAnim(int) { return nullptr; }
  virtual MSTR SubAnimName(int) { return MSTR(); }
  virtual MSTR SubAnimName(int i, bool /*localized*/) { return SubAnimName(i); }
  virtual int SubNumToRefNum(int) { return -1; }
  virtual BOOL AssignController(Animatable*, int) { return FALSE; }

  virtual int NumParamBlocks() { return 0; }
  virtual IParamBlock2* GetParamBlock(int) { return nullptr; }
  virtual IParamBlock2* GetParamBlockByID(BlockID) { return nullptr; }

  // Published-function interfaces (mixins) of the object; none by default.
  virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
  virtual void* GetInterface(ULONG) { return nullptr; }

  virtual void BeginEditParams(class IObjParam*, ULONG /*flags*/, Animatable* /*prev*/) {}
  virtual void EndEditParams(class IObjParam*, ULONG /*flags*/, Animatable* /*next*/) {}

  void SetAFlag(DWORD mask) { aflag_ |= mask; }
  void ClearAFlag(DWORD mask) { aflag_ &= ~mask; }
  BOOL TestAFlag(DWORD mask) const { return (aflag_ & mask) ? TRUE : FALSE; }
  DWORD GetAFlags() const { return aflag_; }

  // A count of live Animatables, so tests can prove nothing leaked.
  static long LiveCount();

 protected:
  struct Counter { Counter(); ~Counter(); };
  Counter counter_;

 private:
  DWORD aflag_ = 0;
};
