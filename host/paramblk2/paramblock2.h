#pragma once
// Parameter blocks. A ParamBlockDesc2 is a static table, built once when a
// plug-in loads, describing one block of its class: ids, internal names
// (scripts address parameters by them), types, flags, defaults, ranges, UI
// bindings (kept as data), accessors and validators. An IParamBlock2 holds
// the values of one object's block.
//
// Values: every read by id passes through the parameter's accessor Get
// (after the stored value), so a clamping accessor clamps for every reader,
// scripts included. Validity: a constant value is valid FOREVER; an
// animated one narrows the interval to the time between its keys (or to
// the instant on a key). Writes first ask the validator (a refused value
// is not stored and SetValue returns FALSE), then the accessor Set, then
// store (held for undo) and notify the owner with REFMSG_CHANGE, the
// block's LastNotifyParamID set to the parameter's id. Ranges are kept for
// the rollouts and scripts; SetValue stores what it is given.
#include <cstdarg>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "host/core/control.h"
#include "host/core/reference.h"
#include "host/geom/color.h"
#include "host/geom/point.h"
#include "host/paramblk2/paramtype.h"

class ClassDesc2;
class IParamBlock2;
class IParamMap2;
class ParamMap2UserDlgProc;
class ParamDimension;
class PBBitmap;
class Texmap;
class Mtl;
class INode;
struct Point4;
using StringResID = int;
using MapID = int;

// One value handed to accessors and validators; which member is meaningful
// depends on the parameter type.
struct PB2Value {
  int i = 0;
  float f = 0;
  Point3 p;
  Point4* p4 = nullptr;
  const MCHAR* s = nullptr;
  ReferenceTarget* r = nullptr;
  PBBitmap* bm = nullptr;
  Matrix3* m = nullptr;
  TimeValue t = 0;
};

class PBAccessor {
 public:
  virtual ~PBAccessor() = default;
  virtual void Get(PB2Value& /*v*/, ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/, TimeValue /*t*/,
                   Interval& /*valid*/) {}
  virtual void Set(PB2Value& /*v*/, ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/, TimeValue /*t*/) {}
  // The name of a parameter with P_COMPUTED_NAME.
  virtual MSTR GetLocalName(ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/) { return MSTR(); }
  virtual void TabChanged(int /*changeCode*/, Tab<PB2Value>* /*tab*/, ReferenceMaker* /*owner*/, ParamID /*id*/,
                          int /*tabIndex*/, int /*count*/) {}
  virtual void DeleteThis() {}
};

class PBValidator {
 public:
  virtual ~PBValidator() = default;
  virtual BOOL Validate(PB2Value& /*v*/) { return TRUE; }
  virtual BOOL Validate(PB2Value& v, ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/) { return Validate(v); }
  virtual void DeleteThis() {}
};

// Where a parameter sits in the automatic rollouts.
struct ParamUIDef {
  MapID map = 0;
  int ctrlType = 0;          // ControlType2, 0 when the parameter has no control
  int editType = 0;          // EditSpinnerType for spinners and sliders
  std::vector<int> ctrlIds;  // edit/spinner pairs, radio ids, the combo or button id
  float scale = SPIN_AUTOSCALE;
  std::vector<int> items;    // combo box string ids
  std::vector<int> vals;     // radio values
};

struct ParamDef {
  ParamID ID = -1;
  std::wstring int_name;
  int type = TYPE_FLOAT;     // ParamType2
  int flags = 0;
  StringResID local_name = 0;
  int tabSize = 0;           // initial count of a table
  // Default and range, in the member of PB2Value the type uses.
  PB2Value def, range_low, range_high;
  std::wstring defString;
  bool hasDefault = false, hasRange = false;
  ParamUIDef ui;
  PBAccessor* accessor = nullptr;
  PBValidator* validator = nullptr;
  ParamDimension* dim = nullptr;
  Class_ID classID;
  SClass_ID sclassID = 0;
  std::vector<ParamID> enableCtrls;
  StringResID prompt = 0, caption = 0, tooltip = 0;
  int assetTypeID = 0;
  bool enabled = true;
};

