/*
 * Runs a trace build as a chain of stages, each skipped when its dirty bit is clear, until one
 * returns false. Meshes pass through the work data from grid to relax, fracture, optimize, extend
 * and shell, and a scaled copy becomes the output. A stage with nothing to do may hand on the same
 * mesh pointer, so a mesh from an earlier stage must not be changed in place. Heights are then set
 * in the shell mesh itself, while corner placement and selection work on the output.
 */
#include "trace/engine/trace_pipeline.h"

#include "host/win/crt.h"
#include "trace/engine/trace_extend.h"
#include "trace/engine/trace_fracture.h"
#include "trace/engine/trace_grid.h"
#include "trace/engine/trace_loops.h"
#include "trace/engine/trace_optimize.h"
#include "trace/engine/trace_shell.h"

namespace trace {

namespace {

// A stage whose input is missing works on an empty mesh.
const Mesh& OrEmpty(const Mesh* m) {
  static const Mesh empty;
  return m ? *m : empty;
}

// Serves one build: it keeps its own copy of the settings in force, and references that must
// outlive the call to Run.
class Driver {
 public:
  Driver(TracePipeline& p, const TraceSettings& raw, TraceWorkData& work, Mesh& out, TraceEscapeState& esc,
         const TraceSourceLoader& load)
      : p_(p), s_(OptionsInForce(raw)), w_(work), out_(out), esc_(esc), load_(load) {}

  bool Run() {
    crt_srand(unsigned(s_.seed));
    // The image is read again only when the reload bit asks for it.
    if (!(p_.dirty & kStageReload)) p_.dirty &= ~kStageSource;
    // The chain stops at the first false, so no later stage works on an aborted result. Corners
    // has no bit and is tried on each build that gets this far; it precedes Selection, which sizes
    // its bit arrays to the output's faces and vertices.
    const bool ok = Stage(kStageSource, &Driver::Source) && Stage(kStageClassify, &Driver::Classify) &&
                    Stage(kStageRelax, &Driver::Relax) && Stage(kStageFracture, &Driver::Fracture) &&
                    Stage(kStageOptimize, &Driver::Optimize) && Stage(kStageExtend, &Driver::Extend) &&
                    Stage(kStageShell, &Driver::Shell) && Stage(kStageOffsets, &Driver::Offsets) &&
                    Stage(kStageOutput, &Driver::Output) && Corners() && Stage(kStageSelection, &Driver::Selection);
    if (!ok) {
      ResetOutputMesh(out_, s_.width, s_.length);
      esc_.RestoreCursor();
      return false;
    }
    // Also drops a reload bit that was set without the source bit, which Stage would leave
    // standing.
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
    // Marked before the stage runs, so an aborted stage counts as run although its dirty bit stays
    // set.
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
    // A failed load is not an abort: what the loader left is dropped, a grid is built without an
    // image, and the later stages run with sourceUsable false.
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
    if (!ClassifyPixels(w_, c, Usable(), esc_)) return false;
    if (Usable() && s_.relax) GridBoundaryLoops(w_, w_.boundaryLoops);
    return true;
  }

  // A stage with nothing to change hands its input on; the others work on
  // a copy of it.
  bool Relax() {
    const bool relax = s_.relax && s_.relaxIterations > 0 && !w_.boundaryLoops.empty();
    if (!Usable() || (!relax && !w_.interiorFaces.AnyBitSet())) {
      w_.relaxMesh = w_.gridMesh;
      return true;
    }
    // The copy goes into relaxMesh only when finished, so an abort keeps the earlier pointer;
    // Fracture and Optimize work the same way.
    auto m = std::make_shared<Mesh>(*w_.gridMesh);
    if (relax && !RelaxBoundaries(*m, w_.boundaryLoops, w_.frameVerts, s_.relaxIterations, esc_)) return false;
    DetachFaceSet(*m, w_.interiorFaces);
    w_.relaxMesh = std::move(m);
    return true;
  }

  bool Fracture() {
    // Seeded again so that the random sequence does not depend on which earlier stages ran in this
    // build.
    crt_srand(unsigned(s_.seed));
    if (!Usable() || !s_.fractureInterior) {
      for (auto& row : w_.pixelRows)
        for (PixelRecord& px : row) px.pieceId = -1;
      w_.fractureMesh = w_.relaxMesh;
      return true;
    }
    auto m = std::make_shared<Mesh>(OrEmpty(w_.relaxMesh.get()));
    if (!FractureInterior(w_, *m, s_.fractureCount, s_.fractureCountVar, esc_)) return false;
    w_.fractureMesh = std::move(m);
    return true;
  }

