/*
 * Saves the scene as a chunked table of objects that refer to each other by table index, and loads
 * it in stages. Saving walks the node tree, numbers what it reaches, then writes each object with
 * its class, data and references. Loading first parses the bytes into plain records and checks
 * them, then creates, fills and links the objects apart from the scene, and only then clears the
 * current scene and hangs the new nodes into it. A failure before that last stage leaves the
 * current scene in place.
 */
#include "host/kvhost/scene_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/core/mtl.h"
#include "host/mesh/primitive_objects.h"
#include "host/paramblk2/classdesc2.h"
#include "host/util/file_write.h"

namespace kvhost {
namespace {

// All eight bytes are written and compared, the closing zero included.
constexpr char kMagic[8] = {'K', 'V', 'S', 'C', 'E', 'N', 'E', 0};
// ReadHeader accepts this number alone and refuses a file with any other.
constexpr uint32_t kVersion = 1;
// A table larger than this is damage, not a scene.
constexpr uint32_t kMaxObjects = 1u << 24;
constexpr uint32_t kMaxRefs = 1u << 24;

// These values are stored in files, so changing one makes existing scenes unreadable. CH_OBJECTS
// holds CH_OBJECT entries, each with class, data and references plus a node, stack or block chunk
// where it applies; CH_STACK holds contexts, and these may hold local data.
enum : USHORT {
  CH_HEADER = 0x0001,
  CH_OBJECTS = 0x0010,
  CH_OBJECT = 0x0011,
  CH_CLASS = 0x0012,
  CH_REFS = 0x0013,
  CH_DATA = 0x0014,
  CH_NODE = 0x0015,
  CH_STACK = 0x0016,
  CH_BLOCK = 0x0017,
  CH_CONTEXT = 0x0018,
  CH_LOCALDATA = 0x0019,
};

// ---- saving ----

struct Saver {
  // An object's position here is the number that references to it are saved as. index is the
  // reverse lookup, and the two have to grow together.
  std::vector<ReferenceTarget*> table;
  std::map<ReferenceTarget*, int32_t> index;
  std::string error;

  // Gives -1 for null and also for an object that was not collected, such as a deleted node, so a
  // reference to one loads as empty.
  int32_t Index(ReferenceTarget* t) {
    if (!t) return -1;
    auto it = index.find(t);
    return it == index.end() ? -1 : it->second;
  }

  // Pre-order: an object comes before what it references, so a parameter
  // block's owner is always created first on load.
  void Collect(ReferenceTarget* t) {
    // The object is entered in index before its references are followed. That ends the recursion
    // on loops and lists a shared object once.
    if (!t || index.count(t)) return;
    if (auto* n = dynamic_cast<INode*>(t); n && n->IsNodeDeleted()) return;
    index[t] = int32_t(table.size());
    table.push_back(t);
    for (int i = 0; i < t->NumRefs(); ++i) Collect(t->GetReference(i));
  }

  // Collect follows references only, so the children are walked here. The root itself is not
  // collected from here; WriteNode turns it into parent -1.
  void CollectTree(INode* n) {
    for (int i = 0; i < n->NumberOfChildren(); ++i) {
      Collect(n->GetChildNode(i));
      CollectTree(n->GetChildNode(i));
    }
  }

  // The ids find the class on load. The name serves only for messages, for instance when the class
  // is not loaded.
  void WriteClass(ISave& s, ReferenceTarget* t) {
    s.BeginChunk(CH_CLASS);
    Class_ID cid = t->ClassID();
    s.WriteValue(uint32_t(t->SuperClassID()));
    s.WriteValue(uint32_t(cid.PartA()));
    s.WriteValue(uint32_t(cid.PartB()));
    MSTR name;
    t->GetClassName(name);
    s.WriteWString(name);
    s.EndChunk();
  }

  // ReadNode has to read the same fields in the same order and sizes, since nothing in the chunk
  // labels them.
  void WriteNode(ISave& s, INode* n, INode* root) {
    s.BeginChunk(CH_NODE);
    const INode::Props& p = n->GetProps();
    s.WriteValue(uint32_t(0));  // handles belong to one run of the host: none is saved
    INode* parent = n->GetParentNode();
    s.WriteValue(int32_t(parent == root ? -1 : Index(parent)));
    s.WriteWString(p.name);
    // Points and rotations are written as their bytes in memory, so the file's layout is that of
    // these structs.
    s.Write(&p.offPos, sizeof(Point3));
    s.Write(&p.offRot, sizeof(Quat));
    s.Write(&p.offScale.s, sizeof(Point3));
    s.Write(&p.offScale.q, sizeof(Quat));
    s.WriteValue(uint32_t(p.wire));
    // A node that is hidden and renderable but neither frozen nor inheriting visibility is stored
    // as 1 + 4 = 5.
    uint8_t flags = uint8_t((p.hidden ? 1 : 0) | (p.frozen ? 2 : 0) | (p.renderable ? 4 : 0) | (p.inheritVis ? 8 : 0));
    s.WriteValue(flags);
    s.WriteValue(int32_t(p.cvertMode));
    s.WriteValue(int32_t(p.shadeCVerts));
    s.WriteValue(int32_t(p.vcType));
    s.EndChunk();
  }

