#pragma once
// A scene with one bomb on a node, the module's resources bound, and top
// views of a given width for the bomb's drawing and creation tests.
#include <gtest/gtest.h>

#include "bomb/object/bomb_ids.h"
#include "bomb/object/bomb_strings.h"
#include "bomb/object/kv_bomb_obj.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/gfx/viewexp.h"

namespace bombtest {

struct BombScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(bomb::BombResources());
  bomb::kvBomb_obj* bomb = nullptr;
  INode* node = nullptr;

  BombScene() {
    bomb::SetModuleInstance(module);
    bomb = new bomb::kvBomb_obj();
    node = ip->CreateObjectNode(bomb);
    theHold.Reset();
  }
  ~BombScene() override {
    ip->EndEditing();
    theHold.Reset();
    ip->ResetScene();
    bomb::SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }
  IParamBlock2* pb() { return bomb->pblock; }
};

// A top view 400 pixels square showing width world units across, centred
// on the origin.
inline ViewExp TopView(float width = 200.f) {
  PictureCamera c;
  NamedViewCamera(L"top", Box3(Point3(-10, -10, 0), Point3(10, 10, 0)), 400, 400, c);
  c.orthoWidth = width;
  return ViewExp(c, 400, 400, L"top");
}

}  // namespace bombtest