// A rollout of an automatic UI.
struct ParamMapDef {
  MapID id = 0;
  int dialog = 0;
  StringResID title = 0;
  int flagMask = 0;
  int rollupFlags = 0;
  ParamMap2UserDlgProc* dlgProc = nullptr;
};

class ParamBlockDesc2 {
 public:
  // (id, internal name, local name, class descriptor, flags, ...): the
  // variable part as listed for ParamTag/ControlType2: [version if
  // P_VERSION] [reference number if P_AUTO_CONSTRUCT] [if P_AUTO_UI: (count
  // if P_MULTIMAP) then per map: map id (if P_MULTIMAP), dialog, title,
  // flag mask, rollup flags, dialog proc] then each parameter: id, internal
  // name, type, [table size for a _TAB type], flags, local name, tags...,
  // p_end; a final p_end. A malformed list (unknown tag or control type)
  // stops the table there and is reported by Error().
  ParamBlockDesc2(BlockID id, const MCHAR* int_name, StringResID local_name, ClassDesc2* cd, int flags, ...);
  // An empty descriptor filled through AddParam (tests, loaders).
  ParamBlockDesc2(BlockID id, const MCHAR* int_name, ClassDesc2* cd, int flags);
  ~ParamBlockDesc2();
  ParamBlockDesc2(const ParamBlockDesc2&) = delete;
  ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

  BlockID ID = 0;
  std::wstring int_name;
  StringResID local_name = 0;
  ClassDesc2* cd = nullptr;
  int flags = 0;
  int version = 0;
  int ref_no = 0;
  std::vector<ParamMapDef> maps;

  int Count() const { return int(params_.size()); }
  // Parameter by declaration index, by id, by internal name (ignoring
  // case); null / -1 when missing.
  const ParamDef* GetParamDefByIndex(int idx) const;
  ParamDef& GetParamDef(ParamID id);
  const ParamDef* FindParam(ParamID id) const;
  int IDtoIndex(ParamID id) const;
  ParamID IndextoID(int idx) const;
  int NameToIndex(const MCHAR* name) const;
  void AddParam(ParamDef def) { params_.push_back(std::move(def)); }

  void SetUserDlgProc(MapID map, ParamMap2UserDlgProc* proc);
  void SetUserDlgProc(ParamMap2UserDlgProc* proc) { SetUserDlgProc(0, proc); }
  ParamMap2UserDlgProc* GetUserDlgProc(MapID map = 0) const;
  void SetAccessor(ParamID id, PBAccessor* a);
  void SetValidator(ParamID id, PBValidator* v);
  void ParamOption(ParamID id, int tag, ...);
  // Brings the open maps' controls of a parameter (all with -1) up to date.
  void InvalidateUI(ParamID id = -1);
  const std::string& Error() const { return error_; }

 private:
  void ParseList(va_list ap);
  bool ParseParam(ParamID id, va_list& ap);
  bool ParseTag(ParamDef& d, int tag, va_list& ap);
  std::vector<ParamDef> params_;
  std::string error_;
};