  void WriteStack(ISave& s, IDerivedObject* d) {
    s.BeginChunk(CH_STACK);
    int n = d->NumModifiers();
    s.WriteValue(uint32_t(n));
    for (int i = n - 1; i >= 0; --i) {  // bottom first, like the references
      ModContext* mc = d->GetModContext(i);
      s.BeginChunk(CH_CONTEXT);
      // Bit 1 announces a matrix and bit 2 a box, so the reader knows which of them follow. A
      // missing context still gets a chunk, with has 0, because the reader compares the number of
      // chunks with the count.
      uint8_t has = uint8_t((mc && mc->tm ? 1 : 0) | (mc && mc->box ? 2 : 0));
      s.WriteValue(has);
      if (has & 1) s.Write(mc->tm, sizeof(Matrix3));
      if (has & 2) s.Write(mc->box, sizeof(Box3));
      // Only the modifier knows the format of its local data, so it writes that itself, in a chunk
      // of its own.
      if (mc && mc->localData && d->GetModifier(i)) {
        s.BeginChunk(CH_LOCALDATA);
        d->GetModifier(i)->SaveLocalData(&s, mc->localData);
        s.EndChunk();
      }
      s.EndChunk();
    }
    s.EndChunk();
  }

  // Stores what Builder needs to make the block again: the owner's table index, whose class has
  // the descriptor, and the block's ID within that class.
  void WriteBlock(ISave& s, IParamBlock2* pb) {
    s.BeginChunk(CH_BLOCK);
    ReferenceTarget* owner = dynamic_cast<ReferenceTarget*>(pb->GetOwner());
    s.WriteValue(int32_t(Index(owner)));
    s.WriteValue(int16_t(pb->ID()));
    s.EndChunk();
  }

