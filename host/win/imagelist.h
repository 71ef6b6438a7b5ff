#pragma once
// Common controls and the GDI objects they use: image lists of bitmaps
// from a module's resources, the host's colour manager, the system
// colours, and text measures. Nothing is drawn headless; sizes and counts
// are real, so image indices, list widths and layouts can be checked.
#include "host/geom/color.h"
#include "host/win/window.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// Common-control initialisation: records that it ran (tests count it).
struct INITCOMMONCONTROLSEX {
  DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
  DWORD dwICC = 0;
};
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// A bitmap resource of the module (null when it has none of that id).
HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name);
#define LoadBitmap LoadBitmapW
BOOL DeleteObject(HGDIOBJ obj);
// Width and height of a bitmap (FALSE for another object).
BOOL GetBitmapSize(HBITMAP bm, SIZE* size);

// An image list of cx x cy images. Adding a bitmap adds width / cx images
// (none when the bitmap is narrower than one image) and returns the index
// of the first, or -1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Destroy(HIMAGELIST list);

// The host's colour manager: its customisable colours by index (0 the
// window background, 1 its text, 2 an active command, 3 a highlight, 4 a
// pressed button or progress fill, 5 a shadow, 6 a button face), and the
// system colours as the host's theme sets them.
class IColorManager {
 public:
  virtual ~IColorManager() = default;
  virtual COLORREF GetColor(int id) = 0;
  virtual Color GetColorAsColor(int id) { return Color(GetColor(id)); }
  // A system colour (COLOR_BTNSHADOW 16, COLOR_BTNHIGHLIGHT 20, ...).
  virtual COLORREF CustSysColor(int which) = 0;
};
IColorManager* ColorMan();
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
COLORREF GetSysColor(int which);
COLORREF GetCustSysColor(int which);

// Text measures in the dialog font: every character is 6 pixels wide
// (a tab moves to the next tab stop, in pixels), a line 13 pixels high.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int which);
HDC GetDC(HWND h);
int ReleaseDC(HWND h, HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
constexpr UINT WM_GETFONT = 0x0031;
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
#define GetTextExtentPoint32 GetTextExtentPoint32W
// Low word: width, high word: height.
DWORD GetTabbedTextExtentW(HDC dc, LPCWSTR text, int count, int tabCount, const int* tabStops);
#define GetTabbedTextExtent GetTabbedTextExtentW

namespace kv {
// How many times the common controls were initialised.
int CommonControlsInitCount();
}  // namespace kv
