/*
 * Connects the script interpreter to the host's scene: node lookup, properties, built-in
 * functions, object creation, selection and undo. A property of a node is looked for on the node
 * first and then on its base object, where material fields, parameter blocks and published
 * interfaces are tried in turn. Calls are matched against the built-in names and finally against
 * the class directory. A false result means the name is not known here, while a known name used
 * wrongly throws ScriptError. Edits made by a script line sit between BeginLine and EndLine, which
 * open and close one undo hold.
 */
#include "host/kvhost/script_scene.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <type_traits>

#include "host/bmm/texmap.h"
#include "host/core/classdirectory.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"
#include "host/core/mtl.h"
#include "host/core/object.h"
#include "host/geom/color.h"
#include "host/geom/decomp.h"
#include "host/kvhost/scene_file.h"
#include "host/kvhost/script_files.h"
#include "host/kvhost/script_params.h"
#include "host/kvhost/script_ui.h"
#include "host/script/fpcall.h"
#include "host/script/runtime_error.h"

namespace kvhost::script {
namespace {

bool Is(const std::wstring& a, const wchar_t* b) { return kv::EqualNoCase(MSTR(a), MSTR(b)); }

[[noreturn]] void Throw(const std::wstring& m) { throw ScriptError{m, 0}; }

// Walks down through the derived objects that carry modifiers to the object beneath them; null for
// a null node or one without an object.
Object* BaseObject(INode* n) {
  Object* o = n ? n->GetObjectRef() : nullptr;
  while (o && o->ClassID() == derivObjClassID) o = static_cast<IDerivedObject*>(o)->GetObjRef();
  return o;
}

// The topmost derived object only, or null when the node refers directly to its object and so has
// no modifiers.
IDerivedObject* Stack(INode* n) {
  Object* o = n ? n->GetObjectRef() : nullptr;
  return o && o->ClassID() == derivObjClassID ? static_cast<IDerivedObject*>(o) : nullptr;
}

// A null pointer becomes undefined, so scripts never hold a reference value with nothing behind
// it.
FPValue RefValue(ReferenceTarget* r) {
  FPValue v;
  if (r) v.Load(TYPE_REFTARG, r);
  return v;
}

// Red is in the lowest byte, then green, then blue: 0x3C78C8 reads as 200, 120, 60. ToWireColor
// packs in the same order.
FPValue ColorValue(DWORD c) {
  FPValue v;
  v.Load(TYPE_COLOR, Point3(float(c & 0xff), float((c >> 8) & 0xff), float((c >> 16) & 0xff)));
  return v;
}

// Each channel is clamped and then rounded, so -5 gives 0, 127.6 gives 128 and 300 gives 255. The
// clamp comes first because a channel over 255 would spill into its neighbour's bits.
DWORD ToWireColor(const FPValue& v) {
  if (v.type != TYPE_COLOR && v.type != TYPE_RGBA && v.type != TYPE_POINT3)
    Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Color");
  auto ch = [](float x) { return DWORD(std::lround(std::fmin(std::fmax(x, 0.0f), 255.0f))); };
  return ch(v.p.x) | (ch(v.p.y) << 8) | (ch(v.p.z) << 16);
}

// A failed conversion reports through the runtime error, which is taken here and rethrown as a
// script error.
Point3 ToPoint(const FPValue& v) {
  FPValue out;
  if (!kv::ConvertValue(v, TYPE_POINT3, out)) Throw(kv::TakeRuntimeError().str());
  return out.p;
}

// True for infinities as well as NaN. The setters test with it first, because one such number
// would spread through a composed transform.
bool HasNaN(const Point3& p) { return !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z); }

// The published mixin interface of obj that has function or property name.
FPInterface* MixinWith(Animatable* obj, const std::wstring& name, bool function) {
  // The class's descriptors say which interface has the name, and the object is then asked for
  // that interface. If it does not supply it, the search goes on to the next descriptor.
  if (!obj) return nullptr;
  ClassDesc* cd = ClassDirectory::Instance().Find(obj->SuperClassID(), obj->ClassID());
  for (FPInterfaceDesc* d : kv::MixinDescriptors(cd)) {
    if (function ? !d->FindFunction(name.c_str()) : !d->FindProperty(name.c_str())) continue;
    if (auto* fpi = dynamic_cast<FPInterface*>(obj->GetInterface(d->ID))) return fpi;
  }
  return nullptr;
}

// The node of a value, refusing one that left the scene.
INode* LiveNode(const FPValue& v) {
  // Null means only that the value is no node, which lets callers try other kinds; a node that was
  // deleted throws instead.
  if (v.type != TYPE_INODE || !v.n) return nullptr;
  if (!kv::IsLiveNode(v.n)) Throw(L"Attempt to access deleted scene object");
  return v.n;
}

class CoreScene : public SceneBinding {
 public:
  // A missing node is not an error: the answer is undefined and the call still counts as handled.
  bool NodeByPath(const std::wstring& path, FPValue& out) override {
    INode* n = Ip()->GetINodeByName(path.c_str());
    out = FPValue();
    if (n) out.Load(TYPE_INODE, n);
    return true;
  }

