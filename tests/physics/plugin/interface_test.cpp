/*
 * Pins down the interface that scripts see: its identity, the order of its functions and a sample
 * of their signatures, the answer to ids that do not exist, and the text of the functions that
 * describe the extension. Each test makes its own KvbpScene, and printed text is read through a
 * capture opened before the call. Expected values are written out, so adding a function means
 * changing the count and the id table here.
 */
#include <gtest/gtest.h>

#include <regex>

#include "host/script/listener.h"
#include "kvbp_scene.h"
#include "physics/plugin/describe.h"
#include "physics/plugin/kvbp_interface.h"

namespace kvbp::test {
namespace {

TEST(KvbpInterface, IdentityAndFunctionTable) {
  KvbpScene scene;
  FPInterfaceDesc* d = scene.Interface();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ID, KVBP_INTERFACE_ID);
  EXPECT_TRUE(d->flags & FP_CORE);
  EXPECT_EQ(d->cd, nullptr);
  // Position in the table and function id differ: position 14 holds id 7, and position 18 holds id
  // 26. The ids are still a permutation of 0 to 53, so a function has to be reached by its name or
  // ID and not by its index.
  const int appendOrder[] = {0,  1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15, 7,  8,  16, 17,
                             26, 25, 18, 19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                             36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
  // Fatal because the loop below indexes 54 entries.
  ASSERT_EQ(d->NumFunctions(), 54);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(d->functions[size_t(i)]->ID, appendOrder[i]) << i;

  struct Case {
    const wchar_t* name;
    int result;
    std::vector<std::pair<const wchar_t*, int>> args;
  } cases[] = {
      {L"addrigidbody", TYPE_VOID, {{L"node", TYPE_INODE}, {L"rbType", TYPE_STRING}, {L"shType", TYPE_STRING}}},
      {L"simulate", TYPE_VOID, {{L"val", TYPE_FLOAT}, {L"pass", TYPE_INT}, {L"numPass", TYPE_INT}}},
      {L"setmaxsimulationsubSteps", TYPE_VOID, {{L"count", TYPE_INT}}},
      {L"getlinearvelocity", TYPE_POINT3, {{L"node", TYPE_INODE}}},
      {L"setHACDaddFacespoints", TYPE_VOID, {{L"val", TYPE_BOOL}}},
      {L"getcontactnode1", TYPE_INODE, {{L"index", TYPE_INT}}},
      {L"getdensity", TYPE_FLOAT, {{L"index", TYPE_INODE}}},
      {L"getvolume", TYPE_FLOAT, {{L"index", TYPE_INODE}}},
      {L"getnodegravity", TYPE_POINT3, {{L"index", TYPE_INODE}}},
      {L"getcontactscount", TYPE_INT, {}},
      {L"getpluginbuild", TYPE_FLOAT, {}},
  };
  for (const Case& c : cases) {
    FPFunctionDef* f = d->FindFunction(c.name);
    ASSERT_NE(f, nullptr) << kv::ToUTF8(c.name);
    // Pins the stored spelling, capitals included, however loosely FindFunction may match.
    EXPECT_EQ(f->internal_name, MSTR(c.name));
    EXPECT_EQ(f->result_type, c.result) << kv::ToUTF8(c.name);
    ASSERT_EQ(f->params.size(), c.args.size()) << kv::ToUTF8(c.name);
    for (size_t i = 0; i < c.args.size(); ++i) {
      EXPECT_EQ(f->params[i].internal_name, MSTR(c.args[i].first)) << kv::ToUTF8(c.name);
      EXPECT_EQ(f->params[i].type, c.args[i].second) << kv::ToUTF8(c.name);
    }
  }
}

TEST(KvbpInterface, ConstantsAndUnknownIds) {
  KvbpScene scene;
  FPValue r = scene.Call(L"getpluginbuild");
  EXPECT_EQ(r.type, TYPE_FLOAT);
  EXPECT_EQ(r.f, 1.0f);
  kv::ListenerCapture capture;
  scene.Call(L"test");
  EXPECT_EQ(capture.Text(), "");
  FPValue out;
  // Ids end at 53, so 54 is the first one past them. Invoke is used directly because Call reports
  // any answer but FPS_OK as a failure.
  EXPECT_EQ(scene.Interface()->Invoke(54, out, nullptr), FPS_NO_SUCH_FUNCTION);
  EXPECT_EQ(scene.Interface()->Invoke(-1, out, nullptr), FPS_NO_SUCH_FUNCTION);
}

TEST(KvbpInterface, DescribeMePrintsTheFunctionList) {
  KvbpScene scene;
  kv::ListenerCapture capture;
  scene.Call(L"describeme");
  const std::string text = capture.Text();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size());  // every line ends with its newline
  // Empty lines are kept, so the indices count printed lines from 0: the main list is 1 to 44, the
  // test functions are 47 to 56, and 59 is the blank line after the build line.
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines[0], "Functions for Kes Trov Bullet Physics Implementation:");
  EXPECT_EQ(lines[1], "   void DescribeMe()");
  EXPECT_EQ(lines[3], "\t\t\t// Available rbTypes: {Dynamic, Static, Kinematic, Sleeping}");
  EXPECT_EQ(lines[4], "\t\t\t// Available shapeTypes: {Sphere, Box, Concave, Convex, Original }");
  EXPECT_EQ(lines[44], "   int GetPluginBuild()");
  EXPECT_EQ(lines[45], "");
  EXPECT_EQ(lines[46], "==== Test Functions List ====");
  EXPECT_EQ(lines[47], "void SetScaleFactor(float val);");
  EXPECT_EQ(lines[56], "void SetHACDAddFacesPoints(bool val);");
  EXPECT_EQ(lines[57], std::string(59, '='));
  // The year comes from KvbpHostYear, which these in-process tests define as 2014.
  EXPECT_EQ(lines[58], "Build : Tue Nov 22 01:28:45 2016  for 3ds Max 2014 x64");
  EXPECT_EQ(lines[59], "");
  for (int i = 1; i <= 44; ++i) {
    if (i == 3 || i == 4) continue;  // the two comment lines start with tabs
    EXPECT_EQ(lines[size_t(i)].substr(0, 3), "   ") << i;
  }
}

TEST(KvbpInterface, WhoIsYourDaddyPrintsTheIdentityMark) {
  KvbpScene scene;
  kv::ListenerCapture capture;
  scene.Call(L"whoisyourdaddy");
  const std::string text = capture.Text();
  // 32 hex digits and a newline. regex_match has to cover the whole text, so nothing else may be
  // printed.
  EXPECT_EQ(text.size(), 33u);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{32}\n")));
}

}  // namespace
}  // namespace kvbp::test
