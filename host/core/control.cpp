/*
 * Evaluates, edits, saves and undoes animation tracks. KeyedControl holds a constant value and a
 * table of keys; reading goes through Evaluate, which picks the segment, and Between, which blends
 * its two keys. Undoable edits call HoldState first, so that KeyedRestore copies the old state,
 * then change the table and call Changed to tell dependents. PRSControl keeps no values itself: it
 * chains a position, a rotation and a scale controller into one matrix, and splits a matrix set on
 * it back among the three.
 */
#include "host/core/control.h"

#include <algorithm>

#include "host/core/hold.h"
#include "host/core/keys.h"
#include "host/geom/decomp.h"

namespace {
int g_animateOn = 0;
int g_animateSuspend = 0;

// Undo record of a keyed controller's whole state as it was before the
// hold. The controller is marked held (A_HELD) until the hold ends, so
// later changes in the same hold put no record of their own: a script line
// that moves a node in a loop keeps one record per controller.
class KeyedRestore : public RestoreObj {
 public:
  KeyedRestore(KeyedControl* c, ControlKey value, std::vector<ControlKey> keys)
      : c_(c), undoValue_(value), undoKeys_(std::move(keys)) {
    // Pinned for as long as the record exists, since the record writes into the controller on undo
    // and redo; the destructor unpins it.
    c_->Pin();
    c_->SetAFlag(A_HELD);
  }
  // A cancelled hold never reached EndHold.
  ~KeyedRestore() override {
    if (open_) c_->ClearAFlag(A_HELD);
    c_->Unpin();
  }
  void EndHold() override {
    c_->ClearAFlag(A_HELD);
    open_ = false;
  }
  void Restore(int isUndo) override {
    // The state to redo is known only now, so it is captured before being overwritten. With isUndo
    // 0 nothing is captured.
    if (isUndo) { redoValue_ = c_->ConstantValue(); redoKeys_ = c_->Keys(); }
    Apply(undoValue_, undoKeys_);
  }
  void Redo() override { Apply(redoValue_, redoKeys_); }
  int Size() override { return int(sizeof(*this) + undoKeys_.size() * sizeof(ControlKey)); }
  MSTR Description() override { return MSTR(L"Controller change"); }

 private:
  void Apply(const ControlKey& v, const std::vector<ControlKey>& k);
  KeyedControl* c_;
  bool open_ = true;
  ControlKey undoValue_, redoValue_;
  std::vector<ControlKey> undoKeys_, redoKeys_;
};

float Lerp(float a, float b, float u) { return a + (b - a) * u; }
}  // namespace

// Gives the restore record access to the raw state without a public setter
// that would bypass undo.
struct KeyedControlAccess {
  // Writes the fields without HoldState, so undo and redo put no new record, but still tells
  // dependents.
  static void Set(KeyedControl* c, const ControlKey& v, const std::vector<ControlKey>& k) {
    c->value_ = v;
    c->keys_ = k;
    c->Changed();
  }
};

void KeyedRestore::Apply(const ControlKey& v, const std::vector<ControlKey>& k) { KeyedControlAccess::Set(c_, v, k); }

// The switch is a plain flag (on, on, off leaves it off), while suspensions nest: two calls of
// SuspendAnimate need two of ResumeAnimate, and a surplus resume is ignored.
BOOL Animating() { return g_animateOn > 0 && g_animateSuspend == 0 ? TRUE : FALSE; }
void AnimateOn() { g_animateOn = 1; }
void AnimateOff() { g_animateOn = 0; }
void SuspendAnimate() { ++g_animateSuspend; }
void ResumeAnimate() { if (g_animateSuspend > 0) --g_animateSuspend; }

// Appends to times without clearing it, so a caller can gather several controllers in one table.
void Control::GetKeyTimes(Tab<TimeValue>& times, Interval range, DWORD) {
  for (int i = 0; i < NumKeys(); ++i) {
    TimeValue t = GetKeyTime(i);
    if (range.InInterval(t)) times.Append(t);
  }
}

void Control::Copy(Control*) {}

KeyedControl::KeyedControl(Kind k, KeyInterp interp) : kind_(k), interp_(interp) {
  // Factors of 1 leave a transform unchanged, so a new scale controller has no effect until it is
  // set.
  if (k == Kind::Scale) value_.p = Point3(1, 1, 1);
}

