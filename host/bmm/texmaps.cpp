/*
 * Implements three texture maps, an image, a checker pattern and noise, with the descriptors
 * through which the class directory creates them. A map's constructor has its descriptor build the
 * parameter block, and EvalColor reads that block at the context's time for each sample. The image
 * and the checker take their coordinates from TiledUVW, while noise works from the object-space
 * point. The image map also holds a loaded bitmap, which it drops when the file name changes or
 * the bitmap reports a change, and loads again at the next evaluation.
 */
#include "host/bmm/texmaps.h"

#include <algorithm>
#include <cmath>

#include "host/bmm/noise.h"
#include "host/mesh/meshmap.h"
#include "host/core/classdirectory.h"
#include "host/paramblk2/classdesc2.h"

namespace {

// Sets no range, so a map that needs limits applies them itself, as NoiseTex does with its levels.
ParamDef FloatParam(ParamID id, const MCHAR* name, float def, int type = TYPE_FLOAT) {
  ParamDef d;
  d.ID = id;
  d.int_name = name;
  d.type = type;
  d.flags = P_ANIMATABLE;
  d.hasDefault = true;
  d.def.f = def;
  return d;
}

ParamDef IntParam(ParamID id, const MCHAR* name, int def, int low, int high) {
  ParamDef d;
  d.ID = id;
  d.int_name = name;
  d.type = TYPE_INT;
  d.hasDefault = d.hasRange = true;
  d.def.i = def;
  d.range_low.i = low;
  d.range_high.i = high;
  return d;
}

ParamDef ColorParam(ParamID id, const MCHAR* name, const Color& def) {
  ParamDef d;
  d.ID = id;
  d.int_name = name;
  d.type = TYPE_RGBA;
  d.flags = P_ANIMATABLE;
  d.hasDefault = true;
  d.def.p = def;
  return d;
}

// Tiling, offset and channel parameters from id first on.
void AddUVParams(ParamBlockDesc2& b, ParamID first) {
  // TiledUVW finds these five by their distance from first, so their order must change in both
  // places or in neither.
  b.AddParam(FloatParam(first, L"U_Tiling", 1.f));
  b.AddParam(FloatParam(first + 1, L"V_Tiling", 1.f));
  b.AddParam(FloatParam(first + 2, L"U_Offset", 0.f));
  b.AddParam(FloatParam(first + 3, L"V_Offset", 0.f));
  b.AddParam(IntParam(first + 4, L"mapChannel", 1, 1, MAX_MESHMAPS - 1));
}

enum class Kind { Bitmap, Checker, Noise };

class TexmapDesc : public ClassDesc2 {
 public:
  // The block is reference 0 of every map, made with the map.
  explicit TexmapDesc(Kind k) : kind_(k), block_(0, L"parameters", this, P_AUTO_CONSTRUCT) {
    // CloneInto replaces reference 0 and relies on the block being there.
    block_.ref_no = 0;
    switch (k) {
      case Kind::Bitmap: {
        ParamDef f;
        f.ID = bmtex_filename;
        f.int_name = L"filename";
        f.type = TYPE_FILENAME;
        f.hasDefault = true;
        block_.AddParam(f);
        // EvalColor tells only 2 apart from the other values: it turns filtering off.
        block_.AddParam(IntParam(bmtex_filtering, L"filtering", 0, 0, 2));
        AddUVParams(block_, bmtex_utile);
        break;
      }
      case Kind::Checker:
        block_.AddParam(ColorParam(checker_color1, L"color1", Color(0, 0, 0)));
        block_.AddParam(ColorParam(checker_color2, L"color2", Color(1, 1, 1)));
        AddUVParams(block_, checker_utile);
        break;
      case Kind::Noise:
        block_.AddParam(ColorParam(noise_color1, L"color1", Color(0, 0, 0)));
        block_.AddParam(ColorParam(noise_color2, L"color2", Color(1, 1, 1)));
        block_.AddParam(FloatParam(noise_size, L"size", 25.f, TYPE_WORLD));
        block_.AddParam(FloatParam(noise_phase, L"phase", 0.f));
        block_.AddParam(FloatParam(noise_levels, L"levels", 3.f));
        block_.AddParam(IntParam(noise_type, L"type", 0, 0, 2));
        block_.AddParam(FloatParam(noise_low, L"thresholdLow", 0.f));
        block_.AddParam(FloatParam(noise_high, L"thresholdHigh", 1.f));
        break;
    }
  }
  int IsPublic() override { return 1; }
  void* Create(BOOL) override {
    switch (kind_) {
      // The cast matters because the pointer leaves as void*: casting back cannot adjust the
      // address for a class with several bases, so both sides must agree on Animatable.
      case Kind::Bitmap: return static_cast<Animatable*>(new BitmapTex());
      case Kind::Checker: return static_cast<Animatable*>(new CheckerTex());
      case Kind::Noise: return static_cast<Animatable*>(new NoiseTex());
    }
    return nullptr;
  }
  const MCHAR* ClassName() override {
    return kind_ == Kind::Bitmap ? L"Bitmap" : kind_ == Kind::Checker ? L"Checker" : L"Noise";
  }
  const MCHAR* InternalName() override {
    return kind_ == Kind::Bitmap ? L"Bitmaptexture" : kind_ == Kind::Checker ? L"Checker" : L"Noise";
  }
  SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
  Class_ID ClassID() override {
    return kind_ == Kind::Bitmap ? bitmapTexClassID : kind_ == Kind::Checker ? checkerClassID : noiseClassID;
  }
  const MCHAR* Category() override { return L"Maps"; }
  ParamBlockDesc2* Block() { return &block_; }

