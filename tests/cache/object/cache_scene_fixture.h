#pragma once
// A scene for the cache object: the object's strings bound to a module
// handle, a scratch folder, animated boxes, the cache object on a node, and
// the world-space meshes to compare its playback with.
#include <gtest/gtest.h>

#include "../cache_test_util.h"
#include "cache/engine/cache_reader.h"
#include "cache/object/cache_classdesc.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/control.h"
#include "host/core/hold.h"
#include "host/mesh/node_mesh.h"
#include "host/mesh/primitive_objects.h"
#include "host/util/time.h"
#include "host/win/crt.h"
#include "host/win/keys.h"
#include "host/win/msgbox.h"

namespace kvtest {

constexpr int kTpf = 160;

struct CacheScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(kvcache::CacheStringTable());
  cachetest::TempDir dir;

  CacheScene() {
    kvcache::SetModuleInstance(module);
    RegisterPrimitiveClasses();
    SetFrameRate(30);
    ip->SetAnimRange(Interval(0, 100 * kTpf));
    theHold.Reset();
    kv::ResetKeys();
    kv::ResetClock();
    kv::ClearMessageBoxes();
  }
  ~CacheScene() override {
    kv::ResetKeys();
    kv::ResetClock();
    kv::ClearMessageBoxes();
    ip->ResetScene();
    SetFrameRate(30);
    kvcache::SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }

  // A new cache object (with creation defaults) on a node at the origin.
  kvcache::kvCache_obj* NewCache(INode** node = nullptr) {
    auto* obj = static_cast<kvcache::kvCache_obj*>(kvcache::GetCacheClassDesc()->Create(FALSE));
    INode* n = ip->CreateObjectNode(obj);
    if (node) *node = n;
    return obj;
  }

  // A 10-unit box node; with animate on it moves from `from` at frame 0 to
  // `to` at frame 100, turning by `turn` radians about z.
  INode* Box(const wchar_t* name, Point3 from, Point3 to = Point3(), float turn = 0) {
    auto* box = static_cast<Object*>(GetPrimitiveDesc(PrimitiveKind::Box)->Create(FALSE));
    for (ParamID id : {0, 1, 2}) box->GetParamBlock(0)->SetValue(id, 0, 10.f);
    INode* n = ip->CreateObjectNode(box, name);
    n->SetNodeTM(0, TransMatrix(from));
    if (!(to == Point3()) || turn != 0) {
      AnimateOn();
      n->SetNodeTM(100 * kTpf, RotateZMatrix(turn) * TransMatrix(to));
      AnimateOff();
    }
    return n;
  }
  // The box of node gets `segs` height segments from frame `frame` on.
  void ChangeTopologyAt(INode* node, int frame, int segs) {
    IParamBlock2* pb = node->GetObjectRef()->GetParamBlock(0);
    const int tpf = GetTicksPerFrame();
    AnimateOn();
    pb->SetValue(5, (frame - 1) * tpf, 1);
    pb->SetValue(5, frame * tpf, segs);
    AnimateOff();
  }

  // The node's mesh in world space at t (nothing for a node without one).
  static std::vector<Point3> WorldVerts(INode* node, TimeValue t) {
    Mesh m;
    if (!GetNodeMeshCopy(node, t, true, m)) return {};
    const Matrix3 tm = node->GetObjectTM(t);
    std::vector<Point3> out;
    for (const Point3& v : m.verts) out.push_back(v * tm);
    return out;
  }
  // The cache object's output at t, in world space.
  std::vector<Point3> CacheVerts(INode* cacheNode, TimeValue t) {
    auto* obj = static_cast<kvcache::kvCache_obj*>(cacheNode->GetObjectRef());
    obj->UpdateMesh(t);
    const Matrix3 tm = cacheNode->GetObjectTM(t);
    std::vector<Point3> out;
    for (const Point3& v : obj->mesh.verts) out.push_back(v * tm);
    return out;
  }

  // Reads a written file back whole: header, tables, meshes, every sample,
  // and the deformation tables of a version-3 file.
  static void ExpectReadsBackWhole(const std::wstring& path) {
    KestrovTools::kvCacheReader r(path);
    ASSERT_TRUE(r.IsLoaded()) << r.GetError();
    ASSERT_TRUE(r.PreloadAllSamples());
    EXPECT_TRUE(r.AllSamplesLoaded());
    EXPECT_FALSE(r.HasError());
    if (r.GetVersion() == 3) {
      std::vector<int32_t> counts;
      for (const auto& n : r.GetNodeData()->nodes) counts.push_back(n.vertexCount);
      r.Deformation().Open(path, counts);
      EXPECT_TRUE(r.Deformation().HasDeformation());
    }
  }
};

}  // namespace kvtest