Class_ID KeyedControl::ClassID() {
  if (interp_ == KeyInterp::TCB) {
    switch (kind_) {
      case Kind::Float: return TCBINTERP_FLOAT_CLASS_ID;
      case Kind::Point3: return TCBINTERP_POINT3_CLASS_ID;
      case Kind::Position: return TCBINTERP_POSITION_CLASS_ID;
      case Kind::Rotation: return TCBINTERP_ROTATION_CLASS_ID;
      case Kind::Scale: return TCBINTERP_SCALE_CLASS_ID;
      default: break;
    }
  }
  // Float alone has a Bezier id; Bezier controllers of the other kinds fall through to the ids
  // that linear ones use.
  if (interp_ == KeyInterp::Bezier && kind_ == Kind::Float) return HYBRIDINTERP_FLOAT_CLASS_ID;
  switch (kind_) {
    case Kind::Float: return Class_ID(0x4b560101, 0);
    case Kind::Point3: return Class_ID(0x4b560102, 0);
    case Kind::Position: return Class_ID(0x4b560103, 0);
    case Kind::Rotation: return Class_ID(0x4b560104, 0);
    case Kind::Scale: return Class_ID(0x4b560105, 0);
    default: return Class_ID(0x4b560100, 0);
  }
}

SClass_ID KeyedControl::SuperClassID() {
  switch (kind_) {
    case Kind::Float: return CTRL_FLOAT_CLASS_ID;
    case Kind::Point3: return CTRL_POINT3_CLASS_ID;
    case Kind::Position: return CTRL_POSITION_CLASS_ID;
    case Kind::Rotation: return CTRL_ROTATION_CLASS_ID;
    case Kind::Scale: return CTRL_SCALE_CLASS_ID;
    default: return CTRL_MATRIX3_CLASS_ID;
  }
}

void KeyedControl::GetClassName(MSTR& s) {
  // Indexed by the number of kind_, so the names must stay in the order of the enum.
  static const MCHAR* kinds[] = {L"Float", L"Point3", L"Position", L"Rotation", L"Scale", L"Matrix3"};
  const MCHAR* kind = kinds[int(kind_)];
  switch (interp_) {
    case KeyInterp::Linear: s = L"Keyed Controller"; break;
    case KeyInterp::TCB: s = MSTR(std::wstring(L"TCB ") + kind); break;
    case KeyInterp::Bezier: s = MSTR(std::wstring(L"Bezier ") + kind); break;
  }
}

namespace {

// Kochanek-Bartels tangents of the segment from key i to i + 1 (in value
// per segment), spaced by the key times; an end key takes the chord.
template <typename V, typename Get>
void TCBTangents(const std::vector<ControlKey>& keys, size_t i, Get get, V& out, V& in) {
  const ControlKey& a = keys[i];
  const ControlKey& b = keys[i + 1];
  const V pa = get(a), pb = get(b);
  const float dt = float(b.time - a.time);
  if (i == 0) {
    out = (pb - pa) * (1 - a.tens);
  } else {
    const ControlKey& p = keys[i - 1];
    const float dp = float(a.time - p.time);
    // With tension, continuity and bias 0 both weights are 0.5, the mean of the two chords: values
    // 0, 10, 40 at even spacing give (10 + 30) / 2 = 20. Tension 1 makes the tangent zero.
    const float w0 = (1 - a.tens) * (1 - a.cont) * (1 + a.bias) / 2, w1 = (1 - a.tens) * (1 + a.cont) * (1 - a.bias) / 2;
    // The last factor converts to this segment's length, so the speed in time stays equal on both
    // sides of a key when continuity is 0. With keys at 0, 10 and 40 the second segment gets 2 *
    // 30 / (10 + 30) = 1.5.
    out = ((pa - get(p)) * w0 + (pb - pa) * w1) * (2 * dt / (dp + dt));
  }
  if (i + 2 >= keys.size()) {
    in = (pb - pa) * (1 - b.tens);
  } else {
    const ControlKey& n = keys[i + 2];
    const float dn = float(n.time - b.time);
    // Continuity has the opposite sign here from the outgoing side, so a non-zero value gives the
    // two sides of a key different slopes and makes a corner.
    const float w0 = (1 - b.tens) * (1 + b.cont) * (1 + b.bias) / 2, w1 = (1 - b.tens) * (1 - b.cont) * (1 - b.bias) / 2;
    in = ((pb - pa) * w0 + (get(n) - pb) * w1) * (2 * dt / (dt + dn));
  }
}

template <typename V>
V Hermite(const V& a, const V& out, const V& b, const V& in, float u) {
  // The weights give exactly a at u 0 and b at u 1; at u 0.5 they are 0.5 for both values, 0.125
  // for out and -0.125 for in.
  const float u2 = u * u, u3 = u2 * u;
  return a * (2 * u3 - 3 * u2 + 1) + out * (u3 - 2 * u2 + u) + b * (-2 * u3 + 3 * u2) + in * (u3 - u2);
}

// The inner quaternion of key i of a squad through the rotation keys.
Quat InnerQuat(const std::vector<ControlKey>& keys, size_t i) {
  if (i == 0 || i + 1 >= keys.size()) return keys[i].q;
  const Quat q = keys[i].q;
  Quat prev = keys[i - 1].q, next = keys[i + 1].q;
  // q and -q are the same rotation. The neighbours are flipped to the sign nearer q so that the
  // logarithms measure the short way round.
  if (QDot(q, prev) < 0) prev = -prev;
  if (QDot(q, next) < 0) next = -next;
  const Quat inv = q.Inverse();
  const Quat l = QLog(inv * next) + QLog(inv * prev);
  // Of the spline settings only tension shapes a rotation: at 1 the factor is 0 and the inner
  // quaternion is the key itself.
  return q * QExp(l * (-(1 - keys[i].tens) / 4));
}

}  // namespace

