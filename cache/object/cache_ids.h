#pragma once
// Ids of the cache object: its class, interfaces, parameter block, the
// parameters by id, references and scene chunks.
#include "host/paramblk2/paramblock2.h"
#include "host/util/ids.h"

namespace kvcache {

inline const Class_ID kCacheClassID(0x74131f4a, 0x5c615bba);
inline const Interface_ID kCacheFnsID(0x4306492f, 0x5c20f67c);
// The host's object-display-2 interface (hosts 2015 to 2018).
inline const Interface_ID kObjectDisplay2ID(0x471404b6, 0x71ee66a1);

constexpr BlockID kCacheBlockID = 0;
constexpr int kCacheBlockFlags = P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP | P_VERSION;  // 0x226

enum CacheParam : ParamID {
  pb_iconSize = 0,
  pb_scaleUnits = 1,
  pb_nodes = 2,
  pb_fileName = 3,
  pb_playStart = 4,
  pb_playSpeed = 5,
  pb_playFPS = 6,
  pb_playSpeedSteps = 7,
  pb_scaleUnitsFrom = 8,
  pb_scaleUnitsTo = 9,
  pb_playReverse = 10,
  pb_playUseGraph = 11,
  pb_playFrame = 12,
  pb_playInORT = 13,
  pb_playOutORT = 14,
  pb_vpWireframe = 15,
  pb_vpBoxMode = 16,
  pb_vpInterpolate = 17,
  pb_vpHideObjects = 18,
  pb_vpShowMarkers = 19,
  pb_vpDisplayIcon = 20,
  pb_vpDisplayCache = 21,
  pb_rendBoxMode = 22,
  pb_rendInterpolate = 23,
  pb_rendApplyMatID = 24,
  pb_rendMatID = 25,
  pb_rendDontDelete = 26,
  pb_recStart = 27,
  pb_recEnd = 28,
  pb_recStep = 29,
  pb_recSaveMaterial = 30,
  pb_loadTypeLocal = 31,
  pb_loadTypeSlave = 32,
  pb_elementFrames = 33,
  pb_triggerMode = 34,
  pb_triggerOmni = 35,
  pb_triggerInteractive = 36,
  pb_explodeStart = 37,
  pb_explodeEnd = 38,
  pb_explodeStep = 39,
  pb_explodeReduce = 40,
  pb_explodeReduceStep = 41,
  pb_explodeReduceThresh = 42,
  pb_explodeSelectedOnly = 43,
  pb_triggerSteps = 44,
  pb_explodeTo = 45,
  pb_explodeToNode = 46,
  pb_recClearNodeList = 47,
  pb_recWriteDeform = 48,
  pb_recWriteTransform = 49,
  pb_recWriteTopology = 50,
  pb_vpDeleteObjects = 51,
};
constexpr int kNumCacheParams = 52;

// Rollouts (parameter maps).
enum CacheMap : MapID {
  kMapCacheFile = 0,
  kMapFileInfo = 1,
  kMapRecord = 2,
  kMapPlayback = 3,
  kMapViewport = 4,
  kMapGroups = 5,
  kMapExplode = 6,
  kMapAbout = 7,
};

// References.
constexpr int kRefBlock = 0;
constexpr int kRefGizmo = 1;

// Scene chunks after the reference-maker data.
constexpr USHORT kSelectionChunk = 0x100;
constexpr USHORT kGroupsChunk = 0x200;

// Controls the object services touch.
constexpr int kStatusControl = 1025;
constexpr int kFileInfoFields[7] = {1101, 1112, 1113, 1102, 1103, 1104, 1105};

// The file commands' images (five 24 x 24 images side by side) and their masks.
constexpr int kFileImages = 1160;
constexpr int kFileImageMasks = 1161;
constexpr int kFileImageSize = 24;

// Trigger modes and load types of the block.
enum TriggerMode { kTriggerOff = 0, kTriggerGizmo = 1, kTriggerOmni = 2 };

}  // namespace kvcache
