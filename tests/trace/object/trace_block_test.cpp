// The trace object's class answers, its parameter block as declared, the
// texture-map size default by system unit, cloning and interactive creation.
#include <cmath>
#include <vector>

#include "host/core/iparamb.h"
#include "trace/object/trace_ids.h"
#include "trace/object/trace_pblock.h"
#include "trace_scene_fixture.h"

namespace {

using namespace trace;
using kvtest::TraceScene;

TEST_F(TraceScene, ClassNamesAndBlockAccess) {
  // The descriptor and the object answer separately, so the name and class ID are checked on both;
  // the two must agree.
  kvTrace_objClassDesc* cd = GetTraceDesc();
  EXPECT_STREQ(cd->ClassName(), L"KV Trace");
  EXPECT_STREQ(cd->Category(), L"Kestrov");
  EXPECT_STREQ(cd->InternalName(), L"KV_Trace");
  EXPECT_EQ(cd->SuperClassID(), 0x10u);
  EXPECT_EQ(cd->ClassID(), Class_ID(0x74c6104b, 0x2b39de85));
  EXPECT_TRUE(cd->IsPublic());
  EXPECT_EQ(cd->HInstance(), module);
  EXPECT_EQ(obj->ClassID(), Class_ID(0x74c6104b, 0x2b39de85));
  MSTR name;
  obj->GetClassName(name);
  EXPECT_EQ(name, MSTR(L"KV Trace"));
  EXPECT_STREQ(obj->GetObjectName(), L"KV Trace");
  // The node name is built from the internal name with its underscore, not from the displayed
  // class name, plus a three-digit number.
  EXPECT_EQ(MSTR(node->GetName()), MSTR(L"KV_Trace001"));
  EXPECT_EQ(obj->NumRefs(), 1);
  EXPECT_EQ(obj->GetParamBlock(0), pb());
  // Access by index gives the one block even for index 5, whereas access by ID returns null for an
  // ID that is not its own.
  EXPECT_EQ(obj->GetParamBlock(5), pb());
  EXPECT_EQ(obj->GetParamBlockByID(0), pb());
  EXPECT_EQ(obj->GetParamBlockByID(1), nullptr);
  EXPECT_TRUE(obj->HasUVW());
  // The flag is set on a new object and stays until its parameters have been edited once; see
  // EditingEndsTheCreationState.
  EXPECT_TRUE(obj->TestAFlag(A_OBJ_CREATING));

  // Without the module handle there is no text at all.
  SetModuleInstance(nullptr);
  // The text is looked up through the module handle at each call, so a name that was available
  // above is now null.
  EXPECT_EQ(cd->ClassName(), nullptr);
  EXPECT_EQ(GetString(IDS_LIBDESCRIPTION), nullptr);
  // The handle has to be put back before the next lookup. The checks above are EXPECTs, so a
  // failure there does not skip this line.
  SetModuleInstance(module);
  EXPECT_STREQ(GetString(IDS_UNDO_PARAM_CHANGE), L"Parameter Change");
  EXPECT_EQ(GetString(5), nullptr);  // no such string
}

// The order matters: a Kind is used as the index into the types array of the block test, so the
// two must be changed together.
enum Kind { Bool, Int, Float, World, Rgba, Bmp, Map };

// One parameter as the block must declare it, together with the value a new object must hold.
struct Row {
  int id;
  const wchar_t* name;
  Kind kind;
  double def;  // bools and ints as numbers
  double lo, hi;  // lo > hi: no range
  // Adds P_ANIMATABLE to the expected flags; P_RESET_DEFAULT is expected either way.
  bool anim;
  // The id of the rollout that shows the parameter, which is also its index in the dialogs and
  // titles arrays below.
  int map;
  // Compared as a whole, so the order counts: extendMode lists 1073 before 1072, and its values 0
  // and 1 belong to the controls in that order.
  std::vector<int> ctrls;
};

constexpr double N = 1, M = 0;  // lo > hi: no range

// The rows stand in declaration order, not by id, since row i is compared with the block's
// definition at index i. A new parameter needs its row at the same position. The ids run from 0 to
// 56 without 48, which makes 56 rows.
const std::vector<Row>& SpecTable() {
  static const std::vector<Row> rows = {
      {55, L"width", World, 0, 0, 999999, true, 0, {1000, 1001}},
      {17, L"length", World, 0, 0, 999999, true, 0, {1002, 1003}},
      {0, L"autoUpdate", Bool, 1, N, M, false, 6, {1026}},
      {18, L"mode", Int, 0, 0, 1, false, 1, {1015, 1016}},
      {1, L"bitmap", Bmp, 0, N, M, false, 1, {1017}},
      {2, L"bitmapAutoReload", Bool, 0, N, M, false, 1, {1042}},
      {49, L"textureMap", Map, 0, N, M, false, 1, {1018}},
      {52, L"texmapWidth", Int, 50, 1, 8192, true, 1, {1019, 1020}},
      {50, L"texmapHeight", Int, 50, 1, 8192, true, 1, {1021, 1022}},
      {51, L"texmapSize", World, 3, 0.001, 999999, true, 1, {1023, 1024}},
      {3, L"color", Rgba, 0, N, M, true, 1, {1007}},
      {53, L"useColorThresholdH", Bool, 0, N, M, false, 1, {1028}},
      {4, L"colorThresholdH", Float, 0.2, 0, 1, true, 1, {1008, 1011}},
      {54, L"useColorThresholdS", Bool, 0, N, M, false, 1, {1029}},
      {5, L"colorThresholdS", Float, 0.2, 0, 1, true, 1, {1009, 1012}},
      {6, L"colorThresholdV", Float, 0.4, 0, 1, true, 1, {1010, 1013}},
      {27, L"relax", Bool, 1, N, M, false, 2, {1030}},
      {28, L"relaxIterations", Int, 2, 1, 8, true, 2, {1099, 1100}},
      {30, L"removeInterior", Bool, 0, N, M, false, 2, {1074}},
      {16, L"fractureInterior", Bool, 0, N, M, false, 2, {1075}},
      {26, L"optimizeInterior", Bool, 1, N, M, false, 2, {1031}},
      {14, L"fractureCount", Int, 30, 1, 999999, true, 2, {1077, 1078}},
      {15, L"fractureCountVar", Int, 30, 0, 1000, true, 2, {1087, 1088}},
      {29, L"removeExterior", Bool, 0, N, M, false, 3, {1103}},
      {25, L"optimizeExterior", Bool, 1, N, M, false, 3, {1032}},
      {33, L"seed", Int, 12345, 0, 9999999, true, 6, {1089, 1090}},
      {24, L"optimizeBias", Float, 0.1, 0, 1, true, 6, {1037, 1038}},
      {23, L"optimizeAutoEdge", Bool, 1, N, M, false, 6, {1041}},
      {56, L"optimizeRemoveCollinear", Bool, 1, N, M, false, 6, {1140}},
      {8, L"extend", Bool, 0, N, M, false, 4, {1066}},
      {11, L"extendMode", Int, 0, 0, 1, false, 4, {1073, 1072}},
      {13, L"extendTop", World, 0, 0, 999999, true, 4, {1058, 1059}},
      {12, L"extendRight", World, 0, 0, 999999, true, 4, {1060, 1061}},
      {9, L"extendBottom", World, 0, 0, 999999, true, 4, {1062, 1063}},
      {10, L"extendLeft", World, 0, 0, 999999, true, 4, {1064, 1065}},
      {43, L"shellInterior", Bool, 0, N, M, false, 4, {1091}},
      {40, L"shellExterior", Bool, 0, N, M, false, 4, {1092}},
      {44, L"shellInteriorAmount", World, 0, -999999, 999999, true, 4, {1093, 1094}},
      {45, L"shellInteriorVar", World, 0, -999999, 999999, true, 4, {1129, 1130}},
      {41, L"shellExteriorAmount", World, 0, -999999, 999999, true, 4, {1095, 1096}},
      {42, L"shellExteriorVar", World, 0, -999999, 999999, true, 4, {1126, 1127}},
      {46, L"shellLock", Bool, 1, N, M, false, 4, {1097}},
      {47, L"shellMapSize", World, 10, 0.001, 999999, true, 4, {1101, 1102}},
      {19, L"offsetExterior", World, 0, -999999, 999999, true, 4, {1107, 1108}},
      {20, L"offsetExteriorVar", World, 0, -999999, 999999, true, 4, {1109, 1110}},
      {21, L"offsetInterior", World, 0, -999999, 999999, true, 4, {1111, 1112}},
      {22, L"offsetInteriorVar", World, 0, -999999, 999999, true, 4, {1113, 1114}},
      {35, L"selectExteriorFront", Bool, 0, N, M, false, 5, {1117}},
      {36, L"selectExteriorSide", Bool, 1, N, M, false, 5, {1118}},
      {34, L"selectExteriorBack", Bool, 0, N, M, false, 5, {1119}},
      {38, L"selectInteriorFront", Bool, 0, N, M, false, 5, {1120}},
      {39, L"selectInteriorSide", Bool, 1, N, M, false, 5, {1121}},
      {37, L"selectInteriorBack", Bool, 0, N, M, false, 5, {1122}},
      {31, L"kvDemolitionFrame", Int, 0, -999999, 999999, false, 7, {1123, 1124}},
      {32, L"kvEnableAtDemolition", Bool, 0, N, M, false, 7, {1125}},
      {7, L"enabled", Bool, 1, N, M, true, 0, {1104}},
  };
  return rows;
}

TEST_F(TraceScene, BlockDeclaresEveryParameterAsTheRolloutsShowThem) {
  ParamBlockDesc2* d = pb()->GetDesc();
  EXPECT_EQ(d->ID, 0);
  EXPECT_EQ(d->int_name, L"params");
  EXPECT_EQ(d->flags, 0x226);
  EXPECT_EQ(d->version, 1);
  EXPECT_EQ(d->ref_no, 0);
  // On failure the block's own error text is printed.
  EXPECT_TRUE(d->Error().empty()) << d->Error();
  // Indexed by rollout id. The dialog numbers do not follow the ids throughout: rollout 5 uses
  // dialog 107 and rollout 6 uses 106.
  const int dialogs[] = {101, 102, 103, 104, 105, 107, 106, 108};
  const wchar_t* titles[] = {L"Parameters", L"Bitmap / TextureMap", L"Interior", L"Exterior",
                             L"Extension / Shell", L"Output Selection", L"Advanced Parameters", L"Kestrov Parameters"};
  // An ASSERT, because the loop below indexes eight entries and must not run on a shorter list.
  ASSERT_EQ(d->maps.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(d->maps[size_t(i)].id, i);
    EXPECT_EQ(d->maps[size_t(i)].dialog, dialogs[i]);
    EXPECT_STREQ(GetString(UINT(d->maps[size_t(i)].title)), titles[i]);
    EXPECT_EQ(d->maps[size_t(i)].rollupFlags, 0);
  }

  const auto& rows = SpecTable();
  // Both counts must hold before the loop walks the block and the table side by side.
  ASSERT_EQ(d->Count(), 56);
  ASSERT_EQ(rows.size(), 56u);
  const int types[] = {TYPE_BOOL, TYPE_INT, TYPE_FLOAT, TYPE_WORLD, TYPE_RGBA, TYPE_BITMAP, TYPE_TEXMAP};
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const ParamDef* p = d->GetParamDefByIndex(int(i));
    ASSERT_NE(p, nullptr);
    // Puts the parameter's name into any failure message of this pass, as the checks themselves
    // show only values.
    SCOPED_TRACE(kv::ToUTF8(r.name));
    EXPECT_EQ(p->ID, r.id);
    EXPECT_EQ(p->int_name, r.name);
    EXPECT_EQ(p->type, types[r.kind]);
    // The flags are compared for equality, so an extra flag fails the test as well as a missing
    // one.
    EXPECT_EQ(p->flags, P_RESET_DEFAULT | (r.anim ? P_ANIMATABLE : 0));
    EXPECT_EQ(p->ui.map, r.map);
    EXPECT_EQ(p->ui.ctrlIds, r.ctrls);
    EXPECT_EQ(p->hasRange, r.lo <= r.hi);
    // The live value is read from the object, so this covers what construction leaves in the block
    // and not only the declared default.
    switch (r.kind) {
      case Bool: case Int:
        EXPECT_EQ(pb()->GetInt(ParamID(r.id)), int(r.def));
        // Of these two kinds only the Int rows have a range.
        if (p->hasRange) {
          EXPECT_EQ(p->range_low.i, int(r.lo));
          EXPECT_EQ(p->range_high.i, int(r.hi));
        }
        break;
      case Float: case World:
        // texmapSize is set from the system unit at creation (inches here).
        EXPECT_FLOAT_EQ(pb()->GetFloat(ParamID(r.id)), r.id == kTexmapSize ? 100.f : float(r.def));
        // The declared default stays 3 for texmapSize although the live value is 100, because
        // creation sets the value and not the definition.
        EXPECT_FLOAT_EQ(p->def.f, float(r.def));
        EXPECT_FLOAT_EQ(p->range_low.f, float(r.lo));
        EXPECT_FLOAT_EQ(p->range_high.f, float(r.hi));
        break;
      // The def column is not used for colours, bitmaps and maps; they must start black or null.
      case Rgba: EXPECT_EQ(pb()->GetColor(ParamID(r.id)), Color(0, 0, 0)); break;
      case Bmp: EXPECT_EQ(pb()->GetBitmap(ParamID(r.id)), nullptr); break;
      case Map: EXPECT_EQ(pb()->GetTexmap(ParamID(r.id)), nullptr); break;
    }
  }
  // Radio buttons give 0 and 1; spinners edit in their units.
  EXPECT_EQ(d->FindParam(kMode)->ui.vals, (std::vector<int>{0, 1}));
  EXPECT_EQ(d->FindParam(kExtendMode)->ui.vals, (std::vector<int>{0, 1}));
  EXPECT_EQ(d->FindParam(kWidth)->ui.editType, EDITTYPE_UNIVERSE);
  EXPECT_EQ(d->FindParam(kSeed)->ui.editType, EDITTYPE_INT);
  EXPECT_FLOAT_EQ(d->FindParam(kSeed)->ui.scale, 0.1f);
  EXPECT_EQ(d->FindParam(kColorThresholdV)->ui.editType, EDITTYPE_FLOAT);
  EXPECT_FLOAT_EQ(d->FindParam(kColorThresholdV)->ui.scale, 0.01f);
  EXPECT_EQ(d->FindParam(kEnabled)->ui.ctrlType, TYPE_CHECKBUTTON);
  // 48 is the gap in the ids, and looking it up gives null.
  EXPECT_EQ(d->FindParam(48), nullptr);
}

