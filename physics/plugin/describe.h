#pragma once
// The two listener texts of the interface: the function list and the
// identity mark.
#include <string>
#include <vector>

namespace kvbp {

// The lines describeme prints (without their newlines), the build line
// naming hostYear.
std::vector<std::string> DescribeLines(int hostYear);
void DescribeMe(int hostYear);
// 32 hexadecimal digits and a newline.
void WhoIsYourDaddy();
extern const char kIdentityMark[];

}  // namespace kvbp
