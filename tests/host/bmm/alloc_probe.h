#pragma once
// Records the largest single allocation through operator new while a probe
// is alive (this test program replaces the global operator new and delete).
#include <cstddef>

namespace kvtest {

class AllocProbe {
 public:
  AllocProbe();
  ~AllocProbe();
  size_t Largest() const;
};

}  // namespace kvtest
