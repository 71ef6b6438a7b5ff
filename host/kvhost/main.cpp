// kvhost: the stand-in host program.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/bmm/bitmap.h"
#include "host/bmm/texmaps.h"
#include "host/core/coreclasses.h"
#include "host/core/interface.h"
#include "host/core/plugin.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/scene_file.h"
#include "host/kvhost/scene_picture.h"
#include "host/mesh/primitive_objects.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_runner.h"
#include "host/kvhost/script_ui.h"
#include "host/kvhost/session.h"
#include "host/kvhost/status_panel.h"
#include "host/script/fpinterface.h"
#include "host/script/listener.h"

namespace {

// Adjacent literals join into one string, so each text line carries its own \n and a missing one
// runs two lines together. ParseArgs prints it with fputs, which leaves percent signs such as the
// one in "40%" alone; passed to printf as a format they would be read as conversions. The defaults
// and exit codes described here are set in ParseArgs and main, so a change there needs a change
// here.
const char* kHelp =
    "Usage: kvhost [--plugins DIR] [--host YEAR] [--list] [--scene FILE]\n"
    "              [-e SNIPPET]... [SCRIPT]... [--picture FILE.png] [--explode F]\n"
    "              [--view NAME] [--rollouts FILE.txt] [--prompt]\n"
    "\n"
    "The stand-in host for the Kestrov plug-ins. It loads every plug-in library\n"
    "found in DIR with the host's start-up sequence (static initialisers, DLL\n"
    "entry, LibDescription, LibVersion check, LibNumberClasses, LibClassDesc,\n"
    "LibInitialize/LibInit) and registers their classes and published\n"
    "interfaces; LibShutdown and the DLL entry's detach are called at exit\n"
    "(the detach also when a library is refused after it attached).\n"
    "Libraries built for an unknown host version, lacking an entry point or\n"
    "not loadable are reported on standard error with the reason; the others\n"
    "load. It plays one host version: when several libraries offer one class\n"
    "or published interface (the builds of one plug-in for different hosts),\n"
    "only the build for the host year played is registered (without one, the\n"
    "newest for an earlier host, else the oldest for a later one); the others\n"
    "are listed as built for another host. Two libraries offering one class\n"
    "for the same host year are reported and the first (by file name) is kept.\n"
    "Then it runs the -e snippets and SCRIPT files in the order given, in one\n"
    "listener session.\n"
    "\n"
    "Options:\n"
    "  --plugins DIR  directory of plug-in libraries (default: the plugins\n"
    "                 directory beside the kvhost binary's directory)\n"
    "  --host YEAR    the host year played, 2013 to 2018 (default: the newest\n"
    "                 year the plug-ins in DIR are built for)\n"
    "  --list         print the host year played, then one block per library:\n"
    "                 file, description, host version (and, for a library\n"
    "                 built for another host, that it is not registered), and\n"
    "                 each class with its name, category, superclass and\n"
    "                 Class_ID; then each published interface\n"
    "                 (core or mixin) with its id and its numbers of\n"
    "                 functions and properties\n"
    "  --scene FILE   load the scene FILE before any script runs\n"
    "  -e SNIPPET     run SNIPPET, a piece of script text (may be repeated)\n"
    "  SCRIPT         run the script file SCRIPT (may be repeated)\n"
    "  --picture FILE.png  after the scripts, draw the scene (every visible\n"
    "                 geometric node, after its modifiers, at the slider time)\n"
    "                 from a default camera as a shaded viewport picture,\n"
    "                 with what the objects' and the edited modifier's\n"
    "                 Display draw (gizmos, icons, markers) over it in\n"
    "                 their colours\n"
    "  --explode F    with --picture: push each mesh element apart from the\n"
    "                 scene's centre by the fraction F of its offset\n"
    "  --view NAME    with --picture: the named view top, front, left or\n"
    "                 perspective, framing the scene (default: the default\n"
    "                 camera framing the meshes)\n"
    "  --rollouts FILE.txt  after the scripts, write the open rollouts as text\n"
    "                 (see writeRollouts)\n"
    "  --prompt       show the status panel: the prompt line appears on the\n"
    "                 listener as -- Prompt: <text> (a notice when it is put\n"
    "                 up, else what the line shows after a statement, when\n"
    "                 it changed), and each long step (a prompt text\n"
    "                 with a percentage, such as the shatter's \"Fragment\n"
    "                 process...40%\", or a script's progress bar) as a\n"
    "                 progress line on standard error: <step> <percent>%\n"
    "                 <seconds> s (redrawn in place on a terminal, else\n"
    "                 about once a second and when the step ends)\n"
    "  --help         print this text\n"
    "\n"
    "Scripts are written in the listener's script language: numbers (1, 2.5,\n"
    "10f frames, 100t ticks), strings (\"a\\n\", @\"raw\"), true, false, undefined,\n"
    "points [x,y,z], arrays #(1, 2), names #name, node references $Name or\n"
    "$'any name', variables (local x = 1), arithmetic, comparison, and/or/not,\n"
    "property access and assignment (a.x = 1, arr[2] = 3, kvbp.prop),\n"
    "calls with positional and key:value arguments on one line\n"
    "(kvbp.simulate 1.0 1 1; f()), ( ... ) blocks, if ... then ... else,\n"
    "for i = 1 to 10 by 2 do ..., for x in arr collect ..., while ... do ...,\n"
    "at time 10f ..., animate on ... (keys where values change), sliderTime,\n"
    "print v, format \"x=%\\n\" v, throw \"text\" (a runtime error), color r g b,\n"
    "quat x y z w, eulerAngles x y z. Published core interfaces are globals by\n"
    "their names (e.g. kvbp.simulate 1.0 1 1).\n"
    "\n"
    "The scene: a class name creates an object with its parameters as keys;\n"
    "a geometry or helper object gets a node, placed by name:, pos:,\n"
    "rotation:, scale:, wirecolor: (b = Box length:10 width:10 height:10\n"
    "pos:[0,0,100]; the host's own primitives are Box, Sphere, Cylinder, Torus\n"
    "and Plane); a\n"
    "modifier is applied with addModifier node mod. $Name finds a node;\n"
    "nodes have .name .pos .rotation .scale .transform .wirecolor .isHidden\n"
    ".showVertexColors (pictures shade the node by its vertex colours)\n"
    ".modifiers .baseObject .controller (the transform controller, whose\n"
    ".position .rotation .scale are its sub-controllers; numKeys c counts a\n"
    "controller's keys), and the parameters of their base object by internal name\n"
    "($Box001.modifiers[1].fragment_go = true); objects and modifiers answer\n"
    "their parameters and their published mixin functions and properties\n"
    "($c.record \"a.kvc\"). Also getNodeByName, delete, select,\n"
    "clearSelection, selection (the selected nodes), hide nodes, unhide\n"
    "nodes, redrawViews (evaluates every shown node, as a viewport redraw\n"
    "does), saveMaxFile path, loadMaxFile path, resetMaxFile #noPrompt (an\n"
    "empty scene), progressStart \"caption\", progressUpdate percent and\n"
    "progressEnd() (the status panel's progress bar over a long loop; see\n"
    "--prompt),\n"
    "importFile/exportFile path (Wavefront OBJ, one group per node, world\n"
    "space; shape nodes as polylines), writePicture path [width: height:\n"
    "explode: texture:map filter:#nearest|#bilinear view:#top] (a PNG picture:\n"
    "meshes shaded, shapes as lines, the map drawn over meshes with map\n"
    "channel 1, the Display overlay as --picture; view: #top #front #left\n"
    "#perspective), and\n"
    "answerMessageBox #yes (the answer of the next message box; without one a\n"
    "box takes its default button). Message boxes are shown on the listener\n"
    "as: -- Message box \"<caption>\": <text> [<answer>].\n"
    "Modal dialogs and file dialogs are answered ahead too, one answer per\n"
    "dialog in the order they open: answerDialog #ok, answerDialog #cancel,\n"
    "or answerDialog with an array of actions done in order, each one of\n"
    "#(#type, id, \"text\"), #(#press, id), #(#check, id, true|false),\n"
    "#(#select, id, item or #(items)), #(#doubleClick, id, item) (items count\n"
    "from 1); answerFileDialog \"path\" types the name into the next open or\n"
    "save dialog and presses OK, answerFileDialog #cancel cancels it. A\n"
    "dialog with no answer, or still open after its answer, is cancelled (as\n"
    "Esc). They are shown on the listener as: -- Dialog \"<title>\": <result>\n"
    "(1 OK, 2 Cancel; a file dialog 1 when a file was chosen, else 0).\n"
    "Shapes: s = SplineShape () makes an editable spline node; addNewSpline s,\n"
    "addKnot s spline #corner|#smooth|#bezier|#bezierCorner #line|#curve p\n"
    "[inVec outVec], close s spline, open s spline, updateShape s,\n"
    "numSplines s, numKnots s spline, isClosed s spline, getKnotPoint,\n"
    "getInVec, getOutVec s spline knot (splines and knots count from 1).\n"
    "Images: a bitmap parameter takes an image file's name (PNG or JPEG;\n"
    "$t.bitmap = \"a.png\", undefined for none); openBitmap path [display:]\n"
    "checks that an image loads and returns its name. The host's texture maps\n"
    "are made by class name with their parameters and go into map\n"
    "parameters: Bitmaptexture filename:\"a.png\" (filtering, U_Tiling,\n"
    "V_Tiling, U_Offset, V_Offset, mapChannel), Checker color1: color2: (and\n"
    "the tiling), Noise color1: color2: size: phase: levels: type:\n"
    "thresholdLow: thresholdHigh:. renderMap map [size:[w,h]] [scale:]\n"
    "[filter:] [display:] [fileName:path] renders a map over a square into a\n"
    "picture. A bitmap shown in a frame-buffer window appears on the\n"
    "listener as -- Frame buffer \"<title>\": <width> x <height>, and a\n"
    "program a plug-in asks the shell to start (not started here) as\n"
    "-- Shell \"<operation>\" <program> <parameters>;\n"
    "saveFrameBuffer path [index:n] writes the last (or n-th) window's\n"
    "picture as a PNG file, and reloadChangedBitmaps() tells the plug-ins\n"
    "and maps whose bitmap files changed on disk and returns how many.\n"
    "\n"
    "The user interface, worked as a user would: max undo and max redo take\n"
    "back and repeat the last step; with a node selected, max modify mode\n"
    "opens the command panel on its topmost modifier (or its\n"
    "object; modPanel.setCurrentObject obj opens it on obj and selects its\n"
    "node, modPanel.getCurrentObject() tells what is open), max create mode\n"
    "closes it; subobjectLevel = n picks a sub-object level of the object\n"
    "open (a level it lacks is refused). Its rollouts are named by title or\n"
    "number (1 is the first), their controls by id: uiRollouts() lists the\n"
    "titles, uiRolloutOpen r tells and uiOpenRollout r true|false sets\n"
    "whether one is rolled out; uiPress r id clicks a button, check box,\n"
    "radio button, check button or toolbar tool (shift:true holds SHIFT\n"
    "down meanwhile), uiRightClick r id right-\n"
    "clicks one; uiCheck r id true|false checks or unchecks; uiType r id\n"
    "\"text\" [enter:false] types into an edit (then Enter); uiSetValue r id v\n"
    "gives a spinner a number (typed into its edit), a combo or list box an\n"
    "item (from 1; a list box an array of them), an edit a text, a colour\n"
    "swatch a color, a check box or check button true|false;\n"
    "uiSpinnerDrag r id #(v1, v2, ...) [cancel:true] holds a spinner down,\n"
    "drags it through the values and lets it go (or cancels, which puts the\n"
    "value it started from back); uiSelect r id items and uiDoubleClick r id\n"
    "item pick list or combo items; uiPick r id $Node presses a node pick\n"
    "button and picks the node (a node the parameter refuses is an error),\n"
    "uiPick r id map (or a material, or undefined) gives a map button its\n"
    "map; a bitmap button opens a file dialog (answerFileDialog it, then\n"
    "uiPress). pickNode $Node picks a node for the pick mode active.\n"
    "uiValue r id reads a control's value (a spinner's number, true|false of\n"
    "check boxes and buttons, a combo's item from 1, a list's items, a text,\n"
    "a color), uiText r id its caption, uiEnabled, uiVisible and uiChecked\n"
    "its states. Values out of a spinner's limits are clamped, as the host\n"
    "does; a control that is missing, hidden or disabled is refused with an\n"
    "error. Each action is the user's: a control change is one undo step of\n"
    "its own (a spinner drag from button down to up; a cancelled drag leaves\n"
    "none), and what the line did before it stays a step of its own.\n"
    "move node [x,y,z], rotate node (eulerAngles x y z | quat ...) and\n"
    "scale node [x,y,z] (or a factor) drag the transform tools in world\n"
    "axes (coordsys:#local: the sub-objects' own): at a sub-object level of\n"
    "the node's stack open in the panel, on its selected sub-objects about\n"
    "their centre (the level must offer the tool), else on the node about\n"
    "its pivot; cancel:true cancels the drag (right click or Esc), which\n"
    "puts everything back; each drag is one undo step. max select all,\n"
    "max select none and max select invert work on the sub-objects at a\n"
    "sub-object level, else on the nodes. The select-by-name dialog of a\n"
    "plug-in lists the node names in control 1000 (answerDialog\n"
    "#(#(#select, 1000, #(\"Box001\")), #(#press, 1)); items can be named by\n"
    "their texts in every #select).\n"
    "Viewports: viewportProject [x,y,z] gives the pixel [x,y,0] of a world\n"
    "point; viewportClick [x,y] clicks the select tool there (at a sub-\n"
    "object level the edited object's sub-objects, else the nodes; the\n"
    "nearest hit becomes the selection, add:true joins it, a click on\n"
    "nothing clears it) and viewportSelectRegion [x1,y1] [x2,y2]\n"
    "[crossing:true] selects what a box holds (or touches); both return the\n"
    "number of hits and are one undo step. mouseCreate #Class #(p1, p2, ...)\n"
    "[params] makes an object as the creation tool does: a click at the\n"
    "first world point, then a drag to each next point with a click there,\n"
    "until the object's creation callback is done (a right click when the\n"
    "points run out, which aborts it); an item that is an array of points\n"
    "is a drag through them with the click at the last (#(p1, #(p2, p3,\n"
    "p4)) presses at p1, drags through p2 and p3 and lets go at p4). It\n"
    "returns the node, or undefined when aborted, and is one undo step.\n"
    "All take view:#top|#front|#left|#perspective, width: and height:\n"
    "(default: the default picture's camera, 800 x 600), the same framing\n"
    "as the pictures.\n"
    "writeRollouts path writes the open rollouts: \"Editing <class>\", then\n"
    "per rollout 'Rollout \"<title>\" open|closed' and one line per control in\n"
    "dialog order: id, kind, \"caption\", value \"<value>\", enabled|disabled\n"
    "and hidden.\n"
    "Listener output (print, format, plug-in texts) goes to standard output.\n"
    "\n"
    "Errors print on the listener as\n"
    "  -- Syntax error: <message>\n"
    "  -- in <script or -e #n>, line <l>, column <c>\n"
    "or\n"
    "  -- Runtime error: <message>\n"
    "  -- in <script or -e #n>, line <l>\n"
    "where <message> is the error's text, for instance the text a published\n"
    "function raised. The run stops there. The statements that start on one\n"
    "line of a script or snippet are one undo step: when any of them fails,\n"
    "the whole line is undone, so the failed line leaves the scene as it was;\n"
    "earlier lines stay done.\n"
    "\n"
    "Exit status: 0 on success, 1 when any library failed to load, a script\n"
    "failed or another error occurred, 2 on a bad command line.\n";

// Cuts the program path at its last slash and appends the relative step to the plug-ins. For
// example, "build/bin/kvhost" gives "build/bin/../plugins", while a bare "kvhost" gives
// "./../plugins", which is resolved from the working directory. The path is neither normalised nor
// checked for existence here.
std::string DefaultPluginDir(const char* argv0) {
  std::string self = argv0;
  auto slash = self.rfind('/');
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/../plugins";
}

// What the command line asked for, filled by ParseArgs and then read by main. An empty scene,
// picture or rollouts path means that step is skipped, so no separate flags are kept for them.
struct Options {
  std::string pluginDir;
  // Zero stands for no --host given and is handed to the loader as it is; a year that ParseArgs
  // accepts is nonzero.
  int hostYear = 0;
  std::string scene;
  bool list = false;
  std::string picture;
  std::string rollouts;
  // Kept wide because the view names are compared as wide strings. ParseArgs does not check the
  // name, and it is used just when a picture is drawn, so --view without --picture changes
  // nothing.
  std::wstring view;
  // Zero leaves the meshes in place. With 0.5, an element whose offset from the scene's centre is
  // 10 units is pushed 5 units further out.
  float explode = 0;
  bool prompt = false;
  // Snippets and script files share one list so that their order on the command line survives; two
  // separate lists would lose it.
  std::vector<kvhost::ScriptItem> scripts;
};

// 0: run, 1: help printed, 2: bad command line.
int ParseArgs(int argc, char** argv, Options& o) {
  // Starts at 1 to pass over the program name. An option with a value advances i itself, so the
  // value is not read again as an argument: in "--picture a.png b", i = 1 takes a.png at 2 and the
  // next round starts at b. A repeated single-value option keeps the last value, while scripts
  // accumulate.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // False just for the last argument. An option that needs a value then fails its own test and
    // falls through to the leading-dash branch, which reports it: for "kvhost --scene", argc is 2,
    // i is 1, and 2 < 2 is false.
    bool hasValue = i + 1 < argc;
    // Takes effect as soon as it is reached: a bad option before it still ends with 2, and
    // whatever follows it is not looked at.
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 1;
    } else if (a == "--plugins" && hasValue) {
      o.pluginDir = argv[++i];
    } else if (a == "--host" && hasValue) {
      std::string y = argv[++i];
      // The digit and length checks come before std::stoi, which throws on text without a number
      // and on values too large for an int; four digits reach at most 9999. "2015" becomes 2015,
      // while "15", "2015x" and "abcd" become 0.
      o.hostYear = y.size() == 4 && y.find_first_not_of("0123456789") == std::string::npos ? std::stoi(y) : 0;
      // One test refuses both malformed text, turned into 0 above, and well-formed years the host
      // does not know. It relies on KvSdkVersionOf giving 0 for year 0. The message prints the
      // text as typed, since hostYear may no longer show it.
      if (KvSdkVersionOf(o.hostYear) == 0) {
        std::fprintf(stderr, "kvhost: --host wants a host year from 2013 to 2018, not '%s'\n", y.c_str());
        return 2;
      }
    } else if (a == "--scene" && hasValue) {
      o.scene = argv[++i];
    } else if (a == "-e" && hasValue) {
      // The flag tells the two kinds of item apart: true for script text given here, false for the
      // path of a script file. The next argument is taken whatever it looks like, so a snippet may
      // begin with a dash.
      o.scripts.push_back({true, argv[++i]});
    } else if (a == "--view" && hasValue) {
      o.view = kv::FromUTF8(argv[++i]);
    } else if (a == "--rollouts" && hasValue) {
      o.rollouts = argv[++i];
    } else if (a == "--picture" && hasValue) {
      o.picture = argv[++i];
    } else if (a == "--explode" && hasValue) {
      char* end = nullptr;
      // strtof leaves end at the first character it did not use, which shows whether the whole
      // argument was a number.
      o.explode = std::strtof(argv[++i], &end);
      // Text left over is refused, so "0.5x" fails on the x. The finite check is needed as well,
      // because strtof accepts "inf" and "nan" in full and turns an overflowing "1e99" into
      // infinity, which would spoil the positions it scales. Negative fractions pass.
      if (!end || *end || !std::isfinite(o.explode)) {
        std::fprintf(stderr, "kvhost: --explode wants a number\n");
        return 2;
      }
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--prompt") {
      o.prompt = true;
    } else if (!a.empty() && a[0] == '-') {
      // Must stay after the known options, since it catches whatever still begins with a dash:
      // unknown names, and value options standing last. A script file whose name begins with a
      // dash can be given as ./-name.
      std::fprintf(stderr, "kvhost: unknown option or missing value '%s' (see kvhost --help)\n", a.c_str());
      return 2;
    } else {
      // Whatever is left counts as a script path. Whether the file exists is not checked here, so
      // a mistyped name shows up when the scripts run and not as a bad command line.
      o.scripts.push_back({false, a});
    }
  }
  // An empty command line is accepted too: main then loads the default plug-ins and runs no
  // scripts.
  return 0;
}

