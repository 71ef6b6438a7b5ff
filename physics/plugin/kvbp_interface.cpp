/*
 * Publishes the physics functions to the host's scripting layer and carries out the calls that
 * come back. A constant table holds the ids, script names, result types and arguments; the
 * constructor turns it into descriptor entries, and _dispatch_fn later receives an id with the
 * argument values and runs the matching worker. Table and switch are tied by id alone, so a new
 * function needs an entry in both, with the same argument positions and types. Args reads the
 * incoming values, and the Result overloads store the answers.
 */
#include "physics/plugin/kvbp_interface.h"

#include "physics/plugin/body_creation.h"
#include "physics/plugin/describe.h"
#include "physics/plugin/extension_state.h"
#include "physics/plugin/kvbp_functions.h"
#include "physics/plugin/simulation.h"

namespace kvbp {
namespace {

// One script argument; its position in FunctionDef::args is the index by which the dispatcher
// reads it.
struct ArgDef {
  const MCHAR* name;
  int type;
};
// One row of the table. The id is what the host hands back to _dispatch_fn, and nargs says how
// many leading entries of args are real; the rest are zeroed. Three slots fit the longest
// signatures, addrigidbody and simulate, so a function with four arguments needs a larger array
// and another case in Append.
struct FunctionDef {
  int id;
  const MCHAR* name;
  int result;
  int nargs;
  ArgDef args[3];
};

// In the order the functions are appended to the descriptor.
constexpr FunctionDef kFunctions[kNumKvbpFunctions] = {
    {0, L"test", TYPE_VOID, 0, {}},
    {1, L"describeme", TYPE_VOID, 0, {}},
    {2, L"addrigidbody", TYPE_VOID, 3, {{L"node", TYPE_INODE}, {L"rbType", TYPE_STRING}, {L"shType", TYPE_STRING}}},
    {3, L"simulate", TYPE_VOID, 3, {{L"val", TYPE_FLOAT}, {L"pass", TYPE_INT}, {L"numPass", TYPE_INT}}},
    {4, L"setmaxsimulationsubSteps", TYPE_VOID, 1, {{L"count", TYPE_INT}}},
    {5, L"setlinearvelocity", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_POINT3}}},
    {6, L"setangularvelocity", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_POINT3}}},
    {9, L"setmass", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_FLOAT}}},
    {10, L"getmass", TYPE_FLOAT, 1, {{L"node", TYPE_INODE}}},
    {11, L"setgravity", TYPE_VOID, 1, {{L"val", TYPE_POINT3}}},
    {12, L"getgravity", TYPE_POINT3, 0, {}},
    {13, L"setnodegravity", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_POINT3}}},
    {14, L"removeall", TYPE_VOID, 0, {}},
    {15, L"getglobalposition", TYPE_POINT3, 1, {{L"node", TYPE_INODE}}},
    {7, L"getlinearvelocity", TYPE_POINT3, 1, {{L"node", TYPE_INODE}}},
    {8, L"getangularvelocity", TYPE_POINT3, 1, {{L"node", TYPE_INODE}}},
    {16, L"removerigidbody", TYPE_VOID, 1, {{L"node", TYPE_INODE}}},
    {17, L"whoisyourdaddy", TYPE_VOID, 0, {}},
    {26, L"setscalefactor", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {25, L"setHACDcompacityweight", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {18, L"setHACDvolumeweight", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {19, L"setHACDnclusters", TYPE_VOID, 1, {{L"val", TYPE_INT}}},
    {20, L"setHACDnverticesPerCH", TYPE_VOID, 1, {{L"val", TYPE_INT}}},
    {21, L"setHACDconcavity", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {22, L"setHACDaddextradistPoints", TYPE_VOID, 1, {{L"val", TYPE_BOOL}}},
    {23, L"setHACDaddneighboursdistPoints", TYPE_VOID, 1, {{L"val", TYPE_BOOL}}},
    {24, L"setHACDaddFacespoints", TYPE_VOID, 1, {{L"val", TYPE_BOOL}}},
    {27, L"setmargin", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {28, L"setrestitution", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_FLOAT}}},
    {29, L"setfriction", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_FLOAT}}},
    {30, L"sethitfraction", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_FLOAT}}},
    {31, L"setrollingfriction", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_FLOAT}}},
    {32, L"getrestitution", TYPE_FLOAT, 1, {{L"node", TYPE_INODE}}},
    {33, L"getfriction", TYPE_FLOAT, 1, {{L"node", TYPE_INODE}}},
    {34, L"gethitfraction", TYPE_FLOAT, 1, {{L"node", TYPE_INODE}}},
    {35, L"getrollingfriction", TYPE_FLOAT, 1, {{L"node", TYPE_INODE}}},
    {36, L"getcontactscount", TYPE_INT, 0, {}},
    {37, L"getcontactforce", TYPE_FLOAT, 1, {{L"index", TYPE_INT}}},
    {38, L"getcontactpoint", TYPE_POINT3, 1, {{L"index", TYPE_INT}}},
    {39, L"getcontactnode0", TYPE_INODE, 1, {{L"index", TYPE_INT}}},
    {40, L"getcontactnode1", TYPE_INODE, 1, {{L"index", TYPE_INT}}},
    {41, L"setasdynamic", TYPE_VOID, 1, {{L"node", TYPE_INODE}}},
    {42, L"setsolveriterations", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {43, L"getsolveriterations", TYPE_FLOAT, 0, {}},
    {44, L"setaskinematic", TYPE_VOID, 1, {{L"node", TYPE_INODE}}},
    {45, L"setasstatic", TYPE_VOID, 1, {{L"node", TYPE_INODE}}},
    {46, L"setcontactfilter", TYPE_VOID, 1, {{L"val", TYPE_FLOAT}}},
    {47, L"getcontactfilter", TYPE_FLOAT, 0, {}},
    {48, L"setdensity", TYPE_VOID, 2, {{L"node", TYPE_INODE}, {L"val", TYPE_FLOAT}}},
    {49, L"getdensity", TYPE_FLOAT, 1, {{L"index", TYPE_INODE}}},
    {50, L"getvolume", TYPE_FLOAT, 1, {{L"index", TYPE_INODE}}},
    {51, L"getnodegravity", TYPE_POINT3, 1, {{L"index", TYPE_INODE}}},
    {52, L"setsleep", TYPE_VOID, 1, {{L"node", TYPE_INODE}}},
    {53, L"getpluginbuild", TYPE_FLOAT, 0, {}},
};

