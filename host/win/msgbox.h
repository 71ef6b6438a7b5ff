#pragma once
// Message boxes in a headless host: nobody is there to click, so the
// answers come from a queue that a script or test fills beforehand. With
// the queue empty the box takes its default button (the first one of its
// kind: OK, Yes, Abort, Retry), as pressing Enter would. Every box is
// recorded with its text, caption, style and answer.
#include <string>
#include <vector>

#include "host/win/window.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
#define MessageBox MessageBoxW

namespace kv {
struct MessageBoxRecord {
  std::wstring text;
  std::wstring caption;
  UINT type = 0;
  int answer = 0;
};
// Queues the answer of the next box (an answer that the box does not offer
// is replaced by its default).
void QueueMessageBoxAnswer(int answer);
std::vector<MessageBoxRecord> MessageBoxRecords();
void ClearMessageBoxes();  // records and queued answers
// Called (outside the box's lock) with every box as it is answered; the
// host program prints them, since nobody sees a headless box. Null: none.
using MessageBoxObserver = void (*)(const MessageBoxRecord&);
void SetMessageBoxObserver(MessageBoxObserver fn);
}  // namespace kv
