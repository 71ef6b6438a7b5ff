/*
 * Brings shared libraries into the host in two passes. The first opens each one as far as its
 * class descriptors; the second settles which library gets each contested class or interface, then
 * initialises the winners and unloads the rest. Libraries registered by an earlier call claim
 * their offers first, so a later set cannot displace them. The loader keeps registered libraries,
 * unloaded builds for other years and failure texts in three lists, and two functions turn the
 * result into a printed listing.
 */
#include "host/kvhost/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "host/core/classdirectory.h"
#include "host/core/plugin.h"
#include "host/script/fpinterface.h"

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

// Gives null for a name the library does not export, which is how optional entry points are
// detected. The cast is unchecked, so F has to match the exported signature.
template <typename F>
F Sym(void* dl, const char* name) {
  return reinterpret_cast<F>(dlsym(dl, name));
}

std::string Hex(unsigned long v) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%08lX", v);
  return b;
}

// Open calls this before and after dlopen; the difference is what the library's static
// initialisers registered.
std::vector<FPInterfaceDesc*> CoreInterfaces() {
  std::vector<FPInterfaceDesc*> out;
  for (int i = 0; i < NumCOREInterfaces(); ++i)
    if (FPInterface* f = GetCOREInterfaceAt(i)) out.push_back(f->GetDesc());
  return out;
}

// What a library offers the host, one text per class and core interface;
// two libraries with a text in common are builds of one plug-in.
std::vector<std::string> Offers(const LoadedLibrary& lib) {
  std::vector<std::string> out;
  char b[128];
  // The superclass is part of the text, so one Class_ID under two superclasses makes two separate
  // offers.
  for (const OfferedClass& c : lib.offered) {
    std::snprintf(b, sizeof b, "class Class_ID(0x%08lx, 0x%08lx), superclass 0x%lx", c.id.PartA(), c.id.PartB(),
                  c.super);
    out.push_back(b);
  }
  // Reads descriptors through live pointers, so a library's offers have to be taken before Unload
  // clears them.
  for (FPInterfaceDesc* d : lib.interfaces) {
    std::snprintf(b, sizeof b, "interface Interface_ID(0x%08lx, 0x%08lx)", d->ID.PartA(), d->ID.PartB());
    out.push_back(b);
  }
  return out;
}

// The order in which builds are preferred for the year played: its own
// build, then the newest for an earlier host, then the oldest for a later one.
std::pair<int, int> Preference(int year, int played) {
  // The lower pair wins. With 2016 played, 2016 gives {0, 0}, 2015 gives {1, 1}, 2013 gives {1, 3}
  // and 2017 gives {2, 1}, which is also their order of preference.
  if (year == played) return {0, 0};
  return year < played ? std::pair{1, played - year} : std::pair{2, year - played};
}

}  // namespace

PluginLoader::~PluginLoader() {
  for (auto it = libs_.rbegin(); it != libs_.rend(); ++it) {
    LoadedLibrary& lib = **it;
    // The descriptors leave the directory before the library shuts down, so the directory holds no
    // pointer to them once the code is unmapped.
    for (ClassDesc* cd : lib.classes) ClassDirectory::Instance().Remove(cd);
    if (lib.hasShutdown) Sym<InitFn>(lib.dl, "LibShutdown")();
    Unload(lib);
  }
}

// Returns false so that a caller can record and return in one statement. Only the file name is
// kept, not the full path.
bool PluginLoader::Fail(const std::string& path, const std::string& reason) {
  errors_.push_back({std::filesystem::path(path).filename().string(), reason});
  return false;
}

void PluginLoader::Unload(LoadedLibrary& lib) {
  // A null dl marks a library already unloaded, so a second call does nothing.
  if (!lib.dl) return;
  // Sends the detach, so this function is only for libraries whose attach succeeded; Open closes
  // earlier failures by hand. The module handle must still exist during this call and is destroyed
  // after dlclose.
  if (auto entry = Sym<EntryFn>(lib.dl, "DllMain")) entry(lib.module, DLL_PROCESS_DETACH, nullptr);
  // These pointers came from the library and would dangle after dlclose. The offered list stays
  // for the listing.
  lib.classes.clear();
  lib.interfaces.clear();
  dlclose(lib.dl);
  lib.dl = nullptr;
  kv::DestroyModuleHandle(lib.module);
  lib.module = nullptr;
}

bool PluginLoader::LoadDirectory(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  if (ec) return Fail(dir, "cannot read the plug-in directory: " + ec.message());
  // Directory iteration has no fixed order. Sorting settles the start-up order, and which of two
  // duplicates for the same year is kept.
  std::sort(files.begin(), files.end());
  return LoadSet(files);
}

// A set of one competes only with libraries already registered. If no year is set yet, this
// library's year becomes the one played.
bool PluginLoader::LoadLibrary(const std::string& path) { return LoadSet({path}); }

