// The status panel as kvhost shows it: prompt texts with a percentage become
// progress lines on their own stream, other prompt texts messages on the
// listener, and the interface's progress bar reaches the panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/core/interface.h"
#include "host/kvhost/status_panel.h"
#include "host/script/listener.h"

namespace {

using kvhost::ParseStepProgress;
using kvhost::StatusPanel;

TEST(StatusPanel, StepAndPercentOfPromptTexts) {
  struct Case {
    const wchar_t* text;
    bool progress;
    const wchar_t* step;
    int percent;
  };
  const Case cases[] = {
      {L"Fragment process...40% [Hold Esc to cancel]", true, L"Fragment process", 40},
      {L"Writing Cache (40 %) ...", true, L"Writing Cache", 40},
      {L"Clustering process 7%", true, L"Clustering process", 7},
      {L"100%", true, L"Progress", 100},
      {L"Simulating 250%", true, L"Simulating", 100},  // never past the end
      {L"Kestrov Shatter Ready", false, L"", 0},
      {L"Explode: success 12, failed 0", false, L"", 0},
      {L"Frame 1234% of nothing", false, L"", 0},  // four digits: no percentage
      {L"", false, L"", 0},
  };
  for (const Case& c : cases) {
    const std::optional<kvhost::StepProgress> p = ParseStepProgress(c.text);
    ASSERT_EQ(p.has_value(), c.progress) << kv::ToUTF8(c.text);
    if (!p) continue;
    EXPECT_EQ(p->step, c.step) << kv::ToUTF8(c.text);
    EXPECT_EQ(p->percent, c.percent) << kv::ToUTF8(c.text);
  }
}

// The panel on a file stream with a clock the test moves.
struct PanelFixture {
  std::FILE* lines = std::tmpfile();
  double now = 0;
  std::unique_ptr<StatusPanel> panel;
  explicit PanelFixture(bool live) {
    StatusPanel::Options o;
    o.progress = lines;
    o.live = live;
    o.clock = [this] { return now; };
    panel = std::make_unique<StatusPanel>(o);
  }
  ~PanelFixture() {
    panel.reset();
    std::fclose(lines);
  }
  std::string Lines() {
    std::fflush(lines);
    std::rewind(lines);
    std::string out;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, lines)) > 0;) out.append(buf, n);
    return out;
  }
};

// Off a terminal: a line about once a second while the step runs, and one
// when it ends, with the time from its first percentage to its last.
TEST(StatusPanel, ALongStepWritesALineASecondAndOneWhenItEnds) {
  PanelFixture f(false);
  f.panel->SetContext(L"shatter");
  for (int pct = 0; pct <= 100; pct += 10) {
    f.now = 0.25 * pct / 10;  // 2.5 s in all
    f.panel->PromptShown(L"Fragment process..." + std::to_wstring(pct) + L"% [Hold Esc to cancel]", PromptEvent::Replace);
  }
  EXPECT_EQ(f.Lines(), "shatter: Fragment process 40% 1.0 s\nshatter: Fragment process 80% 2.0 s\n");
  f.panel->Settle(L"Fragment is done.");
  EXPECT_EQ(f.Lines(),
            "shatter: Fragment process 40% 1.0 s\nshatter: Fragment process 80% 2.0 s\n"
            "shatter: Fragment process 100% 2.5 s\n");
}

// On a terminal one line is redrawn in place and kept when the step ends;
// another step starts a line of its own.
TEST(StatusPanel, OnATerminalTheLineIsRedrawnInPlace) {
  PanelFixture f(true);
  f.panel->PromptShown(L"Writing Cache (0 %) ...", PromptEvent::Replace);
  f.now = 0.05;
  f.panel->PromptShown(L"Writing Cache (50 %) ...", PromptEvent::Replace);  // too soon to redraw
  f.now = 0.2;
  f.panel->PromptShown(L"Writing Cache (90 %) ...", PromptEvent::Replace);
  f.panel->PromptShown(L"Reading (5 %)", PromptEvent::Replace);
  f.panel->Finish();
  EXPECT_EQ(f.Lines(),
            "\rWriting Cache 0% 0.0 s\033[K\rWriting Cache 90% 0.2 s\033[K\rWriting Cache 90% 0.2 s\033[K\n"
            "\rReading 5% 0.0 s\033[K\rReading 5% 0.0 s\033[K\n");
}

// Prompt texts without a percentage are messages on the listener: a notice
// when it is put up, else what the line shows when a statement is done,
// each only when it differs from the last; nothing goes to the progress
// stream.
TEST(StatusPanel, PromptMessagesGoToTheListenerOnceEach) {
  PanelFixture f(false);
  kv::ListenerCapture cap;
  f.panel->PromptShown(L"Kestrov Shatter Ready", PromptEvent::Push);  // not a notice: shown at Settle
  f.panel->Settle(L"Kestrov Shatter Ready");
  f.panel->Settle(L"Kestrov Shatter Ready");
  f.panel->PromptShown(L"Explode: success 3, failed 0", PromptEvent::Temp);
  f.panel->Settle(L"Explode: success 3, failed 0");
  f.panel->Settle(L"");
  EXPECT_EQ(cap.Text(), "-- Prompt: Kestrov Shatter Ready\n-- Prompt: Explode: success 3, failed 0\n");
  EXPECT_EQ(f.Lines(), "");
}

// The interface's progress bar reaches its observer: opened with its
// caption, moved (clamped), closed; updates and ends without a start are
// ignored.
TEST(StatusPanel, TheProgressBarOfTheInterfaceReachesThePanel) {
  PanelFixture f(false);
  Interface* ip = GetCOREInterface();
  ip->SetStatusPanelObserver(f.panel.get());
  ip->ProgressUpdate(50);
  ip->ProgressEnd();
  EXPECT_EQ(f.Lines(), "");
  ip->ProgressStart(L"Simulation");
  EXPECT_TRUE(ip->ProgressShowing());
  f.now = 1.5;
  ip->ProgressUpdate(140);
  f.now = 2.0;
  ip->ProgressEnd();
  EXPECT_FALSE(ip->ProgressShowing());
  ip->SetStatusPanelObserver(nullptr);
  EXPECT_EQ(f.Lines(), "Simulation 100% 1.5 s\nSimulation 100% 1.5 s\n");
}

}  // namespace
