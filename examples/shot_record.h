#pragma once
// What the main job keeps of its shot while it runs, and the three texts it
// writes from it at the end: index.html (one static page, readable offline:
// per act its story, every picture with its caption and a link to every
// file), checks.txt (every self-check with its result) and the table of
// the acts' times.
#include <string>
#include <vector>

namespace shot {

struct ShotFile {
  std::string name;     // a file of the output folder
  std::string caption;  // empty: listed without one
  std::string beside;   // a picture shown to its left (the same moment elsewhere)
};

struct ShotCheck {
  std::string label, detail;
  bool passed = false;
};

struct ShotAct {
  enum class Status { NotRun, Passed, Failed };
  std::string name, script, title;
  std::string story;  // the script's opening comment
  Status status = Status::NotRun;
  std::string failure;
  double seconds = 0;
  std::vector<ShotFile> files;
  std::vector<ShotCheck> checks;
};

struct Shot {
  std::string sample;  // what was shattered: the built-in sphere or the user's OBJ
  std::vector<ShotAct> acts;
  std::vector<ShotFile> jobFiles;  // the job's own: listener transcript, plug-in list, checks
  bool Passed() const;
  int ChecksRun() const;
};

// True for the files the page shows as pictures (PNG).
bool IsPicture(const std::string& name);
// text with &, <, >, " and ' written as entities.
std::string HtmlEscape(const std::string& text);
// A file name as a relative link: every byte but letters, digits and
// "-._~" percent-encoded.
std::string LinkTo(const std::string& name);

std::string IndexHtml(const Shot& shot);
// The files a page written by IndexHtml links (names in the output folder,
// their percent-encoding undone; anchors and anything with a path left out).
std::vector<std::string> PageFiles(const std::string& html);
std::string ChecksText(const Shot& shot);
// One line per act run ("  4 cracks        1.2 s"), then the total.
std::string TimesText(const Shot& shot);

}  // namespace shot
