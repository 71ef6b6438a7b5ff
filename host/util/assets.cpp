/*
 * Resolves asset names to full paths by path arithmetic, through one shared manager.
 */
#include "host/util/assets.h"

#include <filesystem>

namespace MaxSDK::AssetManagement {

bool AssetUser::GetFullFilePath(MSTR& out) const {
  out = MSTR();
  if (fileName_.isNull()) return false;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(fileName_.ToUTF8()), ec);
  if (ec) return false;
  // In folder /work, a/../b.bmp becomes /work/b.bmp; the dots are folded without looking at the
  // disk.
  out = MSTR::FromUTF8(p.lexically_normal().string());
  return true;
}

MSTR AssetUser::GetFullFilePath() const {
  MSTR out;
  GetFullFilePath(out);
  return out;
}

IAssetManager* IAssetManager::GetInstance() {
  static IAssetManager manager;
  return &manager;
}

}  // namespace MaxSDK::AssetManagement
