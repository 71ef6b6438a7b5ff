/*
 * Stores, compares and prints the typed values that pass between scripts and published functions.
 * Load clears a value, sets its type and writes the field chosen for that type; later reads pick
 * the field by type again, so the type must be right before a field is used. Array items live in
 * FPTab storage that several tabs can share. Comparing and freeing nested arrays use a work list
 * instead of recursion, while printing recurses down to a fixed depth.
 */
#include "host/script/fpvalue.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/reference.h"
#include "host/script/fpinterface.h"
#include "host/util/time.h"

namespace {
// $Name for a plain name, $'any name' otherwise.
MSTR NodePath(INode* n) {
  std::wstring name = n->GetName();
  // Box01 gives $Box01, while "my box", 1box and an empty name are quoted. The empty test must
  // come first, since name[0] is read next.
  bool plain = !name.empty() && !std::iswdigit(name[0]);
  for (wchar_t c : name) plain = plain && (std::iswalnum(c) || c == L'_');
  return MSTR(plain ? L"$" + name : L"$'" + name + L"'");
}

void Reset(FPValue& v, int ty) {
  // Assigning a fresh value drops whatever the other fields held, such as an old array or string.
  v = FPValue();
  v.type = ty;
}

bool IsFloatKind(int ty) {
  switch (ty) {
    case TYPE_FLOAT: case TYPE_ANGLE: case TYPE_PCNT_FRAC: case TYPE_WORLD: case TYPE_COLOR_CHANNEL: return true;
    default: return false;
  }
}

bool IsIntKind(int ty) {
  switch (ty) {
    case TYPE_INT: case TYPE_INDEX: case TYPE_RADIOBTN_INDEX: case TYPE_ENUM: case TYPE_DWORD: return true;
    default: return false;
  }
}

MSTR PrintBits(const BitArray& b) {
  std::wstring out = L"#{";
  bool first = true;
  for (int k = 0; k < b.GetSize();) {
    if (!b[k]) { ++k; continue; }
    // Grows e to the last set bit of the run starting at k. With bits 0, 1, 2 and 4 set, the first
    // run has k = 0 and e = 2 and prints 1..3, the second prints 5, giving #{1..3, 5}; printed
    // numbers are one above the bit index.
    int e = k;
    while (e + 1 < b.GetSize() && b[e + 1]) ++e;
    if (!first) out += L", ";
    first = false;
    out += std::to_wstring(k + 1);
    if (e > k) out += L".." + std::to_wstring(e + 1);
    k = e + 1;
  }
  return MSTR(out + L"}");
}

MSTR PrintPoint(const float* c, int n) {
  std::wstring out = L"[";
  for (int k = 0; k < n; ++k) {
    if (k) out += L",";
    double x = c[k];
    // Whole numbers print without a decimal part, so 1, 2.5 and 3 give [1,2.5,3]. The size limit
    // keeps infinities and huge values out of the cast to long long, which cannot hold them.
    out += (x == std::floor(x) && std::fabs(x) < 1e15) ? std::to_wstring((long long)x) : kv::FormatFloat(x).str();
  }
  return MSTR(out + L"]");
}

MSTR QuoteString(const MSTR& s) {
  std::wstring out = L"\"";
  for (wchar_t c : s.str()) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\t': out += L"\\t"; break;
      default: out += c;
    }
  }
  return MSTR(out + L"\"");
}
}  // namespace

void FPValue::Load(int ty, int v) {
  Reset(*this, ty);
  // The same number goes to a different field depending on ty. A truth value is stored as 0 or 1,
  // so 5 loaded as TYPE_BOOL becomes 1 and equality can compare i directly.
  if (IsFloatKind(ty)) f = float(v);
  else if (ty == TYPE_DOUBLE) d = v;
  else if (ty == TYPE_TIMEVALUE) t = v;
  else i = (ty == TYPE_BOOL || ty == TYPE_bool) ? (v != 0) : v;
}