// Blends keys i and i + 1, which must both exist, at u from 0 to 1. On a curve only the fields of
// this kind are filled in; the caller sets the time.
ControlKey KeyedControl::Between(size_t i, float u) const {
  const ControlKey& a = keys_[i];
  const ControlKey& b = keys_[i + 1];
  ControlKey r;
  if (interp_ == KeyInterp::Linear) {
    r.f = Lerp(a.f, b.f, u);
    r.p = a.p + (b.p - a.p) * u;
    r.q = Slerp(a.q, b.q, u);
    return r;
  }
  // TCB keys have no tangent types of their own here, so both sides count as smooth and their
  // settings alone shape the curve.
  const DWORD outType = interp_ == KeyInterp::Bezier ? GetOutTanType(a.flags) : BEZKEY_SMOOTH;
  const DWORD inType = interp_ == KeyInterp::Bezier ? GetInTanType(b.flags) : BEZKEY_SMOOTH;
  // A step on either side holds the first key's value through the whole segment; the second takes
  // over at its own time, which Evaluate returns directly.
  if (outType == BEZKEY_STEP || inType == BEZKEY_STEP) return a;
  auto curve = [&](auto get) {
    using V = decltype(get(a));
    V out, in;
    TCBTangents<V>(keys_, i, get, out, in);
    // A linear side swaps its tangent for the chord. With both sides linear the Hermite weights
    // reduce to a + (b - a) * u, a straight line.
    if (outType == BEZKEY_LINEAR) out = get(b) - get(a);
    if (inType == BEZKEY_LINEAR) in = get(b) - get(a);
    return Hermite(get(a), out, get(b), in, u);
  };
  switch (kind_) {
    case Kind::Float: r.f = curve([](const ControlKey& k) { return k.f; }); break;
    case Kind::Point3:
    case Kind::Position: r.p = curve([](const ControlKey& k) { return k.p; }); break;
    case Kind::Scale:
      r.p = curve([](const ControlKey& k) { return k.p; });
      // Only the scale factors follow the curve; the rotation of the scale axes is a plain slerp.
      r.q = Slerp(a.q, b.q, u);
      break;
    case Kind::Rotation: {
      Quat qb = b.q;
      // Signs are matched along the chain a, sa and b, sb, since a pair of opposite sign would
      // send the blend the long way round.
      if (QDot(a.q, qb) < 0) qb = -qb;
      Quat sb = InnerQuat(keys_, i + 1);
      if (QDot(qb, sb) < 0) sb = -sb;
      Quat sa = InnerQuat(keys_, i);
      if (QDot(a.q, sa) < 0) sa = -sa;
      r.q = Squad(a.q, sa, sb, qb, u).Normalize();
      break;
    }
    case Kind::Matrix3: break;
  }
  return r;
}

// Needs keys in ascending time order. With no key or a single one the value holds for all time, so
// valid is left as it came; otherwise valid is narrowed, never widened.
ControlKey KeyedControl::Evaluate(TimeValue t, Interval& valid) const {
  if (keys_.empty()) return value_;
  if (keys_.size() == 1) return keys_[0];
  if (t <= keys_.front().time) {
    valid &= Interval(TIME_NegInfinity, keys_.front().time);
    return keys_.front();
  }
  if (t >= keys_.back().time) {
    valid &= Interval(keys_.back().time, TIME_PosInfinity);
    return keys_.back();
  }
  // Between the first and last key the result counts as good for this instant only, even where a
  // step holds it.
  valid &= Interval(t, t);
  // Finds the first key later than t; the one before it starts the segment. With keys at 0, 10 and
  // 20, t 15 gives i 1 and u 0.5, and t 10 gives i 1 and that key unblended. The range tests above
  // mean hi is neither the first key nor the end.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](TimeValue v, const ControlKey& k) { return v < k.time; });
  const size_t i = size_t(hi - keys_.begin()) - 1;
  const ControlKey& a = keys_[i];
  if (t == a.time) return a;
  ControlKey r = Between(i, float(t - a.time) / float(hi->time - a.time));
  r.time = t;
  return r;
}

