// Texture maps, their shading context, RenderTexmap and the noise functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/bmm/noise.h"
#include "host/bmm/texmaps.h"
#include "host/core/classdirectory.h"
#include "host/core/interface.h"
#include "host/geom/random.h"
#include "tests/host/bmm/image_fixtures.h"

namespace {

using kvtest::PngKind;
using kvtest::PngSpec;

// Turns each byte into one wide character, which is right for ASCII paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A sample at given map coordinates (every channel) and object point.
struct SampleSC : ShadeContext {
  Point3 uvw, p;
  Point3 UVW(int) override { return uvw; }
  Point3 PObj() override { return p; }
  Point3 P() override { return p; }
};

// Makes a bitmap with 16 bits per channel, so results can be compared with the 16-bit expectations
// without loss. The caller releases it with DeleteThis.
Bitmap* NewBitmap(int w, int h) {
  BitmapInfo bi;
  bi.SetWidth(WORD(w));
  bi.SetHeight(WORD(h));
  bi.SetType(BMM_TRUE_64);
  return TheManager->Create(&bi);
}

// A read that doesn't return exactly one pixel fails the test, but the test carries on.
BMM_Color_64 PixelOf(Bitmap* bm, int x, int y) {
  BMM_Color_64 c;
  EXPECT_EQ(bm->GetLinearPixels(x, y, 1, &c), 1);
  return c;
}

// Clamps before scaling so that values outside 0 to 1 can't wrap in a WORD, then rounds to
// nearest: 0.5 gives 32767.5 and so 32768.
WORD To16(float c) { return WORD(std::lround(std::clamp(c, 0.f, 1.f) * 65535.f)); }

// Holds a map for a test (maps, like materials, are freed through the
// reference system once their last holder lets go).
template <typename T>
struct Held {
  T* map = new T();
  Held() { map->Pin(); }
  ~Held() { map->Unpin(); }
  T* operator->() { return map; }
};

// ---- noise ----

TEST(Noise, RepeatsIsContinuousAndStaysInRange) {
  Random r(7);
  float lo = 0, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    const Point3 p(r.getf(50.f, -50.f), r.getf(50.f, -50.f), r.getf(50.f, -50.f));
    const float n = noise3(p);
    EXPECT_EQ(n, noise3(p));
    // Both extremes start at 0, so the checks after the loop need noise below -0.3 and above 0.3
    // among the 2000 points.
    lo = std::min(lo, n);
    hi = std::max(hi, n);
    // A small step makes a small change: the gradient is bounded.
    const float eps = 1e-3f;
    EXPECT_LT(std::fabs(noise3(p + Point3(eps, -eps, eps)) - n), 8.f * eps) << p.x << "," << p.y << "," << p.z;
    // One octave has to be plain noise3, whatever the second argument is.
    EXPECT_EQ(fBm1(p, 0.7f, 2.f, 1.f), n);
  }
  EXPECT_GE(lo, -1.1f);
  EXPECT_LE(hi, 1.1f);
  EXPECT_LT(lo, -0.3f);  // it does vary
  EXPECT_GT(hi, 0.3f);
  // The noise has to vanish at whole-numbered points, negative ones and multiples of 256 included.
  for (const Point3& lattice : {Point3(0, 0, 0), Point3(3, -7, 12), Point3(-256, 256, 1)})
    EXPECT_EQ(noise3(lattice), 0.f);
  // Coordinates that aren't finite must give 0; a NaN result would fail the comparison.
  EXPECT_EQ(noise3(Point3(NAN, 0, 0)), 0.f);
  EXPECT_EQ(noise3(Point3(0, INFINITY, 0)), 0.f);
}

TEST(Noise, FractalSumAddsOctavesAndBlendsFractionalOnes) {
  const Point3 p(1.3f, -2.7f, 0.45f);
  // The second octave is sampled at doubled coordinates and weighted by 2 to the power -0.5, about
  // 0.707, with the 0.5 and the 2 coming from the second and third arguments of fBm1.
  const float two = noise3(p) + noise3(p * 2.f) * std::pow(2.f, -0.5f);
  EXPECT_FLOAT_EQ(fBm1(p, 0.5f, 2.f, 2.f), two);
  const float three = fBm1(p, 0.5f, 2.f, 3.f);
  // The difference three - two is the whole third octave, so 2.5 octaves must add half of it.
  EXPECT_FLOAT_EQ(fBm1(p, 0.5f, 2.f, 2.5f), two + 0.5f * (three - two));
  // No octaves, or a NaN count, must sum to 0.
  EXPECT_EQ(fBm1(p, 1.f, 2.f, 0.f), 0.f);
  EXPECT_EQ(fBm1(p, 1.f, 2.f, NAN), 0.f);
}