  // Node names come first and hide object parameters of the same name: if an object has its own
  // "scale", node.scale is the transform's, and node.baseObject.scale reaches the parameter.
  bool GetProperty(const FPValue& obj, const std::wstring& name, TimeValue t, FPValue& out) override {
    if (INode* n = LiveNode(obj)) {
      if (NodeProperty(n, name, t, out)) return true;
      return ObjectProperty(BaseObject(n), name, t, out);
    }
    if (obj.type == TYPE_REFTARG && obj.r) return ObjectProperty(obj.r, name, t, out);
    if (obj.type == TYPE_CONTROL && obj.ctrl) return ControlProperty(obj.ctrl, name, out);
    return false;
  }

  // Same order as GetProperty, so a name that can be written goes to the place it is read from.
  // Controllers have no branch here and are read-only.
  bool SetProperty(const FPValue& obj, const std::wstring& name, TimeValue t, const FPValue& v) override {
    if (INode* n = LiveNode(obj)) {
      if (SetNodeProperty(n, name, t, v)) return true;
      return SetObjectProperty(BaseObject(n), name, t, v);
    }
    if (obj.type == TYPE_REFTARG && obj.r) return SetObjectProperty(obj.r, name, t, v);
    return false;
  }

  bool GetIndex(const FPValue&, const FPValue&, FPValue&) override { return false; }