class IParamBlock2 : public ReferenceTarget {
 public:
  // A block with every parameter at its default.
  IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);
  ~IParamBlock2() override;

  Class_ID ClassID() override { return Class_ID(PARAMETER_BLOCK2_CLASS_ID, 0); }
  SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
  void GetClassName(MSTR& s) override { s = L"ParamBlock2"; }

  BlockID ID() { return desc_->ID; }
  ParamBlockDesc2* GetDesc() { return desc_; }
  // The object the block belongs to: the one it was made for, or for a copy
  // the first object that referenced it.
  ReferenceMaker* GetOwner() { return owner_ ? owner_ : (Dependents().empty() ? nullptr : Dependents()[0]); }
  void SetOwner(ReferenceMaker* o) { owner_ = o; }
  int NumParams() { return desc_->Count(); }
  ParamID IndextoID(int idx) { return desc_->IndextoID(idx); }
  int IDtoIndex(ParamID id) { return desc_->IDtoIndex(id); }
  ParamType2 GetParameterType(ParamID id);
  MSTR GetLocalName(ParamID id, int tabIndex = -1);

  // Typed access. GetValue narrows valid; the forms that return values use
  // a throwaway interval. A missing id or wrong type returns FALSE and
  // leaves v unchanged.
  BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, const AColor& v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, const MCHAR* v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, const Matrix3& v, int tabIndex = 0);
  BOOL SetValue(ParamID id, TimeValue t, PBBitmap* v, int tabIndex = 0);

  BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, Color& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, AColor& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, const MCHAR*& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, MSTR& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, Mtl*& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, Matrix3& v, Interval& valid, int tabIndex = 0);
  BOOL GetValue(ParamID id, TimeValue t, PBBitmap*& v, Interval& valid, int tabIndex = 0);

  int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0);
  float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0);
  Point3 GetPoint3(ParamID id, TimeValue t = 0, int tabIndex = 0);
  Color GetColor(ParamID id, TimeValue t = 0, int tabIndex = 0);
  AColor GetAColor(ParamID id, TimeValue t = 0, int tabIndex = 0);
  const MCHAR* GetStr(ParamID id, TimeValue t = 0, int tabIndex = 0);
  INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0);
  Texmap* GetTexmap(ParamID id, TimeValue t = 0, int tabIndex = 0);
  Mtl* GetMtl(ParamID id, TimeValue t = 0, int tabIndex = 0);
  ReferenceTarget* GetReferenceTarget(ParamID id, TimeValue t = 0, int tabIndex = 0);
  Matrix3 GetMatrix3(ParamID id, TimeValue t = 0, int tabIndex = 0);
  PBBitmap* GetBitmap(ParamID id, TimeValue t = 0, int tabIndex = 0);
  float GetAngle(ParamID id, TimeValue t = 0, int tabIndex = 0) { return GetFloat(id, t, tabIndex); }
  TimeValue GetTimeValue(ParamID id, TimeValue t = 0, int tabIndex = 0) { return GetInt(id, t, tabIndex); }

  // Tables. Count is 1 for a plain parameter.
  int Count(ParamID id);
  void ZeroCount(ParamID id) { SetCount(id, 0); }
  void SetCount(ParamID id, int n);
  int Delete(ParamID id, int start, int num);
  int Resize(ParamID id, int num) { SetCount(id, num); return Count(id); }
  void Shrink(ParamID) {}
  // Appends num elements (default values, or the given nodes/references).
  int Append(ParamID id, int num, ReferenceTarget** el = nullptr);
  int Append(ParamID id, int num, float* el);
  int Append(ParamID id, int num, int* el);
  int Insert(ParamID id, int start, int num, ReferenceTarget** el);

  // Animation.
  Control* GetController(ParamID id, int tabIndex = 0);
  BOOL SetController(ParamID id, int tabIndex, Control* c, BOOL preserveValue = TRUE);
  BOOL IsAnimated(ParamID id, int tabIndex = 0);
  BOOL KeyFrameAtTime(ParamID id, TimeValue t, int tabIndex = 0);
  // The intersection of every parameter's validity at t (into valid).
  void GetValidity(TimeValue t, Interval& valid);
  // The same over the parameters ids only (ids the block lacks are skipped).
  void GetValidity(TimeValue t, Interval& valid, std::span<const ParamID> ids);

  // Notifications to the owner.
  void EnableNotifications(BOOL onOff) { notify_ = onOff != 0; }
  void DisableNotifications() { notify_ = false; }
  BOOL NotificationsEnabled() { return notify_ ? TRUE : FALSE; }
  ParamID LastNotifyParamID() { return lastNotify_; }
  ParamID LastNotifyParamID(int& tabIndex) { tabIndex = lastNotifyTab_; return lastNotify_; }
  ParamID GetLastNotifyParamID() { return lastNotify_; }
  void ResetAll(BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE);
  void Reset(ParamID id, int tabIndex = -1, BOOL updateUI = TRUE, BOOL callSetHandlers = TRUE);
  // Copies every value of src (same descriptor), references shared.
  void Assign(IParamBlock2* src);
  IParamMap2* GetMap(MapID map = 0);
  void SetMap(IParamMap2* m, MapID map = 0);

  int NumRefs() override;
  RefTargetHandle GetReference(int i) override;
  // A parameter's controller slot takes a float or point controller by the
  // parameter's type; an object slot takes its type's kind (node, texture
  // map, material, parameter block; a reference target anything).
  bool AcceptsReference(int which, RefTargetHandle t) override;
  int NumSubs() override;
  Animatable* SubAnim(int i) override;
  MSTR SubAnimName(int i) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  // Values (not the referenced objects, which the scene saves) in chunks
  // by parameter id; unknown ids are skipped on load.
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  // A block saves which parameter and table index each of its references
  // belongs to, so a block of another version of its descriptor (parameters
  // added or gone) maps a file's references by parameter. A file without
  // that table is taken only with the block's own count.
  bool TakesSavedReferences(int savedCount, std::string* why) override;
  int RemapRefOnLoad(int iref) override;

  // What reference i holds: the parameter, table index and whether it is the
  // parameter's controller (else its object). False for no such reference.
  bool DescribeReference(int i, ParamID& id, int& tabIndex, bool& isController) {
    int p;
    if (!RefSlot(i, p, tabIndex, isController)) return false;
    id = desc_->IndextoID(p);
    return true;
  }

  // Raw storage, for undo records and scene files.
  struct Cell {
    int i = 0;
    float f = 0;
    Point3 p;
    float w = 0;                 // fourth component of colours with alpha and Point4
    std::wstring s;
    Matrix3 m;
    ReferenceTarget* ref = nullptr;  // node, texmap, material, reference target, bitmap holder
    Control* ctrl = nullptr;         // animation of numeric and point parameters
    std::shared_ptr<PBBitmap> bm;    // the block's own copy of a bitmap value
    bool operator==(const Cell&) const = default;
  };
  struct Param {
    std::vector<Cell> cells;
  };
  std::vector<Param>& Params() { return params_; }

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  friend class PBlockRestore;
  const ParamDef* Def(ParamID id, int& idx);
  bool HasSlot(const ParamDef& d) const;
  void SetCells(int paramIdx, std::vector<Cell> cells);
  bool RelinkSlot(int paramIdx, int tab, bool ctrl, ReferenceTarget* t);
  Cell* CellAt(ParamID id, int tabIndex, const ParamDef*& def);
  void InitCell(const ParamDef& d, Cell& c);
  BOOL Store(ParamID id, TimeValue t, int tabIndex, PB2Value& v, int kind);
  BOOL Fetch(ParamID id, TimeValue t, int tabIndex, PB2Value& v, Interval& valid, int kind);
  void Notify(ParamID id, int tabIndex);
  bool RefSlot(int i, int& param, int& tab, bool& isCtrl);
  static bool CellTakes(const ParamDef& d, bool ctrl, ReferenceTarget* t);
  ParamBlockDesc2* desc_;
  ReferenceMaker* owner_;
  std::vector<Param> params_;
  // The last loaded file's references: parameter id and table index of each.
  std::vector<std::pair<ParamID, uint32_t>> savedSlots_;
  std::vector<IParamMap2*> maps_;
  bool notify_ = true;
  ParamID lastNotify_ = -1;
  int lastNotifyTab_ = -1;
};