// 256 results within 0 to 255 and without a repeat must cover every value once. The range is
// asserted before the result is used as an index into seen, and the shifted calls also cover
// arguments from -256 to -1.
TEST(Noise, PermIsAPermutationRepeatingEvery256) {
  std::vector<bool> seen(256, false);
  for (int i = 0; i < 256; ++i) {
    const int v = Perm(i);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 256);
    EXPECT_FALSE(seen[size_t(v)]);
    seen[size_t(v)] = true;
    EXPECT_EQ(Perm(i + 256), v);
    EXPECT_EQ(Perm(i - 256), v);
  }
  EXPECT_NE(Perm(0), Perm(1));
}

// ---- maps ----

TEST(Checker, RenderTexmapGivesTheChecksOverATableOfSizes) {
  Held<CheckerTex> c;
  c->pblock->SetValue(checker_color1, 0, Color(1, 0, 0));
  c->pblock->SetValue(checker_color2, 0, Color(0, 0, 1));
  struct Size {
    int w, h;
    float utile, uoffset;
  };
  // Odd sizes matter because a pixel centre then falls exactly on an edge between checks: in the 1
  // x 1 bitmap u = v = 0.5, so both floors are 1, the sum is even and the first colour is
  // expected.
  const Size sizes[] = {{1, 1, 1, 0}, {2, 2, 1, 0}, {5, 3, 1, 0}, {64, 16, 1, 0}, {8, 8, 2, 0}, {6, 4, 1, 0.25f}};
  for (const Size& s : sizes) {
    // One map serves all sizes, so both values are set each time; otherwise the previous case's
    // would carry over.
    c->pblock->SetValue(checker_utile, 0, s.utile);
    c->pblock->SetValue(checker_uoffset, 0, s.uoffset);
    Bitmap* bm = NewBitmap(s.w, s.h);
    ASSERT_NE(bm, nullptr);
    GetCOREInterface()->RenderTexmap(c.map, bm, 2.f, FALSE, FALSE, 0.f, 0);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        // The expected coordinate is that of the pixel's centre, with v growing upwards while rows
        // count downwards. In the 2 x 2 case pixel (0, 0) has u = 0.25 and v = 0.75; the floors 0
        // and 1 add up to an odd number, so the second colour is due.
        const double u = (x + 0.5) / s.w * s.utile + s.uoffset, v = 1.0 - (y + 0.5) / s.h;
        const bool first = (int(std::floor(2 * u)) + int(std::floor(2 * v))) % 2 == 0;
        const BMM_Color_64 px = PixelOf(bm, x, y);
        ASSERT_EQ(px.r, first ? 65535 : 0) << s.w << "x" << s.h << " at " << x << "," << y;
        ASSERT_EQ(px.b, first ? 0 : 65535) << s.w << "x" << s.h << " at " << x << "," << y;
        ASSERT_EQ(px.a, 65535);
      }
    bm->DeleteThis();
  }
}

// Gives each test a 7 x 5 PNG with 16-bit RGBA on disk and a map that names it. The member order
// matters: path_ is built from dir_, and tex_ comes last so that the map lets go before the
// directory is removed.
class BitmapTexFile : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::WriteFile(path_, kvtest::WritePngBytes(spec_));
    tex_->pblock->SetValue(bmtex_filename, 0, Wide(path_).c_str());
  }
  AColor At(float u, float v, bool filter) {
    SampleSC sc;
    sc.uvw = Point3(u, v, 0);
    sc.filterMaps = filter;
    return tex_->EvalColor(sc);
  }
  // The comparison is exact: a 16-bit channel must survive the map's float colour and the rounding
  // in To16.
  static void ExpectPixel(const AColor& c, const BMM_Color_64& px, const char* where) {
    EXPECT_EQ(To16(c.r), px.r) << where;
    EXPECT_EQ(To16(c.g), px.g) << where;
    EXPECT_EQ(To16(c.b), px.b) << where;
    EXPECT_EQ(To16(c.a), px.a) << where;
  }
  kvtest::ScratchDir dir_;
  PngSpec spec_{PngKind::Rgba, 16, 7, 5};
  std::string path_ = dir_.Path("map.png");
  Held<BitmapTex> tex_;
};

