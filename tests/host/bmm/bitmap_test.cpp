/*
 * Drives the bitmap manager with image files written at run time and compares pixels, sizes, types
 * and error codes with what the fixtures say they put in. Pixels are read as 16-bit channels
 * whatever the storage, so one comparison serves every depth. Later tests cover created bitmaps,
 * change notification, PBBitmap copies and display windows. They all share the global TheManager,
 * whose last error and window list outlive a single test; bitmaps got from it are given back with
 * DeleteThis.
 */
#include "host/bmm/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/bmm/pbbitmap.h"
#include "tests/fixtures/alloc_hooks.h"
#include "tests/host/bmm/image_fixtures.h"

namespace {

using kvtest::PngKind;
using kvtest::PngSpec;

// Turns each byte into one wide character, which holds for ASCII paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A failed read is reported but the row is still returned, zeroed, because ASSERT cannot be used
// in a function that returns a value.
std::vector<BMM_Color_64> Row(Bitmap* bm, int y) {
  std::vector<BMM_Color_64> row(size_t(bm->Width()));
  EXPECT_EQ(bm->GetLinearPixels(0, y, bm->Width(), row.data()), 1);
  return row;
}

// Refused with the file named and no bitmap made.
void ExpectRefused(const std::string& path, BMMRES expected) {
  BitmapInfo bi(Wide(path).c_str());
  // Starts as success, so a Load that fails without setting the status is caught.
  BMMRES status = BMMRES_SUCCESS;
  Bitmap* bm = TheManager->Load(&bi, &status);
  EXPECT_EQ(bm, nullptr) << path;
  if (bm) bm->DeleteThis();
  EXPECT_EQ(status, expected) << path << ": " << kv::ToUTF8(TheManager->GetLastError());
  // The message has to quote the whole path in double quotes, not just mention the file.
  EXPECT_NE(TheManager->GetLastError().find(L"\"" + Wide(path) + L"\""), std::wstring::npos)
      << kv::ToUTF8(TheManager->GetLastError());
  // A refused load must not leave the declared size behind in the caller's info.
  EXPECT_EQ(bi.Width(), 0);
}

// type is the storage the loader is expected to choose for the spec.
struct PngCase {
  const char* name;
  PngSpec spec;
  int type;
};

// After kind and depth a spec may give width, height, interlacing and palette alpha. Grey of up to
// 8 bits is expected as BMM_GRAY_8 and 16-bit grey as BMM_GRAY_16, with or without alpha. Colour
// goes to 32 or 64 bits by its depth, and palettes stay paletted even at 4 bits.
const PngCase kPngCases[] = {
    {"grey1", {PngKind::Grey, 1}, BMM_GRAY_8},
    {"grey4", {PngKind::Grey, 4}, BMM_GRAY_8},
    {"grey8", {PngKind::Grey, 8}, BMM_GRAY_8},
    {"grey16", {PngKind::Grey, 16}, BMM_GRAY_16},
    {"greyAlpha8", {PngKind::GreyAlpha, 8}, BMM_GRAY_8},
    {"greyAlpha16", {PngKind::GreyAlpha, 16}, BMM_GRAY_16},
    {"rgb8", {PngKind::Rgb, 8}, BMM_TRUE_32},
    {"rgb16", {PngKind::Rgb, 16}, BMM_TRUE_64},
    {"rgba8", {PngKind::Rgba, 8}, BMM_TRUE_32},
    {"rgba16", {PngKind::Rgba, 16}, BMM_TRUE_64},
    {"palette8", {PngKind::Palette, 8}, BMM_PALETTED},
    {"palette8Alpha", {PngKind::Palette, 8, 13, 7, false, true}, BMM_PALETTED},
    {"palette4", {PngKind::Palette, 4}, BMM_PALETTED},
    {"rgba8Interlaced", {PngKind::Rgba, 8, 13, 7, true}, BMM_TRUE_32},
    {"rgb16Interlaced", {PngKind::Rgb, 16, 9, 11, true}, BMM_TRUE_64},
    {"onePixel", {PngKind::Rgba, 16, 1, 1}, BMM_TRUE_64},
};

class PngLoad : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngLoad, GivesTheFilesSizeTypeAndPixels) {
  kvtest::ScratchDir dir;
  const PngSpec& s = GetParam().spec;
  const std::string path = dir.Path("a.png");
  kvtest::WriteFile(path, kvtest::WritePngBytes(s));
  BitmapInfo bi(Wide(path).c_str());
  // Starts as something other than success, so Load has to write it.
  BMMRES status = BMMRES_ERRORTAKENCARE;
  Bitmap* bm = TheManager->Load(&bi, &status);
  ASSERT_NE(bm, nullptr) << kv::ToUTF8(TheManager->GetLastError());
  EXPECT_EQ(status, BMMRES_SUCCESS);
  EXPECT_EQ(bi.Width(), s.width);
  EXPECT_EQ(bi.Height(), s.height);
  EXPECT_EQ(bi.Type(), GetParam().type);
  EXPECT_EQ(bm->Width(), s.width);
  EXPECT_EQ(bm->Height(), s.height);
  ASSERT_NE(bm->Storage(), nullptr);
  for (int y = 0; y < s.height; ++y) {
    std::vector<BMM_Color_64> row = Row(bm, y);
    // ASSERT stops at the first wrong pixel instead of reporting every one.
    for (int x = 0; x < s.width; ++x) ASSERT_EQ(row[size_t(x)], kvtest::PngPixel(s, x, y)) << x << "," << y;
  }
  // A run that starts inside the row reads the same pixels.
  BMM_Color_64 tail[2];
  // From width 3 on the run starts at x = 1 or later; a 13 pixel row is read from x = 11. The
  // one-pixel image has no such run.
  if (s.width >= 3) {
    ASSERT_EQ(bm->GetLinearPixels(s.width - 2, s.height - 1, 2, tail), 1);
    EXPECT_EQ(tail[1], kvtest::PngPixel(s, s.width - 1, s.height - 1));
  }
  bm->DeleteThis();
}

