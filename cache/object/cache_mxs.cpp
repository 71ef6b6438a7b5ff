/*
 * Publishes the cache object to scripts and answers their calls. A table of functions and one of
 * read-only properties become host descriptors while the library's static objects are built; after
 * that the host calls _dispatch_fn with an id from them and the arguments by position. It checks
 * names and ranges, turns script indices into 0-based element sets and leaves the edits to the
 * object. Questions about the cached data go through UsableReader, which may have the object build
 * its mesh first. A failed check raises a script error and returns FPS_FAIL, while a cache that
 * cannot be read gives an empty, zero or false result.
 */
#include "cache/object/cache_mxs.h"

#include <cwctype>

#include "cache/object/cache_classdesc.h"
#include "cache/object/cache_ids.h"
#include "cache/object/cache_services.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/script/fpcall.h"
#include "host/script/fpparams.h"
#include "host/script/listener.h"
#include "host/script/runtime_error.h"

namespace kvcache {
namespace {

// One argument of a script function. With key set it is an optional keyword argument and def is
// registered as its default; a positional argument leaves def unused.
struct Arg {
  const MCHAR* name;
  int type;
  bool key = false;
  FPValue def = {};
};

// One row of the function table. The position of an entry in args is the index _dispatch_fn reads
// it by.
struct Function {
  FunctionID id;
  const MCHAR* name;
  int result;
  std::vector<Arg> args;
};

FPValue Bool(bool v) { return FPValue::Bool(v); }

// The table is a local static, built on the first call, so it is complete when the descriptor's
// constructor walks it during static initialisation.
const std::vector<Function>& Functions() {
  const Arg group{L"groupName", TYPE_STRING};
  const Arg indices{L"indices", TYPE_VALUE};
  // Reordering arguments in a row breaks the matching case in _dispatch_fn, which knows them by
  // number only: for explode, 3 is reduceKeys and 6 is kvCacheNode. The types count too, since the
  // cases read the field that belongs to the type, such as f for a float or t for a time.
  static const std::vector<Function> fns = {
      {kv_record, L"record", TYPE_BOOL, {{L"fileName", TYPE_FILENAME, true}}},
      {kv_getElementNames, L"getElementNames", TYPE_VALUE, {{L"pattern", TYPE_STRING, true}}},
      {kv_getElementSelection, L"getElementSelection", TYPE_VALUE, {}},
      {kv_setElementSelection, L"setElementSelection", TYPE_VALUE, {indices}},
      {kv_addGroup,
       L"addGroup",
       TYPE_BOOL,
       {{L"groupName", TYPE_STRING, true, FPValue::String(L"")}, {L"addSelected", TYPE_BOOL, true, Bool(false)}}},
      {kv_deleteGroup, L"deleteGroup", TYPE_BOOL, {group}},
      {kv_renameGroup, L"renameGroup", TYPE_BOOL, {group, {L"newName", TYPE_STRING}}},
      {kv_getSelectedGroup, L"getSelectedGroup", TYPE_VALUE, {}},
      {kv_setSelectedGroup, L"setSelectedGroup", TYPE_BOOL, {group}},
      {kv_getGroupMode, L"getGroupMode", TYPE_VALUE, {group}},
      {kv_setGroupMode, L"setGroupMode", TYPE_BOOL, {group, {L"mode", TYPE_NAME}}},
      {kv_getGroupElements, L"getGroupElements", TYPE_VALUE, {group}},
      {kv_setGroupElements, L"setGroupElements", TYPE_VALUE, {group, indices}},
      {kv_addGroupElements, L"addGroupElements", TYPE_VALUE, {group, indices}},
      {kv_removeGroupElements, L"removeGroupElements", TYPE_BOOL, {group, indices}},
      {kv_makeGroupElementsUnique, L"makeGroupElementsUnique", TYPE_BOOL, {group}},
      {kv_getGroupEnabled, L"getGroupEnabled", TYPE_BOOL, {group}},
      {kv_setGroupEnabled, L"setGroupEnabled", TYPE_BOOL, {group, {L"enabled", TYPE_BOOL}}},
      {kv_getGroupDelay, L"getGroupDelay", TYPE_FLOAT, {group}},
      {kv_setGroupDelay, L"setGroupDelay", TYPE_BOOL, {group, {L"delay", TYPE_FLOAT}}},
      {kv_getGroupDeleteByAge, L"getGroupDeleteByAge", TYPE_BOOL, {group}},
      {kv_setGroupDeleteByAge, L"setGroupDeleteByAge", TYPE_BOOL, {group, {L"byAge", TYPE_BOOL}}},
      {kv_getGroupDeleteAge, L"getGroupDeleteAge", TYPE_FLOAT, {group}},
      {kv_setGroupDeleteAge, L"setGroupDeleteAge", TYPE_BOOL, {group, {L"age", TYPE_FLOAT}}},
      {kv_getGroupDeleteByDistance, L"getGroupDeleteByDistance", TYPE_BOOL, {group}},
      {kv_setGroupDeleteByDistance, L"setGroupDeleteByDistance", TYPE_BOOL, {group, {L"byDistance", TYPE_BOOL}}},
      {kv_getGroupDeleteDistance, L"getGroupDeleteDistance", TYPE_FLOAT, {group}},
      {kv_setGroupDeleteDistance, L"setGroupDeleteDistance", TYPE_BOOL, {group, {L"dist", TYPE_FLOAT}}},
      {kv_getGroupMatID, L"getGroupMatID", TYPE_INT, {group}},
      {kv_setGroupMatID, L"setGroupMatID", TYPE_BOOL, {group, {L"matID", TYPE_INT}}},
      {kv_deleteAllGroups, L"deleteAllGroups", TYPE_VOID, {}},
      {kv_explode,
       L"explode",
       TYPE_VALUE,
       {{L"interval", TYPE_INTERVAL},
        {L"stepSize", TYPE_TIMEVALUE},
        {L"selectedOnly", TYPE_BOOL, true, Bool(false)},
        {L"reduceKeys", TYPE_BOOL, true, Bool(true)},
        {L"reduceStepSize", TYPE_TIMEVALUE, true, FPValue::Time(0)},
        {L"reduceThresh", TYPE_FLOAT, true, FPValue::Float(0.02f)},
        {L"kvCacheNode", TYPE_INODE, true}}},
      {kv_reduceKeys,
       L"reduceKeys",
       TYPE_BOOL,
       {{L"controller", TYPE_VALUE},
        {L"interval", TYPE_INTERVAL},
        {L"stepSize", TYPE_TIMEVALUE},
        {L"thresh", TYPE_FLOAT, true, FPValue::Float(0.02f)}}},
      {kv_debugPrint, L"debugPrint", TYPE_VOID, {}},
  };
  return fns;
}

// A read-only value: there is a getter id but no setter, and the getter is answered by the same
// switch as the functions.
struct Property {
  FunctionID getter;
  const MCHAR* name;
  int type;
};
// Each getter here needs its own case in _dispatch_fn, and the type must match what that case
// loads into the result.
constexpr Property kProperties[] = {
    {kv_getVersion, L"version", TYPE_FLOAT},
    {kv_getFileVersion, L"fileVersion", TYPE_INT},
    {kv_getCacheStart, L"cacheStart", TYPE_TIMEVALUE},
    {kv_getCacheEnd, L"cacheEnd", TYPE_TIMEVALUE},
    {kv_getCacheStepSize, L"cacheStepSize", TYPE_INT},
    {kv_getCacheFrameRate, L"cacheFrameRate", TYPE_INT},
    {kv_getCacheNumNodes, L"cacheNumNodes", TYPE_INT},
    {kv_getCacheNumSamples, L"cacheNumSamples", TYPE_INT},
    {kv_getCacheHasVisibility, L"cacheHasVisibility", TYPE_BOOL},
    {kv_getCacheHasSpecifiedNormals, L"cacheHasSpecifiedNormals", TYPE_BOOL},
};

// Describes the interface to the host by copying both tables into it. FP_MIXIN says that the
// object itself implements the interface, so calls arrive at kvCache_mxs::_dispatch_fn.
class CacheFnsDesc : public FPInterfaceDesc {
 public:
  CacheFnsDesc() : FPInterfaceDesc(kCacheFnsID, L"KV_Cache_Fns", 0, GetCacheClassDesc(), FP_MIXIN) {
    for (const Function& f : Functions()) {
      FPFunctionDef* def = AppendFunction(int(f.id), f.name, 0, f.result, 0, 0);
      // A function the host did not append has no parameter list to fill, so it is left out and
      // the rest still register.
      if (!def) continue;
      for (size_t i = 0; i < f.args.size(); ++i) {
        FPParamDef p;
        p.internal_name = f.args[i].name;
        p.type = f.args[i].type;
        def->params.push_back(p);
        // The parameter has to be in the list before its default is set, because it is addressed
        // by index; one push for each argument keeps i equal to that index.
        if (f.args[i].key) SetKeyArgDefault(f.id, int(i), f.args[i].def);
      }
    }
    // FP_NO_FUNCTION in the setter's place is what makes the property read-only.
    for (const Property& p : kProperties) AppendProperty(p.getter, FP_NO_FUNCTION, p.name, 0, p.type);
  }
};

// The position is the group's mode number, used in both directions: holdin is 1 and setmatid is 5.
// The names must stay lower case, since setGroupMode lowers its input before comparing.
constexpr const MCHAR* kModeNames[] = {L"delete", L"holdin", L"holdout", L"delay", L"setframe", L"setmatid"};
constexpr const MCHAR* kNoGroup = L"No group with that name exists";

// The reader a script works with: present, not in error, with elements.
// The object acquires it first when nothing has built its mesh yet.
kvCacheReader* UsableReader(kvCache_obj& obj) {
  kvCacheReader* r = obj.Reader();
  if (!r && !obj.CacheFilePath().isNull()) {
    // Building the mesh is a side effect of a mere query, and it is tried only when a file path is
    // set. The reader is fetched again because the first pointer was null.
    obj.UpdateMesh(GetCOREInterface()->GetTime());
    r = obj.Reader();
  }
  // A reader in error or without elements is treated like none, so callers need a single null test
  // and can count on at least one element.
  return r && !r->HasError() && r->GetNumElements() > 0 ? r : nullptr;
}

// The result has exactly n bits. Indices outside 0 to n - 1 are dropped, so a set made for a
// larger cache cannot write past the end: {1, 4, 9} with n = 5 sets bits 1 and 4.
BitArray ToBits(const ElementSet& s, int n) {
  BitArray b(n);
  for (int e : s)
    if (e >= 0 && e < n) b.Set(e);
  return b;
}

// Script indices (an array of integers or a BitArray, 1-based) as a
// BitArray; false with the host's conversion error raised.
bool IndexBits(const FPValue& v, BitArray& out) {
  // Starts empty, so an array with no usable index gives an array of size 0 rather than what the
  // caller had in it.
  out.SetSize(0);
  if (v.type == TYPE_VALUE_TAB || IsTabType(v.type)) {
    for (const FPValue& item : v.tab) {
      FPValue k;
      // One item that does not convert fails the whole call; the callers then return before they
      // change anything.
      if (!kv::ConvertValue(item, TYPE_INT, k)) return false;
      // Numbers that cannot be an index are skipped without an error, and the upper limit keeps
      // one huge number from growing the array to match.
      if (k.i < 1 || k.i > kv::kMaxBitArrayItem) continue;
      // Grows on demand and keeps the bits already set, so order and duplicates do not matter: 3
      // then 1 gives size 3 with bits 2 and 0 set.
      if (out.GetSize() < k.i) out.SetSize(k.i, TRUE);
      out.Set(k.i - 1);
    }
    return true;
  }
  FPValue bits;
  if (!kv::ConvertValue(v, TYPE_BITARRAY, bits)) return false;
  // No shift by one here: the script's first item is already bit 0 of a BitArray.
  out = bits.bits;
  return true;
}

// Takes the bits by value because it resizes them to n, which cuts off elements the cache does not
// have and makes every bits[i] below readable. Script indices 2 and 7 with n = 5 arrive as bits 1
// and 6 and leave {1}.
ElementSet ToSet(BitArray bits, int n) {
  bits.SetSize(n, TRUE);
  ElementSet s;
  for (int i = 0; i < n; ++i)
    if (bits[i]) s.insert(s.end(), i);
  return s;
}

MSTR Text(const FPValue& v) { return v.s; }
// An argument without a value counts as false; otherwise the stored integer must be exactly 1.
bool IsTrue(const FPValue& v) { return v.type != TYPE_VOID && v.i == 1; }

// Adds the position, rotation and scale controllers of c (a node's or a
// controller) to set, each once.
void AddDistinct(std::vector<Control*>& set, Control* c) {
  // Null is passed over, so a node that lacks one of the three controllers simply adds fewer.
  if (c && std::find(set.begin(), set.end(), c) == set.end()) set.push_back(c);
}

// Accepts a controller as it is, or a node for its position, rotation and scale controllers. Any
// other type raises an error naming the value, and the caller gives up.
bool AddReduceTarget(std::vector<Control*>& set, const FPValue& v) {
  if (v.type == TYPE_CONTROL) {
    AddDistinct(set, v.ctrl);
    return true;
  }
  if (v.type == TYPE_INODE) {
    // A null node, or one without a transform controller, adds nothing yet still counts as
    // accepted.
    if (Control* tm = v.n ? v.n->GetTMController() : nullptr) {
      AddDistinct(set, tm->GetPositionController());
      AddDistinct(set, tm->GetRotationController());
      AddDistinct(set, tm->GetScaleController());
    }
    return true;
  }
  RaiseRuntimeError(GetString(IDS_CONTROLLER_ERROR), v);
  return false;
}

}  // namespace

FPInterfaceDesc* GetCacheFnsDesc() {
  // One descriptor for the whole process, built by whichever comes first: the initialiser below or
  // a call of GetDesc.
  static CacheFnsDesc desc;
  return &desc;
}

// Built by the library's static initialisers, after the block descriptor.
[[maybe_unused]] FPInterfaceDesc* const g_cacheFns = GetCacheFnsDesc();

FPInterfaceDesc* kvCache_mxs::GetDesc() { return GetCacheFnsDesc(); }

// Carries out the function or property getter fid. The answer goes into result and the return
// value tells the host whether there is one; the time argument is not used.
FPStatus kvCache_mxs::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
  // Has to outlive the lambda below, which returns a reference to it when the host passes no
  // parameters.
  const FPValue none;
  auto arg = [&](int i) -> const FPValue& { return p ? p->Param(i) : none; };
  kvCache_obj& obj = *CacheObject();
  CacheGroupList& groups = obj.Groups();
  // The group named by argument 0, or the script error.
  auto group = [&]() -> KestrovTools::CacheGroup* {
    const int i = groups.IndexOf(Text(arg(0)).str());
    if (i < 0) {
      RaiseRuntimeError(kNoGroup);
      return nullptr;
    }
    // Points into the list itself. The cases only read through it at once; edits are given the
    // name instead, so no pointer is held while the object changes its groups.
    return &groups.GetGroup(i);
  };
  auto boolResult = [&](bool v) {
    result.Load(TYPE_BOOL, v);
    return FPS_OK;
  };
  auto floatResult = [&](float v) {
    result.Load(TYPE_FLOAT, v);
    return FPS_OK;
  };
  // A field getter: the name check, then the field.
  auto boolField = [&](bool (KestrovTools::CacheGroup::*get)() const) {
    const KestrovTools::CacheGroup* g = group();
    return g ? boolResult((g->*get)()) : FPS_FAIL;
  };
  auto floatField = [&](float (KestrovTools::CacheGroup::*get)() const) {
    const KestrovTools::CacheGroup* g = group();
    return g ? floatResult((g->*get)()) : FPS_FAIL;
  };
  // A field setter: the name check, then the edit with undo.
  auto setter = [&](auto edit) {
    // The result of the edit is ignored and true is reported, so this test alone turns an unknown
    // name into an error.
    if (!group()) return FPS_FAIL;
    edit(Text(arg(0)));
    return boolResult(true);
  };
  // Declared ahead of the switch because cases without braces use it, and a jump to a later label
  // may not cross an initialised declaration.
  kvCacheReader* reader = nullptr;
  switch (fid) {
    case kv_record: {
      const FPValue& name = arg(0);
      // Either string type is accepted. An omitted or null name reaches record as a null pointer.
      const bool given = (name.type == TYPE_FILENAME || name.type == TYPE_STRING) && !name.s.isNull();
      return boolResult(record(given ? name.s.data() : nullptr) != FALSE);
    }
    case kv_getElementNames: {
      std::vector<FPValue> pairs;
      if ((reader = UsableReader(obj))) {
        const MSTR pattern = arg(0).type == TYPE_VOID || arg(0).s.isNull() ? MSTR(L"*") : arg(0).s;
        std::map<int, std::wstring> names;
        reader->GetElementNamesMatching(pattern.str(), names);
        // The map is ordered by its key, so the pairs come out in ascending index order.
        for (const auto& [index, name] : names)
          pairs.push_back(FPValue::Array({FPValue::Int(index), FPValue::String(name.c_str())}));
      }
      result = FPValue::Array(std::move(pairs));
      return FPS_OK;
    }
    case kv_getElementSelection: {
      reader = UsableReader(obj);
      result = FPValue::Bits(reader ? ToBits(obj.Selection(), reader->GetNumElements()) : BitArray());
      return FPS_OK;
    }
    case kv_setElementSelection: {
      BitArray bits;
      // The indices are converted before the object is touched, so a bad argument leaves the
      // selection as it was.
      if (!IndexBits(arg(0), bits)) return FPS_FAIL;
      if (!(reader = UsableReader(obj))) {
        result = FPValue::Bits(BitArray());
        return FPS_OK;
      }
      const int n = reader->GetNumElements();
      obj.ReplaceElementSelection(ToSet(bits, n));
      // Reads the selection back from the object, so the script sees what was really kept, without
      // the indices beyond the last element.
      result = FPValue::Bits(ToBits(obj.Selection(), n));
      return FPS_OK;
    }
    case kv_addGroup: {
      const MSTR name = Text(arg(0));
      return boolResult(obj.AddGroup(name, name.isNull(), IsTrue(arg(1))));
    }
    // Here, in renameGroup and in makeGroupElementsUnique, group() is not asked: the object's own
    // answer becomes the boolean, and this code raises no error for an unknown name.
    case kv_deleteGroup: return boolResult(obj.DeleteGroup(Text(arg(0))));
    case kv_renameGroup: return boolResult(obj.RenameGroup(Text(arg(0)), Text(arg(1))));
    case kv_getSelectedGroup: {
      const int i = groups.GetSelected();
      // The index is tested first because GetGroup must not be given a negative or outdated one;
      // having no selected group is not an error.
      result = FPValue::String(i >= 0 && i < groups.Count() ? groups.GetGroup(i).GetName().c_str() : L"");
      return FPS_OK;
    }
    case kv_setSelectedGroup:
      if (!group()) return FPS_FAIL;
      return boolResult(obj.SetSelectedGroup(Text(arg(0))));
    case kv_getGroupMode: {
      const KestrovTools::CacheGroup* g = group();
      if (!g) return FPS_FAIL;
      const int mode = g->GetMode();
      // Keeps the lookup within the six names of kModeNames.
      if (mode < 0 || mode > 5) {
        RaiseRuntimeError(L"Group mode invalid");
        return FPS_FAIL;
      }
      result = FPValue::Name(kModeNames[mode]);
      return FPS_OK;
    }
    case kv_setGroupMode: {
      std::wstring mode = Text(arg(1)).str();
      // Makes the comparison ignore case: HoldIn becomes holdin and gives mode 1.
      for (wchar_t& c : mode) c = wchar_t(std::towlower(wint_t(c)));
      int m = -1;
      for (int i = 0; i < 6; ++i)
        if (mode == kModeNames[i]) m = i;
      if (m < 0) {
        RaiseRuntimeError(L"Invalid mode, expected one of : #delete, #holdin, #holdout, #delay, #setframe, #setmatid");
        return FPS_FAIL;
      }
      // The mode was checked first, so a call with both a bad mode and a bad name reports the
      // mode. A false from the object is taken to mean that the name is unknown.
      if (!obj.SetGroupMode(Text(arg(0)), m, true)) {
        RaiseRuntimeError(kNoGroup);
        return FPS_FAIL;
      }
      return boolResult(true);
    }
    case kv_getGroupElements: {
      const KestrovTools::CacheGroup* g = group();
      if (!g) return FPS_FAIL;
      const ElementSet& m = g->Members();
      // The size comes from the highest member, not from the reader, so this works with no cache
      // loaded: {0, 4} gives five bits. An empty set has no last member to read, hence the test.
      result = FPValue::Bits(m.empty() ? BitArray() : ToBits(m, *m.rbegin() + 1));
      return FPS_OK;
    }
    case kv_setGroupElements:
    case kv_addGroupElements:
    case kv_removeGroupElements: {
      BitArray bits;
      if (!IndexBits(arg(1), bits)) return FPS_FAIL;
      if (!group()) return FPS_FAIL;
      // Without a reader there is no element count to limit the indices by, so the group stays
      // unchanged and the script gets false.
      if (!(reader = UsableReader(obj))) return boolResult(false);
      const ElementSet set = ToSet(bits, reader->GetNumElements());
      const MSTR name = Text(arg(0));
      // The set is limited to existing elements by now. Adding and replacing share one call and
      // differ only in its third argument.
      if (fid == kv_removeGroupElements) obj.RemoveGroupElements(name, set);
      else obj.SetGroupElements(name, set, fid == kv_addGroupElements, false);
      return boolResult(true);
    }
    case kv_makeGroupElementsUnique: return boolResult(obj.MakeGroupElementsUnique(Text(arg(0))));
    case kv_getGroupEnabled: return boolField(&KestrovTools::CacheGroup::GetEnabled);
    case kv_setGroupEnabled:
      return setter([&](const MSTR& n) { obj.SetGroupEnabled(n, IsTrue(arg(1)), true); });
    case kv_getGroupDelay: return floatField(&KestrovTools::CacheGroup::GetDelay);
    case kv_setGroupDelay: return setter([&](const MSTR& n) { obj.SetGroupDelay(n, arg(1).f, true); });
    case kv_getGroupDeleteByAge: return boolField(&KestrovTools::CacheGroup::GetDeleteByAge);
    case kv_setGroupDeleteByAge:
      return setter([&](const MSTR& n) { obj.SetGroupDeleteByAge(n, IsTrue(arg(1)), true); });
    case kv_getGroupDeleteAge: return floatField(&KestrovTools::CacheGroup::GetAge);
    case kv_setGroupDeleteAge: return setter([&](const MSTR& n) { obj.SetGroupDeleteAge(n, arg(1).f, true); });
    case kv_getGroupDeleteByDistance: return boolField(&KestrovTools::CacheGroup::GetDeleteByDistance);
    case kv_setGroupDeleteByDistance:
      return setter([&](const MSTR& n) { obj.SetGroupDeleteByDistance(n, IsTrue(arg(1)), true); });
    case kv_getGroupDeleteDistance: return floatField(&KestrovTools::CacheGroup::GetDistance);
    case kv_setGroupDeleteDistance:
      return setter([&](const MSTR& n) { obj.SetGroupDeleteDistance(n, arg(1).f, true); });
    case kv_getGroupMatID: {
      const KestrovTools::CacheGroup* g = group();
      if (!g) return FPS_FAIL;
      // Scripts count material IDs from 1 and the group stores them from 0, so 1 is added here and
      // taken off again in setGroupMatID.
      result.Load(TYPE_INT, g->GetMatID() + 1);
      return FPS_OK;
    }
    case kv_setGroupMatID: {
      if (!group()) return FPS_FAIL;
      const int id = arg(1).i;
      // Tested in script numbering, before the shift: 1 to 99 is stored as 0 to 98.
      if (id < 1 || id > 99) {
        RaiseRangeError(L"Material ID out of range (1-99)", double(id), 1, 99);
        return FPS_FAIL;
      }
      obj.SetGroupMatID(Text(arg(0)), id - 1, true);
      return boolResult(true);
    }
    case kv_deleteAllGroups: obj.DeleteAllGroups(true); return FPS_OK;
    case kv_explode: {
      INodeTab out;
      // kvCacheNode has no default in the table, so its node field is read only when the argument
      // really holds a node; otherwise null is passed.
      obj.ExplodeToObjects(arg(0).iv, arg(1).t, out, arg(6).type == TYPE_INODE ? arg(6).n : nullptr, IsTrue(arg(2)),
                           IsTrue(arg(3)), arg(4).t, arg(5).f, true);
      std::vector<FPValue> nodes;
      for (INode* n : out) {
        FPValue v;
        v.Load(TYPE_INODE, n);
        nodes.push_back(v);
      }
      // The nodes keep the order in which the object listed them; when none were made the array is
      // empty.
      result = FPValue::Array(std::move(nodes));
      return FPS_OK;
    }
    case kv_reduceKeys: {
      std::vector<Control*> set;
      const FPValue& c = arg(0);
      // An array is gathered completely before any key is reduced, so one unsuitable item stops
      // the call with all controllers untouched. A controller that several items share is reduced
      // once.
      if (c.type == TYPE_VALUE_TAB || IsTabType(c.type)) {
        for (const FPValue& item : c.tab)
          if (!AddReduceTarget(set, item)) return FPS_FAIL;
      } else if (!AddReduceTarget(set, c)) {
        return FPS_FAIL;
      }
      return boolResult(obj.ReduceKeys(set, arg(1).iv, arg(2).t, arg(3).f));
    }
    case kv_debugPrint: PrintOpenCaches(); return FPS_OK;
    // Both version properties are constants and answer without a reader.
    case kv_getVersion: return floatResult(1.02f);
    case kv_getFileVersion: result.Load(TYPE_INT, 3); return FPS_OK;
    case kv_getCacheStart:
    case kv_getCacheEnd:
    case kv_getCacheStepSize:
    case kv_getCacheFrameRate:
    case kv_getCacheNumNodes:
    case kv_getCacheNumSamples: {
      reader = UsableReader(obj);
      // Stays 0 when there is no usable cache, so these properties read as 0 instead of raising an
      // error.
      int v = 0;
      if (reader) {
        // The default branch stands for the sample count. A further label on the outer case list
        // needs its own branch here, or it would return that count.
        switch (fid) {
          case kv_getCacheStart: v = reader->GetInterval().Start(); break;
          case kv_getCacheEnd: v = reader->GetInterval().End(); break;
          case kv_getCacheStepSize: v = reader->GetStep(); break;
          case kv_getCacheFrameRate: v = reader->GetFrameRate(); break;
          case kv_getCacheNumNodes: v = reader->GetNumElements(); break;
          default: v = reader->GetNumSamples(); break;
        }
      }
      // Start and end are returned as times to agree with their types in kProperties; the others,
      // the step in ticks among them, are plain integers.
      if (fid == kv_getCacheStart || fid == kv_getCacheEnd) result = FPValue::Time(v);
      else result.Load(TYPE_INT, v);
      return FPS_OK;
    }
    case kv_getCacheHasVisibility:
    case kv_getCacheHasSpecifiedNormals:
      reader = UsableReader(obj);
      // The null test has to come first, as it keeps both calls from running without a reader.
      return boolResult(reader &&
                        (fid == kv_getCacheHasVisibility ? reader->HasVisibility() : reader->HasSpecifiedNormals()));
    default: return FPS_NO_SUCH_FUNCTION;
  }
}

