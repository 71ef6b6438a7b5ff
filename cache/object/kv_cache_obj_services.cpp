// The cache object's services: the status line and File Info texts, the
// progress display with the object's progress callback, the hand-over of
// the cache file's material to the scene, and the save dialog.
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "cache/engine/group_naming.h"
#include "cache/engine/material_convert.h"
#include "cache/object/cache_services.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/core/mtl.h"
#include "host/util/assets.h"
#include "host/win/filedlg.h"
#include "host/win/msgbox.h"

namespace kvcache {

using namespace KestrovTools;

// Tries the units from largest to smallest and stops at the first one that fits. Exact multiples
// print whole, the rest with two decimals: 2048 gives "2 KB", 1536 gives "1.50 KB". Below 1024 the
// unit is B, which divides everything, so plain byte counts never show decimals.
MSTR FormatByteSize(uint64_t b) {
  struct Unit {
    uint64_t size;
    const wchar_t* name;
  };
  constexpr Unit kUnits[] = {{uint64_t(1) << 40, L"TB"}, {uint64_t(1) << 30, L"GB"}, {uint64_t(1) << 20, L"MB"},
                             {uint64_t(1) << 10, L"KB"}, {1, L"B"}};
  if (b == 0) return MSTR(L"0 B");
  for (const Unit& u : kUnits) {
    if (b < u.size) continue;
    if (b % u.size == 0) return MSTR(kv::WFormat(L"%llu %s", static_cast<unsigned long long>(b / u.size), u.name));
    return MSTR(kv::WFormat(L"%.2f %s", double(float(b) / float(u.size)), u.name));
  }
  return MSTR(L"0 B");
}

// Everything except ASCII letters and digits becomes an underscore, dots and path separators
// included, so this takes a bare name and not a path: "Box 01.a" gives "Box_01_a.kvc".
MSTR DefaultCacheFileName(const MSTR& proposed) {
  std::wstring s = proposed.str();
  for (wchar_t& c : s)
    if (!(c < 128 && std::iswalnum(wint_t(c)))) c = L'_';
  return MSTR(s + L".kvc");
}

// Counts up the two digits at the end of the stem and keeps the extension: "wall07.kvc" gives
// "wall08.kvc", while "wall.kvc" gives "wall01.kvc".
MSTR NextNumberedName(const MSTR& name) {
  std::wstring stem = name.str(), ext;
  // Only a dot among the last four characters starts an extension. An earlier dot stays in the
  // stem, so "a.cache" becomes "a.cache01".
  for (size_t i = stem.size() >= 4 ? stem.size() - 4 : 0; i < stem.size(); ++i)
    if (stem[i] == L'.') {
      ext = stem.substr(i);
      stem.erase(i);
      break;
    }
  const size_t n = stem.size();
  // At least one character must stand before the two digits; a name that is only "07" gets a new
  // number appended and becomes "0701".
  if (n >= 3 && std::iswdigit(wint_t(stem[n - 2])) && std::iswdigit(wint_t(stem[n - 1]))) {
    const int number = (stem[n - 2] - L'0') * 10 + (stem[n - 1] - L'0');
    stem.erase(n - 2);
    stem += kv::WFormat(L"%02d", number + 1);
  } else {
    stem += L"01";
  }
  return MSTR(stem + ext);
}

namespace {

constexpr int kHistoryStatic = 1119, kHistoryCombo = 1021, kPlusButton = 1023;
constexpr int kFileNameField = 1152;

// What the dialogs hand their hook: whether it is the save dialog.
struct DialogHistory {
  bool save = false;
};

// The folder of the last file chosen in either dialog, where both open next
// (the host keeps no folder history of its own for them).
std::wstring& LastFolder() {
  // One string for the whole process, empty until a file has been chosen.
  static std::wstring folder;
  return folder;
}

// Accepts both kinds of slash; a path without one leaves the remembered folder as it was.
void RememberFolder(const MSTR& path) {
  const size_t slash = path.str().find_last_of(L"/\\");
  if (slash != std::wstring::npos) LastFolder() = path.str().substr(0, slash);
}

// The hook of both file dialogs: the "+" button (save dialog only) saves
// under the next numbered name at once.
UINT_PTR CALLBACK FileDialogHook(HWND hook, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lp);
      const auto* history = reinterpret_cast<const DialogHistory*>(ofn->lCustData);
      SetWindowLongPtr(hook, DWLP_USER, LONG_PTR(ofn->lCustData));
      ShowWindow(GetDlgItem(hook, kPlusButton), history && history->save ? SW_SHOW : SW_HIDE);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kPlusButton && HIWORD(wp) == BN_CLICKED) {
        HWND dialog = GetParent(hook);
        wchar_t spec[1024] = {};
        // A negative result means the name could not be fetched; the emptied buffer then counts as
        // no name below.
        if (SendMessage(dialog, CDM_GETSPEC, 1024, LPARAM(spec)) < 0) spec[0] = 0;
        const MSTR next = NextNumberedName(spec);
        std::wstring stem = spec;
        // This stem only tells whether there is a name at all. For an empty field or a bare ".kvc"
        // the field is left alone, since the numbering would otherwise make "01" out of nothing.
        if (const size_t dot = stem.rfind(L'.'); dot != std::wstring::npos && dot + 4 >= stem.size()) stem.erase(dot);
        if (!stem.empty()) SendMessage(dialog, CDM_SETCONTROLTEXT, kFileNameField, LPARAM(next.data()));
        // Posted, not sent, so the dialog handles OK after this hook has returned.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// The structure keeps only pointers, so buffer and history must outlive the dialog call, and
// buffer must hold MAX_PATH characters.
void SetUpDialog(OPENFILENAMEW& ofn, HWND owner, wchar_t* buffer, const wchar_t* title, DialogHistory* history) {
  ofn.hwndOwner = owner;
  ofn.hInstance = ModuleInstance();
  // The filter is a list of text and pattern pairs ended by two nulls; the literal's own
  // terminator supplies the second.
  ofn.lpstrFilter = L"Kestrov Cache Files (*.kvc)\0*.kvc\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title;
  ofn.lpstrInitialDir = LastFolder().empty() ? nullptr : LastFolder().c_str();
  ofn.lpstrDefExt = L"kvc";
  // The overwrite prompt flag is left out because BrowseCacheFileSave asks that question itself.
  // The hook and template flags are what make the dialog use lpfnHook and lpTemplateName.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK |
              OFN_ENABLETEMPLATE;
  ofn.lpTemplateName = MAKEINTRESOURCE(105);
  ofn.lpfnHook = FileDialogHook;
  ofn.lCustData = LPARAM(history);
}

// Cuts the name to MAX_PATH - 1 characters so the terminator always fits.
void CopyName(const MSTR& name, wchar_t* buffer) {
  const size_t n = std::min<size_t>(size_t(name.Length()), MAX_PATH - 1);
  std::wmemcpy(buffer, name.data(), n);
  buffer[n] = 0;
}

}  // namespace

// Loops until a new file is chosen, a replacement is confirmed or the dialog is cancelled. The
// name may already have changed when this returns false, so use it only on true.
bool BrowseCacheFileSave(HWND owner, MSTR& name, bool defaultNameRule) {
  // Applied once, before the loop: on a later round name is a full path, whose separators the rule
  // would turn into underscores.
  if (defaultNameRule) name = DefaultCacheFileName(name);
  DialogHistory history{true};
  while (true) {
    wchar_t buffer[MAX_PATH];
    CopyName(name, buffer);
    OPENFILENAMEW ofn;
    SetUpDialog(ofn, owner, buffer, L"Specify Cache File", &history);
    if (!GetSaveFileName(&ofn)) return false;
    using namespace MaxSDK::AssetManagement;
    const MSTR chosen = IAssetManager::GetInstance()->GetAsset(MSTR(buffer), kAnimationAsset).GetFullFilePath();
    RememberFolder(chosen);
    if (!FileExists(chosen.str())) {
      name = chosen;
      return true;
    }
    const MSTR question = MSTR(kv::WFormat(LoadText(IDS_REPLACE_QUESTION).data(), chosen.data()));
    const MSTR caption = LoadText(IDS_SAVE_CACHE_CAPTION);
    // Set before the answer is known: Yes returns this path, and No reopens the dialog on it.
    name = chosen;
    if (MessageBox(owner, question, caption, MB_ICONQUESTION | MB_YESNO) == IDYES) return true;
  }
}

bool BrowseCacheFileOpen(HWND owner, MSTR& path) {
  wchar_t buffer[MAX_PATH];
  CopyName(path, buffer);
  DialogHistory history{false};
  OPENFILENAMEW ofn;
  SetUpDialog(ofn, owner, buffer, L"Select Cache File", &history);
  if (!GetOpenFileName(&ofn)) return false;
  using namespace MaxSDK::AssetManagement;
  path = IAssetManager::GetInstance()->GetAsset(MSTR(buffer), kAnimationAsset).GetFullFilePath();
  RememberFolder(path);
  return true;
}

// Scripted recording passes quiet, so it never stops at a message box.
void kvCache_obj::ShowMessage(UINT textId, UINT captionId, UINT icon, bool quiet) {
  if (quiet) return;
  // Two owned texts: the loader's shared buffer would make them the same.
  const MSTR text = LoadText(textId), caption = LoadText(captionId);
  MessageBox(RollupWindow(), text, caption, icon);
}

// The order of the tests decides the text: no file name, then a reader error, then the sizes. A
// reader that reports a total of 0 gets the same text as a missing reader.
MSTR kvCache_obj::StatusText() {
  if (CacheFilePath().isNull()) return LoadText(IDS_STATUS_NO_FILE);
  kvCacheReader* reader = Reader();
  if (reader && reader->HasError()) return MSTR(reader->GetErrorText());
  if (reader) {
    int64_t total = 0, loaded = 0;
    reader->GetMemorySizes(total, loaded);
    if (total > 0)
      return MSTR(kv::WFormat(L"F:%s, M:%s", FormatByteSize(uint64_t(total)).data(),
                              FormatByteSize(uint64_t(std::max<int64_t>(0, loaded))).data()));
  }
  return LoadText(IDS_STATUS_FILE_NOT_FOUND);
}

// A null text means the line is worked out afresh by StatusText.
void kvCache_obj::UpdateStatus(const MCHAR* text) {
  HWND status = GetDlgItem(RolloutWindow(kMapCacheFile), kStatusControl);
  if (!status) return;
  SetWindowText(status, text ? MSTR(text) : StatusText());
}

// The order must match kFileInfoFields, which UpdateFileInfo walks with the same index. Without a
// working reader all texts stay empty, which blanks the fields.
std::array<MSTR, 7> kvCache_obj::FileInfoTexts() {
  std::array<MSTR, 7> out;
  kvCacheReader* reader = Reader();
  if (!reader || reader->HasError()) return out;
  out[0] = FormatByteSize(uint64_t(std::max<int64_t>(0, reader->GetFileSize())));
  out[1] = FormatByteSize(uint64_t(std::max<int64_t>(0, reader->GetMeshSize())));
  out[2] = FormatByteSize(uint64_t(std::max<int64_t>(0, reader->GetAnimationSize())));
  out[3] = MSTR(FormatPaddedInt(reader->GetNumFrames(), 0));
  out[4] = MSTR(FormatPaddedInt(reader->GetStep(), 0) + L" ticks");
  out[5] = MSTR(FormatPaddedInt(reader->GetFrameRate(), 0) + L" FPS");
  out[6] = MSTR(FormatPaddedInt(reader->GetNumElements(), 0));
  return out;
}

void kvCache_obj::UpdateFileInfo() {
  HWND info = RolloutWindow(kMapFileInfo);
  if (!info) return;
  const std::array<MSTR, 7> texts = FileInfoTexts();
  for (size_t i = 0; i < texts.size(); ++i) SetDlgItemText(info, kFileInfoFields[i], texts[i]);
}

bool kvCache_obj::SetProgress(int current, int total) {
  progressCurrent_ = current;
  progressTotal_ = total;
  // Rounds halves up, so 1 of 8 shows 13; a total of 0 shows 0 instead of dividing.
  const int percent = total > 0 ? int(std::floor(float(current) / float(total) * 100.f + 0.5f)) : 0;
  // The stored format is used as a printf format with one int, so it needs a single %i and any
  // literal percent sign doubled.
  if (!progressFormat_.isNull()) GetCOREInterface()->DisplayTempPrompt(kv::WFormat(progressFormat_.data(), percent).c_str(), 1000);
  return escape_.Check();
}

void kvCache_obj::EndProgress() {
  progressCurrent_ = progressTotal_ = -1;
  UpdateStatus();
}

// Plain function for the engine's callbacks; user must be the kvCache_obj that was registered with
// it, as Record does with this.
bool kvCache_obj::ProgressCallback(void* user, int current, int total) {
  return static_cast<kvCache_obj*>(user)->SetProgress(current, total);
}

// Goes through the nodes of every object playing the same cache entry and returns how many
// received the material. Record replaces it on its own nodes but gives it to other objects' nodes
// only where they have none.
int kvCache_obj::ReloadMaterial(bool replaceOwn, bool includeOthers, bool replaceOthers, bool selectedOnly, bool undo) {
  CacheEntry* entry = Registry().FindEntryOf(&state_);
  if (!entry || entry->NumUsers() == 0) return 0;
  kvCacheReader* reader = entry->GetReader();
  const CacheMaterial* record = reader ? reader->GetMaterial() : nullptr;
  if (!record) return 0;
  Mtl* material = nullptr;
  bool holding = false;
  int count = 0;
  for (int u = 0; u < entry->NumUsers(); ++u) {
    PlaybackState* user = entry->GetUser(u);
    auto* owner = static_cast<kvCache_obj*>(user->owner);
    if (!owner) continue;
    const bool own = user == &state_;
    for (INode* node : GetReferencingNodes(owner)) {
      // A node that already carries the new material is skipped, so it is not counted twice.
      if ((material && node->GetMtl() == material) || (selectedOnly && !node->Selected())) continue;
      const bool has = node->GetMtl() != nullptr;
      const bool give = own ? (replaceOwn || !has) : (includeOthers && (replaceOthers || !has));
      if (!give) continue;
      // Converted once, for the first node that needs it, and then shared by the rest. A failure
      // can only come before the first change, so no undo hold is open at this return.
      if (!material && !(material = FromCacheMaterial(*record))) return 0;
      // The hold opens just before the first assignment, so a run that changes nothing leaves no
      // undo entry.
      if (undo && !holding) {
        theHold.Begin();
        holding = true;
      }
      node->SetMtl(material);
      ++count;
    }
  }
  if (holding) theHold.Accept(LoadText(IDS_UNDO_APPLY_MATERIALS));
  // The material now belongs to the scene: the reader forgets its library.
  reader->DetachMaterialLibrary();
  return count;
}

}  // namespace kvcache
