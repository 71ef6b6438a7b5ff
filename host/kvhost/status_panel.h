#pragma once
// The host's status panel as kvhost shows it, having no window to draw it in.
// The prompt line's messages go to the listener as "-- Prompt: <text>": a
// temporary prompt (a notice) when it is put up, and whatever the line shows
// once a script statement is done (Settle), each time it differs from the
// last text shown. Every long step - a prompt text holding a percentage
// ("Fragment process...40% [Hold Esc ...]", "Writing Cache (40 %) ...") or
// the progress bar a script opened - becomes a progress line on a stream of
// its own (standard error):
//   <context>: <step> <percent>% <seconds> s
// where the step is the text before its percentage and the seconds count
// from its first percentage to its last. On a terminal the line is redrawn
// in place as the step goes on and kept when it ends; otherwise a line is
// written at most once a second while the step runs and once when it ends.
// A prompt step ends when the line shows another text or the statement is
// done; a bar step when the bar closes; both at Finish.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "host/core/interface.h"

namespace kvhost {

// The step name and percentage of a prompt text ("Writing Cache (40 %) ..."
// gives "Writing Cache" and 40); none for a text without a percentage.
struct StepProgress {
  std::wstring step;
  int percent = 0;
};
std::optional<StepProgress> ParseStepProgress(const std::wstring& text);

class StatusPanel : public StatusPanelObserver {
 public:
  using Clock = std::function<double()>;  // seconds
  struct Options {
    FILE* progress = stderr;  // progress lines; null: none
    bool live = false;        // redraw one line in place (a terminal)
    bool messages = true;     // prompt messages on the listener
    Clock clock;              // default: a steady clock
  };
  explicit StatusPanel(Options o);
  ~StatusPanel() override;
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;

  // Shown before the step names (an act of the main job); empty: none.
  void SetContext(std::wstring context) { context_ = std::move(context); }
  // A statement is done: the prompt step ends, and the text the prompt line
  // shows (shown) is a message when it is new.
  void Settle(const std::wstring& shown);
  // Ends the steps in progress, writing their last lines.
  void Finish();

  void PromptShown(const std::wstring& text, PromptEvent::Kind kind) override;
  void ProgressShown(const std::wstring& title, int percent, bool open) override;

 private:
  struct Step {
    bool active = false;
    std::wstring name;
    int percent = 0;
    double start = 0, last = 0;  // first and latest update
    double lastLine = 0;
    int shownPercent = -1;  // what the last live line showed
  };
  void Update(Step& s, const std::wstring& name, int percent);
  void End(Step& s);
  void WriteLine(const Step& s, bool final);
  void Message(const std::wstring& text);

  Options o_;
  std::wstring context_;
  Step prompt_, bar_;
  std::wstring lastMessage_;
  bool lineOpen_ = false;  // a live line without its newline yet
};

}  // namespace kvhost
