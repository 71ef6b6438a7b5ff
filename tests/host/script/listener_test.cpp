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
