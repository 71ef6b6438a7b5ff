#include "host/script/listener.h"

#include <cstdarg>

namespace {
WindowStream g_stream;
Listener g_listener{&g_stream};
}  // namespace

Listener* the_listener = &g_listener;

int CharStream::printf(const MCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring s = kv::WVFormat(fmt, ap);
  va_end(ap);
  puts(s.c_str());
  return int(s.size());
}

MCHAR WindowStream::putch(MCHAR c) {
  std::lock_guard lock(mutex_);
  text_ += c;
  return c;
}

const MCHAR* WindowStream::puts(const MCHAR* s) {
  std::lock_guard lock(mutex_);
  if (s) text_ += s;
  return s;
}

void WindowStream::flush() {
  std::lock_guard lock(mutex_);
  if (!echo_ || echoed_ >= text_.size()) return;
  std::string out = kv::ToUTF8(std::wstring_view(text_).substr(echoed_));
  std::fwrite(out.data(), 1, out.size(), echo_);
  std::fflush(echo_);
  echoed_ = text_.size();
}

std::wstring WindowStream::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void WindowStream::Clear() {
  std::lock_guard lock(mutex_);
  text_.clear();
  echoed_ = 0;
}

void WindowStream::SetEcho(std::FILE* f) {
  std::lock_guard lock(mutex_);
  echo_ = f;
  echoed_ = text_.size();
}

namespace kv {
ListenerCapture::ListenerCapture() : start_(the_listener->edit_stream->Text().size()) {}
std::string ListenerCapture::Text() const {
  std::wstring all = the_listener->edit_stream->Text();
  return ToUTF8(start_ < all.size() ? std::wstring_view(all).substr(start_) : std::wstring_view());
}
}  // namespace kv
