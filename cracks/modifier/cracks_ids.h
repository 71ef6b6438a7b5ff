/*
 * Holds the numbers that the class descriptor, the parameter block and the dialog templates have
 * to agree on.
 */
#pragma once
// Identity of the cracks modifier, its parameter ids and the ids of the
// controls of its "Parameters" rollout.
#include "host/paramblk2/paramblock2.h"
#include "host/util/ids.h"

namespace cracks {

inline const Class_ID kCracksClassID(0x57ad49fd, 0x01ba25f0);
inline constexpr const MCHAR* kCracksInternalName = L"kvCracksMod";

// The block "params".
inline constexpr BlockID kCracksBlockID = 0;
// Has to stay above the versions in the older layouts, 0 and 1. A further layout change needs a
// new number here and an entry for version 2 there.
inline constexpr int kCracksBlockVersion = 2;
enum CracksMap : MapID { kMapParameters = 0, kMapAbout = 1 };
enum CracksDialog { IDD_PARAMETERS = 101, IDD_ABOUT = 102 };

// The older layouts refer to parameters by these same ids, so renumbering one would convert old
// values into the wrong parameter. New parameters take the next free id.
enum CracksParam : ParamID {
  kRadius = 0,
  kProbability = 1,
  kThreshold = 2,
  kUseThreshold = 3,
  kOpposite = 4,
  kSeed = 5,
  kDemolitionRadius = 6,
  kStackSelection = 7,
  kFilterAngle = 8,
  kWeld = 9,
  kWeldThreshold = 10,
  kFaceArea = 11,
  kUseFaceArea = 12,
  kFrame = 13,
  kDetachByElement = 14,
  kHideEdges = 15,
};

// References.
enum CracksRef { kRefBlock = 0, kRefCenter = 1, kNumRefs = 2 };

// Controls of the "Parameters" rollout (dialog 101).
enum CracksControl {
  IDC_RADIUS_EDIT = 1001, IDC_RADIUS_SPIN = 1002,
  IDC_PROBABILITY_EDIT = 1003, IDC_PROBABILITY_SPIN = 1004,
  IDC_THRESHOLD_EDIT = 1005, IDC_THRESHOLD_SPIN = 1006,
  IDC_SEED_EDIT = 1007, IDC_SEED_SPIN = 1008,
  // Listed in the order of stackSelection's values: Object is 0, Vertex 1, Edge 2 and Polygon 3.
  IDC_SEL_OBJECT = 1011, IDC_SEL_VERTEX = 1012, IDC_SEL_EDGE = 1013, IDC_SEL_POLYGON = 1014,
  IDC_DEMOLITION_EDIT = 1016, IDC_DEMOLITION_SPIN = 1017,
  IDC_OPPOSITE = 1018,
  IDC_ANGLE_EDIT = 1019, IDC_ANGLE_SPIN = 1020,
  IDC_WELD = 1021,
  IDC_WELD_THRESHOLD_EDIT = 1022, IDC_WELD_THRESHOLD_SPIN = 1023,
  IDC_USE_THRESHOLD = 1024,
  IDC_USE_FACE_AREA = 1025,
  IDC_FACE_AREA_EDIT = 1026, IDC_FACE_AREA_SPIN = 1027,
  IDC_FRAME_EDIT = 1028, IDC_FRAME_SPIN = 1029,
  IDC_DETACH_BY_ELEMENT = 1030,
  IDC_HIDE_EDGES = 1031,
};

}  // namespace cracks