TEST_F(BitmapTexFile, EvalColorAtTheCornersAndCentreGivesTheFilesPixels) {
  const int w = spec_.width, h = spec_.height;
  struct Probe {
    float u, v;
    int x, y;
    const char* where;
  };
  // v = 0 is the bottom edge, hence row h - 1. A coordinate of exactly 1 must give the last column
  // or the top row and not wrap round to the opposite side. Both dimensions are odd, so (0.5, 0.5)
  // is the middle of pixel (3, 2).
  const Probe probes[] = {{0, 0, 0, h - 1, "lower left"}, {1, 0, w - 1, h - 1, "lower right"},
                          {0, 1, 0, 0, "upper left"},     {1, 1, w - 1, 0, "upper right"},
                          {0.5f, 0.5f, w / 2, h / 2, "centre"}};
  // At these points filtering must not blend in neighbours, so both modes expect the same pixel.
  for (bool filter : {false, true})
    for (const Probe& p : probes) ExpectPixel(At(p.u, p.v, filter), kvtest::PngPixel(spec_, p.x, p.y), p.where);
  // Coordinates beyond the square repeat the image.
  ExpectPixel(At(1.5f, -0.5f, false), kvtest::PngPixel(spec_, w / 2, h / 2), "repeated");
  // The mono value is the mean of the colour.
  SampleSC sc;
  sc.uvw = Point3(0.2f, 0.7f, 0);
  const AColor c = tex_->EvalColor(sc);
  EXPECT_FLOAT_EQ(tex_->EvalMono(sc), (c.r + c.g + c.b) / 3.f);
}

TEST_F(BitmapTexFile, RenderTexmapAtTheImagesSizeCopiesItAndTilesWhenAsked) {
  // At scale 2 each image pixel has to fill a 2 x 2 block unblended: column 5 of the bitmap shows
  // column 5 / 2 = 2 of the image.
  for (int scale : {1, 2}) {
    Bitmap* bm = NewBitmap(spec_.width * scale, spec_.height * scale);
    ASSERT_NE(bm, nullptr);
    GetCOREInterface()->RenderTexmap(tex_.map, bm, 1.f, FALSE, FALSE, 0.f, 0);
    for (int y = 0; y < bm->Height(); ++y)
      for (int x = 0; x < bm->Width(); ++x)
        ASSERT_EQ(PixelOf(bm, x, y), kvtest::PngPixel(spec_, x / scale, y / scale)) << x << "," << y;
    bm->DeleteThis();
  }
  // Two tiles across a bitmap twice as wide keep the image at its own size, so column 7 + 1 = 8
  // must show column 1 of the second copy.
  tex_->pblock->SetValue(bmtex_utile, 0, 2.f);
  Bitmap* bm = NewBitmap(2 * spec_.width, spec_.height);
  GetCOREInterface()->RenderTexmap(tex_.map, bm, 1.f, FALSE, FALSE, 0.f, 0);
  EXPECT_EQ(PixelOf(bm, spec_.width + 1, 2), kvtest::PngPixel(spec_, 1, 2));
  bm->DeleteThis();
}

TEST_F(BitmapTexFile, AMissingFileGivesTransparentBlackUntilItLoads) {
  // Nothing exists at this path yet, so the first load has to fail.
  tex_->pblock->SetValue(bmtex_filename, 0, Wide(dir_.Path("later.png")).c_str());
  tex_->LoadMapFiles(0);
  const AColor none = At(0.5f, 0.5f, true);
  EXPECT_EQ(none, AColor(0, 0, 0, 0));
  EXPECT_EQ(tex_->GetBitmap(0), nullptr);
  // The file appears under the name the map already holds; the parameter isn't set again.
  kvtest::WriteFile(dir_.Path("later.png"), kvtest::WritePngBytes(spec_));
  tex_->LoadMapFiles(0);  // a failed load is tried again
  ExpectPixel(At(0, 1, false), kvtest::PngPixel(spec_, 0, 0), "after loading");
}

// Counts the change messages a map sends its users.
struct MapUser : ReferenceMaker {
  // ReplaceReference stores the map through SetReference and makes this object one of its
  // dependents, which is what brings the notifications here.
  explicit MapUser(Texmap* m) { ReplaceReference(0, m); }
  // The reference has to be dropped here, because once this destructor is done the base class can
  // no longer reach the overrides above.
  ~MapUser() override { DeleteAllRefsFromMe(); }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int) override { return map; }
  void SetReference(int, RefTargetHandle t) override { map = static_cast<Texmap*>(t); }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m, BOOL) override {
    if (m == REFMSG_CHANGE) ++changes;
    return REF_SUCCEED;
  }
  Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
  SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
  Texmap* map = nullptr;
  int changes = 0;
};