  bool Write(ISave& s) {
    Interface* ip = GetCOREInterface();
    // The table must be complete before the first object is written, because a reference may point
    // to a later entry.
    CollectTree(ip->GetRootNode());
    s.BeginChunk(CH_HEADER);
    s.Write(kMagic, sizeof kMagic);
    s.WriteValue(kVersion);
    s.WriteValue(int32_t(GetFrameRate()));
    s.WriteValue(int32_t(ip->GetTime()));
    s.WriteValue(int32_t(ip->GetAnimRange().Start()));
    s.WriteValue(int32_t(ip->GetAnimRange().End()));
    int unitType;
    float unitScale;
    ip->GetMasterUnitInfo(&unitType, &unitScale);
    s.WriteValue(int32_t(unitType));
    s.WriteValue(unitScale);
    s.EndChunk();

    s.BeginChunk(CH_OBJECTS);
    s.WriteValue(uint32_t(table.size()));
    for (ReferenceTarget* t : table) {
      s.BeginChunk(CH_OBJECT);
      WriteClass(s, t);
      if (auto* pb = dynamic_cast<IParamBlock2*>(t)) WriteBlock(s, pb);
      if (auto* n = dynamic_cast<INode*>(t)) WriteNode(s, n, ip->GetRootNode());
      if (auto* d = dynamic_cast<IDerivedObject*>(t)) WriteStack(s, d);
      // The object's own data gets a separate chunk, so the chunk ids it chooses cannot be
      // confused with the ones used here.
      s.BeginChunk(CH_DATA);
      // Returns with chunks still open; SaveSceneBytes then drops the stream without taking its
      // bytes.
      if (t->Save(&s) != IO_OK) {
        MSTR name;
        t->GetClassName(name);
        error = "saving " + name.ToUTF8() + " failed";
        return false;
      }
      s.EndChunk();
      s.BeginChunk(CH_REFS);
      s.WriteValue(uint32_t(t->NumRefs()));
      // The position in this list is the reference slot, so empty slots are written too, as -1.
      for (int i = 0; i < t->NumRefs(); ++i) s.WriteValue(Index(t->GetReference(i)));
      s.EndChunk();
      s.EndChunk();
    }
    s.EndChunk();
    return true;
  }
};

// ---- loading ----

struct NodeRecord {
  uint32_t handle = 0;  // written as 0 and not used: loaded nodes get new handles
  // A table index, or -1 for a node at the top level.
  int32_t parent = -1;
  INode::Props props;
};

// tm and box hold file data only when their bit in has is set, with the bits WriteStack uses.
struct ContextRecord {
  uint8_t has = 0;
  Matrix3 tm;
  Box3 box;
  std::vector<uint8_t> localData;  // the chunk's payload, replayed into LoadLocalData
  bool hasLocal = false;
};

// One table entry as plain data. cd does not come from the file: Check fills it from the class
// directory, and it stays null for parameter blocks.
struct ObjectRecord {
  SClass_ID super = 0;
  Class_ID cid;
  std::string className;
  ClassDesc* cd = nullptr;
  bool isBlock = false;
  int32_t blockOwner = -1;
  BlockID blockID = 0;
  bool isNode = false;
  NodeRecord node;
  bool isStack = false;
  std::vector<ContextRecord> contexts;
  std::vector<uint8_t> data;  // the object's own chunks (CH_DATA payload)
  std::vector<int32_t> refs;
};

// Holds no live objects, so a file refused while reading leaves nothing in the host to undo.
struct SceneRecord {
  int32_t fps = 30, time = 0, rangeStart = 0, rangeEnd = 0, unitType = 0;
  float unitScale = 1.f;
  std::vector<ObjectRecord> objects;
};

std::string HexId(const Class_ID& c, SClass_ID super) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Class_ID(0x%08lx, 0x%08lx), superclass 0x%lx", c.PartA(), c.PartB(), super);
  return buf;
}

// Copies the rest of the current chunk into bytes, wrapped so that the
// object reads it as its own top level.
bool TakeRest(ILoad& l, std::vector<uint8_t>& bytes) {
  uint64_t n = l.Remaining();
  // Read takes a 32-bit count, so a larger payload is refused and not cut short.
  if (n > 0xffffffffu) return false;
  bytes.resize(size_t(n));
  // An empty payload counts as success without a read, since data() of an empty vector may be
  // null.
  return n == 0 || l.Read(bytes.data(), ULONG(n)) == IO_OK;
}

bool HasLoop(const SceneRecord& s);

// Parses the chunk tree into a SceneRecord and checks it as a whole, so that Builder can use the
// indices without testing them again.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& d) : l_(d) {}
  std::string error;

  bool Read(SceneRecord& scene) {
    bool header = false, objects = false;
    IOResult r;
    while ((r = l_.OpenChunk()) == IO_OK) {
      if (l_.CurChunkID() == CH_HEADER) {
        if (!ReadHeader(scene)) return false;
        header = true;
      } else if (l_.CurChunkID() == CH_OBJECTS) {
        // The header has to come first: it carries the magic bytes and the version, which decide
        // whether the object table can be read at all.
        if (!header) return Fail("the scene header is missing");
        if (!ReadObjects(scene)) return false;
        objects = true;
      }
      // Chunks with an id not handled above are passed over by closing them.
      if (l_.CloseChunk() != IO_OK) return Fail("damaged chunk");
    }
    // IO_END is the normal end of the chunks; any other result means the data broke off or is
    // malformed.
    if (r != IO_END) return Fail("damaged file (" + l_.Error() + ")");
    if (!header) return Fail("not a scene file");
    if (!objects) return Fail("the object table is missing");
    // Has to run before HasLoop, which uses the references as indices without a range test.
    if (!Check(scene)) return false;
    if (HasLoop(scene)) return Fail("the scene's references form a loop");
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    // Keeps the first reason, which is the one closest to the cause, when callers further up fail
    // as well.
    if (error.empty()) error = why;
    return false;
  }

  // Calls are chained with &&, which reads strictly from left to right and stops at the first
  // value that cannot be read.
  template <typename T>
  bool Get(T& v) { return l_.ReadValue(v) == IO_OK; }

  bool ReadHeader(SceneRecord& s) {
    char magic[8];
    uint32_t version = 0;
    if (l_.Read(magic, sizeof magic) != IO_OK || std::memcmp(magic, kMagic, sizeof magic) != 0)
      return Fail("not a scene file");
    // The version is judged before the remaining fields, so a header of unknown layout is not
    // interpreted.
    if (!Get(version)) return Fail("damaged header");
    if (version != kVersion) return Fail("unsupported scene file version " + std::to_string(version));
    if (!Get(s.fps) || !Get(s.time) || !Get(s.rangeStart) || !Get(s.rangeEnd) || !Get(s.unitType) || !Get(s.unitScale))
      return Fail("damaged header");
    // A frame is at least one tick.
    if (s.fps < 1 || s.fps > TIME_TICKSPERSEC)
      return Fail("the scene's frame rate " + std::to_string(s.fps) + " is not 1 to " +
                  std::to_string(TIME_TICKSPERSEC) + " frames per second");
    return true;
  }

