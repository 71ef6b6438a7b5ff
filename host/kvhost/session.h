#pragma once
// One kvhost session, as the host program and the main job's runner start
// it: the host's own classes registered, message boxes, dialogs and
// frame-buffer windows shown on the listener (see kvhost --help), listener
// output echoed to standard output, plug-ins loaded, one interpreter bound
// to the scene. On the way out the scene is emptied - its objects belong to
// the plug-ins - before the libraries unload.
#include <memory>

#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/script_interp.h"

namespace kvhost {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  PluginLoader& Loader() { return loader_; }
  script::Interpreter& Interp() { return interp_; }

 private:
  [[maybe_unused]] bool started_;  // the host's registrations, made before everything else
  PluginLoader loader_;
  script::Interpreter interp_;
  std::unique_ptr<script::SceneBinding> scene_;
};

}  // namespace kvhost
