/*
 * Keeps images in memory, creates them empty or from files, converts pixels between 8 and 16 bits
 * per channel and records what is shown in windows. The manager owns each Bitmap through its live
 * list and numbers it with a fresh serial; the bitmap holds its pixels in one BitmapStorage.
 * Display, UnDisplay and DeleteThis go back through the global TheManager. A window has its own
 * copy of the pixels and a plain pointer to its source, which deletion sets to null, so it can
 * outlast the bitmap.
 */
#include "host/bmm/bitmap.h"

#include <algorithm>

#include "host/bmm/image_file.h"
#include "host/gfx/picture.h"

BitmapStorage::BitmapStorage(int width, int height, bool deep, bool cleared)
    : width_(width), height_(height), deep_(deep) {
  // Counts channels, not pixels or bytes. Only the array that matches deep is allocated; the other
  // stays null, so Row8 and Row16 each suit one kind of storage.
  const size_t n = size_t(width) * size_t(height) * 4;
  if (deep) data16_ = cleared ? std::make_unique<uint16_t[]>(n) : std::make_unique_for_overwrite<uint16_t[]>(n);
  else data8_ = cleared ? std::make_unique<uint8_t[]>(n) : std::make_unique_for_overwrite<uint8_t[]>(n);
}

// The sum is made in 64 bits so that a huge count cannot wrap round and pass. In a row of 100
// pixels, 10 from column 90 fit and 11 do not.
bool BitmapStorage::Run(int x, int y, int pixels) const {
  return y >= 0 && y < height_ && x >= 0 && pixels >= 0 && int64_t(x) + pixels <= width_;
}

int BitmapStorage::GetLinearPixels(int x, int y, int pixels, BMM_Color_64* ptr) const {
  if (!ptr || !Run(x, y, pixels)) return 0;
  const size_t at = (size_t(y) * size_t(width_) + size_t(x)) * 4;
  if (deep_) {
    const uint16_t* s = data16_.get() + at;
    for (int i = 0; i < pixels; ++i, s += 4) ptr[i] = {s[0], s[1], s[2], s[3]};
  } else {
    // Times 257 spreads 0 to 255 over the full 16-bit range: 255 becomes 65535 and 128 becomes
    // 32896. PutPixels turns 32896 back into 128, so 8-bit values survive a read and a write.
    const uint8_t* s = data8_.get() + at;
    for (int i = 0; i < pixels; ++i, s += 4)
      ptr[i] = {WORD(s[0] * 257), WORD(s[1] * 257), WORD(s[2] * 257), WORD(s[3] * 257)};
  }
  return 1;
}

int BitmapStorage::PutPixels(int x, int y, int pixels, const BMM_Color_64* ptr) {
  if (!ptr || !Run(x, y, pixels)) return 0;
  const size_t at = (size_t(y) * size_t(width_) + size_t(x)) * 4;
  if (deep_) {
    uint16_t* d = data16_.get() + at;
    for (int i = 0; i < pixels; ++i, d += 4) {
      d[0] = ptr[i].r;
      d[1] = ptr[i].g;
      d[2] = ptr[i].b;
      d[3] = ptr[i].a;
    }
  } else {
    // Rounded to the nearest 8-bit value.
    auto to8 = [](WORD v) { return uint8_t((uint32_t(v) * 255 + 32767) / 65535); };
    uint8_t* d = data8_.get() + at;
    for (int i = 0; i < pixels; ++i, d += 4) {
      d[0] = to8(ptr[i].r);
      d[1] = to8(ptr[i].g);
      d[2] = to8(ptr[i].b);
      d[3] = to8(ptr[i].a);
    }
  }
  return 1;
}

bool FrameBufferWindow::Save(const std::string& path, std::string* error) const {
  return WritePixelsPng(pixels, width, height, path, error);
}

bool WritePixelsPng(const std::vector<BMM_Color_64>& pixels, int width, int height, const std::string& path,
                    std::string* error) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The high byte of v * 257 is v, so 8-bit images come out unchanged. Alpha is not written.
    pic.rgb[3 * i] = uint8_t(pixels[i].r >> 8);
    pic.rgb[3 * i + 1] = uint8_t(pixels[i].g >> 8);
    pic.rgb[3 * i + 2] = uint8_t(pixels[i].b >> 8);
  }
  return WritePng(path, pic, error);
}

void Bitmap::Display(const MCHAR* title, int position, BOOL, BOOL savebutton) {
  FrameBufferWindow* w = TheManager->WindowOf(this);
  if (!w) {
    // Adding a window may move the others in memory, so w is fetched again from the vector and not
    // kept from before.
    TheManager->windows_.emplace_back();
    w = &TheManager->windows_.back();
    w->source = this;
  }
  w->title = title ? title : info_.Name();
  w->position = position;
  w->saveButton = savebutton != FALSE;
  w->width = Width();
  w->height = Height();
  w->pixels.assign(size_t(Width()) * size_t(Height()), BMM_Color_64());
  for (int y = 0; y < Height(); ++y) GetLinearPixels(0, y, Width(), w->pixels.data() + size_t(y) * size_t(Width()));
  // Called last, when the window's title, size and pixels are all in place.
  if (TheManager->observer_) TheManager->observer_(*w);
}

