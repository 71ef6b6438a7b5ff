#pragma once
// The system's TBB library is not built with ThreadSanitizer, so the
// happens-before edges of its task hand-off are invisible to it. Parallel
// bodies mark their start (acquire) and end (release) on one sync object, as
// the scheduler does inside the library; truly concurrent accesses still race.
// Nothing is emitted outside a ThreadSanitizer build.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline char g_kvTaskSync;
inline void TaskAcquire() { __tsan_acquire(&g_kvTaskSync); }
inline void TaskRelease() { __tsan_release(&g_kvTaskSync); }
#else
inline void TaskAcquire() {}
inline void TaskRelease() {}
#endif

// Scoped: acquire on entry, release on exit.
struct TaskSyncScope {
  TaskSyncScope() { TaskAcquire(); }
  ~TaskSyncScope() { TaskRelease(); }
  TaskSyncScope(const TaskSyncScope&) = delete;
  TaskSyncScope& operator=(const TaskSyncScope&) = delete;
};

// Placed as a class's first member: its construction is ordered after every
// finished task, even when the memory comes from the scheduler's own pool.
struct TaskSyncMark {
  TaskSyncMark() { TaskAcquire(); }
  TaskSyncMark(const TaskSyncMark&) { TaskAcquire(); }
  TaskSyncMark& operator=(const TaskSyncMark&) { TaskAcquire(); return *this; }
  ~TaskSyncMark() { TaskRelease(); }
};
