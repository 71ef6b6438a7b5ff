/*
 * Builds a parameter block descriptor from a variable argument list and answers lookups on the
 * result. The constructor reads header values chosen by the flag bits, then parameter after
 * parameter with its tags, until p_end; the first entry it can't read leaves a text in error_ and
 * stops the parse. The list carries no type information, so each step must take exactly the
 * arguments the caller passed, in the same order. The descriptor also registers with its class
 * descriptor, through which later calls find open maps.
 */
#include <cwctype>

#include "host/paramblk2/classdesc2.h"

namespace {
bool IsIntType(int t) {
  switch (base_type(t)) {
    case TYPE_INT: case TYPE_BOOL: case TYPE_TIMEVALUE: case TYPE_RADIOBTN_INDEX: case TYPE_INDEX: return true;
    default: return false;
  }
}
bool IsFloatType(int t) {
  switch (base_type(t)) {
    case TYPE_FLOAT: case TYPE_ANGLE: case TYPE_PCNT_FRAC: case TYPE_WORLD: case TYPE_COLOR_CHANNEL: return true;
    default: return false;
  }
}
bool IsPointType(int t) {
  switch (base_type(t)) {
    case TYPE_POINT3: case TYPE_RGBA: case TYPE_HSV: case TYPE_FRGBA: case TYPE_POINT4: return true;
    default: return false;
  }
}
bool IsStringType(int t) { return base_type(t) == TYPE_STRING || base_type(t) == TYPE_FILENAME; }
bool IsRefType(int t) {
  switch (base_type(t)) {
    case TYPE_MTL: case TYPE_TEXMAP: case TYPE_INODE: case TYPE_REFTARG: case TYPE_PBLOCK2: return true;
    default: return false;
  }
}
// ParseParam's gate. A type that passes here but is no int, float, point, string or matrix type,
// such as TYPE_BITMAP, is read by ReadValue as a pointer.
bool IsStorableType(int t) {
  int b = base_type(t);
  return IsIntType(t) || IsFloatType(t) || IsPointType(t) || IsStringType(t) || IsRefType(t) || b == TYPE_MATRIX3 ||
         b == TYPE_BITMAP;
}
// Gives the number of edit and spinner pairs p_ui expects: a TYPE_POINT3 spinner lists 2 * 3 = 6
// control ids, a TYPE_FRGBA one 8, a float 2.
int Components(int t) {
  int b = base_type(t);
  return b == TYPE_FRGBA || b == TYPE_POINT4 ? 4 : IsPointType(t) ? 3 : 1;
}
}  // namespace

namespace kvpb {
// Makes the file-local tests callable from the map code. The leading :: is needed, since a plain
// call would find this function itself and recurse without end.
bool IsIntType(int t) { return ::IsIntType(t); }
bool IsFloatType(int t) { return ::IsFloatType(t); }
bool IsPointType(int t) { return ::IsPointType(t); }
bool IsStringType(int t) { return ::IsStringType(t); }
bool IsRefType(int t) { return ::IsRefType(t); }
}  // namespace kvpb

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const MCHAR* iname, StringResID lname, ClassDesc2* cdesc, int fl, ...)
    : ID(id), int_name(iname ? iname : L""), local_name(lname), cd(cdesc), flags(fl) {
  va_list ap;
  va_start(ap, fl);
  ParseList(ap);
  va_end(ap);
  // Registration follows the parse and happens even when the parse stopped early with error_ set.
  if (cd) cd->AddParamBlockDesc(this);
}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const MCHAR* iname, ClassDesc2* cdesc, int fl)
    : ID(id), int_name(iname ? iname : L""), cd(cdesc), flags(fl) {
  if (cd) cd->AddParamBlockDesc(this);
}

// cd must still be alive here if it was given, because the descriptor withdraws itself from it.
ParamBlockDesc2::~ParamBlockDesc2() {
  if (cd) cd->RemoveParamBlockDesc(this);
}