 private:
  Kind kind_;
  ParamBlockDesc2 block_;
};

// The descriptors are made on the first call and last until the program ends. Their order must
// follow Kind, whose value is the index. Each is built in place, which keeps the pointer to itself
// that it gave its block valid.
TexmapDesc& Desc(Kind k) {
  static TexmapDesc descs[] = {TexmapDesc(Kind::Bitmap), TexmapDesc(Kind::Checker), TexmapDesc(Kind::Noise)};
  return descs[int(k)];
}

AColor Lerp(const Color& a, const Color& b, float t) {
  return AColor(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.f);
}

// A coordinate outside 0..1 repeats the unit range; 1 itself stays 1, so the
// last texel is reached at the edge.
float Repeat(float u) {
  if (u >= 0.f && u <= 1.f) return u;
  if (!std::isfinite(u)) return 0.f;
  // Works for negatives too: 1.25 and -0.75 both become 0.25.
  return u - std::floor(u);
}

// Scales the 16-bit channels to 0..1. A failed read gives transparent black.
AColor Texel(Bitmap* bm, int x, int y) {
  BMM_Color_64 c;
  if (!bm->GetLinearPixels(x, y, 1, &c)) return AColor(0, 0, 0, 0);
  constexpr float k = 1.f / 65535.f;
  return AColor(c.r * k, c.g * k, c.b * k, c.a * k);
}

}  // namespace

// ---- shared ----

Interval HostTexmap::Validity(TimeValue t) {
  Interval valid = FOREVER;
  if (pblock) pblock->GetValidity(t, valid);
  return valid;
}

// Accepts every message without acting on it; BitmapTex adds its own handling before calling this.
RefResult HostTexmap::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) {
  return REF_SUCCEED;
}

Point3 HostTexmap::TiledUVW(ShadeContext& sc, ParamID utile) {
  const TimeValue t = sc.CurTime();
  const int channel = pblock->GetInt(utile + 4, t);
  Point3 uvw = sc.UVW(channel);
  // Tiling is applied before the offset, so the offset is not scaled: u = 0.5 with tiling 2 and
  // offset 0.25 gives 1.25. The third coordinate passes through unchanged.
  uvw.x = uvw.x * pblock->GetFloat(utile, t) + pblock->GetFloat(utile + 2, t);
  uvw.y = uvw.y * pblock->GetFloat(utile + 1, t) + pblock->GetFloat(utile + 3, t);
  return uvw;
}

template <typename T>
T* HostTexmap::CloneInto(T* copy, RemapDir& remap) {
  // The copy's constructor has already made a default block; this puts a clone of the source's
  // block in its place.
  copy->ReplaceReference(0, remap.CloneRef(pblock));
  copy->SetName(GetName());
  BaseClone(this, copy, remap);
  return copy;
}

float Texmap::EvalMono(ShadeContext& sc) { return Intens(EvalColor(sc)); }

// ---- Bitmaptexture ----

BitmapTex::BitmapTex() { Desc(Kind::Bitmap).MakeAutoParamBlocks(this); }

BitmapTex::~BitmapTex() { FreeBitmap(); }