TEST_F(TraceScene, TexmapSizeFollowsTheSystemUnitOfANewObjectOnly) {
  struct Case {
    int unit;
    // The size is 3 metres in the metric units (300 cm, 0.003 km) and 100 inches in the others
    // (100 / 12 = 8.33333 feet, 100 / 63360 = 0.00157828 miles). It is then multiplied by the
    // scale: metres at 2 give 6, inches at 0.5 give 50.
    float scale, size;
  } cases[] = {
      {UNITS_METERS, 1, 3},           {UNITS_CENTIMETERS, 1, 300}, {UNITS_MILLIMETERS, 1, 3000},
      {UNITS_INCHES, 1, 100},         {UNITS_FEET, 1, 8.33333f},   {UNITS_MILES, 1, 0.00157828f},
      {UNITS_KILOMETERS, 1, 0.003f},  {UNITS_METERS, 2, 6},        {UNITS_INCHES, 0.5f, 50},
  };
  for (const Case& c : cases) {
    // The unit has to be set before the object is made, since the constructor reads it.
    ip->SetMasterUnitInfo(c.unit, c.scale);
    auto* made = new kvTrace_obj();
    EXPECT_FLOAT_EQ(made->pblock2->GetFloat(kTexmapSize), c.size) << c.unit << " x" << c.scale;
    // Not a key, even while animating.
    EXPECT_EQ(made->pblock2->GetController(kTexmapSize), nullptr);
    // Made with TRUE, the object keeps the declared 3 whatever the unit is, unlike the one made
    // above.
    auto* loaded = new kvTrace_obj(TRUE);
    EXPECT_FLOAT_EQ(loaded->pblock2->GetFloat(kTexmapSize), 3.f);
    made->DeleteMe();
    loaded->DeleteMe();
  }
  ip->SetMasterUnitInfo(UNITS_METERS, 1);
  RemapDir& remap = NewRemapDir();
  // In metres a fresh object would get 3, so a copy holding 42 shows that cloning keeps the
  // original's size instead of working out a new default.
  Set(kTexmapSize, 42.f);
  auto* copy = static_cast<kvTrace_obj*>(obj->Clone(remap));
  remap.DeleteThis();
  EXPECT_FLOAT_EQ(copy->pblock2->GetFloat(kTexmapSize), 42.f);
  copy->DeleteMe();
}

