#pragma once
// Texture maps (super class TEXMAP_CLASS_ID): named reference targets that
// give a colour, an intensity and a normal perturbation for a shading
// context. A map that reads files loads them in LoadMapFiles (and, as the
// host's bitmap texture does, on first use); Validity tells how long its
// result stays the same around a time (animated parameters narrow it).
#include "host/bmm/shadecontext.h"
#include "host/core/mtl.h"

class Texmap : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }

  virtual AColor EvalColor(ShadeContext& sc) = 0;
  // The intensity: the mean of EvalColor's red, green and blue.
  virtual float EvalMono(ShadeContext& sc);
  // The change the map makes to the surface normal; none unless a map says.
  virtual Point3 EvalNormalPerturb(ShadeContext&) { return Point3(0, 0, 0); }
  virtual void LoadMapFiles(TimeValue) {}
  virtual Interval Validity(TimeValue) { return FOREVER; }
  // Prepares the map for evaluation at t and narrows valid to its validity.
  virtual void Update(TimeValue t, Interval& valid) { valid &= Validity(t); }
  virtual void Reset() {}
  virtual int NumSubTexmaps() { return 0; }
  virtual Texmap* GetSubTexmap(int) { return nullptr; }
};

// The intensity of a colour as texture maps count it.
inline float Intens(const AColor& c) { return (c.r + c.g + c.b) / 3.f; }
