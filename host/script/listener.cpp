/*
 * Keeps listener text in a buffer addressed by absolute position: dropped_ counts the characters
 * already removed from the front, so a position stays valid when the buffer shrinks. Writers
 * append, flush copies the unseen tail to the log and the echo, and DropEchoed then frees what the
 * echo has had, up to the earliest hold. A capture is a held start position read back through
 * TextSince.
 */
#include "host/script/listener.h"

#include <algorithm>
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
  // In WindowStream one puts call is one locked append, so another thread's text cannot land
  // inside a formatted message.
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
  // The log goes first, because DropEchoed below may erase text it has not had yet.
  if (log_ && dropped_ + text_.size() > logged_) {
    const size_t skip = logged_ > dropped_ ? logged_ - dropped_ : 0;
    std::string out = kv::ToUTF8(std::wstring_view(text_).substr(skip));
    std::fwrite(out.data(), 1, out.size(), log_);
    std::fflush(log_);
    logged_ = dropped_ + text_.size();
  }
  if (!echo_) return;
  const size_t end = dropped_ + text_.size();
  if (end > echoed_) {
    // With dropped_ 100, 50 characters buffered and echoed_ 120, output starts at index 20 and
    // echoed_ becomes 150.
    std::string out = kv::ToUTF8(std::wstring_view(text_).substr(echoed_ > dropped_ ? echoed_ - dropped_ : 0));
    std::fwrite(out.data(), 1, out.size(), echo_);
    std::fflush(echo_);
    echoed_ = end;
  }
  DropEchoed();
}

void WindowStream::DropEchoed() {
  size_t keep = echoed_;
  if (!holds_.empty()) keep = std::min(keep, *holds_.begin());
  if (keep <= dropped_) return;
  text_.erase(0, keep - dropped_);
  dropped_ = keep;
}

std::wstring WindowStream::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void WindowStream::Clear() {
  std::lock_guard lock(mutex_);
  // Cleared text counts as dropped, so Position never goes back and earlier positions keep their
  // meaning.
  dropped_ += text_.size();
  text_.clear();
}

size_t WindowStream::Position() const {
  std::lock_guard lock(mutex_);
  return dropped_ + text_.size();
}

std::wstring WindowStream::TextSince(size_t position) const {
  std::lock_guard lock(mutex_);
  size_t skip = position > dropped_ ? position - dropped_ : 0;
  return skip < text_.size() ? text_.substr(skip) : std::wstring();
}

void WindowStream::SetEcho(std::FILE* f) {
  std::lock_guard lock(mutex_);
  echo_ = f;
  // What was written before the echo began stays out of the file.
  echoed_ = dropped_ + text_.size();
  if (f) DropEchoed();
}

void WindowStream::Hold(size_t position) {
  std::lock_guard lock(mutex_);
  holds_.insert(position);
}

void WindowStream::Release(size_t position) {
  std::lock_guard lock(mutex_);
  // Erases a single entry: erasing by value would also end another capture's hold at the same
  // position.
  if (auto it = holds_.find(position); it != holds_.end()) holds_.erase(it);
  if (echo_) DropEchoed();
}

void WindowStream::SetLog(std::FILE* f) {
  std::lock_guard lock(mutex_);
  log_ = f;
  logged_ = dropped_ + text_.size();
}

namespace kv {
ListenerCapture::ListenerCapture() : start_(the_listener->edit_stream->Position()) {
  the_listener->edit_stream->Hold(start_);
}
ListenerCapture::~ListenerCapture() { the_listener->edit_stream->Release(start_); }
std::string ListenerCapture::Text() const { return ToUTF8(the_listener->edit_stream->TextSince(start_)); }
}  // namespace kv