TEST_F(TraceScene, CloneHasItsOwnBlockAndRebuildsEverything) {
  TraceDisc();
  // Nothing is left to run on the original, so the dirty stages found on the copy below are its
  // own and not carried over.
  ASSERT_EQ(Eval(), 0u);  // up to date
  // With neither fracture nor shell the seed marks no stage, so this gives the block a value to
  // recognise without making the original dirty.
  Set(kSeed, 77);
  RemapDir& remap = NewRemapDir();
  auto* copy = static_cast<kvTrace_obj*>(obj->Clone(remap));
  remap.DeleteThis();
  INode* n = ip->CreateObjectNode(copy);
  // The settings are copied but the build state is not: the copy starts with every stage to run.
  EXPECT_EQ(copy->Pipeline().dirty, kAllStages);
  EXPECT_NE(copy->pblock2, pb());
  EXPECT_EQ(copy->pblock2->GetInt(kSeed), 77);
  EXPECT_FLOAT_EQ(copy->pblock2->GetFloat(kWidth), 32.f);
  n->EvalWorldState(0);
  // 0x7FD is 0xFFF without the bits 0x2 and 0x800, which belong to no stage that runs.
  EXPECT_EQ(copy->TakeStagesRun(), 0x7FDu);
  EXPECT_EQ(copy->mesh.getNumFaces(), Out().getNumFaces());
  // Changing the copy leaves the original alone.
  copy->pblock2->SetValue(kWidth, 0, 8.f);
  EXPECT_FLOAT_EQ(pb()->GetFloat(kWidth), 32.f);
}

