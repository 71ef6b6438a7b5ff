/*
 * Maps superclass ids to fixed names for display; the strings are literals, so callers must not
 * free them.
 */
#include "host/util/ids.h"

const char* SuperClassName(SClass_ID id) {
  switch (id) {
    case GEOMOBJECT_CLASS_ID: return "GeometryClass";
    case CAMERA_CLASS_ID: return "Camera";
    case LIGHT_CLASS_ID: return "Light";
    case SHAPE_CLASS_ID: return "Shape";
    case HELPER_CLASS_ID: return "Helper";
    case SYSTEM_CLASS_ID: return "System";
    case GUP_CLASS_ID: return "GUP";
    case OSM_CLASS_ID: return "Modifier";
    case WSM_CLASS_ID: return "SpacewarpModifier";
    case MATERIAL_CLASS_ID: return "Material";
    case TEXMAP_CLASS_ID: return "TextureMap";
    case REF_TARGET_CLASS_ID: return "ReferenceTarget";
    case CTRL_MATRIX3_CLASS_ID: return "Matrix3Controller";
    case CTRL_POSITION_CLASS_ID: return "PositionController";
    case CTRL_ROTATION_CLASS_ID: return "RotationController";
    case CTRL_SCALE_CLASS_ID: return "ScaleController";
    case CTRL_FLOAT_CLASS_ID: return "FloatController";
    case CTRL_POINT3_CLASS_ID: return "Point3Controller";
    // Reached also by ids that ids.h defines but this switch omits, such as REF_MAKER_CLASS_ID,
    // BASENODE_CLASS_ID and PARAMETER_BLOCK2_CLASS_ID. A new superclass id needs its own case to
    // be listed by name.
    default: return "Unknown";
  }
}
