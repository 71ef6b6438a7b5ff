#pragma once
// Sub-object editing: the level types an object or modifier offers, the
// transform modes it hands the host for a level, and the callbacks through
// which it reports centres and axis systems of its sub-objects.
#include <string>

#include "host/core/interface.h"

class BaseObject;

class ISubObjType {
 public:
  virtual ~ISubObjType() = default;
  virtual const MCHAR* GetName() = 0;
  virtual void SetName(const MCHAR* name) = 0;
  virtual int GetImageIndex() = 0;
};

// A level type with a name (set on first use if not given) and an icon of
// an icon strip; the strip itself is a UI resource the stand-in does not draw.
class GenSubObjType : public ISubObjType {
 public:
  GenSubObjType(const MCHAR* name, const MCHAR* iconStrip, int imageIndex)
      : name_(name ? name : L""), strip_(iconStrip ? iconStrip : L""), index_(imageIndex) {}
  GenSubObjType(const MCHAR* iconStrip, int imageIndex) : GenSubObjType(nullptr, iconStrip, imageIndex) {}
  explicit GenSubObjType(int imageIndex) : GenSubObjType(nullptr, L"SubObjectIcons", imageIndex) {}
  const MCHAR* GetName() override { return name_.c_str(); }
  void SetName(const MCHAR* name) override { name_ = name ? name : L""; }
  int GetImageIndex() override { return index_; }
  const MCHAR* GetIconStrip() const { return strip_.c_str(); }

 private:
  std::wstring name_, strip_;
  int index_;
};

// The command modes the main toolbar's transform buttons use at a level;
// null entries mean the tool is not offered.
class XFormModes {
 public:
  CommandMode* move = nullptr;
  CommandMode* rotate = nullptr;
  CommandMode* scale = nullptr;
  CommandMode* uscale = nullptr;
  CommandMode* squash = nullptr;
  CommandMode* select = nullptr;
  XFormModes() = default;
  XFormModes(CommandMode* m, CommandMode* r, CommandMode* s, CommandMode* us, CommandMode* sq, CommandMode* se)
      : move(m), rotate(r), scale(s), uscale(us), squash(sq), select(se) {}
};

// Receives the centres and axis systems of sub-objects.
class SubObjAxisCallback {
 public:
  virtual ~SubObjAxisCallback() = default;
  virtual void Center(Point3 c, int id) = 0;
  virtual void TM(Matrix3 tm, int id) = 0;
  virtual int Type() { return 0; }
};

// Transform modes of a modifier's or object's sub-object gizmos. Entering a
// mode makes it the active command; the host's transform tools then call
// the object's Move/Rotate/Scale between TransformStart and TransformFinish.
class SubObjectCommandMode : public CommandMode {
 public:
  SubObjectCommandMode(int cls, BaseObject* obj, IObjParam* ip) : cls_(cls), obj_(obj), ip_(ip) {}
  int Class() override { return cls_; }
  BaseObject* Object() { return obj_; }
  IObjParam* Interface() { return ip_; }

 private:
  int cls_;
  BaseObject* obj_;
  IObjParam* ip_;
};

#define KV_SUBOBJ_MODE(NAME, CLS) \
  class NAME : public SubObjectCommandMode { \
   public: \
    NAME(BaseObject* o, IObjParam* i) : SubObjectCommandMode(CLS, o, i) {} \
  };
KV_SUBOBJ_MODE(MoveModBoxCMode, MOVE_COMMAND)
KV_SUBOBJ_MODE(RotateModBoxCMode, ROTATE_COMMAND)
KV_SUBOBJ_MODE(NUScaleModBoxCMode, SCALE_COMMAND)
KV_SUBOBJ_MODE(UScaleModBoxCMode, USCALE_COMMAND)
KV_SUBOBJ_MODE(SquashModBoxCMode, SQUASH_COMMAND)
KV_SUBOBJ_MODE(SelectModBoxCMode, SELECT_COMMAND)
KV_SUBOBJ_MODE(MoveModBoxCMode2, MOVE_COMMAND)
#undef KV_SUBOBJ_MODE
