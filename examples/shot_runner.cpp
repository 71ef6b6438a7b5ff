/*
 * Plays a fixed list of scripts, the acts, one after another in a single host session and records
 * what came of them. RunMainJob reads the command line, makes its paths absolute, moves into the
 * output folder and clears an earlier run's files, then loads the plug-ins and sets the globals
 * for the scripts. RunAct runs one script and finds what it wrote by comparing the folder before
 * and after. Both work on one JobState, whose current index selects the act being filled in. The
 * first failing act ends the loop, but the checks and the page are still written from the record.
 */
#include "examples/shot_runner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "examples/shot_calls.h"
#include "host/core/interface.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/script_runner.h"
#include "host/kvhost/session.h"
#include "host/kvhost/status_panel.h"
#include "host/script/listener.h"
#include "host/util/file_write.h"

namespace shot {

namespace {

namespace fs = std::filesystem;
using kvhost::script::Interpreter;

// The shot, act by act: the act's name, its script and its title.
struct ActSpec {
  const char* name;
  const char* script;
  const char* title;
};
// The acts share one session and the loop stops at the first failure, so an act can count only on
// what the acts above it have left behind.
constexpr ActSpec kActs[] = {
    {"bomb", "bomb.ms", "The sample and the bomb"},
    {"shatter", "shatter_sample.ms", "Shattered, damaged and clustered"},
    {"explode", "explode.ms", "Exploded into pieces"},
    {"cracks", "cracks_sample.ms", "Cracks on a second object"},
    {"simulate", "fragments_fall.ms", "The pieces fall under kvbp"},
    {"record", "cache_record.ms", "The fall recorded into a cache"},
    {"playback", "cache_play.ms", "The cache played back"},
    {"objects", "cache_explode.ms", "The cache exploded into animated objects"},
    {"trace", "trace_sample.ms", "A traced picture as a relief"},
};

// The job's own files, not any act's.
constexpr const char* kListener = "listener.txt";
// Bare names like these resolve against the current folder, so they reach OUT_DIR only once
// RunMainJob has moved there.
constexpr const char* kPlugins = "plugins.txt";
constexpr const char* kChecks = "checks.txt";
// Also read back by the next run into the same folder, which takes from its links the files to
// remove.
constexpr const char* kIndex = "index.html";

struct Options {
  std::string plugins, scripts, input, out;
  int frames = 90;
};

const char* kUsage = "usage: kvmainjob [--plugins DIR] [--scripts DIR] [--input FILE.obj] [--frames N] OUT_DIR\n";

// 0: run, 1: --help was answered, 2: bad command line.
int ParseArgs(int argc, char** argv, Options& o) {
  // An option that needs a value but stands last fails its hasValue test and falls through to the
  // branch for unknown options, which is why that message names both cases. A value is taken as it
  // stands, even when it begins with a dash.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") {
      std::printf("%s", kUsage);
      return 1;
    }
    if (a == "--plugins" && hasValue) o.plugins = argv[++i];
    else if (a == "--scripts" && hasValue) o.scripts = argv[++i];
    else if (a == "--input" && hasValue) o.input = argv[++i];
    else if (a == "--frames" && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // The whole text must be a number: 12x leaves end on the x and is refused, an empty text
      // gives 0 and fails the lower bound, and a number too big for a long comes back as the
      // largest long and fails the upper one.
      if (!end || *end || n < 1 || n > 100000) {
        std::fprintf(stderr, "kvmainjob: --frames wants a number of frames from 1 to 100000\n%s", kUsage);
        return 2;
      }
      o.frames = int(n);
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "kvmainjob: unknown option or missing value '%s'\n%s", a.c_str(), kUsage);
      return 2;
    } else if (o.out.empty()) {
      o.out = a;
    } else {
      std::fprintf(stderr, "kvmainjob: one output folder only ('%s' and '%s')\n%s", o.out.c_str(), a.c_str(), kUsage);
      return 2;
    }
  }
  if (o.out.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  return 0;
}