  // Compares the name with each built-in without regard to case; what matches none falls through
  // to Create, so a built-in hides a class of the same name.
  bool Call(Interpreter& in, const std::wstring& name, const CallArgs& a, TimeValue t, FPValue& out) override {
    if (Is(name, L"getNodeByName")) return NodeByPath(Text(a, 0, name), out);
    if (Is(name, L"redrawViews")) {
      // A redraw evaluates what the viewports show, as the host's does.
      for (INode* n : Ip()->AllNodes())
        if (!n->IsHidden()) n->EvalWorldState(t);
      Ip()->RedrawViews(t);
      out = FPValue();
      return true;
    }
    if (Is(name, L"addModifier")) return AddModifier(a, name, out);
    if (Is(name, L"numKeys")) {
      if (a.positional.size() != 1 || a.positional[0].type != TYPE_CONTROL || !a.positional[0].ctrl)
        Throw(L"numKeys wants a controller");
      out = FPValue::Int(a.positional[0].ctrl->NumKeys());
      return true;
    }
    if (Is(name, L"delete")) return Delete(a, name, out);
    if (Is(name, L"select")) return Select(a, name, out);
    if (Is(name, L"saveMaxFile") || Is(name, L"loadMaxFile")) {
      SceneFile(name, a, out);
      // Reached only after a successful load, since SceneFile throws otherwise; after a refused
      // file the old objects are still in use.
      if (Is(name, L"loadMaxFile")) in.ForgetSceneObjects();
      return true;
    }
    if (Is(name, L"resetMaxFile")) {
      // resetMaxFile #noPrompt: an empty scene, as after start-up. The
      // reset dropped every undo step, the open line's hold with them.
      Ip()->ResetScene();
      in.ForgetSceneObjects();
      theHold.Begin();
      out = FPValue::Bool(true);
      return true;
    }
    if (Is(name, L"hide") || Is(name, L"unhide")) {
      // The argument count is checked here; Nodes checks every entry before the first node is
      // hidden or shown.
      if (a.positional.size() != 1)
        Throw(L"Argument count error: " + name + L" wanted 1, got " + std::to_wstring(a.positional.size()));
      for (INode* n : Nodes(a.positional[0])) n->Hide(Is(name, L"hide") ? TRUE : FALSE);
      out = FPValue();
      return true;
    }
    if (Is(name, L"importFile")) {
      out = ImportMeshFile(kv::ToUTF8(Text(a, 0, name)));
      return true;
    }
    if (Is(name, L"exportFile")) {
      const FPValue* sel = a.Key(L"selectedOnly");
      // Only a Boolean true limits the export; a missing key or a value of another type exports
      // everything.
      out = ExportMeshFile(kv::ToUTF8(Text(a, 0, name)), sel && sel->type == TYPE_BOOL && sel->i, t);
      return true;
    }
    if (Is(name, L"writePicture")) {
      PictureOptions options;
      // An absent key keeps the option's default. The field's own type picks the check at compile
      // time: whole-number fields go through TruncToInt, others must be finite.
      auto number = [&](const wchar_t* key, auto& field) {
        const FPValue* v = a.Key(key);
        if (!v) return;
        if (v->type != TYPE_INT && v->type != TYPE_FLOAT) Throw(std::wstring(L"writePicture: ") + key + L" wants a number");
        std::wstring range = std::wstring(L"writePicture: ") + key + L" is out of range";
        if constexpr (std::is_integral_v<std::remove_reference_t<decltype(field)>>) {
          if (!kv::TruncToInt(v->Number(), field)) Throw(range);
        } else {
          if (!std::isfinite(v->Number())) Throw(range);
          field = float(v->Number());
        }
      };
      number(L"width", options.width);
      number(L"height", options.height);
      number(L"explode", options.explode);
      // Tested once the given sizes have been merged with the defaults, and before anything is
      // written: 1 and 8192 pass, 0 and 8193 do not.
      if (options.width < 1 || options.height < 1 || options.width > 8192 || options.height > 8192)
        Throw(L"writePicture: width and height must be 1 to 8192");
      if (const FPValue* tex = a.Key(L"texture")) {
        // Anything that is not a map ends up null and is refused, undefined included; leaving the
        // key out is the way to have no texture.
        options.texture = tex->type == TYPE_REFTARG ? dynamic_cast<Texmap*>(tex->r) : nullptr;
        if (!options.texture) Throw(L"writePicture: texture: wants a texture map");
      }
      if (const FPValue* filter = a.Key(L"filter")) {
        const bool named = filter->type == TYPE_NAME;
        // Only #nearest changes the option; #bilinear is accepted and leaves the default in place.
        if (named && kv::EqualNoCase(filter->s, MSTR(L"nearest"))) options.textureFilter = false;
        else if (!(named && kv::EqualNoCase(filter->s, MSTR(L"bilinear"))))
          Throw(L"writePicture: filter: wants #nearest or #bilinear");
      }
      std::wstring view;
      if (const FPValue* v = a.Key(L"view")) {
        if (v->type != TYPE_NAME) Throw(L"writePicture: view wants #top, #front, #left or #perspective");
        // Lower case makes #Top and #top the same. Only the value's type is checked here, and
        // without the key the view is passed on empty.
        view = v->s.str();
        for (wchar_t& c : view) c = wchar_t(std::towlower(wint_t(c)));
      }
      out = WritePictureFile(kv::ToUTF8(Text(a, 0, name)), options, t, view);
      return true;
    }
    if (Is(name, L"clearSelection")) {
      Ip()->ClearNodeSelection();
      out = FPValue();
      return true;
    }
    return Create(name, a, t, out);
  }

  bool CallMethod(const FPValue& obj, const std::wstring& name, const CallArgs& a, TimeValue t,
                  FPValue& out) override {
    // Methods of a node are looked up on its base object, not on the node or its modifiers. A
    // modifier's methods are called on the modifier value itself.
    Animatable* target = obj.type == TYPE_INODE && obj.n ? BaseObject(LiveNode(obj))
                         : obj.type == TYPE_REFTARG   ? obj.r
                                                      : nullptr;
    FPInterface* fpi = MixinWith(target, name, true);
    if (!fpi) return false;
    kv::FPCallResult r = kv::CallFunction(fpi, name.c_str(), t, a.positional, a.keys, out);
    // The function exists at this point, so a failed call is an error and not an unknown name.
    if (!r.ok) Throw(r.error.str());
    return true;
  }

