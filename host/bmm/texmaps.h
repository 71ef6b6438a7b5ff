#pragma once
// The host's own texture maps, each with one parameter block (reference 0)
// addressable by name from scripts and saved with the scene:
//
// - Bitmaptexture (class name "Bitmap"): an image file over map
//   coordinates. filename; filtering (0 pyramidal and 1 summed area both
//   read bilinearly, 2 none takes the nearest texel; a context with
//   filterMaps off always takes the nearest); U_Tiling, V_Tiling,
//   U_Offset, V_Offset; mapChannel. (u, v) = UVW(mapChannel) * tiling +
//   offset; u 0 is the image's left column, v 0 its bottom row, and
//   coordinates outside 0..1 repeat the image. Without an image that loads
//   it gives transparent black. It loads its file in LoadMapFiles (or on
//   first use), and reloads when the file changes on disk and the host is
//   asked to check (it is the bitmap's notify target).
// - Checker: color1, color2, the same tiling, offset and mapChannel. Two
//   checks per unit along u and v: color1 where floor(2u) + floor(2v) is
//   even (the lower left check), color2 elsewhere.
// - Noise: color1, color2, size, phase, levels, type (0 regular, 1 fractal,
//   2 turbulence), thresholdLow, thresholdHigh. The object-space point
//   divided by size, moved by phase along z, gives a value in 0..1 (the
//   regular and fractal kinds map noise -1..1 to 0..1; turbulence sums the
//   noise's magnitude; levels octaves, each half the last); thresholds
//   stretch low..high to 0..1; the colour runs from color1 at 0 to color2.
//
// Class ids are the stand-in's own.
#include "host/bmm/bitmap.h"
#include "host/bmm/texmap.h"
#include "host/paramblk2/paramblock2.h"

inline const Class_ID bitmapTexClassID(0x6b760501, 0);
inline const Class_ID checkerClassID(0x6b760502, 0);
inline const Class_ID noiseClassID(0x6b760503, 0);

enum : ParamID { bmtex_filename, bmtex_filtering, bmtex_utile, bmtex_vtile, bmtex_uoffset, bmtex_voffset, bmtex_channel };
enum : ParamID { checker_color1, checker_color2, checker_utile, checker_vtile, checker_uoffset, checker_voffset,
                 checker_channel };
enum : ParamID { noise_color1, noise_color2, noise_size, noise_phase, noise_levels, noise_type, noise_low, noise_high };

// What the three maps share: the block and its validity.
class HostTexmap : public Texmap {
 public:
  IParamBlock2* pblock = nullptr;

  Interval Validity(TimeValue t) override;
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
  MSTR SubAnimName(int) override { return MSTR(L"Parameters"); }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return pblock && pblock->ID() == id ? pblock : nullptr; }
  // A parameter change passes on to the map's users.
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i == 0) pblock = static_cast<IParamBlock2*>(t);
  }
  // Map coordinates of the sample after tiling and offset (ids of the
  // subclass's tiling, offset and channel parameters, in that order).
  Point3 TiledUVW(ShadeContext& sc, ParamID utile);
  template <typename T>
  T* CloneInto(T* copy, RemapDir& remap);
};

class BitmapTex : public HostTexmap, public BitmapNotify {
 public:
  BitmapTex();
  ~BitmapTex() override;
  Class_ID ClassID() override { return bitmapTexClassID; }
  void GetClassName(MSTR& s) override { s = L"Bitmap"; }
  AColor EvalColor(ShadeContext& sc) override;
  void LoadMapFiles(TimeValue t) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;
  // The file changed on disk: drop the image, load it again on next use.
  int Changed(unsigned long flags) override;
  // The loaded image, or null.
  Bitmap* GetBitmap(TimeValue t);

 private:
  void FreeBitmap();
  Bitmap* bm_ = nullptr;
  uint64_t serial_ = 0;
  std::wstring loaded_;  // the file name bm_ (or the failed attempt) is for
  bool tried_ = false;
};

class CheckerTex : public HostTexmap {
 public:
  CheckerTex();
  Class_ID ClassID() override { return checkerClassID; }
  void GetClassName(MSTR& s) override { s = L"Checker"; }
  AColor EvalColor(ShadeContext& sc) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
};

class NoiseTex : public HostTexmap {
 public:
  NoiseTex();
  Class_ID ClassID() override { return noiseClassID; }
  void GetClassName(MSTR& s) override { s = L"Noise"; }
  AColor EvalColor(ShadeContext& sc) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
};

// Adds the three map classes to the class directory (once), so scripts
// create them by name (Bitmaptexture filename:"a.png", Checker(), Noise())
// and scene files load them.
void RegisterTexmapClasses();
