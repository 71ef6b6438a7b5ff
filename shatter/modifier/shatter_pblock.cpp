/*
 * Turns the parameter table into the host's block descriptor and hooks reads and writes of the
 * clamped parameters. BuildDesc adds the rollouts, then one definition per parameter from MakeDef,
 * on the first call of GetShatterBlockDesc. After that the host calls the accessor: Get narrows
 * the value being read, and Set leaves the value alone but lets the modifier act first.
 */
#include "shatter/modifier/shatter_pblock.h"

#include <memory>

#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_classdesc.h"
#include "shatter/modifier/shatter_ids.h"
#include "shatter/modifier/shatter_params.h"

namespace shatter {

namespace {

// One instance serves all clamped definitions, which hold its bare address; it has no state of its
// own.
ShatterPBAccessor g_accessor;

int HostType(PType t) {
  switch (t) {
    case PType::Bool: return TYPE_BOOL;
    case PType::Int: return TYPE_INT;
    case PType::Float: return TYPE_FLOAT;
    case PType::String: return TYPE_STRING;
    case PType::Texmap: return TYPE_TEXMAP;
  }
  return TYPE_INT;
}

int HostControl(Ctl c) {
  switch (c) {
    case Ctl::None: return 0;
    case Ctl::CheckButton: return TYPE_CHECKBUTTON;
    case Ctl::CheckBox: return TYPE_SINGLECHEKBOX;
    case Ctl::Spinner: return TYPE_SPINNER;
    case Ctl::IntCombo: return TYPE_INT_COMBOBOX;
    case Ctl::TexmapButton: return TYPE_TEXMAPBUTTON;
    case Ctl::EditBox: return TYPE_EDITBOX;
  }
  return 0;
}

// Bool and Int both go into v.i, and int(x) drops the fraction, so 2.9 becomes 2. Get reads the
// same union member for each type.
void SetNumber(PB2Value& v, PType t, double x) {
  if (t == PType::Float)
    v.f = float(x);
  else
    v.i = int(x);
}

ParamDef MakeDef(const ParamInfo& p) {
  ParamDef d;
  d.ID = ParamID(p.id);
  d.int_name = p.name;
  d.type = HostType(p.type);
  d.flags = P_RESET_DEFAULT | (p.animatable ? P_ANIMATABLE : 0);
  d.local_name = p.labelString;
  d.tooltip = p.tooltipString;
  if (p.type == PType::String) {
    d.defString = p.defString ? p.defString : L"";
    d.hasDefault = true;
  } else if (p.type != PType::Texmap) {
    // Texture maps skip this branch and get no default.
    SetNumber(d.def, p.type, p.def);
    d.hasDefault = true;
  }
  if (p.hasRange) {
    SetNumber(d.range_low, p.type, p.low);
    SetNumber(d.range_high, p.type, p.high);
    d.hasRange = true;
  }
  if (p.control != Ctl::None) {
    d.ui.map = p.map;
    d.ui.ctrlType = HostControl(p.control);
    if (p.control == Ctl::Spinner) {
      // A spinner whose edit kind is None also becomes a float field.
      d.ui.editType = p.edit == Edit::Int ? EDITTYPE_INT : EDITTYPE_FLOAT;
      d.ui.ctrlIds = {p.editId, p.ctrlId};
    } else {
      d.ui.ctrlIds = {p.editId};
    }
    // Every IntCombo gets the noise type items, so a second combo with other choices would need
    // its own list.
    if (p.control == Ctl::IntCombo) d.ui.items.assign(std::begin(kNoiseTypeItems), std::end(kNoiseTypeItems));
    if (p.control == Ctl::TexmapButton) d.caption = kTexmapCaptionString;
  }
  if (p.clamped) d.accessor = &g_accessor;
  return d;
}

std::unique_ptr<ParamBlockDesc2> BuildDesc() {
  auto desc = std::make_unique<ParamBlockDesc2>(kShatterBlockId, kShatterInternalName, GetKestrovShatterDesc(), kShatterBlockFlags);
  desc->ref_no = 0;
  for (const RolloutInfo& r : ShatterRollouts())
    desc->maps.push_back({r.map, r.dialog, r.titleString, 0, r.closed ? APPENDROLL_CLOSED : 0, nullptr});
  for (const ParamInfo& p : ShatterParams())
    if (kHasFragmentTypes || !p.newInV11) desc->AddParam(MakeDef(p));
  return desc;
}

// Built by the library's static initialisers, after the class descriptor.
[[maybe_unused]] ParamBlockDesc2* const g_desc = GetShatterBlockDesc();

}  // namespace

void ShatterPBAccessor::Get(PB2Value& v, ReferenceMaker* owner, ParamID id, int, TimeValue, Interval&) {
  // Without an owner that carries this block, the value passes unclamped.
  if (!owner || !owner->GetParamBlockByID(kShatterBlockId)) return;
  const ParamInfo* p = FindShatterParam(id);
  if (!p) return;
  if (p->type == PType::Float)
    v.f = ClampParamFloat(id, v.f);
  else
    v.i = ClampParamInt(id, v.i);
}

void ShatterPBAccessor::Set(PB2Value&, ReferenceMaker* owner, ParamID id, int, TimeValue t) {
  // 1010 takes this path, 1012 does not. The accessor is attached only where the table sets
  // clamped, so a count parameter must be clamped to get here.
  const bool count = (id >= 1009 && id <= 1011) || (id >= 1171 && id <= 1173);
  // The class check must come before the static_cast, which tests nothing itself.
  if (count && owner && owner->ClassID() == kShatterClassID)
    static_cast<KestrovShatter*>(owner)->KeepLockRatiosFor(id, t);
}

ParamBlockDesc2* GetShatterBlockDesc() {
  // Made after the class descriptor, so it is destroyed before it.
  static const std::unique_ptr<ParamBlockDesc2> desc = BuildDesc();
  return desc.get();
}

}  // namespace shatter
