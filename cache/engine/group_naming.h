#pragma once
// Text helpers of the element-group names.
#include <string>

namespace KestrovTools {

// Leading decimal digits dropped, then only ASCII letters and digits kept:
// "12 Group-A 3" gives "GroupA3", " 12abc" gives "12abc".
std::wstring MakeIdentifier(const std::wstring& name);
// value as decimal, zeros in front up to minDigits: (7, 3) "007", (1234, 3) "1234".
std::wstring FormatPaddedInt(int value, int minDigits);
// Removes the trailing run of decimal digits and returns its value; -1 and the
// name unchanged when the name is empty or does not end in a digit.
int SplitTrailingNumber(std::wstring& name);

}  // namespace KestrovTools
