/*
 * Turns prompt texts and progress-bar calls into listener messages and timed progress lines.
 * Prompt percentages drive one Step and the bar another, and both go through Update while running
 * and End when done. Update takes the time from the clock in the options, and WriteLine does the
 * formatting. Messages and live lines share lineOpen_, so that one does not run into the other.
 */
#include "host/kvhost/status_panel.h"

#include <algorithm>
#include <cwctype>

#include "host/script/listener.h"
#include "host/util/strings.h"

namespace kvhost {

namespace {

// Redraws of a live line, at most this often (seconds).
constexpr double kLiveRedraw = 0.1;
// Lines of a running step when not live, at most this often (seconds).
constexpr double kLogInterval = 1.0;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::optional<StepProgress> ParseStepProgress(const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Starts only at the first digit of a run; otherwise 1400%, refused for its length, would be
    // tried again as 400%.
    if (!std::iswdigit(text[i]) || (i > 0 && std::iswdigit(text[i - 1]))) continue;
    size_t end = i;
    while (end < text.size() && std::iswdigit(text[end])) ++end;
    size_t mark = end;
    while (mark < text.size() && text[mark] == L' ') ++mark;
    // In "Frame 12 of 40%" the 12 has no percent sign after it and is passed over, so 40 is taken
    // with the step "Frame 12 of". The limit of three digits also keeps stoi within range.
    if (mark >= text.size() || text[mark] != L'%' || end - i > 3) continue;
    StepProgress p;
    p.percent = std::min(100, std::stoi(text.substr(i, end - i)));
    p.step = text.substr(0, i);
    // "Writing Cache (40 %)" leaves "Writing Cache (", from which the bracket and then the space
    // are dropped.
    while (!p.step.empty() && (std::iswspace(p.step.back()) || p.step.back() == L'.' || p.step.back() == L'('))
      p.step.pop_back();
    if (p.step.empty()) p.step = L"Progress";
    return p;
  }
  return std::nullopt;
}

StatusPanel::StatusPanel(Options o) : o_(std::move(o)) {
  // Update calls the clock unchecked, and calling an empty std::function throws.
  if (!o_.clock) o_.clock = SteadySeconds;
}

StatusPanel::~StatusPanel() { Finish(); }

void StatusPanel::Finish() {
  End(prompt_);
  End(bar_);
}

void StatusPanel::Settle(const std::wstring& shown) {
  End(prompt_);
  // A text with a percentage has already had its progress line, so it is not repeated as a
  // message.
  if (!shown.empty() && !ParseStepProgress(shown)) Message(shown);
}

void StatusPanel::PromptShown(const std::wstring& text, PromptEvent::Kind kind) {
  if (std::optional<StepProgress> p = ParseStepProgress(text)) {
    // The same step name keeps its start time; a new name closes the old step first.
    if (prompt_.active && prompt_.name != p->step) End(prompt_);
    Update(prompt_, p->step, p->percent);
    return;
  }
  End(prompt_);
  if (kind == PromptEvent::Temp && !text.empty()) Message(text);
}

void StatusPanel::ProgressShown(const std::wstring& title, int percent, bool open) {
  const std::wstring name = title.empty() ? std::wstring(L"Progress") : title;
  if (!open) {
    // Takes the closing percentage before End writes the last line. A close without an active bar
    // writes nothing.
    if (bar_.active) bar_.percent = percent;
    End(bar_);
    return;
  }
  if (bar_.active && bar_.name != name) End(bar_);
  Update(bar_, name, percent);
}

void StatusPanel::Message(const std::wstring& text) {
  if (!o_.messages || text == lastMessage_) return;
  lastMessage_ = text;
  // Finishes a half-drawn live line so that the message starts on a line of its own.
  if (lineOpen_ && o_.progress) {
    std::fputc('\n', o_.progress);
    lineOpen_ = false;
  }
  the_listener->edit_stream->printf(L"-- Prompt: %ls\n", text.c_str());
  the_listener->edit_stream->flush();
}

void StatusPanel::Update(Step& s, const std::wstring& name, int percent) {
  const double now = o_.clock();
  if (!s.active) {
    // Resetting shownPercent to -1 lets a live step draw at once, while lastLine = now makes a
    // logged step wait a full interval, so a shorter one gets its closing line alone.
    s = Step{};
    s.active = true;
    s.name = name;
    s.start = s.lastLine = now;
  }
  s.percent = percent;
  s.last = now;
  if (!o_.progress) return;
  if (o_.live) {
    // With 40% drawn at 0.00 s, 41% at 0.05 s is skipped and 42% at 0.12 s is drawn. A skipped
    // value is not lost, since End writes the latest one.
    if (s.percent != s.shownPercent && (s.shownPercent < 0 || now - s.lastLine >= kLiveRedraw)) {
      WriteLine(s, false);
      s.shownPercent = s.percent;
      s.lastLine = now;
    }
  } else if (now - s.lastLine >= kLogInterval) {
    WriteLine(s, false);
    s.lastLine = now;
  }
}

void StatusPanel::End(Step& s) {
  if (!s.active) return;
  // Cleared so that a second End, as when the destructor follows an explicit Finish, writes
  // nothing.
  s.active = false;
  WriteLine(s, true);
}

void StatusPanel::WriteLine(const Step& s, bool final) {
  if (!o_.progress) return;
  std::string line = context_.empty() ? std::string() : kv::ToUTF8(context_) + ": ";
  char tail[64];
  std::snprintf(tail, sizeof tail, " %d%% %.1f s", s.percent, s.last - s.start);
  line += kv::ToUTF8(s.name) + tail;
  if (o_.live) {
    // The carriage return goes back to the line's start and the escape sequence erases to its end,
    // so a shorter text leaves no remains of a longer one.
    std::fprintf(o_.progress, "\r%s\033[K%s", line.c_str(), final ? "\n" : "");
    lineOpen_ = !final;
  } else {
    std::fprintf(o_.progress, "%s\n", line.c_str());
  }
  std::fflush(o_.progress);
}

}  // namespace kvhost
