#pragma once
// The script calls the main job adds to the host's for its shot: captions
// for the index page, the self-checks, and the user's own mesh as the
// sample. Each self-check is recorded with the act that ran it; a failed one
// stops the act with "self-check failed: <label>: <why>".
//   shotCaption "file" "text" [beside:"other.png"]
//       the caption of a file the act wrote (a picture beside another is
//       shown to the other's right on the page);
//   checkShells nodes "label" [volume:v] [among:"label2"]
//       every piece of the nodes' world meshes (a node or an array) is a
//       closed shell of positive volume; with volume: their volumes add up
//       to v; with among: each piece is one of the pieces an earlier check
//       recorded under label2. Returns the total volume;
//   checkVolumes a b "label"
//       the two volumes agree;
//   checkSameMeshes nodes "file.obj" "label"
//       the nodes' world meshes hold the pieces of the OBJ file, each in
//       place (in any order);
//   checkCacheFile "file.kvc" "label" elements:n samples:s
//       the cache reader loads the file and reads every sample it holds:
//       n elements, s samples, the material library beside it when there is
//       one;
//   importSample "file.obj" [name:] [wirecolor:] [size:60] [pos:[0,0,45]]
//       the OBJ's faces as one mesh node, scaled so that its largest side is
//       size and centred at pos; refused (with the reason) when the file
//       cannot be read, holds no faces or a vertex that is no number, or is
//       not a closed mesh. A closed mesh wound inwards is turned outwards.
#include <map>
#include <string>
#include <vector>

#include "examples/shot_checks.h"
#include "examples/shot_record.h"
#include "host/core/inode.h"
#include "host/kvhost/script_interp.h"

namespace shot {

struct JobState {
  Shot shot;
  size_t current = 0;  // the act running
  std::map<std::string, std::vector<PieceMeasure>> pieceSets;
  ShotAct& Act() { return shot.acts[current]; }
};

void AddShotCalls(kvhost::script::Interpreter& in, JobState& job);

// Helpers the job's calls share.
std::string StringArg(kvhost::script::Interpreter& in, const kvhost::script::CallArgs& a, size_t i,
                      const wchar_t* fn);
INode* NodeArg(kvhost::script::Interpreter& in, const kvhost::script::CallArgs& a, const wchar_t* fn);
// The node's evaluated mesh in world space (empty when it has none).
Mesh WorldMesh(INode* node, TimeValue t);
// A new mesh node named after base (made unique) holding the world-space
// mesh m, its pivot at the mesh's centre; as a script value.
FPValue NewMeshNode(kvhost::script::Interpreter& in, Mesh m, const MSTR& base, DWORD wire, const wchar_t* fn);

}  // namespace shot