  bool GetGlobal(const std::wstring& name, FPValue& out) override {
    if (Is(name, L"selection")) {
      // The selected nodes, in the scene's order.
      std::vector<FPValue> nodes;
      for (INode* n : Ip()->AllNodes())
        if (n->Selected()) {
          FPValue v;
          v.Load(TYPE_INODE, n);
          nodes.push_back(v);
        }
      out = FPValue::Array(std::move(nodes));
      return true;
    }
    return GetUIGlobal(name, out);
  }
  bool SetGlobal(const std::wstring& name, const FPValue& v) override { return SetUIGlobal(name, v); }
  TimeValue SliderTime() override { return Ip()->GetTime(); }
  void SetSliderTime(TimeValue t) override { Ip()->SetTime(t); }

  // Must be paired with EndLine, which accepts the hold or cancels it to undo the line's changes.
  // A command that discards the hold midway, such as a scene load or reset, has to begin a new one
  // so that EndLine finds one open.
  void BeginLine() override { theHold.Begin(); }
  void EndLine(bool ok) override {
    if (ok) theHold.Accept(L"Script");
    else theHold.Cancel();
  }

 private:
  static Interface* Ip() { return GetCOREInterface(); }

  // Returns argument i as text and accepts a name such as #foo as well as a string. Surplus
  // arguments are not counted here.
  static std::wstring Text(const CallArgs& a, size_t i, const std::wstring& fn) {
    if (a.positional.size() <= i) Throw(L"Argument count error: " + fn + L" wanted " + std::to_wstring(i + 1));
    const FPValue& v = a.positional[i];
    if (v.type != TYPE_STRING && v.type != TYPE_NAME)
      Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: String");
    return v.s.str();
  }

  // Accepts one node or an array of nodes. The whole list is checked before it is returned, so a
  // caller that collects it first changes nothing when an entry is wrong or deleted. An empty
  // array gives an empty list.
  static std::vector<INode*> Nodes(const FPValue& v) {
    std::vector<INode*> out;
    if (v.type == TYPE_INODE && v.n) out.push_back(LiveNode(v));
    else if (IsTabType(v.type))
      for (const FPValue& x : v.tab)
        if (x.type == TYPE_INODE && x.n) out.push_back(LiveNode(x));
        else Throw(L"Unable to convert: " + kv::PrintValue(x).str() + L" to type: Node");
    else Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Node");
    return out;
  }

  // Returns false for names that are not the node's own, which sends the lookup on to its base
  // object.
  bool NodeProperty(INode* n, const std::wstring& name, TimeValue t, FPValue& out) {
    if (Is(name, L"name")) { out = FPValue::String(n->GetName()); return true; }
    if (Is(name, L"handle")) { out = FPValue::Int(int(n->GetHandle())); return true; }
    if (Is(name, L"transform")) { out.Load(TYPE_MATRIX3, n->GetNodeTM(t)); return true; }
    if (Is(name, L"pos") || Is(name, L"position")) { out = FPValue::Point(n->GetNodeTM(t).GetTrans()); return true; }
    if (Is(name, L"rotation") || Is(name, L"scale")) {
      AffineParts ap;
      decomp_affine(n->GetNodeTM(t), &ap);
      // The factor f is 1, or -1 for a mirrored transform, so a node mirrored at size 2 reports a
      // scale of -2 on each axis.
      if (Is(name, L"scale")) out = FPValue::Point(ap.k * ap.f);
      else out.Load(TYPE_QUAT, ap.q);
      return true;
    }
    if (Is(name, L"wirecolor")) { out = ColorValue(n->GetWireColor()); return true; }
    if (Is(name, L"controller")) { out = ControlValue(n->GetTMController()); return true; }
    if (Is(name, L"isHidden")) { out = FPValue::Bool(n->IsHidden() != 0); return true; }
    if (Is(name, L"showVertexColors")) { out = FPValue::Bool(n->GetCVertMode() != 0); return true; }
    if (Is(name, L"baseObject")) { out = RefValue(BaseObject(n)); return true; }
    if (Is(name, L"material")) { out = n->GetMtl() ? RefValue(n->GetMtl()) : FPValue(); return true; }
    if (Is(name, L"modifiers")) {
      std::vector<FPValue> mods;
      // A node without a derived object gives an empty array, not undefined.
      if (IDerivedObject* d = Stack(n))
        for (int i = 0; i < d->NumModifiers(); ++i) mods.push_back(RefValue(d->GetModifier(i)));
      out = FPValue::Array(std::move(mods));
      return true;
    }
    return false;
  }

