#pragma once
// A typed value passed to and from published functions; also the value the
// host's script interpreter computes with. `type` says which member holds
// the value: i (int, bool, enum), f (float kinds), d (double), p (Point3 and
// colours), p4, m (Matrix3), q (Quat), s (string, file name, name), n (node),
// r (other scene objects: materials, maps, reference targets), ctrl,
// fpi (interfaces), bits, iv (interval), t (time in ticks) and tab (every
// Tab form; TYPE_VALUE_TAB is a script array of values of any type).
// TYPE_VOID is the script's `undefined`.
#include <memory>
#include <vector>

#include "host/geom/interval.h"
#include "host/geom/matrix3.h"
#include "host/geom/point.h"
#include "host/geom/quat.h"
#include "host/script/paramtype.h"
#include "host/util/bitarray.h"
#include "host/util/strings.h"

class INode;
class ReferenceTarget;
class Control;
class FPInterface;
class FPValue;

// The items of a Tab value or a script array. Copies of a value share its
// items: script arrays are reference values in the host's script language
// (`b = a` then `b[1] = 5` changes a too), and reading or writing one item
// touches that item only. A value made from a vector (FPValue::Load, Array)
// has items of its own; Copy gives another value its own. Freeing nested
// arrays, however deep, does not recurse.
class FPTab {
 public:
  FPTab() = default;
  explicit FPTab(std::vector<FPValue> items);
  size_t size() const;
  bool empty() const { return size() == 0; }
  const FPValue& operator[](size_t i) const;
  FPValue& operator[](size_t i);
  std::vector<FPValue>::const_iterator begin() const;
  std::vector<FPValue>::const_iterator end() const;
  std::vector<FPValue>::iterator begin();
  std::vector<FPValue>::iterator end();
  void resize(size_t n);
  void push_back(FPValue v);
  const std::vector<FPValue>& Items() const;
  // Items of its own, shared with nothing.
  FPTab Copy() const;
  bool Shares(const FPTab& o) const { return items_ && items_ == o.items_; }
  // The same for every value sharing these items (null for none).
  const void* Id() const { return items_.get(); }
  // Item by item (nested arrays too), without recursion.
  bool operator==(const FPTab& o) const;

 private:
  std::vector<FPValue>& Own();
  std::shared_ptr<std::vector<FPValue>> items_;
};

class FPValue {
 public:
  int type = TYPE_VOID;
  int i = 0;
  float f = 0.0f;
  double d = 0.0;
  TimeValue t = 0;
  Point3 p{0, 0, 0};
  Point4 p4{0, 0, 0, 0};
  Matrix3 m;
  Quat q;
  MSTR s;
  INode* n = nullptr;
  ReferenceTarget* r = nullptr;
  Control* ctrl = nullptr;
  FPInterface* fpi = nullptr;
  BitArray bits;
  Interval iv;
  FPTab tab;

  FPValue() = default;
  FPValue(int ty, int v) { Load(ty, v); }
  FPValue(int ty, float v) { Load(ty, v); }
  FPValue(int ty, const MCHAR* v) { Load(ty, v); }
  FPValue(int ty, const Point3& v) { Load(ty, v); }

  void Load(int ty, int v);
  void Load(int ty, bool v) { Load(ty, int(v)); }
  void Load(int ty, float v);
  void Load(int ty, double v);
  void Load(int ty, const Point3& v);
  void Load(int ty, const Point4& v);
  void Load(int ty, const Matrix3& v);
  void Load(int ty, const Quat& v);
  void Load(int ty, const MCHAR* v);
  void Load(int ty, const MSTR& v) { Load(ty, v.data()); }
  void Load(int ty, INode* v);
  void Load(int ty, ReferenceTarget* v);
  void Load(int ty, Control* v);
  void Load(int ty, FPInterface* v);
  void Load(int ty, const BitArray& v);
  void Load(int ty, const Interval& v);
  void Load(int ty, std::vector<FPValue> items);  // a Tab form or a script array

  bool IsVoid() const { return type == TYPE_VOID; }
  bool IsNumber() const;
  // The numeric value of an int, float, double or time value (0 otherwise).
  double Number() const;
  bool operator==(const FPValue& b) const;

  // Named constructors for the common script values.
  static FPValue Int(int v) { FPValue x; x.Load(TYPE_INT, v); return x; }
  static FPValue Float(float v) { FPValue x; x.Load(TYPE_FLOAT, v); return x; }
  static FPValue Bool(bool v) { FPValue x; x.Load(TYPE_BOOL, v); return x; }
  static FPValue String(const MCHAR* v) { FPValue x; x.Load(TYPE_STRING, v); return x; }
  static FPValue Name(const MCHAR* v) { FPValue x; x.Load(TYPE_NAME, v); return x; }
  static FPValue Point(const Point3& v) { FPValue x; x.Load(TYPE_POINT3, v); return x; }
  static FPValue Time(TimeValue v);
  static FPValue Array(std::vector<FPValue> items) { FPValue x; x.Load(TYPE_VALUE_TAB, std::move(items)); return x; }
  static FPValue Bits(const BitArray& v) { FPValue x; x.Load(TYPE_BITARRAY, v); return x; }
};

// Defined here, where FPValue is complete.
inline FPTab FPTab::Copy() const { return FPTab(Items()); }

inline size_t FPTab::size() const { return items_ ? items_->size() : 0; }
inline const FPValue& FPTab::operator[](size_t i) const { return (*items_)[i]; }
inline FPValue& FPTab::operator[](size_t i) { return (*items_)[i]; }
inline std::vector<FPValue>::const_iterator FPTab::begin() const { return Items().begin(); }
inline std::vector<FPValue>::const_iterator FPTab::end() const { return Items().end(); }
inline std::vector<FPValue>::iterator FPTab::begin() { return items_ ? items_->begin() : std::vector<FPValue>::iterator(); }
inline std::vector<FPValue>::iterator FPTab::end() { return items_ ? items_->end() : std::vector<FPValue>::iterator(); }
inline void FPTab::resize(size_t n) { Own().resize(n); }
inline void FPTab::push_back(FPValue v) { Own().push_back(std::move(v)); }

namespace kv {
// How the listener prints a value: strings quoted ("abc"), names #abc,
// arrays #(1, 2) (nested deeper than kMaxPrintedNesting as #(...)), bit arrays #{1..3, 5} (1-based), points [1,2,3], floats
// always with a point (1.0), undefined, true/false, time 10f, nodes $Name
// (or $'any name'; <Deleted scene node> once the node is gone), other
// scene objects <ClassName>.
constexpr int kMaxPrintedNesting = 100;
MSTR PrintValue(const FPValue& v);
// The same, but a string or name as its bare text (what format and print of
// a string inside text show).
MSTR DisplayValue(const FPValue& v);
// The listener form of a float: %g with ".0" added to whole numbers.
MSTR FormatFloat(double v);

// True while node is in the scene (not deleted, not from a replaced scene):
// a script value may outlive its node, and must then not be dereferenced.
bool IsLiveNode(INode* node);

// Case-insensitive equality, as script names compare.
bool EqualNoCase(const MSTR& a, const MSTR& b);

}  // namespace kv
