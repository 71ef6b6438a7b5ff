#pragma once
// The shatter modifier's parameter table as data: every parameter of its block
// with id, script name, type, default, range, rollout control and strings, and
// the bounds its value accessor clamps reads into. The block descriptor, the
// clamp accessor and the tests all read these tables.
#include <cfloat>
#include <cstdint>
#include <span>

#include "host/util/strings.h"

namespace shatter {

inline constexpr double kLargestFloat = FLT_MAX;

enum class PType : uint8_t { Bool, Int, Float, String, Texmap };
enum class Ctl : uint8_t { None, CheckButton, CheckBox, Spinner, IntCombo, TexmapButton, EditBox };
enum class Edit : uint8_t { None, Int, Float };

struct ParamInfo {
  int id;
  const MCHAR* name;
  PType type;
  bool animatable;
  double def;                 // numbers and switches
  const MCHAR* defString;     // strings
  bool hasRange;
  double low, high;
  bool clamped;               // carries the clamping accessor
  bool newInV11;              // absent from version 1.00
  int map;                    // rollout (parameter map) id, -1 without a control
  Ctl control;
  Edit edit;
  int editId, ctrlId;         // edit field and spinner; the single control id otherwise
  int labelString, tooltipString;  // string ids, 0 for none
};

// The parameters in declaration order (version 1.1).
std::span<const ParamInfo> ShatterParams();
const ParamInfo* FindShatterParam(int id);
const ParamInfo* FindShatterParam(const MCHAR* name);

struct RolloutInfo {
  int map, dialog, titleString;
  bool closed;
};
std::span<const RolloutInfo> ShatterRollouts();

// Block flags: auto-construct, automatic UI, several parameter maps.
inline constexpr int kShatterBlockFlags = 0x26;

// Reading bounds of the clamping accessor.
struct ClampBounds {
  double low, high;
};
// Null for a parameter that is not clamped.
const ClampBounds* FindClampBounds(int id);
// The value a reader sees: integers and switches into integer bounds; floats
// into float bounds, anything not at or above the low bound (NaN included)
// becoming the low bound. Unclamped ids pass unchanged.
int ClampParamInt(int id, int value);
float ClampParamFloat(int id, float value);

// Combo box items of damage_noise_type_ui: string ids, stored values 0..4.
inline constexpr int kNoiseTypeItems[5] = {112, 114, 116, 118, 119};
inline constexpr int kTexmapCaptionString = 229;

}  // namespace shatter