// What val points at depends on kind and method. Absolute reads fill a float, Point3, Quat or
// ScaleValue; relative reads of position, rotation and scale instead pre-multiply a Matrix3, which
// lets PRSControl chain them.
void KeyedControl::GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) {
  if (!val) return;
  ControlKey k = Evaluate(t, valid);
  switch (kind_) {
    case Kind::Float:
      if (method == CTRL_RELATIVE) *static_cast<float*>(val) += k.f; else *static_cast<float*>(val) = k.f;
      break;
    case Kind::Point3:
      if (method == CTRL_RELATIVE) *static_cast<Point3*>(val) += k.p; else *static_cast<Point3*>(val) = k.p;
      break;
    case Kind::Position:
      if (method == CTRL_RELATIVE) static_cast<Matrix3*>(val)->PreTranslate(k.p); else *static_cast<Point3*>(val) = k.p;
      break;
    case Kind::Rotation:
      if (method == CTRL_RELATIVE) static_cast<Matrix3*>(val)->PreRotate(k.q); else *static_cast<Quat*>(val) = k.q;
      break;
    case Kind::Scale:
      if (method == CTRL_RELATIVE) {
        Matrix3& m = *static_cast<Matrix3*>(val);
        if (k.q.IsIdentity()) {
          m.PreScale(k.p);
        } else {  // scale along the rotated axes
          Matrix3 axes = k.q.ToMatrix();
          // Turns into the scale axes, scales there and turns back, all ahead of the incoming
          // transform.
          m = Inverse(axes) * ScaleMatrix(k.p) * axes * m;
        }
      } else {
        *static_cast<ScaleValue*>(val) = ScaleValue(k.p, k.q);
      }
      break;
    case Kind::Matrix3: break;
  }
}

// A relative rotation arrives as an AngAxis, an absolute one as a Quat; scale is a ScaleValue
// either way. The commit argument is not used.
void KeyedControl::SetValue(TimeValue t, void* val, int, GetSetMethod method) {
  if (!val) return;
  Interval iv = FOREVER;
  ControlKey cur = Evaluate(t, iv);
  // Starting from the present value keeps the fields that this kind does not set.
  ControlKey next = cur;
  next.time = t;
  switch (kind_) {
    case Kind::Float:
      next.f = method == CTRL_RELATIVE ? cur.f + *static_cast<float*>(val) : *static_cast<float*>(val);
      break;
    case Kind::Point3:
    case Kind::Position:
      next.p = method == CTRL_RELATIVE ? cur.p + *static_cast<Point3*>(val) : *static_cast<Point3*>(val);
      break;
    case Kind::Rotation:
      if (method == CTRL_RELATIVE) next.q = cur.q * Quat(*static_cast<AngAxis*>(val));
      else next.q = *static_cast<Quat*>(val);
      next.q.Normalize();
      break;
    case Kind::Scale: {
      const ScaleValue& s = *static_cast<ScaleValue*>(val);
      // A relative scale multiplies (2 by 1.5 gives 3) and keeps the present axes, ignoring the
      // rotation passed in.
      next.p = method == CTRL_RELATIVE ? cur.p * s.s : s.s;
      next.q = method == CTRL_RELATIVE ? cur.q : s.q;
      break;
    }
    case Kind::Matrix3: return;
  }
  // Must come before the first write to value_ or keys_, since the undo record copies them as they
  // are now.
  HoldState();
  if (Animating()) {
    // The first key made away from time 0 also turns the constant value into a key at 0. A
    // constant 5 set to 9 at time 100 then runs from 5 to 9 instead of being 9 throughout.
    if (keys_.empty() && t != 0) {
      ControlKey first = value_;
      first.time = 0;
      keys_.push_back(first);
    }
    // SetKey notifies dependents itself, hence the early return.
    SetKey(next);
    return;
  }
  if (keys_.empty()) {
    value_ = next;
    value_.time = 0;
  } else if (int i = GetKeyIndex(t); i >= 0) {
    keys_[size_t(i)] = next;
  } else {
    // Animate off between keys: the whole track moves by the change.
    for (ControlKey& k : keys_) {
      // Linear keys of 1 at time 0 and 3 at time 10 read 2 at time 5; setting 6 there adds 4 to
      // each, giving 5 and 7, so time 5 reads 6. Scale moves by the ratio instead, and rotation by
      // the turn from the old value to the new.
      k.f += next.f - cur.f;
      k.p = kind_ == Kind::Scale ? k.p * (next.p / cur.p) : k.p + (next.p - cur.p);
      k.q = k.q * (cur.q.Inverse() * next.q);
    }
  }
  Changed();
}