// A new block of desc for owner (not yet referenced by it).
IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);

// Rollout dialog procedures and parameter maps (parammap.cpp).
//
// A parameter map is one rollout of a block: a dialog made from the
// module's template (or, when the module has none for that id, one made
// from the map's parameters in declaration order, each labelled with its
// name) in the command panel, whose controls are bound to the parameters
// their UI descriptions name. What plug-ins may rely on:
// - Opening: the controls are set up (spinner limits from the range, scale,
//   edit type; combo items from the string table; check button and pick
//   button types; tooltips) and show the values at the host's time; then
//   the user procedure, when there is one, gets WM_INITDIALOG. A procedure
//   attached later (SetUserDlgProc on an open map, or the descriptor's
//   SetUserDlgProc while the map is open) gets WM_INITDIALOG then.
// - Every other message of the rollout reaches the map first and then the
//   user procedure, with the host's time: so on a control's command the
//   parameter already holds the control's new state, and a procedure that
//   changes a control on a command (a press or release code sent twice by
//   the plug-in) sees the parameter follow at the second one.
// - Control to parameter: a user's change of a control sets its parameter
//   at the host's time as one undo step "Parameter Change" (joining a hold
//   already open); a spinner's drag is one step from its button-down to its
//   button-up, and a cancelled drag cancels that hold, restoring the value
//   it started from and leaving no step. A command that a program sends
//   (lParam not the control's window) carries the state without opening a
//   hold of its own. Check boxes and check buttons give 1 / 0; radio
//   buttons their p_vals value (else their index); combo boxes the item's
//   index; angle spinners show degrees and percent spinners percent.
// - Parameter to control: any change of a value (script, undo and redo,
//   animation keys, the time slider moving) updates its controls without
//   notifying anyone; a spinner shows key brackets on a key at that time;
//   p_enable_ctrls enables the listed parameters' controls by the value.
// - The map owns its user procedure and calls DeleteThis when it closes or
//   the procedure is replaced.
class ParamMap2UserDlgProc {
 public:
  virtual ~ParamMap2UserDlgProc() = default;
  virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual void DeleteThis() = 0;
  virtual void SetThing(ReferenceTarget*) {}
  // Called after the map brought its controls up to date.
  virtual void Update(TimeValue) {}
};