void ParamBlockDesc2::ParseList(va_list src) {
  va_list ap;
  // The copy is a true local va_list, so it can be handed on by reference and every helper
  // advances the same position. Where va_list is an array type, a parameter such as src has
  // decayed to a pointer and would not bind.
  va_copy(ap, src);
  if (flags & P_VERSION) version = va_arg(ap, int);
  if (flags & P_AUTO_CONSTRUCT) ref_no = va_arg(ap, int);
  if (flags & P_AUTO_UI) {
    // Without P_MULTIMAP neither this count nor a map id is in the list: there is one rollout,
    // with id 0.
    int n = (flags & P_MULTIMAP) ? va_arg(ap, int) : 1;
    if (n < 0 || n > 64) {
      error_ = "bad rollout count";
      va_end(ap);
      return;
    }
    for (int i = 0; i < n; ++i) {
      ParamMapDef m;
      m.id = (flags & P_MULTIMAP) ? va_arg(ap, int) : 0;
      m.dialog = va_arg(ap, int);
      m.title = va_arg(ap, int);
      m.flagMask = va_arg(ap, int);
      m.rollupFlags = va_arg(ap, int);
      m.dlgProc = va_arg(ap, ParamMap2UserDlgProc*);
      maps.push_back(m);
    }
  }
  for (;;) {
    int id = va_arg(ap, int);
    if (id == p_end) break;
    // p_end is tested first, then ids are limited to 0 through 32767. That leaves -1 free as the
    // "not found" answer of IndextoID.
    if (id < 0 || id > 0x7fff) {
      error_ = "bad parameter id " + std::to_string(id);
      break;
    }
    // Lookups return the first match, so a second parameter with the same id could not be reached
    // by it. Parameters read before the error stay in the descriptor.
    if (FindParam(ParamID(id))) {
      error_ = "duplicate parameter id " + std::to_string(id);
      break;
    }
    if (!ParseParam(ParamID(id), ap)) break;
  }
  va_end(ap);
}

// Reads the fixed part (name, type, size for tables, flags, name resource) and then tags up to the
// parameter's own p_end. The parameter is appended only after that, so a failed one leaves nothing
// half read in params_.
bool ParamBlockDesc2::ParseParam(ParamID id, va_list& ap) {
  ParamDef d;
  d.ID = id;
  const MCHAR* name = va_arg(ap, const MCHAR*);
  d.int_name = name ? name : L"";
  d.type = va_arg(ap, int);
  // Checked at once because the type decides how the arguments of later tags are read.
  if (!IsStorableType(d.type)) {
    error_ = "parameter " + std::to_string(id) + ": unknown type " + std::to_string(d.type);
    return false;
  }
  if (is_tab(d.type)) d.tabSize = va_arg(ap, int);
  if (d.tabSize < 0 || d.tabSize > 1000000) {
    error_ = "parameter " + std::to_string(id) + ": bad table size";
    return false;
  }
  d.flags = va_arg(ap, int);
  d.local_name = va_arg(ap, int);
  if (IsPointType(d.type) && base_type(d.type) != TYPE_POINT3 && base_type(d.type) != TYPE_POINT4) d.def.p = Point3(0, 0, 0);
  for (;;) {
    int tag = va_arg(ap, int);
    if (tag == p_end) break;
    if (!ParseTag(d, tag, ap)) {
      // Keeps a more exact text if ParseTag has set one.
      if (error_.empty()) error_ = "parameter " + std::to_string(id) + ": unknown tag " + std::to_string(tag);
      return false;
    }
  }
  params_.push_back(std::move(d));
  return true;
}

namespace {
// Takes one value of the parameter's type from the list. Floats arrive as double because variadic
// arguments are promoted. Numbers fill both fields: a float 2.7 gives f = 2.7 and i = 2.
void ReadValue(ParamDef& d, PB2Value& v, bool forRange, va_list& ap, std::wstring* str) {
  int t = d.type;
  if (IsIntType(t)) {
    v.i = va_arg(ap, int);
    v.f = float(v.i);
  } else if (IsFloatType(t)) {
    v.f = float(va_arg(ap, double));
    v.i = int(v.f);
  } else if (IsPointType(t)) {
    // A range limit for a point type is one number that serves all components, not a point.
    if (forRange) {
      v.f = float(va_arg(ap, double));
    } else if (Components(t) == 4) {
      AColor c = va_arg(ap, AColor);
      v.p = Point3(c.r, c.g, c.b);
      v.t = 0;
      d.def.f = c.a;  // the fourth component of the default
    } else if (base_type(t) == TYPE_POINT3) {
      v.p = va_arg(ap, Point3);
    } else {
      Color c = va_arg(ap, Color);
      v.p = Point3(c.r, c.g, c.b);
    }
  } else if (IsStringType(t)) {
    const MCHAR* s = va_arg(ap, const MCHAR*);
    // A null string is stored as an empty one; without str the argument is still consumed.
    if (str) *str = s ? s : L"";
  } else if (base_type(t) == TYPE_MATRIX3) {
    (void)va_arg(ap, Matrix3);
  } else {
    v.r = va_arg(ap, ReferenceTarget*);
  }
}
}  // namespace