// Inserts in time order or replaces the key already at that time, which keeps a sorted table
// sorted. It puts no undo record; SetValue calls HoldState beforehand.
void KeyedControl::SetKey(const ControlKey& k) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), k.time, [](const ControlKey& a, TimeValue t) { return a.time < t; });
  if (it != keys_.end() && it->time == k.time) *it = k;
  else keys_.insert(it, k);
  Changed();
}

void KeyedControl::SetKeys(std::vector<ControlKey> keys) {
  HoldState();
  // Keys that share a time all stay, in the order given; only SortKeys merges them.
  std::stable_sort(keys.begin(), keys.end(), [](const ControlKey& a, const ControlKey& b) { return a.time < b.time; });
  keys_ = std::move(keys);
  Changed();
}

TimeValue KeyedControl::GetKeyTime(int i) { return i >= 0 && i < NumKeys() ? keys_[size_t(i)].time : 0; }

int KeyedControl::GetKeyIndex(TimeValue t) {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].time == t) return int(i);
  return -1;
}

void KeyedControl::DeleteKeyByIndex(int i) {
  if (i < 0 || i >= NumKeys()) return;
  HoldState();
  // The last key's value stays as the constant value.
  if (keys_.size() == 1) { value_ = keys_[0]; value_.time = 0; }
  keys_.erase(keys_.begin() + i);
  Changed();
}

// With no key at t the index is -1, which DeleteKeyByIndex ignores.
void KeyedControl::DeleteKeyAtTime(TimeValue t) { DeleteKeyByIndex(GetKeyIndex(t)); }

void KeyedControl::Copy(Control* from) {
  auto* k = dynamic_cast<KeyedControl*>(from);
  // Another kind or interpolation leaves this controller untouched, with no error reported.
  if (!k || k == this || k->kind_ != kind_ || k->interp_ != interp_) return;
  HoldState();
  value_ = k->value_;
  keys_ = k->keys_;
  Changed();
}

void KeyedControl::HoldState() {
  // The first change in a hold puts the record, whose constructor sets A_HELD; later ones find the
  // flag and add nothing. Outside a hold the change can't be undone.
  if (theHold.Holding() && !TestAFlag(A_HELD)) theHold.Put(new KeyedRestore(this, value_, keys_));
}

void KeyedControl::Changed() { NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }

namespace {
// The keys of a keyed controller's class, moved so the clip starts at 0.
class KeyClip : public TrackClipObject {
 public:
  KeyClip(Interval iv, Class_ID cls, std::vector<ControlKey> k) : TrackClipObject(iv), classID(cls), keys(std::move(k)) {}
  Class_ID classID;
  std::vector<ControlKey> keys;
};

// Each end of the range counts only when its flag is set: for 0 to 100 with TIME_INCLEFT alone, a
// key at 0 is in and one at 100 is out.
bool InClip(TimeValue t, Interval iv, DWORD flags) {
  if (iv.Empty()) return false;
  const bool left = (flags & TIME_INCLEFT) ? t >= iv.Start() : t > iv.Start();
  const bool right = (flags & TIME_INCRIGHT) ? t <= iv.End() : t < iv.End();
  return left && right;
}
}  // namespace

TrackClipObject* KeyedControl::CopyTrack(Interval iv, DWORD flags) {
  std::vector<ControlKey> in;
  for (const ControlKey& k : keys_)
    if (InClip(k.time, iv, flags)) {
      in.push_back(k);
      // Times are stored relative to the range: a key at 30 copied from 20 to 50 is kept as 10,
      // and PasteTrack adds the new start.
      in.back().time -= iv.Start();
    }
  // No key in the range gives null, not an empty clip. Otherwise the caller receives a new object.
  if (in.empty()) return nullptr;
  return new KeyClip(iv, ClassID(), std::move(in));
}

void KeyedControl::PasteTrack(TrackClipObject* clip, Interval iv, DWORD flags) {
  auto* c = dynamic_cast<KeyClip*>(clip);
  // A null clip, another clip type or keys of another class id change nothing and put no undo
  // record.
  if (!c || !(c->classID == ClassID())) return;
  HoldState();
  std::vector<ControlKey> keys;
  // The paste replaces the keys inside the range. Pasted keys are not trimmed to its end, so a
  // longer clip runs on past it among the keys kept there.
  for (const ControlKey& k : keys_)
    if (!InClip(k.time, iv, flags)) keys.push_back(k);
  for (ControlKey k : c->keys) {
    k.time += iv.Start();
    keys.push_back(k);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const ControlKey& a, const ControlKey& b) { return a.time < b.time; });
  keys_ = std::move(keys);
  Changed();
}

