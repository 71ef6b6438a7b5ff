// The trace object's builds: the traced image, which stages a parameter
// change runs again, automatic update, Reload / Update, Esc, disabled and
// missing sources, and the bitmap's change notification.
#include <cmath>
#include <fstream>
#include <functional>

#include "host/bmm/pbbitmap.h"
#include "host/bmm/texmaps.h"
#include "host/core/control.h"
#include "host/win/cursor.h"
#include "trace/engine/trace_state.h"
#include "trace_scene_fixture.h"

namespace {

using namespace trace;
using kvtest::InDisc;
using kvtest::TraceScene;

constexpr uint32_t kRanAll = 0x7FD;  // every stage but the two unused bits

// The pixel (x, y) of the 16 x 8 disc image in a width x length output: its
// two faces and whether they are interior (the grid as classified, with the
// interior's border vertices duplicated).
void ExpectTracedDisc(const Mesh& m, float width, float length) {
  ASSERT_EQ(m.getNumFaces(), 2 * 16 * 8);
  ASSERT_GT(m.getNumVerts(), 17 * 9);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const int f = 2 * (y * 16 + x);
      const MtlID id = InDisc(x, y) ? 0 : 3;
      EXPECT_EQ(m.faces[size_t(f)].getMatID(), id) << x << "," << y;
      EXPECT_EQ(m.faces[size_t(f) + 1].getMatID(), id) << x << "," << y;
      // The first face's corners: top-left, bottom-left, bottom-right.
      const Point3 tl = m.verts[m.faces[size_t(f)].v[0]], br = m.verts[m.faces[size_t(f)].v[2]];
      EXPECT_FLOAT_EQ(tl.x, (x / 16.f - 0.5f) * width);
      EXPECT_FLOAT_EQ(tl.y, (0.5f - y / 8.f) * length);
      EXPECT_FLOAT_EQ(br.x, ((x + 1) / 16.f - 0.5f) * width);
      EXPECT_FLOAT_EQ(br.y, (0.5f - (y + 1) / 8.f) * length);
    }
}

void ExpectRectangle(const Mesh& m, float width, float length, MtlID id) {
  ASSERT_EQ(m.getNumFaces(), 2);
  ASSERT_EQ(m.getNumVerts(), 4);
  const Box3 box = m.getBoundingBox();
  EXPECT_EQ(box.pmin, Point3(-width / 2, -length / 2, 0));
  EXPECT_EQ(box.pmax, Point3(width / 2, length / 2, 0));
  for (const Face& f : m.faces) EXPECT_EQ(f.getMatID(), id);
}

TEST_F(TraceScene, TracesTheDiscPixelByPixel) {
  GridOnly();
  EXPECT_EQ(TraceDisc(32, 16), kRanAll);
  ExpectTracedDisc(Out(), 32, 16);
  EXPECT_EQ(obj->WorkData().gridWidth, 16u);
  EXPECT_EQ(obj->WorkData().sourceInfo->Width(), 16);
  // Another size rescales without tracing again.
  Set(kWidth, 8.f);
  Set(kLength, 4.f);
  EXPECT_EQ(Eval(), kStageOutput | kStageSelection);
  ExpectTracedDisc(Out(), 8, 4);
}

TEST_F(TraceScene, OneByOneImage) {
  ASSERT_TRUE(kvtest::WriteTestPng(File("one.png"), 1, 1, [](int, int) { return RGB(0, 0, 0); }));
  Set(kWidth, 2.f);
  Set(kLength, 2.f);
  SetBitmap(File("one.png"));
  Eval();
  EXPECT_EQ(Out().getNumVerts(), 4);
  EXPECT_EQ(Out().getNumFaces(), 2);
  EXPECT_EQ(obj->WorkData().pixelColors.size(), 1u);
  EXPECT_EQ(Out().faces[0].getMatID(), 0);  // black is the default interior colour
}