TEST_P(PngLoad, TruncatedCopiesAreRefused) {
  kvtest::ScratchDir dir;
  // A PNG ends with a 12-byte chunk that carries no data: length, type and checksum, 4 bytes each.
  // Cutting 12 bytes so leaves the pixels complete, and the file must be refused all the same.
  // Keeping 20 bytes ends within the header chunk, just after the width.
  const std::vector<uint8_t> whole = kvtest::WritePngBytes(GetParam().spec);
  // Inside the header, inside the image data, and without the end chunk.
  for (size_t keep : {size_t(20), whole.size() / 2, whole.size() - 12, whole.size() - 1}) {
    const std::string path = dir.Path("cut" + std::to_string(keep) + ".png");
    kvtest::WriteFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
    ExpectRefused(path, BMMRES_CORRUPTFILE);
  }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Kinds, PngLoad, ::testing::ValuesIn(kPngCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct JpegCase {
  const char* name;
  int width, height;
  bool grey;
};

// 21 by 13 is no multiple of the 8-pixel block, so the last blocks are only partly used: 21 = 2 *
// 8 + 5 and 13 = 8 + 5.
const JpegCase kJpegCases[] = {{"colour16", 16, 16, false}, {"colourOdd", 21, 13, false}, {"grey", 24, 8, true}};

class JpegLoad : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegLoad, GivesTheBlocksColoursAndRefusesTruncatedCopies) {
  kvtest::ScratchDir dir;
  const JpegCase& c = GetParam();
  const std::vector<uint8_t> bytes = kvtest::WriteJpegBytes(c.width, c.height, c.grey);
  const std::string path = dir.Path("a.jpg");
  kvtest::WriteFile(path, bytes);
  BitmapInfo bi(Wide(path).c_str());
  Bitmap* bm = TheManager->Load(&bi);
  ASSERT_NE(bm, nullptr) << kv::ToUTF8(TheManager->GetLastError());
  EXPECT_EQ(bi.Width(), c.width);
  EXPECT_EQ(bi.Height(), c.height);
  EXPECT_EQ(bi.Type(), c.grey ? BMM_GRAY_8 : BMM_TRUE_32);
  // Flat blocks come back within the colour conversion's rounding.
  const int tolerance = 2 * 257;
  for (int y = 0; y < c.height; ++y) {
    std::vector<BMM_Color_64> row = Row(bm, y);
    for (int x = 0; x < c.width; ++x) {
      // One 8-bit step is 257 in 16 bits (255 * 257 = 65535), so the tolerance lets a channel be
      // two steps off.
      const BMM_Color_64 want = kvtest::JpegPixel(x, y, c.grey), got = row[size_t(x)];
      ASSERT_NEAR(got.r, want.r, tolerance) << x << "," << y;
      ASSERT_NEAR(got.g, want.g, tolerance) << x << "," << y;
      ASSERT_NEAR(got.b, want.b, tolerance) << x << "," << y;
      // JPEG carries no alpha, so it has to be exactly opaque.
      ASSERT_EQ(got.a, 65535);
    }
  }
  bm->DeleteThis();

  // Keeps the start marker and little more, then half the file, then all but the 2-byte end
  // marker.
  for (size_t keep : {size_t(4), size_t(bytes.size() / 2), bytes.size() - 2}) {
    const std::string cut = dir.Path("cut" + std::to_string(keep) + ".jpg");
    kvtest::WriteFile(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep)));
    ExpectRefused(cut, BMMRES_CORRUPTFILE);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegLoad, ::testing::ValuesIn(kJpegCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Sizes a file declares but could never hold are refused before the pixel
// memory is allocated.
TEST(BitmapLoad, HugeDeclaredSizesAreRefusedWithoutALargeAllocation) {
  kvtest::ScratchDir dir;
  const std::vector<uint8_t> png = kvtest::WritePngBytes({PngKind::Rgba, 16});
  const std::vector<uint8_t> jpg = kvtest::WriteJpegBytes(16, 16, false);
  struct Hostile {
    const char* file;
    std::vector<uint8_t> bytes;
  };
  // Only the declared size changes; the data stays that of a small image. 60000 x 60000 is 3.6e9
  // pixels, about 29 GB at 8 bytes each, and a row of 0x7fffffff pixels overflows 32 bits once
  // multiplied by the pixel size. 8000 x 8000 is still 64 million pixels, far more than the few
  // bytes of data can fill.
  const Hostile cases[] = {
      {"beyond_limit.png", kvtest::WithPngSize(png, 60000, 60000)},
      {"widest.png", kvtest::WithPngSize(png, 0x7fffffff, 1)},
      {"more_than_data.png", kvtest::WithPngSize(png, 8000, 8000)},
      {"beyond_limit.jpg", kvtest::WithJpegSize(jpg, 65000, 65000)},
      {"more_than_data.jpg", kvtest::WithJpegSize(jpg, 8000, 8000)},
  };
  for (const Hostile& h : cases) {
    const std::string path = dir.Path(h.file);
    kvtest::WriteFile(path, h.bytes);
    // Made after the file is written and anew for each case, so the maximum covers just this load
    // and its checks.
    kvtest::AllocProbe probe;
    ExpectRefused(path, BMMRES_BADSIZE);
    // The limit of 1 MiB is on the largest single allocation, not on their sum.
    EXPECT_LT(probe.Largest(), size_t(1) << 20) << h.file;
  }
}

TEST(BitmapLoad, MissingUnreadableAndForeignFilesAreRefused) {
  kvtest::ScratchDir dir;
  ExpectRefused(dir.Path("missing.png"), BMMRES_FILENOTFOUND);
  const std::string text = dir.Path("notes.png");
  // The name says PNG but the first bytes do not, so the contents decide.
  kvtest::WriteFile(text, {'h', 'e', 'l', 'l', 'o', '\n', 0, 1, 2, 3});
  ExpectRefused(text, BMMRES_INVALIDFORMAT);
  const std::string empty = dir.Path("empty.jpg");
  kvtest::WriteFile(empty, {});
  // An empty file counts as an unknown format, not as a truncated JPEG.
  ExpectRefused(empty, BMMRES_INVALIDFORMAT);
  std::filesystem::create_directories(dir.Path("folder.png"));
  // The folder exists, so the result is a read error and not a missing file.
  ExpectRefused(dir.Path("folder.png"), BMMRES_IOERROR);
}

TEST(BitmapStorage, RowReadsAndWritesReportRunsOutsideTheImage) {
  BitmapInfo bi;
  bi.SetWidth(4);
  bi.SetHeight(3);
  bi.SetType(BMM_TRUE_32);
  Bitmap* bm = TheManager->Create(&bi);
  ASSERT_NE(bm, nullptr);
  BMM_Color_64 px[5] = {};
  struct Run {
    int x, y, n;
    int ok;
  };
  // On a 4 x 3 image an empty run is accepted and so is the last pixel, (3, 2). {1, 0, 4} would
  // end at 5, one past the row. In the last run x + n does not fit an int, so a bounds check that
  // adds them would go wrong.
  const Run runs[] = {{0, 0, 4, 1}, {3, 2, 1, 1}, {0, 2, 0, 1}, {1, 0, 4, 0}, {-1, 0, 2, 0},
                      {0, -1, 1, 0}, {0, 3, 1, 0}, {0, 0, -1, 0}, {2, 1, 0x7fffffff, 0}};
  for (const Run& r : runs) {
    EXPECT_EQ(bm->GetLinearPixels(r.x, r.y, r.n, px), r.ok) << r.x << "," << r.y << "," << r.n;
    EXPECT_EQ(bm->PutPixels(r.x, r.y, r.n, px), r.ok) << r.x << "," << r.y << "," << r.n;
  }
  EXPECT_EQ(bm->GetLinearPixels(0, 0, 1, nullptr), 0);
  bm->DeleteThis();
}

TEST(BitmapManager, CreatedBitmapsKeepWhatIsWrittenAtTheirDepth) {
  for (int type : {BMM_TRUE_32, BMM_TRUE_64}) {
    BitmapInfo bi;
    bi.SetWidth(3);
    bi.SetHeight(2);
    bi.SetType(type);
    Bitmap* bm = TheManager->Create(&bi);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(Row(bm, 1)[2], BMM_Color_64());  // starts black and clear
    // 257 * 7 is exactly the 8-bit value 7; 12345 and 40000 lie between two 8-bit steps and have
    // to be rounded at 32-bit depth.
    const BMM_Color_64 in[3] = {{0, 65535, 1000, 65535}, {257 * 7, 12345, 40000, 0}, {65535, 65535, 65535, 32768}};
    ASSERT_EQ(bm->PutPixels(0, 1, 3, in), 1);
    std::vector<BMM_Color_64> out = Row(bm, 1);
    for (int i = 0; i < 3; ++i) {
      if (type == BMM_TRUE_64) {
        EXPECT_EQ(out[size_t(i)], in[i]);
      } else {  // nearest 8-bit value
        // Steps are 257 apart, so the nearest is at most 128 away: 40000 becomes 156 * 257 =
        // 40092, off by 92.
        EXPECT_NEAR(out[size_t(i)].g, in[i].g, 128);
        EXPECT_NEAR(out[size_t(i)].b, in[i].b, 128);
        // An 8-bit channel is widened by 257, so what is read back is a multiple of it.
        EXPECT_EQ(out[size_t(i)].r % 257, 0);
      }
    }
    bm->DeleteThis();
  }
  // No size was set, so there is nothing to create.
  BitmapInfo none;
  EXPECT_EQ(TheManager->Create(&none), nullptr);
  BitmapInfo huge;
  // 65535 * 65535 pixels just fit 32 bits unsigned, but the byte count does not. The probe shows
  // that the size is refused before any memory is asked for.
  huge.SetWidth(65535);
  huge.SetHeight(65535);
  kvtest::AllocProbe probe;
  EXPECT_EQ(TheManager->Create(&huge), nullptr);
  EXPECT_LT(probe.Largest(), size_t(1) << 20);
}

// Counts the calls and, if told to, deletes the notifying bitmap from inside its own notification.
// The manager must therefore cope with that bitmap being gone when Changed returns.
class CountingNotify : public BitmapNotify {
 public:
  int Changed(unsigned long flags) override {
    ++calls;
    lastFlags = flags;
    if (reloadFrom) {  // as a plug-in does: drop the bitmap and load again
      holder->bm->DeleteThis();
      holder->Load();
      // The reloaded bitmap is a new object without a listener, so it has to be registered again;
      // bm is null if the load failed.
      if (holder->bm) holder->bm->SetNotify(this);
    }
    return 1;
  }
  int calls = 0;
  unsigned long lastFlags = 0;
  bool reloadFrom = false;
  // Not owned; must be set before reloadFrom is turned on.
  PBBitmap* holder = nullptr;
};

TEST(BitmapNotify, AChangedFileNotifiesOnceWhenTheHostChecks) {
  kvtest::ScratchDir dir;
  const std::string path = dir.Path("watched.png");
  kvtest::WriteFile(path, kvtest::WritePngBytes({PngKind::Rgb, 8, 4, 4}));
  PBBitmap held(BitmapInfo(Wide(path).c_str()));
  held.Load();
  ASSERT_NE(held.bm, nullptr);
  CountingNotify notify;
  notify.reloadFrom = true;
  notify.holder = &held;
  held.bm->SetNotify(&notify);
  // Nothing has changed since the load, so the first check must stay quiet.
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 0);

  // The new size, 6 x 5 for 4 x 4, makes the reload visible in the checks below.
  kvtest::WriteFile(path, kvtest::WritePngBytes({PngKind::Rgb, 8, 6, 5}));
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 1);
  EXPECT_EQ(notify.calls, 1);
  EXPECT_EQ(notify.lastFlags, BMNOTIFY_FLAG_FILE_CHANGE);
  ASSERT_NE(held.bm, nullptr);
  EXPECT_EQ(held.bm->Width(), 6);
  EXPECT_EQ(held.bi.Height(), 5);
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 0);  // the reload took the new stamp

  // A file that went away notifies too; the reload then fails cleanly.
  std::filesystem::remove(path);
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 1);
  // The listener deleted the old bitmap and its reload found no file, so the holder is left empty.
  EXPECT_EQ(held.bm, nullptr);
  EXPECT_EQ(notify.calls, 2);
}

