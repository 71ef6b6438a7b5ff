// The system's TBB library is not built with ThreadSanitizer, so the
// synchronisation inside it is invisible and its inlined task machinery shows
// as races. Reports whose innermost frame is TBB's own code are dropped;
// every race in our bodies still reports.
extern "C" const char* __tsan_default_suppressions() { return "race_top:oneapi/tbb/\nrace_top:std::__atomic_base\nrace_top:std::atomic<tbb::\n"; }
