// The system's TBB library is not built with ThreadSanitizer, so the
// synchronisation inside it is invisible and its inlined task machinery shows
// as races. Reports whose innermost frame is TBB's own code, and the
// library's own calls to intercepted functions (its allocations, memcmp),
// are dropped; so is a task group's task reading the reference it was handed
// (refwrap.h), which lives in the scheduler's reused task memory. Every race
// in our bodies still reports.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libtbb.so.12\n"
         "race_top:oneapi/tbb/\n"
         "race_top:std::__atomic_base\n"
         "race_top:std::atomic<tbb::\n"
         "race_top:bits/refwrap.h\n";
}
