// Cursors and headless message boxes.
#include <gtest/gtest.h>

#include "host/win/cursor.h"
#include "host/win/msgbox.h"

namespace {

TEST(Cursor, SetCursorReturnsThePreviousOne) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  // The same id gives the same handle, so handles can be compared.
  EXPECT_EQ(wait, LoadCursor(nullptr, IDC_WAIT));
  EXPECT_NE(wait, arrow);
  EXPECT_EQ(kv::CursorId(wait), 32514);
  // Sets a known cursor first, since the current one may come from elsewhere.
  SetCursor(arrow);
  HCURSOR saved = SetCursor(wait);
  EXPECT_EQ(saved, arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(saved), wait);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(MessageBox, AnswersFromTheQueueOrTheDefaultButton) {
  // Records and queued answers outlive a call, so leftovers would upset the count and the answers
  // below.
  kv::ClearMessageBoxes();
  // A queued value of 0 means that nothing is queued and the default button answers, the second
  // one under MB_DEFBUTTON2. That button also answers when the queued value is not on the box.
  struct Case { UINT type; int queued; int answer; };
  std::vector<Case> cases = {
      {MB_OK | MB_ICONERROR, 0, IDOK},
      {MB_YESNO | MB_ICONQUESTION, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
      {MB_YESNO, IDNO, IDNO},
      {MB_OKCANCEL, IDCANCEL, IDCANCEL},
      {MB_OK, IDYES, IDOK},  // an answer the box does not offer
  };
  for (const Case& c : cases) {
    if (c.queued) kv::QueueMessageBoxAnswer(c.queued);
    EXPECT_EQ(MessageBox(nullptr, L"x.kvc already exists.\nDo you wish to replace it?", L"Save Cache", c.type),
              c.answer);
  }
  auto rec = kv::MessageBoxRecords();
  ASSERT_EQ(rec.size(), cases.size());
  // Records keep the order of the calls, so index 3 is the row with IDNO queued.
  EXPECT_EQ(rec[3].caption, L"Save Cache");
  EXPECT_EQ(rec[3].answer, IDNO);
  EXPECT_EQ(rec[1].type, MB_YESNO | MB_ICONQUESTION);
  kv::ClearMessageBoxes();
  EXPECT_TRUE(kv::MessageBoxRecords().empty());
}

}  // namespace
