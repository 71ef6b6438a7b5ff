#pragma once
// The shading context a texture map is evaluated in: the sample point, its
// surface and view, the time and the map coordinates. Every query is
// virtual; a context answers what it knows and keeps the defaults below for
// the rest (the stand-in's choice): not in the material editor, perspective,
// no lights, time 0, face 0, normal (0,0,1), view (0,0,-1), every point and
// map coordinate (0,0,0) with zero derivatives, an empty object box,
// screen position 0, reference frames all the same, black background.
#include "host/geom/box3.h"
#include "host/geom/color.h"
#include "host/geom/point.h"
#include "host/util/ids.h"
#include "host/util/time.h"
#include "host/win/wintypes.h"

class INode;
class Object;
class LightDesc;

// Reference frames of PointTo and friends.
enum RefFrame { REF_CAMERA = 0, REF_WORLD, REF_OBJECT };

// What a material's shader writes (kept for plug-ins that look at it).
struct ShadeOutput {
  ULONG flags = 0;
  Color c, t;
  float ior = 1.f;
  int gbufId = 0;
};

// Shading modes (ShadeContext::mode).
constexpr int SCMODE_NORMAL = 0;
constexpr int SCMODE_SHADOW = 1;

class ShadeContext {
 public:
  virtual ~ShadeContext() = default;

  // State a renderer sets before a sample.
  ULONG mode = SCMODE_NORMAL;
  BOOL doMaps = TRUE;
  // Texture maps filter their samples (a bitmap reads bilinearly) when set;
  // otherwise they take the nearest texel.
  BOOL filterMaps = TRUE;
  BOOL shadow = FALSE;
  BOOL backFace = FALSE;
  int mtlNum = 0;
  Color ambientLight;
  int nLights = 0;
  int rayLevel = 0;
  int xshadeID = 0;
  ShadeOutput out;

  virtual BOOL InMtlEditor() { return FALSE; }
  virtual int Antialias() { return FALSE; }
  // 0 perspective, 1 parallel.
  virtual int ProjType() { return 0; }
  virtual LightDesc* Light(int /*n*/) { return nullptr; }
  virtual TimeValue CurTime() { return 0; }
  virtual int NodeID() { return -1; }
  virtual INode* Node() { return nullptr; }
  virtual Object* GetEvalObject() { return nullptr; }
  virtual Point3 BarycentricCoords() { return Point3(0, 0, 0); }
  virtual int FaceNumber() { return 0; }
  virtual Point3 Normal() { return Point3(0, 0, 1); }
  virtual void SetNormal(Point3 /*p*/) {}
  virtual Point3 OrigNormal() { return Normal(); }
  virtual Point3 GNormal() { return Normal(); }
  virtual float Curve() { return 0.f; }
  virtual Point3 V() { return Point3(0, 0, -1); }
  virtual void SetView(Point3 /*p*/) {}
  virtual Point3 OrigView() { return V(); }
  virtual Point3 ReflectVector() { return Point3(0, 0, 1); }
  virtual Point3 RefractVector(float /*ior*/) { return V(); }
  virtual void SetIOR(float /*ior*/) {}
  virtual float GetIOR() { return 1.f; }
  virtual Point3 CamPos() { return Point3(0, 0, 0); }
  // The sample point in camera space and its size on screen.
  virtual Point3 P() { return Point3(0, 0, 0); }
  virtual Point3 DP() { return Point3(0, 0, 0); }
  virtual void DP(Point3& dpdx, Point3& dpdy) { dpdx = dpdy = Point3(0, 0, 0); }
  // The sample point in object space.
  virtual Point3 PObj() { return Point3(0, 0, 0); }
  virtual Point3 DPObj() { return Point3(0, 0, 0); }
  virtual Box3 ObjectBox() { return Box3(); }
  // The sample point in the object box as -1 .. 1 per axis.
  virtual Point3 PObjRelBox() { return Point3(0, 0, 0); }
  virtual Point3 DPObjRelBox() { return Point3(0, 0, 0); }
  virtual void ScreenUV(Point2& uv, Point2& duv) { uv = duv = Point2(0, 0); }
  virtual IPoint2 ScreenCoord() { return IPoint2{0, 0}; }
  virtual Point2 SurfacePtScreen() { return Point2(0, 0); }
  // Map coordinates of a map channel and their derivatives.
  virtual Point3 UVW(int /*channel*/ = 1) { return Point3(0, 0, 0); }
  virtual Point3 DUVW(int /*channel*/ = 1) { return Point3(0, 0, 0); }
  virtual void DPdUVW(Point3 dP[3], int /*channel*/ = 1) { dP[0] = dP[1] = dP[2] = Point3(0, 0, 0); }
  virtual void GetBGColor(Color& bgcol, Color& transp, BOOL /*fogBG*/ = TRUE) {
    bgcol = Color();
    transp = Color();
  }
  virtual Point3 PointTo(const Point3& p, RefFrame) { return p; }
  virtual Point3 PointFrom(const Point3& p, RefFrame) { return p; }
  virtual Point3 VectorTo(const Point3& p, RefFrame) { return p; }
  virtual Point3 VectorFrom(const Point3& p, RefFrame) { return p; }
  virtual Point3 VectorToNoScale(const Point3& p, RefFrame ito) { return VectorTo(p, ito); }
  virtual Point3 VectorFromNoScale(const Point3& p, RefFrame ifrom) { return VectorFrom(p, ifrom); }
  virtual void ResetOutput(int /*n*/ = -1) { out = ShadeOutput(); }
};