  static FPValue ControlValue(Control* c) {
    FPValue v;
    if (c) v.Load(TYPE_CONTROL, c);
    return v;
  }

  // A transform controller's position, rotation and scale controllers.
  static bool ControlProperty(Control* c, const std::wstring& name, FPValue& out) {
    // A controller without the requested part still counts as having the property, and its value
    // is undefined.
    if (Is(name, L"position")) out = ControlValue(c->GetPositionController());
    else if (Is(name, L"rotation")) out = ControlValue(c->GetRotationController());
    else if (Is(name, L"scale")) out = ControlValue(c->GetScaleController());
    else return false;
    return true;
  }

  // False means the node has no settable property of that name. Readable ones such as handle,
  // baseObject, modifiers and controller are not handled here. Create relies on this result when
  // it passes along keys meant for the object.
  bool SetNodeProperty(INode* n, const std::wstring& name, TimeValue t, const FPValue& v) {
    if (Is(name, L"name")) {
      if (v.type != TYPE_STRING) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: String");
      n->SetName(v.s);
      return true;
    }
    if (Is(name, L"wirecolor")) { n->SetWireColor(ToWireColor(v)); return true; }
    if (Is(name, L"material")) {
      // Undefined removes the material; any other value that is not a material is refused.
      Mtl* m = v.type == TYPE_REFTARG ? dynamic_cast<Mtl*>(v.r) : nullptr;
      if (!m && v.type != TYPE_VOID)
        Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Material");
      n->SetMtl(m);
      return true;
    }
    if (Is(name, L"isHidden")) {
      if (v.type != TYPE_BOOL) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Boolean");
      n->Hide(v.i ? TRUE : FALSE);
      return true;
    }
    if (Is(name, L"showVertexColors")) {
      if (v.type != TYPE_BOOL) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Boolean");
      n->SetCVertMode(v.i != 0);
      return true;
    }
    if (Is(name, L"transform")) {
      if (v.type != TYPE_MATRIX3) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Matrix3");
      // Tests the three axis rows and the translation row before the node is touched.
      for (int r = 0; r < 4; ++r)
        if (HasNaN(v.m[r])) Throw(L"Invalid transform: not a finite matrix");
      n->SetNodeTM(t, v.m);
      return true;
    }
    bool pos = Is(name, L"pos") || Is(name, L"position"), rot = Is(name, L"rotation"), scl = Is(name, L"scale");
    if (!pos && !rot && !scl) return false;
    // Splits the current transform so that only the named part is replaced: setting pos keeps
    // rotation and scale. For the same reason pos, rotation and scale can be given to Create in
    // any order.
    AffineParts ap;
    decomp_affine(n->GetNodeTM(t), &ap);
    if (rot) {
      if (v.type != TYPE_QUAT) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Quat");
      ap.q = v.q;
    } else {
      Point3 p = ToPoint(v);
      if (HasNaN(p)) Throw(L"Invalid " + name + L": " + kv::PrintValue(v).str());
      if (pos) ap.t = p;
      else { ap.k = p; ap.f = 1; ap.u = Quat(); }
    }
    n->SetNodeTM(t, compose_affine(ap));
    return true;
  }