// The frames the fall is pictured at: its start, three moments while the
// pieces come down and settle, its end.
std::vector<int> PictureFrames(int frames) {
  std::vector<int> out;
  // The fractions belong to frames 0, 12, 24, 48 and 90 of a 90-frame fall and scale with the
  // length: 120 frames give 0, 16, 32, 64 and 120. They rise, so equal frames come out next to
  // each other and comparing with the last one kept is enough to drop repeats; a fall of 1 frame
  // gives just 0 and 1.
  for (double f : {0.0, 12.0 / 90, 24.0 / 90, 48.0 / 90, 1.0}) {
    const int frame = int(std::lround(f * frames));
    if (out.empty() || frame != out.back()) out.push_back(frame);
  }
  return out;
}

// The script's opening comment, its "-- " markers taken off.
std::string Story(const fs::path& script) {
  std::ifstream in(script);
  std::string story;
  for (std::string line; std::getline(in, line);) {
    // The story ends at the first line that does not begin with two dashes, a blank line included.
    // A script that cannot be opened gives an empty story.
    if (line.rfind("--", 0) != 0) break;
    line = line.substr(line.size() > 2 && line[2] == ' ' ? 3 : 2);
    story += line + "\n";
  }
  return story;
}

// The regular files of a folder with their change time and size.
using FileStamps = std::map<std::string, std::pair<fs::file_time_type, uintmax_t>>;
// Looks at the folder itself, not into its subfolders. A folder that cannot be opened gives an
// empty map.
FileStamps Stamps(const fs::path& dir) {
  FileStamps out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::error_code ec2;
    if (!e.is_regular_file(ec2)) continue;
    const std::string name = e.path().filename().string();
    out[name] = {e.last_write_time(ec2), e.file_size(ec2)};
  }
  return out;
}

// The transcript grows while an act runs, so without this test an act that prints something would
// claim listener.txt as its own output.
bool IsJobFile(const std::string& name) {
  return name == kListener || name == kPlugins || name == kChecks || name == kIndex;
}

// The error the listener printed last, on one line ("<message> (in <where>, line <n>)").
std::string LastError(const std::string& listener) {
  size_t at = listener.rfind("-- Runtime error: ");
  const size_t syntax = listener.rfind("-- Syntax error: ");
  if (syntax != std::string::npos && (at == std::string::npos || syntax > at)) at = syntax;
  if (at == std::string::npos) return "the script stopped";
  std::istringstream lines(listener.substr(at));
  std::string first, where;
  std::getline(lines, first);
  std::getline(lines, where);
  first = first.substr(first.find(": ") + 2);
  if (where.rfind("-- ", 0) == 0) first += " (" + where.substr(3) + ")";
  return first;
}

// Seconds on a steady clock, so setting the system time during an act does not distort its
// duration. Only the difference of two calls has a meaning.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// bin/kvmainjob gives bin/../plugins, and a name without a slash gives ./../plugins. The result
// can be relative, so it has to be made absolute before the current folder changes.
std::string DefaultPluginDir(const char* argv0) {
  const std::string self = argv0;
  const size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/../plugins";
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  return kv::WriteWholeFile(path, text.data(), text.size(), &error);
}

// The files an earlier shot's page linked go, so that the folder holds one
// shot (an earlier, longer fall's pictures would otherwise stay beside
// this one's). Files the page did not name are left alone.
void RemoveEarlierShot(const fs::path& out) {
  std::ifstream in(out / kIndex);
  if (!in) return;
  std::stringstream page;
  page << in.rdbuf();
  for (const std::string& name : PageFiles(page.str())) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a symbolic link does not count as a regular file
    // and stays. A file that cannot be removed is passed over without stopping the job.
    if (fs::is_regular_file(fs::symlink_status(out / name, ec))) fs::remove(out / name, ec);
  }
}

