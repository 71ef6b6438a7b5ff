// The TBB worker threads the stages start must be gone before the host
// unloads the plug-in: the host itself does not use TBB, so unloading the
// plug-in unloads the TBB library too, and a worker still winding down would
// run unmapped code. The handle is taken when the library loads and its
// destructor, which runs when the library unloads, waits for the workers.
#include <oneapi/tbb/global_control.h>

namespace shatter {
namespace {

class ThreadPoolLifetime {
 public:
  ThreadPoolLifetime() : handle_(oneapi::tbb::attach{}) {}
  ~ThreadPoolLifetime() {
    if (handle_) (void)oneapi::tbb::finalize(handle_, std::nothrow);
  }
  ThreadPoolLifetime(const ThreadPoolLifetime&) = delete;
  ThreadPoolLifetime& operator=(const ThreadPoolLifetime&) = delete;

 private:
  oneapi::tbb::task_scheduler_handle handle_;
};

ThreadPoolLifetime g_threadPool;

}  // namespace
}  // namespace shatter