void FPValue::Load(int ty, float v) {
  Reset(*this, ty);
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. NaN and numbers beyond the int
  // range have no defined result here, so a caller has to rule them out first.
  if (IsIntKind(ty)) i = int(v);
  else if (ty == TYPE_DOUBLE) d = v;
  else if (ty == TYPE_TIMEVALUE) t = TimeValue(v);
  else f = v;
}

void FPValue::Load(int ty, double v) {
  Reset(*this, ty);
  if (IsIntKind(ty)) i = int(v);
  else if (IsFloatKind(ty)) f = float(v);
  else if (ty == TYPE_TIMEVALUE) t = TimeValue(v);
  else d = v;
}

void FPValue::Load(int ty, const Point3& v) { Reset(*this, ty); p = v; }
void FPValue::Load(int ty, const Point4& v) { Reset(*this, ty); p4 = v; }
void FPValue::Load(int ty, const Matrix3& v) { Reset(*this, ty); m = v; }
void FPValue::Load(int ty, const Quat& v) { Reset(*this, ty); q = v; }
void FPValue::Load(int ty, const MCHAR* v) { Reset(*this, ty); s = v; }
void FPValue::Load(int ty, INode* v) { Reset(*this, ty); n = v; }
void FPValue::Load(int ty, ReferenceTarget* v) { Reset(*this, ty); r = v; }
void FPValue::Load(int ty, Control* v) { Reset(*this, ty); ctrl = v; }
void FPValue::Load(int ty, FPInterface* v) { Reset(*this, ty); fpi = v; }
void FPValue::Load(int ty, const BitArray& v) { Reset(*this, ty); bits = v; }
void FPValue::Load(int ty, const Interval& v) { Reset(*this, ty); iv = v; }
void FPValue::Load(int ty, std::vector<FPValue> items) {
  Reset(*this, ty);
  tab = FPTab(std::move(items));
}

namespace {
// Frees a vector of items. An item whose own items go with it hands them
// back to the outermost call's queue, so nesting of any depth is freed in
// a loop instead of a recursion.
struct FreeItems {
  void operator()(std::vector<FPValue>* items) const {
    // Null except while an outermost call is freeing on this thread; that is how a nested call
    // knows to queue its items and return.
    thread_local std::vector<std::vector<FPValue>*>* queue = nullptr;
    if (queue) {
      queue->push_back(items);
      return;
    }
    std::vector<std::vector<FPValue>*> pending{items};
    queue = &pending;
    while (!pending.empty()) {
      std::vector<FPValue>* next = pending.back();
      // Popped before the delete, because deleting can push nested vectors onto pending and move
      // its storage.
      pending.pop_back();
      delete next;
    }
    // The queue is a local of this call, so the pointer must not survive it.
    queue = nullptr;
  }
};
const std::vector<FPValue> kNoItems;
}  // namespace

FPTab::FPTab(std::vector<FPValue> items)
    : items_(new std::vector<FPValue>(std::move(items)), FreeItems()) {}

const std::vector<FPValue>& FPTab::Items() const { return items_ ? *items_ : kNoItems; }

std::vector<FPValue>& FPTab::Own() {
  // The shared empty vector is const and serves all empty tabs, so a writer gets a new one.
  // Existing items are handed out without a copy, and a tab that shares them sees the change.
  if (!items_) items_.reset(new std::vector<FPValue>(), FreeItems());
  return *items_;
}

bool FPTab::operator==(const FPTab& o) const {
  // Pairs of tabs still to compare. Nested pairs are queued here instead of going through
  // FPValue's comparison, which would recurse once per level.
  std::vector<std::pair<const FPTab*, const FPTab*>> todo{{this, &o}};
  while (!todo.empty()) {
    auto [a, b] = todo.back();
    todo.pop_back();
    // Tabs on the same storage need no item by item walk, which also saves work where a nested
    // array is reused.
    if (a->Shares(*b)) continue;
    if (a->size() != b->size()) return false;
    for (size_t k = 0; k < a->size(); ++k) {
      const FPValue &x = (*a)[k], &y = (*b)[k];
      if (IsTabType(x.type) && x.type == y.type) todo.push_back({&x.tab, &y.tab});
      else if (!(x == y)) return false;
    }
  }
  return true;
}