TEST(PBBitmap, CopiesNeverShareTheLoadedBitmap) {
  kvtest::ScratchDir dir;
  const std::string path = dir.Path("p.png");
  kvtest::WriteFile(path, kvtest::WritePngBytes({PngKind::Grey, 8, 3, 2}));
  PBBitmap a(BitmapInfo(Wide(path).c_str()));
  a.Load();
  ASSERT_NE(a.bm, nullptr);
  // The copy takes the file's info but not the pixels, so each holder loads and deletes a bitmap
  // of its own.
  PBBitmap b(a);
  EXPECT_EQ(b.bm, nullptr);
  EXPECT_EQ(b.bi.GetPathEx(), a.bi.GetPathEx());
  b.Load();
  ASSERT_NE(b.bm, nullptr);
  EXPECT_NE(b.bm, a.bm);
  // A bitmap its user already deleted is not deleted again.
  a.bm->DeleteThis();
  a.Load();
  ASSERT_NE(a.bm, nullptr);
  // b has a bitmap of its own here; assignment leaves it with none until it loads again.
  b = a;
  EXPECT_EQ(b.bm, nullptr);
  PBBitmap missing(BitmapInfo(L"/nonexistent/x.png"));
  missing.Load();
  EXPECT_EQ(missing.bm, nullptr);
}