// Consumes one tag with its arguments. False means an unknown tag, an unknown control type or a
// count out of bounds; the caller must then stop, as the position in the list is no longer known.
bool ParamBlockDesc2::ParseTag(ParamDef& d, int tag, va_list& ap) {
  switch (tag) {
    case p_default:
      ReadValue(d, d.def, false, ap, &d.defString);
      d.hasDefault = true;
      return true;
    case p_ms_default: {
      PB2Value ignored;
      std::wstring s;
      // The value is read only to step over it. ReadValue puts a fourth component into the
      // definition it is given, so it gets a copy and the real default stays as it was.
      ParamDef copy = d;
      ReadValue(copy, ignored, false, ap, &s);
      return true;
    }
    case p_range:
      ReadValue(d, d.range_low, true, ap, nullptr);
      ReadValue(d, d.range_high, true, ap, nullptr);
      d.hasRange = true;
      return true;
    case p_ui: {
      // The map id is present only with P_MULTIMAP, matching the header read by ParseList.
      if (flags & P_MULTIMAP) d.ui.map = va_arg(ap, int);
      d.ui.ctrlType = va_arg(ap, int);
      switch (d.ui.ctrlType) {
        case TYPE_SPINNER:
        case TYPE_SLIDER:
          d.ui.editType = va_arg(ap, int);
          // Ids come in pairs, edit field first and spinner second, so odd positions are spinners.
          // The map code depends on this order.
          for (int i = 0; i < 2 * Components(d.type); ++i) d.ui.ctrlIds.push_back(va_arg(ap, int));
          if (d.ui.ctrlType == TYPE_SPINNER) d.ui.scale = float(va_arg(ap, double));
          else d.ui.ctrlIds.push_back(va_arg(ap, int));  // ticks
          return true;
        case TYPE_RADIO: {
          // The number of ids stored here later tells p_vals how many values to read, so p_ui must
          // come first.
          int n = va_arg(ap, int);
          if (n < 0 || n > 256) return false;
          for (int i = 0; i < n; ++i) d.ui.ctrlIds.push_back(va_arg(ap, int));
          return true;
        }
        case TYPE_INT_COMBOBOX: {
          d.ui.ctrlIds.push_back(va_arg(ap, int));
          int n = va_arg(ap, int);
          if (n < 0 || n > 256) return false;
          for (int i = 0; i < n; ++i) d.ui.items.push_back(va_arg(ap, int));
          return true;
        }
        case TYPE_NODELISTBOX: case TYPE_MAPLISTBOX: case TYPE_MTLLISTBOX: case TYPE_INTLISTBOX:
        case TYPE_STRINGLISTBOX:
          for (int i = 0; i < 4; ++i) d.ui.ctrlIds.push_back(va_arg(ap, int));
          return true;
        case TYPE_SINGLECHEKBOX: case TYPE_MULTILISTBOX: case TYPE_COLORSWATCH: case TYPE_EDITBOX:
        case TYPE_CHECKBUTTON: case TYPE_PICKNODEBUTTON: case TYPE_TEXMAPBUTTON: case TYPE_MTLBUTTON:
        case TYPE_BITMAPBUTTON: case TYPE_FILEOPENBUTTON: case TYPE_FILESAVEBUTTON: case TYPE_FILEPATHBUTTON:
          d.ui.ctrlIds.push_back(va_arg(ap, int));
          return true;
        default:
          error_ = "parameter " + std::to_string(d.ID) + ": unknown control type " + std::to_string(d.ui.ctrlType);
          return false;
      }
    }
    case p_validator: d.validator = va_arg(ap, PBValidator*); return true;
    case p_accessor: d.accessor = va_arg(ap, PBAccessor*); return true;
    case p_dim: d.dim = va_arg(ap, ParamDimension*); return true;
    case p_classID: d.classID = va_arg(ap, Class_ID); return true;
    case p_sclassID: d.sclassID = va_arg(ap, SClass_ID); return true;
    case p_enabled: d.enabled = va_arg(ap, int) != 0; return true;
    case p_enable_ctrls: {
      int n = va_arg(ap, int);
      if (n < 0 || n > 256) return false;
      for (int i = 0; i < n; ++i) d.enableCtrls.push_back(ParamID(va_arg(ap, int)));
      return true;
    }
    case p_prompt: d.prompt = va_arg(ap, int); return true;
    case p_caption: d.caption = va_arg(ap, int); return true;
    case p_tooltip: d.tooltip = va_arg(ap, int); return true;
    case p_vals: {
      // One value per radio button declared before.
      if (d.ui.ctrlType != TYPE_RADIO) {
        error_ = "parameter " + std::to_string(d.ID) + ": p_vals without radio buttons";
        return false;
      }
      for (size_t i = 0; i < d.ui.ctrlIds.size(); ++i) d.ui.vals.push_back(va_arg(ap, int));
      return true;
    }
    case p_items: {
      int n = va_arg(ap, int);
      if (n < 0 || n > 256) return false;
      for (int i = 0; i < n; ++i) d.ui.items.push_back(va_arg(ap, int));
      return true;
    }
    case p_assetTypeID: d.assetTypeID = va_arg(ap, int); return true;
    // The number is not kept, but it must be read or the next tag would be taken from the wrong
    // place.
    case p_refno: case p_subtexno: case p_submtlno: case p_uix: (void)va_arg(ap, int); return true;
    default: return false;
  }
}