// The length of an AppendFunction call varies with the argument count, so each count is written
// out instead of looped. After the count come three values per argument: name, zero and type code.
// For getmass that is a count of 1 and one such triple, for setmass 2 and two triples.
void Append(FPInterfaceDesc& desc, const FunctionDef& f) {
  const ArgDef* a = f.args;
  switch (f.nargs) {
    case 0: desc.AppendFunction(f.id, f.name, 0, f.result, 0, 0); break;
    case 1: desc.AppendFunction(f.id, f.name, 0, f.result, 0, 1, a[0].name, 0, a[0].type); break;
    case 2:
      desc.AppendFunction(f.id, f.name, 0, f.result, 0, 2, a[0].name, 0, a[0].type, a[1].name, 0, a[1].type);
      break;
    // Takes any count outside 0 to 2 as three, so nargs must stay within 0 to 3.
    default:
      desc.AppendFunction(f.id, f.name, 0, f.result, 0, 3, a[0].name, 0, a[0].type, a[1].name, 0, a[1].type,
                          a[2].name, 0, a[2].type);
      break;
  }
}

// Typed reads of the call's arguments by position.
struct Args {
  // May be null; reads then give the value of an empty FPValue.
  FPParams* p;
  // Returns a reference, so the fallback is a static object that outlives the call. The index goes
  // straight to Param: ask only for positions the function's table row declares.
  const FPValue& At(int i) const {
    static const FPValue none;
    return p ? p->Param(i) : none;
  }
  // Tests the type tag before taking the pointer, since the value may hold something else.
  // Anything but a node becomes null, which the node functions treat as no node.
  INode* Node(int i) const { return At(i).type == TYPE_INODE ? At(i).n : nullptr; }
  // Reads its field without looking at the type tag, as Int and Point do, so the table must
  // declare this position with the matching type.
  float Float(int i) const { return At(i).f; }
  int Int(int i) const { return At(i).i; }
  // A TYPE_BOOL argument is read through the integer field; any nonzero value counts as true.
  bool Bool(int i) const { return At(i).i != 0; }
  Point3 Point(int i) const { return At(i).p; }
  WStr String(int i) const { return WStr(At(i).s.data()); }
};

// The overloads choose the type tag from the C++ type, which must agree with the result type in
// the table. There is none for int: an int passed here would convert to float and come back as
// TYPE_FLOAT.
void Result(FPValue& r, float v) { r.Load(TYPE_FLOAT, v); }
// No node comes back as undefined.
void Result(FPValue& r, INode* n) {
  if (n)
    r.Load(TYPE_INODE, n);
  else
    r = FPValue();
}
void Result(FPValue& r, const Point3& v) { r.Load(TYPE_POINT3, v); }

}  // namespace

// Functions are appended in table order, which is not id order: 7 and 8 come after 15. Dispatch
// goes by id, so the order does not affect it. The table is constexpr and therefore ready when the
// global interface object is constructed at load.
KVBulletStaticInterface::KVBulletStaticInterface()
    : FPInterfaceDesc(KVBP_INTERFACE_ID, L"kvbp", 0, nullptr, FP_CORE) {
  // The table's size is fixed by kNumKvbpFunctions. A row too many fails to compile, but raising
  // the constant without adding a row appends a zeroed entry with id 0 and a null name.
  for (const FunctionDef& f : kFunctions) Append(*this, f);
}

