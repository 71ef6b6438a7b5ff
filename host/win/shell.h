#pragma once
// The shell's ShellExecute. The stand-in starts nothing: it records every
// call (owner, operation, file, parameters, directory, show command) and
// answers as the platform does when a program was started (a value above
// 32); the host program prints each call, since nobody sees the program.
#include <string>
#include <vector>

#include "host/win/window.h"

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCmd);
#define ShellExecute ShellExecuteW

namespace kv {
struct ShellExecuteRecord {
  HWND owner = nullptr;
  std::wstring operation, file, parameters, directory;
  int show = 0;
};
std::vector<ShellExecuteRecord> ShellExecuteRecords();
void ClearShellExecuteRecords();
// Called (outside the record's lock) with every call; null: none.
using ShellExecuteObserver = void (*)(const ShellExecuteRecord&);
void SetShellExecuteObserver(ShellExecuteObserver fn);
}  // namespace kv
