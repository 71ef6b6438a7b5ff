#pragma once
// The host's bitmaps: a BitmapInfo names an image file (or describes an
// image to create), the bitmap manager TheManager loads a Bitmap from a PNG
// or JPEG file or creates an empty one, and the Bitmap's storage answers
// row reads and writes of 16-bit RGBA pixels. Main-thread only.
//
// Loading decodes the whole file at once (PNG through libpng: 1 to 16-bit
// grey, grey with alpha, RGB, RGBA and palette images; JPEG through
// libjpeg-turbo: grey and colour). Every image is kept as RGBA, 8 or 16
// bits per channel as the file has it; reads give 16-bit channels (an
// 8-bit value v reads as v * 257). The stand-in applies no display gamma:
// the linear and the gamma-corrected reads both give the file's values.
//
// A file that is missing, unreadable, not PNG or JPEG, truncated or
// damaged, or whose declared size is larger than the host's limit or than
// its data could hold, is refused before any pixel memory is allocated; the
// manager's last error names the file and the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/util/strings.h"
#include "host/win/wintypes.h"

// One pixel of 16 bits per channel.
struct BMM_Color_64 {
  WORD r = 0, g = 0, b = 0, a = 0;
  bool operator==(const BMM_Color_64&) const = default;
};

// Bitmap types (BitmapInfo::Type). 6 is the host's 32-bit true colour; the
// other values are the stand-in's.
constexpr int BMM_NO_TYPE = 0;
constexpr int BMM_LINE_ART = 1;
constexpr int BMM_PALETTED = 2;
constexpr int BMM_GRAY_8 = 3;
constexpr int BMM_GRAY_16 = 4;
constexpr int BMM_TRUE_16 = 5;
constexpr int BMM_TRUE_32 = 6;
constexpr int BMM_TRUE_64 = 7;

// Results of the manager's calls.
using BMMRES = unsigned short;
constexpr BMMRES BMMRES_SUCCESS = 0;
constexpr BMMRES BMMRES_ERRORTAKENCARE = 1;
constexpr BMMRES BMMRES_FILENOTFOUND = 2;
constexpr BMMRES BMMRES_MEMORYERROR = 3;
constexpr BMMRES BMMRES_IOERROR = 4;
constexpr BMMRES BMMRES_INVALIDFORMAT = 5;
constexpr BMMRES BMMRES_CORRUPTFILE = 6;
constexpr BMMRES BMMRES_BADSIZE = 7;

// Frame-buffer window positions (Bitmap::Display).
constexpr int BMM_UL = 1;
constexpr int BMM_LL = 2;
constexpr int BMM_UR = 3;
constexpr int BMM_LR = 4;
constexpr int BMM_CENTER = 5;

// Flags of BitmapNotify::Changed.
constexpr unsigned long BMNOTIFY_FLAG_FILE_CHANGE = 1;

// The largest image the host keeps: 65535 pixels a side and 2^26 pixels in
// all (512 MB at 16 bits per channel).
constexpr int kMaxBitmapSide = 65535;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

// What a bitmap is or should be: its file (Name, GetPathEx: the path as
// given), size and type. Loading fills in the size and type of the file.
class BitmapInfo {
 public:
  BitmapInfo() = default;
  explicit BitmapInfo(const MCHAR* name) : name_(name ? name : L"") {}
  const MCHAR* Name() const { return name_.data(); }
  void SetName(const MCHAR* n) { name_ = n ? n : L""; }
  // The file's path as this record holds it.
  const MSTR& GetPathEx() const { return name_; }
  void SetPath(const MCHAR* p) { SetName(p); }
  WORD Width() const { return width_; }
  WORD Height() const { return height_; }
  void SetWidth(WORD w) { width_ = w; }
  void SetHeight(WORD h) { height_ = h; }
  int Type() const { return type_; }
  void SetType(int t) { type_ = t; }
  bool operator==(const BitmapInfo&) const = default;

 private:
  MSTR name_;
  WORD width_ = 0, height_ = 0;
  int type_ = BMM_NO_TYPE;
};

// The pixels of a bitmap, top row first. Reads and writes of a run of
// pixels along row y from column x return 1, or 0 (nothing read or
// written) when the run leaves the image or ptr is null.
class BitmapStorage {
 public:
  // Every pixel 0, or (cleared false, for a decoder about to write every
  // row) left as the allocator gives it.
  BitmapStorage(int width, int height, bool deep, bool cleared = true);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // True when the channels are kept at 16 bits.
  bool Deep() const { return deep_; }
  int GetLinearPixels(int x, int y, int pixels, BMM_Color_64* ptr) const;
  int GetPixels(int x, int y, int pixels, BMM_Color_64* ptr) const { return GetLinearPixels(x, y, pixels, ptr); }
  int PutPixels(int x, int y, int pixels, const BMM_Color_64* ptr);
  // The raw rows for the decoders: 4 channels of 8 or 16 bits per pixel.
  uint8_t* Row8(int y) { return data8_.get() + size_t(y) * size_t(width_) * 4; }
  uint16_t* Row16(int y) { return data16_.get() + size_t(y) * size_t(width_) * 4; }

 private:
  bool Run(int x, int y, int pixels) const;
  int width_, height_;
  bool deep_;
  std::unique_ptr<uint8_t[]> data8_;
  std::unique_ptr<uint16_t[]> data16_;
};