// Settings of the whole world go straight to BulletWorld, while functions that take a node go
// through the workers. A known id returns FPS_OK even when its worker did nothing, for instance
// for a null node, and void functions leave the result as it was. The time argument is unused;
// Simulate asks the host for the current time itself.
FPStatus KVBulletStaticInterface::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
  const Args a{p};
  BulletWorld& w = GetWorld();
  switch (fid) {
    case 0: break;  // test
    // The year is the one this library was compiled for, not one asked of the running host.
    case 1: DescribeMe(KvbpHostYear()); break;
    case 2: AddRigidBody(a.Node(0), a.String(1), a.String(2)); break;
    // Arguments are time step, pass and number of passes. With pass 1 of 2, kinematic nodes are
    // sampled half a frame after the current time; with pass 0, at the current time.
    case 3: Simulate(a.Float(0), a.Int(1), a.Int(2)); break;
    case 4: w.SetMaxSubSteps(a.Int(0)); break;
    case 5: SetLinearVelocity(a.Node(0), a.Point(1)); break;
    case 6: SetAngularVelocity(a.Node(0), a.Point(1)); break;
    case 7: Result(result, GetLinearVelocity(a.Node(0))); break;
    case 8: Result(result, GetAngularVelocity(a.Node(0))); break;
    case 9: SetMass(a.Node(0), a.Float(1)); break;
    case 10: Result(result, GetMass(a.Node(0))); break;
    case 11: w.SetGravity(a.Point(0)); break;
    case 12: Result(result, w.GetGravity()); break;
    case 13: SetNodeGravity(a.Node(0), a.Point(1)); break;
    case 14: RemoveAll(); break;
    case 15: Result(result, GetGlobalPosition(a.Node(0))); break;
    case 16: RemoveRigidBody(a.Node(0)); break;
    case 17: WhoIsYourDaddy(); break;
    case 18: w.SetHACDVolumeWeight(a.Float(0)); break;
    case 19: w.SetHACDClusters(a.Int(0)); break;
    case 20: w.SetHACDVerticesPerCH(a.Int(0)); break;
    case 21: w.SetHACDConcavity(a.Float(0)); break;
    case 22: w.SetHACDAddExtraDistPoints(a.Bool(0)); break;
    case 23: w.SetHACDAddNeighboursDistPoints(a.Bool(0)); break;
    case 24: w.SetHACDAddFacesPoints(a.Bool(0)); break;
    case 25: w.SetHACDCompacityWeight(a.Float(0)); break;
    case 26: w.SetScaleFactor(a.Float(0)); break;
    case 27: w.SetMargin(a.Float(0)); break;
    case 28: SetRestitution(a.Node(0), a.Float(1)); break;
    case 29: SetFriction(a.Node(0), a.Float(1)); break;
    case 30: SetHitFraction(a.Node(0), a.Float(1)); break;
    case 31: SetRollingFriction(a.Node(0), a.Float(1)); break;
    case 32: Result(result, GetRestitution(a.Node(0))); break;
    case 33: Result(result, GetFriction(a.Node(0))); break;
    case 34: Result(result, GetHitFraction(a.Node(0))); break;
    case 35: Result(result, GetRollingFriction(a.Node(0))); break;
    // Loaded directly, because the Result overloads would turn the count into a float.
    case 36: result.Load(TYPE_INT, w.GetContactsCount()); break;
    case 37: Result(result, w.GetContactForce(a.Int(0))); break;
    case 38: Result(result, w.GetContactPoint(a.Int(0))); break;
    // The second argument picks the body of the contact, 0 here and 1 in the next case; a contact
    // without a live node gives undefined.
    case 39: Result(result, GetContactNode(a.Int(0), 0)); break;
    case 40: Result(result, GetContactNode(a.Int(0), 1)); break;
    case 41: SetAsDynamic(a.Node(0)); break;
    case 42: w.SetSolverIterations(a.Float(0)); break;
    case 43: Result(result, w.GetSolverIterations()); break;
    case 44: SetAsKinematic(a.Node(0)); break;
    case 45: SetAsStatic(a.Node(0)); break;
    case 46: w.SetContactFilter(a.Float(0)); break;
    case 47: Result(result, w.GetContactFilter()); break;
    case 48: SetDensity(a.Node(0), a.Float(1)); break;
    case 49: Result(result, GetDensity(a.Node(0))); break;
    case 50: Result(result, GetVolume(a.Node(0))); break;
    case 51: Result(result, GetNodeGravity(a.Node(0))); break;
    case 52: SetSleep(a.Node(0)); break;
    // A float literal, to agree with the TYPE_FLOAT result the table declares.
    case 53: Result(result, 1.0f); break;
    // A table row without a case here would still be visible to scripts, but its calls would end
    // in this status.
    default: return FPS_NO_SUCH_FUNCTION;
  }
  return FPS_OK;
}

}  // namespace kvbp