TEST(FrameBufferWindow, ShowsTheBitmapAndSavesItAsAPicture) {
  kvtest::ScratchDir dir;
  BitmapInfo bi;
  bi.SetWidth(5);
  bi.SetHeight(4);
  bi.SetType(BMM_TRUE_32);
  Bitmap* bm = TheManager->Create(&bi);
  ASSERT_NE(bm, nullptr);
  const BMM_Color_64 red{65535, 0, 0, 65535}, blue{0, 0, 65535, 65535};
  // Fills the top row only: x = 0 and 1 red, 2 to 4 blue.
  for (int x = 0; x < 5; ++x) bm->PutPixels(x, 0, 1, x < 2 ? &red : &blue);
  // The window list belongs to the whole process, so one left open by another test would spoil the
  // counts.
  TheManager->CloseAllWindows();
  bm->Display(L"Kestrov Trace - Bitmap", BMM_CENTER, FALSE, TRUE);
  ASSERT_EQ(TheManager->Windows().size(), 1u);
  const FrameBufferWindow& w = TheManager->Windows()[0];
  EXPECT_EQ(w.title, L"Kestrov Trace - Bitmap");
  EXPECT_EQ(w.width, 5);
  EXPECT_EQ(w.height, 4);
  EXPECT_EQ(w.position, BMM_CENTER);
  EXPECT_TRUE(w.saveButton);
  bm->Display(L"again", BMM_CENTER);  // the same window, refreshed
  EXPECT_EQ(TheManager->Windows().size(), 1u);
  bm->DeleteThis();
  ASSERT_EQ(TheManager->Windows().size(), 1u);  // the window outlives the bitmap
  // The link to the bitmap is cleared when it is deleted, so the Save below has to work from
  // pixels the window kept itself.
  EXPECT_EQ(TheManager->Windows()[0].source, nullptr);

  const std::string out = dir.Path("saved.png");
  ASSERT_TRUE(TheManager->Windows()[0].Save(out));
  BitmapInfo back(Wide(out).c_str());
  Bitmap* saved = TheManager->Load(&back);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Width(), 5);
  std::vector<BMM_Color_64> row = Row(saved, 0);
  // Pixels 1 and 2 lie on either side of the colour change, so a shift by one or swapped channels
  // would show.
  EXPECT_EQ(row[1].r, 65535);
  EXPECT_EQ(row[2].b, 65535);
  EXPECT_EQ(row[2].r, 0);
  saved->DeleteThis();
  // Save reports a folder that does not exist by returning false.
  EXPECT_FALSE(TheManager->Windows()[0].Save(dir.Path("no/such/dir/x.png")));
  TheManager->CloseAllWindows();
}

}  // namespace
