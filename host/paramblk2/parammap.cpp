// Parameter maps: rollouts bound both ways to a parameter block (the
// behaviour is described with IParamMap2 in paramblock2.h).
#include <cmath>
#include <deque>
#include <numbers>

#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/mtl.h"
#include "host/paramblk2/classdesc2.h"
#include "host/paramblk2/parammap_host.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/filedlg.h"
#include "host/win/resources.h"
#include "host/win/rollup.h"
#include "host/bmm/pbbitmap.h"

namespace kvpb {
bool IsIntType(int t);
bool IsFloatType(int t);
bool IsPointType(int t);
bool IsStringType(int t);
}  // namespace kvpb

namespace {

constexpr const MCHAR* kUndoName = L"Parameter Change";
constexpr float kDegPerRad = float(180.0 / std::numbers::pi);

// Ids of zero or below stand for "no text" and give an empty string, as does a failed load. Text
// beyond 511 characters is cut off.
std::wstring LoadText(HINSTANCE inst, int id) {
  if (id <= 0) return {};
  wchar_t buf[512];
  return LoadStringW(inst, UINT(id), buf, 512) > 0 ? std::wstring(buf) : std::wstring();
}

std::wstring TextOf(HWND h) {
  // One extra character makes room for the terminator GetWindowTextW writes; the string is then
  // cut to the length really copied.
  std::wstring t(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
  t.resize(size_t(GetWindowTextW(h, t.data(), int(t.size()))));
  return t;
}

// A spinner's number in the parameter's units from the number shown.
float ShownToValue(int type, float v) {
  switch (base_type(type)) {
    case TYPE_ANGLE: return v / kDegPerRad;
    case TYPE_PCNT_FRAC: return v / 100.f;
    default: return v;
  }
}
// The inverse of ShownToValue: a stored 0.5 of TYPE_PCNT_FRAC shows as 50 and an angle of pi / 2
// as 90. The two must stay in step, or an edited number would come back from Show changed.
float ValueToShown(int type, float v) {
  switch (base_type(type)) {
    case TYPE_ANGLE: return v * kDegPerRad;
    case TYPE_PCNT_FRAC: return v * 100.f;
    default: return v;
  }
}

// The controls reached through ICustButton; MakeTemplate, SetUp and Show handle them as one group.
bool IsButtonControl(int ctrl) {
  return ctrl == TYPE_CHECKBUTTON || ctrl == TYPE_PICKNODEBUTTON || ctrl == TYPE_TEXMAPBUTTON ||
         ctrl == TYPE_MTLBUTTON || ctrl == TYPE_BITMAPBUTTON || ctrl == TYPE_FILEOPENBUTTON ||
         ctrl == TYPE_FILESAVEBUTTON || ctrl == TYPE_FILEPATHBUTTON;
}

class ParamMap;

// The pick mode a node pick button enters: the parameter's validator and
// class filter decide which nodes may be picked.
class NodePicker : public PickModeCallback, public PickNodeCallback {
 public:
  // Both pointers are borrowed. The map owns its picker, and def points into the descriptor, so
  // both must outlive the pick mode.
  NodePicker(ParamMap* map, const ParamDef* def) : map_(map), def_(def) {}
  BOOL HitTest(IObjParam* ip, HWND, ViewExp*, IPoint2, int) override { return ip->PickedNode() != nullptr; }
  BOOL Pick(IObjParam* ip, ViewExp* vpt) override;
  void EnterMode(IObjParam* ip) override;
  void ExitMode(IObjParam* ip) override;
  PickNodeCallback* GetFilter() override { return this; }
  BOOL Filter(INode* node) override;
  const ParamDef* Def() const { return def_; }

 private:
  ParamMap* map_;
  const ParamDef* def_;
};

// One rollout bound to a parameter block. Show carries values from the block to the controls;
// Handle receives their messages and sends edits back through FromControl or FromSpinner and then
// Set. The user procedure hears each message after the map has dealt with it.
class ParamMap : public IParamMap2, public TimeChangeCallback {
 public:
  ParamMap(MapID id, IParamBlock2* pb, Interface* ip, HINSTANCE inst, LPCWSTR templ, const MCHAR* title, DWORD flags,
           ParamMap2UserDlgProc* proc);
  ~ParamMap() override;

  IParamBlock2* GetParamBlock() override { return pb_; }
  MapID GetMapID() override { return def_.id; }
  const ParamMapDef& Def() override { return def_; }
  HWND GetHWnd() override { return hwnd_; }
  void SetUserDlgProc(ParamMap2UserDlgProc* proc) override;
  ParamMap2UserDlgProc* GetUserDlgProc() override { return proc_; }
  void Invalidate(ParamID id) override;
  void UpdateUI(TimeValue t) override;
  void Enable(ParamID id, BOOL onOff, int tabIndex) override;
  void SetTooltip(ParamID id, BOOL onOff, const MCHAR* text, int tabIndex) override;
  void SetText(ParamID id, const MCHAR* text, int tabIndex) override;
  int Invalidations() override { return invalidations_; }
  void TimeChanged(TimeValue t) override { UpdateUI(t); }

  INT_PTR Handle(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  void Opened(HWND h);
  bool Assign(int ctrlId, ReferenceTarget* target, std::wstring& error);
  bool SetParam(const ParamDef& d, ReferenceTarget* target, bool own);
  INode* OwnerNode();
  // A map without an interface works at time 0.
  TimeValue Time() { return ip_ ? ip_->GetTime() : 0; }

 private:
  std::vector<const ParamDef*> Bound() const;
  const ParamDef* FindByControl(int ctrlId, int* index) const;
  std::vector<HWND> ControlsOf(const ParamDef& d) const;
  void SetUp(const ParamDef& d);
  void Show(const ParamDef& d, TimeValue t);
  void EnableListed(const ParamDef& d, TimeValue t);
  template <typename V>
  void Set(const ParamDef& d, V v, bool own, int tab = 0);
  void FromControl(const ParamDef& d, int index, bool own);
  void FromSpinner(const ParamDef& d, int component, bool own);
  void PickBitmap(const ParamDef& d);
  void MakeTemplate();

  // Borrowed, and still used in the destructor, so the block must outlive the map.
  IParamBlock2* pb_;
  ParamMapDef def_;
  Interface* ip_;
  HINSTANCE inst_;
  // Null before WM_INITDIALOG and again after WM_DESTROY; methods that touch controls test it
  // first.
  HWND hwnd_ = nullptr;
  // Owned by the map: it ends through DeleteThis, either when replaced or in the destructor.
  ParamMap2UserDlgProc* proc_ = nullptr;
  int invalidations_ = 0;
  // True from a spinner's button-down to its button-up, while a theHold.Begin is waiting for its
  // Accept or Cancel.
  bool dragHold_ = false;
  // Kept after its pick mode has ended, until the next one replaces it or the map goes.
  std::unique_ptr<NodePicker> picker_;
  // A template made from the parameters when the module has none.
  std::deque<std::wstring> texts_;
  // Captions in here point into texts_, a deque because growth at its end leaves the existing
  // strings in place; a vector could move them and break the pointers. made_ points at this
  // vector's data in turn.
  std::vector<KvDialogControl> controls_;
  KvDialogTemplate made_{};
};

// The map of a rollout lives in a window property, so the user procedure
// keeps the dialog's own words.
constexpr const wchar_t* kMapProp = L"kvParamMap2";

ParamMap* MapOf(HWND h) { return static_cast<ParamMap*>(GetPropW(h, kMapProp)); }

// lp is the map pointer handed to AppendRollup. The property is set before Opened, so messages
// that controls send during set-up already reach Handle. Messages that arrive earlier find no map
// and return FALSE.
INT_PTR CALLBACK MapDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* m = reinterpret_cast<ParamMap*>(lp);
    SetPropW(h, kMapProp, m);
    if (m) m->Opened(h);
    return TRUE;
  }
  ParamMap* m = MapOf(h);
  return m ? m->Handle(h, msg, wp, lp) : FALSE;
}

// Accepts both kinds of slash: "maps/wood.png" gives "wood.png", and a path without a slash is
// returned whole.
std::wstring FileName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

ParamMap::ParamMap(MapID id, IParamBlock2* pb, Interface* ip, HINSTANCE inst, LPCWSTR templ, const MCHAR* title,
                   DWORD flags, ParamMap2UserDlgProc* proc)
    : pb_(pb), ip_(ip), inst_(inst), proc_(proc) {
  for (const ParamMapDef& m : pb->GetDesc()->maps)
    if (m.id == id) def_ = m;
  // If the descriptor has no record for this id, def_ keeps its default values and only takes the
  // id, which Bound compares with each parameter's map.
  def_.id = id;
  // Done before the rollout is made, so the block already knows its map when the dialog opens and
  // the user procedure runs.
  pb_->SetMap(this, id);
  // Without an interface the map has no window; it only stays attached to the block.
  if (!ip_) return;
  IRollupWindow* r = ip_->GetCommandPanelRollup();
  // templ is taken as a resource number in pointer form, not as a template name.
  auto tid = int(reinterpret_cast<uintptr_t>(templ));
  DWORD rollFlags = (flags & APPENDROLL_CLOSED) ? APPENDROLL_CLOSED_FLAG : 0;
  // The module's own template wins; otherwise one is laid out from the parameters under the same
  // number. Either way the map travels as the LPARAM that MapDlgProc picks up.
  if (kv::FindDialogTemplate(inst, tid)) {
    r->AppendRollup(inst, templ, MapDlgProc, title, LPARAM(this), rollFlags);
  } else {
    MakeTemplate();
    made_.id = tid;
    r->AppendRollup(&made_, MapDlgProc, title, LPARAM(this), rollFlags);
  }
  ip_->RegisterTimeChangeCallback(this);
}

// The order matters: callbacks and pick mode are detached while the dialog still exists, then the
// window goes, and the user procedure is released last because it still receives WM_DESTROY.
ParamMap::~ParamMap() {
  if (ip_) {
    ip_->UnRegisterTimeChangeCallback(this);
    // Only this map's own picker is cleared. It is destroyed along with the map, so the mode must
    // not go on pointing at it.
    if (picker_ && ip_->GetCurPickMode() == picker_.get()) ip_->ClearPickMode();
  }
  if (dragHold_) {
    // A drag cut short by closing the rollout is undone, which also closes the Begin made at
    // button-down.
    theHold.Cancel();
    dragHold_ = false;
  }
  // Removing the page destroys the dialog: the user procedure hears
  // WM_DESTROY through Handle.
  if (HWND h = hwnd_) {
    // h holds the handle because Handle sets hwnd_ to null on WM_DESTROY. The IsWindow test below
    // then covers a window that is still there, for instance when there is no interface.
    if (ip_) ip_->GetCommandPanelRollup()->DeleteRollup(ip_->GetCommandPanelRollup()->GetPanelIndex(h));
    if (IsWindow(h)) DestroyWindow(h);
  }
  pb_->SetMap(nullptr, def_.id);
  if (proc_) {
    // A procedure the descriptor handed over dies with the map.
    for (ParamMapDef& m : pb_->GetDesc()->maps)
      if (m.id == def_.id && m.dlgProc == proc_) m.dlgProc = nullptr;
    // Comes after the descriptor's record is cleared, so the next map opened can't take up a
    // deleted procedure.
    proc_->DeleteThis();
  }
}

// Collects the parameters that have a control in this map, in declaration order. It reads the
// descriptor on each call, so changes made there count at once.
std::vector<const ParamDef*> ParamMap::Bound() const {
  std::vector<const ParamDef*> out;
  ParamBlockDesc2* d = pb_->GetDesc();
  for (int i = 0; i < d->Count(); ++i) {
    const ParamDef* p = d->GetParamDefByIndex(i);
    if (p->ui.ctrlType && p->ui.map == def_.id) out.push_back(p);
  }
  return out;
}

// index receives the position in ctrlIds, whose meaning depends on the control: the button's place
// in a radio group, or for spinners an even number for the edit field and an odd one for the
// spinner.
const ParamDef* ParamMap::FindByControl(int ctrlId, int* index) const {
  for (const ParamDef* p : Bound())
    for (size_t k = 0; k < p->ui.ctrlIds.size(); ++k)
      if (p->ui.ctrlIds[k] == ctrlId) {
        if (index) *index = int(k);
        return p;
      }
  return nullptr;
}

std::vector<HWND> ParamMap::ControlsOf(const ParamDef& d) const {
  std::vector<HWND> out;
  size_t n = d.ui.ctrlIds.size();
  if (d.ui.ctrlType == TYPE_SLIDER && n) --n;  // the last number is the tick count
  for (size_t k = 0; k < n; ++k)
    if (HWND c = GetDlgItem(hwnd_, d.ui.ctrlIds[k])) out.push_back(c);
  return out;
}

// Stacks the controls in one column, each 12 units below the last. A float spinner as first
// parameter puts its label at 4, its edit field at 16 and its spinner at 28.
void ParamMap::MakeTemplate() {
  short y = 4;
  // Stores the caption in texts_, since the template keeps only a pointer to it.
  auto text = [&](std::wstring s) -> const wchar_t* { return texts_.emplace_back(std::move(s)).c_str(); };
  for (const ParamDef* p : Bound()) {
    std::wstring name = LoadText(inst_, p->local_name);
    if (name.empty()) name = p->int_name;
    const std::vector<int>& ids = p->ui.ctrlIds;
    auto add = [&](int id, const wchar_t* kind, const wchar_t* caption, DWORD style = 0) {
      controls_.push_back({id, kind, caption, 4, y, 100, 10, style});
      y += 12;
    };
    switch (p->ui.ctrlType) {
      case TYPE_SPINNER:
        add(-1, L"Static", text(name + L" :"));
        for (size_t k = 0; k + 1 < ids.size(); k += 2) {
          add(ids[k], L"CustEdit", L"");
          add(ids[k + 1], L"SpinnerControl", L"");
        }
        break;
      case TYPE_RADIO:
        add(-1, L"Static", text(name + L" :"));
        // WS_GROUP on the first button starts a new group, so checking one button doesn't clear
        // those of an earlier radio parameter. Captions are just the positions, counted from 1.
        for (size_t k = 0; k < ids.size(); ++k)
          add(ids[k], L"Button", text(std::to_wstring(k + 1)), BS_AUTORADIOBUTTON | (k == 0 ? WS_GROUP : 0));
        break;
      case TYPE_SINGLECHEKBOX: add(ids[0], L"Button", text(name), BS_AUTOCHECKBOX); break;
      case TYPE_INT_COMBOBOX:
        add(-1, L"Static", text(name + L" :"));
        add(ids[0], L"ComboBox", L"", CBS_DROPDOWNLIST);
        break;
      case TYPE_EDITBOX:
        add(-1, L"Static", text(name + L" :"));
        add(ids[0], L"CustEdit", L"");
        break;
      case TYPE_COLORSWATCH:
        add(-1, L"Static", text(name + L" :"));
        add(ids[0], L"ColorSwatch", L"");
        break;
      default:
        if (IsButtonControl(p->ui.ctrlType)) add(ids[0], L"CustButton", text(name));
        break;
    }
  }
  // The width is the 100 of a control plus 4 on each side. controls_ must not grow after this, as
  // made_ holds its data pointer; the constructor fills in the real id.
  made_ = {0, L"", 108, short(y + 4), controls_.data(), int(controls_.size())};
}

// Set-up has to finish before values are shown: a combo box needs its items before one can be
// selected, and a spinner its limits and edit field. The user procedure comes last, so what it
// changes stands.
void ParamMap::Opened(HWND h) {
  hwnd_ = h;
  for (const ParamDef* p : Bound()) SetUp(*p);
  TimeValue t = Time();
  for (const ParamDef* p : Bound()) Show(*p, t);
  for (const ParamDef* p : Bound()) EnableListed(*p, t);
  if (proc_) proc_->DlgProc(t, this, hwnd_, WM_INITDIALOG, 0, 0);
}

void ParamMap::SetUp(const ParamDef& d) {
  const std::vector<int>& ids = d.ui.ctrlIds;
  std::wstring tip = LoadText(inst_, d.tooltip);
  switch (d.ui.ctrlType) {
    case TYPE_SPINNER:
      for (size_t k = 0; k + 1 < ids.size(); k += 2) {
        ISpinnerControl* s = GetISpinner(GetDlgItem(hwnd_, ids[k + 1]));
        if (!s) continue;
        bool isInt = kvpb::IsIntType(d.type);
        // An edit type of 0 is chosen by the parameter's type. An integer parameter is forced back
        // to an integer or time field if p_ui asked for another kind.
        int edit = d.ui.editType ? d.ui.editType : isInt ? EDITTYPE_INT : EDITTYPE_FLOAT;
        if (isInt && edit != EDITTYPE_INT && edit != EDITTYPE_POS_INT && edit != EDITTYPE_TIME) edit = EDITTYPE_INT;
        s->LinkToEdit(GetDlgItem(hwnd_, ids[k]), edit);
        float lo = -1e30f, hi = 1e30f;
        // Limits are set in the units shown, so a TYPE_PCNT_FRAC range of 0 to 1 becomes 0 to 100.
        // Without p_range the spinner runs from -1e30 to 1e30.
        if (d.hasRange) {
          lo = isInt ? float(d.range_low.i) : d.range_low.f;
          hi = isInt ? float(d.range_high.i) : d.range_high.f;
          // Ranges of angle parameters are given in degrees, as shown.
          if (base_type(d.type) == TYPE_PCNT_FRAC) { lo *= 100.f; hi *= 100.f; }
        }
        s->SetLimits(lo, hi, FALSE);
        // A negative scale in p_ui asks for automatic steps; other values are used as given.
        if (d.ui.scale < 0) s->SetAutoScale(TRUE);
        else s->SetScale(d.ui.scale);
        if (!tip.empty()) s->SetTooltip(TRUE, tip.c_str());
      }
      break;
    case TYPE_INT_COMBOBOX: {
      HWND c = GetDlgItem(hwnd_, ids[0]);
      // Clearing first keeps a repeated set-up from doubling the items. The order of the items
      // matters, as an item's position is the parameter's value.
      SendMessageW(c, CB_RESETCONTENT, 0, 0);
      for (int item : d.ui.items) SendMessageW(c, CB_ADDSTRING, 0, LPARAM(LoadText(inst_, item).c_str()));
      break;
    }
    default:
      if (IsButtonControl(d.ui.ctrlType) && !ids.empty())
        if (ICustButton* b = GetICustButton(GetDlgItem(hwnd_, ids[0]))) {
          // Check buttons show an on/off value and node pick buttons an active pick mode, so both
          // must be able to stay pressed; the rest are plain push buttons.
          b->SetType(d.ui.ctrlType == TYPE_CHECKBUTTON || d.ui.ctrlType == TYPE_PICKNODEBUTTON ? CBT_CHECK : CBT_PUSH);
          if (!tip.empty()) b->SetTooltip(TRUE, tip.c_str());
        }
      break;
  }
  if (!tip.empty())
    for (HWND c : ControlsOf(d))
      if (ICustEdit* e = GetICustEdit(c)) e->SetTooltip(TRUE, tip.c_str());
}

// Copies one parameter's value at time t into its controls. The FALSE passed to the spinners and
// swatches asks for no notification, so a refresh isn't taken for a user's edit.
void ParamMap::Show(const ParamDef& d, TimeValue t) {
  if (!hwnd_ || d.ui.ctrlIds.empty()) return;
  const std::vector<int>& ids = d.ui.ctrlIds;
  HWND first = GetDlgItem(hwnd_, ids[0]);
  ParamID id = d.ID;
  switch (d.ui.ctrlType) {
    case TYPE_SPINNER:
      for (size_t k = 0; k + 1 < ids.size(); k += 2) {
        ISpinnerControl* s = GetISpinner(GetDlgItem(hwnd_, ids[k + 1]));
        if (!s) continue;
        if (kvpb::IsIntType(d.type)) {
          s->SetValue(pb_->GetInt(id, t), FALSE);
        } else if (kvpb::IsPointType(d.type)) {
          // Controls come in pairs, so k / 2 is the component: the spinner pair at k = 4 shows the
          // third one.
          s->SetValue(pb_->GetPoint3(id, t)[int(k / 2)], FALSE);
        } else {
          s->SetValue(ValueToShown(d.type, pb_->GetFloat(id, t)), FALSE);
        }
        s->SetKeyBrackets(pb_->KeyFrameAtTime(id, t));
      }
      break;
    case TYPE_SINGLECHEKBOX: CheckDlgButton(hwnd_, ids[0], pb_->GetInt(id, t) ? BST_CHECKED : BST_UNCHECKED); break;
    case TYPE_CHECKBUTTON:
      if (ICustButton* b = GetICustButton(first)) b->SetCheck(pb_->GetInt(id, t) != 0);
      break;
    case TYPE_RADIO: {
      int v = pb_->GetInt(id, t);
      for (size_t k = 0; k < ids.size(); ++k) {
        // With p_vals of 10 and 20, a stored 20 checks the second button; a button without a
        // listed value stands for its position.
        int value = k < d.ui.vals.size() ? d.ui.vals[k] : int(k);
        CheckDlgButton(hwnd_, ids[k], value == v ? BST_CHECKED : BST_UNCHECKED);
      }
      break;
    }
    case TYPE_INT_COMBOBOX: SendMessageW(first, CB_SETCURSEL, WPARAM(pb_->GetInt(id, t)), 0); break;
    case TYPE_EDITBOX:
      if (ICustEdit* e = GetICustEdit(first)) {
        if (kvpb::IsStringType(d.type)) e->SetText(pb_->GetStr(id, t));
        else if (kvpb::IsIntType(d.type)) e->SetText(pb_->GetInt(id, t));
        else e->SetText(pb_->GetFloat(id, t));
      }
      break;
    case TYPE_COLORSWATCH:
      if (IColorSwatch* c = GetIColorSwatch(first)) {
        if (base_type(d.type) == TYPE_FRGBA) c->SetAColor(pb_->GetAColor(id, t), FALSE);
        else c->SetColor(pb_->GetColor(id, t), FALSE);
      }
      break;
    default:
      if (IsButtonControl(d.ui.ctrlType) && d.ui.ctrlType != TYPE_CHECKBUTTON) {
        ICustButton* b = GetICustButton(first);
        if (!b) break;
        // The caption resource is only the starting text; a bitmap's file name, a picked node's
        // name or a map's name takes its place. If nothing supplies a text, the button reads
        // "None".
        std::wstring caption = LoadText(inst_, d.caption);
        if (d.ui.ctrlType == TYPE_BITMAPBUTTON) {
          PBBitmap* bm = pb_->GetBitmap(id, t);
          if (bm && *bm->bi.Name()) caption = FileName(bm->bi.Name());
        } else if (d.ui.ctrlType == TYPE_PICKNODEBUTTON) {
          if (INode* n = pb_->GetINode(id, t)) caption = n->GetName();
        } else if (auto* m = dynamic_cast<MtlBase*>(pb_->GetReferenceTarget(id, t))) {
          caption = m->GetName().str();
          // An unnamed map still gets a text, so its button doesn't look like an empty one.
          if (caption.empty()) caption = L"Map";
        }
        b->SetText(caption.empty() ? L"None" : caption.c_str());
      }
      break;
  }
}

// The parameter's value as an integer switches the parameters listed in its p_enable_ctrls:
// nonzero enables their controls, zero disables them.
void ParamMap::EnableListed(const ParamDef& d, TimeValue t) {
  if (d.enableCtrls.empty()) return;
  BOOL on = pb_->GetInt(d.ID, t) != 0;
  for (ParamID other : d.enableCtrls) Enable(other, on, -1);
}

// The call is counted even when no window is open. A negative id refreshes everything and calls
// the user procedure's Update; a single id refreshes only that parameter and the controls it
// enables.
void ParamMap::Invalidate(ParamID id) {
  ++invalidations_;
  if (!hwnd_) return;
  TimeValue t = Time();
  if (id < 0) {
    UpdateUI(t);
    return;
  }
  if (const ParamDef* d = pb_->GetDesc()->FindParam(id); d && d->ui.ctrlType && d->ui.map == def_.id) {
    Show(*d, t);
    EnableListed(*d, t);
  }
}

void ParamMap::UpdateUI(TimeValue t) {
  if (!hwnd_) return;
  // All values are shown before any enabling, the same order as in Opened.
  for (const ParamDef* p : Bound()) Show(*p, t);
  for (const ParamDef* p : Bound()) EnableListed(*p, t);
  if (proc_) proc_->Update(t);
}

// Parameters of other maps are skipped, because their control numbers could belong to different
// controls in this dialog. The table index is not used.
void ParamMap::Enable(ParamID id, BOOL onOff, int) {
  if (!hwnd_) return;
  if (const ParamDef* d = pb_->GetDesc()->FindParam(id); d && d->ui.map == def_.id)
    for (HWND c : ControlsOf(*d)) EnableWindow(c, onOff);
}

void ParamMap::SetTooltip(ParamID id, BOOL onOff, const MCHAR* text, int) {
  if (const ParamDef* d = pb_->GetDesc()->FindParam(id); d && hwnd_)
    for (HWND c : ControlsOf(*d)) {
      // Each window is asked for its kind in turn, as ControlsOf returns plain handles.
      if (ICustButton* b = GetICustButton(c)) b->SetTooltip(onOff, text);
      else if (ISpinnerControl* s = GetISpinner(c)) s->SetTooltip(onOff, text);
      else if (ICustEdit* e = GetICustEdit(c)) e->SetTooltip(onOff, text);
    }
}

void ParamMap::SetText(ParamID id, const MCHAR* text, int) {
  if (const ParamDef* d = pb_->GetDesc()->FindParam(id); d && hwnd_ && !d->ui.ctrlIds.empty())
    SetWindowTextW(GetDlgItem(hwnd_, d->ui.ctrlIds[0]), text);
}

void ParamMap::SetUserDlgProc(ParamMap2UserDlgProc* proc) {
  // Setting the same procedure again must do nothing, or it would be deleted and then kept.
  if (proc == proc_) return;
  if (proc_) proc_->DeleteThis();
  proc_ = proc;
  // A procedure that arrives while the dialog is open gets WM_INITDIALOG now, since it missed the
  // real one.
  if (proc_ && hwnd_) proc_->DlgProc(Time(), this, hwnd_, WM_INITDIALOG, 0, 0);
}

// Writes a control's value into the block. own asks for an undo step around this write; during a
// spinner drag none is opened, because the Begin made at button-down already covers all the
// changes.
template <typename V>
void ParamMap::Set(const ParamDef& d, V v, bool own, int tab) {
  own = own && !dragHold_;
  if (own) theHold.Begin();
  BOOL ok = pb_->SetValue(d.ID, Time(), v, tab);
  if (own) theHold.Accept(kUndoName);
  // A refused value (validator) gives the control the parameter's value back.
  if (!ok) Show(d, Time());
}

// Stores a reference, for node picking and Assign. A refused value cancels the undo step, so no
// empty entry is left, and the control is refreshed either way.
bool ParamMap::SetParam(const ParamDef& d, ReferenceTarget* target, bool own) {
  own = own && !dragHold_;
  if (own) theHold.Begin();
  BOOL ok = pb_->SetValue(d.ID, Time(), target);
  if (own) ok ? theHold.Accept(kUndoName) : theHold.Cancel();
  Show(d, Time());
  return ok != 0;
}

// Reads a control and stores its value. index is the position found by FindByControl, and own is
// false for commands sent by a program, which then make no undo step of their own here.
void ParamMap::FromControl(const ParamDef& d, int index, bool own) {
  HWND c = GetDlgItem(hwnd_, d.ui.ctrlIds[size_t(index)]);
  switch (d.ui.ctrlType) {
    case TYPE_SINGLECHEKBOX: Set(d, int(IsDlgButtonChecked(hwnd_, d.ui.ctrlIds[0]) == BST_CHECKED), own); break;
    case TYPE_CHECKBUTTON:
      if (ICustButton* b = GetICustButton(c)) Set(d, int(b->IsChecked() != 0), own);
      break;
    case TYPE_RADIO:
      // Only the button that is now checked writes; it stores its p_vals entry or, without one,
      // its position, the mirror of Show.
      if (IsDlgButtonChecked(hwnd_, d.ui.ctrlIds[size_t(index)]) == BST_CHECKED)
        Set(d, size_t(index) < d.ui.vals.size() ? d.ui.vals[size_t(index)] : index, own);
      break;
    case TYPE_INT_COMBOBOX: {
      auto sel = int(SendMessageW(c, CB_GETCURSEL, 0, 0));
      // CB_GETCURSEL gives -1 when nothing is selected, and then the parameter is left alone.
      if (sel >= 0) Set(d, sel, own);
      break;
    }
    case TYPE_EDITBOX: {
      std::wstring text = TextOf(c);
      if (kvpb::IsStringType(d.type)) {
        Set(d, text.c_str(), own);
      } else if (ICustEdit* e = GetICustEdit(c)) {
        BOOL valid = FALSE;
        if (kvpb::IsIntType(d.type)) {
          int v = e->GetInt(&valid);
          if (valid) Set(d, v, own);
        } else {
          float v = e->GetFloat(&valid);
          if (valid) Set(d, v, own);
        }
        // Text that isn't a number is not stored; the field goes back to the parameter's current
        // value.
        if (!valid) Show(d, Time());
      }
      break;
    }
    case TYPE_COLORSWATCH:
      if (IColorSwatch* s = GetIColorSwatch(c)) {
        if (base_type(d.type) == TYPE_FRGBA) Set(d, s->GetAColor(), own);
        else Set(d, Color(s->GetAColor().r, s->GetAColor().g, s->GetAColor().b), own);
      }
      break;
    default: break;
  }
}

void ParamMap::FromSpinner(const ParamDef& d, int component, bool own) {
  // Component 1 is at position 1 * 2 + 1 = 3 of the id list, the second spinner.
  ISpinnerControl* s = GetISpinner(GetDlgItem(hwnd_, d.ui.ctrlIds[size_t(component) * 2 + 1]));
  if (!s) return;
  if (kvpb::IsIntType(d.type)) {
    Set(d, s->GetIVal(), own);
  } else if (kvpb::IsPointType(d.type)) {
    // A point can only be set as a whole, so the current one is read first and the other
    // components keep their values.
    Point3 p = pb_->GetPoint3(d.ID, Time());
    p[component] = s->GetFVal();
    Set(d, p, own);
  } else {
    Set(d, ShownToValue(d.type, s->GetFVal()), own);
  }
}

void ParamMap::PickBitmap(const ParamDef& d) {
  wchar_t file[MAX_PATH] = L"";
  // Opens the dialog on the current file. At most MAX_PATH - 1 characters are copied, which leaves
  // room for the terminator wcsncat adds.
  if (PBBitmap* bm = pb_->GetBitmap(d.ID, Time())) std::wcsncat(file, bm->bi.Name(), MAX_PATH - 1);
  OPENFILENAMEW ofn;
  ofn.hwndOwner = hwnd_;
  // The filter must end with two nulls: one is written out, the other is the literal's own
  // terminator.
  ofn.lpstrFilter = L"All Images\0*.png;*.jpg;*.jpeg;*.bmp;*.tga\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = L"Select Bitmap Image File";
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // When the dialog is cancelled the parameter stays unchanged and no undo step is made.
  if (!GetOpenFileNameW(&ofn)) return;
  PBBitmap value{BitmapInfo(file)};
  Set(d, &value, true);
}

INT_PTR ParamMap::Handle(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  int index = 0;
  const ParamDef* d = nullptr;
  // The user procedure runs first, while the map still has its window. Removing the property then
  // cuts the link, so later messages to this window no longer reach the map.
  if (msg == WM_DESTROY) {
    if (proc_) proc_->DlgProc(Time(), this, h, msg, wp, lp);
    RemovePropW(h, kMapProp);
    hwnd_ = nullptr;
    return TRUE;
  }
  switch (msg) {
    case WM_COMMAND: {
      int id = LOWORD(wp);
      WORD code = HIWORD(wp);
      d = FindByControl(id, &index);
      if (!d) break;
      // A user's click comes with the control's window; a program's
      // command (a private code) with anything else.
      bool user = lp == LPARAM(GetDlgItem(h, id));
      int ctrl = d->ui.ctrlType;
      // Press, release and right-click notes don't change a value here; they only go on to the
      // user procedure.
      if (code == BN_BUTTONDOWN || code == BN_BUTTONUP || code == BN_RIGHTCLICK) break;
      if (ctrl == TYPE_PICKNODEBUTTON && ip_) {
        // A second click on a pick button while this map's picker is active ends the mode instead
        // of starting it again.
        if (ip_->GetCurPickMode() && ip_->GetCurPickMode() == picker_.get()) {
          ip_->ClearPickMode();
        } else {
          // The mode before (maybe this map's own) exits first.
          auto picker = std::make_unique<NodePicker>(this, d);
          ip_->SetPickMode(picker.get());
          // Stored only after SetPickMode, because this assignment destroys the former picker,
          // which had to be alive to leave its mode.
          picker_ = std::move(picker);
        }
      } else if (ctrl == TYPE_BITMAPBUTTON && user) {
        // Only a user's click opens the file dialog. A program's command goes on to FromControl,
        // which does nothing for bitmap buttons.
        PickBitmap(*d);
      } else if ((ctrl == TYPE_INT_COMBOBOX && code == CBN_SELCHANGE) ||
                 (ctrl != TYPE_INT_COMBOBOX && ctrl != TYPE_EDITBOX && ctrl != TYPE_SPINNER && code == BN_CLICKED)) {
        FromControl(*d, index, user);
      }
      break;
    }
    case WM_CUSTEDIT_ENTER:
      d = FindByControl(LOWORD(wp), &index);
      if (d && d->ui.ctrlType == TYPE_EDITBOX) FromControl(*d, 0, true);
      break;
    case CC_COLOR_CHANGE:
      d = FindByControl(LOWORD(wp), &index);
      if (d && d->ui.ctrlType == TYPE_COLORSWATCH) FromControl(*d, 0, true);
      break;
    case CC_SPINNER_BUTTONDOWN:
      d = FindByControl(LOWORD(wp), &index);
      // The flag keeps a second button-down from opening another Begin that a single button-up
      // could not close.
      if (d && d->ui.ctrlType == TYPE_SPINNER && !dragHold_) {
        theHold.Begin();
        dragHold_ = true;
      }
      break;
    case CC_SPINNER_CHANGE:
      d = FindByControl(LOWORD(wp), &index);
      // Only odd positions are spinners: index 3 stands for component 1, while an even index is an
      // edit field and is ignored.
      if (d && d->ui.ctrlType == TYPE_SPINNER && index % 2 == 1) FromSpinner(*d, index / 2, true);
      break;
    case CC_SPINNER_BUTTONUP:
      d = FindByControl(LOWORD(wp), &index);
      if (d && d->ui.ctrlType == TYPE_SPINNER && dragHold_) {
        dragHold_ = false;
        // Cancelling restores the values from before the button went down.
        if (HIWORD(wp)) theHold.Accept(kUndoName);
        else theHold.Cancel();
        // After a cancelled drag the spinner still shows the dragged number, so it is read back
        // from the block.
        Show(*d, Time());
      }
      break;
    default: break;
  }
  INT_PTR r = FALSE;
  // Called after the map has stored the value, so the procedure reads the new one from the block.
  // Its answer becomes the dialog's; without a procedure it is FALSE.
  if (proc_ && IsWindow(h)) r = proc_->DlgProc(Time(), this, h, msg, wp, lp);
  return r;
}

// Finds the node that carries the block's owner, either as its object or as a modifier. The walk
// goes down through derived objects, checking the modifiers of each, and ends at the first object
// that isn't derived. If several nodes share the owner, the first one is returned.
INode* ParamMap::OwnerNode() {
  if (!ip_) return nullptr;
  auto* owner = dynamic_cast<ReferenceTarget*>(pb_->GetOwner());
  for (INode* n : ip_->AllNodes()) {
    for (Object* o = n->GetObjectRef(); o;) {
      if (o == owner) return n;
      auto* d = dynamic_cast<IDerivedObject*>(o);
      if (!d) break;
      for (int i = 0; i < d->NumModifiers(); ++i)
        if (d->GetModifier(i) == owner) return n;
      o = d->GetObjRef();
    }
  }
  return nullptr;
}

// Lets a program put a map or material on a button. The text in error is set only when the result
// is false.
bool ParamMap::Assign(int ctrlId, ReferenceTarget* target, std::wstring& error) {
  const ParamDef* d = FindByControl(ctrlId, nullptr);
  if (!d || (d->ui.ctrlType != TYPE_TEXMAPBUTTON && d->ui.ctrlType != TYPE_MTLBUTTON)) {
    error = L"control " + std::to_wstring(ctrlId) + L" is not a map or material button";
    return false;
  }
  HWND b = GetDlgItem(hwnd_, ctrlId);
  // A control that is hidden or disabled is refused, just as a user could not click it.
  if (!IsWindowVisible(b) || !IsWindowEnabled(b)) {
    error = L"control " + std::to_wstring(ctrlId) + (IsWindowVisible(b) ? L" is disabled" : L" is hidden");
    return false;
  }
  if (!SetParam(*d, target, true)) {
    error = L"the parameter refused the value";
    return false;
  }
  return true;
}

BOOL NodePicker::Filter(INode* node) {
  // The node that carries the parameter's owner can't be picked for its own parameter.
  if (!node || node == map_->OwnerNode()) return FALSE;
  if (def_->sclassID) {
    Object* o = node->GetObjectRef();
    // The class is taken from the evaluated object at the current time, so a node counts as what
    // its modifiers turn it into.
    ObjectState os = o ? o->Eval(map_->Time()) : ObjectState();
    if (!os.obj || os.obj->SuperClassID() != def_->sclassID) return FALSE;
  }
  if (def_->validator) {
    // The validator sees the node wrapped as a reference value, with table index 0.
    PB2Value v;
    v.r = node;
    if (!def_->validator->Validate(v, map_->GetParamBlock()->GetOwner(), def_->ID, 0)) return FALSE;
  }
  return TRUE;
}

BOOL NodePicker::Pick(IObjParam* ip, ViewExp*) {
  INode* node = ip->PickedNode();
  // The filter is asked again at the pick itself. Returning FALSE keeps the pick mode running,
  // TRUE ends it.
  if (!node || !Filter(node)) return FALSE;
  map_->SetParam(*def_, node, true);
  return TRUE;
}

// Presses the button and pushes a prompt. The prompt is pushed even if the rollout has no window,
// so ExitMode must pop it under the same terms.
void NodePicker::EnterMode(IObjParam* ip) {
  if (HWND h = map_->GetHWnd())
    if (ICustButton* b = GetICustButton(GetDlgItem(h, def_->ui.ctrlIds[0]))) b->SetCheck(TRUE);
  ip->PushPrompt(LoadText(map_->GetParamBlock()->GetDesc()->cd ? map_->GetParamBlock()->GetDesc()->cd->HInstance()
                                                                : nullptr,
                          def_->prompt)
                     .c_str());
}

void NodePicker::ExitMode(IObjParam* ip) {
  // The window may be gone by now; then only the prompt is taken back.
  if (HWND h = map_->GetHWnd())
    if (ICustButton* b = GetICustButton(GetDlgItem(h, def_->ui.ctrlIds[0]))) b->SetCheck(FALSE);
  ip->PopPrompt();
}

}  // namespace