  bool Optimize() {
    OptimizeSettings o;
    o.removeInterior = s_.removeInterior != 0;
    o.removeExterior = s_.removeExterior != 0;
    o.optimizeInterior = s_.optimizeInterior != 0;
    o.optimizeExterior = s_.optimizeExterior != 0;
    o.bias = s_.optimizeBias;
    o.autoEdge = s_.optimizeAutoEdge != 0;
    o.removeCollinear = s_.optimizeRemoveCollinear != 0;
    // Auto edge and collinear removal alone are not work: with no side removed or optimised, the
    // mesh passes through unchanged.
    const bool work = o.removeInterior || o.removeExterior || o.optimizeInterior || o.optimizeExterior;
    if (!Usable() || !work) {
      w_.optimizeMesh = w_.fractureMesh;
      return true;
    }
    auto m = std::make_shared<Mesh>(OrEmpty(w_.fractureMesh.get()));
    if (!RemoveAndOptimize(*m, w_.interiorFaces, w_.exteriorFaces, o, esc_)) return false;
    w_.optimizeMesh = std::move(m);
    return true;
  }

  bool Extend() {
    auto m = std::make_shared<Mesh>(OrEmpty(w_.optimizeMesh.get()));
    ExtendSides(*m, w_, s_.extend != 0, Amounts(), s_.extendMode);
    w_.extendMesh = std::move(m);
    return true;
  }

  bool Shell() {
    // A rebuild copies into the shell mesh it made before, whose memory is
    // already there.
    const Mesh& input = OrEmpty(w_.extendMesh.get());
    if (w_.shellMesh && w_.shellMesh.use_count() == 1) *w_.shellMesh = input;
    else w_.shellMesh = std::make_shared<Mesh>(input);
    // An abort can leave this mesh part built; the bit stays set, and the next run overwrites the
    // mesh with the input first.
    if (!ShellStage(*w_.shellMesh, w_, s_, esc_)) return false;
    p_.prev.shellMask = uint32_t(p_.effective.shellMask);
    return true;
  }

  bool Offsets() {
    // Heights are set, not added, so this stage can run again alone on the same mesh: without
    // variation, a thickness of 2 and an offset of 1 put back vertices at 1 and front ones at 3
    // each time.
    if (w_.shellMesh) ApplyShellOffsets(*w_.shellMesh, w_, s_, p_.effective.offsetMask);
    else crt_srand(unsigned(s_.seed));
    p_.prev.shellMask = uint32_t(p_.effective.shellMask);
    return true;
  }

  ExtendAmounts Amounts() const {
    return s_.extend ? ExtendAmounts{s_.extendTop, s_.extendLeft, s_.extendBottom, s_.extendRight} : ExtendAmounts{};
  }

  // The outer corners follow the amounts and the size on every build. An
  // abort leaves the two-face rectangle, which lacks the corners' vertices:
  // the output is made again from the shell mesh at the next build.
  bool Corners() {
    if (!s_.extend) return true;
    if (PlaceCorners(out_, w_, s_.width, s_.length, Amounts(), esc_)) return true;
    // Stage has already cleared the output bit by now, so it has to be set again here.
    p_.dirty |= kStageOutput | kStageSelection;
    return false;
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

// Each id is mapped once per call, so 1 becomes 3 and does not go on to 6; a second call on the
// same mesh would do that, so run it once per shell build. Of 10 to 17, the even ids (backs of
// extension fronts) become 7 and the odd ones (walls at outer corners) 8; 0 and ids above 17 stay.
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
  // Resized before the mask is tested, so the arrays fit the mesh even when nothing is selected.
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

// With width 10, an x of 0.5 becomes 5, while z keeps its height. The stage mesh stays unscaled,
// so a new size can be applied from it without compounding the old one.
void ScaleToOutput(const Mesh& stage, Mesh& out, float width, float length) {
  out = stage;
  for (Point3& v : out.verts) {
    v.x *= width;
    v.y *= length;
  }
  out.InvalidateGeomCache();
}

}  // namespace trace
