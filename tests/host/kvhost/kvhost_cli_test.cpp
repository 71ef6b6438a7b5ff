// kvhost as a user runs it: loading a plug-in directory, listing, running
// snippets and script files, and the exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/run_program.h"

namespace fs = std::filesystem;

namespace {

// The status starts at -1, so a result that was never filled in cannot pass for a successful run.
struct RunResult {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a test that compares contents must
// first make sure the file was there.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Gives each test its own directory with a plugins folder inside, and runs the real program on it.
// Output goes to out.txt and err.txt in that directory and is replaced by the next run, so results
// carry their own copies of the text.
class KvhostCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs apart; the directory is cleared first
    // in case an earlier process with the same id left one behind.
    dir_ = fs::temp_directory_path() / ("kvhost_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "plugins");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file name is kept because the listing and the error messages checked below contain it.
  // Adding the same file twice throws, since copy_file does not overwrite by default.
  void AddPlugin(const char* path) { fs::copy_file(path, dir_ / "plugins" / fs::path(path).filename()); }

  // Runs kvhost with the arguments, without a shell, stdout and stderr to files.
  RunResult Kvhost(std::vector<std::string> args) {
    const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    RunResult r;
    r.status = kvtest::RunProgram(KVHOST_BIN, std::move(args), out, err);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  std::string Plugins() const { return (dir_ / "plugins").string(); }
  // Runs kvhost with its files limited to `blocks` (as a full disk or a
  // quota limits them): a write past the limit fails instead of signalling.
  RunResult LimitedKvhost(int blocks, std::vector<std::string> args) {
    // After -c and the script, the shell takes KVHOST_BIN as $0 and the rest as "$@", so arguments
    // pass through unsplit. The ignored XFSZ signal stays ignored across exec, which turns a write
    // past the limit into an ordinary error. Because exec replaces the shell, the status is that
    // of kvhost itself. The limit holds for the captured output files as well.
    args.insert(args.begin(), {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                               KVHOST_BIN});
    const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    RunResult r;
    r.status = kvtest::RunProgram("/bin/sh", std::move(args), out, err);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }

  fs::path dir_;
};

TEST_F(KvhostCli, ListShowsGoodLibrariesAndReportsTheOthers) {
  AddPlugin(FIXTURE_PLUGIN);
  AddPlugin(FIXTURE_BAD_PLUGIN);
  AddPlugin(FIXTURE_BAD_DIALOG_PLUGIN);
  std::ofstream(dir_ / "plugins" / "notes.txt") << "not a library\n";
  RunResult r = Kvhost({"--plugins", Plugins(), "--list"});
  // One refused file is enough for status 1, even though the good library is still listed in full.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("KVFixture_2018_x64.dlm"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("class: KVFixture"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Class_ID(0x1234abcd, 0x0badf00d)"), std::string::npos) << r.out;
  // Refused libraries appear on standard error and must stay out of the listing.
  EXPECT_EQ(r.out.find("KVFixtureBadVersion"), std::string::npos);
  EXPECT_NE(r.err.find("KVFixtureBadVersion.dlm: unsupported host version 0x12345678"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("notes.txt: not a loadable library"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("KVFixtureBadDialog.dlm: bad resources: dialog 101: control 1005 has the unknown kind "
                       "\"Slider\""),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("KVFixtureBadDialog"), std::string::npos);
}

// The fixture logs its entry points as they are called: static
// initialisers, the DLL entry, then the exports; a library refused by its
// LibVersion is detached before it unloads.
TEST_F(KvhostCli, PluginEntryPointsAreCalledInTheHostsStartUpOrder) {
  struct Case {
    const char* plugin;
    const char* calls;
  };
  // The logs are compared whole, so an extra, missing or reordered call fails. The refused library
  // gets neither LibInitialize nor LibShutdown, but its DllMain detach still has to come before
  // the static exit.
  std::vector<Case> cases = {
      {FIXTURE_PLUGIN,
       "static init\nDllMain attach\nLibDescription\nLibVersion with module handle\nLibNumberClasses\n"
       "LibClassDesc 0\nLibInitialize\nLibShutdown\nDllMain detach\nstatic exit\n"},
      {FIXTURE_BAD_PLUGIN,
       "static init\nDllMain attach\nLibDescription\nLibVersion with module handle\nDllMain detach\nstatic exit\n"},
  };
  fs::path log = dir_ / "calls.txt";
  ::setenv("KV_FIXTURE_CALL_LOG", log.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    // The folder and the log are both cleared, so that what is read back comes from one library in
    // one run.
    fs::remove_all(dir_ / "plugins");
    fs::create_directories(dir_ / "plugins");
    fs::remove(log);
    AddPlugin(c.plugin);
    Kvhost({"--plugins", Plugins()});
    EXPECT_EQ(Slurp(log), c.calls);
  }
  ::unsetenv("KV_FIXTURE_CALL_LOG");
}

// The block of the listing that describes one library file.
std::string LibraryBlock(const std::string& listing, const std::string& file) {
  // The newline in the search makes the name match only at the end of a line, not where more text
  // follows it.
  const size_t at = listing.find(file + "\n");
  if (at == std::string::npos) return "";
  size_t end = at;
  // Moves from one line end to the next while the following line starts with a space, since
  // indented lines belong to the library above them. The block stops before the first unindented
  // line or at the end of the listing, without its last newline.
  do end = listing.find('\n', end + 1);
  while (end != std::string::npos && end + 1 < listing.size() && listing[end + 1] == ' ');
  return listing.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Two builds of one class for different hosts: only the build for the year
// played is registered; without one, the newest for an earlier host.
TEST_F(KvhostCli, OneHostYearIsPlayedAtATime) {
  AddPlugin(FIXTURE_2013_PLUGIN);
  AddPlugin(FIXTURE_PLUGIN);
  struct Case {
    std::vector<std::string> host;
    const char* played;
    const char* registered;
    const char* other;
  };
  // There is no 2016 build, so that host falls back to 2013; the 2018 build is too new for it.
  // Without --host the year is 2018.
  const Case cases[] = {
      {{}, "host: 2018\n", "KVFixture_2018_x64.dlm", "KVFixture_2013_x64.dlm"},
      {{"--host", "2013"}, "host: 2013\n", "KVFixture_2013_x64.dlm", "KVFixture_2018_x64.dlm"},
      {{"--host", "2016"}, "host: 2016\n", "KVFixture_2013_x64.dlm", "KVFixture_2018_x64.dlm"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--plugins", Plugins(), "--list"};
    args.insert(args.end(), c.host.begin(), c.host.end());
    RunResult r = Kvhost(args);
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 looks only at the start, so the host line must be the first thing
    // printed.
    EXPECT_EQ(r.out.rfind(c.played, 0), 0u);
    const std::string registered = LibraryBlock(r.out, c.registered), other = LibraryBlock(r.out, c.other);
    EXPECT_NE(registered.find("class: KVFixture"), std::string::npos);
    EXPECT_EQ(registered.find("not registered"), std::string::npos);
    // The build for the other year is still listed with its class, but marked as not registered,
    // and does not count as an error.
    EXPECT_NE(other.find("not registered: built for another host"), std::string::npos);
    EXPECT_NE(other.find("class: KVFixture"), std::string::npos);
  }
  // A year outside the supported ones, a short form and plain text are all refused with the usage
  // status 2 instead of 1.
  for (const char* bad : {"2019", "18", "x"}) EXPECT_EQ(Kvhost({"--host", bad}).status, 2) << bad;
}

// Two libraries offering one class for the same host: reported, the first kept.
TEST_F(KvhostCli, OneClassFromTwoLibrariesForOneHostIsReported) {
  AddPlugin(FIXTURE_PLUGIN);
  AddPlugin(FIXTURE_TWIN_PLUGIN);
  RunResult r = Kvhost({"--plugins", Plugins(), "--list"});
  // Unlike two builds for different years, two for the same year are a conflict and change the
  // exit status.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("KVFixture_2018_x64_twin.dlm: offers Class_ID(0x1234abcd, 0x0badf00d), superclass 0x10 for "
                       "host 2018 as KVFixture_2018_x64.dlm does; KVFixture_2018_x64.dlm is kept"),
            std::string::npos)
      << r.err;
  EXPECT_NE(LibraryBlock(r.out, "KVFixture_2018_x64.dlm").find("class: KVFixture"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("_twin"), std::string::npos) << r.out;
}

// The build's plug-in folder holds all five shatter builds: the class is
// the one of the year played (only the 2018 build has fragment_type).
TEST_F(KvhostCli, ShatterClassIsTheBuildOfTheHostPlayed) {
  // The snippet serves both runs: where the property exists it prints true, and where it does not,
  // reading it raises the error that ends the run.
  const std::string read = "print ((KestrovShatter()).fragment_type != undefined)";
  RunResult newest = Kvhost({"--plugins", KV_PLUGIN_DIR, "-e", read});
  EXPECT_EQ(newest.status, 0) << newest.out << newest.err;
  EXPECT_EQ(newest.out, "true\n");
  RunResult old = Kvhost({"--plugins", KV_PLUGIN_DIR, "--host", "2013", "-e", read});
  EXPECT_EQ(old.status, 1);
  // Script errors are printed by the listener, so they are looked for on standard output and not
  // on standard error.
  EXPECT_NE(old.out.find("Unknown property: \"fragment_type\""), std::string::npos) << old.out;
}

TEST_F(KvhostCli, ListShowsPublishedInterfaces) {
  AddPlugin(SCRIPT_PLUGIN);
  AddPlugin(MIXIN_PLUGIN);
  RunResult r = Kvhost({"--plugins", Plugins(), "--list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The counts follow the fixture's constructor: five functions, with level counted as a property.
  // Adding a function there means changing this text.
  EXPECT_NE(r.out.find("interface: kvfix (core)\n  id: Interface_ID(0x6b766678, 0x00000001)\n  functions: 5\n"
                       "  properties: 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("interface: KV_Fixture_Fns (mixin)"), std::string::npos) << r.out;
}

TEST_F(KvhostCli, HelpExplainsEveryOption) {
  RunResult r = Kvhost({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--plugins DIR", "--list", "--scene FILE", "-e SNIPPET", "SCRIPT", "--prompt", "--help",
                          "-- Runtime error:", "-- Syntax error:", "Exit status"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  // An unknown option and an -e without its snippet are usage errors, status 2, distinct from the
  // status 1 of a failing script.
  EXPECT_EQ(Kvhost({"--bogus"}).status, 2);
  EXPECT_EQ(Kvhost({"-e"}).status, 2);
}

// With --prompt the status panel shows: a script's progress bar as a
// progress line on standard error; without it, nothing reaches standard
// error and a script's bar calls still run.
TEST_F(KvhostCli, PromptShowsTheProgressOfALongStep) {
  // Start, updates and end are separate snippets, so the bar has to stay open from one -e to the
  // next.
  const std::vector<std::string> script = {"-e", "progressStart \"Long loop\"", "-e",
                                           "for i = 1 to 4 do progressUpdate (i * 25)", "-e", "progressEnd()",
                                           "-e", "print \"done\""};
  std::vector<std::string> args = {"--plugins", Plugins(), "--prompt"};
  args.insert(args.end(), script.begin(), script.end());
  RunResult r = Kvhost(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\"done\"\n");
  // The match covers the whole of standard error, so just the finished line may remain, at 4 * 25
  // = 100 percent; only the seconds may vary.
  EXPECT_TRUE(std::regex_match(r.err, std::regex("Long loop 100% [0-9]+\\.[0-9] s\n"))) << r.err;
  // Index 2 is --prompt, after --plugins and its directory; the same script then runs without the
  // panel.
  args.erase(args.begin() + 2);
  r = Kvhost(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\"done\"\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(KvhostCli, SnippetsAndScriptsRunInOrderInOneSession) {
  AddPlugin(SCRIPT_PLUGIN);
  // The script uses x from the snippet before it: 1.5 * 10 prints as 15.0, which shows that both
  // share one session.
  std::ofstream(dir_ / "a.ms") << "-- script file\nformat \"from file: %\\n\" (kvfix.scaled x factor:10)\n";
  // Snippets and files run in the order given, not grouped by kind.
  RunResult r = Kvhost({"--plugins", Plugins(), "-e", "x = 1.5", (dir_ / "a.ms").string(), "-e", "print (kvfix.echo \"end\")"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "from file: 15.0\n\"end\"\n");
}

TEST_F(KvhostCli, HostPrimitivesFromAScriptExportAsMeshes) {
  std::string out = (dir_ / "box.obj").string();
  // The box is given no name, so Box001 comes from the host; the same name has to appear as the
  // group in the exported file.
  RunResult r = Kvhost({"--plugins", Plugins(), "-e",
                        "b = Box length:10 width:10 height:10 pos:[0,0,100]\n"
                        "format \"% % %\\n\" b.name b.height b.pos\n"
                        "exportFile \"" + out + "\""});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Box001 10.0 [0,0,100]\n");
  std::string obj = Slurp(out);
  EXPECT_NE(obj.find("g Box001"), std::string::npos) << obj;
}

TEST_F(KvhostCli, MessageBoxesAreAnsweredByTheScriptAndShown) {
  AddPlugin(SCRIPT_PLUGIN);
  // The answer set by the script is used up by the first box; the second falls back to Yes and
  // prints true.
  RunResult r = Kvhost({"--plugins", Plugins(), "-e",
                        "answerMessageBox #no\nprint (kvfix.confirm \"a.kvc already exists.\")\n"
                        "print (kvfix.confirm \"again\")"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "-- Message box \"Save Cache\": a.kvc already exists. [No]\nfalse\n"
            "-- Message box \"Save Cache\": again [Yes]\ntrue\n");
  EXPECT_EQ(Kvhost({"--plugins", Plugins(), "-e", "answerMessageBox #maybe"}).status, 1);
}

TEST_F(KvhostCli, PluginObjectCreatedAndDrivenFromAScript) {
  AddPlugin(MIXIN_PLUGIN);
  std::ofstream(dir_ / "fix.ms") << "f = KVMixinFixture name:\"Fix\" count:4 spin:45 pos:[0,0,5]\n"
                                    "$Fix.label = \"set by name\"\n"
                                    "format \"% % % %\\n\" $Fix.count $Fix.spin $Fix.label $Fix.pos\n"
                                    "print ($Fix.bump amount:3)\n"
                                    "print $Fix.version\n"
                                    "$Fix.count = \"seven\"\n"
                                    "print \"not reached\"\n";
  RunResult r = Kvhost({"--plugins", Plugins(), (dir_ / "fix.ms").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "4 45.0 set by name [0,0,5]\n7\n1.02\n"
            "-- Runtime error: Unable to convert: \"seven\" to type: Integer\n-- in " + (dir_ / "fix.ms").string() +
                ", line 6\n");
}

TEST_F(KvhostCli, SceneSavedAndReloadedInANewProcess) {
  AddPlugin(MIXIN_PLUGIN);
  std::string scene = (dir_ / "saved.kvs").string();
  // Every parameter type of the fixture's blocks, each set by name to a
  // value other than its default (a texmap can only be undefined here).
  struct Param {
    const char* name;
    // One text is used for both directions, so it must be written exactly as the listener prints
    // it: 30.0 and not 30, and lists with a space after each comma.
    const char* value;  // as set and as printed back
  };
  std::vector<Param> params = {
      {"count", "7"},
      {"size", "2.5"},
      {"enabled", "false"},
      {"spin", "30.0"},
      {"amount", "25.0"},
      {"offset", "[1.5,-2,4]"},
      {"tint", "(color 0 128 255)"},
      {"label", "\"kept\""},
      {"target", "$Other"},
      {"ids", "#(3, 1, 2)"},
      {"weights", "#(0.5, 1.25)"},
      {"nodes", "#($Other, $Fix)"},
      {"ratio", "0.375"},
      {"file", "\"maps/a b.png\""},
      {"map", "undefined"},
      {"files", "#(\"a.kvc\", \"\")"},
      {"maps", "#(undefined, undefined)"},
  };
  // Both objects are created before any parameter is set, because target and nodes refer to them
  // by name; nodes also holds a reference to its own object.
  std::string set = "f = KVMixinFixture name:\"Fix\" pos:[1,2,3]\nKVMixinFixture name:\"Other\"\n";
  std::string report, expected;
  for (const Param& p : params) {
    set += std::string("$Fix.") + p.name + " = " + p.value + "\n";
    report += std::string("print $Fix.") + p.name + "\n";
    expected += std::string(p.value) + "\n";
  }
  set += "addModifier f (KVFixtureMod fragment_go:true strength:0.75)\nsaveMaxFile \"" + scene + "\"";
  report += "print $Fix.pos; print $Fix.modifiers[1].fragment_go; print $Fix.modifiers[1].strength\n";
  expected += "[1,2,3]\ntrue\n0.75\n";
  // The report runs first in the process that made the scene, so a value that was never set
  // properly is not mistaken for one lost in saving.
  RunResult made = Kvhost({"--plugins", Plugins(), "-e", set, "-e", report});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_EQ(made.out, expected);
  // This process gets nothing but the file, and must print the same report, modifier values
  // included.
  RunResult loaded = Kvhost({"--plugins", Plugins(), "--scene", scene, "-e", report});
  EXPECT_EQ(loaded.status, 0) << loaded.out << loaded.err;
  EXPECT_EQ(loaded.out, expected);

  // Without the plug-in the file is refused and nothing runs.
  fs::remove(dir_ / "plugins" / fs::path(MIXIN_PLUGIN).filename());
  // On the command line the refusal goes to standard error and names the option; the same file
  // loaded from a script, below, gives a runtime error on standard output.
  RunResult refused = Kvhost({"--plugins", Plugins(), "--scene", scene, "-e", "print 1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("--scene"), std::string::npos) << refused.err;
  RunResult inScript = Kvhost({"--plugins", Plugins(), "-e", "loadMaxFile \"" + scene + "\""});
  EXPECT_EQ(inScript.status, 1);
  EXPECT_NE(inScript.out.find("-- Runtime error: loadMaxFile: "), std::string::npos) << inScript.out;
}

TEST_F(KvhostCli, ScriptErrorsPrintAndExitNonZero) {
  AddPlugin(SCRIPT_PLUGIN);
  struct Case {
    std::string snippet;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"print 1\nmissingFn 2\nprint 3", "1\n-- Runtime error: Unknown function or class: missingFn\n-- in -e #1, line 2\n"},
      {"kvfix.scaled \"x\"", "-- Runtime error: Unable to convert: \"x\" to type: Float\n-- in -e #1, line 1\n"},
      {"kvfix.fail \"Group mode invalid\"", "-- Runtime error: Group mode invalid\n-- in -e #1, line 1\n"},
  };
  for (const Case& c : cases) {
    // The second snippet must not run after the first has failed; the exact comparison of the
    // output shows that it did not.
    RunResult r = Kvhost({"--plugins", Plugins(), "-e", c.snippet, "-e", "print \"not reached\""});
    EXPECT_EQ(r.status, 1) << c.snippet;
    EXPECT_EQ(r.out, c.expected) << c.snippet;
  }
  RunResult missing = Kvhost({"--plugins", Plugins(), (dir_ / "nope.ms").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot open script file"), std::string::npos);
  // A directory reads as nothing: it is no script, and the run fails.
  RunResult directory = Kvhost({"--plugins", Plugins(), Plugins(), "-e", "print 1"});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.out, "-- Runtime error: cannot open script file \"" + Plugins() + "\": it is a directory\n");
}

}  // namespace

namespace {
// Width and height from a PNG file's header, or (0, 0) when it is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
  static const char sig[] = "\x89PNG\r\n\x1a\n";
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // 4 each for width and height.
  if (bytes.size() < 24 || bytes.compare(0, 8, std::string(sig, 8)) != 0) return {0, 0};
  // PNG stores numbers with the high byte first, so 00 00 03 20 is 3 * 256 + 32 = 800. The cast to
  // uint8_t comes before widening because a plain char may be signed, and a byte of 0x80 or more
  // would otherwise fill the upper bits.
  auto be = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  return {be(16), be(20)};
}
}  // namespace

TEST_F(KvhostCli, PicturesFromTheCommandLineAndFromAScript) {
  std::string a = (dir_ / "a.png").string(), b = (dir_ / "b.png").string();
  RunResult r = Kvhost({"--plugins", Plugins(), "-e", "Box length:10 width:10 height:10",
                        "-e", "writePicture \"" + b + "\" width:64 height:48 explode:0.5",
                        "--picture", a, "--explode", "0.25"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The command line gives no size, so this is the default; the script's picture takes the size it
  // asked for.
  EXPECT_EQ(PngSize(Slurp(a)), std::make_pair(800u, 600u));
  EXPECT_EQ(PngSize(Slurp(b)), std::make_pair(64u, 48u));

  RunResult bad = Kvhost({"--plugins", Plugins(), "-e", "writePicture \"" + b + "\" width:0"});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("width and height must be 1 to 8192"), std::string::npos) << bad.out;
  // The folder "no" does not exist, so the picture cannot be created and the message must name the
  // option.
  RunResult badPath = Kvhost({"--plugins", Plugins(), "--picture", (dir_ / "no" / "x.png").string()});
  EXPECT_NE(badPath.status, 0);
  EXPECT_NE(badPath.err.find("--picture"), std::string::npos) << badPath.err;
}

// A scene save, a picture or a mesh export that fails part-way is reported,
// fails the script and leaves the file it would replace whole; nothing is
// left beside it. A picture to /dev/full is refused too.
TEST_F(KvhostCli, AFailedWriteIsReportedAndKeepsTheOldFile) {
  const std::string scene = (dir_ / "s.kvs").string(), png = (dir_ / "p.png").string(),
                    obj = (dir_ / "o.obj").string();
  // The three files are first written without a limit, so that the limited runs have something to
  // replace.
  RunResult made = Kvhost({"--plugins", Plugins(), "-e",
                           "Box()\nsaveMaxFile \"" + scene + "\"\nwritePicture \"" + png +
                               "\" width:16 height:16\nexportFile \"" + obj + "\""});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  struct Case {
    std::string snippet, file;
  };
  // 300 boxes make the scene and the export too big for the limited runs, and the picture case
  // uses a large size for the same purpose.
  const std::string boxes = "for i = 1 to 300 do Box()\n";
  const Case cases[] = {
      {boxes + "saveMaxFile \"" + scene + "\"", scene},
      {"writePicture \"" + png + "\" width:1500 height:1500", png},
      {boxes + "exportFile \"" + obj + "\"", obj},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snippet);
    const std::string before = Slurp(c.file);
    // Without this check a missing file would read as empty both before and after, and the
    // comparison below would pass for nothing.
    ASSERT_FALSE(before.empty());
    RunResult r = LimitedKvhost(8, {"--plugins", Plugins(), "-e", "Box()", "-e", c.snippet, "-e", "print 1"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("-- Runtime error: "), std::string::npos) << r.out;
    // This is the system's text for a write past the file size limit, so the script failed for the
    // intended reason and not for another.
    EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
    // The last snippet would print 1 on a line of its own; finding it would mean the run went on
    // after the failed write.
    EXPECT_EQ(r.out.find("\n1\n"), std::string::npos) << r.out;
    EXPECT_TRUE(Slurp(c.file) == before) << "the old file changed";
  }
  size_t files = 0;
  // Only regular files directly in the directory are counted, so the plugins folder does not
  // matter, but a temporary file left by a failed write would.
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 5u);  // the three, out.txt and err.txt
  // /dev/full can be opened, but every write to it fails for lack of space, so the error has to be
  // noticed while writing and not on opening.
  RunResult full = Kvhost({"--plugins", Plugins(), "-e", "Box()\nwritePicture \"/dev/full\""});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.out.find("writePicture: Cannot write \"/dev/full\" (No space left on device)"),
            std::string::npos)
      << full.out;
}

// Primitive segment counts keep to the host's ranges; a mesh over the face
// budget is refused with the reason, and the line's object goes with it.
TEST_F(KvhostCli, PrimitiveSegmentsAreClampedAndAMeshOverTheBudgetRefused) {
  // The counts are read back from the object, so the test sees the limited values that were
  // stored, 200 for each 10000 asked.
  RunResult clamped = Kvhost({"--plugins", Plugins(), "-e",
                              "b = Box lengthsegs:10000 widthsegs:10000 heightsegs:10000\n"
                              "format \"% % %\\n\" b.lengthsegs b.widthsegs b.heightsegs"});
  EXPECT_EQ(clamped.status, 0) << clamped.err;
  EXPECT_EQ(clamped.out, "200 200 200\n");
  // 1000 by 1000 cells with two triangles each make the 2000000 faces in the message, twice what
  // is allowed.
  RunResult refused = Kvhost({"--plugins", Plugins(), "-e", "Plane lengthsegs:1000 widthsegs:1000", "-e",
                              "print (getNodeByName \"Plane001\")"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "-- Runtime error: Plane: these segments make 2000000 faces, more than a primitive may have (1000000)\n"
            "-- in -e #1, line 1\n");
}