// Which stages a change reruns, counted over the build that follows it.
TEST_F(TraceScene, AChangeRerunsOnlyTheStagesThatDependOnIt) {
  struct Case {
    const char* what;
    std::function<void(TraceScene&)> setup, change;
    uint32_t ran;
  } cases[] = {
      {"length", nullptr, [](TraceScene& s) { s.Set(kLength, 3.f); }, kStageOutput | kStageSelection},
      {"value threshold: the pixels are not read again", nullptr,
       [](TraceScene& s) { s.Set(kColorThresholdV, 0.2f); }, kRanAll & 0x3FF},
      {"hue switch", nullptr, [](TraceScene& s) { s.Set(kUseColorThresholdH, 1); }, kRanAll & 0x3FF},
      {"mode set to its value: the image is read again", nullptr, [](TraceScene& s) { s.Set(kMode, 0); }, kRanAll},
      {"relax", nullptr, [](TraceScene& s) { s.Set(kRelax, 0); }, kRanAll & 0x3FF},
      {"seed without fracture or shell", nullptr, [](TraceScene& s) { s.Set(kSeed, 5); }, 0},
      {"seed with fracture", [](TraceScene& s) { s.Set(kFractureInterior, 1); },
       [](TraceScene& s) { s.Set(kSeed, 5); }, kRanAll & 0x1FF},
      {"seed with an exterior shell", [](TraceScene& s) {
         s.Set(kShellExterior, 1);
         s.Set(kShellExteriorAmount, 1.f);
       },
       [](TraceScene& s) { s.Set(kSeed, 5); }, kStageOffsets | kStageOutput | kStageSelection},
      {"extendTop 1 to 2, same sides", [](TraceScene& s) {
         s.Set(kExtend, 1);
         s.Set(kExtendTop, 1.f);
       },
       [](TraceScene& s) { s.Set(kExtendTop, 2.f); }, kStageSelection},
      {"extendTop 0 to 1", [](TraceScene& s) { s.Set(kExtend, 1); }, [](TraceScene& s) { s.Set(kExtendTop, 1.f); },
       kRanAll & 0x3F},
      {"interior side selection without an interior shell", nullptr,
       [](TraceScene& s) { s.Set(kSelectInteriorSide, 0); }, 0},
      {"interior front selection", nullptr, [](TraceScene& s) { s.Set(kSelectInteriorFront, 1); }, kStageSelection},
      {"exterior shell amount, exterior removed, no extension", [](TraceScene& s) {
         s.Set(kRemoveExterior, 1);
         s.Set(kShellExterior, 1);
       },
       [](TraceScene& s) { s.Set(kShellExteriorAmount, 1.f); }, 0},
      {"exterior shell amount, exterior removed, left side extended", [](TraceScene& s) {
         s.Set(kRemoveExterior, 1);
         s.Set(kShellExterior, 1);
         s.Set(kExtend, 1);
         s.Set(kExtendLeft, 2.f);
       },
       [](TraceScene& s) { s.Set(kShellExteriorAmount, 1.f); }, kRanAll & 0x1F},
      {"demolition frame", nullptr, [](TraceScene& s) { s.Set(kDemolitionFrame, 12); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceDisc();
    if (c.setup) c.setup(*this);
    Eval();
    ASSERT_EQ(obj->Pipeline().dirty, 0u);
    c.change(*this);
    EXPECT_EQ(Eval(), c.ran);
    EXPECT_EQ(obj->Pipeline().dirty, 0u);
    // Back to the defaults for the next case.
    pb()->ResetAll();
  }
}

TEST_F(TraceScene, WithoutAutoUpdateTheMeshWaitsForReload) {
  GridOnly();
  TraceDisc();
  Set(kAutoUpdate, 0);
  EXPECT_EQ(Eval(), 0u);
  pb()->SetValue(kColor, 0, Color(1, 1, 1));  // white becomes the interior
  EXPECT_EQ(Eval(), 0u);
  ExpectTracedDisc(Out(), 32, 16);  // unchanged
  const Bitmap* before = pb()->GetBitmap(kBitmap)->bm;
  const uint64_t serial = before->Serial();
  obj->ReloadSource();
  EXPECT_EQ(obj->TakeStagesRun(), kRanAll);
  EXPECT_FALSE(obj->RebuildRequested());
  EXPECT_NE(pb()->GetBitmap(kBitmap)->bm->Serial(), serial);  // the file was read again
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Out().faces[size_t(2 * (y * 16 + x))].getMatID(), InDisc(x, y) ? 3 : 0);
}

TEST_F(TraceScene, EscDuringClassificationLeavesTheRectangle) {
  GridOnly();
  TraceDisc(32, 16);
  const HCURSOR cursor = GetCursor();
  Set(kColorThresholdV, 0.3f);
  kv::PressKey(VK_ESCAPE);
  EXPECT_EQ(Eval(), kStageClassify);
  ExpectRectangle(Out(), 32, 16, 0);
  const DWORD faces[2][3] = {{2, 1, 0}, {0, 3, 2}};
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Out().faces[size_t(f)].v[k], faces[f][k]);
  EXPECT_EQ(Out().verts[0], Point3(16, -8, 0));
  EXPECT_EQ(GetCursor(), cursor);
  EXPECT_EQ(obj->Pipeline().dirty, 0x3FFu);
  kv::ResetKeys();
  // The next build (here after a change that marks nothing) starts at the
  // classification.
  Set(kDemolitionFrame, 1);
  EXPECT_EQ(Eval(), kRanAll & 0x3FF);
  ExpectTracedDisc(Out(), 32, 16);
}

