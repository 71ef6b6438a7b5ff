/*
 * Lets callers read and write a KeyedControl's keys through IKeyControl, translating between the
 * stored ControlKey and the typed key classes. Read and Write choose the fields by interpolation
 * and controller kind, and refuse a key object of another type. Rotations are stored as absolute
 * quaternions but exchanged as turns from the previous key. GetKeyControlInterface creates the
 * adapter on first request, and the controller then owns it.
 */
#include "host/core/keys.h"

// The key interface of one TCB or Bezier controller.
class KeyedKeyControl : public IKeyControl {
 public:
  explicit KeyedKeyControl(KeyedControl* c) : c_(c) {}
  int GetNumKeys() override { return c_->NumKeys(); }
  void SetNumKeys(int n) override { c_->SetNumKeys(n); }
  void GetKey(int i, IKey* key) override {
    if (!key || i < 0 || i >= c_->NumKeys()) return;
    const std::vector<ControlKey>& keys = c_->Keys();
    const ControlKey& k = keys[size_t(i)];
    // On a type mismatch the caller's key is left entirely untouched, time and flags included.
    if (!Read(k, i > 0 ? &keys[size_t(i) - 1] : nullptr, key)) return;
    key->time = k.time;
    key->flags = k.flags;
  }
  void SetKey(int i, IKey* key) override {
    if (!key || i < 0 || i >= c_->NumKeys()) return;
    const std::vector<ControlKey>& keys = c_->Keys();
    // Starts from defaults, not from the key already at i, so fields Write does not fill are not
    // carried over.
    ControlKey k;
    if (!Write(*key, i > 0 ? &keys[size_t(i) - 1] : nullptr, k)) return;
    c_->SetKeyAt(i, k);
  }
  int AppendKey(IKey* key) override {
    if (!key) return -1;
    const std::vector<ControlKey>& keys = c_->Keys();
    ControlKey k;
    // Converting before the list grows means a refused key leaves no blank entry behind. A
    // rotation is taken relative to the last key in list order, whatever its time.
    if (!Write(*key, keys.empty() ? nullptr : &keys.back(), k)) return -1;
    const int i = c_->NumKeys();
    c_->SetNumKeys(i + 1);
    c_->SetKeyAt(i, k);
    return i;
  }
  void SortKeys() override { c_->SortKeys(); }

 private:
  bool Tcb() const { return c_->Interpolation() == KeyInterp::TCB; }
  static void CopyTcb(const ControlKey& from, ITCBKey& to) {
    to.tens = from.tens;
    to.cont = from.cont;
    to.bias = from.bias;
    to.easeIn = from.easeIn;
    to.easeOut = from.easeOut;
  }
  static void CopyTcb(const ITCBKey& from, ControlKey& to) {
    to.tens = from.tens;
    to.cont = from.cont;
    to.bias = from.bias;
    to.easeIn = from.easeIn;
    to.easeOut = from.easeOut;
  }

  // The key as its controller's key type; false for another type.
  bool Read(const ControlKey& k, const ControlKey* prev, IKey* key) const {
    using Kind = Control::Kind;
    const Kind kind = c_->ControlKind();
    // Whatever is not TCB is handled as Bezier, for float controllers only; linear ones never get
    // this adapter.
    if (!Tcb()) {
      auto* b = dynamic_cast<IBezFloatKey*>(key);
      if (!b || kind != Kind::Float) return false;
      b->val = k.f;
      b->intan = k.inTan;
      b->outtan = k.outTan;
      return true;
    }
    auto* tcb = dynamic_cast<ITCBKey*>(key);
    if (!tcb) return false;
    // Key class and controller kind must both match. A rotation is the previous key's inverse
    // times this one: stored turns of 30 and 90 degrees about one axis read as 60 for the second.
    if (auto* f = dynamic_cast<ITCBFloatKey*>(key); f && kind == Kind::Float) f->val = k.f;
    else if (auto* p = dynamic_cast<ITCBPoint3Key*>(key); p && (kind == Kind::Point3 || kind == Kind::Position))
      p->val = k.p;
    else if (auto* r = dynamic_cast<ITCBRotKey*>(key); r && kind == Kind::Rotation)
      r->val = AngAxis((prev ? prev->q : Quat()).Inverse() * k.q);
    else if (auto* s = dynamic_cast<ITCBScaleKey*>(key); s && kind == Kind::Scale)
      s->val = ScaleValue(k.p, k.q);
    else
      return false;
    CopyTcb(k, *tcb);
    return true;
  }

  bool Write(const IKey& key, const ControlKey* prev, ControlKey& k) const {
    using Kind = Control::Kind;
    const Kind kind = c_->ControlKind();
    // Set before the type checks, so k is partly filled when this returns false and callers must
    // discard it.
    k.time = key.time;
    k.flags = key.flags;
    if (!Tcb()) {
      auto* b = dynamic_cast<const IBezFloatKey*>(&key);
      if (!b || kind != Kind::Float) return false;
      k.f = b->val;
      k.inTan = b->intan;
      k.outTan = b->outtan;
      return true;
    }
    auto* tcb = dynamic_cast<const ITCBKey*>(&key);
    if (!tcb) return false;
    if (auto* f = dynamic_cast<const ITCBFloatKey*>(&key); f && kind == Kind::Float) {
      k.f = f->val;
    } else if (auto* p = dynamic_cast<const ITCBPoint3Key*>(&key); p && (kind == Kind::Point3 || kind == Kind::Position)) {
      k.p = p->val;
    } else if (auto* r = dynamic_cast<const ITCBRotKey*>(&key); r && kind == Kind::Rotation) {
      // Reverses Read: a previous key at 30 degrees and a 60 degree turn about the same axis store
      // 90. The first key builds on a default Quat.
      k.q = (prev ? prev->q : Quat()) * Quat(r->val);
      // Keeps rounding from building up as each key is multiplied onto the one before.
      k.q.Normalize();
    } else if (auto* s = dynamic_cast<const ITCBScaleKey*>(&key); s && kind == Kind::Scale) {
      k.p = s->val.s;
      k.q = s->val.q;
    } else {
      return false;
    }
    CopyTcb(*tcb, k);
    return true;
  }

  KeyedControl* c_;
};

// Pointers handed out by GetKeyControlInterface die with the controller.
KeyedControl::~KeyedControl() { delete keyControl_; }

IKeyControl* GetKeyControlInterface(Control* c) {
  // A null or unkeyed controller fails the cast and gives null, as does linear interpolation.
  auto* k = dynamic_cast<KeyedControl*>(c);
  if (!k || k->interp_ == KeyInterp::Linear) return nullptr;
  if (!k->keyControl_) k->keyControl_ = new KeyedKeyControl(k);
  return k->keyControl_;
}