void Bitmap::UnDisplay() {
  auto& ws = TheManager->windows_;
  ws.erase(std::remove_if(ws.begin(), ws.end(), [this](const FrameBufferWindow& w) { return w.source == this; }),
           ws.end());
}

void Bitmap::DeleteThis() { TheManager->DelBitmap(this); }

BitmapManager::~BitmapManager() {
  for (Bitmap* b : live_) delete b;
}

FrameBufferWindow* BitmapManager::WindowOf(const Bitmap* bm) {
  for (FrameBufferWindow& w : windows_)
    if (w.source == bm) return &w;
  return nullptr;
}

void BitmapManager::Refuse(const MSTR& name, const std::string& why) {
  lastError_ = L"Cannot load \"" + name.str() + L"\": " + kv::FromUTF8(why);
}

Bitmap* BitmapManager::Create(BitmapInfo* bi) {
  if (!bi) return nullptr;
  const int w = bi->Width(), h = bi->Height();
  // Multiplied in 64 bits, since 65535 x 65535 does not fit an int. 8192 x 8192 is exactly 2^26
  // and still allowed.
  if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxBitmapPixels) {
    lastError_ = L"Cannot create a bitmap of " + std::to_wstring(w) + L" x " + std::to_wstring(h) + L" pixels";
    return nullptr;
  }
  auto* b = new Bitmap();
  b->info_ = *bi;
  b->storage_ = std::make_unique<BitmapStorage>(w, h, bi->Type() == BMM_TRUE_64 || bi->Type() == BMM_GRAY_16);
  b->serial_ = nextSerial_++;
  live_.push_back(b);
  return b;
}

Bitmap* BitmapManager::Load(BitmapInfo* bi, BMMRES* status) {
  if (!bi) return nullptr;
  const std::string path = bi->GetPathEx().ToUTF8();
  int64_t time = 0, size = -1;
  // The stamp is taken before decoding, so a file changed meanwhile differs from it at the next
  // NotifyChangedFiles. bi is altered only once decoding has succeeded.
  kv::bmm::FileStamp(path, time, size);
  kv::bmm::DecodeResult r = kv::bmm::DecodeImageFile(path);
  if (status) *status = r.status;
  if (r.status != BMMRES_SUCCESS) {
    Refuse(bi->GetPathEx(), r.why);
    return nullptr;
  }
  bi->SetWidth(WORD(r.storage->Width()));
  bi->SetHeight(WORD(r.storage->Height()));
  bi->SetType(r.type);
  auto* b = new Bitmap();
  b->info_ = *bi;
  b->storage_ = std::move(r.storage);
  b->serial_ = nextSerial_++;
  b->fromFile_ = true;
  b->fileTime_ = time;
  b->fileSize_ = size;
  live_.push_back(b);
  return b;
}

// A null pointer, or one already deleted, is not in the list and is ignored. Clearing the windows'
// source also keeps a later bitmap at the same address from taking over an old window.
void BitmapManager::DelBitmap(Bitmap* bm) {
  auto it = std::find(live_.begin(), live_.end(), bm);
  if (it == live_.end()) return;
  live_.erase(it);
  // Its window stays open with the pixels it showed.
  for (FrameBufferWindow& w : windows_)
    if (w.source == bm) w.source = nullptr;
  delete bm;
}

// The pointer is looked up before it is followed, so a deleted bitmap is never read. The serial
// tells apart a new bitmap that got the old one's address.
bool BitmapManager::IsLive(const Bitmap* bm, uint64_t serial) const {
  return bm && std::find(live_.begin(), live_.end(), bm) != live_.end() && bm->serial_ == serial;
}

int BitmapManager::NotifyChangedFiles() {
  // Changed may delete or load bitmaps: walk a snapshot and check each one
  // is still live before touching it.
  struct Entry {
    Bitmap* bm;
    uint64_t serial;
  };
  std::vector<Entry> snapshot;
  for (Bitmap* b : live_)
    if (b->fromFile_ && b->notify_) snapshot.push_back({b, b->serial_});
  int notified = 0;
  for (const Entry& e : snapshot) {
    if (!IsLive(e.bm, e.serial) || !e.bm->notify_) continue;
    int64_t time = 0, size = -1;
    kv::bmm::FileStamp(e.bm->info_.GetPathEx().ToUTF8(), time, size);
    if (time == e.bm->fileTime_ && size == e.bm->fileSize_) continue;
    // The new stamp is stored before the call, so one change is reported once even if Changed asks
    // for another check. Nothing touches the bitmap after Changed, which may have deleted it.
    e.bm->fileTime_ = time;
    e.bm->fileSize_ = size;
    ++notified;
    e.bm->notify_->Changed(BMNOTIFY_FLAG_FILE_CHANGE);
  }
  return notified;
}

namespace {
BitmapManager& Manager() {
  static BitmapManager m;
  return m;
}
}  // namespace

BitmapManager* TheManager = &Manager();
