// Explode and snapshot: the modifier's result as new scene nodes, the
// modifier left in place. Both run inside the undo hold of the button's
// parameter change (they open none of their own), so one undo takes the new
// nodes, a deleted source node and the button back together.
#include <cstdio>
#include <string>

#include "host/core/inode.h"
#include "host/mesh/meshdelta.h"
#include "host/mesh/triobject.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/mesh_finish.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_explode.h"

namespace shatter {

namespace {

constexpr ParamID kGlue = 1059, kExplodeGlue = 1124, kExplodeDelete = 1125, kExplodeColor = 1126,
                  kByElements = 1160, kSuffix = 1123, kUseDamage = 1044, kAbsErr = 1161;
constexpr int kPromptMs = 2000;

// The format must take exactly two ints, success first, and the finished text must fit 128
// characters with its terminator.
void ShowCounts(Interface* ip, const wchar_t* format, int success, int failed) {
  wchar_t text[128];
  std::swprintf(text, 128, format, success, failed);
  ip->DisplayTempPrompt(text, kPromptMs);
}

// A new node's display of vertex colours: off, shaded, the colours themselves.
void VertexColorsOff(INode* n) {
  n->SetCVertMode(0);
  n->SetShadeCVerts(1);
  n->SetVertexColorType(0);
}

// Copies the faces of set (with their vertices, maps and face records) into
// a new object; its face selection follows the faces' in `from`.
TriObject* CutPiece(const Mesh& from, const BitArray& set) {
  TriObject* obj = CreateNewTriObject();
  if (!obj) return nullptr;
  MeshDelta delta;
  // The delta is local and never applied to `from`, so the source mesh keeps its faces and can be
  // cut again for the next set.
  delta.Detach(from, &obj->GetMesh(), set, true, false, false);
  Mesh& piece = obj->GetMesh();
  // Has to follow Detach, since the selection is sized by the number of faces the piece received.
  piece.faceSel = PieceSelection(from, set, piece.getNumFaces());
  return obj;
}

}  // namespace

// Works through the selected contexts one by one; a context or piece that cannot be used adds to
// `failed` and the loop goes on. The two counts differ in unit: with three contexts, one lacking a
// level and two giving five pieces each, the prompt shows success 10, failed 1.
void KestrovShatter::Explode(TimeValue t) {
  if (!ip) return;
  // Pieces are glued here only while the modifier's own glue is off; otherwise they are cut from
  // outputMesh as it stands.
  const bool glue = PeekIntParam(kGlue, t) == 0 && PeekIntParam(kExplodeGlue, t) != 0;
  const bool deleteSource = PeekIntParam(kExplodeDelete, t) != 0;
  const bool colour = PeekIntParam(kExplodeColor, t) != 0;
  const bool byElements = PeekIntParam(kByElements, t) != 0;
  ModContextList contexts;
  INodeTab nodes;
  ip->GetModContexts(contexts, nodes);
  const MCHAR* suffixText = pblock ? pblock->GetStr(kSuffix, 0) : nullptr;
  const std::wstring suffix = suffixText ? suffixText : L"";
  int success = 0, failed = 0;

  for (int i = 0; i < contexts.Count(); ++i) {
    ShatterModData* data = ShatterDataOf(contexts[i]);
    INode* node = i < nodes.Count() ? nodes[i] : nullptr;
    ClusterLevel* level = data ? data->clusters.root.FindLevel(levelMask, false) : nullptr;
    // The order of the tests matters: `level` is null whenever `data` is, and must be known to
    // exist before its method is asked. Levels above the damage method also need their parameters.
    if (!data || !node || !level || (level->GetMethod() > CLUSTER_METHOD_DAMAGE && !level->GetParams())) {
      ++failed;
      continue;
    }
    const bool skipDamaged = level->GetMethod() == CLUSTER_METHOD_DAMAGE && PeekIntParam(kUseDamage, t) == 0;
    if (!glue && !data->outputMesh) {
      ++failed;
      continue;
    }
    // Copied by value, because the glue below edits the mesh and the cached stage results must not
    // change with it.
    Mesh mesh = glue ? data->fragmentMesh : *data->outputMesh;
    const TetrahedronVector& tets = data->lattice.tetrahedra;
    if (glue) {
      std::vector<Cluster*> removal, glued;
      for (Cluster& c : level->GetClusters())
        (skipDamaged && c.HasFlag(CLUSTER_DAMAGED) ? removal : glued).push_back(&c);
      Interval none = FOREVER;
      GlueClusterFaces(mesh, removal, glued, tets.size(), GetFloatParam(kAbsErr, t, none));
    }
    // Fetched after the glue, so the face records match the faces that are left. The pointer
    // belongs to the local mesh and is good only within this pass of the loop.
    const FaceDataChanel* channel = GetFaceDataChanel(mesh);
    if (!channel) {
      ++failed;
      continue;
    }
    const Matrix3 objectTM = node->GetObjectTM(t);
    INodeTab created;
    for (Cluster& c : level->GetClusters()) {
      if (skipDamaged && c.HasFlag(CLUSTER_DAMAGED)) continue;
      // A cluster whose tetrahedra were all peeled off as debris is no piece.
      if (c.NumTetras() == 0) continue;
      for (const BitArray& set : PieceFaceSets(mesh, *channel, tets, c, byElements)) {
        // A piece whose faces are all gone (removed by a glue) is no object.
        if (!set.AnyBitSet()) {
          ++failed;
          continue;
        }
        TriObject* obj = CutPiece(mesh, set);
        if (!obj) {
          ++failed;
          continue;
        }
        // Until a node takes the object it belongs to this function, hence the DeleteMe when no
        // node comes back.
        INode* piece = ip->CreateObjectNode(obj);
        if (!piece) {
          obj->DeleteMe();
          ++failed;
          continue;
        }
        created.Append(piece);
        piece->SetNodeTM(t, CentrePiece(obj->GetMesh(), objectTM));
        piece->InvalidateTM();
        ++success;
      }
    }
    // `name` carries over from piece to piece: MakeNameUnique alters it in place, and each piece
    // takes its name before the next call, so that call already meets it in the scene.
    MSTR name(std::wstring(node->GetName()) + suffix);
    for (INode* piece : created) {
      ip->MakeNameUnique(name);
      piece->SetName(name);
      // Comes before the material and vertex colour calls so that their values stand over whatever
      // is copied from the source.
      piece->CopyProperties(node);
      piece->FlagForeground(t, FALSE);
      piece->SetMtl(node->GetMtl());
      VertexColorsOff(piece);
    }
    // A separate pass after CopyProperties, which would otherwise put the source's wire colour
    // back over the random one.
    if (colour)
      for (INode* piece : created) piece->SetWireColor(RandomWireColor());
    // The source goes last, as its name, properties and material are still read in the loops
    // above.
    if (deleteSource) {
      ip->DeleteNode(node, TRUE);
      ip->SelectNodeTab(created, TRUE, TRUE);
    }
  }
  ShowCounts(ip, L"Explode: success %d, failed %d", success, failed);
}

// Makes one node per context from the whole output mesh, without regard to clusters. A context
// lacking an output mesh or a node counts as failed, and the rest still run.
void KestrovShatter::Snapshot(TimeValue t) {
  if (!ip) return;
  ModContextList contexts;
  INodeTab nodes;
  ip->GetModContexts(contexts, nodes);
  int success = 0, failed = 0;
  for (int i = 0; i < contexts.Count(); ++i) {
    ShatterModData* data = ShatterDataOf(contexts[i]);
    INode* node = i < nodes.Count() ? nodes[i] : nullptr;
    const Mesh* mesh = data ? data->outputMesh : nullptr;
    if (!mesh || !node) {
      ++failed;
      continue;
    }
    MSTR name(std::wstring(node->GetName()) + L"_snapshot_");
    ip->MakeNameUnique(name);
    BitArray all(mesh->getNumFaces());
    all.SetAll();
    TriObject* obj = CreateNewTriObject();
    if (!obj) {
      ++failed;
      continue;
    }
    MeshDelta delta;
    delta.Detach(*mesh, &obj->GetMesh(), all, true, false, false);
    // Every face was copied, so the selection is taken over whole, without the mapping a cut piece
    // needs.
    obj->GetMesh().faceSel = mesh->faceSel;
    INode* copy = ip->CreateObjectNode(obj);
    if (!copy) {
      obj->DeleteMe();
      ++failed;
      continue;
    }
    copy->SetName(name);
    copy->CopyProperties(node);
    copy->SetNodeTM(t, node->GetNodeTM(t));
    copy->FlagForeground(t, FALSE);
    copy->SetMtl(node->GetMtl());
    // Node matrix and object offset are copied separately, so the copy keeps the source's pivot as
    // well as its place; Explode instead works from the combined object matrix.
    copy->SetObjOffsetPos(node->GetObjOffsetPos());
    copy->SetObjOffsetRot(node->GetObjOffsetRot());
    copy->SetObjOffsetScale(node->GetObjOffsetScale());
    VertexColorsOff(copy);
    obj->GetMesh().InvalidateGeomCache();
    ++success;
  }
  ShowCounts(ip, L"Snapshot: success %d, failed %d", success, failed);
  ip->RedrawViews(t, REDRAW_NORMAL);
}

}  // namespace shatter