// Runs a library's start-up up to its class descriptors; null (and the
// failure recorded) when it is refused.
std::unique_ptr<LoadedLibrary> PluginLoader::Open(const std::string& path) {
  // Must be taken before dlopen, because static initialisers run inside that call.
  const std::vector<FPInterfaceDesc*> before = CoreInterfaces();
  // RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_LOCAL keeps
  // the library's symbols from resolving those of later ones, which matters as builds of one
  // plug-in export the same names.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* e = dlerror();
    Fail(path, std::string("not a loadable library (") + (e ? e : "unknown") + ")");
    return nullptr;
  }
  auto desc = Sym<DescFn>(dl, "LibDescription");
  auto count = Sym<CountFn>(dl, "LibNumberClasses");
  auto classDesc = Sym<ClassFn>(dl, "LibClassDesc");
  auto version = Sym<VersionFn>(dl, "LibVersion");
  // These four exports are required, and the first one absent is named. DllMain,
  // KvModuleResources, LibInitialize, LibInit and LibShutdown are optional.
  const char* missing = !desc ? "LibDescription" : !count ? "LibNumberClasses" : !classDesc ? "LibClassDesc"
                        : !version ? "LibVersion" : nullptr;
  if (missing) {
    dlclose(dl);
    Fail(path, std::string("missing entry point ") + missing);
    return nullptr;
  }

  // dlopen ran the static initialisers; the DLL entry comes next, so the
  // module handle is set before any exported function runs.
  auto lib = std::make_unique<LoadedLibrary>();
  lib->path = path;
  lib->file = std::filesystem::path(path).filename().string();
  lib->dl = dl;
  for (FPInterfaceDesc* d : CoreInterfaces())
    if (std::find(before.begin(), before.end(), d) == before.end()) lib->interfaces.push_back(d);
  auto res = Sym<ResFn>(dl, "KvModuleResources");
  lib->module = kv::CreateModuleHandle(res ? res() : nullptr, path);
  auto entry = Sym<EntryFn>(dl, "DllMain");
  // A malformed resource table would fail later, when a rollout opens;
  // the module is refused now, before its entry runs.
  if (std::string bad; !kv::ValidateResources(kv::ModuleResources(lib->module), bad)) {
    // Closed by hand, not through Unload, because the DLL entry has not attached and must not be
    // sent a detach.
    dlclose(dl);
    kv::DestroyModuleHandle(lib->module);
    Fail(path, "bad resources: " + bad);
    return nullptr;
  }
  if (entry && !entry(lib->module, DLL_PROCESS_ATTACH, nullptr)) {
    // An entry that refused to attach gets no detach either.
    dlclose(dl);
    kv::DestroyModuleHandle(lib->module);
    Fail(path, "the DLL entry refused to attach");
    return nullptr;
  }
  const MCHAR* d = desc();
  lib->description = d ? d : L"";
  lib->version = version();
  lib->year = KvSdkYearOf(lib->version);
  if (lib->year == 0) {
    // From here on the entry has attached, so refusal goes through Unload.
    Unload(*lib);
    Fail(path, "unsupported host version " + Hex(lib->version));
    return nullptr;
  }
  int n = count();
  // A null descriptor is skipped, so the library may end up with fewer classes than it counted.
  for (int i = 0; i < n; ++i)
    if (ClassDesc* cd = classDesc(i)) {
      lib->classes.push_back(cd);
      // Name, category and ids are recorded while the library is loaded, so they can still be
      // listed after it is gone.
      lib->offered.push_back({cd->ClassName() ? cd->ClassName() : L"", cd->Category() ? cd->Category() : L"",
                              cd->SuperClassID(), cd->ClassID()});
    }
  return lib;
}

// The classes are registered only once the library has initialised.
bool PluginLoader::Initialise(std::unique_ptr<LoadedLibrary> lib) {
  // LibInit has no result to test and is tried only where LibInitialize is not exported.
  if (auto init = Sym<InitFn>(lib->dl, "LibInitialize")) {
    if (!init()) {
      // The classes are not in the directory yet, so unloading is the only clean-up. lib itself
      // lives until the return, which keeps its path valid for the message.
      Unload(*lib);
      return Fail(lib->path, "LibInitialize failed");
    }
  } else if (auto init2 = Sym<VoidFn>(lib->dl, "LibInit")) {
    init2();
  }
  lib->hasShutdown = Sym<InitFn>(lib->dl, "LibShutdown") != nullptr;
  for (ClassDesc* cd : lib->classes) ClassDirectory::Instance().Add(cd);
  // The order of this list is the order of initialisation, which the destructor runs backwards.
  libs_.push_back(std::move(lib));
  return true;
}