// Told when the file a bitmap was loaded from changed on disk, when the host
// is asked to check (BitmapManager::NotifyChangedFiles).
class BitmapNotify {
 public:
  virtual ~BitmapNotify() = default;
  virtual int Changed(unsigned long flags) = 0;
};

// A headless frame-buffer window: what Bitmap::Display shows, kept as a
// record (title, size, placement, save button) with a copy of the pixels
// taken when it was shown; Save writes them as a PNG picture.
struct FrameBufferWindow {
  std::wstring title;
  int width = 0, height = 0;
  int position = BMM_UL;
  bool saveButton = true;
  std::vector<BMM_Color_64> pixels;  // row-major, top row first
  const class Bitmap* source = nullptr;  // null once that bitmap is deleted
  bool Save(const std::string& path, std::string* error = nullptr) const;
};

class Bitmap {
 public:
  int Width() const { return storage_ ? storage_->Width() : 0; }
  int Height() const { return storage_ ? storage_->Height() : 0; }
  // The pixels; null for a bitmap that has none.
  BitmapStorage* Storage() { return storage_.get(); }
  const BitmapInfo& Info() const { return info_; }
  int GetLinearPixels(int x, int y, int pixels, BMM_Color_64* ptr) const {
    return storage_ ? storage_->GetLinearPixels(x, y, pixels, ptr) : 0;
  }
  int GetPixels(int x, int y, int pixels, BMM_Color_64* ptr) const { return GetLinearPixels(x, y, pixels, ptr); }
  int PutPixels(int x, int y, int pixels, const BMM_Color_64* ptr) {
    return storage_ ? storage_->PutPixels(x, y, pixels, ptr) : 0;
  }
  // The notify target for changes of the file on disk (null: none). The
  // bitmap does not own it.
  void SetNotify(BitmapNotify* n) { notify_ = n; }
  BitmapNotify* GetNotify() const { return notify_; }
  // Shows the bitmap in its frame-buffer window (made on first use, its
  // pixels refreshed on every call).
  void Display(const MCHAR* title = nullptr, int position = BMM_UL, BOOL autonomous = FALSE, BOOL savebutton = TRUE);
  void UnDisplay();
  // Frees the bitmap (through the manager).
  void DeleteThis();
  // A number no other bitmap of this process has had.
  uint64_t Serial() const { return serial_; }

 private:
  friend class BitmapManager;
  Bitmap() = default;
  ~Bitmap() = default;
  BitmapInfo info_;
  std::unique_ptr<BitmapStorage> storage_;
  BitmapNotify* notify_ = nullptr;
  uint64_t serial_ = 0;
  // The file's stamp when it was loaded: modification time and size.
  int64_t fileTime_ = 0, fileSize_ = -1;
  bool fromFile_ = false;
};

class BitmapManager {
 public:
  BitmapManager() = default;
  ~BitmapManager();
  BitmapManager(const BitmapManager&) = delete;
  BitmapManager& operator=(const BitmapManager&) = delete;

  // An empty bitmap (every pixel 0) of bi's size; BMM_TRUE_64 and
  // BMM_GRAY_16 keep 16 bits per channel, the other types 8. Null (and
  // the last error set) for a size of 0 or beyond the host's limit.
  Bitmap* Create(BitmapInfo* bi);
  // Loads the file bi names and sets bi's width, height and type from it.
  // Null when refused; status (when given) receives the reason's code.
  Bitmap* Load(BitmapInfo* bi, BMMRES* status = nullptr);
  void DelBitmap(Bitmap* bm);
  // True when bm is a bitmap of this manager that has not been deleted and
  // still has the serial it had when it was handed out.
  bool IsLive(const Bitmap* bm, uint64_t serial) const;
  // Why the last Create or Load failed, naming the file.
  const std::wstring& GetLastError() const { return lastError_; }

  // For every bitmap with a notify target whose file's stamp differs from
  // the one it was loaded with: takes the new stamp and calls Changed with
  // BMNOTIFY_FLAG_FILE_CHANGE. Returns the number notified.
  int NotifyChangedFiles();

  // The frame-buffer windows shown so far, oldest first.
  const std::vector<FrameBufferWindow>& Windows() const { return windows_; }
  void CloseAllWindows() { windows_.clear(); }
  // Called with each window when it is shown (the host program prints it).
  void SetWindowObserver(void (*observer)(const FrameBufferWindow&)) { observer_ = observer; }

 private:
  friend class Bitmap;
  FrameBufferWindow* WindowOf(const Bitmap* bm);
  void Refuse(const MSTR& name, const std::string& why);
  std::vector<Bitmap*> live_;
  std::vector<FrameBufferWindow> windows_;
  std::wstring lastError_;
  uint64_t nextSerial_ = 1;
  void (*observer_)(const FrameBufferWindow&) = nullptr;
};

// The host's bitmap manager.
extern BitmapManager* TheManager;

// Writes row-major pixels (top row first) as an 8-bit RGB PNG file; false
// (and error set) when it cannot be written.
bool WritePixelsPng(const std::vector<BMM_Color_64>& pixels, int width, int height, const std::string& path,
                    std::string* error = nullptr);
