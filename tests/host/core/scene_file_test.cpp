/*
 * Checks that a scene survives being saved to bytes and loaded again, and that bytes which cannot
 * be loaded are refused with a reason while the open scene stays as it was. The fixture registers
 * the test classes, because loading needs them in the class directory, and Build() fills the scene
 * with linked nodes, parameters, keys and materials. Tests then save, sometimes alter the bytes,
 * load, and compare FullDump() from before and after. The dump is the yardstick, so a new saved
 * property goes unchecked by these comparisons until it is printed there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "host/core/classdirectory.h"
#include "host/core/hold.h"
#include "host/core/mtl.h"
#include "host/kvhost/scene_file.h"
#include "host/mesh/primitive_objects.h"
#include "scene_dump.h"
#include "test_objects.h"

using namespace kvtest;
using namespace kvfixture;

namespace {

// The directory is handed the addresses of these descriptors, so they live at file scope and
// outlast each registration.
TestDesc<PointsObject> pointsDesc(GEOMOBJECT_CLASS_ID, L"Points");
TestDesc<OffsetModifier> offsetDesc(OSM_CLASS_ID, L"Offset");

// Prints a null string differently from an empty one.
std::string Text(const MCHAR* s) { return s ? kv::ToUTF8(s) : "(none)"; }

// A material and its slots, as text.
std::string MtlText(Mtl* m) {
  // An empty slot prints as "-", so its position still counts. The text nests through the
  // recursion: a slot with id 40 gives " #40:" followed by the material inside it.
  if (!m) return "-";
  std::ostringstream o;
  Color c = m->GetDiffuse();
  o << kv::ToUTF8(m->GetName().data()) << "(" << c.r << "," << c.g << "," << c.b;
  if (auto* multi = dynamic_cast<MultiMtl*>(m))
    for (int i = 0; i < multi->NumSubMtls(); ++i) o << " #" << multi->GetSubMtlID(i) << ":" << MtlText(multi->GetSubMtl(i));
  o << ")";
  return o.str();
}

// Everything the scene file keeps, as text.
std::string FullDump() {
  std::ostringstream o;
  o << Dump(false);
  Interface* ip = GetCOREInterface();
  o << "fps" << GetFrameRate() << " t" << ip->GetTime() << " range" << ip->GetAnimRange().Start() << ","
    << ip->GetAnimRange().End() << "\n";
  for (INode* n : ip->AllNodes()) {
    o << kv::ToUTF8(n->GetName()) << " hid" << n->IsHidden() << " rot" << n->GetObjOffsetRot().z << " sc"
      << n->GetObjOffsetScale().s.y << " vis" << n->GetVisibility(80) << " mtl" << MtlText(n->GetMtl());
    // Time 80 lies between the transform set at time 0 and the key at 160, so this compares the
    // interpolated motion and not just the stored keys.
    Matrix3 tm = n->GetNodeTM(80);
    o << " tm80 " << tm.GetTrans().x << "," << tm.GetRow(0).y;
    if (auto* f = dynamic_cast<ParamFixture*>(n->GetObjectRef())) {
      IParamBlock2* pb = f->pblock;
      Point3 p = pb->GetPoint3(pf_point3);
      Color c = pb->GetColor(pf_color);
      o << " p" << p.x << "," << p.y << "," << p.z << " c" << c.r << "," << c.g << " file"
        << Text(pb->GetStr(pf_filename)) << " tabs";
      for (ParamID id : {pf_node_tab, pf_float_tab, pf_string_tab}) o << pb->Count(id) << ";";
      INode* t1 = pb->GetINode(pf_node_tab, 0, 1);
      o << " nt1" << (t1 ? kv::ToUTF8(t1->GetName()) : "-") << " st0" << Text(pb->GetStr(pf_string_tab, 0, 0))
        << " a@80=" << pb->GetFloat(pf_anim_float, 80);
    }
    if (n->GetObjectRef()) {
      // Evaluating runs the modifier stack, so the first point also shows whether the modifiers'
      // settings came back, where Dump() gives only their number.
      const ObjectState& os = n->EvalWorldState(0);
      if (os.obj && os.obj->NumPoints()) {
        Point3 p = os.obj->GetPoint(0);
        o << " eval" << p.x << "," << p.y << "," << p.z;
      }
    }
    o << "\n";
  }
  return o.str();
}

struct SceneFileTest : ::testing::Test {
  // Declared first, so it is built before the constructor body registers the classes and destroyed
  // after the destructor body has removed them.
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  SceneFileTest() {
    ClassDirectory::Instance().Add(&pointsDesc);
    ClassDirectory::Instance().Add(&offsetDesc);
    ClassDirectory::Instance().Add(GetParamFixtureDesc());
  }
  ~SceneFileTest() override {
    ClassDirectory::Instance().Remove(&pointsDesc);
    // One test has already removed this descriptor by itself, so Remove must accept one that is no
    // longer registered.
    ClassDirectory::Instance().Remove(&offsetDesc);
    ClassDirectory::Instance().Remove(GetParamFixtureDesc());
  }

  // Makes four nodes, A, B, P and C, with values that mostly differ from one another, so a lost or
  // swapped field changes the dump. Several tests rely on these names, on B being the node
  // parameter of A's object, and on P's stack and material.
  void Build() {
    SetFrameRate(25);
    ip->SetAnimRange(Interval(-160, 4800));
    INode* a = ip->CreateObjectNode(new ParamFixture(), L"A");
    INode* b = ip->CreateObjectNode(new ParamFixture(), L"B");
    auto* pts = new PointsObject();
    pts->pts = {Point3(1, 2, 3)};
    IDerivedObject* d = CreateDerivedObject(pts);
    INode* p = ip->CreateObjectNode(d, L"P");
    auto* mod = new OffsetModifier();
    mod->offset = Point3(0, 5, 0);
    d->AddModifier(mod);
    d->AddModifier(new OffsetModifier());
    a->AttachChild(p, 0);
    p->SetNodeTM(0, RotateZMatrix(0.5f) * TransMatrix(Point3(3, 4, 5)));
    // With animation on, the next two calls write keys at 160 beside the values at time 0. It is
    // turned off again so that the offsets below are set as plain values.
    AnimateOn();
    p->SetNodeTM(160, TransMatrix(Point3(9, 9, 9)));
    p->SetVisibility(160, 0.f);
    AnimateOff();
    p->SetObjOffsetRot(Quat(AngAxis(Point3(0, 0, 1), 0.3f)));
    p->SetObjOffsetScale(ScaleValue(Point3(1, 2, 1)));
    p->SetWireColor(0x00abcdef);
    b->Hide(TRUE);
    StdMat* red = NewDefaultStdMat();
    red->SetName(L"Red");
    red->SetDiffuse(Color(1, 0, 0));
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetName(L"Parts");
    multi->SetNumSubMtls(3);  // slot 1 stays empty
    multi->SetSubMtl(0, red);
    multi->SetSubMtl(2, NewDefaultStdMat());
    multi->SetSubMtlID(2, 40);
    p->SetMtl(multi);
    b->SetMtl(red);  // shared with a slot of P's material
    IParamBlock2* pb = static_cast<ParamFixture*>(a->GetObjectRef())->pblock;
    pb->SetValue(pf_int, 0, -7);
    pb->SetValue(pf_float, 0, 2.75f);
    pb->SetValue(pf_point3, 0, Point3(9, 8, 7));
    pb->SetValue(pf_color, 0, Color(0.5f, 0.25f, 0));
    // Letters outside ASCII show whether text passes through the file unharmed.
    pb->SetValue(pf_string, 0, L"ünïcode");
    pb->SetValue(pf_filename, 0, L"/data/cache.kvc");
    pb->SetValue(pf_node, 0, b);
    ReferenceTarget* nodes[] = {a, p};  // its own node too: a loop through a node
    pb->Append(pf_node_tab, 2, nodes);
    float fs[] = {1.5f};
    pb->Append(pf_float_tab, 1, fs);
    // The entry must exist before the line below can set it by index.
    pb->SetCount(pf_string_tab, 1);
    pb->SetValue(pf_string_tab, 0, L"entry", 0);
    AnimateOn();
    pb->SetValue(pf_anim_float, 160, 4.f);
    AnimateOff();
    ip->SetTime(320, FALSE);
    // A copy's block belongs to the copy.
    RemapDir remap;
    ip->CreateObjectNode(static_cast<Object*>(remap.CloneRef(a->GetObjectRef())), L"C");
  }
};

TEST_F(SceneFileTest, ASavedSceneLoadsBackTheSame) {
  Build();
  std::string before = FullDump();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err)) << err;
  // Emptied first, so a load that did nothing could not pass for a good one.
  ip->ResetScene();
  ASSERT_TRUE(ip->AllNodes().empty());
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  EXPECT_EQ(FullDump(), before);
  // Handles go on from the loaded ones.
  INode* fresh = ip->CreateObjectNode(new PointsObject());
  for (INode* n : ip->AllNodes()) {
    if (n != fresh) { EXPECT_NE(n->GetHandle(), fresh->GetHandle()); }
  }
  // Loading is no edit: nothing to undo.
  EXPECT_EQ(theHold.NumUndoSteps(), 0);
}

// A handle names one node for the whole run: not again after a reset, and
// not for a node loaded from a file that saved it.
TEST_F(SceneFileTest, HandlesAreNeverReusedInOneRun) {
  Build();
  std::set<ULONG> seen;
  auto noteAll = [&] {
    // insert() reports false for a value already in the set, so each call demands that the handles
    // of all nodes now in the scene are new.
    for (INode* n : ip->AllNodes()) EXPECT_TRUE(seen.insert(n->GetHandle()).second) << n->GetHandle();
  };
  noteAll();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err)) << err;
  ip->ResetScene();
  ip->CreateObjectNode(new PointsObject());
  noteAll();
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  noteAll();
  // Loads over the open scene without a reset. The four old nodes must be gone, or noteAll would
  // meet their handles again.
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  noteAll();
  EXPECT_EQ(seen.size(), 4 + 1 + 4 + 4u);  // Build's four nodes, one, and two loads
}

// Saves as another class (its ids and name) with one reference of any
// kind, as a damaged or hostile scene file has it.
class Forger : public PointsObject {
 public:
  Forger(SClass_ID super, Class_ID id, const MCHAR* name, ReferenceTarget* target)
      : super_(super), id_(id), name_(name) {
    // Done in the constructor body, where ref_ is already null and the virtual calls reach this
    // class's AcceptsReference and SetReference.
    ReplaceReference(0, target);
  }
  SClass_ID SuperClassID() override { return super_; }
  Class_ID ClassID() override { return id_; }
  void GetClassName(MSTR& s) override { s = name_; }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? ref_ : nullptr; }
  // Takes any target; otherwise the wrong reference would be turned down here and never get into a
  // file.
  bool AcceptsReference(int, RefTargetHandle) override { return true; }
  // Writes no data of its own, so the class named in the file is not given chunks that belong to a
  // points object.
  IOResult Save(ISave*) override { return IO_OK; }

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i == 0) ref_ = t;
  }

 private:
  SClass_ID super_;
  Class_ID id_;
  MSTR name_;
  ReferenceTarget* ref_ = nullptr;
};

// A file whose reference is rewired to another kind of object, or leaves a
// needed one empty, is refused: a primitive's or a plug-in object's block
// slot given a controller, a node or nothing, a block's node slot given a
// modifier. A live edit asking the same is refused too.
TEST_F(SceneFileTest, EveryReferenceSlotTakesOnlyItsOwnKind) {
  // The box must be a known class when the file is loaded, or the refusal would be about the class
  // and not about its reference.
  RegisterPrimitiveClasses();
  Build();
  INode* a = ip->GetINodeByName(L"A");
  IParamBlock2* block = static_cast<ParamFixture*>(a->GetObjectRef())->pblock;
  ReferenceTarget* controller = a->GetTMController();
  ReferenceTarget* modifier = static_cast<IDerivedObject*>(ip->GetINodeByName(L"P")->GetObjectRef())->GetModifier(0);
  // Finds the slot by looking for B, which Build() put there, so the test does not depend on how
  // the block numbers its references.
  const int nodeSlot = [&] {
    for (int i = 0; i < block->NumRefs(); ++i)
      if (block->GetReference(i) == ip->GetINodeByName(L"B")) return i;
    return -1;
  }();
  ASSERT_GE(nodeSlot, 0);
  const Class_ID box = GetPrimitiveDesc(PrimitiveKind::Box)->ClassID();
  struct Case {
    const char* what;
    SClass_ID super;  // 0: the block's node slot rewired instead
    Class_ID id;
    const MCHAR* name;
    ReferenceTarget* target;
    // Looked for as a part of the message. The last row leaves out the reference number, since
    // nodeSlot is only known at run time.
    const char* error;
  };
  const Case cases[] = {
      {"box block to a controller", GEOMOBJECT_CLASS_ID, box, L"Box", controller,
       "reference 0 of Box has the wrong kind of object"},
      {"box block to a node", GEOMOBJECT_CLASS_ID, box, L"Box", a, "reference 0 of Box has the wrong kind of object"},
      {"box block to nothing", GEOMOBJECT_CLASS_ID, box, L"Box", nullptr, "reference 0 of Box is missing"},
      {"plug-in block to a controller", HELPER_CLASS_ID, kParamFixtureClassID, L"KVParamFixture", controller,
       "reference 0 of KVParamFixture has the wrong kind of object"},
      {"plug-in block to nothing", HELPER_CLASS_ID, kParamFixtureClassID, L"KVParamFixture", nullptr,
       "reference 0 of KVParamFixture is missing"},
      {"node parameter to a modifier", 0, Class_ID(), nullptr, modifier,
       "of ParamBlock2 has the wrong kind of object"},
  };
  const std::string before = FullDump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    INode* forged = nullptr;
    ReferenceTarget* kept = block->GetReference(nodeSlot);
    if (c.super) {
      forged = ip->CreateObjectNode(new Forger(c.super, c.id, c.name, c.target), L"Forged");
    } else {
      // The ordinary call has to refuse the modifier, so the bad file can only be made by setting
      // the slot directly.
      EXPECT_EQ(block->ReplaceReference(nodeSlot, c.target), REF_FAIL);
      block->RelinkReference(nodeSlot, c.target);  // behind the reference system's back
    }
    std::vector<uint8_t> bytes;
    std::string err;
    const bool saved = kvhost::SaveSceneBytes(bytes, err);
    // The damage is taken back before the ASSERT, because a failing ASSERT leaves the function and
    // the block would keep a target it is not registered with. The comparison with the dump taken
    // before the loop needs it too.
    if (forged) ip->DeleteNode(forged, FALSE);
    else block->RelinkReference(nodeSlot, kept);
    ASSERT_TRUE(saved) << err;
    EXPECT_FALSE(kvhost::LoadSceneBytes(bytes, err));
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(FullDump(), before);
  }
  auto* made = static_cast<PrimitiveObject*>(GetPrimitiveDesc(PrimitiveKind::Box)->Create(FALSE));
  EXPECT_EQ(made->ReplaceReference(0, controller), REF_FAIL);
  // This box was never put in a node, so no dropped reference will free it. It lets go of its own
  // references first and is then deleted for want of dependents.
  made->DeleteAllRefs();
  made->MaybeAutoDelete();
  EXPECT_FALSE(block->SetValue(pf_node, 0, modifier));
}

// A file whose primitive asks for a mesh above the face budget (here
// through an animation key, which no check sees) is refused with the reason.
TEST_F(SceneFileTest, APrimitiveOverTheFaceBudgetIsRefused) {
  RegisterPrimitiveClasses();
  Build();
  auto* plane = static_cast<PrimitiveObject*>(GetPrimitiveDesc(PrimitiveKind::Plane)->Create(FALSE));
  ip->CreateObjectNode(plane);
  // With 1000 by 4 segments and two faces to each, the plane has 8000 faces, well within the
  // budget.
  ASSERT_TRUE(plane->pblock2->SetValue(2, 0, 1000));
  // Setting the value with animation on gives parameter 3 a controller, which the code below then
  // writes to directly, past the block's own check.
  AnimateOn();
  ASSERT_TRUE(plane->pblock2->SetValue(3, 0, 4));
  // 1000 * 800 * 2 makes the 1600000 faces named in the error.
  float many = 800;
  plane->pblock2->GetController(3)->SetValue(ip->GetTime(), &many);
  AnimateOff();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err)) << err;
  const std::string before = FullDump();
  EXPECT_FALSE(kvhost::LoadSceneBytes(bytes, err));
  EXPECT_EQ(err, "Plane: these segments make 1600000 faces, more than a primitive may have (1000000)");
  EXPECT_EQ(FullDump(), before);
}

// Two equal copies of a material print the same text as one shared material, so FullDump() cannot
// tell them apart. This test compares the pointers instead.
TEST_F(SceneFileTest, ANodesMultiMaterialLoadsBackWithItsSlots) {
  Build();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err)) << err;
  ip->ResetScene();
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  auto* multi = dynamic_cast<MultiMtl*>(ip->GetINodeByName(L"P")->GetMtl());
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->GetName(), MSTR(L"Parts"));
  ASSERT_EQ(multi->NumSubMtls(), 3);
  EXPECT_EQ(multi->GetSubMtl(1), nullptr);
  EXPECT_EQ(multi->GetSubMtlID(2), 40);
  Mtl* red = multi->GetSubMtl(0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetDiffuse(), Color(1, 0, 0));
  EXPECT_EQ(ip->GetINodeByName(L"B")->GetMtl(), red);  // still one material, shared
  EXPECT_EQ(ip->GetINodeByName(L"A")->GetMtl(), nullptr);
}

TEST_F(SceneFileTest, SavingTwiceGivesTheSameBytes) {
  Build();
  std::vector<uint8_t> one, two;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(one, err));
  // The second save is made from loaded objects, so equal bytes mean that loading kept both the
  // content and its order.
  ASSERT_TRUE(kvhost::LoadSceneBytes(one, err)) << err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(two, err));
  EXPECT_EQ(one, two);
}

TEST_F(SceneFileTest, AFileWithAClassThatIsNotLoadedIsRefusedByItsId) {
  Build();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err));
  // Removed only after saving, so the file names a class that the directory no longer has. The
  // objects already in the scene stay alive.
  ClassDirectory::Instance().Remove(&offsetDesc);
  std::string before = FullDump();
  EXPECT_FALSE(kvhost::LoadSceneBytes(bytes, err));
  EXPECT_NE(err.find("Class_ID(0x6b760101, 0x00000001)"), std::string::npos) << err;
  EXPECT_NE(err.find("Offset"), std::string::npos) << err;
  EXPECT_EQ(FullDump(), before);  // the open scene is untouched
}

TEST_F(SceneFileTest, DamagedFilesAreRefusedAndLeaveTheSceneAlone) {
  Build();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err));
  std::string before = FullDump();
  long live = Animatable::LiveCount();
  // Tries lengths 0, 13, 26 and so on, each at least two bytes short. Adding 1 to cut, rather than
  // taking 1 from the size, avoids unsigned wrap-around if the buffer were empty.
  for (size_t cut = 0; cut + 1 < bytes.size(); cut += 13) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    EXPECT_FALSE(kvhost::LoadSceneBytes(part, err)) << "cut at " << cut;
  }
  for (size_t at = 0; at < bytes.size(); at += 11) {
    std::vector<uint8_t> bad = bytes;
    // Flips all eight bits, so the byte is sure to change, whatever it was.
    bad[at] ^= 0xff;
    kvhost::LoadSceneBytes(bad, err);  // may load or refuse; must never crash or leak
  }
  // One of the altered files may have loaded and replaced the scene, so the good bytes go in again
  // before the text and the object count are compared with those from the start.
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  EXPECT_EQ(FullDump(), before);
  EXPECT_EQ(Animatable::LiveCount(), live);
}

// Plug-ins hear of a scene file replacing the scene only when it does:
// before the old nodes go and after the new ones are in; a refused file
// tells nothing. A load is no reset.
TEST_F(SceneFileTest, OnlyALoadThatReplacesTheSceneIsBroadcast) {
  // Static because the callback is passed as a plain function pointer and so can capture nothing.
  // It outlives the test, hence the clear below.
  static std::vector<std::pair<int, size_t>> seen;
  seen.clear();
  const int codes[] = {NOTIFY_FILE_PRE_OPEN, NOTIFY_FILE_POST_OPEN, NOTIFY_SYSTEM_PRE_RESET,
                       NOTIFY_SYSTEM_POST_RESET, NOTIFY_SCENE_PRE_DELETED_NODE};
  // The number of nodes at the moment of the call shows on which side of the replacement it came.
  auto proc = [](void*, NotifyInfo* info) { seen.emplace_back(info->intcode, GetCOREInterface()->AllNodes().size()); };
  Build();
  const size_t nodes = ip->AllNodes().size();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err)) << err;
  // Registered after Build() and the save, so that only what the loads send is recorded.
  for (int c : codes) RegisterNotification(proc, nullptr, c);
  EXPECT_FALSE(kvhost::LoadSceneBytes(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), err));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  for (int c : codes) UnRegisterNotification(proc, nullptr, c);
  // Both entries show four nodes: the old ones still present at the first, the new ones already in
  // at the second. The list has no reset code and no deleted-node code, so a load must not send
  // those either.
  EXPECT_EQ(seen, (std::vector<std::pair<int, size_t>>{{NOTIFY_FILE_PRE_OPEN, nodes}, {NOTIFY_FILE_POST_OPEN, nodes}}));
}

// A frame is at least one tick: a file with a frame rate of 0 or above 4800
// is refused, and the rate set in the host stays within it.
TEST_F(SceneFileTest, AFrameRateWithoutWholeTicksIsRefused) {
  Build();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err));
  const std::string before = FullDump();
  const size_t fpsAt = 10 + 8 + 4;  // header chunk, magic, version
  for (int32_t fps : {0, -30, 4801, 100000}) {
    // Starts from the good bytes each time, so the frame rate is the only thing wrong.
    std::vector<uint8_t> bad = bytes;
    // The rate is a four-byte integer at byte 22, which is not a multiple of four, so it is copied
    // in rather than written through an integer pointer.
    std::memcpy(bad.data() + fpsAt, &fps, sizeof fps);
    EXPECT_FALSE(kvhost::LoadSceneBytes(bad, err)) << fps;
    EXPECT_EQ(err, "the scene's frame rate " + std::to_string(fps) + " is not 1 to 4800 frames per second");
    EXPECT_EQ(FullDump(), before);
  }
  int32_t fps = 4800;
  std::memcpy(bytes.data() + fpsAt, &fps, sizeof fps);
  EXPECT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  EXPECT_EQ(GetTicksPerFrame(), 1);
  // At 4800 ticks a second this rate would give half a tick per frame, which whole-number division
  // turns into 0; the host must hold it at 1.
  SetFrameRate(9600);
  EXPECT_EQ(GetTicksPerFrame(), 1);
  // The rate belongs to the host and not to this test, so it is not left at one tick per frame.
  SetFrameRate(30);
}

TEST_F(SceneFileTest, NotASceneFile) {
  std::string err;
  EXPECT_FALSE(kvhost::LoadSceneBytes({'h', 'e', 'l', 'l', 'o'}, err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(kvhost::LoadScene("/nonexistent/dir/x.kvs", err));
  EXPECT_NE(err.find("cannot read"), std::string::npos);
}

TEST_F(SceneFileTest, FilesOnDisk) {
  Build();
  std::string before = FullDump();
  // The process id keeps test runs that go on at the same time from sharing one file.
  auto path = std::filesystem::temp_directory_path() / ("kv_scene_" + std::to_string(::getpid()) + ".kvs");
  std::string err;
  ASSERT_TRUE(kvhost::SaveScene(path.string(), err)) << err;
  ip->ResetScene();
  ASSERT_TRUE(kvhost::LoadScene(path.string(), err)) << err;
  std::filesystem::remove(path);
  EXPECT_EQ(FullDump(), before);
}

}  // namespace
namespace {
TEST_F(SceneFileTest, ReloadingKeepsTheObjectCount) {
  Build();
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err));
  // Counted with the scene open. An equal count after the load means that as many old objects were
  // freed as new ones made, with no helper objects left behind.
  long live = Animatable::LiveCount();
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, err)) << err;
  EXPECT_EQ(Animatable::LiveCount(), live);
}
}  // namespace
