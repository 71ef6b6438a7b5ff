#pragma once
// The host's primitive objects (Box, Sphere, Cylinder, Torus, Plane) as
// procedural SimpleObject2 classes with their usual parameters, creatable
// by name through the class directory (scripts: Box length:10 ...).
// Parameter names: Box length width height lengthsegs widthsegs heightsegs;
// Sphere radius segs; Cylinder radius height heightsegs capsegs sides;
// Torus radius1 radius2 segs sides; Plane length width lengthsegs widthsegs.
// Class ids are the stand-in's own. Segment counts keep to the host's
// ranges (Box 1-200 each, Sphere 4-200, Cylinder heightsegs 1-200, capsegs
// 1-100, sides 3-200, Torus 3-200 each, Plane 1-1000 each): a value outside
// is clamped when set and when read. A mesh above kMaxPrimitiveFaces faces
// is refused: setting a count that would make one fails with the reason as
// the script's runtime error, a scene file holding one is refused
// (WithinFaceBudget), and one reached otherwise (an animated count) is not
// built, leaving the object empty.
#include "host/core/classdesc.h"
#include "host/core/simpobj.h"

enum class PrimitiveKind { Box, Sphere, Cylinder, Torus, Plane };

constexpr long long kMaxPrimitiveFaces = 1000000;

class PrimitiveObject : public SimpleObject2 {
 public:
  explicit PrimitiveObject(PrimitiveKind kind);
  PrimitiveKind Kind() const { return kind_; }
  Class_ID ClassID() override;
  void GetClassName(MSTR& s) override;
  void InitNodeName(MSTR& s) override { GetClassName(s); }
  const MCHAR* GetObjectName() override;
  void BuildMesh(TimeValue t) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  // The segment parameters at t, by parameter id (the others left alone).
  void SegmentCounts(TimeValue t, int* counts, Interval* valid = nullptr);
  // False, with the reason, when the counts at t make more faces than allowed.
  bool WithinFaceBudget(TimeValue t, std::wstring* why = nullptr);

 private:
  PrimitiveKind kind_;
};

// The descriptor of a primitive class.
ClassDesc* GetPrimitiveDesc(PrimitiveKind kind);
// Adds the five primitive classes, the host's lights (light_objects.h) and
// its Point helper (point_helper.h),
// to the class directory (once).
void RegisterPrimitiveClasses();
