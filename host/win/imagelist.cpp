/*
 * Replaces drawing objects with bookkeeping: a bitmap is only its size, an image list its cell
 * size, flags and image count, and text is measured with a fixed character cell. Bitmap and list
 * handles are pointers registered in a locked set when created. The calls that take them check the
 * set before reading the object, and destruction unregisters before deleting. Colours and metrics
 * are fixed, and one device context serves all windows.
 */
#include "host/win/imagelist.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <set>

#include "host/win/resources.h"

struct HGDIOBJ__ {
  int width = 0, height = 0;
};
// Holds whatever object was selected last, of any kind, so that SelectObject can return the
// previous one.
struct HDC__ {
  HGDIOBJ font = nullptr;
};
struct _IMAGELIST {
  int cx = 0, cy = 0;
  UINT flags = 0;
  int count = 0;
};

namespace {
std::atomic<int> g_commonControls{0};

// Live objects, so a stale or foreign handle is refused.
template <typename T>
struct Live {
  std::mutex mutex;
  std::set<T*> objects;
  // Compares addresses without reading through p, so a deleted handle can be tested. The lock ends
  // with the call and does not keep the object alive afterwards.
  bool Has(T* p) {
    std::lock_guard lock(mutex);
    return p && objects.count(p);
  }
  T* Add(T* p) {
    std::lock_guard lock(mutex);
    objects.insert(p);
    return p;
  }
  // True only for the call that took the pointer out, so a handle destroyed twice is deleted once.
  bool Remove(T* p) {
    std::lock_guard lock(mutex);
    return objects.erase(p) != 0;
  }
};
Live<HGDIOBJ__>& Bitmaps() {
  static Live<HGDIOBJ__> l;
  return l;
}
Live<_IMAGELIST>& Lists() {
  static Live<_IMAGELIST> l;
  return l;
}

constexpr int kCharWidth = 6, kLineHeight = 13;

// A negative count means text is terminated and is measured to its end.
int TextWidth(LPCWSTR text, int count, int tabCount, const int* tabStops) {
  if (!text) return 0;
  if (count < 0) count = int(std::wcslen(text));
  int x = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] != L'\t') {
      x += kCharWidth;
      continue;
    }
    if (tabCount <= 0 || !tabStops) {
      // Default stops lie every 48 pixels, and a tab always advances: x = 12 goes to 48, x = 48 to
      // 96.
      x = (x / (8 * kCharWidth) + 1) * 8 * kCharWidth;
    } else if (tabCount == 1) {
      // A single stop repeats as an interval: with 20, x = 24 goes to 40. A value of zero or less
      // falls back to 48, which also avoids dividing by zero.
      int step = tabStops[0] > 0 ? tabStops[0] : 8 * kCharWidth;
      x = (x / step + 1) * step;
    } else {
      // Finds the first stop beyond x: with stops {30, 60}, x = 30 goes to 60. Past the last stop
      // a tab counts as one character, so 66 goes to 72.
      int k = 0;
      while (k < tabCount && tabStops[k] <= x) ++k;
      x = k < tabCount ? tabStops[k] : x + kCharWidth;
    }
  }
  return x;
}
}  // namespace

void InitCommonControls() { ++g_commonControls; }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc) return FALSE;
  ++g_commonControls;
  return TRUE;
}

HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
  auto id = reinterpret_cast<uintptr_t>(name);
  // Resource ids travel as small pointer values; anything above 0xffff is a real string, and names
  // are not looked up.
  if (id > 0xffff) return nullptr;
  const KvBitmapResource* res = kv::FindBitmapResource(inst, int(id));
  if (!res || res->width <= 0 || res->height <= 0) return nullptr;
  return Bitmaps().Add(new HGDIOBJ__{res->width, res->height});
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (!Bitmaps().Remove(obj)) return FALSE;
  delete obj;
  return TRUE;
}

BOOL GetBitmapSize(HBITMAP bm, SIZE* size) {
  if (!size || !Bitmaps().Has(bm)) return FALSE;
  *size = {bm->width, bm->height};
  return TRUE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  // A positive cx also keeps the division in ImageList_Add valid.
  if (cx <= 0 || cy <= 0) return nullptr;
  return Lists().Add(new _IMAGELIST{cx, cy, flags, 0});
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
  if (!Lists().Has(list) || !Bitmaps().Has(image)) return -1;
  // Whole images only: a bitmap 100 wide with cx 16 adds 6 and the last 4 pixels are ignored. A
  // list that held 3 then returns 3 and holds 9. The bitmap is not kept, so the caller still owns
  // it and may delete it.
  int n = image->width / list->cx;
  if (n <= 0) return -1;
  int first = list->count;
  list->count += n;
  return first;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF) { return ImageList_Add(list, image, nullptr); }

int ImageList_GetImageCount(HIMAGELIST list) { return Lists().Has(list) ? list->count : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!Lists().Has(list)) return FALSE;
  // Either pointer may be null when only one size is wanted.
  if (cx) *cx = list->cx;
  if (cy) *cy = list->cy;
  return TRUE;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!Lists().Remove(list)) return FALSE;
  delete list;
  return TRUE;
}

namespace {
class HostColors : public IColorManager {
 public:
  COLORREF GetColor(int id) override {
    static const COLORREF colors[] = {RGB(68, 68, 68),  RGB(220, 220, 220), RGB(87, 160, 220), RGB(255, 196, 0),
                                      RGB(0, 120, 215), RGB(40, 40, 40),    RGB(86, 86, 86)};
    // Ids outside the table get a mid grey instead of failing.
    return id >= 0 && id < int(std::size(colors)) ? colors[id] : RGB(128, 128, 128);
  }
  COLORREF CustSysColor(int which) override {
    switch (which) {
      case COLOR_BTNSHADOW: return RGB(40, 40, 40);
      case COLOR_BTNHIGHLIGHT: return RGB(120, 120, 120);
      case COLOR_BTNFACE: return RGB(86, 86, 86);
      case COLOR_BTNTEXT: case COLOR_WINDOWTEXT: return RGB(220, 220, 220);
      case COLOR_WINDOW: return RGB(68, 68, 68);
      default: return RGB(128, 128, 128);
    }
  }
};
}  // namespace

IColorManager* ColorMan() {
  static HostColors colors;
  return &colors;
}
COLORREF GetSysColor(int which) { return ColorMan()->CustSysColor(which); }
COLORREF GetCustSysColor(int which) { return ColorMan()->CustSysColor(which); }

int GetSystemMetrics(int which) {
  switch (which) {
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    default: return 0;
  }
}

// As the context is shared, a selected object stays selected for later GetDC callers until another
// replaces it; ReleaseDC resets nothing.
HDC GetDC(HWND) {
  static HDC__ dc;
  return &dc;
}
int ReleaseDC(HWND, HDC) { return 1; }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  if (!dc) return nullptr;
  HGDIOBJ old = dc->font;
  dc->font = obj;
  return old;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  if (!dc || !size) return FALSE;
  *size = {TextWidth(text, count, 0, nullptr), kLineHeight};
  return TRUE;
}

DWORD GetTabbedTextExtentW(HDC dc, LPCWSTR text, int count, int tabCount, const int* tabStops) {
  if (!dc) return 0;
  // The width is cut to 16 bits before packing. "ab" gives 12 in the low word and 13 in the high
  // word.
  return DWORD(WORD(TextWidth(text, count, tabCount, tabStops))) | (DWORD(kLineHeight) << 16);
}

namespace kv {
int CommonControlsInitCount() { return g_commonControls.load(); }
}  // namespace kv