void BitmapTex::FreeBitmap() {
  if (bm_ && TheManager->IsLive(bm_, serial_)) bm_->DeleteThis();
  bm_ = nullptr;
  serial_ = 0;
  // Without this GetBitmap would never load again after the bitmap is dropped.
  tried_ = false;
}

void BitmapTex::LoadMapFiles(TimeValue t) {
  const MCHAR* name = pblock ? pblock->GetStr(bmtex_filename, t) : nullptr;
  const std::wstring file = name ? name : L"";
  // Returns early only while the same file's bitmap is still live. A file that failed to load is
  // therefore tried again on each direct call, though not through GetBitmap.
  if (tried_ && file == loaded_ && (bm_ ? TheManager->IsLive(bm_, serial_) : false)) return;
  FreeBitmap();
  // Set before the load is tried, so that a missing or refused file is not opened again for every
  // sample.
  tried_ = true;
  loaded_ = file;
  if (file.empty()) return;
  BitmapInfo bi(file.c_str());
  bm_ = TheManager->Load(&bi);
  if (!bm_) return;
  serial_ = bm_->Serial();
  bm_->SetNotify(this);
}

// Loads on first use. If the bitmap was deleted elsewhere, the serial check yields null instead of
// a dangling pointer.
Bitmap* BitmapTex::GetBitmap(TimeValue t) {
  if (!tried_) LoadMapFiles(t);
  return bm_ && TheManager->IsLive(bm_, serial_) ? bm_ : nullptr;
}

int BitmapTex::Changed(unsigned long) {
  // Only drops the bitmap; dependents told of the change cause the reload when they next evaluate
  // the map.
  FreeBitmap();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return 1;
}

RefResult BitmapTex::NotifyRefChanged(const Interval& iv, RefTargetHandle h, PartID& part, RefMessage msg,
                                      BOOL propagate) {
  // Only a new file name makes the bitmap stale. Tiling, offsets and filtering are read afresh for
  // each sample.
  if (msg == REFMSG_CHANGE && h == pblock && pblock->LastNotifyParamID() == bmtex_filename) FreeBitmap();
  return HostTexmap::NotifyRefChanged(iv, h, part, msg, propagate);
}

