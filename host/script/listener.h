#pragma once
// The script listener's output stream. The host always has one, headless
// or not: the_listener->edit_stream collects everything written to it, or,
// when it echoes to a file (kvhost: standard output), what has not been
// flushed there yet. Tests read or capture the text. Writing is thread-safe.
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "host/util/strings.h"

namespace MaxSDK::Util {
// One host character; converts from narrow (Latin-1) and wide characters.
class Char {
 public:
  Char() = default;
  Char(char c) : c_(wchar_t((unsigned char)c)) {}
  Char(wchar_t c) : c_(c) {}
  operator wchar_t() const { return c_; }
  wchar_t ToWide() const { return c_; }

 private:
  wchar_t c_ = 0;
};
}  // namespace MaxSDK::Util

class CharStream {
 public:
  virtual ~CharStream() = default;
  virtual MCHAR putch(MCHAR c) = 0;
  virtual const MCHAR* puts(const MCHAR* s) = 0;
  virtual int printf(const MCHAR* fmt, ...);
  virtual void flush() {}
};

class WindowStream : public CharStream {
 public:
  MCHAR putch(MCHAR c) override;
  MCHAR putch(const MaxSDK::Util::Char& c) { return putch(c.ToWide()); }
  const MCHAR* puts(const MCHAR* s) override;
  const MCHAR* wputs(const wchar_t* s) { return puts(s); }
  wchar_t wputch(wchar_t c) { return putch(c); }
  void flush() override;

  // What has been written since the last Clear (less what an echo dropped).
  std::wstring Text() const;
  void Clear();
  // Characters written so far, and the text written since such a count.
  size_t Position() const;
  std::wstring TextSince(size_t position) const;
  // Writes every flushed character to f as UTF-8 and then drops it, so a
  // long session does not grow the buffer (null: keep everything). Text
  // after a held position is kept until the hold is released.
  void SetEcho(std::FILE* f);
  void Hold(size_t position);
  void Release(size_t position);
  // The listener log (the host's openLog): from now on every flushed
  // character is also written to f as UTF-8 (null: no log).
  void SetLog(std::FILE* f);

 private:
  void DropEchoed();  // mutex_ held
  mutable std::mutex mutex_;
  std::wstring text_;
  size_t dropped_ = 0;  // characters written before text_ begins
  std::FILE* echo_ = nullptr;
  size_t echoed_ = 0;  // characters written so far that the echo has had
  std::multiset<size_t> holds_;
  std::FILE* log_ = nullptr;
  size_t logged_ = 0;  // characters written so far that the log has had
};

class Listener {
 public:
  WindowStream* edit_stream;
};

// Never null.
extern Listener* the_listener;

namespace kv {
// Collects the listener text written during its lifetime (also while the
// listener echoes to a file).
class ListenerCapture {
 public:
  ListenerCapture();
  ~ListenerCapture();
  ListenerCapture(const ListenerCapture&) = delete;
  ListenerCapture& operator=(const ListenerCapture&) = delete;
  std::string Text() const;  // UTF-8

 private:
  size_t start_;
};
}  // namespace kv