// Resizes the table for filling in by index. Added keys carry the constant value at time 0, so the
// table may be out of order until SortKeys runs; evaluate only after that.
void KeyedControl::SetNumKeys(int n) {
  if (n < 0 || n == NumKeys()) return;
  HoldState();
  ControlKey blank = value_;
  blank.time = 0;
  keys_.resize(size_t(n), blank);
  Changed();
}

// Does not sort, so indices stay put while a caller fills several keys; finish with SortKeys.
void KeyedControl::SetKeyAt(int i, const ControlKey& k) {
  if (i < 0 || i >= NumKeys()) return;
  HoldState();
  keys_[size_t(i)] = k;
  Changed();
}

void KeyedControl::SortKeys() {
  HoldState();
  // The sort must be stable: the merge below lets the later of two equal times win, which means
  // the later in the table only if their order was kept.
  std::stable_sort(keys_.begin(), keys_.end(), [](const ControlKey& a, const ControlKey& b) { return a.time < b.time; });
  // Of keys at one time the latest in the table stays.
  std::vector<ControlKey> out;
  out.reserve(keys_.size());
  for (const ControlKey& k : keys_) {
    if (!out.empty() && out.back().time == k.time) out.back() = k;
    else out.push_back(k);
  }
  keys_ = std::move(out);
  Changed();
}

ReferenceTarget* KeyedControl::Clone(RemapDir& remap) {
  auto* c = new KeyedControl(kind_, interp_);
  c->value_ = value_;
  c->keys_ = keys_;
  BaseClone(this, c, remap);
  return c;
}

namespace {
// These ids are written into scenes. Load skips ids it doesn't know, so renumbering one would
// silently drop that data from existing files.
enum : USHORT { CHUNK_KIND = 0x10, CHUNK_VALUE = 0x20, CHUNK_KEYS = 0x30, CHUNK_SHAPE = 0x40 };
// The spline settings of each key (TCB and Bezier controllers).
constexpr int kShapeFloats = 7;
// The order here is the stored order and must match SetShape.
void ShapeOf(const ControlKey& k, float* f) {
  const float v[kShapeFloats] = {k.tens, k.cont, k.bias, k.easeIn, k.easeOut, k.inTan, k.outTan};
  std::copy(v, v + kShapeFloats, f);
}
void SetShape(ControlKey& k, const float* f) {
  k.tens = f[0];
  k.cont = f[1];
  k.bias = f[2];
  k.easeIn = f[3];
  k.easeOut = f[4];
  k.inTan = f[5];
  k.outTan = f[6];
}

// Field order and sizes must match ReadKey and kKeyBytes. The spline settings are not included;
// they go into a chunk of their own.
IOResult WriteKey(ISave* s, const ControlKey& k) {
  s->WriteValue(k.time);
  s->WriteValue(k.f);
  s->Write(&k.p, sizeof(Point3));
  s->Write(&k.q, sizeof(Quat));
  return s->WriteValue(k.flags);
}
IOResult ReadKey(ILoad* l, ControlKey& k) {
  if (l->ReadValue(k.time) != IO_OK || l->ReadValue(k.f) != IO_OK || l->Read(&k.p, sizeof(Point3)) != IO_OK ||
      l->Read(&k.q, sizeof(Quat)) != IO_OK || l->ReadValue(k.flags) != IO_OK)
    return IO_ERROR;
  return IO_OK;
}
// The bytes WriteKey really writes, not sizeof(ControlKey), which also covers the spline settings
// and possible padding.
constexpr ULONG kKeyBytes = sizeof(TimeValue) + sizeof(float) + sizeof(Point3) + sizeof(Quat) + sizeof(DWORD);
}  // namespace

// The keys go before their shape chunk because Load compares the shape count with the keys already
// read. The interpolation is not written, so the object being loaded must already have been
// created with it.
IOResult KeyedControl::Save(ISave* s) {
  s->BeginChunk(CHUNK_KIND);
  s->WriteValue(int(kind_));
  s->EndChunk();
  s->BeginChunk(CHUNK_VALUE);
  WriteKey(s, value_);
  s->EndChunk();
  s->BeginChunk(CHUNK_KEYS);
  s->WriteValue(uint32_t(keys_.size()));
  for (const ControlKey& k : keys_) WriteKey(s, k);
  s->EndChunk();
  if (interp_ != KeyInterp::Linear) {
    s->BeginChunk(CHUNK_SHAPE);
    s->WriteValue(uint32_t(keys_.size()));
    for (const ControlKey& k : keys_) {
      float f[kShapeFloats];
      ShapeOf(k, f);
      s->Write(f, sizeof(f));
    }
    s->EndChunk();
  }
  return IO_OK;
}