  // Tries material name and diffuse, then parameter blocks, then published interfaces; the first
  // that knows the name answers. A null obj, as from a node without an object, gives false.
  bool ObjectProperty(Animatable* obj, const std::wstring& name, TimeValue t, FPValue& out) {
    if (!obj) return false;
    if (auto* m = dynamic_cast<Mtl*>(obj)) {
      if (Is(name, L"name")) { out = FPValue::String(m->GetName().data()); return true; }
      if (Is(name, L"diffuse")) {
        const Color c = m->GetDiffuse();
        out.Load(TYPE_COLOR, Point3(c.r * 255.f, c.g * 255.f, c.b * 255.f));
        return true;
      }
    }
    if (GetParamByName(obj, name, t, out)) return true;
    if (FPInterface* fpi = MixinWith(obj, name, false)) {
      kv::FPCallResult r = kv::GetProperty(fpi, name.c_str(), t, out);
      // The interface does have this property, so a failed read is an error and not a reason to
      // report the name as unknown.
      if (!r.ok) Throw(r.error.str());
      return true;
    }
    return false;
  }

  // Keeps the order of ObjectProperty, so that reading a name after setting it goes to the same
  // place.
  bool SetObjectProperty(Animatable* obj, const std::wstring& name, TimeValue t, const FPValue& v) {
    if (!obj) return false;
    if (auto* m = dynamic_cast<Mtl*>(obj)) {
      if (Is(name, L"name")) {
        if (v.type != TYPE_STRING) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: String");
        m->SetName(v.s);
        return true;
      }
      if (Is(name, L"diffuse")) {
        // Takes a Color only, unlike wirecolor, which also accepts a point. Script channels of 0
        // to 255 are divided down to 0 to 1.
        if (v.type != TYPE_COLOR || HasNaN(v.p)) Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Color");
        m->SetDiffuse(Color(v.p.x / 255.f, v.p.y / 255.f, v.p.z / 255.f), t);
        return true;
      }
    }
    if (SetParamByName(obj, name, t, v)) return true;
    if (FPInterface* fpi = MixinWith(obj, name, false)) {
      kv::FPCallResult r = kv::SetProperty(fpi, name.c_str(), t, v);
      if (!r.ok) Throw(r.error.str());
      return true;
    }
    return false;
  }

  bool AddModifier(const CallArgs& a, const std::wstring& fn, FPValue& out) {
    if (a.positional.size() != 2)
      Throw(L"Argument count error: " + fn + L" wanted 2, got " + std::to_wstring(a.positional.size()));
    // Both arguments are resolved before any node changes, so a wrong modifier leaves all stacks
    // as they were.
    std::vector<INode*> nodes = Nodes(a.positional[0]);
    const FPValue& m = a.positional[1];
    auto* mod = m.type == TYPE_REFTARG ? dynamic_cast<Modifier*>(m.r) : nullptr;
    if (!mod) Throw(L"Unable to convert: " + kv::PrintValue(m).str() + L" to type: Modifier");
    for (INode* n : nodes) {
      IDerivedObject* d = Stack(n);
      if (!d) {
        // The first modifier needs a derived object placed between the node and its present
        // object. It must be built around the old reference before the node is pointed at it.
        d = CreateDerivedObject(n->GetObjectRef());
        n->SetObjectRef(d);
      }
      // The same modifier goes onto each listed node, so a later change to its parameters concerns
      // them all.
      d->AddModifier(mod);
    }
    out = FPValue::Bool(true);
    return true;
  }

  bool Delete(const CallArgs& a, const std::wstring& fn, FPValue& out) {
    if (a.positional.size() != 1)
      Throw(L"Argument count error: " + fn + L" wanted 1, got " + std::to_wstring(a.positional.size()));
    // A node named twice is deleted once: the answer counts nodes deleted.
    std::vector<INode*> nodes;
    for (INode* n : Nodes(a.positional[0]))
      if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
    // Liveness was checked for the whole list beforehand, and with duplicates gone no node is
    // deleted a second time: delete #(a, a, b) answers 2.
    for (INode* n : nodes) Ip()->DeleteNode(n, FALSE);
    out = FPValue::Int(int(nodes.size()));
    return true;
  }

  bool Select(const CallArgs& a, const std::wstring& fn, FPValue& out) {
    if (a.positional.size() != 1)
      Throw(L"Argument count error: " + fn + L" wanted 1, got " + std::to_wstring(a.positional.size()));
    // Resolved before the old selection is cleared, so a wrong argument leaves the selection
    // alone. An empty array simply deselects everything.
    std::vector<INode*> nodes = Nodes(a.positional[0]);
    Ip()->ClearNodeSelection(FALSE);
    for (INode* n : nodes) Ip()->SelectNode(n, 0);
    out = FPValue();
    return true;
  }

