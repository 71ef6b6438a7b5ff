// answerDialog and answerFileDialog: the answers of the next modal dialogs.
#include "host/kvhost/script_ui.h"

#include "host/script/fpcall.h"

#include "host/win/dialog.h"
#include "host/win/msgbox.h"

namespace kvhost::script {
namespace {

bool IsName(const FPValue& v, const wchar_t* name) {
  return v.type == TYPE_NAME && kv::EqualNoCase(v.s, MSTR(name));
}
bool IsText(const FPValue& v) { return v.type == TYPE_STRING || v.type == TYPE_FILENAME; }
bool IsList(const FPValue& v) { return IsTabType(v.type); }

int IntOf(Interpreter& in, const FPValue& v, const wchar_t* what) {
  int out = 0;
  if (!v.IsNumber() || !kv::TruncToInt(v.Number(), out) || double(out) != v.Number())
    in.Fail(std::wstring(what) + L" wants an integer, got " + kv::PrintValue(v).str());
  return out;
}

// 1-based item numbers (one, or an array of them) to 0-based indices.
std::vector<int> ItemsOf(Interpreter& in, const FPValue& v) {
  std::vector<int> items;
  if (IsList(v))
    for (const FPValue& x : v.tab) items.push_back(IntOf(in, x, L"answerDialog: an item") - 1);
  else
    items.push_back(IntOf(in, v, L"answerDialog: an item") - 1);
  for (int i : items)
    if (i < 0) in.Fail(L"answerDialog: item numbers start at 1");
  return items;
}

// One action: #(#type, id, "text"), #(#press, id), #(#check, id, true),
// #(#select, id, n or #(n, ...)), #(#doubleClick, id, n).
kv::DialogAction ActionOf(Interpreter& in, const FPValue& v) {
  const wchar_t* usage =
      L"answerDialog: an action is #(#type, id, \"text\"), #(#press, id), #(#check, id, true|false), "
      L"#(#select, id, item or #(items)) or #(#doubleClick, id, item)";
  if (!IsList(v) || v.tab.size() < 2 || v.tab[0].type != TYPE_NAME) in.Fail(usage);
  kv::DialogAction a;
  a.control = IntOf(in, v.tab[1], L"answerDialog: a control id");
  const FPValue& verb = v.tab[0];
  size_t want = 2;
  if (IsName(verb, L"press")) {
    a.kind = kv::DialogAction::Press;
  } else if (IsName(verb, L"type")) {
    a.kind = kv::DialogAction::Type;
    want = 3;
    if (v.tab.size() == 3 && !IsText(v.tab[2])) in.Fail(usage);
    if (v.tab.size() == 3) a.text = v.tab[2].s.str();
  } else if (IsName(verb, L"check")) {
    a.kind = kv::DialogAction::Check;
    want = 3;
    if (v.tab.size() == 3 && v.tab[2].type != TYPE_BOOL) in.Fail(usage);
    if (v.tab.size() == 3) a.checked = v.tab[2].i != 0;
  } else if (IsName(verb, L"select") || IsName(verb, L"doubleClick")) {
    a.kind = IsName(verb, L"select") ? kv::DialogAction::Select : kv::DialogAction::DoubleClick;
    want = 3;
    if (v.tab.size() == 3) a.items = ItemsOf(in, v.tab[2]);
  } else {
    in.Fail(usage);
  }
  if (v.tab.size() != want) in.Fail(usage);
  return a;
}

// answerDialog #ok | #cancel | #(action, ...): the answer of the next
// modal dialog.
FPValue AnswerDialog(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1) in.Fail(L"answerDialog wants one answer: #ok, #cancel or an array of actions");
  const FPValue& v = a.positional[0];
  if (IsName(v, L"ok")) kv::QueueDialogAnswer(kv::PressAnswer(IDOK));
  else if (IsName(v, L"cancel")) kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  else if (IsList(v)) {
    kv::DialogAnswer answer;
    for (const FPValue& x : v.tab) answer.push_back(ActionOf(in, x));
    kv::QueueDialogAnswer(std::move(answer));
  } else {
    in.Fail(L"answerDialog wants #ok, #cancel or an array of actions, got " + kv::PrintValue(v).str());
  }
  return FPValue();
}

// answerFileDialog "path" | #cancel: the answer of the next file dialog.
FPValue AnswerFileDialog(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() == 1 && IsText(a.positional[0]) && !a.positional[0].s.isNull())
    kv::QueueDialogAnswer(kv::FileNameAnswer(a.positional[0].s.str()));
  else if (a.positional.size() == 1 && IsName(a.positional[0], L"cancel"))
    kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  else
    in.Fail(L"answerFileDialog wants a file name or #cancel");
  return FPValue();
}

}  // namespace

void AddUIBuiltins(Interpreter& in) {
  in.AddBuiltin(L"answerDialog", AnswerDialog);
  in.AddBuiltin(L"answerFileDialog", AnswerFileDialog);
}

}  // namespace kvhost::script
