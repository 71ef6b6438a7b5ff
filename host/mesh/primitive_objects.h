#pragma once
// The host's primitive objects (Box, Sphere, Cylinder, Torus, Plane) as
// procedural SimpleObject2 classes with their usual parameters, creatable
// by name through the class directory (scripts: Box length:10 ...).
// Parameter names: Box length width height lengthsegs widthsegs heightsegs;
// Sphere radius segs; Cylinder radius height heightsegs capsegs sides;
// Torus radius1 radius2 segs sides; Plane length width lengthsegs widthsegs.
// Class ids are the stand-in's own.
#include "host/core/classdesc.h"
#include "host/core/simpobj.h"

enum class PrimitiveKind { Box, Sphere, Cylinder, Torus, Plane };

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

 private:
  PrimitiveKind kind_;
};

// The descriptor of a primitive class.
ClassDesc* GetPrimitiveDesc(PrimitiveKind kind);
// Adds the five primitive classes, and the host's lights (light_objects.h),
// to the class directory (once).
void RegisterPrimitiveClasses();