// Turns a failed load into one line on standard error, with the option and path in front of the
// loader's reason. The caller decides whether the run goes on.
bool LoadSceneFile(const std::string& path) {
  std::string error;
  if (kvhost::LoadScene(path, error)) return true;
  std::fprintf(stderr, "kvhost: --scene %s: %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace

// Runs the stages in a fixed order: arguments, plug-ins, listing, scene, scripts, rollouts,
// picture. Later stages work on the state the earlier ones left in the session and the core
// interface. Most failures just set status to 1 and let the run continue; a bad command line and a
// scene that does not load end it at once.
int main(int argc, char** argv) {
  Options opt;
  // Set before parsing so that --plugins can simply overwrite it.
  opt.pluginDir = DefaultPluginDir(argv[0]);
  // Translates the parser's result into the exit status: help (1) exits with 0, a bad command line
  // with 2. This happens before the session exists, so neither case loads a plug-in.
  if (int r = ParseArgs(argc, argv, opt)) return r == 1 ? 0 : 2;

  // Later steps may raise this to 1 but do not set it back to 0, so an early failure still shows
  // in the exit status when the rest succeeds.
  int status = 0;
  // Owns the loader and the interpreter for the rest of main. Leaving by return runs its
  // destructor, also on the early return below; std::exit would skip it.
  kvhost::Session session;
  // Stays null without --prompt. It is declared outside the block below because the observer
  // pointer and the callback set there are used after that block ends.
  std::unique_ptr<kvhost::StatusPanel> panel;
  if (opt.prompt) {
    kvhost::StatusPanel::Options po;
    // True when standard error is a terminal, where a progress line can be redrawn in place; false
    // when it goes to a file or a pipe.
    po.live = isatty(fileno(stderr)) != 0;
    panel = std::make_unique<kvhost::StatusPanel>(po);
    // Hands over a plain pointer while the unique_ptr keeps ownership. Doing this before the
    // plug-ins load lets the panel observe their start-up as well.
    GetCOREInterface()->SetStatusPanelObserver(panel.get());
    // Captures by reference, so it reads the prompt current at the time of the call. It touches
    // panel, which outlives this block, and not po, which does not.
    session.Interp().SetStatementDone([&] { panel->Settle(GetCOREInterface()->CurrentPrompt()); });
  }
  kvhost::PluginLoader& loader = session.Loader();
  // Has to come before LoadDirectory, because the year played decides which of several builds of
  // one plug-in is registered.
  loader.SetHostYear(opt.hostYear);
  // A failed library does not end the run: the status is remembered, and the scene and scripts go
  // ahead with whatever did load.
  if (!loader.LoadDirectory(opt.pluginDir)) status = 1;
  // Goes to standard error, so the listing and the listener output on standard output stay free of
  // it. The loop does not depend on the result above; with no errors it prints nothing.
  for (const auto& e : loader.Errors()) std::fprintf(stderr, "kvhost: %s: %s\n", e.file.c_str(), e.reason.c_str());
  // Listing does not end the run either; a scene, scripts and pictures on the same command line
  // are still handled afterwards.
  if (opt.list) {
    std::fputs(kvhost::DescribeLibraries(loader).c_str(), stdout);
    std::fputs(kvhost::DescribeInterfaces().c_str(), stdout);
  }
  // Standard output is usually buffered when redirected. Flushing here puts the listing ahead of
  // what the scripts cause to be written by other routes, and keeps it if the process dies later.
  std::fflush(stdout);
  // Stops here because the scripts would otherwise run against a scene other than the one asked
  // for. No rollouts or picture are written in that case.
  if (!opt.scene.empty() && !LoadSceneFile(opt.scene)) return 1;
  // A failed script still lets the rollouts and the picture be written, showing the state at the
  // point where the run stopped; the exit status tells that it failed.
  if (!kvhost::RunScripts(session.Interp(), opt.scripts)) status = 1;
  // Comes once the last script has run and before the error lines below, which share standard
  // error with the progress lines.
  if (panel) panel->Finish();
  // Written after the scripts, so it shows the rollouts they left open.
  if (!opt.rollouts.empty()) {
    std::string error;
    // A failure here is reported and remembered, but the picture below is still tried.
    if (!kvhost::WriteRollouts(opt.rollouts, error)) {
      std::fprintf(stderr, "kvhost: --rollouts %s: %s\n", opt.rollouts.c_str(), error.c_str());
      status = 1;
    }
  }
  if (!opt.picture.empty()) {
    // Of these options the command line sets just explode; size and background keep their
    // defaults, 800 by 600 pixels for the size. The view name travels separately as the last
    // argument below.
    PictureOptions po;
    po.explode = opt.explode;
    std::string error;
    // The time is read now and not at start-up, so a script that moved the time slider decides
    // which moment is drawn. An empty view name leaves the default camera in use.
    if (!WriteScenePicture(*GetCOREInterface(), opt.picture, GetCOREInterface()->GetTime(), po, &error, opt.view)) {
      std::fprintf(stderr, "kvhost: --picture %s: %s\n", opt.picture.c_str(), error.c_str());
      status = 1;
    }
  }
  // Zero here means that the plug-ins loaded, the scripts ran and the files asked for were
  // written.
  return status;
}
