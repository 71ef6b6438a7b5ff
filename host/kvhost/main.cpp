// kvhost: the stand-in host program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/kvhost/plugin_loader.h"

namespace {

const char* kHelp =
    "Usage: kvhost [--plugins DIR] [--list] [--help]\n"
    "\n"
    "The stand-in host for the Kestrov plug-ins. It loads every plug-in library\n"
    "found in DIR with the host's start-up sequence (static initialisers, DLL\n"
    "entry, LibVersion check, LibInitialize/LibInit, LibDescription,\n"
    "LibNumberClasses, LibClassDesc) and registers their classes; LibShutdown\n"
    "is called at exit. Libraries built for an unknown host version, lacking an\n"
    "entry point or not loadable are reported with the reason; the others load.\n"
    "\n"
    "Options:\n"
    "  --plugins DIR  directory of plug-in libraries (default: the plugins\n"
    "                 directory beside the kvhost binary's directory)\n"
    "  --list         print one block per loaded library: file, description,\n"
    "                 host version, and each class with its name, category,\n"
    "                 superclass and Class_ID\n"
    "  --help         print this text\n"
    "\n"
    "Exit status: 0 on success, 1 when any library failed to load or an\n"
    "error occurred, 2 on a bad command line.\n";

std::string DefaultPluginDir(const char* argv0) {
  std::string self = argv0;
  auto slash = self.rfind('/');
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/../plugins";
}

}  // namespace

int main(int argc, char** argv) {
  std::string pluginDir = DefaultPluginDir(argv[0]);
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--plugins" && i + 1 < argc) {
      pluginDir = argv[++i];
    } else if (a == "--list") {
      list = true;
    } else {
      std::fprintf(stderr, "kvhost: unknown option '%s' (see kvhost --help)\n", a.c_str());
      return 2;
    }
  }

  int status = 0;
  {
    kvhost::PluginLoader loader;
    if (!loader.LoadDirectory(pluginDir)) status = 1;
    for (const auto& e : loader.Errors()) std::fprintf(stderr, "kvhost: %s: %s\n", e.file.c_str(), e.reason.c_str());
    if (list) std::fputs(kvhost::DescribeLibraries(loader).c_str(), stdout);
  }
  return status;
}
