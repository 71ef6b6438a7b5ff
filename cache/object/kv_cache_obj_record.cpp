// The record driver: the nodes of `nodes` over the record range become a
// cache file (with its material library), which this object then plays.
// A recording writes beside its target and replaces the old file and its
// library only when it succeeded, so a cancelled or failed recording leaves
// a cache that was there as it was.
#include <unistd.h>

#include <cstdio>

#include "cache/engine/cache_writer.h"
#include "cache/engine/deformation_block.h"
#include "cache/engine/material_convert.h"
#include "cache/engine/recording.h"
#include "cache/object/cache_mxs.h"
#include "cache/object/cache_services.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/util/assets.h"
#include "host/util/time.h"
#include "host/win/msgbox.h"

namespace kvcache {

using namespace KestrovTools;

namespace {

// Suspends undo for as long as it lives.
struct UndoSuspended {
  UndoSuspended() { theHold.Suspend(); }
  ~UndoSuspended() { theHold.Resume(); }
};

// Beside the target, named for this process, so two hosts recording into
// one folder never share a scratch file.
std::wstring ScratchPath(const std::wstring& target) {
  return target + L"." + std::to_wstring(::getpid()) + L".recording";
}

void Remove(const std::wstring& path) { std::remove(kv::ToUTF8(path).c_str()); }
bool Replace(const std::wstring& from, const std::wstring& to) {
  return std::rename(kv::ToUTF8(from).c_str(), kv::ToUTF8(to).c_str()) == 0;
}

}  // namespace

BOOL kvCache_obj::record(const MCHAR* fileName) {
  if (!fileName) return Record(nullptr, true) ? TRUE : FALSE;
  return Record(RecordFileName(MSTR(fileName)), true) ? TRUE : FALSE;
}

bool kvCache_obj::Record(const MCHAR* fileName, bool quiet) {
  Interface* ip = GetCOREInterface();
  const TimeValue now = ip->GetTime();

  std::vector<INode*> entries;
  for (int i = 0; i < pblock2->Count(pb_nodes); ++i) {
    INode* n = GetNode(0, i);
    if (std::find(entries.begin(), entries.end(), n) == entries.end() && IsValidCacheNode(this, n, false))
      entries.push_back(n);
  }
  const RecordTimes times =
      MakeRecordTimes(ReadInt(pb_recStart), ReadInt(pb_recEnd), ReadFloat(pb_recStep), std::max(1, GetTicksPerFrame()));
  ElementSpans spans;
  if (ReadBool(pb_recWriteTopology)) AnalyzeSceneTopology(entries, spans, times, GetNodeMeshAtTime);
  else spans.spans.assign(entries.size(), Interval(times.start, times.end));

  const bool deform = ReadBool(pb_recWriteDeform);
  Bytes block;
  size_t deforming = 0;
  if (deform && !entries.empty()) {
    SetProgressFormat(L"Analyzing scene (%i %%) ...");
    UpdateStatus(GetString(IDS_STATUS_SAVING));
    DeformationAnalysis analysis;
    bool done;
    {
      EscapeScope esc(escape_);
      done = AnalyzeScene(entries, spans, times, GetNodeMeshAtTime, &kvCache_obj::ProgressCallback, this, analysis);
    }
    EndProgress();
    if (!done) {  // Esc: nothing is written
      ip->RemoveTempPrompt();
      return false;
    }
    entries = std::move(analysis.entries);
    spans = std::move(analysis.spans);
    block = std::move(analysis.block);
    if (block.size() >= 16) deforming = size_t(ReadInt32LE(block.data() + 12));
  }
  if (entries.empty()) {
    ShowMessage(IDS_NOTHING_TO_CACHE, IDS_ERROR_CAPTION, MB_ICONWARNING, quiet);
    return false;
  }

  using namespace MaxSDK::AssetManagement;
  const MSTR current = CacheFilePath();
  MSTR target;
  if (fileName) {
    target = IAssetManager::GetInstance()->GetAsset(MSTR(fileName), kAnimationAsset).GetFullFilePath();
    if (target.isNull()) return false;
  } else if (!current.isNull()) {
    target = current;
  } else {
    INode* first = GetFirstReferencingNode(this);
    MSTR name = first ? MSTR(first->GetName()) : MSTR(L"KVCache_");
    if (!BrowseCacheFileSave(RollupWindow(), name, true)) return false;
    target = name;
  }

  UndoSuspended undoOff;
  INode* cacheNode = GetFirstReferencingNode(this);
  const Matrix3 inverse = cacheNode ? Inverse(cacheNode->GetNodeTM(now)) : Matrix3();
  const std::wstring scratch = ScratchPath(target.str());
  const std::wstring library = MaterialLibraryPath(target.str()), libraryScratch = ScratchPath(library);
  kvCacheWriter writer(scratch, inverse, Interval(times.start, times.end), times.step, 2);
  ElementSpans written;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (writer.AddNode(entries[i], spans.spans[i].Start())) written.spans.push_back(spans.spans[i]);
    else if (i < deforming) block.clear();  // the block would no longer line up with the elements
  }
  if (writer.NumSnapshots() == 0) {
    ShowMessage(IDS_NOTHING_TO_CACHE, IDS_ERROR_CAPTION, MB_ICONWARNING, quiet);
    return false;
  }

