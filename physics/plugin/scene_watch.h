#pragma once
// Keeps the world in step with the scene through the host's notifications: a
// node that leaves the scene takes its body with it, and a reset or a scene
// file replacing the scene takes every body. Built with the extension's
// globals, so it listens from load to unload.
namespace kvbp {

class SceneWatch {
 public:
  SceneWatch();
  ~SceneWatch();
  SceneWatch(const SceneWatch&) = delete;
  SceneWatch& operator=(const SceneWatch&) = delete;
};

}  // namespace kvbp
