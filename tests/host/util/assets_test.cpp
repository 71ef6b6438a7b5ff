// The asset manager's resolution of file names to full paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/util/assets.h"

namespace {

using namespace MaxSDK::AssetManagement;

TEST(Assets, NamesResolveToAbsoluteNormalPaths) {
  // Relative names are resolved against the current directory, so their expected paths have to be
  // built at run time.
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string name, full;
  };
  // Dot and dot-dot parts are folded away, and a path that names no existing file still resolves.
  const Case cases[] = {{"/a/b/../c.kvc", "/a/c.kvc"},
                        {"shot.kvc", cwd + "/shot.kvc"},
                        {"./dir/./x.kvc", cwd + "/dir/x.kvc"},
                        {"/not/there/yet.kvc", "/not/there/yet.kvc"}};
  for (const Case& c : cases) {
    const AssetUser a = IAssetManager::GetInstance()->GetAsset(MSTR::FromUTF8(c.name), kAnimationAsset);
    EXPECT_EQ(a.GetType(), kAnimationAsset);
    EXPECT_EQ(a.GetFullFilePath().ToUTF8(), c.full) << c.name;
  }
  // Starts non-empty so that the check below proves the failed call cleared it.
  MSTR out = L"x";
  EXPECT_FALSE(IAssetManager::GetInstance()->GetAsset(MSTR(), kAnimationAsset).GetFullFilePath(out));
  EXPECT_TRUE(out.isNull());
}

}  // namespace