// Lists every entry of the registry in the script listener: the path, the figures of its reader if
// it has one, then the nodes that use it.
void PrintOpenCaches() {
  WindowStream* out = the_listener->edit_stream;
  for (KestrovTools::CacheEntry* entry : Registry().Entries()) {
    out->printf(L"Cache File : \"%s\"\n", entry->path.c_str());
    if (kvCacheReader* r = entry->GetReader()) {
      // A negative size is raised to 0 before the cast, because as an unsigned number -1 would
      // print as about 18 quintillion bytes.
      out->printf(L"\tFile size        : %s\n", FormatByteSize(uint64_t(std::max<int64_t>(0, r->GetFileSize()))).data());
      out->printf(L"\tMesh size        : %s\n", FormatByteSize(uint64_t(std::max<int64_t>(0, r->GetMeshSize()))).data());
      out->printf(L"\tAnimation size   : %s\n",
                  FormatByteSize(uint64_t(std::max<int64_t>(0, r->GetAnimationSize()))).data());
      out->printf(L"\tNumber of Frames : %i\n", r->GetNumFrames());
      out->printf(L"\tStep Size        : %i ticks\n", r->GetStep());
      out->printf(L"\tFrameRate        : %i FPS\n", r->GetFrameRate());
      out->printf(L"\tObjects          : %i\n\n", r->GetNumElements());
    }
    const int u = entry->NumUsers();
    out->printf(L"\tReferenced by %i node%s%s\n", u, u == 1 ? L"" : L"s", u > 0 ? L" :" : L"");
    for (int i = 0; i < u; ++i) {
      const KestrovTools::PlaybackState* state = entry->GetUser(i);
      // The cast is not checked at run time: whoever registers a playback state must set its owner
      // to a kvCache_obj or to null.
      auto* owner = state ? static_cast<kvCache_obj*>(state->owner) : nullptr;
      if (!owner) {
        out->puts(L"\t\tNULL\n");
        continue;
      }
      const std::vector<INode*> nodes = GetReferencingNodes(owner);
      // The object can still be registered as a user when no node refers to it any more.
      if (nodes.empty()) {
        out->puts(L"\t\tEmpty (possibily deleted)\n");
        continue;
      }
      std::wstring line = L"\t\t";
      // An object shared by instances has several nodes, which are joined on one line, such as
      // $'A', $'B'.
      for (size_t k = 0; k < nodes.size(); ++k) {
        if (k) line += L", ";
        line += kv::WFormat(L"$'%s'", nodes[k]->GetName());
      }
      // The line is passed as an argument, not as the format, so a percent sign in a node name
      // prints as it is.
      out->printf(L"%s\n", line.c_str());
    }
  }
}

// Gives the name the extension .kvc unless it has it in upper or lower case: shot.KVC comes back
// unchanged, while shot.abc becomes shot.abc.kvc.
MSTR RecordFileName(const MSTR& name) {
  const std::wstring& s = name.str();
  // Also keeps the subtraction below from wrapping on short names. The extension alone, four
  // characters, does not count as having one and becomes .kvc.kvc.
  if (s.size() > 4) {
    std::wstring tail = s.substr(s.size() - 4);
    for (wchar_t& c : tail) c = wchar_t(std::towlower(wint_t(c)));
    if (tail == L".kvc") return name;
  }
  return MSTR(s + L".kvc");
}

}  // namespace kvcache