IOResult KeyedControl::Load(ILoad* l) {
  IOResult r;
  while ((r = l->OpenChunk()) == IO_OK) {
    IOResult ok = IO_OK;
    switch (l->CurChunkID()) {
      case CHUNK_KIND: {
        int k = 0;
        ok = l->ReadValue(k);
        // A number outside the enum, or Matrix3, fails the load, as a keyed controller has no
        // value of that kind.
        if (ok == IO_OK && k >= 0 && k <= int(Kind::Matrix3) && Kind(k) != Kind::Matrix3) kind_ = Kind(k);
        else ok = IO_ERROR;
        break;
      }
      case CHUNK_VALUE: ok = ReadKey(l, value_); break;
      case CHUNK_KEYS: {
        uint32_t n = 0;
        ok = l->ReadValue(n);
        // The count is checked against the bytes the chunk really holds.
        if (ok == IO_OK && uint64_t(n) * kKeyBytes > l->Remaining()) ok = IO_ERROR;
        std::vector<ControlKey> keys(ok == IO_OK ? n : 0);
        for (ControlKey& k : keys)
          if (ok == IO_OK) ok = ReadKey(l, k);
        if (ok == IO_OK) {
          // Sorted on reading, so Evaluate's ordering rule holds whatever order the file had.
          // keys_ is replaced only once all keys have been read.
          std::stable_sort(keys.begin(), keys.end(), [](const ControlKey& a, const ControlKey& b) { return a.time < b.time; });
          keys_ = std::move(keys);
        }
        break;
      }
      case CHUNK_SHAPE: {
        uint32_t n = 0;
        ok = l->ReadValue(n);
        // Settings of another key count than the keys read are ignored.
        if (ok == IO_OK && n == keys_.size() && uint64_t(n) * sizeof(float) * kShapeFloats <= l->Remaining()) {
          for (ControlKey& k : keys_) {
            float f[kShapeFloats];
            if (ok == IO_OK) ok = l->Read(f, sizeof(f));
            if (ok == IO_OK) SetShape(k, f);
          }
        }
        break;
      }
      default: break;
    }
    if (ok != IO_OK) return IO_ERROR;
    if (l->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // Running out of chunks is the normal end; another result from OpenChunk is a failure.
  return r == IO_END ? IO_OK : IO_ERROR;
}

PRSControl::PRSControl() {
  ReplaceReference(0, NewDefaultPositionController());
  ReplaceReference(1, NewDefaultRotationController());
  ReplaceReference(2, NewDefaultScaleController());
}

Class_ID PRSControl::ClassID() { return Class_ID(0x4b560106, 0); }

// Slots 0, 1 and 2 take position, rotation and scale controllers by super class. Null is accepted
// in each, which is why the other methods test refs_ before use.
bool PRSControl::AcceptsReference(int which, RefTargetHandle t) {
  static const SClass_ID kinds[] = {CTRL_POSITION_CLASS_ID, CTRL_ROTATION_CLASS_ID, CTRL_SCALE_CLASS_ID};
  if (which < 0 || which >= 3) return false;
  auto* c = dynamic_cast<Control*>(t);
  return !t || (c && c->SuperClassID() == kinds[which]);
}

void PRSControl::SetReference(int i, RefTargetHandle t) {
  // The cast is right only for a Control or null, the two things AcceptsReference allows.
  if (i >= 0 && i < 3) refs_[i] = static_cast<Control*>(t);
}

MSTR PRSControl::SubAnimName(int i) {
  static const MCHAR* names[] = {L"Position", L"Rotation", L"Scale"};
  return i >= 0 && i < 3 ? MSTR(names[i]) : MSTR();
}

BOOL PRSControl::SetPositionController(Control* c) { return ReplaceReference(0, c) == REF_SUCCEED; }
BOOL PRSControl::SetRotationController(Control* c) { return ReplaceReference(1, c) == REF_SUCCEED; }
BOOL PRSControl::SetScaleController(Control* c) { return ReplaceReference(2, c) == REF_SUCCEED; }

void PRSControl::GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) {
  if (!val) return;
  Matrix3 m;
  // The three are read relative in either mode, since only then do they work on a matrix; an
  // absolute read gathers them in m and copies it out. Each may narrow valid.
  Matrix3& target = method == CTRL_RELATIVE ? *static_cast<Matrix3*>(val) : m;
  // Pre-multiplied in reverse order, giving scale * rotation * position * incoming.
  if (refs_[0]) refs_[0]->GetValue(t, &target, valid, CTRL_RELATIVE);
  if (refs_[1]) refs_[1]->GetValue(t, &target, valid, CTRL_RELATIVE);
  if (refs_[2]) refs_[2]->GetValue(t, &target, valid, CTRL_RELATIVE);
  if (method != CTRL_RELATIVE) *static_cast<Matrix3*>(val) = m;
}

namespace {
// Leaves the axis directions alone, so the position and size of an axis system don't affect moves
// and turns made along it.
Matrix3 RotationOnly(const Matrix3& m) {
  Matrix3 r = m;
  r.NoTrans();
  r.NoScale();
  return r;
}
}  // namespace

// val is a SetXFormPacket whatever the method argument says; the packet's command decides between
// setting and changing.
void PRSControl::SetValue(TimeValue t, void* val, int commit, GetSetMethod) {
  auto* pk = static_cast<SetXFormPacket*>(val);
  if (!pk) return;
  // Only the relative commands need the present transform, read onto the
  // identity (not onto the axis system, which is only the pivot's frame).
  Matrix3 world;
  if (pk->command == XFORM_SET) {
    world = pk->tmAxis;
  } else {
    Interval iv = FOREVER;
    GetValue(t, &world, iv, CTRL_RELATIVE);
    world = world * pk->tmParent;
  }
  const Matrix3 axisR = RotationOnly(pk->tmAxis);
  switch (pk->command) {
    case XFORM_SET: break;
    case XFORM_MOVE: world.Translate(VectorTransform(axisR, pk->p)); break;
    case XFORM_ROTATE:
    case XFORM_SCALE: {
      Matrix3 change = pk->command == XFORM_ROTATE ? pk->q.ToMatrix() : ScaleMatrix(pk->p);
      // Takes the change from the axis system's directions into world space.
      Matrix3 inWorld = Inverse(axisR) * change * axisR;
      Point3 pivot = pk->localOrigin ? world.GetTrans() : pk->tmAxis.GetTrans();
      // Shifts the pivot to the origin, applies the change and shifts back: scaling by 2 about x
      // 10 along world axes takes x 13 to 16.
      world = world * TransMatrix(-pivot) * inWorld * TransMatrix(pivot);
      break;
    }
  }
  AffineParts ap;
  // The parent is divided out first, because the controllers hold values in the parent's space.
  decomp_affine(world * Inverse(pk->tmParent), &ap);
  Point3 pos = ap.t;
  Quat rot = ap.q;
  // ap.f is the sign of the determinant; folding it into the factors keeps a mirrored transform
  // mirrored.
  ScaleValue sc(ap.k * ap.f, ap.u);
  if (refs_[0]) refs_[0]->SetValue(t, &pos, commit, CTRL_ABSOLUTE);
  if (refs_[1]) refs_[1]->SetValue(t, &rot, commit, CTRL_ABSOLUTE);
  if (refs_[2]) refs_[2]->SetValue(t, &sc, commit, CTRL_ABSOLUTE);
}

RefResult PRSControl::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) { return REF_SUCCEED; }

