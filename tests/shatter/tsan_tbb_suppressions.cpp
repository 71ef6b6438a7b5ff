// The system's TBB library is not built with ThreadSanitizer, so the
// synchronisation inside it is invisible and its inlined task machinery shows
// as races. Reports whose innermost frame is TBB's own code, and the
// library's own calls to intercepted functions (its allocations, memcmp),
// are dropped; every race in our bodies still reports.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libtbb.so.12\nrace_top:oneapi/tbb/\nrace_top:std::__atomic_base\nrace_top:std::atomic<tbb::\n"; }
