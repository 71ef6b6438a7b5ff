#pragma once
// The scene's nodes as triangle meshes: what OBJ export and viewport
// pictures see. A node counts when its evaluated object (after its
// modifiers, at time t) converts to a triangle mesh.
#include <string>
#include <vector>

#include "host/core/interface.h"
#include "host/core/polyshape.h"
#include "host/kvhost/obj_io.h"

struct SceneMesh {
  INode* node = nullptr;
  std::string name;  // UTF-8
  Mesh mesh;         // in world space
};

// Every visible geometric node of the scene, depth first in child order.
std::vector<SceneMesh> CollectSceneMeshes(Interface& ip, TimeValue t, bool includeHidden = false);

struct SceneShape {
  INode* node = nullptr;
  std::string name;  // UTF-8
  PolyShape shape;   // in world space
};

// Every visible shape node of the scene (its evaluated object a shape) as
// polylines, depth first in child order.
std::vector<SceneShape> CollectSceneShapes(Interface& ip, TimeValue t, bool includeHidden = false);

// Writes every node's (or every selected node's) evaluated world-space mesh,
// one OBJ group per node, hidden nodes included; shape nodes are written as
// polylines (l records).
bool ExportSceneObj(Interface& ip, const std::string& path, TimeValue t, std::string* error = nullptr,
                    bool selectedOnly = false);
// Makes one mesh node per OBJ group (named after the group, made unique);
// returns the nodes made. False (and nothing made) when the file is bad.
bool ImportSceneObj(Interface& ip, const std::string& path, std::vector<INode*>* made = nullptr,
                    std::string* error = nullptr);