  bool ReadObjects(SceneRecord& s) {
    uint32_t n = 0;
    if (!Get(n)) return Fail("damaged object table");
    // Each object takes at least one chunk header: a count the data cannot
    // hold is damage.
    if (n > kMaxObjects || uint64_t(n) * 10 > l_.Remaining()) return Fail("damaged object table");
    // Comes after the limit above, so a damaged count cannot ask for a huge allocation: with 50
    // bytes left, at most 5 objects are accepted.
    s.objects.reserve(n);
    IOResult r;
    while ((r = l_.OpenChunk()) == IO_OK) {
      if (l_.CurChunkID() == CH_OBJECT) {
        s.objects.emplace_back();
        if (!ReadObject(s.objects.back())) return false;
      }
      if (l_.CloseChunk() != IO_OK) return Fail("damaged chunk");
    }
    if (r != IO_END) return Fail("damaged object table (" + l_.Error() + ")");
    // Catches an entry too few as well as one too many, either of which would leave the saved
    // indices pointing at the wrong objects.
    if (s.objects.size() != n) return Fail("object table count does not match its entries");
    return true;
  }

  // The chunks of an entry may come in any order. Only the class chunk is required; a missing one
  // of the others leaves that part at its default.
  bool ReadObject(ObjectRecord& o) {
    IOResult r;
    bool hasClass = false;
    while ((r = l_.OpenChunk()) == IO_OK) {
      bool ok = true;
      switch (l_.CurChunkID()) {
        case CH_CLASS: {
          uint32_t super = 0, a = 0, b = 0;
          MSTR name;
          ok = Get(super) && Get(a) && Get(b) && l_.ReadWStringChunk(name) == IO_OK;
          o.super = super;
          o.cid = Class_ID(a, b);
          o.className = name.ToUTF8();
          hasClass = ok;
          break;
        }
        case CH_BLOCK: {
          int16_t id = 0;
          ok = Get(o.blockOwner) && Get(id);
          o.blockID = id;
          // Marks the entry as made by CreateParameterBlock2 and not by a class from the
          // directory.
          o.isBlock = true;
          break;
        }
        case CH_NODE: ok = ReadNode(o); break;
        case CH_STACK: ok = ReadStack(o); break;
        case CH_DATA: ok = TakeRest(l_, o.data); break;
        case CH_REFS: {
          uint32_t n = 0;
          // The count is held against the bytes left before the list is sized, at four bytes per
          // reference: 40 bytes admit at most 10.
          ok = Get(n) && n <= kMaxRefs && uint64_t(n) * 4 <= l_.Remaining();
          if (ok) {
            o.refs.resize(n);
            // Once a read has failed, ok stays false and no further values are read.
            for (int32_t& x : o.refs) ok = ok && Get(x);
          }
          break;
        }
        default: break;
      }
      if (!ok) return Fail("damaged object entry");
      if (l_.CloseChunk() != IO_OK) return Fail("damaged chunk");
    }
    if (r != IO_END) return Fail("damaged object entry (" + l_.Error() + ")");
    if (!hasClass) return Fail("an object entry has no class");
    return true;
  }

  // Fields are copied into the record even when a read failed; the caller then refuses the whole
  // file, so they are not used.
  bool ReadNode(ObjectRecord& o) {
    o.isNode = true;
    NodeRecord& n = o.node;
    uint32_t wire = 0;
    uint8_t flags = 0;
    int32_t cv = 0, sh = 0, vc = 0;
    // The order of this chain is the order in which WriteNode writes.
    bool ok = Get(n.handle) && Get(n.parent) && l_.ReadWStringChunk(n.props.name) == IO_OK &&
              l_.Read(&n.props.offPos, sizeof(Point3)) == IO_OK && l_.Read(&n.props.offRot, sizeof(Quat)) == IO_OK &&
              l_.Read(&n.props.offScale.s, sizeof(Point3)) == IO_OK &&
              l_.Read(&n.props.offScale.q, sizeof(Quat)) == IO_OK && Get(wire) && Get(flags) && Get(cv) && Get(sh) &&
              Get(vc);
    n.props.wire = wire;
    // The bits are those packed by WriteNode: 5 means hidden and renderable.
    n.props.hidden = flags & 1;
    n.props.frozen = flags & 2;
    n.props.renderable = flags & 4;
    n.props.inheritVis = flags & 8;
    n.props.cvertMode = cv;
    n.props.shadeCVerts = sh;
    n.props.vcType = vc;
    return ok;
  }