const ParamDef* ParamBlockDesc2::GetParamDefByIndex(int idx) const {
  return idx >= 0 && idx < Count() ? &params_[size_t(idx)] : nullptr;
}

// An unknown id yields a shared blank object that is reset on each miss, so changes written to it
// don't last. A found parameter is the descriptor's own and can be edited in place.
ParamDef& ParamBlockDesc2::GetParamDef(ParamID id) {
  static ParamDef none;
  for (ParamDef& d : params_)
    if (d.ID == id) return d;
  none = ParamDef();
  return none;
}

const ParamDef* ParamBlockDesc2::FindParam(ParamID id) const {
  for (const ParamDef& d : params_)
    if (d.ID == id) return &d;
  return nullptr;
}

// An index is the position in declaration order, an id the caller's number. With ids 5 and 9
// declared, IDtoIndex(9) is 1 and IndextoID(1) is 9; both give -1 when nothing fits.
int ParamBlockDesc2::IDtoIndex(ParamID id) const {
  for (size_t i = 0; i < params_.size(); ++i)
    if (params_[i].ID == id) return int(i);
  return -1;
}

ParamID ParamBlockDesc2::IndextoID(int idx) const { return idx >= 0 && idx < Count() ? params_[size_t(idx)].ID : -1; }

int ParamBlockDesc2::NameToIndex(const MCHAR* name) const {
  if (!name) return -1;
  // Both names are lowered character by character, so case doesn't matter; the first match in
  // declaration order wins.
  auto fold = [](std::wstring_view s) {
    std::wstring r;
    for (wchar_t c : s) r += wchar_t(std::towlower(wint_t(c)));
    return r;
  };
  std::wstring n = fold(name);
  for (size_t i = 0; i < params_.size(); ++i)
    if (fold(params_[i].int_name) == n) return int(i);
  return -1;
}

// While a map of this block is open the procedure goes to it (it gets
// WM_INITDIALOG at once); otherwise the next map opened takes it.
void ParamBlockDesc2::SetUserDlgProc(MapID map, ParamMap2UserDlgProc* proc) {
  if (cd)
    if (IParamMap2* open = cd->GetParamMap(this, map)) {
      open->SetUserDlgProc(proc);
      return;
    }
  for (ParamMapDef& m : maps)
    if (m.id == map) m.dlgProc = proc;
}

// An open map's answer is final, even when it is null; the stored record counts only while no map
// is open.
ParamMap2UserDlgProc* ParamBlockDesc2::GetUserDlgProc(MapID map) const {
  if (cd)
    if (IParamMap2* open = cd->GetParamMap(const_cast<ParamBlockDesc2*>(this), map)) return open->GetUserDlgProc();
  for (const ParamMapDef& m : maps)
    if (m.id == map) return m.dlgProc;
  return nullptr;
}

void ParamBlockDesc2::InvalidateUI(ParamID id) {
  if (!cd) return;
  for (const ParamMapDef& m : maps)
    if (IParamMap2* open = cd->GetParamMap(this, m.id)) open->Invalidate(id);
}

// An unknown id changes nothing. The former pointer is replaced, not deleted.
void ParamBlockDesc2::SetAccessor(ParamID id, PBAccessor* a) {
  for (ParamDef& d : params_)
    if (d.ID == id) d.accessor = a;
}

void ParamBlockDesc2::SetValidator(ParamID id, PBValidator* v) {
  for (ParamDef& d : params_)
    if (d.ID == id) d.validator = v;
}

// Applies a single tag after construction, with the same arguments as in the constructor's list
// but no p_end. Tags that carry lists, such as p_enable_ctrls, add to the entries already there.
void ParamBlockDesc2::ParamOption(ParamID id, int tag, ...) {
  for (ParamDef& d : params_) {
    if (d.ID != id) continue;
    va_list ap;
    va_start(ap, tag);
    ParseTag(d, tag, ap);
    va_end(ap);
    return;
  }
}