FPValue FPValue::Time(TimeValue v) {
  FPValue x;
  x.Load(TYPE_TIMEVALUE, int(v));
  return x;
}

bool FPValue::IsNumber() const {
  return IsIntKind(type) || IsFloatKind(type) || type == TYPE_DOUBLE || type == TYPE_TIMEVALUE;
}

double FPValue::Number() const {
  if (IsIntKind(type)) return i;
  if (IsFloatKind(type)) return f;
  if (type == TYPE_DOUBLE) return d;
  if (type == TYPE_TIMEVALUE) return t;
  return 0.0;
}

bool FPValue::operator==(const FPValue& b) const {
  // Numbers compare by value across types, so the int 3 equals the float 3.0. This has to come
  // before the type test, which would tell them apart. Truth values are not numbers here.
  if (IsNumber() && b.IsNumber()) return Number() == b.Number();
  if (type != b.type) return false;
  if (IsTabType(type)) return tab == b.tab;
  switch (BaseType(type)) {
    case TYPE_VOID: return true;
    case TYPE_BOOL: case TYPE_bool: return i == b.i;
    case TYPE_POINT3: case TYPE_RGBA: case TYPE_COLOR: case TYPE_FRGBA: case TYPE_HSV: return p == b.p;
    case TYPE_POINT4: return p4.x == b.p4.x && p4.y == b.p4.y && p4.z == b.p4.z && p4.w == b.p4.w;
    case TYPE_MATRIX3: return m == b.m;
    case TYPE_STRING: case TYPE_FILENAME: return s == b.s;
    // Names match in any case, so #Top equals #top.
    case TYPE_NAME: return kv::EqualNoCase(s, b.s);
    case TYPE_INODE: return n == b.n;
    case TYPE_CONTROL: return ctrl == b.ctrl;
    case TYPE_INTERFACE: return fpi == b.fpi;
    case TYPE_BITARRAY: return bits == b.bits;
    case TYPE_INTERVAL: return iv.Start() == b.iv.Start() && iv.End() == b.iv.End();
    default: return r == b.r;
  }
}

