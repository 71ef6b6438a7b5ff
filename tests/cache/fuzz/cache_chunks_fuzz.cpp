// libFuzzer target for the scene-side records: element-group chunks, the
// element-selection chunk (a bit array) and material libraries. The first
// byte picks which one reads the rest.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cache/engine/cache_group_list.h"
#include "cache/engine/material_library.h"
#include "host/util/bitarray.h"
#include "host/util/strings.h"

using namespace KestrovTools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  if (data[0] & 1) {
    CacheGroupList groups;
    ILoad in(rest);
    groups.Load(in);
    groups.TrimElements(7);
    ISave out;
    groups.Save(out);
    return 0;
  }
  if (data[0] & 2) {
    BitArray selection;
    ILoad in(rest);
    if (selection.Load(&in) == IO_OK) {
      ISave out;
      selection.Save(&out);
    }
    return 0;
  }
  const std::string path = "/tmp/kvcache-fuzz-" + std::to_string(::getpid()) + ".mat";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!rest.empty()) std::fwrite(rest.data(), 1, rest.size(), f);
    std::fclose(f);
    MaterialLibrary lib;
    LoadMaterialLibrary(kv::FromUTF8(path), lib);
  }
  return 0;
}