  writer.SetProgressCallback(&kvCache_obj::ProgressCallback, this);
  SetProgressFormat(L"Writing Cache (%i %%) ...");
  UpdateStatus(GetString(IDS_STATUS_SAVING));
  bool ok;
  {
    EscapeScope esc(escape_);
    ok = writer.Write(written);
  }
  int error = writer.GetError();
  if (ok && deform && !block.empty()) {
    EscapeScope esc(escape_);
    error = AppendDeformationBlock(scratch, block, &kvCache_obj::ProgressCallback, this);
    ok = error == kErrNone;
  }
  EndProgress();
  ip->RemoveTempPrompt();

  Mtl* material = ok ? writer.GetMaterial() : nullptr;
  if (material) material->SetName(CacheMaterialName(target.str()));  // named for the file, not the scratch file
  MaterialLibrary lib;
  if (material) lib.entries.push_back(ToCacheMaterial(material));
  const bool saveLibrary = material && ReadBool(pb_recSaveMaterial);
  if (ok && saveLibrary && !SaveMaterialLibrary(libraryScratch, lib)) {
    ok = false;
    error = kErrIO;
  }
  if (ok && !Replace(scratch, target.str())) {
    ok = false;
    error = kErrIO;
  }
  if (!ok) {
    Remove(scratch);
    Remove(libraryScratch);
    if (!quiet && RollupWindow() && error != kErrCancelled) {
      const MSTR caption = LoadText(IDS_WRITE_ERROR_CAPTION);
      MessageBox(RollupWindow(), CacheErrorText(error), caption, MB_ICONERROR);
    }
    Registry().CloseFile(target.str());
    UpdateStatus();
    return false;
  }
  // The library of an earlier recording must not outlive it.
  if (!saveLibrary || !Replace(libraryScratch, library)) Remove(library);

  const int recStart = ReadInt(pb_recStart), recEnd = ReadInt(pb_recEnd);
  pblock2->SetValue(pb_playStart, 0, recStart);
  pblock2->SetValue(pb_explodeStart, 0, recStart);
  pblock2->SetValue(pb_explodeEnd, 0, recEnd);
  // A new file name detaches the object from its old file and that file's
  // groups and selection; recording the same file again keeps them.
  if (current != target) pblock2->SetValue(pb_fileName, 0, target.data());

  const std::vector<PlaybackState*> users = Registry().CloseFile(target.str());
  const AcquireResult acquired = Registry().Acquire(&state_, target.str());
  if (material && !saveLibrary && acquired.reader)
    acquired.reader->SetMaterialLibrary(std::make_unique<MaterialLibrary>(lib));
  if (acquired.reader) ReloadMaterial(true, true, false, false, false);
  for (PlaybackState* user : users) {
    auto* other = static_cast<kvCache_obj*>(user->owner);
    if (!other || other == this) continue;
    other->activationDirty_ = true;
    other->ResetTimes();
    other->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  activationDirty_ = true;
  rebuildTopology_ = true;
  ResetTimes();
  NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
  if (ReadBool(pb_recClearNodeList)) {
    theHold.Resume();
    theHold.Begin();
    pblock2->SetCount(pb_nodes, 0);
    theHold.Accept(LoadText(IDS_UNDO_EMPTY_NODE_LIST));
    theHold.Suspend();
  }
  return true;
}

}  // namespace kvcache
