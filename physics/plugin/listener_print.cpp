/*
 * Writes narrow or wide text to the script listener's edit stream, ending it with a newline and a
 * flush.
 */
#include "physics/plugin/listener_print.h"

#include "host/script/listener.h"

namespace kvbp {

void PrintToListener(std::string& text) {
  text += '\n';
  WindowStream* out = the_listener->edit_stream;
  for (char c : text) out->putch(MaxSDK::Util::Char(c));
  out->flush();
  text.clear();
}

void PrintMessageToListener(WStr text) {
  WindowStream* out = the_listener->edit_stream;
  out->wputs(text.data());
  out->putch(MaxSDK::Util::Char(L'\n'));
  out->flush();
}

}  // namespace kvbp
