// The listener stream is always there and keeps what is written to it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/script/listener.h"

namespace {

TEST(Listener, CapturesCharactersLinesAndFormattedText) {
  ASSERT_NE(the_listener, nullptr);
  ASSERT_NE(the_listener->edit_stream, nullptr);
  kv::ListenerCapture cap;
  for (char c : std::string("ab")) the_listener->edit_stream->putch(MaxSDK::Util::Char(c));
  the_listener->edit_stream->wputs(L"\u00e9\n");
  the_listener->edit_stream->printf(L"%s=%d\n", L"n", 3);
  the_listener->edit_stream->flush();
  EXPECT_EQ(cap.Text(), "ab\xc3\xa9\nn=3\n");
}

TEST(Listener, EchoWritesFlushedTextOnceAndKeepsTheBufferSmall) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  WindowStream s;
  s.puts(L"before ");  // written before the echo: not copied
  s.SetEcho(f);
  size_t at = s.Position();
  s.puts(L"one\n");
  s.flush();
  s.puts(L"two\n");
  EXPECT_EQ(s.TextSince(at), L"two\n");  // flushed text has left the buffer
  s.flush();
  s.flush();
  EXPECT_EQ(s.Text(), L"");
  EXPECT_EQ(s.Position(), at + 8);
  std::rewind(f);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  EXPECT_EQ(std::string(buf, n), "one\ntwo\n");
  std::fclose(f);
}

TEST(Listener, WritesFromSeveralThreadsAreNotLost) {
  kv::ListenerCapture cap;
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([] {
      for (int k = 0; k < 500; ++k) the_listener->edit_stream->putch(L'x');
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(cap.Text(), std::string(2000, 'x'));
}

}  // namespace

std::string FileText(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  return out;
}

// A hold keeps the echoed text from its position on (what a capture reads)
// until it is released; the echo still gets every character once.
TEST(Listener, AHoldKeepsEchoedTextUntilReleased) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  WindowStream s;
  s.SetEcho(f);
  s.puts(L"zero\n");
  s.flush();
  const size_t at = s.Position();
  s.Hold(at);
  s.puts(L"one\n");
  s.flush();
  s.puts(L"two\n");
  s.flush();
  EXPECT_EQ(s.TextSince(at), L"one\ntwo\n");
  EXPECT_EQ(FileText(f), "zero\none\ntwo\n");
  s.Release(at);
  EXPECT_EQ(s.Text(), L"");
  s.puts(L"three\n");
  s.flush();
  EXPECT_EQ(FileText(f), "zero\none\ntwo\nthree\n");
  std::fclose(f);
}

// The log gets what is flushed from the moment it is set, beside the echo.
TEST(Listener, TheLogGetsFlushedTextFromWhenItIsSet) {
  std::FILE* echo = std::tmpfile();
  std::FILE* log = std::tmpfile();
  ASSERT_TRUE(echo && log);
  WindowStream s;
  s.SetEcho(echo);
  s.puts(L"before\n");
  s.flush();
  s.puts(L"pending ");
  s.SetLog(log);
  s.puts(L"after\u00e9\n");
  s.flush();
  s.SetLog(nullptr);
  s.puts(L"unlogged\n");
  s.flush();
  EXPECT_EQ(FileText(log), "after\xc3\xa9\n");
  EXPECT_EQ(FileText(echo), "before\npending after\xc3\xa9\nunlogged\n");
  std::fclose(echo);
  std::fclose(log);
}

// A capture reads what was written in its lifetime although the listener
// echoes (and would drop) it.
TEST(Listener, ACaptureReadsEchoedText) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  the_listener->edit_stream->SetEcho(f);
  {
    kv::ListenerCapture cap;
    the_listener->edit_stream->puts(L"-- Runtime error: x\n");
    the_listener->edit_stream->flush();
    EXPECT_EQ(cap.Text(), "-- Runtime error: x\n");
  }
  the_listener->edit_stream->SetEcho(nullptr);
  std::fclose(f);
}