namespace kv {

MSTR FormatFloat(double v) {
  // Without these two tests, "nan" and "inf" contain neither a point nor an e and would gain ".0"
  // below.
  if (std::isnan(v)) return MSTR(L"nan");
  if (std::isinf(v)) return MSTR(v > 0 ? L"1e+INF" : L"-1e+INF");
  wchar_t b[64];
  std::swprintf(b, 64, L"%g", v);
  std::wstring s = b;
  // Marks the text as a float: 3 becomes 3.0, while 0.5 and 1e+20 stay as they are.
  if (s.find_first_of(L".e") == std::wstring::npos) s += L".0";
  return MSTR(s);
}

namespace {
std::wstring PrintNested(const FPValue& v, int depth) {
  if (depth > kMaxPrintedNesting) return L"#(...)";
  std::wstring out = L"#(";
  for (size_t k = 0; k < v.tab.size(); ++k) {
    if (k) out += L", ";
    const FPValue& x = v.tab[k];
    // An inner array recurses directly, since going through PrintValue would start the depth again
    // at 1 and lose the limit.
    out += IsTabType(x.type) ? PrintNested(x, depth + 1) : PrintValue(x).str();
  }
  return out + L")";
}
}  // namespace

MSTR PrintValue(const FPValue& v) {
  if (IsTabType(v.type)) return MSTR(PrintNested(v, 1));
  switch (BaseType(v.type)) {
    case TYPE_VOID: return MSTR(L"undefined");
    case TYPE_BOOL: case TYPE_bool: return MSTR(v.i ? L"true" : L"false");
    case TYPE_STRING: case TYPE_FILENAME: return QuoteString(v.s);
    case TYPE_NAME: return MSTR(L"#") + v.s;
    case TYPE_TIMEVALUE: {
      int tpf = GetTicksPerFrame();
      // Whole frames print as frames, the rest as ticks: at 160 ticks per frame, 320 gives 2f and
      // 100 gives 100t. The test for a positive rate guards the division.
      if (tpf > 0 && v.t % tpf == 0) return MSTR(std::to_wstring(v.t / tpf) + L"f");
      return MSTR(std::to_wstring(v.t) + L"t");
    }
    case TYPE_POINT3: return PrintPoint(&v.p.x, 3);
    case TYPE_POINT4: return PrintPoint(&v.p4.x, 4);
    case TYPE_RGBA: case TYPE_COLOR: case TYPE_FRGBA: case TYPE_HSV: {
      std::wstring c = PrintPoint(&v.p.x, 3).str();
      // Reuses the point form: [255,0,128] has its commas turned to spaces and its brackets cut
      // off, giving (color 255 0 128).
      for (wchar_t& ch : c) ch = ch == L',' ? L' ' : ch;
      return MSTR(L"(color " + c.substr(1, c.size() - 2) + L")");
    }
    case TYPE_MATRIX3: {
      std::wstring out = L"(matrix3";
      for (int k = 0; k < 4; ++k) out += L" " + PrintPoint(&v.m[k].x, 3).str();
      return MSTR(out + L")");
    }
    case TYPE_QUAT: return MSTR(kv::WFormat(L"(quat %g %g %g %g)", v.q.x, v.q.y, v.q.z, v.q.w));
    case TYPE_BITARRAY: return PrintBits(v.bits);
    case TYPE_INTERVAL: {
      FPValue a = FPValue::Time(v.iv.Start()), b = FPValue::Time(v.iv.End());
      return MSTR(L"(interval ") + PrintValue(a) + MSTR(L" ") + PrintValue(b) + MSTR(L")");
    }
    case TYPE_INODE:
      if (!v.n) return MSTR(L"undefined");
      // The pointer may outlast its node, so it is looked up among the scene's nodes before
      // NodePath reads the name.
      return kv::IsLiveNode(v.n) ? NodePath(v.n) : MSTR(L"<Deleted scene node>");
    case TYPE_INTERFACE:
      if (!v.fpi || !v.fpi->GetDesc()) return MSTR(L"undefined");
      return MSTR(L"<Interface:") + v.fpi->GetDesc()->internal_name + MSTR(L">");
    case TYPE_CONTROL: return MSTR(v.ctrl ? L"<Controller>" : L"undefined");
    default:
      if (v.IsNumber()) {
        if (v.type == TYPE_FLOAT || v.type == TYPE_DOUBLE || v.type == TYPE_ANGLE || v.type == TYPE_PCNT_FRAC ||
            v.type == TYPE_WORLD || v.type == TYPE_COLOR_CHANNEL)
          return FormatFloat(v.Number());
        return MSTR(std::to_wstring(v.i));
      }
      if (!v.r) return MSTR(L"undefined");
      {
        MSTR cls;
        v.r->GetClassName(cls);
        return MSTR(L"<") + (cls.isNull() ? MSTR(L"MAXObject") : cls) + MSTR(L">");
      }
  }
}

MSTR DisplayValue(const FPValue& v) {
  // Top-level text comes out bare, without quotes, escapes or #; text inside an array still goes
  // through PrintValue and keeps them.
  if (v.type == TYPE_STRING || v.type == TYPE_FILENAME || v.type == TYPE_NAME) return v.s;
  return PrintValue(v);
}

}  // namespace kv

namespace kv {
bool IsLiveNode(INode* node) {
  if (!node) return false;
  // Only addresses are compared; node itself is not dereferenced, so a pointer to a deleted node
  // can be passed. Each call scans the scene's node list.
  for (INode* n : GetCOREInterface()->AllNodes())
    if (n == node) return true;
  return false;
}

bool EqualNoCase(const MSTR& a, const MSTR& b) {
  if (a.Length() != b.Length()) return false;
  for (int k = 0; k < a.Length(); ++k)
    if (std::towlower(a[k]) != std::towlower(b[k])) return false;
  return true;
}
}  // namespace kv