// One library's failure turns the result false but does not stop the others.
bool PluginLoader::LoadSet(const std::vector<std::string>& paths) {
  bool ok = true;
  std::vector<std::unique_ptr<LoadedLibrary>> opened;
  for (const std::string& p : paths) {
    if (auto lib = Open(p)) opened.push_back(std::move(lib));
    else ok = false;
  }
  // Chosen once, from the first set that opens a library, and kept for later calls.
  if (hostYear_ == 0)
    for (const auto& lib : opened) hostYear_ = std::max(hostYear_, lib->year);

  // Each offer goes to the most preferred library making it; libraries
  // registered by an earlier call keep theirs.
  std::map<std::string, const LoadedLibrary*> owner;
  for (const auto& lib : libs_)
    for (const std::string& o : Offers(*lib)) owner.emplace(o, lib.get());
  std::vector<LoadedLibrary*> order;
  for (const auto& lib : opened) order.push_back(lib.get());
  // The sort is stable, so builds for the same year stay in path order and the first of them wins.
  std::stable_sort(order.begin(), order.end(), [&](const LoadedLibrary* a, const LoadedLibrary* b) {
    return Preference(a->year, hostYear_) < Preference(b->year, hostYear_);
  });
  enum class Fate { Duplicate, OtherHost, Keep };
  std::map<const LoadedLibrary*, Fate> fate;
  for (LoadedLibrary* lib : order) {
    const std::vector<std::string> offers = Offers(*lib);
    const LoadedLibrary* rival = nullptr;
    std::string contested;
    // One contested offer is enough to decide the fate of the whole library.
    for (const std::string& o : offers)
      if (auto it = owner.find(o); it != owner.end()) {
        rival = it->second;
        contested = o;
        break;
      }
    if (rival && rival->year == lib->year) {
      // Fail stands on the left of && so that it runs even when ok is already false. The substr
      // drops the leading word "class " or "interface " from the offer text.
      ok = Fail(lib->path, "offers " + contested.substr(contested.find(' ') + 1) + " for host " +
                               std::to_string(lib->year) + " as " + rival->file + " does; " + rival->file +
                               " is kept") && ok;
      fate[lib] = Fate::Duplicate;
    } else if (rival) {
      fate[lib] = Fate::OtherHost;
    } else {
      // Only a kept library claims its offers, so one that lost does not block others with the
      // rest of its classes.
      for (const std::string& o : offers) owner.emplace(o, lib);
      fate[lib] = Fate::Keep;
    }
  }
  // Walks the libraries in path order, not in order of preference. All fates are settled before
  // the first LibInitialize runs, and a failure there does not bring a rival back.
  for (auto& lib : opened) {
    const Fate f = fate[lib.get()];
    if (f == Fate::Keep) {
      ok = Initialise(std::move(lib)) && ok;
      continue;
    }
    Unload(*lib);
    // A duplicate is not listed; its record goes away with the opened list.
    if (f == Fate::OtherHost) others_.push_back(std::move(lib));
  }
  return ok;
}

// Searches registered libraries only, so a build for another host is not found here even though it
// is listed.
const LoadedLibrary* PluginLoader::Find(const std::string& file) const {
  for (const auto& l : libs_)
    if (l->file == file) return l.get();
  return nullptr;
}

// Reads only values stored in the records, so it also works for libraries whose code is no longer
// loaded. snprintf cuts an overlong entry at the buffer's end.
std::string DescribeLibraries(const PluginLoader& loader) {
  std::string out = "host: " + std::to_string(loader.HostYear()) + "\n";
  char line[512];
  auto describe = [&](const LoadedLibrary& lib, bool registered) {
    std::snprintf(line, sizeof line, "%s\n  description: %s\n  version: %s (host %d)\n", lib.file.c_str(),
                  kv::ToUTF8(lib.description).c_str(), Hex(lib.version).c_str(), lib.year);
    out += line;
    if (!registered) out += "  not registered: built for another host\n";
    out += "  classes: " + std::to_string(lib.offered.size()) + "\n";
    for (const OfferedClass& c : lib.offered) {
      std::snprintf(line, sizeof line,
                    "  class: %s\n    category: %s\n    superclass: %s (0x%lX)\n    class id: Class_ID(0x%08lx, 0x%08lx)\n",
                    kv::ToUTF8(c.name).c_str(), kv::ToUTF8(c.category).c_str(), SuperClassName(c.super), c.super,
                    c.id.PartA(), c.id.PartB());
      out += line;
    }
  };
  for (const auto& lib : loader.Libraries()) describe(*lib, true);
  for (const auto& lib : loader.OtherHostLibraries()) describe(*lib, false);
  return out;
}

// Goes through live descriptors, core interfaces first and mixins after, so it describes what is
// registered at the moment of the call.
std::string DescribeInterfaces() {
  std::vector<FPInterfaceDesc*> all;
  for (int i = 0; i < NumCOREInterfaces(); ++i)
    if (FPInterface* f = GetCOREInterfaceAt(i)) all.push_back(f->GetDesc());
  for (FPInterfaceDesc* d : kv::MixinDescriptors(nullptr)) all.push_back(d);
  std::string out;
  char line[256];
  for (FPInterfaceDesc* d : all) {
    std::snprintf(line, sizeof line,
                  "interface: %s (%s)\n  id: Interface_ID(0x%08lx, 0x%08lx)\n  functions: %d\n  properties: %d\n",
                  kv::ToUTF8(d->internal_name.str()).c_str(), (d->flags & FP_MIXIN) ? "mixin" : "core", d->ID.PartA(),
                  d->ID.PartB(), d->NumFunctions(), int(d->props.size()));
    out += line;
  }
  return out;
}

}  // namespace kvhost