// Returns null without a block. The caller owns the map and ends it with DestroyCPParamMap2; the
// last two arguments are not used.
IParamMap2* CreateCPParamMap2(MapID id, IParamBlock2* pb, Interface* ip, HINSTANCE inst, LPCWSTR templ,
                              const MCHAR* title, DWORD flags, ParamMap2UserDlgProc* proc, HWND, int) {
  if (!pb) return nullptr;
  return new ParamMap(id, pb, ip, inst, templ, title, flags, proc);
}

void DestroyCPParamMap2(IParamMap2* map) { delete map; }

namespace kv {
// On failure the reason goes into error, if one was passed; on success error is left untouched.
bool AssignToMapButton(HWND rollout, int ctrlId, ReferenceTarget* target, std::wstring* error) {
  std::wstring why;
  ParamMap* m = IsWindow(rollout) ? MapOf(rollout) : nullptr;
  bool ok = false;
  if (!m) why = L"the window is not a parameter map's rollout";
  else ok = m->Assign(ctrlId, target, why);
  if (!ok && error) *error = why;
  return ok;
}

// Gives null for a dead window as well as for one that carries no map.
IParamMap2* ParamMapOfRollout(HWND rollout) { return IsWindow(rollout) ? MapOf(rollout) : nullptr; }
}  // namespace kv
