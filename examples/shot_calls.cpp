/*
 * Supplies the script calls with which an act imports a sample, captions its files and checks its
 * meshes and cache files, plus helpers that other calls share. The mesh checks gather world-space
 * meshes, cut them into pieces, measure these and end in Record, which notes the outcome with the
 * current act and stops the act on failure. The code counts on Interpreter::Fail not returning,
 * since the lines after it use the values just tested. checkShells keeps its pieces in the
 * JobState under the check's label, so a check that names an earlier one with among: must run
 * after it.
 */
#include "examples/shot_calls.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cache/engine/cache_reader.h"
#include "host/core/interface.h"
#include "host/kvhost/obj_io.h"
#include "host/mesh/triobject.h"

namespace shot {

using kvhost::script::CallArgs;
using kvhost::script::Interpreter;

namespace {

// One decimal is kept, so 12.345 reads "12.3". Text beyond 47 characters is cut, not written past
// the buffer.
std::string Number(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::wstring Wide(const std::string& s) { return kv::FromUTF8(s); }

const FPValue* KeyOf(const CallArgs& a, const wchar_t* key) { return a.Key(key); }

// A missing key yields the fallback, while a key that is present must hold a finite number.
// Callers can therefore pass a fallback such as -1 to mean that nothing was asked.
double NumberKey(Interpreter& in, const CallArgs& a, const wchar_t* key, const wchar_t* fn, double fallback) {
  const FPValue* v = KeyOf(a, key);
  if (!v) return fallback;
  if (!v->IsNumber() || !std::isfinite(v->Number())) in.Fail(std::wstring(fn) + L": " + key + L" wants a number");
  return v->Number();
}

// NaN and infinity are refused like a missing argument, because comparisons made with them later
// would mean nothing.
double NumberArg(Interpreter& in, const CallArgs& a, size_t i, const wchar_t* fn) {
  if (i >= a.positional.size() || !a.positional[i].IsNumber() || !std::isfinite(a.positional[i].Number()))
    in.Fail(std::wstring(fn) + L": a number is expected");
  return a.positional[i].Number();
}

// The world meshes of a node or an array of nodes, as one mesh.
Mesh NodesMesh(Interpreter& in, const FPValue& v, const wchar_t* fn) {
  // The nodes are collected and tested before the first mesh is evaluated. An empty array passes
  // and gives an empty mesh, which is left to the caller to judge.
  std::vector<INode*> nodes;
  if (v.type == TYPE_INODE && kv::IsLiveNode(v.n)) nodes.push_back(v.n);
  else if (IsTabType(v.type))
    for (const FPValue& x : v.tab) {
      // A script can still hold a node that has since been deleted, so being of the node type is
      // not enough.
      if (x.type != TYPE_INODE || !kv::IsLiveNode(x.n)) in.Fail(std::wstring(fn) + L": an array of scene nodes is expected");
      nodes.push_back(x.n);
    }
  else
    in.Fail(std::wstring(fn) + L": a scene node or an array of them is expected");
  Mesh all;
  for (INode* n : nodes) AppendMesh(all, WorldMesh(n, in.Time()));
  return all;
}

// The check's record with the act; a failed one stops the act.
void Record(Interpreter& in, JobState& job, const std::string& label, const std::string& detail, bool passed) {
  // The entry is stored before Fail is called, so the act's record shows the failed check too.
  job.Act().checks.push_back({label, detail, passed});
  if (!passed) in.Fail(Wide("self-check failed: " + label + ": " + detail));
}

// A tolerance for positions of a set of pieces: a small part of its size.
float PositionTolerance(const std::vector<PieceMeasure>& pieces) {
  // The fixed part keeps the tolerance above zero for tiny pieces. A diagonal of 200 gives 0.002 +
  // 0.0001 = 0.0021; with no pieces the diagonal counts as 1, which gives 0.00011.
  Box3 box;
  for (const PieceMeasure& p : pieces) box += p.box;
  const float diag = box.IsEmpty() ? 1.f : (box.pmax - box.pmin).Length();
  return 1e-5f * diag + 1e-4f;
}

FPValue ShotCaption(Interpreter& in, const CallArgs& a, JobState& job) {
  const std::string file = StringArg(in, a, 0, L"shotCaption"), text = StringArg(in, a, 1, L"shotCaption");
  std::string beside;
  if (const FPValue* b = KeyOf(a, L"beside")) {
    if (b->type != TYPE_STRING) in.Fail(L"shotCaption: beside: wants a file name");
    beside = b->s.ToUTF8();
  }
  // A file has one entry per act. Captioning it again replaces both texts, so leaving out beside:
  // the second time clears the earlier one.
  for (ShotFile& f : job.Act().files)
    if (f.name == file) {
      f.caption = text;
      f.beside = beside;
      return FPValue();
    }
  job.Act().files.push_back({file, text, beside});
  return FPValue();
}

// The tests run from the basic to the specific, and a failed Record leaves the function. The
// volume is therefore compared only when there are pieces and each is closed.
FPValue CheckShells(Interpreter& in, const CallArgs& a, JobState& job) {
  if (a.positional.empty()) in.Fail(L"checkShells: scene nodes are expected");
  const Mesh m = NodesMesh(in, a.positional[0], L"checkShells");
  const std::string label = StringArg(in, a, 1, L"checkShells");
  std::vector<PieceMeasure> pieces = MeasurePieces(Pieces(m));
  double total = 0;
  for (const PieceMeasure& p : pieces) total += p.volume;
  std::string detail = std::to_string(pieces.size()) + (pieces.size() == 1 ? " closed shell" : " closed shells") +
                       ", volume " + Number(total);
  if (pieces.empty()) Record(in, job, label, "no piece at all", false);
  // The index counts from 0 and is negative when no piece is open; the message counts from 1.
  if (int open = FirstOpenPiece(pieces); open >= 0)
    Record(in, job, label,
           "piece " + std::to_string(open + 1) + " of " + std::to_string(pieces.size()) + " is no closed shell (" +
               std::to_string(pieces[size_t(open)].openEdges) + " open edges, volume " +
               Number(pieces[size_t(open)].volume) + ")",
           false);
  // The key's presence is tested first so that 0 can be an expected volume too. The fallback on
  // the next line never comes into play.
  if (KeyOf(a, L"volume")) {
    const double expected = NumberKey(in, a, L"volume", L"checkShells", 0);
    if (!SameVolume(total, expected)) Record(in, job, label, "volume " + Number(total) + " where " + Number(expected) + " was expected", false);
    detail += " as expected";
  }
  if (const FPValue* among = KeyOf(a, L"among")) {
    if (among->type != TYPE_STRING) in.Fail(L"checkShells: among: wants the label of an earlier check");
    auto set = job.pieceSets.find(among->s.ToUTF8());
    if (set == job.pieceSets.end()) in.Fail(L"checkShells: no earlier check is labelled " + among->s.str());
    // The tolerance is scaled by the earlier set, since that is the reference the new pieces are
    // held against.
    if (int missing = FirstUnmatched(pieces, set->second, PositionTolerance(set->second)); missing >= 0)
      Record(in, job, label, "piece " + std::to_string(missing + 1) + " is none of " + set->first, false);
    detail += ", each one of " + set->first;
  }
  // Reached only after the tests have passed, so a later among: never meets a failed set. Using a
  // label again replaces its pieces. The move empties pieces, which is why detail is complete by
  // now.
  job.pieceSets[label] = std::move(pieces);
  Record(in, job, label, detail, true);
  return FPValue::Float(float(total));
}

FPValue CheckVolumes(Interpreter& in, const CallArgs& a, JobState& job) {
  const double x = NumberArg(in, a, 0, L"checkVolumes"), y = NumberArg(in, a, 1, L"checkVolumes");
  const std::string label = StringArg(in, a, 2, L"checkVolumes");
  // SameVolume decides on the full values, while the text shows one decimal: 10.01 and 10.04 both
  // print as 10.0, so a failure can show two equal numbers.
  Record(in, job, label, Number(x) + (SameVolume(x, y) ? " = " : " differs from ") + Number(y), SameVolume(x, y));
  return FPValue::Bool(true);
}

FPValue CheckSameMeshes(Interpreter& in, const CallArgs& a, JobState& job) {
  if (a.positional.empty()) in.Fail(L"checkSameMeshes: scene nodes are expected");
  const Mesh m = NodesMesh(in, a.positional[0], L"checkSameMeshes");
  const std::string file = StringArg(in, a, 1, L"checkSameMeshes"), label = StringArg(in, a, 2, L"checkSameMeshes");
  std::vector<NamedMesh> meshes;
  std::string error;
  if (!ReadObj(file, meshes, &error)) Record(in, job, label, "cannot read " + file + ": " + error, false);
  Mesh expected;
  for (const NamedMesh& nm : meshes) AppendMesh(expected, nm.mesh);
  // The file's pieces are the reference: they set the tolerance and give the count in the report.
  const std::vector<PieceMeasure> measures = MeasurePieces(Pieces(expected));
  // An empty text means that the meshes agree; otherwise it says what differs and becomes the
  // detail of the failed check.
  const std::string diff = CompareByPieces(m, expected, PositionTolerance(measures));
  Record(in, job, label, diff.empty() ? std::to_string(measures.size()) + " pieces where " + file + " has them" : diff,
         diff.empty());
  return FPValue::Bool(true);
}

FPValue CheckCacheFile(Interpreter& in, const CallArgs& a, JobState& job) {
  const std::string file = StringArg(in, a, 0, L"checkCacheFile"), label = StringArg(in, a, 1, L"checkCacheFile");
  // -1 stands for a key that was not given, and the comparisons further down are skipped for
  // negative values.
  const double elements = NumberKey(in, a, L"elements", L"checkCacheFile", -1);
  const double samples = NumberKey(in, a, L"samples", L"checkCacheFile", -1);
  KestrovTools::kvCacheReader reader(Wide(file));
  reader.Load();
  // Adds the reader's own error text to the message. It passes false to Record, so it ends the
  // check and the code after a call to it can rely on the reader.
  auto refused = [&](const std::string& what) {
    Record(in, job, label, what + ": " + kv::ToUTF8(reader.GetErrorText()), false);
  };
  if (!reader.IsLoaded() || reader.HasError()) refused("the reader refused " + file);
  if (!reader.PreloadAllSamples() || reader.HasError()) refused("the reader could not read every sample");
  // The number of samples the file declares can be larger than what it contains, so the two are
  // compared before the samples are fetched one by one.
  if (reader.GetNumSamplesInFile() != reader.GetNumSamples())
    Record(in, job, label,
           file + " holds " + std::to_string(reader.GetNumSamplesInFile()) + " of its " +
               std::to_string(reader.GetNumSamples()) + " samples",
           false);
  std::vector<Matrix3> tms;
  for (int s = 0; s < reader.GetNumSamples(); ++s)
    if (!reader.GetSampleTMs(tms, s)) refused("sample " + std::to_string(s) + " cannot be read");
  // The expected count is cut to a whole number, so 12.7 is compared as 12.
  if (elements >= 0 && reader.GetNumElements() != int(elements))
    Record(in, job, label,
           std::to_string(reader.GetNumElements()) + " elements where " + std::to_string(int(elements)) + " were recorded",
           false);
  if (samples >= 0 && reader.GetNumSamples() != int(samples))
    Record(in, job, label,
           std::to_string(reader.GetNumSamples()) + " samples where " + std::to_string(int(samples)) + " were recorded",
           false);
  std::string detail = std::to_string(reader.GetNumElements()) + " elements, " + std::to_string(reader.GetNumSamples()) +
                       " samples, " + std::to_string(reader.GetFileSize()) + " bytes, read whole";
  std::filesystem::path mat(file);
  mat.replace_extension(".mat");
  std::error_code ec;
  // The library is looked for beside the cache under the same name, so "run/a.dat" leads to
  // "run/a.mat". Having none is fine, but one that exists must have been read. With ec a file
  // system error counts as absent instead of throwing.
  if (std::filesystem::exists(mat, ec)) {
    if (!reader.GetMaterial()) Record(in, job, label, "the material library " + mat.string() + " was not read", false);
    detail += ", with its material library";
  }
  Record(in, job, label, detail, true);
  return FPValue::Bool(true);
}

FPValue ImportSample(Interpreter& in, const CallArgs& a) {
  const std::string file = StringArg(in, a, 0, L"importSample");
  std::vector<NamedMesh> meshes;
  std::string error;
  if (!ReadObj(file, meshes, &error)) in.Fail(Wide("importSample: " + error));
  Mesh m;
  for (const NamedMesh& nm : meshes) AppendMesh(m, nm.mesh);
  if (m.getNumFaces() == 0) in.Fail(Wide("importSample: " + file + " holds no faces"));
  // Tested ahead of the volume and the box, which a single NaN or infinity would spoil.
  for (const Point3& p : m.verts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      in.Fail(Wide("importSample: " + file + " has a vertex that is not a number"));
  // The sign of the volume, used next, tells the winding only for a closed and consistently wound
  // mesh, so this has to come first.
  if (int open = OpenEdges(m); open > 0)
    in.Fail(Wide("importSample: " + file + " is not a closed mesh: " + std::to_string(open) +
                 " edges lack a face on their other side or are wound against their neighbours"));
  // A negative volume means that the faces look inward. Swapping two corners turns each one round:
  // (0, 1, 2) becomes (0, 2, 1).
  if (Volume(m) < 0)
    for (Face& f : m.faces) std::swap(f.v[1], f.v[2]);
  Box3 box;
  for (const Point3& p : m.verts) box += p;
  const Point3 extent = box.pmax - box.pmin;
  const float largest = std::max({extent.x, extent.y, extent.z});
  // Also keeps the scaling below from dividing by zero.
  if (!(largest > 0)) in.Fail(Wide("importSample: " + file + " is flat: it encloses no volume"));
  const float size = float(NumberKey(in, a, L"size", L"importSample", 60));
  Point3 pos(0, 0, 45);
  if (const FPValue* p = KeyOf(a, L"pos")) {
    if (p->type != TYPE_POINT3) in.Fail(L"importSample: pos: wants a point");
    pos = p->p;
  }
  const Point3 centre = box.Center();
  // One factor serves the three axes, so the proportions stay. Extents of 2, 4 and 1 with size 60
  // are scaled by 15 to 30, 60 and 15, centred on pos.
  for (Point3& p : m.verts) p = (p - centre) * (size / largest) + pos;
  MSTR name(L"Sample");
  if (const FPValue* n = KeyOf(a, L"name")) {
    if (n->type != TYPE_STRING) in.Fail(L"importSample: name: wants a text");
    name = n->s;
  }
  DWORD wire = RGB(210, 130, 60);
  if (const FPValue* w = KeyOf(a, L"wirecolor")) {
    if (w->type != TYPE_COLOR) in.Fail(L"importSample: wirecolor: wants a color");
    wire = RGB(int(w->p.x), int(w->p.y), int(w->p.z));
  }
  return NewMeshNode(in, std::move(m), name, wire, L"importSample");
}

}  // namespace

// The index counts from 0 but the message from 1, so i = 1 is reported as argument 2.
std::string StringArg(Interpreter& in, const CallArgs& a, size_t i, const wchar_t* fn) {
  if (i >= a.positional.size() || a.positional[i].type != TYPE_STRING)
    in.Fail(std::wstring(fn) + L": a text is expected as argument " + std::to_wstring(i + 1));
  return a.positional[i].s.ToUTF8();
}

// The node is expected as the first positional argument, and it must still be in the scene.
INode* NodeArg(Interpreter& in, const CallArgs& a, const wchar_t* fn) {
  if (a.positional.empty() || a.positional[0].type != TYPE_INODE || !kv::IsLiveNode(a.positional[0].n))
    in.Fail(std::wstring(fn) + L": a scene node is expected");
  return a.positional[0].n;
}

Mesh WorldMesh(INode* node, TimeValue t) {
  Mesh out;
  Object* obj = node->EvalWorldState(t).obj;
  // An object that cannot become triangles gives an empty mesh and no error, so callers have to
  // cope with one.
  if (!obj || !obj->CanConvertToType(triObjectClassID)) return out;
  // An object that is a triangle mesh already may come back as itself. It then belongs to the
  // node's pipeline, which is why the mesh is copied before its points are moved and only a
  // separate object is released.
  Object* converted = obj->ConvertToType(t, triObjectClassID);
  if (auto* tri = dynamic_cast<TriObject*>(converted)) {
    out = tri->GetMesh();
    const Matrix3 tm = node->GetObjectTM(t);
    for (Point3& v : out.verts) v = v * tm;
  }
  if (converted != obj) converted->MaybeAutoDelete();
  return out;
}

FPValue NewMeshNode(Interpreter& in, Mesh m, const MSTR& base, DWORD wire, const wchar_t* fn) {
  Box3 box;
  for (const Point3& v : m.verts) box += v;
  const Point3 centre = box.Center();
  // The points move so that their box is centred on the origin, and the node is placed at the old
  // centre, so nothing shifts in the world. A mesh from 10 to 30 in x gets points from -10 to 10
  // and a node at 20.
  for (Point3& v : m.verts) v -= centre;
  TriObject* tri = CreateNewTriObject();
  tri->GetMesh() = std::move(m);
  MSTR name = base;
  Interface* ip = GetCOREInterface();
  // Changes name in place, so that a base already used in the scene does not give two nodes the
  // same name.
  ip->MakeNameUnique(name);
  INode* n = ip->CreateObjectNode(tri, name.data());
  if (!n) in.Fail(std::wstring(fn) + L": cannot create a node");
  n->SetNodeTM(0, TransMatrix(centre));
  n->SetWireColor(wire);
  FPValue v;
  v.Load(TYPE_INODE, n);
  return v;
}

// The lambdas hold job by reference, so it has to outlive the interpreter's use of these calls.
// importSample keeps nothing in the job and is added directly.
void AddShotCalls(Interpreter& in, JobState& job) {
  in.AddBuiltin(L"shotCaption", [&job](Interpreter& i, const CallArgs& a) { return ShotCaption(i, a, job); });
  in.AddBuiltin(L"checkShells", [&job](Interpreter& i, const CallArgs& a) { return CheckShells(i, a, job); });
  in.AddBuiltin(L"checkVolumes", [&job](Interpreter& i, const CallArgs& a) { return CheckVolumes(i, a, job); });
  in.AddBuiltin(L"checkSameMeshes", [&job](Interpreter& i, const CallArgs& a) { return CheckSameMeshes(i, a, job); });
  in.AddBuiltin(L"checkCacheFile", [&job](Interpreter& i, const CallArgs& a) { return CheckCacheFile(i, a, job); });
  in.AddBuiltin(L"importSample", ImportSample);
}

}  // namespace shot