  // Fills contexts in file order, bottom modifier first. Link relies on that order to find the
  // modifier each one belongs to.
  bool ReadStack(ObjectRecord& o) {
    o.isStack = true;
    uint32_t n = 0;
    if (!Get(n) || uint64_t(n) * 10 > l_.Remaining()) return false;
    IOResult r;
    while ((r = l_.OpenChunk()) == IO_OK) {
      if (l_.CurChunkID() == CH_CONTEXT) {
        ContextRecord c;
        // The flags, matrix and box stand directly in the chunk, ahead of any nested one, so they
        // are read before the chunk loop starts.
        if (!Get(c.has)) return false;
        if ((c.has & 1) && l_.Read(&c.tm, sizeof(Matrix3)) != IO_OK) return false;
        if ((c.has & 2) && l_.Read(&c.box, sizeof(Box3)) != IO_OK) return false;
        IOResult rr;
        while ((rr = l_.OpenChunk()) == IO_OK) {
          if (l_.CurChunkID() == CH_LOCALDATA) {
            c.hasLocal = true;
            if (!TakeRest(l_, c.localData)) return false;
          }
          if (l_.CloseChunk() != IO_OK) return false;
        }
        if (rr != IO_END) return false;
        o.contexts.push_back(std::move(c));
      }
      if (l_.CloseChunk() != IO_OK) return false;
    }
    // The contexts found must match the stored count, as Link works out modifier positions from
    // their number.
    return r == IO_END && o.contexts.size() == n;
  }

  // Looks up the class of each entry and tests all indices against the table.
  bool Check(SceneRecord& s) {
    ClassDirectory& dir = ClassDirectory::Instance();
    int32_t count = int32_t(s.objects.size());
    for (int32_t i = 0; i < count; ++i) {
      ObjectRecord& o = s.objects[size_t(i)];
      if (!o.isBlock) {
        o.cd = dir.Find(o.super, o.cid);
        if (!o.cd)
          return Fail("the scene uses a class that is not loaded: " + HexId(o.cid, o.super) +
                      (o.className.empty() ? "" : " (\"" + o.className + "\")"));
      } else if (o.blockOwner < 0 || o.blockOwner >= i) {
        // The owner must stand earlier in the table, because Builder creates the objects in table
        // order and passes the owner to the new block. Saver's pre-order walk provides this.
        return Fail("a parameter block has no owner");
      }
      for (int32_t r : o.refs)
        if (r < -1 || r >= count) return Fail("a reference points outside the object table");
      // LoadSceneBytes casts the parent to INode without a test, so it has to be a node entry.
      // Only a node that is its own parent is refused here; longer parent loops are dealt with
      // after linking.
      if (o.isNode && o.node.parent != -1 &&
          (o.node.parent < 0 || o.node.parent >= count || !s.objects[size_t(o.node.parent)].isNode ||
           o.node.parent == i))
        return Fail("a node's parent is not a node");
    }
    return true;
  }

  ILoad l_;
};

// True when references loop without passing through a node. Loops through
// a node are normal (an object's block may name the object's own node; the
// scene breaks them when it deletes the node); the host makes no others, so
// a file with one is damaged, and loading it would leave objects nothing
// could free.
bool HasLoop(const SceneRecord& s) {
  std::vector<uint8_t> state(s.objects.size(), 0);  // 0 new, 1 on the path, 2 done
  // Pairs an object with the position of its next reference to follow. Keeping the path here and
  // not in recursive calls means a long chain cannot exhaust the call stack.
  std::vector<std::pair<size_t, size_t>> stack;
  for (size_t start = 0; start < s.objects.size(); ++start) {
    if (state[start]) continue;
    stack.push_back({start, 0});
    state[start] = 1;
    while (!stack.empty()) {
      // Both names refer into the stack and go stale at the push_back below, so next is advanced
      // before it and neither is used after it.
      auto& [o, next] = stack.back();
      const auto& refs = s.objects[o].refs;
      if (next == refs.size()) {
        state[o] = 2;
        stack.pop_back();
        continue;
      }
      int32_t r = refs[next++];
      // A node is not entered through a reference, which cuts the loops that run through one. Each
      // node still gets a walk of its own from the outer loop.
      if (r < 0 || s.objects[size_t(r)].isNode) continue;
      // Meeting an object still on the path closes a loop: if 0 refers to 1 and 1 back to 0, the
      // walk from 0 finds state 1 at 0. An object in state 2 is merely shared.
      if (state[size_t(r)] == 1) return true;
      if (state[size_t(r)] == 0) {
        state[size_t(r)] = 1;
        stack.push_back({size_t(r), 0});
      }
    }
  }
  return false;
}