ReferenceTarget* PRSControl::Clone(RemapDir& remap) {
  auto* c = new PRSControl();
  // Replaces the default controllers that the constructor has just made.
  for (int i = 0; i < 3; ++i) c->ReplaceReference(i, remap.CloneRef(refs_[i]));
  BaseClone(this, c, remap);
  return c;
}

BOOL PRSControl::IsAnimated() {
  for (Control* c : refs_)
    if (c && c->IsAnimated()) return TRUE;
  return FALSE;
}

void PRSControl::GetKeyTimes(Tab<TimeValue>& times, Interval range, DWORD flags) {
  Tab<TimeValue> all;
  for (Control* c : refs_)
    if (c) c->GetKeyTimes(all, range, flags);
  // Keys at one time in several controllers count once: position keys at 0 and 10 with rotation
  // keys at 10 and 20 give 0, 10, 20.
  std::sort(all.begin(), all.end());
  auto last = std::unique(all.begin(), all.end());
  for (auto it = all.begin(); it != last; ++it) times.Append(*it);
}

Control* NewDefaultFloatController() { return new KeyedControl(Control::Kind::Float); }
Control* NewDefaultPoint3Controller() { return new KeyedControl(Control::Kind::Point3); }
Control* NewDefaultPositionController() { return new KeyedControl(Control::Kind::Position); }
Control* NewDefaultRotationController() { return new KeyedControl(Control::Kind::Rotation); }
Control* NewDefaultScaleController() { return new KeyedControl(Control::Kind::Scale); }
// A transform needs PRSControl, because KeyedControl neither reads nor sets a value of the Matrix3
// kind.
Control* NewDefaultMatrix3Controller() { return new PRSControl(); }
Control* CreatePRSControl() { return new PRSControl(); }
