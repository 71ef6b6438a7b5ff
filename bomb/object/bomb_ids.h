#pragma once
// Identity of the bomb helper, its parameter ids and the ids of the
// controls of its "Parameters" rollout.
#include "host/paramblk2/paramblock2.h"
#include "host/util/ids.h"

namespace bomb {

inline const Class_ID kBombClassID(0x3eda2e28, 0x4b4fca19);

// The block "params", reference 0 of the bomb.
inline constexpr BlockID kBombBlockID = 0;
inline constexpr int kBombBlockVersion = 1;
inline constexpr int kRefBlock = 0;
inline constexpr MapID kMapParameters = 0;
inline constexpr int IDD_PARAMETERS = 101;

enum BombParam : ParamID {
  kIconType = 0,
  kIconSize = 1,
  kRange = 2,
  kAngle = 3,
  kShowIcon = 4,
  kShowRange = 5,
  kConstantScreenSize = 6,
  kFrame = 7,
  kStrength = 8,
  kChaos = 9,
  kSpin = 10,
  kShockwave = 11,
  kRangeType = 12,
};

// Controls of the "Parameters" rollout (dialog 101).
enum BombControl {
  IDC_ICON_SIZE_EDIT = 1001, IDC_ICON_SIZE_SPIN = 1002,
  IDC_RANGE_EDIT = 1003, IDC_RANGE_SPIN = 1004,
  IDC_TYPE_SPHERICAL = 1006, IDC_TYPE_PLANAR = 1007, IDC_TYPE_CYLINDRICAL = 1008,
  IDC_ANGLE_EDIT = 1009, IDC_ANGLE_SPIN = 1010,
  IDC_SHOW_ICON = 1011,
  IDC_SHOW_RANGE = 1012,
  IDC_CONSTANT_SCREEN_SIZE = 1013,
  IDC_FRAME_EDIT = 1014, IDC_FRAME_SPIN = 1015,
  IDC_STRENGTH_EDIT = 1016, IDC_STRENGTH_SPIN = 1017,
  IDC_CHAOS_EDIT = 1018, IDC_CHAOS_SPIN = 1019,
  IDC_SPIN_EDIT = 1020, IDC_SPIN_SPIN = 1021,
  IDC_SHOCKWAVE_EDIT = 1022, IDC_SHOCKWAVE_SPIN = 1023,
  IDC_RANGE_UNLIMITED = 1024, IDC_RANGE_LINEAR = 1025, IDC_RANGE_EXPONENTIAL = 1026,
};

}  // namespace bomb