// One act: its script run, its time taken, the files it wrote collected.
bool RunAct(JobState& job, Interpreter& interp, kvhost::StatusPanel& panel, const fs::path& scripts,
            const fs::path& out) {
  ShotAct& act = job.Act();
  // Has to be taken before the script starts, or files it writes early would look as if they had
  // been there already.
  const FileStamps before = Stamps(out);
  panel.SetContext(kv::FromUTF8(act.name));
  kv::ListenerCapture capture;
  const double start = Now();
  bool ok = kvhost::RunScripts(interp, {{false, (scripts / act.script).string()}});
  panel.Finish();
  the_listener->edit_stream->flush();
  act.seconds = Now() - start;
  panel.SetContext(L"");
  // What the act wrote: the files it named first (in its order), then the
  // others it made or changed, oldest first.
  const FileStamps after = Stamps(out);
  std::vector<std::pair<fs::file_time_type, std::string>> written;
  for (const auto& [name, stamp] : after) {
    if (IsJobFile(name)) continue;
    auto was = before.find(name);
    // A file counts as written when it is new or its time or size has changed, so what an earlier
    // act left untouched is not listed again under this one.
    if (was == before.end() || was->second != stamp) written.push_back({stamp.first, name});
  }
  // Pairs sort by time and then by name, so files with the same time still come out in a fixed
  // order.
  std::sort(written.begin(), written.end());
  std::set<std::string> writtenNames;
  for (const auto& w : written) writtenNames.insert(w.second);
  // Only a script that ran to its end is held to its captions. After a script error a captioned
  // file may be missing because of that error, which is then the reason to report.
  if (ok)
    for (const ShotFile& f : act.files)
      if (!writtenNames.count(f.name)) {
        act.failure = "shotCaption names " + f.name + ", which the act did not write";
        ok = false;
        break;
      }
  std::vector<ShotFile> files;
  // Captioned files that were not written are dropped here, so a failed act does not list files it
  // never made.
  for (const ShotFile& f : act.files)
    if (writtenNames.count(f.name)) files.push_back(f);
  for (const auto& w : written) {
    bool named = false;
    for (const ShotFile& f : act.files) named = named || f.name == w.second;
    if (!named) files.push_back({w.second, "", ""});
  }
  act.files = std::move(files);
  // A reason set earlier, such as the missing captioned file above, is kept; the transcript is
  // searched only when there is none.
  if (!ok && act.failure.empty()) act.failure = LastError(capture.Text());
  act.status = ok ? ShotAct::Status::Passed : ShotAct::Status::Failed;
  return ok;
}

}  // namespace

