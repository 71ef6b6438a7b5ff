// 1,000 box nodes falling onto a slab node for 300 calls of kvbp.simulate
// (kinematic sampling, step and write-back to the scene's nodes, through
// the published interface), beside the same scene stepped by plain Bullet
// code, in alternating rounds; both sides check that every box settled.
// Prints both medians and the median ratio, once for the calls alone and once
// with making the nodes and their bodies counted in.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_scene.h"
#include "host/core/interface.h"
#include "host/core/object.h"
#include "host/mesh/primitives.h"
#include "host/script/fpinterface.h"
#include "physics/engine/shape_builders.h"
#include "physics/plugin/kvbp_interface.h"

// The deliverables name their host year; this program stands for 2017.
int kvbp::KvbpHostYear() { return 2017; }

namespace {

using namespace kvbp::bench;

class BoxObject : public GeomObject {
 public:
  explicit BoxObject(btVector3 half) { BuildBoxMesh(mesh_, 2 * half.x(), 2 * half.y(), 2 * half.z()); }
  Class_ID ClassID() override { return Class_ID(0x6b760002, 0x70687973); }
  Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override {
    needDelete = FALSE;
    return &mesh_;
  }

 private:
  Mesh mesh_;
};

FPInterfaceDesc* Kvbp() { return kv::FindCoreInterface(L"kvbp"); }

void Call(const wchar_t* name, std::vector<FPValue> args) {
  FPValue result;
  FPParams params(std::move(args));
  Kvbp()->Invoke(Kvbp()->FindFunction(name)->ID, result, &params);
}

FPValue Node(INode* n) {
  FPValue v;
  v.Load(TYPE_INODE, n);
  return v;
}

// Box meshes have their pivot at the centre of the base.
INode* MakeBox(btVector3 half, btVector3 centre) {
  INode* node = GetCOREInterface()->CreateObjectNode(new BoxObject(half), L"Box");
  node->SetNodeTM(0, TransMatrix(Point3(centre.x(), centre.y(), centre.z() - half.z())));
  return node;
}

void AddBody(INode* node, const wchar_t* type) {
  Call(L"addrigidbody", {Node(node), FPValue(TYPE_STRING, type), FPValue(TYPE_STRING, L"Box")});
}

// With withSetup the time also counts making the nodes, turning them into
// bodies and taking the scene down again.
void KvbpSimulate(benchmark::State& state, bool withSetup) {
  for (auto _ : state) {
    if (!withSetup) state.PauseTiming();
    // The scene's nodes first, then the script makes them bodies, as the
    // main job does with its fragments.
    std::vector<INode*> nodes = {MakeBox(kGroundHalf, kGroundAt)};
    for (int i = 0; i < kBoxes; ++i) nodes.push_back(MakeBox(btVector3(0.5f, 0.5f, 0.5f), BoxPosition(i)));
    AddBody(nodes[0], L"Static");
    for (int i = 1; i <= kBoxes; ++i) AddBody(nodes[size_t(i)], L"Dynamic");
    const std::vector<FPValue> step = {FPValue(TYPE_FLOAT, kDt), FPValue(TYPE_INT, 0), FPValue(TYPE_INT, 1)};
    if (!withSetup) state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) Call(L"simulate", step);
    state.PauseTiming();
    bool settled = true;
    for (int i = 0; i < kBoxes && settled; ++i)
      settled = IsSettled(nodes[size_t(i + 1)]->GetNodeTM(0).GetTrans().z, BoxPosition(i).z() - 0.5f);
    state.ResumeTiming();
    if (!withSetup) state.PauseTiming();
    Call(L"removeall", {});
    for (INode* n : nodes) GetCOREInterface()->DeleteNode(n, FALSE);
    if (!withSetup) state.ResumeTiming();
    if (!settled) state.SkipWithError("the boxes did not settle");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The peer's boxes get the mass the extension gives them in these units, so
  // both step the very same scene.
  GetCOREInterface()->SetMasterUnitInfo(UNITS_CENTIMETERS, 10.0f);  // one decimetre per unit
  const float boxMass = float(kvbp::VolumeUnit(float(GetCOREInterface()->GetMasterScale(UNITS_INCHES))));
  RegisterAlternating("KvbpSimulate", [](benchmark::State& s) { KvbpSimulate(s, false); }, "PlainBullet",
                      [boxMass](benchmark::State& s) { PlainBullet(s, boxMass); });
  RegisterAlternating("KvbpSceneAndSimulate", [](benchmark::State& s) { KvbpSimulate(s, true); },
                      "PlainBulletSceneAndStep", [boxMass](benchmark::State& s) { PlainBullet(s, boxMass, true); });
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"KvbpSimulate", "PlainBullet", "1000 box nodes, 300 kvbp.simulate calls", "<= 1.2"},
                          {"KvbpSceneAndSimulate", "PlainBulletSceneAndStep",
                           "the same, making the nodes and their bodies (and removing them) included", "<= 1.2"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
