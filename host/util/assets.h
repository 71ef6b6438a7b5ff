#pragma once
// The host's asset manager: file names that objects keep (cache files,
// bitmaps) are assets of a type, resolved to full paths when used.
// The stand-in resolves a name to an absolute, lexically normal path (a
// relative name against the current working folder) whether or not the file
// exists yet, since a recording names a file it is about to create; callers
// that need the file test for it. An empty name does not resolve.
#include "host/util/strings.h"

namespace MaxSDK::AssetManagement {

enum AssetType {
  kOtherAsset = 0,
  kBitmapAsset = 1,
  kXRefAsset = 2,
  kPhotometricAsset = 3,
  kAnimationAsset = 4,
  kVideoPost = 5,
  kBatchRender = 6,
};

class AssetUser {
 public:
  AssetUser() = default;
  AssetUser(MSTR fileName, AssetType type) : fileName_(std::move(fileName)), type_(type) {}
  const MSTR& GetFileName() const { return fileName_; }
  AssetType GetType() const { return type_; }
  // False, out empty, when the name is empty.
  bool GetFullFilePath(MSTR& out) const;
  MSTR GetFullFilePath() const;

 private:
  MSTR fileName_;
  AssetType type_ = kOtherAsset;
};

class IAssetManager {
 public:
  static IAssetManager* GetInstance();
  AssetUser GetAsset(const MSTR& fileName, AssetType type) const { return AssetUser(fileName, type); }
};

}  // namespace MaxSDK::AssetManagement
