/*
 * Drives theHold through its life cycle: records put between Begin and Accept become one step that
 * Undo and Redo replay, and Cancel rolls an open hold back. The records used here write two
 * letters into the fixture's log for a call and count themselves in its live counter. Comparing
 * that string and number is enough to check both the order of the calls and whether theHold has
 * freed a record.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/core/hold.h"
#include "test_objects.h"

namespace {

// Appends to a log on every call, so tests see the order.
class LogRestore : public RestoreObj {
 public:
  LogRestore(std::string& log, char id, int* liveCount) : log_(log), id_(id), live_(liveCount) { ++*live_; }
  ~LogRestore() override { --*live_; }
  // Undo and Cancel both arrive here; the flag tells them apart, so record a logs "ua" or "ca".
  void Restore(int isUndo) override { log_ += isUndo ? 'u' : 'c'; log_ += id_; }
  void Redo() override { log_ += 'r'; log_ += id_; }
  void EndHold() override { log_ += 'e'; log_ += id_; }

 private:
  std::string& log_;
  char id_;
  int* live_;
};

struct HoldTest : ::testing::Test {
  kvtest::SceneGuard guard;
  std::string log;
  int live = 0;
  // Keeps no pointer to the record: theHold takes it over, even when it drops it at once.
  void Put(char id) { theHold.Put(new LogRestore(log, id, &live)); }
};

TEST_F(HoldTest, UndoRestoresNewestFirstRedoRepeatsOldestFirst) {
  theHold.Begin();
  Put('a');
  Put('b');
  theHold.Accept(L"Step");
  EXPECT_EQ(log, "eaeb");
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Step"));
  log.clear();
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(log, "ubua");
  log.clear();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(log, "rarb");
  EXPECT_FALSE(theHold.Redo());
}

TEST_F(HoldTest, CancelRestoresAndKeepsNothing) {
  theHold.Begin();
  Put('a');
  Put('b');
  theHold.Cancel();
  EXPECT_EQ(log, "cbca");
  EXPECT_EQ(live, 0);
  EXPECT_EQ(theHold.NumUndoSteps(), 0);
  EXPECT_FALSE(theHold.Holding());
}

TEST_F(HoldTest, NestedHoldsMakeOneStep) {
  theHold.Begin();
  Put('a');
  theHold.Begin();
  Put('b');
  theHold.Accept(L"Inner");
  EXPECT_TRUE(theHold.Holding());
  theHold.Accept(L"Outer");
  EXPECT_EQ(theHold.NumUndoSteps(), 1);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Outer"));
}

TEST_F(HoldTest, RecordsOutsideAHoldOrWhileSuspendedAreDropped) {
  Put('x');
  theHold.Begin();
  theHold.Suspend();
  EXPECT_FALSE(theHold.Holding());
  Put('y');
  theHold.Resume();
  theHold.Accept(L"Empty");
  EXPECT_EQ(live, 0);
  EXPECT_EQ(theHold.NumUndoSteps(), 0);  // an empty step is not kept
}

TEST_F(HoldTest, NewStepClearsRedo) {
  theHold.Begin();
  Put('a');
  theHold.Accept(L"One");
  theHold.Undo();
  EXPECT_EQ(theHold.NumRedoSteps(), 1);
  theHold.Begin();
  Put('b');
  theHold.Accept(L"Two");
  EXPECT_EQ(theHold.NumRedoSteps(), 0);
  // Record a went with the cleared redo step, so b is left.
  EXPECT_EQ(live, 1);
}

TEST_F(HoldTest, UndoIsRefusedWhileHolding) {
  theHold.Begin();
  Put('a');
  theHold.Accept(L"One");
  theHold.Begin();
  EXPECT_FALSE(theHold.Undo());
  theHold.Cancel();
  EXPECT_TRUE(theHold.Undo());
}

TEST_F(HoldTest, UndoAndRedoAreBroadcast) {
  // Static, because the lambda may capture nothing if it is to convert to a plain callback
  // pointer.
  static std::vector<int> codes;
  codes.clear();
  auto proc = [](void*, NotifyInfo* info) { codes.push_back(info->intcode); };
  RegisterNotification(proc, nullptr, NOTIFY_SCENE_UNDO);
  RegisterNotification(proc, nullptr, NOTIFY_SCENE_REDO);
  theHold.Begin();
  Put('a');
  theHold.Accept(L"One");
  theHold.Undo();
  theHold.Redo();
  UnRegisterNotification(proc, nullptr, NOTIFY_SCENE_UNDO);
  UnRegisterNotification(proc, nullptr, NOTIFY_SCENE_REDO);
  EXPECT_EQ(codes, (std::vector<int>{NOTIFY_SCENE_UNDO, NOTIFY_SCENE_REDO}));
}

}  // namespace
