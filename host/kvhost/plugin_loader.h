#pragma once
// Loads plug-in libraries the way the host starts them: loading runs the
// static initialisers, then the DLL entry attaches with the module handle,
// then LibDescription, LibVersion (an unknown host version is refused),
// LibNumberClasses, LibClassDesc for each index, and LibInitialize or
// LibInit where exported; the classes enter the class directory once that
// succeeded. A library refused after its DLL entry attached gets the
// entry's detach before it is unloaded. A library that fails is reported
// with its file name and the reason; the rest load.
//
// The host plays one host version (year) at a time. When several libraries
// offer one class (Class_ID and superclass) or one core interface, as the
// builds of one plug-in for different hosts do, only the build for the year
// played is initialised and registered; without one, the newest build for
// an earlier host, else the oldest for a later one. The others are
// detached and unloaded before their LibInitialize, and listed as built for
// another host. Two libraries offering one class or interface for the same
// year are reported, and the first (by file name) is kept. A library whose
// classes and interfaces nobody else offers loads whatever its year.
#include <memory>
#include <string>
#include <vector>

#include "host/core/classdesc.h"

class FPInterfaceDesc;

namespace kvhost {

// A class as its library described it (kept for the listing after a
// library built for another host is unloaded).
struct OfferedClass {
  std::wstring name, category;
  SClass_ID super = 0;
  Class_ID id;
};

struct LoadedLibrary {
  std::string path;
  std::string file;
  void* dl = nullptr;  // null once unloaded (built for another host)
  HINSTANCE module = nullptr;
  unsigned long version = 0;
  int year = 0;
  std::wstring description;
  std::vector<ClassDesc*> classes;  // registered libraries only
  std::vector<OfferedClass> offered;
  std::vector<FPInterfaceDesc*> interfaces;  // core interfaces its initialisers registered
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

  // The host year played (2013 to 2018); 0, the default, plays the newest
  // year the first set of libraries loaded is built for.
  void SetHostYear(int year) { hostYear_ = year; }
  int HostYear() const { return hostYear_; }

  // Loads every regular file in dir (sorted by name) as one set. Returns
  // false when any failed; a build for another host is no failure.
  bool LoadDirectory(const std::string& dir);
  bool LoadLibrary(const std::string& path);

  // The registered libraries, in loading order.
  const std::vector<std::unique_ptr<LoadedLibrary>>& Libraries() const { return libs_; }
  // The libraries left unregistered as built for another host.
  const std::vector<std::unique_ptr<LoadedLibrary>>& OtherHostLibraries() const { return others_; }
  const std::vector<LoadError>& Errors() const { return errors_; }
  const LoadedLibrary* Find(const std::string& file) const;

 private:
  bool LoadSet(const std::vector<std::string>& paths);
  std::unique_ptr<LoadedLibrary> Open(const std::string& path);
  bool Initialise(std::unique_ptr<LoadedLibrary> lib);
  void Unload(LoadedLibrary& lib);
  bool Fail(const std::string& path, const std::string& reason);
  int hostYear_ = 0;
  std::vector<std::unique_ptr<LoadedLibrary>> libs_;
  std::vector<std::unique_ptr<LoadedLibrary>> others_;
  std::vector<LoadError> errors_;
};

// The listing `kvhost --list` prints: the year played, then a block per
// registered library and one per library built for another host.
std::string DescribeLibraries(const PluginLoader& loader);
// The rest of that listing: each published interface registered (core or
// mixin) with its id and its numbers of functions and properties.
std::string DescribeInterfaces();

}  // namespace kvhost