TEST_F(TraceScene, WithoutAUsableSourceTheOutputIsARectangleOfExteriorFaces) {
  struct Case {
    const char* what;
    std::function<void(TraceScene&)> set;
  } cases[] = {
      {"a new object in bitmap mode without a bitmap", [](TraceScene&) {}},
      {"disabled", [](TraceScene& s) {
         s.TraceDisc();
         s.Set(kEnabled, 0);
       }},
      {"texture-map mode without a map", [](TraceScene& s) {
         s.TraceDisc();
         s.Set(kMode, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pb()->ResetAll();
    Set(kWidth, 6.f);
    Set(kLength, 4.f);
    c.set(*this);
    Set(kWidth, 6.f);
    Set(kLength, 4.f);
    Eval();
    ExpectRectangle(Out(), 6, 4, 3);
    EXPECT_TRUE(obj->WorkData().pixelColors.empty());
    // Changing a threshold takes the no-source path again.
    Set(kColorThresholdV, 0.9f);
    EXPECT_EQ(Eval(), kRanAll & 0x3FF);
    ExpectRectangle(Out(), 6, 4, 3);
  }
}

// A file that cannot be traced gives the rectangle and says why on the
// prompt line, naming the file.
TEST_F(TraceScene, UnusableImageFilesFallBackWithAMessage) {
  GridOnly();
  ASSERT_TRUE(kvtest::WriteTestPng(File("disc.png"), 16, 8, kvtest::DiscColour));
  std::ifstream in(File("disc.png"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(File("truncated.png"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
  std::ofstream(File("text.png")) << "not an image";
  for (const char* name : {"missing.png", "truncated.png", "text.png"}) {
    SCOPED_TRACE(name);
    ip->ClearPromptHistory();
    TraceDisc(4, 2);
    ExpectTracedDisc(Out(), 4, 2);
    SetBitmap(File(name));
    Eval();
    ExpectRectangle(Out(), 4, 2, 3);
    EXPECT_FALSE(obj->WorkData().sourceUsable);
    ASSERT_FALSE(ip->PromptHistory().empty());
    const std::wstring shown = ip->PromptHistory().back().text;
    EXPECT_NE(shown.find(L"KV Trace"), std::wstring::npos) << kv::ToUTF8(shown);
    EXPECT_NE(shown.find(kv::FromUTF8(name)), std::wstring::npos) << kv::ToUTF8(shown);
  }
}

// A checker rendered at 4 x 4 pixels: its lower-left and upper-right checks
// are colour 1 (black, the interior colour).
TEST_F(TraceScene, TracesARenderedTextureMap) {
  GridOnly();
  auto* checker = new CheckerTex();
  Set(kMode, 1);
  Set(kTexmapWidth, 4);
  Set(kTexmapHeight, 4);
  Set(kWidth, 4.f);
  Set(kLength, 4.f);
  pb()->SetValue(kTextureMap, 0, checker);
  EXPECT_EQ(Eval(), kRanAll);
  auto expectChecks = [&](MtlID black, MtlID white) {
    ASSERT_EQ(Out().getNumFaces(), 32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Out().faces[size_t(2 * (y * 4 + x))].getMatID(), (x < 2) == (y >= 2) ? black : white) << x << "," << y;
  };
  expectChecks(0, 3);
  EXPECT_EQ(obj->WorkData().sourceInfo->Width(), 4);
  EXPECT_EQ(obj->WorkData().sourceInfo->Type(), BMM_TRUE_32);
  // A change of the map renders it again.
  checker->pblock->SetValue(checker_color1, 0, Color(1, 1, 1));
  checker->pblock->SetValue(checker_color2, 0, Color(0, 0, 0));
  EXPECT_EQ(Eval(), kRanAll);
  expectChecks(3, 0);
  // A size no spinner allows is refused before anything that size is made.
  for (int side : {0, 70000}) {
    ip->ClearPromptHistory();
    Set(kTexmapWidth, side);
    Eval();
    ExpectRectangle(Out(), 4, 4, 3);
    ASSERT_FALSE(ip->PromptHistory().empty());
    EXPECT_NE(ip->PromptHistory().back().text.find(L"texture map"), std::wstring::npos);
  }
}

TEST_F(TraceScene, ShellLockCopiesTheExteriorValues) {
  Set(kShellExteriorAmount, 2.f);
  EXPECT_FLOAT_EQ(pb()->GetFloat(kShellInteriorAmount), 2.f);
  Set(kShellExteriorVar, 0.5f);
  EXPECT_FLOAT_EQ(pb()->GetFloat(kShellInteriorVar), 0.5f);
  Set(kShellLock, 0);
  Set(kShellExteriorAmount, 3.f);
  Set(kShellExteriorVar, 0.25f);
  EXPECT_FLOAT_EQ(pb()->GetFloat(kShellInteriorAmount), 2.f);
  Set(kShellLock, 1);  // both at once
  EXPECT_FLOAT_EQ(pb()->GetFloat(kShellInteriorAmount), 3.f);
  EXPECT_FLOAT_EQ(pb()->GetFloat(kShellInteriorVar), 0.25f);
}

TEST_F(TraceScene, AnimatedWidthNarrowsTheValidityAndRescalesEachFrame) {
  GridOnly();
  TraceDisc(10, 10);
  AnimateOn();
  Set(kWidth, 10.f);
  ip->SetTime(4800, FALSE);
  Set(kWidth, 20.f);
  AnimateOff();
  ip->SetTime(0, FALSE);
  ASSERT_TRUE(pb()->IsAnimated(kWidth));
  const Interval v = obj->ObjectValidity(2400);
  EXPECT_TRUE(v.InInterval(2400));
  EXPECT_FALSE(v == FOREVER);
  // Each frame rescales; nothing is traced again.
  EXPECT_EQ(Eval(2400), kStageOutput | kStageSelection);
  const float half = Out().getBoundingBox().pmax.x;
  EXPECT_GT(half, 5.f);
  EXPECT_LT(half, 10.f);
  EXPECT_EQ(Eval(4800), kStageOutput | kStageSelection);
  EXPECT_FLOAT_EQ(Out().getBoundingBox().pmax.x, 10.f);
  ExpectTracedDisc(Out(), 20, 10);
}

TEST_F(TraceScene, AChangedImageFileIsTracedAgainWhenReloadingAutomatically) {
  GridOnly();
  TraceDisc();
  Set(kBitmapAutoReload, 1);
  Eval();
  // The file now shows only its left half dark.
  ASSERT_TRUE(kvtest::WriteTestPng(File("disc.png"), 16, 8,
                                   [](int x, int) { return x < 8 ? RGB(0, 0, 0) : RGB(255, 255, 255); }));
  std::filesystem::last_write_time(File("disc.png"),
                                   std::filesystem::last_write_time(File("disc.png")) + std::chrono::seconds(2));
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 1);
  EXPECT_EQ(obj->TakeStagesRun(), kRanAll);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(Out().faces[size_t(2 * x)].getMatID(), x < 8 ? 0 : 3) << x;

  // Switched off, a change of the file is not noticed.
  Set(kBitmapAutoReload, 0);
  Eval();
  ASSERT_TRUE(kvtest::WriteTestPng(File("disc.png"), 16, 8, kvtest::DiscColour));
  std::filesystem::last_write_time(File("disc.png"),
                                   std::filesystem::last_write_time(File("disc.png")) + std::chrono::seconds(4));
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 0);
}

// A bitmap kept by an undo record outlives the object that it notified:
// it must not call into the deleted object.
TEST_F(TraceScene, ADeletedObjectIsNoLongerNotified) {
  TraceDisc();
  Set(kBitmapAutoReload, 1);
  Eval();
  theHold.Begin();
  ASSERT_TRUE(kvtest::WriteTestPng(File("other.png"), 2, 2, kvtest::DiscColour));
  SetBitmap(File("other.png"));
  theHold.Accept(L"Pick");
  theHold.Suspend();
  ip->DeleteNode(node);
  theHold.Resume();
  std::filesystem::last_write_time(File("disc.png"),
                                   std::filesystem::last_write_time(File("disc.png")) + std::chrono::seconds(2));
  EXPECT_EQ(TheManager->NotifyChangedFiles(), 0);
}

}  // namespace