class IParamMap2 {
 public:
  virtual ~IParamMap2() = default;
  virtual IParamBlock2* GetParamBlock() = 0;
  virtual MapID GetMapID() = 0;
  virtual const ParamMapDef& Def() = 0;
  // The rollout's dialog (null once closed).
  virtual HWND GetHWnd() = 0;
  // The map owns its procedure (DeleteThis when replaced or closed).
  virtual void SetUserDlgProc(ParamMap2UserDlgProc* proc) = 0;
  virtual ParamMap2UserDlgProc* GetUserDlgProc() = 0;
  // Brings the controls of one parameter (all with -1) up to date now.
  virtual void Invalidate(ParamID id = -1) = 0;
  virtual void UpdateUI(TimeValue t) = 0;
  // Enables or disables a parameter's controls.
  virtual void Enable(ParamID id, BOOL onOff, int tabIndex = -1) = 0;
  virtual void SetTooltip(ParamID id, BOOL onOff, const MCHAR* text, int tabIndex = -1) = 0;
  virtual void SetText(ParamID id, const MCHAR* text, int tabIndex = -1) = 0;
  // How many times the controls were brought up to date (tests).
  virtual int Invalidations() = 0;
};

class Interface;
// Opens a rollout of pb in the command panel: map id, dialog template of
// inst, title, rollup flags (APPENDROLL_CLOSED), the user procedure.
IParamMap2* CreateCPParamMap2(MapID id, IParamBlock2* pb, Interface* ip, HINSTANCE inst, LPCWSTR templ,
                              const MCHAR* title, DWORD flags, ParamMap2UserDlgProc* proc = nullptr,
                              HWND hOldRollup = nullptr, int category = ROLLUP_CAT_STANDARD);
// Closes the rollout (WM_DESTROY reaches the user procedure) and frees the map.
void DestroyCPParamMap2(IParamMap2* map);