TEST_F(TraceScene, CreationByMouse) {
  kvTrace_objCreateCallBack* cb = static_cast<kvTrace_objCreateCallBack*>(obj->GetCreateMouseCallBack());
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->ob, obj);
  // Width and length are the absolute differences of the two points, and the object is placed at
  // their midpoint: (10, 10) to (4, 2) gives 6 by 8 at (7, 6). The height is averaged too, as 2
  // and 4 give 3 in the second case.
  struct Case {
    Point3 p0, p1;
    float width, length;
    Point3 at;
  } cases[] = {
      {{10, 10, 0}, {4, 2, 0}, 6, 8, {7, 6, 0}},    // dragged from upper right to lower left
      {{-3, 1, 2}, {5, 7, 4}, 8, 6, {1, 4, 3}},
      {{2, 2, 0}, {2, 2, 0}, 0, 0, {2, 2, 0}},      // two clicks at one point
  };
  for (const Case& c : cases) {
    Matrix3 mat;
    EXPECT_EQ(cb->Step(MOUSE_FREEMOVE, 0, c.p0, mat), CREATE_CONTINUE);
    EXPECT_EQ(cb->Step(MOUSE_POINT, 0, c.p0, mat), CREATE_CONTINUE);
    // Snapping is suspended from the first click until the second one ends the creation.
    EXPECT_TRUE(obj->suspendSnap);
    // Until the mouse moves, the object sits at the first point; the midpoint is reached only with
    // the second click.
    EXPECT_EQ(mat.GetTrans(), c.p0);
    // A position halfway along the drag, so the final sizes must come from the second click: this
    // move alone would leave a width of 3 in the first case.
    EXPECT_EQ(cb->Step(MOUSE_MOVE, 1, (c.p0 + c.p1) * 0.5f, mat), CREATE_CONTINUE);
    EXPECT_EQ(cb->Step(MOUSE_POINT, 1, c.p1, mat), CREATE_STOP);
    EXPECT_FALSE(obj->suspendSnap);
    EXPECT_EQ(mat.GetTrans(), c.at);
    EXPECT_FLOAT_EQ(pb()->GetFloat(kWidth), c.width);
    EXPECT_FLOAT_EQ(pb()->GetFloat(kLength), c.length);
  }
  Matrix3 mat;
  EXPECT_EQ(cb->Step(MOUSE_ABORT, 1, Point3(), mat), CREATE_ABORT);
  // A message the callback does not act on must not end the creation.
  EXPECT_EQ(cb->Step(MOUSE_DBLCLICK, 1, Point3(), mat), CREATE_CONTINUE);
}

TEST_F(TraceScene, EditingEndsTheCreationState) {
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  // The rollouts exist only between BeginEditParams and EndEditParams, so the map is there now and
  // null afterwards.
  EXPECT_NE(pb()->GetMap(kMapSource), nullptr);
  obj->EndEditParams(edit, 0, nullptr);
  EXPECT_EQ(pb()->GetMap(kMapSource), nullptr);
  EXPECT_FALSE(obj->TestAFlag(A_OBJ_CREATING));
}

}  // namespace
