#pragma once
// Loads plug-in libraries the way the host starts them: loading runs the
// static initialisers, then the DLL entry attaches with the module handle,
// then LibDescription, LibVersion (an unknown host version is refused),
// LibNumberClasses, LibClassDesc for each index, and LibInitialize or
// LibInit where exported; the classes enter the class directory once that
// succeeded. A library refused after its DLL entry attached gets the
// entry's detach before it is unloaded. A library that fails is reported
// with its file name and the reason; the rest load.
#include <memory>
#include <string>
#include <vector>

#include "host/core/classdesc.h"

namespace kvhost {

struct LoadedLibrary {
  std::string path;
  std::string file;
  void* dl = nullptr;
  HINSTANCE module = nullptr;
  unsigned long version = 0;
  std::wstring description;
  std::vector<ClassDesc*> classes;
  bool hasShutdown = false;
};

struct LoadError {
  std::string file;
  std::string reason;
};

class PluginLoader {
 public:
  PluginLoader() = default;
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;
  // Calls LibShutdown and the DLL entry's detach, then unloads, in reverse order.
  ~PluginLoader();

  // Loads every regular file in dir (sorted by name). Returns false when any failed.
  bool LoadDirectory(const std::string& dir);
  bool LoadLibrary(const std::string& path);

  const std::vector<std::unique_ptr<LoadedLibrary>>& Libraries() const { return libs_; }
  const std::vector<LoadError>& Errors() const { return errors_; }
  const LoadedLibrary* Find(const std::string& file) const;

 private:
  bool Fail(const std::string& path, const std::string& reason);
  std::vector<std::unique_ptr<LoadedLibrary>> libs_;
  std::vector<LoadError> errors_;
};

// The listing `kvhost --list` prints.
std::string DescribeLibraries(const PluginLoader& loader);

}  // namespace kvhost
