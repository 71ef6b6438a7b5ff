#include "trace/engine/trace_pipeline.h"

#include "host/win/crt.h"
#include "trace/engine/trace_grid.h"

namespace trace {

namespace {

// A stage whose input is missing works on an empty mesh.
const Mesh& OrEmpty(const Mesh* m) {
  static const Mesh empty;
  return m ? *m : empty;
}

class Driver {
 public:
  Driver(TracePipeline& p, const TraceSettings& raw, TraceWorkData& work, Mesh& out, TraceEscapeState& esc,
         const TraceSourceLoader& load)
      : p_(p), s_(OptionsInForce(raw)), w_(work), out_(out), esc_(esc), load_(load) {}

  bool Run() {
    crt_srand(unsigned(s_.seed));
    // The image is read again only when the reload bit asks for it.
    if (!(p_.dirty & kStageReload)) p_.dirty &= ~kStageSource;
    const bool ok = Stage(kStageSource, &Driver::Source) && Stage(kStageClassify, &Driver::Classify) &&
                    Stage(kStageRelax, &Driver::Relax) && Stage(kStageFracture, &Driver::Fracture) &&
                    Stage(kStageOptimize, &Driver::Optimize) && Stage(kStageExtend, &Driver::Extend) &&
                    Stage(kStageShell, &Driver::Shell) && Stage(kStageOffsets, &Driver::Offsets) &&
                    Stage(kStageOutput, &Driver::Output) && Stage(kStageSelection, &Driver::Selection);
    if (!ok) {
      ResetOutputMesh(out_, s_.width, s_.length);
      esc_.RestoreCursor();
      return false;
    }
    p_.dirty = 0;
    p_.prev.sidesMask = uint32_t(p_.effective.sidesMask);
    esc_.RestoreCursor();
    out_.InvalidateGeomCache();
    out_.InvalidateTopologyCache();
    return true;
  }

 private:
  bool Stage(uint32_t bit, bool (Driver::*run)()) {
    if (!(p_.dirty & bit)) return true;
    p_.ran |= bit;
    if (!(this->*run)()) return false;
    p_.dirty &= ~(bit == kStageSource ? bit | kStageReload : bit);
    return true;
  }

  bool Source() {
    w_.ResetSourceData();
    w_.ResetStageMeshes();
    w_.sourceUsable = false;
    SourceLoad r = s_.enabled ? load_(w_, esc_) : SourceLoad::Failed;
    if (r == SourceLoad::Aborted) {
      w_.ResetSourceData();
      w_.ResetStageMeshes();
      return false;
    }
    if (r == SourceLoad::Loaded) {
      w_.sourceUsable = true;
      return true;
    }
    w_.ResetSourceData();
    BuildPixelGrid(w_, nullptr, esc_);
    return true;
  }

  bool Usable() const { return w_.sourceUsable && s_.enabled; }

  bool Classify() {
    ClassifySettings c;
    c.color = s_.color;
    c.thresholds.useHue = s_.useColorThresholdH != 0;
    c.thresholds.useSaturation = s_.useColorThresholdS != 0;
    c.thresholds.hue = s_.colorThresholdH;
    c.thresholds.saturation = s_.colorThresholdS;
    c.thresholds.value = s_.colorThresholdV;
    return ClassifyPixels(w_, c, Usable(), esc_);
  }

  // The stages between the grid and the shell hand their input on.
  bool Relax() {
    w_.relaxMesh = w_.gridMesh;
    return true;
  }
  bool Fracture() {
    crt_srand(unsigned(s_.seed));
    w_.fractureMesh = w_.relaxMesh;
    return true;
  }
  bool Optimize() {
    w_.optimizeMesh = w_.fractureMesh;
    return true;
  }
  bool Extend() {
    w_.extendMesh = w_.optimizeMesh;
    return true;
  }

  bool Shell() {
    // A rebuild copies into the shell mesh it made before, whose memory is
    // already there.
    const Mesh& input = OrEmpty(w_.extendMesh.get());
    if (w_.shellMesh && w_.shellMesh.use_count() == 1) *w_.shellMesh = input;
    else w_.shellMesh = std::make_shared<Mesh>(input);
    w_.interiorRegions.clear();
    w_.exteriorRegions.clear();
    w_.wallMapPairs.clear();
    w_.cornerWallMaps.clear();
    w_.cornerBackVerts = {-1, -1, -1, -1};
    RemapFinalMaterialIds(*w_.shellMesh);
    p_.prev.shellMask = uint32_t(p_.effective.shellMask);
    return true;
  }

  bool Offsets() {
    crt_srand(unsigned(s_.seed));
    p_.prev.shellMask = uint32_t(p_.effective.shellMask);
    return true;
  }

  bool Output() {
    ScaleToOutput(OrEmpty(w_.shellMesh.get()), out_, s_.width, s_.length);
    return true;
  }

  bool Selection() {
    SelectOutputFaces(out_, p_.effective.selectionMask);
    p_.prev.selectionMask = uint32_t(p_.effective.selectionMask);
    return true;
  }

  TracePipeline& p_;
  const TraceSettings s_;
  TraceWorkData& w_;
  Mesh& out_;
  TraceEscapeState& esc_;
  const TraceSourceLoader& load_;
};

}  // namespace

bool RunTracePipeline(TracePipeline& p, const TraceSettings& s, TraceWorkData& work, Mesh& output,
                      TraceEscapeState& esc, const TraceSourceLoader& load) {
  return Driver(p, s, work, output, esc, load).Run();
}

void RemapFinalMaterialIds(Mesh& m) {
  for (Face& f : m.faces) {
    const MtlID id = f.getMatID();
    MtlID to = id;
    if (id == 1) to = 3;
    else if (id >= 2 && id <= 5) to = 6;
    else if (id == 6) to = 1;
    else if (id == 7) to = 2;
    else if (id == 8) to = 4;
    else if (id == 9) to = 5;
    else if (id >= 10 && id <= 17) to = id % 2 == 0 ? 7 : 8;
    f.setMatID(to);
  }
}

void SelectOutputFaces(Mesh& m, int selectionMask) {
  m.faceSel.SetSize(m.getNumFaces());
  m.edgeSel.SetSize(3 * m.getNumFaces());
  m.vertSel.SetSize(m.getNumVerts());
  m.faceSel.ClearAll();
  m.edgeSel.ClearAll();
  m.vertSel.ClearAll();
  if (selectionMask == 0) {
    m.selLevel = MESH_OBJECT;
    m.dispFlags = 0;
    return;
  }
  for (int f = 0; f < m.getNumFaces(); ++f)
    if (SelectionBitOfMaterial(m.faces[size_t(f)].getMatID()) & selectionMask) m.faceSel.Set(f);
  m.selLevel = MESH_FACE;
  m.dispFlags = DISP_SELFACES;
}

void ScaleToOutput(const Mesh& stage, Mesh& out, float width, float length) {
  out = stage;
  for (Point3& v : out.verts) {
    v.x *= width;
    v.y *= length;
  }
  out.InvalidateGeomCache();
}

}  // namespace trace
