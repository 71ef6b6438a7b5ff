// The gizmos as the modifier's sub-object levels: the level types and the
// transform modes each offers, move, rotate and scale of the level's
// controller, where each gizmo is (centres and axis systems), and its
// figure drawn, hit-tested and bounded in the viewports while the rollouts
// are open. A gizmo's controller reports its own change, which the stage
// invalidation hears; a drag that ends or is cancelled reports once more.
#include <array>

#include "host/core/inode.h"
#include "host/core/subobject.h"
#include "host/gfx/viewexp.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_gizmo_figures.h"

namespace shatter {

namespace {

constexpr const MCHAR* kLevelNames[6] = {L"Lattice", L"Mapping", L"Damage", L"Clusters", L"Center", L"Map"};
enum Level { kObjectLevel = 0, kLatticeLevel, kMappingLevel, kDamageLevel, kClustersLevel, kCenterLevel, kMapLevel };

// The level types, built with the host's icon strip; named on first use.
GenSubObjType* LevelType(int index) {
  static std::array<GenSubObjType, 6> types = {
      GenSubObjType(L"SubObjectIcons", 1), GenSubObjType(L"SubObjectIcons", 2), GenSubObjType(L"SubObjectIcons", 3),
      GenSubObjType(L"SubObjectIcons", 4), GenSubObjType(L"SubObjectIcons", 5), GenSubObjType(L"SubObjectIcons", 6)};
  return &types[size_t(index)];
}

struct Drawing {
  Figure lines;
  std::vector<Point3> markers;
};

void Draw(const Drawing& d, PolyLineProc& lp) {
  for (const Polyline& line : d.lines) lp.proc(const_cast<Point3*>(line.data()), int(line.size()));
}

}  // namespace

ISubObjType* KestrovShatter::GetSubObjType(int i) {
  if (i < 0 || i >= kNumGizmoLevels) return nullptr;
  GenSubObjType* type = LevelType(i);
  if (!type->GetName() || !*type->GetName()) type->SetName(kLevelNames[i]);
  return type;
}

Control* KestrovShatter::LevelGizmo(int level) const { return Gizmo(level <= kObjectLevel ? kRefLattice : level); }

void KestrovShatter::ActivateSubobjSel(int level, XFormModes& modes) {
  subObjectLevel = level;
  if (level == kObjectLevel) {
    if (Interface* core = GetCOREInterface()) core->SetStdCommandMode(CID_OBJSELECT);
  } else if (level == kCenterLevel) {
    // The Center gizmo is a point: it is never scaled.
    modes = XFormModes(gizmoModes[0], gizmoModes[1], nullptr, nullptr, nullptr, nullptr);
  } else if (level >= kLatticeLevel && level <= kNumGizmoLevels) {
    modes = XFormModes(gizmoModes[0], gizmoModes[1], gizmoModes[2], gizmoModes[3], gizmoModes[4], gizmoModes[5]);
  }
  NotifyDependents(FOREVER, PART_SUBSEL_TYPE | PART_DISPLAY, REFMSG_CHANGE);
  if (ip) ip->PipeSelLevelChanged();
}

void KestrovShatter::Move(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL) {
  Control* c = subObjectLevel >= kLatticeLevel ? Gizmo(subObjectLevel) : nullptr;
  if (!c) return;
  SetXFormPacket packet(val, partm, tmAxis);
  c->SetValue(t, &packet, TRUE, CTRL_RELATIVE);
}

void KestrovShatter::Rotate(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Quat& val, BOOL localOrigin) {
  Control* c = subObjectLevel >= kLatticeLevel ? Gizmo(subObjectLevel) : nullptr;
  if (!c) return;
  SetXFormPacket packet(val, localOrigin, partm, tmAxis);
  c->SetValue(t, &packet, TRUE, CTRL_RELATIVE);
}

void KestrovShatter::Scale(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin) {
  Control* c = subObjectLevel >= kLatticeLevel && subObjectLevel != kCenterLevel ? Gizmo(subObjectLevel) : nullptr;
  if (!c) return;
  SetXFormPacket packet(val, localOrigin, partm, tmAxis);
  c->SetValue(t, &packet, TRUE, CTRL_RELATIVE);
}

void KestrovShatter::TransformStart(TimeValue) { transforming = true; }

void KestrovShatter::TransformFinish(TimeValue) {
  transforming = false;
  // The stages that waited for the end of the drag hear the gizmo once.
  if (Control* c = subObjectLevel >= kLatticeLevel ? Gizmo(subObjectLevel) : nullptr)
    c->NotifyDependents(FOREVER, PART_TOPO | PART_GEOM, REFMSG_CHANGE);
}

// A cancelled drag ends like a finished one: the host has put the gizmo
// back, and a drag left marked as running would keep every later change
// of a gizmo from reaching the stages.
void KestrovShatter::TransformCancel(TimeValue t) { TransformFinish(t); }

void KestrovShatter::GetSubObjectCenters(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) {
  if (!cb) return;
  Matrix3 m;
  GizmoMatrix(m, t, node, mc, subObjectLevel >= kLatticeLevel ? Gizmo(subObjectLevel) : nullptr);
  cb->Center(m.GetTrans(), 0);
}

void KestrovShatter::GetSubObjectTMs(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) {
  if (!cb) return;
  Matrix3 m;
  GizmoMatrix(m, t, node, mc, subObjectLevel >= kLatticeLevel ? Gizmo(subObjectLevel) : nullptr);
  cb->TM(m, 0);
}

Figure KestrovShatter::LevelFigure(TimeValue t, ShatterModData& d, int level, std::vector<Point3>* markers) {
  const auto value = [&](int ref) { return GizmoValue(ref, t); };
  Figure f;
  switch (level) {
    case kObjectLevel:
      if (!latticeBox.IsEmpty()) f = BoxEdges(latticeBox);
      break;
    case kLatticeLevel: f = LatticeCellsFigure(d.lattice); break;
    case kMappingLevel: f = MappingFigure(latticeSize); break;
    case kDamageLevel: f = UnitCubeFigure(); break;
    case kClustersLevel: {
      // The centre where it is, drawn in the Clusters gizmo's frame.
      f = UnitCubeFigure();
      Append(f, CentreMarker(value(kRefCenter) * Inverse(value(kRefClusters))));
      if (markers) *markers = PointCloudMarkers(d);
      break;
    }
    case kCenterLevel: {
      // The Clusters box and the point cloud where they are, in the Center gizmo's frame.
      const Matrix3 toCenter = value(kRefClusters) * Inverse(value(kRefCenter));
      f = CentreMarker(Matrix3());
      Figure box = UnitCubeFigure();
      TransformFigure(box, toCenter);
      Append(f, std::move(box));
      if (markers) {
        *markers = PointCloudMarkers(d);
        for (Point3& p : *markers) p = p * toCenter;
      }
      break;
    }
    case kMapLevel:
      if (kNumGizmoLevels >= kMapLevel && !latticeBox.IsEmpty()) f = MapFigure(latticeBox);
      break;
    default: break;
  }
  return f;
}

int KestrovShatter::Display(TimeValue t, INode* node, ViewExp* vpt, int, ModContext* mc) {
  ShatterModData* d = ShatterDataOf(mc);
  if (!ip || !d || !vpt) return 0;
  GraphicsWindow* gw = vpt->getGW();
  if (!gw) return 0;
  gw->setColor(LINE_COLOR, GetUIColor(COLOR_GIZMOS));
  Matrix3 tm;
  gw->setTransform(GizmoMatrix(tm, t, node, mc, LevelGizmo(subObjectLevel)));
  Drawing drawing;
  drawing.lines = LevelFigure(t, *d, subObjectLevel, &drawing.markers);
  DrawLineProc lp(gw);
  Draw(drawing, lp);
  for (Point3& p : drawing.markers) gw->marker(&p, DIAMOND_MRKR);
  return 1;
}

int KestrovShatter::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p, ViewExp* vpt,
                            ModContext* mc) {
  ShatterModData* d = ShatterDataOf(mc);
  if (!ip || !d || !vpt || !p) return FALSE;
  GraphicsWindow* gw = vpt->getGW();
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, 4, p);
  gw->setHitRegion(&hr);
  const DWORD limits = gw->getRndLimits();
  gw->setRndLimits(limits | GW_PICK);
  Matrix3 tm;
  gw->setTransform(GizmoMatrix(tm, t, node, mc, LevelGizmo(subObjectLevel)));
  gw->clearHitCode();
  Drawing drawing;
  drawing.lines = LevelFigure(t, *d, subObjectLevel, &drawing.markers);
  DrawLineProc lp(gw);
  Draw(drawing, lp);
  for (Point3& m : drawing.markers) gw->marker(&m, DIAMOND_MRKR);
  gw->setRndLimits(limits);
  if (!gw->checkHitCode()) return FALSE;
  vpt->LogHit(node, mc, gw->getHitDistance(), 0);
  return TRUE;
}

