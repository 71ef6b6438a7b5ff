/*
 * Ties a module's resource table and path to a handle, and looks strings, dialogs and bitmaps up
 * in it by scanning the arrays, so the first entry that matches wins. ValidateResources stands
 * apart: it takes a bare table, without a handle, and checks its dialogs.
 */
#include "host/win/resources.h"

#include <cwchar>
#include <set>

#include "host/util/strings.h"
#include "host/win/controls.h"

// The table is borrowed and must outlive the handle; the path is the handle's own copy.
struct HINSTANCE__ {
  const KvResourceTable* resources;
  std::string path;
};

namespace kv {
HINSTANCE CreateModuleHandle(const KvResourceTable* resources, const std::string& path) {
  return new HINSTANCE__{resources, path};
}
void DestroyModuleHandle(HINSTANCE h) { delete h; }
const KvResourceTable* ModuleResources(HINSTANCE h) { return h ? h->resources : nullptr; }
std::string ModulePath(HINSTANCE h) { return h ? h->path : std::string(); }

const KvDialogTemplate* FindDialogTemplate(HINSTANCE h, int id) {
  const KvResourceTable* t = ModuleResources(h);
  if (!t || !t->dialogs) return nullptr;
  for (int i = 0; i < t->dialogCount; ++i)
    if (t->dialogs[i].id == id) return &t->dialogs[i];
  return nullptr;
}

const KvBitmapResource* FindBitmapResource(HINSTANCE h, int id) {
  const KvResourceTable* t = ModuleResources(h);
  if (!t || !t->bitmaps) return nullptr;
  for (int i = 0; i < t->bitmapCount; ++i)
    if (int(t->bitmaps[i].id) == id) return &t->bitmaps[i];
  return nullptr;
}

bool IsKnownControlKind(const wchar_t* kind) {
  static const wchar_t* const kinds[] = {L"Button",       L"Static",         L"Edit",      L"ComboBox",
                                         L"ListBox",      L"CustButton",     L"SpinnerControl", L"CustEdit",
                                         L"CustStatus",   L"ColorSwatch",    L"CustToolbar", L"CustImage"};
  if (!kind) return false;
  for (const wchar_t* k : kinds)
    if (std::wcscmp(k, kind) == 0) return true;
  return false;
}

bool ValidateResources(const KvResourceTable* table, std::string& error) {
  if (!table) return true;
  auto fail = [&](const KvDialogTemplate& d, const std::string& what) {
    error = "dialog " + std::to_string(d.id) + ": " + what;
    return false;
  };
  // The count and the pointer are checked before the loop indexes the array. A null array is fine
  // with a count of 0.
  if (table->dialogCount < 0 || (table->dialogCount > 0 && !table->dialogs)) {
    error = "bad dialog table";
    return false;
  }
  std::set<int> dialogIds;
  for (int i = 0; i < table->dialogCount; ++i) {
    const KvDialogTemplate& d = table->dialogs[i];
    if (!dialogIds.insert(d.id).second) return fail(d, "declared twice");
    if (d.controlCount < 0 || (d.controlCount > 0 && !d.controls)) return fail(d, "bad control table");
    std::set<int> ids;
    for (int c = 0; c < d.controlCount; ++c) {
      const KvDialogControl& k = d.controls[c];
      std::string which = "control " + std::to_string(k.id);
      if (!IsKnownControlKind(k.kind))
        return fail(d, which + " has the unknown kind \"" + (k.kind ? kv::ToUTF8(k.kind) : std::string()) + "\"");
      if (std::wcscmp(k.kind, L"Button") == 0) {
        // The button type is one number in the low bits of the style, not a set of flags, so it is
        // masked out and compared whole.
        DWORD type = k.style & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_CHECKBOX && type != BS_AUTOCHECKBOX &&
            type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON && type != BS_GROUPBOX && type != BS_3STATE &&
            type != BS_AUTO3STATE)
          return fail(d, which + " is a button of the unknown style " + std::to_string(type));
      }
      // The id set starts anew for each dialog, so two dialogs may share control ids; -1 may
      // repeat within one.
      if (k.id != -1 && !ids.insert(k.id).second) return fail(d, which + " declared twice");
    }
  }
  return true;
}
}  // namespace kv

int LoadStringW(HINSTANCE h, UINT id, LPWSTR buf, int cch) {
  if (!h || !h->resources || !buf || cch < 0) return 0;
  const KvResourceTable& t = *h->resources;
  for (int i = 0; i < t.stringCount; ++i) {
    if (t.strings[i].id != id || !t.strings[i].text) continue;
    const wchar_t* text = t.strings[i].text;
    int len = int(std::wcslen(text));
    // Handled before the copying below, where cch - 1 would be -1 and the terminator would land in
    // front of the buffer.
    if (cch == 0) {
      *reinterpret_cast<const wchar_t**>(buf) = text;
      return len;
    }
    // With cch 4 and the text "Hello", n is 3: buf gets "Hel" and a terminator at index 3, and 3
    // is returned, not 5.
    int n = len < cch - 1 ? len : cch - 1;
    std::wmemcpy(buf, text, size_t(n));
    buf[n] = 0;
    return n;
  }
  if (cch > 0) buf[0] = 0;
  return 0;
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }
