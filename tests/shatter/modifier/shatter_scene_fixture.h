#pragma once
// A scene with one node: a box mesh with a shatter modifier on its stack.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/mesh/primitives.h"
#include "host/mesh/triobject.h"
#include "host/win/keys.h"
#include "host/win/process.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_strings.h"

namespace kvtest {

// The WM_COMMANDs a rollout window made with RecordingProc received: how the
// stages press and release their go buttons.
struct SentCommand {
  WPARAM wParam;
  LPARAM lParam;
};
inline std::vector<SentCommand> g_sent;

inline INT_PTR CALLBACK RecordingProc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_sent.push_back({wp, lp});
  return TRUE;
}

// The two identical release commands of one go button, and nothing else.
inline bool ButtonReleased(int controlId) {
  if (g_sent.size() != 2) return false;
  for (const SentCommand& s : g_sent)
    if (s.wParam != WPARAM(controlId) || s.lParam != 1623) return false;
  return true;
}

// The last temporary prompt shown, or null.
inline const PromptEvent* LastTempPrompt(Interface* ip) {
  const PromptEvent* last = nullptr;
  for (const PromptEvent& e : ip->PromptHistory())
    if (e.kind == PromptEvent::Temp) last = &e;
  return last;
}

// Replaces the object's mesh with a box from lo to hi.
inline void SetBoxMesh(TriObject* tri, const Point3& lo, const Point3& hi) {
  const Point3 size = hi - lo;
  BuildBoxMesh(tri->mesh, size.y, size.x, size.z);  // length runs along y
  const Point3 shift = lo + Point3(size.x * 0.5f, size.y * 0.5f, 0.0f);
  for (Point3& v : tri->mesh.verts) v += shift;
}

struct ShatterScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(shatter::ShatterStringTable());
  TriObject* base = CreateNewTriObject();
  IDerivedObject* dobj = CreateDerivedObject(base);
  shatter::KestrovShatter* mod = new shatter::KestrovShatter();
  INode* node = nullptr;

  ShatterScene() {
    shatter::SetModuleInstance(module);
    SetBoxMesh(base, Point3(0, 0, 0), Point3(100, 50, 20));
    node = ip->CreateObjectNode(dobj);
    dobj->AddModifier(mod);
    theHold.Reset();
    kv::ResetKeys();
  }
  ~ShatterScene() override {
    kv::ResetKeys();
    theHold.Reset();
    ip->ResetScene();
    shatter::SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }
  void Evaluate(TimeValue t = 0) {
    dobj->InvalidateFrom(0);
    node->EvalWorldState(t);
  }
  shatter::ShatterModData* Data() { return shatter::ShatterDataOf(dobj->GetModContext(0)); }
  int Int(int id) { return mod->PeekIntParam(ParamID(id), 0); }
  void Set(int id, int v) { mod->pblock->SetValue(ParamID(id), 0, v); }
  Matrix3 GizmoAt(int ref) {
    Matrix3 m;
    Interval v = FOREVER;
    mod->Gizmo(ref)->GetValue(0, &m, v, CTRL_RELATIVE);
    return m;
  }
};

}  // namespace kvtest