int RunMainJob(int argc, char** argv, const std::function<void(Interpreter&)>& addCalls) {
  Options opt;
  // The defaults go in before ParseArgs, which overwrites just those the command line names.
  opt.plugins = DefaultPluginDir(argv[0]);
#ifdef KV_EXAMPLE_SCRIPTS
  opt.scripts = KV_EXAMPLE_SCRIPTS;
#endif
  if (int r = ParseArgs(argc, argv, opt)) return r == 1 ? 0 : 2;
  std::error_code ec;
  auto setupFailed = [](const std::string& why) {
    std::fprintf(stderr, "main job: setup failed: %s\n", why.c_str());
    return 1;
  };
  // Paths the acts need are taken whole before the job moves into OUT_DIR.
  const fs::path scripts = fs::absolute(opt.scripts, ec), plugins = fs::absolute(opt.plugins, ec);
  // An empty input stays empty, because later tests take that to mean the built-in sphere.
  const std::string input = opt.input.empty() ? std::string() : fs::absolute(opt.input, ec).string();
  fs::create_directories(opt.out, ec);
  if (ec) return setupFailed("cannot make the output folder " + opt.out + ": " + ec.message());
  const fs::path out = fs::absolute(opt.out, ec);
  fs::current_path(out, ec);
  if (ec) return setupFailed("cannot work in " + out.string() + ": " + ec.message());
  // Must come before anything new is written: it reads the old index.html, and a listener.txt
  // opened earlier could be removed under the job.
  RemoveEarlierShot(out);

  JobState job;
  job.shot.sample = input.empty() ? "the built-in sample sphere" : "the mesh of " + input;
  // Every act is entered before the first one runs, so the record also holds those a failure keeps
  // from running, with status NotRun and their story.
  for (const ActSpec& a : kActs) {
    ShotAct act;
    act.name = a.name;
    act.script = a.script;
    act.title = a.title;
    act.story = Story(scripts / a.script);
    job.shot.acts.push_back(std::move(act));
  }
  job.shot.jobFiles = {{kListener, "the listener transcript of the whole shot", ""},
                       {kPlugins, "the plug-ins the host loaded (kvhost --list)", ""},
                       {kChecks, "every self-check and its result", ""}};

  std::FILE* log = std::fopen(kListener, "w");
  if (!log) return setupFailed(std::string("cannot write ") + kListener + " in " + out.string());
  int status = 0;
  {
    // The session lives in this block so that it is gone before the log is closed and the page is
    // written.
    kvhost::Session session;
    the_listener->edit_stream->SetLog(log);
    kvhost::StatusPanel::Options po;
    po.live = isatty(fileno(stderr)) != 0;
    kvhost::StatusPanel panel(po);
    GetCOREInterface()->SetStatusPanelObserver(&panel);
    Interpreter& interp = session.Interp();
    interp.SetStatementDone([&panel] { panel.Settle(GetCOREInterface()->CurrentPrompt()); });

    kvhost::PluginLoader& loader = session.Loader();
    const bool loaded = loader.LoadDirectory(plugins.string());
    std::string error;
    if (!loaded) {
      std::string why = "the plug-ins in " + plugins.string() + " did not all load";
      for (const auto& e : loader.Errors()) why += "; " + e.file + ": " + e.reason;
      status = setupFailed(why);
    } else if (!WriteText(kPlugins, kvhost::DescribeLibraries(loader) + kvhost::DescribeInterfaces(), error)) {
      status = setupFailed(std::string("cannot write ") + kPlugins + ": " + error);
    }

    if (status == 0) {
      addCalls(interp);
      AddShotCalls(interp, job);
      interp.SetGlobal(L"sampleInput", input.empty() ? FPValue() : FPValue::String(kv::FromUTF8(input).c_str()));
      interp.SetGlobal(L"shotFrames", FPValue::Int(opt.frames));
      // The pictured frames, and each as a tag of as many digits as the
      // last one has (at least two) for file names: fall_00.png, fall_90.png.
      std::vector<FPValue> frames, tags;
      // With 120 frames the tags have three digits and frame 16 becomes 016. No pictured frame is
      // longer than the last one, so the subtraction below cannot drop under zero, and file names
      // sort in time order.
      const int digits = std::max(2, int(std::to_string(opt.frames).size()));
      for (int f : PictureFrames(opt.frames)) {
        frames.push_back(FPValue::Int(f));
        std::string tag = std::to_string(f);
        tags.push_back(FPValue::String(kv::FromUTF8(std::string(size_t(digits) - tag.size(), '0') + tag).c_str()));
      }
      interp.SetGlobal(L"shotPictureFrames", FPValue::Array(std::move(frames)));
      interp.SetGlobal(L"shotPictureTags", FPValue::Array(std::move(tags)));
      // The loop counts in job.current itself, because RunAct reaches its act through job.Act().
      for (job.current = 0; job.current < job.shot.acts.size(); ++job.current) {
        if (RunAct(job, interp, panel, scripts, out)) continue;
        const ShotAct& act = job.Act();
        std::fprintf(stderr, "main job: act %zu '%s' (%s) failed: %s\n", job.current + 1, act.name.c_str(),
                     act.script.c_str(), act.failure.c_str());
        status = 1;
        break;
      }
    }
    // The observer points at panel, which ends with this block, and the log is closed right after
    // it, so both are detached here. The flush comes before SetLog(nullptr) so that pending text
    // still has its log.
    GetCOREInterface()->SetStatusPanelObserver(nullptr);
    the_listener->edit_stream->flush();
    the_listener->edit_stream->SetLog(nullptr);
  }
  // fclose writes out what is still buffered, so a full disk may show only here. An earlier
  // failure keeps its status and its own message.
  if (std::fclose(log) != 0 && status == 0) status = setupFailed(std::string("cannot write ") + kListener);

  std::string error;
  // Reached after a failed act or plug-in too, so the folder shows how far the job came. The page
  // is not tried when the checks cannot be written.
  if (!WriteText(kChecks, ChecksText(job.shot), error) || !WriteText(kIndex, IndexHtml(job.shot), error)) {
    std::fprintf(stderr, "main job: cannot write the shot's page in %s: %s\n", out.string().c_str(), error.c_str());
    status = 1;
  }
  std::printf("Shot times:\n%s", TimesText(job.shot).c_str());
  if (status == 0)
    std::printf("Main job finished: %d self-checks passed; results are in %s/ (open index.html)\n",
                job.shot.ChecksRun(), out.string().c_str());
  else
    std::printf("Main job stopped; what it wrote before is in %s/\n", out.string().c_str());
  return status;
}

}  // namespace shot
