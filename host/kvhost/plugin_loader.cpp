#include "host/kvhost/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/core/classdirectory.h"
#include "host/core/plugin.h"

namespace kvhost {
namespace {

using DescFn = const MCHAR* (*)();
using CountFn = int (*)();
using ClassFn = ClassDesc* (*)(int);
using VersionFn = ULONG (*)();
using InitFn = int (*)();
using VoidFn = void (*)();
using EntryFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
using ResFn = const KvResourceTable* (*)();

template <typename F>
F Sym(void* dl, const char* name) {
  return reinterpret_cast<F>(dlsym(dl, name));
}

std::string Hex(unsigned long v) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%08lX", v);
  return b;
}

}  // namespace

PluginLoader::~PluginLoader() {
  for (auto it = libs_.rbegin(); it != libs_.rend(); ++it) {
    LoadedLibrary& lib = **it;
    for (ClassDesc* cd : lib.classes) ClassDirectory::Instance().Remove(cd);
    if (lib.hasShutdown) Sym<InitFn>(lib.dl, "LibShutdown")();
    if (auto entry = Sym<EntryFn>(lib.dl, "DllMain")) entry(lib.module, DLL_PROCESS_DETACH, nullptr);
    dlclose(lib.dl);
    kv::DestroyModuleHandle(lib.module);
  }
}

bool PluginLoader::Fail(const std::string& path, const std::string& reason) {
  errors_.push_back({std::filesystem::path(path).filename().string(), reason});
  return false;
}

bool PluginLoader::LoadDirectory(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  if (ec) return Fail(dir, "cannot read the plug-in directory: " + ec.message());
  std::sort(files.begin(), files.end());
  bool ok = true;
  for (const auto& f : files) ok = LoadLibrary(f) && ok;
  return ok;
}

bool PluginLoader::LoadLibrary(const std::string& path) {
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* e = dlerror();
    return Fail(path, std::string("not a loadable library (") + (e ? e : "unknown") + ")");
  }
  auto desc = Sym<DescFn>(dl, "LibDescription");
  auto count = Sym<CountFn>(dl, "LibNumberClasses");
  auto classDesc = Sym<ClassFn>(dl, "LibClassDesc");
  auto version = Sym<VersionFn>(dl, "LibVersion");
  const char* missing = !desc ? "LibDescription" : !count ? "LibNumberClasses" : !classDesc ? "LibClassDesc"
                        : !version ? "LibVersion" : nullptr;
  if (missing) {
    dlclose(dl);
    return Fail(path, std::string("missing entry point ") + missing);
  }

  // dlopen ran the static initialisers; the DLL entry comes next, so the
  // module handle is set before any exported function runs.
  auto lib = std::make_unique<LoadedLibrary>();
  lib->path = path;
  lib->file = std::filesystem::path(path).filename().string();
  lib->dl = dl;
  auto res = Sym<ResFn>(dl, "KvModuleResources");
  lib->module = kv::CreateModuleHandle(res ? res() : nullptr, path);
  auto entry = Sym<EntryFn>(dl, "DllMain");
  auto unload = [&](bool detach, const std::string& reason) {
    if (detach && entry) entry(lib->module, DLL_PROCESS_DETACH, nullptr);
    dlclose(dl);
    kv::DestroyModuleHandle(lib->module);
    return Fail(path, reason);
  };
  // A malformed resource table would fail later, when a rollout opens;
  // the module is refused now, before its entry runs.
  if (std::string bad; !kv::ValidateResources(kv::ModuleResources(lib->module), bad))
    return unload(false, "bad resources: " + bad);
  if (entry && !entry(lib->module, DLL_PROCESS_ATTACH, nullptr)) return unload(false, "the DLL entry refused to attach");
  const MCHAR* d = desc();
  lib->description = d ? d : L"";
  lib->version = version();
  if (KvSdkYearOf(lib->version) == 0) return unload(true, "unsupported host version " + Hex(lib->version));
  int n = count();
  for (int i = 0; i < n; ++i)
    if (ClassDesc* cd = classDesc(i)) lib->classes.push_back(cd);
  // The classes are registered only once the library has initialised.
  if (auto init = Sym<InitFn>(dl, "LibInitialize")) {
    if (!init()) return unload(true, "LibInitialize failed");
  } else if (auto init2 = Sym<VoidFn>(dl, "LibInit")) {
    init2();
  }
  lib->hasShutdown = Sym<InitFn>(dl, "LibShutdown") != nullptr;
  for (ClassDesc* cd : lib->classes) ClassDirectory::Instance().Add(cd);
  libs_.push_back(std::move(lib));
  return true;
}

const LoadedLibrary* PluginLoader::Find(const std::string& file) const {
  for (const auto& l : libs_)
    if (l->file == file) return l.get();
  return nullptr;
}

std::string DescribeLibraries(const PluginLoader& loader) {
  std::string out;
  char line[512];
  for (const auto& lib : loader.Libraries()) {
    std::snprintf(line, sizeof line, "%s\n  description: %s\n  version: %s (host %d)\n  classes: %zu\n",
                  lib->file.c_str(), kv::ToUTF8(lib->description).c_str(), Hex(lib->version).c_str(),
                  KvSdkYearOf(lib->version), lib->classes.size());
    out += line;
    for (ClassDesc* cd : lib->classes) {
      Class_ID id = cd->ClassID();
      std::snprintf(line, sizeof line,
                    "  class: %s\n    category: %s\n    superclass: %s (0x%lX)\n    class id: Class_ID(0x%08lx, 0x%08lx)\n",
                    kv::ToUTF8(cd->ClassName() ? cd->ClassName() : L"").c_str(),
                    kv::ToUTF8(cd->Category() ? cd->Category() : L"").c_str(), SuperClassName(cd->SuperClassID()),
                    cd->SuperClassID(), id.PartA(), id.PartB());
      out += line;
    }
  }
  return out;
}

}  // namespace kvhost