// Builds the objects of a checked record, detached from the scene. On
// failure everything built is freed again.
class Builder {
 public:
  std::string error;
  // Runs parallel to SceneRecord::objects, with null for entries not created yet. LoadSceneBytes
  // takes the nodes from here.
  std::vector<ReferenceTarget*> objs;

  // Unless Commit was called, whatever was built is released, so a failing caller can simply
  // return.
  ~Builder() {
    if (!done_) Discard();
  }

  // Each stage covers the whole table before the next begins, since Link may connect an object to
  // one further down. Nothing returns between the suspend and resume calls, so they stay paired.
  bool Build(SceneRecord& s) {
    objs.assign(s.objects.size(), nullptr);
    theHold.Suspend();  // loading is not an edit
    DisableRefMsgs();
    bool ok = Create(s) && LoadData(s) && Link(s);
    if (ok) RunPostLoad();
    postLoad_.clear();  // a failed load runs none of them
    EnableRefMsgs();
    theHold.Resume();
    return ok;
  }

  // To be called once the nodes hang in the scene: from then on the objects are kept alive by
  // their references and no longer by the pins.
  void Commit() { done_ = true; for (ReferenceTarget* t : objs) if (t) t->Unpin(); }

 private:
  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  bool Create(SceneRecord& s) {
    for (size_t i = 0; i < s.objects.size(); ++i) {
      ObjectRecord& o = s.objects[i];
      ReferenceTarget* t = nullptr;
      if (o.isBlock) {
        // Already created, because Check demands an owner index below the block's own.
        auto* owner = objs[size_t(o.blockOwner)];
        // Gives null when the owner is itself a block, whose cd is null, or when its class is not
        // a ClassDesc2; both end in the failure below.
        auto* cd2 = dynamic_cast<ClassDesc2*>(s.objects[size_t(o.blockOwner)].cd);
        ParamBlockDesc2* pbd = cd2 ? cd2->GetParamBlockDescByID(o.blockID) : nullptr;
        if (!pbd) return Fail("a parameter block's descriptor is missing from its class");
        t = CreateParameterBlock2(pbd, owner);
      } else {
        void* made = o.cd->Create(TRUE);
        // Classes hand back their object as its first base, as the host expects.
        t = made ? dynamic_cast<ReferenceTarget*>(static_cast<Animatable*>(made)) : nullptr;
        if (!t) return Fail("class " + o.className + " did not create an object");
      }
      t->Pin();  // nothing built here is freed by reference counting until the load is done
      objs[i] = t;
    }
    return true;
  }

  // Restores each object's own state. References are still missing at this point, so Load cannot
  // count on them.
  bool LoadData(SceneRecord& s) {
    for (size_t i = 0; i < s.objects.size(); ++i) {
      ObjectRecord& o = s.objects[i];
      ReferenceTarget* t = objs[i];
      // An entry without a node chunk whose class nevertheless makes a node would leave the record
      // and the object in disagreement. Later steps decide by isNode and isStack alone and cast
      // without a test.
      if (!o.isNode && dynamic_cast<INode*>(t)) return Fail("a node entry is damaged");
      if (!o.isStack && dynamic_cast<IDerivedObject*>(t)) return Fail("a modifier stack entry is damaged");
      if (o.isNode) {
        auto* n = dynamic_cast<INode*>(t);
        if (!n) return Fail("a node entry did not create a node");
        n->SetProps(o.node.props);
      }
      if (o.isStack) {
        auto* d = dynamic_cast<IDerivedObject*>(t);
        if (!d) return Fail("a stack entry did not create a derived object");
        std::vector<ModContext*> mcs;
        for (ContextRecord& c : o.contexts)
          mcs.push_back(new ModContext((c.has & 1) ? new Matrix3(c.tm) : nullptr, (c.has & 2) ? new Box3(c.box) : nullptr,
                                       nullptr));
        // The contexts go in without local data, because the modifiers that have to read it are
        // not linked yet.
        d->SetLoadedContexts(std::move(mcs));
      }
      ILoad l(o.data);
      const IOResult r = t->Load(&l);
      // The callbacks are taken out before the loader goes out of scope, and wait until all
      // references are set.
      for (auto& cb : l.TakePostLoadCallbacks()) postLoad_.push_back(std::move(cb));
      if (r != IO_OK) {
        MSTR name;
        t->GetClassName(name);
        return Fail("the data of " + name.ToUTF8() + " is damaged" + (l.Error().empty() ? "" : " (" + l.Error() + ")"));
      }
    }
    return true;
  }

