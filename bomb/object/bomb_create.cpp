// Creation of a bomb by mouse: a click places it, the drag that follows
// either moves it (unlimited range) or, once it has gone further than 5
// units, sets its range to the distance dragged.
#include "bomb/object/bomb_create.h"

#include "bomb/object/bomb_ids.h"
#include "bomb/object/kv_bomb_obj.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/gfx/graphics_window.h"
#include "host/gfx/viewexp.h"

namespace bomb {

namespace {
// A drag shorter than this is taken for a shaky click.
constexpr float kDragThreshold = 5.f;
}  // namespace

PointHelpObjCreateCallBack& CreationCallback() {
  static PointHelpObjCreateCallBack cb;
  return cb;
}

void PointHelpObjCreateCallBack::SetObj(kvBomb_obj* obj) { ob_ = obj; }

void PointHelpObjCreateCallBack::Forget(kvBomb_obj* obj) {
  if (ob_ == obj) ob_ = nullptr;
}

void PointHelpObjCreateCallBack::ColourTheNode() {
  ULONG handle = 0;
  ob_->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
  INode* node = handle ? GetCOREInterface()->GetINodeByHandle(handle) : nullptr;
  if (!node) return;
  const Point3 c = GetUIColor(COLOR_POINT_OBJ);
  node->SetWireColor(RGB(int(c.x * 255.f), int(c.y * 255.f), int(c.z * 255.f)));
}

int PointHelpObjCreateCallBack::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) {
  if (!vpt || !ob_ || !ob_->pblock) return CREATE_ABORT;
  switch (msg) {
    case MOUSE_FREEMOVE:
      vpt->SnapPreview(m, m, nullptr, 0);
      return CREATE_CONTINUE;
    case MOUSE_POINT:
    case MOUSE_MOVE:
      if (point == 0) {
        ColourTheNode();
        dragged_ = false;
        first_ = vpt->SnapPoint(m, m, nullptr, 0);
        mat.SetTrans(first_);
      } else if (point == 1) {
        const int rangeType = ob_->pblock->GetInt(kRangeType, 0);
        last_ = vpt->SnapPoint(m, m, nullptr, 0);
        if (rangeType == 0) {
          mat.SetTrans(last_);
        } else {
          distance_ = Length(last_ - first_);
          if (distance_ > kDragThreshold) dragged_ = true;
          if (dragged_) ob_->pblock->SetValue(kRange, 0, distance_);
        }
        if (msg == MOUSE_POINT) return CREATE_STOP;
      }
      return CREATE_CONTINUE;
    case MOUSE_ABORT:
      return CREATE_ABORT;
    default:
      return CREATE_CONTINUE;
  }
}

}  // namespace bomb