AColor BitmapTex::EvalColor(ShadeContext& sc) {
  Bitmap* bm = GetBitmap(sc.CurTime());
  if (!bm || bm->Width() <= 0 || bm->Height() <= 0) return AColor(0, 0, 0, 0);
  const Point3 uvw = TiledUVW(sc, bmtex_utile);
  const float u = Repeat(uvw.x), v = Repeat(uvw.y);
  const int w = bm->Width(), h = bm->Height();
  // Both the context and the map's own parameter must allow filtering.
  const bool filter = sc.filterMaps && pblock->GetInt(bmtex_filtering, sc.CurTime()) != 2;
  if (!filter) {
    // Row 0 is the top of the image, hence 1 - v. At u = 1 and a width of 4 the product is 4, one
    // past the end, and min brings it back to 3.
    const int x = std::min(int(u * float(w)), w - 1), y = std::min(int((1.f - v) * float(h)), h - 1);
    return Texel(bm, x, y);
  }
  // Bilinear between the four texel centres around the sample, clamped at
  // the image's edges.
  const float fx = u * float(w) - 0.5f, fy = (1.f - v) * float(h) - 0.5f;
  // Texel centres lie at half positions. At a width of 4, u = 0.5 gives fx = 1.5, an even mix of
  // texels 1 and 2. At u = 0, fx is -0.5 and both neighbours clamp to texel 0, so the weights no
  // longer matter.
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float ax = fx - x0f, ay = fy - y0f;
  auto clampX = [w](float x) { return std::clamp(int(x), 0, w - 1); };
  auto clampY = [h](float y) { return std::clamp(int(y), 0, h - 1); };
  const int x0 = clampX(x0f), x1 = clampX(x0f + 1), y0 = clampY(y0f), y1 = clampY(y0f + 1);
  const AColor c00 = Texel(bm, x0, y0), c10 = Texel(bm, x1, y0), c01 = Texel(bm, x0, y1), c11 = Texel(bm, x1, y1);
  // Takes the upper pair, then the lower pair: ax blends within each pair and ay between them.
  auto mix = [&](float a, float b, float c, float d) {
    return (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
  };
  return AColor(mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
                mix(c00.a, c10.a, c01.a, c11.a));
}

ReferenceTarget* BitmapTex::Clone(RemapDir& remap) { return CloneInto(new BitmapTex(), remap); }

// ---- Checker ----

CheckerTex::CheckerTex() { Desc(Kind::Checker).MakeAutoParamBlocks(this); }

AColor CheckerTex::EvalColor(ShadeContext& sc) {
  const Point3 uvw = TiledUVW(sc, checker_utile);
  if (!std::isfinite(uvw.x) || !std::isfinite(uvw.y)) return AColor(0, 0, 0, 0);
  // Each unit of u or v holds two squares. At u = 0.75, v = 0.25 the cells are 1 and 0, whose odd
  // sum picks color2. Staying in double avoids an integer overflow at huge coordinates.
  const double cu = std::floor(2.0 * double(uvw.x)), cv = std::floor(2.0 * double(uvw.y));
  // fabs keeps negative cells in step: a sum of -1 counts as odd just as 1 does.
  const bool even = std::fmod(std::fabs(cu + cv), 2.0) == 0.0;
  return AColor(pblock->GetColor(even ? checker_color1 : checker_color2, sc.CurTime()), 1.f);
}

ReferenceTarget* CheckerTex::Clone(RemapDir& remap) { return CloneInto(new CheckerTex(), remap); }

// ---- Noise ----

NoiseTex::NoiseTex() { Desc(Kind::Noise).MakeAutoParamBlocks(this); }

AColor NoiseTex::EvalColor(ShadeContext& sc) {
  const TimeValue t = sc.CurTime();
  const float size = pblock->GetFloat(noise_size, t);
  // A size near zero of either sign becomes 1e-6 to avoid dividing by zero; other negative sizes
  // are kept and mirror the pattern.
  Point3 p = sc.PObj() / (std::fabs(size) > 1e-6f ? size : 1e-6f);
  // Added after the division, so phase is measured in noise cells whatever the size.
  p.z += pblock->GetFloat(noise_phase, t);
  const int type = pblock->GetInt(noise_type, t);
  const float levels = std::clamp(pblock->GetFloat(noise_levels, t), 1.f, 10.f);
  float value;
  if (type == 0) {
    // Type 0 is a single octave and ignores levels. Noise of about -1..1 is moved to 0..1.
    value = 0.5f * (noise3(p) + 1.f);
  } else {
    // Octaves of halving weight, normalised so the sum stays in range.
    float sum = 0.f, weight = 1.f, total = 0.f;
    Point3 q = p;
    // The loop runs one step past whole for the fractional octave. Levels of 2.5 give shares 1, 1
    // and 0.5 at weights 1, 0.5 and 0.25, a total of 1.625; levels of 3 stop at the zero share. As
    // levels is at least 1, total is never zero.
    const int whole = int(levels);
    for (int i = 0; i <= whole; ++i) {
      const float share = i < whole ? 1.f : levels - float(whole);
      if (share <= 0.f) break;
      const float n = noise3(q);
      sum += share * weight * (type == 2 ? std::fabs(n) : n);
      total += share * weight;
      weight *= 0.5f;
      q *= 2.f;
    }
    // Type 2 sums absolute values, which already start at 0, so only the other type needs the
    // shift.
    value = type == 2 ? sum / total : 0.5f * (sum / total + 1.f);
  }
  const float low = pblock->GetFloat(noise_low, t), high = pblock->GetFloat(noise_high, t);
  // Stretches low..high over 0..1: with 0.25 and 0.75, a value of 0.3 becomes 0.1. Equal or
  // reversed thresholds give a hard step at low instead of a division by zero or a negative range.
  if (high > low) value = (value - low) / (high - low);
  else value = value < low ? 0.f : 1.f;
  value = std::clamp(value, 0.f, 1.f);
  return Lerp(pblock->GetColor(noise_color1, t), pblock->GetColor(noise_color2, t), value);
}

ReferenceTarget* NoiseTex::Clone(RemapDir& remap) { return CloneInto(new NoiseTex(), remap); }

void RegisterTexmapClasses() {
  ClassDirectory& dir = ClassDirectory::Instance();
  // Classes already in the directory are skipped, so a repeated call adds nothing twice. The
  // directory is given pointers to the static descriptors, which outlive this call.
  for (Kind k : {Kind::Bitmap, Kind::Checker, Kind::Noise})
    if (!dir.Find(TEXMAP_CLASS_ID, Desc(k).ClassID())) dir.Add(&Desc(k));
}