TEST_F(BitmapTexFile, AChangedFileReachesTheMapsUsers) {
  MapUser user(tex_.map);
  // Loads the first file before it is overwritten, so that there is an image to replace.
  tex_->LoadMapFiles(0);
  ASSERT_NE(tex_->GetBitmap(0), nullptr);
  // Differs from the fixture's file in kind, depth and size, so a stale image would show.
  const PngSpec grey{PngKind::Grey, 8, 3, 3};
  kvtest::WriteFile(path_, kvtest::WritePngBytes(grey));
  // Taken after the load, so only messages sent from here on count.
  const int before = user.changes;
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 1);
  EXPECT_EQ(user.changes, before + 1);
  ExpectPixel(At(1, 1, false), kvtest::PngPixel(grey, 2, 0), "new file");
}

TEST(Texmaps, ValidityFollowsAnimatedParameters) {
  Held<NoiseTex> n;
  EXPECT_EQ(n->Validity(0), FOREVER);
  // With animation on, setting a value away from time 0 makes keys, so the phase changes over time
  // and the map can no longer be valid forever.
  AnimateOn();
  n->pblock->SetValue(noise_phase, 160, 1.f);
  AnimateOff();
  const Interval v = n->Validity(80);
  EXPECT_FALSE(v == FOREVER);
  EXPECT_TRUE(v.InInterval(80));
  // Update narrows the interval it is given; starting from FOREVER, what remains must be exactly
  // what Validity reports for the same time.
  Interval narrowed = FOREVER;
  n->Update(80, narrowed);
  EXPECT_TRUE(narrowed == v);
}

TEST(NoiseTexmap, StaysBetweenItsColoursAndFollowsItsThresholds) {
  Held<NoiseTex> n;
  // Only red is checked below, so its limits are 0.2 and 0.8, with a small tolerance for float
  // blending.
  n->pblock->SetValue(noise_color1, 0, Color(0.2f, 0.2f, 0.2f));
  n->pblock->SetValue(noise_color2, 0, Color(0.8f, 0.6f, 0.4f));
  n->pblock->SetValue(noise_size, 0, 2.f);
  Random r(3);
  for (int type : {0, 1, 2}) {
    n->pblock->SetValue(noise_type, 0, type);
    bool varied = false;
    // Means that no sample has been taken yet; a real red value is at least about 0.2.
    float first = -1;
    for (int i = 0; i < 200; ++i) {
      SampleSC sc;
      sc.p = Point3(r.getf(10), r.getf(10), r.getf(10));
      const AColor c = n->EvalColor(sc);
      ASSERT_GE(c.r, 0.2f - 1e-6f);
      ASSERT_LE(c.r, 0.8f + 1e-6f);
      ASSERT_EQ(c, n->EvalColor(sc));
      if (first < 0) first = c.r;
      varied = varied || std::fabs(c.r - first) > 0.05f;
    }
    EXPECT_TRUE(varied) << "type " << type;
  }
  // A threshold band of zero width gives only the two colours.
  n->pblock->SetValue(noise_low, 0, 0.5f);
  n->pblock->SetValue(noise_high, 0, 0.5f);
  // The type is still 2, the last one the loop above set.
  for (int i = 0; i < 50; ++i) {
    SampleSC sc;
    sc.p = Point3(r.getf(10), r.getf(10), 0.f);
    const float red = n->EvalColor(sc).r;
    EXPECT_TRUE(std::fabs(red - 0.2f) < 1e-6f || std::fabs(red - 0.8f) < 1e-6f) << red;
  }
}

TEST(Texmaps, ClassesAreCreatableByNameAndCloneTheirParameters) {
  RegisterTexmapClasses();
  // A second registration must do no harm: the lookups below still have to succeed.
  RegisterTexmapClasses();
  ClassDirectory& dir = ClassDirectory::Instance();
  for (const MCHAR* name : {L"Bitmaptexture", L"Bitmap", L"Checker", L"Noise"}) {
    ClassDesc* cd = dir.FindByName(name);
    ASSERT_NE(cd, nullptr) << kv::ToUTF8(name);
    EXPECT_EQ(cd->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_TRUE(cd->IsPublic());
  }
  Held<CheckerTex> c;
  c->pblock->SetValue(checker_color1, 0, Color(0.5f, 0.25f, 0));
  c->SetName(L"Floor");
  RemapDir remap;
  // The clone must own a separate parameter block with equal values; a shared block would let an
  // edit to one map change the other.
  auto* copy = static_cast<CheckerTex*>(remap.CloneRef(c.map));
  // Held by hand while it is checked, since Held makes its own map; Unpin at the end lets go of
  // it.
  copy->Pin();
  EXPECT_NE(copy->pblock, c->pblock);
  EXPECT_EQ(copy->pblock->GetColor(checker_color1), Color(0.5f, 0.25f, 0));
  EXPECT_EQ(copy->GetName(), MSTR(L"Floor"));
  copy->Unpin();
}

}  // namespace