  // saveMaxFile path / loadMaxFile path: true, or an error naming the
  // reason (a refused file leaves the current scene as it was).
  bool SceneFile(const std::wstring& fn, const CallArgs& a, FPValue& out) {
    std::string path = kv::ToUTF8(Text(a, 0, fn));
    std::string error;
    bool ok = Is(fn, L"saveMaxFile") ? SaveScene(path, error) : LoadScene(path, error);
    if (!ok) Throw(fn + L": " + kv::FromUTF8(error));
    // Loading replaced the scene and dropped every undo step, the open
    // line's hold with them: the rest of the line is held from here.
    if (Is(fn, L"loadMaxFile")) theHold.Begin();
    out = FPValue::Bool(true);
    return true;
  }

  bool Create(const std::wstring& name, const CallArgs& a, TimeValue t, FPValue& out) {
    // StandardMaterial name:"Clay" diffuse:(color 200 120 60): a standard
    // material, assigned by node.material = m.
    if (Is(name, L"StandardMaterial")) {
      // The new material has no owner until it is returned, so each error path must delete it.
      StdMat* m = NewDefaultStdMat();
      for (const kv::FPKeyArg& k : a.keys) {
        if (Is(k.name.str(), L"name") || Is(k.name.str(), L"diffuse")) {
          try {
            SetObjectProperty(m, k.name.str(), t, k.value);
            continue;
          } catch (...) {
            m->DeleteMe();
            // Passes the original error on, so the script sees why the value was refused.
            throw;
          }
        }
        m->DeleteMe();
        Throw(L"Unknown property: \"" + k.name.str() + L"\" in StandardMaterial");
      }
      out = RefValue(m);
      return true;
    }
    ClassDesc* cd = ClassDirectory::Instance().FindByName(name.c_str());
    // An unknown or non-public class gives false, leaving the interpreter to deal with the name.
    if (!cd || !cd->IsPublic()) return false;
    SClass_ID super = cd->SuperClassID();
    // Only these kinds are placed in the scene on a node; modifiers, maps, materials and the like
    // are returned as plain references.
    bool sceneObject = super == GEOMOBJECT_CLASS_ID || super == HELPER_CLASS_ID || super == SHAPE_CLASS_ID ||
                       super == LIGHT_CLASS_ID || super == CAMERA_CLASS_ID;
    auto* made = static_cast<ReferenceTarget*>(cd->Create(FALSE));
    if (!made) Throw(L"Cannot create an instance of " + name);
    // Everything after creation is undone with the statement when a
    // keyword turns out wrong, so the scene keeps no half-made object.
    for (const kv::FPKeyArg& k : a.keys) {
      // These keys belong to the node, which does not exist yet, and are applied once it does. For
      // a class without a node they are tried on the object like any other key.
      if (sceneObject && (Is(k.name.str(), L"name") || Is(k.name.str(), L"pos") || Is(k.name.str(), L"rotation") ||
                          Is(k.name.str(), L"scale") || Is(k.name.str(), L"wirecolor")))
        continue;
      // Parameter blocks are tried first; SetObjectProperty then adds material fields and
      // published interface properties.
      if (!SetParamByName(made, k.name.str(), t, k.value) && !SetObjectProperty(made, k.name.str(), t, k.value)) {
        made->MaybeAutoDelete();
        Throw(L"Unknown property: \"" + k.name.str() + L"\" in " + name);
      }
    }
    if (!sceneObject) {
      out = RefValue(made);
      return true;
    }
    INode* n = Ip()->CreateObjectNode(static_cast<Object*>(made));
    if (!n) Throw(L"Cannot create a node for " + name);
    // Applies the keys put off above. All keys are passed again, and one the object has already
    // taken, such as length, normally gets a false that can be ignored.
    for (const kv::FPKeyArg& k : a.keys) SetNodeProperty(n, k.name.str(), t, k.value);
    out.Load(TYPE_INODE, n);
    return true;
  }
};

}  // namespace

// The caller owns the binding. It has no data members: the state it works on lives in the core
// interface and theHold.
std::unique_ptr<SceneBinding> MakeSceneBinding() { return std::make_unique<CoreScene>(); }

}  // namespace kvhost::script