  // Sets the references by table index, then restores what depends on them: modifier data, owner
  // nodes and the check of primitive sizes.
  bool Link(SceneRecord& s) {
    for (size_t i = 0; i < s.objects.size(); ++i) {
      ObjectRecord& o = s.objects[i];
      ReferenceTarget* t = objs[i];
      MSTR name;
      t->GetClassName(name);
      // A file saved by another build of the class may hold another number
      // of references; the class says whether it takes them and where each
      // goes (the slots it does not fill keep what the class made).
      const int have = t->NumRefs();
      if (int(o.refs.size()) != have) {
        std::string why;
        if (!t->TakesSavedReferences(int(o.refs.size()), &why))
          return Fail(why.empty() ? "an object's references do not match its class" : why);
      }
      // Tracks the slots already used, so that two saved references cannot be mapped onto the same
      // one.
      std::vector<char> filled(size_t(have), 0);
      for (size_t r = 0; r < o.refs.size(); ++r) {
        ReferenceTarget* target = o.refs[r] >= 0 ? objs[size_t(o.refs[r])] : nullptr;
        // With equal counts the slots match one to one; otherwise the class maps each saved number
        // to its present slot, or to a negative one if it has none.
        const int slot = int(o.refs.size()) == have ? int(r) : t->RemapRefOnLoad(int(r));
        if (slot < 0 && !target) continue;  // a slot this build no longer has, empty in the file
        if (slot < 0 || slot >= have || filled[size_t(slot)])
          return Fail("reference " + std::to_string(r) + " of " + name.ToUTF8() + " has no place in its class");
        filled[size_t(slot)] = 1;
        // Each class casts its references to their kinds: a file that points
        // one at another kind of object, or leaves a needed one empty, is
        // refused rather than loaded to crash later.
        if (!t->AcceptsReference(slot, target) || t->ReplaceReference(slot, target, TRUE) != REF_SUCCEED)
          return Fail("reference " + std::to_string(slot) + " of " + name.ToUTF8() +
                      (target ? " has the wrong kind of object" : " is missing"));
      }
      // Covers the slots the file said nothing about: one that is still empty passes only if the
      // class accepts it empty.
      for (int slot = 0; slot < have; ++slot)
        if (!filled[size_t(slot)] && !t->GetReference(slot) && !t->AcceptsReference(slot, nullptr))
          return Fail("reference " + std::to_string(slot) + " of " + name.ToUTF8() + " is missing");
      if (o.isStack) {
        // No test is needed, as LoadData has confirmed that a stack entry made a derived object.
        auto* d = static_cast<IDerivedObject*>(t);
        for (size_t k = 0; k < o.contexts.size(); ++k) {
          ContextRecord& c = o.contexts[k];
          // The file lists contexts bottom first while modifiers are numbered from the top: of
          // three contexts, number 0 belongs to modifier 2.
          Modifier* mod = d->GetModifier(int(o.contexts.size() - 1 - k));
          if (!c.hasLocal || !mod) continue;
          ILoad l(c.localData);
          LocalModData* ld = nullptr;
          if (mod->LoadLocalData(&l, &ld) != IO_OK) {
            // LoadLocalData may have set ld before it failed, so it is deleted here; deleting null
            // does nothing.
            delete ld;
            return Fail("a modifier's context data is damaged");
          }
          d->GetModContext(int(o.contexts.size() - 1 - k))->localData = ld;
        }
      }
    }
    // Needs a second pass, because a node's object and a primitive's parameters can be examined
    // only after the references of all objects are in place.
    for (size_t i = 0; i < s.objects.size(); ++i) {
      if (auto* n = dynamic_cast<INode*>(objs[i]))
        if (auto* d = dynamic_cast<IDerivedObject*>(n->GetObjectRef())) d->SetOwnerNode(n);
      // The host's primitives say when their counts ask for a mesh over the budget.
      std::wstring why;
      if (auto* p = dynamic_cast<PrimitiveObject*>(objs[i]); p && !p->WithinFaceBudget(s.time, &why))
        return Fail(kv::ToUTF8(why));
    }
    return true;
  }

