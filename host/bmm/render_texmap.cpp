// Interface::RenderTexmap: a texture map sampled over a square into a bitmap.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/bmm/bitmap.h"
#include "host/bmm/texmap.h"
#include "host/core/interface.h"

namespace {

// The sample of one pixel of the square.
class PlaneSC : public ShadeContext {
 public:
  // du and dv are one pixel's extent in map coordinates. The position is 0,0 until At is called,
  // so At must precede each evaluation.
  PlaneSC(float scale, float z, TimeValue t, float du, float dv) : scale_(scale), z_(z), t_(t), du_(du), dv_(dv) {}
  void At(float u, float v) {
    u_ = u;
    v_ = v;
  }
  BOOL InMtlEditor() override { return TRUE; }
  int ProjType() override { return 1; }
  TimeValue CurTime() override { return t_; }
  // The square is centred on the origin: with a scale of 100, u = 0.75 gives x = 25.
  Point3 P() override { return Point3((u_ - 0.5f) * scale_, (v_ - 0.5f) * scale_, z_); }
  Point3 DP() override { return Point3(du_ * scale_, dv_ * scale_, 0.f); }
  void DP(Point3& dpdx, Point3& dpdy) override {
    dpdx = Point3(du_ * scale_, 0.f, 0.f);
    dpdy = Point3(0.f, dv_ * scale_, 0.f);
  }
  Point3 PObj() override { return P(); }
  Point3 DPObj() override { return DP(); }
  Box3 ObjectBox() override {
    return Box3(Point3(-0.5f * scale_, -0.5f * scale_, z_), Point3(0.5f * scale_, 0.5f * scale_, z_));
  }
  Point3 PObjRelBox() override { return Point3(2.f * u_ - 1.f, 2.f * v_ - 1.f, 0.f); }
  Point3 DPObjRelBox() override { return Point3(2.f * du_, 2.f * dv_, 0.f); }
  void ScreenUV(Point2& uv, Point2& duv) override {
    uv = Point2(u_, v_);
    duv = Point2(du_, dv_);
  }
  Point3 UVW(int) override { return Point3(u_, v_, 0.f); }
  Point3 DUVW(int) override { return Point3(du_, dv_, 0.f); }
  void DPdUVW(Point3 dP[3], int) override {
    // The change of P over a whole unit of u or v, hence the scale alone without du or dv.
    dP[0] = Point3(scale_, 0.f, 0.f);
    dP[1] = Point3(0.f, scale_, 0.f);
    dP[2] = Point3(0.f, 0.f, 0.f);
  }

 private:
  float scale_, z_;
  TimeValue t_;
  float du_, dv_;
  float u_ = 0, v_ = 0;
};

// Written as a negated test so that NaN gives 0 as negatives do. 0.5 becomes 32767.5 and rounds to
// 32768.
WORD Channel(float c) {
  if (!(c > 0.f)) return 0;
  if (c >= 1.f) return 65535;
  return WORD(std::lround(c * 65535.f));
}

}  // namespace

void Interface::RenderTexmap(Texmap* tex, Bitmap* bm, float scale3d, BOOL filter, BOOL display, float z, TimeValue t,
                             bool) {
  if (!tex || !bm || bm->Width() <= 0 || bm->Height() <= 0) return;
  // TIME_NegInfinity asks for the interface's current time.
  if (t == TIME_NegInfinity) t = GetTime();
  // Files are loaded and the map updated once, before any pixel is evaluated.
  tex->LoadMapFiles(t);
  Interval valid = FOREVER;
  tex->Update(t, valid);
  const int w = bm->Width(), h = bm->Height();
  const float du = 1.f / float(w), dv = 1.f / float(h);
  PlaneSC sc(scale3d, z, t, du, dv);
  sc.filterMaps = filter;
  std::vector<BMM_Color_64> row(static_cast<size_t>(w));
  // Four samples at the pixel's quarter points when filtering, one at its centre otherwise.
  static const float kQuarter[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  static const float kCentre[1][2] = {{0.5f, 0.5f}};
  const auto* offsets = filter ? kQuarter : kCentre;
  const int samples = filter ? 4 : 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      AColor sum(0, 0, 0, 0);
      for (int s = 0; s < samples; ++s) {
        // Rows run downwards while v runs upwards: in a bitmap 4 high, the centre of row 0 is at v
        // = 1 - 0.5 * 0.25 = 0.875.
        sc.At((float(x) + offsets[s][0]) * du, 1.f - (float(y) + offsets[s][1]) * dv);
        const AColor c = tex->EvalColor(sc);
        // Samples are summed unclamped and clamped only after averaging, so values of 2, 0, 0 and
        // 0 give 0.5, not 0.25.
        sum = AColor(sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a);
      }
      const float k = 1.f / float(samples);
      row[size_t(x)] = {Channel(sum.r * k), Channel(sum.g * k), Channel(sum.b * k), Channel(sum.a * k)};
    }
    // The one row buffer is refilled for each y, so it must be handed over before the next row
    // starts.
    bm->PutPixels(0, y, w, row.data());
  }
  if (display) {
    MSTR title = tex->GetName();
    // A map without a name of its own shows its class name as the title.
    if (title.isNull()) tex->GetClassName(title);
    bm->Display(title.data());
  }
}