void KestrovShatter::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box, ModContext* mc) {
  box.Init();
  ShatterModData* d = ShatterDataOf(mc);
  if (!ip || !d) return;
  Matrix3 tm;
  GizmoMatrix(tm, t, node, mc, LevelGizmo(subObjectLevel));
  Drawing drawing;
  drawing.lines = LevelFigure(t, *d, subObjectLevel, &drawing.markers);
  BoxLineProc lp(&tm);
  Draw(drawing, lp);
  for (const Point3& p : drawing.markers) box += p * tm;
  box += lp.Box();
}

void KestrovShatter::NotifyPreCollapse(INode* node, IDerivedObject*, int) {
  if (!node) return;
  std::array<int32_t, 3> shown{0, 1, 0};  // vertex colours off
  if (ip) {
    ModContextList list;
    INodeTab nodes;
    ip->GetModContexts(list, nodes);
    for (int i = 0; i < list.Count() && i < nodes.Count(); ++i) {
      ShatterModData* d = ShatterDataOf(list[i]);
      if (nodes[i] != node || !d) continue;
      const auto& saved = d->vertexColorDisplay;
      if (saved[0] >= 0 && saved[1] >= 0 && saved[2] >= 0) shown = saved;
      break;
    }
  }
  node->SetCVertMode(shown[0]);
  node->SetShadeCVerts(shown[1]);
  node->SetVertexColorType(shown[2]);
}

std::vector<Point3> KestrovShatter::PointCloudMarkers(ShatterModData& d) const {
  if (!(levelMask & CLUSTER_METHOD_PCLOUD)) return {};
  // The point-cloud level is the deepest one up to bit 32; when the walk
  // stops above it (not built), there is nothing to show.
  const ClusterLevel* level = d.clusters.root.FindLevel(levelMask & 0x3F, false);
  const auto* cloud = level && level->GetMethod() == CLUSTER_METHOD_PCLOUD
                          ? dynamic_cast<const ByPCloudParams*>(level->GetParams())
                          : nullptr;
  std::vector<Point3> markers;
  if (cloud)
    for (const PCloudPoint& p : cloud->points) markers.push_back(p.local);
  return markers;
}

}  // namespace shatter