  // The order of the three passes matters. The pins keep each object alive while the references
  // between them are dropped, so the pointers in objs stay valid until the last loop lets go of
  // them.
  void Discard() {
    for (ReferenceTarget* t : objs)
      if (t) t->SetRefRoot(false);
    for (ReferenceTarget* t : objs)
      if (t) t->DeleteAllRefsFromMe();
    for (ReferenceTarget* t : objs)
      if (t) t->Unpin();
    objs.clear();
  }

  // The objects' post-load work, once every reference is set: by priority,
  // in order of registration within one.
  void RunPostLoad() {
    std::stable_sort(postLoad_.begin(), postLoad_.end(),
                     [](const auto& a, const auto& b) { return a->Priority() < b->Priority(); });
    // The saved data has been consumed by now, so the callbacks get a loader without content.
    ILoad none({});
    for (auto& cb : postLoad_) cb->proc(&none);
  }

  // Set by Commit alone; it tells the destructor that the scene has taken over the objects.
  bool done_ = false;
  std::vector<std::unique_ptr<PostLoadCallback>> postLoad_;
};

}  // namespace

// out is assigned only after the whole scene was written, so a failure leaves the caller's bytes
// as they were.
bool SaveSceneBytes(std::vector<uint8_t>& out, std::string& error) {
  RegisterCoreClasses();
  ISave s;
  Saver saver;
  if (!saver.Write(s)) {
    error = saver.error;
    return false;
  }
  out = s.Bytes();
  return true;
}

bool LoadSceneBytes(const std::vector<uint8_t>& data, std::string& error) {
  // Must come before reading, because Check looks up each class in the directory.
  RegisterCoreClasses();
  SceneRecord scene;
  Reader reader(data);
  if (!reader.Read(scene)) {
    error = reader.error;
    return false;
  }
  Builder builder;
  // On failure the builder's destructor frees the partly built objects when this function returns.
  if (!builder.Build(scene)) {
    error = builder.error;
    return false;
  }
  Interface* ip = GetCOREInterface();
  // Only a file that read and built whole replaces the scene.
  BroadcastNotification(NOTIFY_FILE_PRE_OPEN);
  // The old scene goes here, and nothing after this point returns failure.
  ip->ClearScene();
  SetFrameRate(scene.fps);
  ip->SetMasterUnitInfo(scene.unitType, scene.unitScale);
  ip->SetAnimRange(Interval(scene.rangeStart, scene.rangeEnd));
  ip->SetTime(scene.time, FALSE);
  INode* root = ip->GetRootNode();
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    if (!scene.objects[i].isNode) continue;
    // The cast relies on LoadData having confirmed that the object of a node entry is a node.
    auto* n = static_cast<INode*>(builder.objs[i]);
    int32_t p = scene.objects[i].node.parent;
    INode* parent = p >= 0 ? static_cast<INode*>(builder.objs[size_t(p)]) : root;
    // Works whichever of the two comes first in the table, since all nodes already exist.
    parent->LinkChild(n);
    // A handle from the file could already have named another node of
    // this run: loaded nodes are numbered afresh.
    n->SetHandle(ip->NextHandle());
  }
  // A node whose parent chain loops was never reached from the root: it
  // is put at the top level rather than lost.
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    if (!scene.objects[i].isNode) continue;
    auto* n = static_cast<INode*>(builder.objs[i]);
    INode* up = n;
    // Bounds the walk, which would otherwise circle for ever. If A and B are each other's parent,
    // the walk from A stops after a few steps without meeting the root and A is put at the top
    // level; the walk from B then reaches the root through A.
    int steps = 0;
    while (up && up != root && steps++ <= int(scene.objects.size())) up = up->GetParentNode();
    if (up != root) root->LinkChild(n);
  }
  // The nodes have parents in the scene by now, so dropping the pins does not free them.
  builder.Commit();
  // Reference messages were off while the objects were built, so dependents are told once, with
  // everything in place.
  for (INode* n : ip->AllNodes()) n->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  BroadcastNotification(NOTIFY_FILE_POST_OPEN);
  return true;
}

// The whole scene is turned into bytes first, so an object that fails to save is noticed before
// the disk is touched.
bool SaveScene(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!SaveSceneBytes(bytes, error)) return false;
  // Written beside the old file and renamed over it: a failed save keeps it.
  std::string why;
  if (kv::WriteWholeFile(path, bytes.data(), bytes.size(), &why)) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

bool LoadScene(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  // A file that cannot be read ends here, before the present scene is affected.
  if (!ILoad::LoadFromFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  return LoadSceneBytes(bytes, error);
}

}  // namespace kvhost
