// The effective state and the stages a parameter change invalidates.
#include <gtest/gtest.h>

#include <functional>

#include "trace/engine/trace_param_ids.h"
#include "trace/engine/trace_state.h"

namespace {

using namespace trace;

// The mask a change of id adds to a clean dirty word, with the previous
// state as the last build left it before the change (prepare) and the
// settings after it (change).
uint32_t MaskAfter(int id, const std::function<void(TraceSettings&)>& before,
                   const std::function<void(TraceSettings&)>& change) {
  // Each case starts from the default settings, so before only has to set what differs from them,
  // such as a removed exterior or an open shell lock.
  TraceSettings s;
  before(s);
  // The state is taken between before and change because it stands for what the last build
  // produced. Computed after change it would equal the current state, and extendTop 0 to 1 could
  // no longer show up as a new side.
  const TraceEffectiveState built = ComputeEffectiveState(s);
  TracePreviousState prev;
  // These masks record which sides, shells and selections were present, not their amounts. They
  // let extendTop 0 to 1 (a side appears, 0x3F) differ from 1 to 2 (same sides, 0x3).
  prev.sidesMask = uint32_t(built.sidesMask);
  prev.shellMask = uint32_t(built.shellMask);
  prev.selectionMask = uint32_t(built.selectionMask);
  change(s);
  // The incoming dirty word is 0, so the result holds just the bits this change adds.
  return DirtyMaskForParam(id, 0, s, ComputeEffectiveState(s), prev);
}

// The expected masks are 0 or an unbroken run of low bits, from 0x1 to 0xFFF: a change marks the
// earliest stage it affects and the ones after it, which have the lower bits. An option that is
// not in force gives 0, so many ids appear twice, with the option they depend on off and on.
TEST(TraceState, DirtyMaskOfEachChange) {
  // Used as before it keeps the defaults; used as change it leaves the settings equal, so the id
  // alone decides: kBitmap still marks 0xFFF and kDemolitionFrame nothing.
  auto none = [](TraceSettings&) {};
  struct Case {
    const char* what;
    int id;
    std::function<void(TraceSettings&)> before, change;
    uint32_t mask;
  } cases[] = {
      {"length", kLength, none, [](TraceSettings& s) { s.length = 3; }, 0x7},
      {"width", kWidth, none, [](TraceSettings& s) { s.width = 3; }, 0x7},
      {"value threshold: no reload", kColorThresholdV, none, [](TraceSettings& s) { s.colorThresholdV = 0.1f; },
       0x7FF},
      {"colour", kColor, none, [](TraceSettings& s) { s.color = Color(1, 0, 0); }, 0x7FF},
      {"bitmap", kBitmap, none, none, 0xFFF},
      {"texture map while in bitmap mode", kTextureMap, none, none, 0xFFF},
      {"enabled", kEnabled, none, [](TraceSettings& s) { s.enabled = 0; }, 0xFFF},
      {"autoUpdate", kAutoUpdate, none, [](TraceSettings& s) { s.autoUpdate = 0; }, 0xFFF},
      {"relax", kRelax, none, [](TraceSettings& s) { s.relax = 0; }, 0x3FF},
      {"relax iterations, relax on", kRelaxIterations, none, [](TraceSettings& s) { s.relaxIterations = 3; }, 0x3FF},
      {"relax iterations, relax off", kRelaxIterations, [](TraceSettings& s) { s.relax = 0; },
       [](TraceSettings& s) { s.relaxIterations = 3; }, 0},
      {"fracture switch", kFractureInterior, none, [](TraceSettings& s) { s.fractureInterior = 1; }, 0x1FF},
      {"fracture switch, interior removed", kFractureInterior, [](TraceSettings& s) { s.removeInterior = 1; },
       [](TraceSettings& s) { s.fractureInterior = 1; }, 0},
      {"fracture count without fracture", kFractureCount, none, [](TraceSettings& s) { s.fractureCount = 5; }, 0},
      {"fracture count with fracture", kFractureCount, [](TraceSettings& s) { s.fractureInterior = 1; },
       [](TraceSettings& s) { s.fractureCount = 5; }, 0x1FF},
      {"seed with fracture", kSeed, [](TraceSettings& s) { s.fractureInterior = 1; },
       [](TraceSettings& s) { s.seed = 1; }, 0x1FF},
      {"seed with a shell only", kSeed,
       [](TraceSettings& s) {
         // A shell is present only with its switch on and an amount, so both are set. The seed
         // then marks 0xF, against 0x1FF when it drives the fracture.
         s.shellExterior = 1;
         s.shellExteriorAmount = 1;
       },
       [](TraceSettings& s) { s.seed = 1; }, 0xF},
      {"seed with neither", kSeed, none, [](TraceSettings& s) { s.seed = 1; }, 0},
      {"remove interior", kRemoveInterior, none, [](TraceSettings& s) { s.removeInterior = 1; }, 0x1FF},
      {"remove exterior", kRemoveExterior, none, [](TraceSettings& s) { s.removeExterior = 1; }, 0x7F},
      {"optimise bias, optimising", kOptimizeBias, none, [](TraceSettings& s) { s.optimizeBias = 0.5f; }, 0x7F},
      {"optimise bias, nothing optimised", kOptimizeBias,
       [](TraceSettings& s) { s.optimizeInterior = s.optimizeExterior = 0; },
       [](TraceSettings& s) { s.optimizeBias = 0.5f; }, 0},
      {"optimise exterior, exterior removed", kOptimizeExterior, [](TraceSettings& s) { s.removeExterior = 1; },
       [](TraceSettings& s) { s.optimizeExterior = 0; }, 0},
      {"extend with no side above 0", kExtend, none, [](TraceSettings& s) { s.extend = 1; }, 0},
      {"extend with a side", kExtend, [](TraceSettings& s) { s.extendTop = 1; },
       [](TraceSettings& s) { s.extend = 1; }, 0x3F},
      {"extendTop 1 to 2, same sides", kExtendTop,
       [](TraceSettings& s) {
         // Top is already extended at the last build, so going from 1 to 2 leaves the sides mask
         // as it was. The next case starts without a side and gets the larger 0x3F.
         s.extend = 1;
         s.extendTop = 1;
       },
       [](TraceSettings& s) { s.extendTop = 2; }, 0x3},
      {"extendTop 0 to 1", kExtendTop, [](TraceSettings& s) { s.extend = 1; },
       [](TraceSettings& s) { s.extendTop = 1; }, 0x3F},
      {"extendTop with extend off", kExtendTop, none, [](TraceSettings& s) { s.extendTop = 1; }, 0},
      {"extend mode with a side", kExtendMode,
       [](TraceSettings& s) {
         s.extend = 1;
         s.extendLeft = 1;
       },
       [](TraceSettings& s) { s.extendMode = 1; }, 0x3F},
      {"exterior shell amount, exterior removed, no extension", kShellExteriorAmount,
       [](TraceSettings& s) {
         // With the exterior removed and no side extended there are no exterior faces to carry a
         // shell, so its amount changes nothing.
         s.removeExterior = 1;
         s.shellExterior = 1;
       },
       [](TraceSettings& s) { s.shellExteriorAmount = 1; }, 0},
      {"exterior shell amount, exterior removed, left side extended: the shell appears", kShellExteriorAmount,
       [](TraceSettings& s) {
         // The extended side supplies exterior faces although the exterior is removed. The amount
         // going from 0 to 1 therefore adds the exterior shell to the shell mask, which costs
         // 0x1F.
         s.removeExterior = 1;
         s.shellExterior = 1;
         s.extend = 1;
         s.extendLeft = 2;
       },
       [](TraceSettings& s) { s.shellExteriorAmount = 1; }, 0x1F},
      {"exterior shell amount, the shell already there", kShellExteriorAmount,
       [](TraceSettings& s) {
         s.removeExterior = 1;
         s.shellExterior = 1;
         s.extend = 1;
         s.extendLeft = 2;
         // The shell is already in the previous mask, so 1 to 2 only moves it: 0xF, without the
         // 0x10 bit of the case above.
         s.shellExteriorAmount = 1;
       },
       [](TraceSettings& s) { s.shellExteriorAmount = 2; }, 0xF},
      {"interior shell amount, interior shell off", kShellInteriorAmount, none,
       [](TraceSettings& s) { s.shellInteriorAmount = 1; }, 0},
      {"shell lock with no shell", kShellLock, none, [](TraceSettings& s) { s.shellLock = 0; }, 0},
      {"shell map size, shells unchanged", kShellMapSize,
       [](TraceSettings& s) {
         s.shellExterior = 1;
         s.shellExteriorAmount = 1;
       },
       [](TraceSettings& s) { s.shellMapSize = 5; }, 0xF},
      {"shell lock turns the interior shell on", kShellLock,
       [](TraceSettings& s) {
         // Unlocked, the interior shell has its own amount of 0 and is absent. Locking gives it
         // the exterior amount of 1, so the set of shells grows and the mask is 0x1F rather than
         // 0xF.
         s.shellExterior = s.shellInterior = 1;
         s.shellExteriorAmount = 1;
         s.shellLock = 0;
       },
       [](TraceSettings& s) { s.shellLock = 1; }, 0x1F},
      {"exterior offset with the exterior shell", kOffsetExterior,
       [](TraceSettings& s) {
         s.shellExterior = 1;
         s.shellExteriorAmount = 1;
       },
       [](TraceSettings& s) { s.offsetExterior = 1; }, 0xF},
      {"interior offset without the interior shell", kOffsetInterior, none,
       [](TraceSettings& s) { s.offsetInterior = 1; }, 0},
      {"interior side selection, no interior shell: no faces", kSelectInteriorSide, none,
       [](TraceSettings& s) { s.selectInteriorSide = 0; }, 0},
      {"interior front selection", kSelectInteriorFront, none,
       [](TraceSettings& s) { s.selectInteriorFront = 1; }, 0x1},
      {"exterior front selection, exterior removed", kSelectExteriorFront,
       [](TraceSettings& s) { s.removeExterior = 1; }, [](TraceSettings& s) { s.selectExteriorFront = 1; }, 0},
      {"demolition frame", kDemolitionFrame, none, none, 0},
      {"enable at demolition", kEnableAtDemolition, none, none, 0},
  };
  // MaskAfter builds fresh settings for each row, so the rows don't depend on their order.
  for (const Case& c : cases) EXPECT_EQ(MaskAfter(c.id, c.before, c.change), c.mask) << c.what;
}

TEST(TraceState, ChangesOnlyAddToTheDirtyWord) {
  TraceSettings s;
  const TraceEffectiveState e = ComputeEffectiveState(s);
  // The 0x400 still pending from an earlier change must survive: 0x400 | 0x7 = 0x407.
  EXPECT_EQ(DirtyMaskForParam(kLength, 0x400, s, e, {}), 0x407u);
  EXPECT_EQ(DirtyMaskForParam(kDemolitionFrame, 0x1, s, e, {}), 0x1u);
}

TEST(TraceState, EffectiveState) {
  struct Case {
    const char* what;
    std::function<void(TraceSettings&)> set;
    // The expected values are listed in the member order of TraceEffectiveState, so reordering its
    // members would shift them. In the class masks 1 is the interior and 2 the exterior, hence 3
    // for both.
    TraceEffectiveState e;
  } cases[] = {
      {"defaults", [](TraceSettings&) {}, {0, 3, 3, 3, 0, 0, 3, 0, true, false}},
      {"extension of top and left",
       [](TraceSettings& s) {
         s.extend = 1;
         s.extendTop = 1;
         s.extendLeft = 0.5f;
         // A negative amount extends nothing: the 9 expected below has two bits, for top and left,
         // and none for bottom.
         s.extendBottom = -1;
       },
       {9, 3, 3, 3, 0, 0, 3, 0, true, false}},
      {"sides without extend count for nothing", [](TraceSettings& s) { s.extendTop = 1; },
       {0, 3, 3, 3, 0, 0, 3, 0, true, false}},
      {"both removed, extension keeps the exterior shell class",
       [](TraceSettings& s) {
         // No interior or exterior faces remain, yet the extended right side can still carry an
         // exterior shell, so that class stays at 2.
         s.removeInterior = s.removeExterior = 1;
         s.extend = 1;
         s.extendRight = 1;
       },
       {2, 0, 0, 2, 0, 0, 2, 0, false, false}},
      {"locked interior shell follows the exterior amount",
       [](TraceSettings& s) {
         s.shellInterior = 1;
         s.shellExteriorAmount = 1;
         // The back bit joins the side bit, which is on by default and counts here because the
         // interior shell exists: 2 | 4.
         s.selectInteriorBack = 1;
       },
       {0, 3, 3, 3, 1, 0, 3, 2 | 4, true, false}},
      {"unlocked interior shell needs its own amount",
       [](TraceSettings& s) {
         s.shellInterior = 1;
         // Without the lock the exterior amount is not borrowed, and the interior amount is still
         // 0, so the result equals the defaults.
         s.shellLock = 0;
         s.shellExteriorAmount = 1;
       },
       {0, 3, 3, 3, 0, 0, 3, 0, true, false}},
      {"a switch stored as 2 is on but not 1",
       [](TraceSettings& s) {
         // The switch counts only when it equals 1, so even with an amount of 1 no shell appears.
         s.shellExterior = 2;
         s.shellExteriorAmount = 1;
       },
       {0, 3, 3, 3, 0, 0, 3, 0, true, false}},
      {"exterior shell with offsets and every selection",
       [](TraceSettings& s) {
         s.shellExterior = 1;
         // The Var value alone is enough to make a shell; the plain amount stays 0. The same holds
         // for the offset on the next line.
         s.shellExteriorVar = 0.5f;
         s.offsetExteriorVar = 1;
         s.selectExteriorFront = s.selectExteriorBack = 1;
         // The interior front needs no shell to be selectable, while the interior side, on by
         // default, adds no bit without an interior shell.
         s.selectInteriorFront = 1;
       },
       {0, 3, 3, 3, 2, 2, 3, 1 | 8 | 0x10 | 0x20, true, false}},
      {"fracture active",
       [](TraceSettings& s) {
         s.fractureInterior = 1;
         s.optimizeExterior = 0;
       },
       {0, 3, 1, 3, 0, 0, 3, 0, true, true}},
  };
  for (const Case& c : cases) {
    TraceSettings s;
    c.set(s);
    EXPECT_EQ(ComputeEffectiveState(s), c.e) << c.what;
  }
}

TEST(TraceState, OptionsInForce) {
  TraceSettings s;
  // optimizeInterior is on by default, so with the interior removed there are three interior
  // options to switch off.
  s.removeInterior = 1;
  s.fractureInterior = s.shellInterior = 1;
  s.extendMode = 1;
  TraceSettings o = OptionsInForce(s);
  EXPECT_EQ(o.fractureInterior + o.shellInterior + o.optimizeInterior, 0);
  EXPECT_EQ(o.optimizeExterior, 1);
  EXPECT_EQ(o.extendMode, 1);
  s.removeExterior = 1;
  // The call returns a copy and leaves s alone, so this second call sees the stored options again,
  // now with both classes removed.
  o = OptionsInForce(s);
  EXPECT_EQ(o.optimizeExterior, 0);
  EXPECT_EQ(o.extendMode, 0);
  TraceSettings off;
  off.enabled = 0;
  // Disabling overrides even the removal switch, along with the options of both classes.
  off.removeInterior = off.fractureInterior = 1;
  o = OptionsInForce(off);
  EXPECT_EQ(o.removeInterior + o.fractureInterior + o.optimizeInterior + o.optimizeExterior, 0);
}

}  // namespace
