/*
 * Records each ShellExecuteW call under a mutex, hands it to the observer and reports success;
 * nothing is started. Null strings are recorded as empty ones.
 */
#include "host/win/shell.h"

#include <mutex>

namespace {

struct ShellState {
  std::mutex mutex;
  std::vector<kv::ShellExecuteRecord> records;
  kv::ShellExecuteObserver observer = nullptr;
};

ShellState& State() {
  static ShellState s;
  return s;
}

std::wstring Text(LPCWSTR s) { return s ? std::wstring(s) : std::wstring(); }

}  // namespace

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCmd) {
  kv::ShellExecuteRecord r{owner, Text(operation), Text(file), Text(parameters), Text(directory), showCmd};
  kv::ShellExecuteObserver observer;
  {
    std::lock_guard lock(State().mutex);
    State().records.push_back(r);
    // Copied so that it can be called after the unlock; an observer that reads the records locks
    // the same mutex.
    observer = State().observer;
  }
  if (observer) observer(r);
  // Not a real handle: a caller may compare it, but ModuleResources would dereference it.
  return reinterpret_cast<HINSTANCE>(intptr_t(42));
}

namespace kv {

std::vector<ShellExecuteRecord> ShellExecuteRecords() {
  std::lock_guard lock(State().mutex);
  return State().records;
}

void ClearShellExecuteRecords() {
  std::lock_guard lock(State().mutex);
  State().records.clear();
}

void SetShellExecuteObserver(ShellExecuteObserver fn) {
  std::lock_guard lock(State().mutex);
  State().observer = fn;
}

}  // namespace kv
