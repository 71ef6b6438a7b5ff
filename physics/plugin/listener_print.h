#pragma once
// Text for the script listener.
#include <string>

#include "host/util/strings.h"

namespace kvbp {

// Appends a newline, writes the text character by character, flushes, and
// empties the buffer.
void PrintToListener(std::string& text);
// Writes the text and one newline, then flushes.
void PrintMessageToListener(WStr text);

}  // namespace kvbp
