#pragma once
// The work of the cracks modifier on a polygon mesh: the faces in scope
// (selected in the incoming mesh) are removed - with a threshold only those
// that pair with a coincident face of a touching fragment - except where
// the centre gizmo protects them; the open borders are then welded and the
// seams hidden, and the surviving scope faces are selected for the output.
#include "cracks/engine/cracks_data.h"
#include "cracks/engine/crack_settings.h"
#include "host/geom/matrix3.h"
#include "host/mnmath/mnmesh.h"

namespace cracks {

// The host's user flag bits the work leaves on the mesh.
inline constexpr DWORD kWeldFlag = MN_USER;          // vertices and edges
inline constexpr DWORD kScopeFlag = MN_USER << 1;    // faces
inline constexpr DWORD kRemovalFlag = MN_USER << 2;  // faces and vertices

// What one run did.
struct CrackOutcome {
  BitArray removed;     // faces of the incoming mesh that were deleted
  int scope = 0;        // faces in scope
  int candidates = 0;   // faces that took part in the pairing
  int marks = 0;        // faces removed (without threshold) or pairs marked
  bool welded = false;  // the border weld changed the mesh
  int hiddenEdges = 0;
};

// The centre gizmo: its transform from gizmo space into the mesh's space.
// A face is protected when its centre lies within the radius of the gizmo's
// centre (measured in gizmo space), its area passes the area filter when
// that is on, and its normal is nearly perpendicular to the line to the
// centre (|cos| below the angle limit).
class CentreGizmo {
 public:
  explicit CentreGizmo(const Matrix3& tm);
  bool Protects(const MNMesh& m, const kvCracksData& cache, int face, const CrackLimits& limits,
                bool useFaceArea) const;

 private:
  Matrix3 inverse_;
  Point3 centre_;
};

// Runs the modifier's work on m, whose faces cache describes (its counts
// must match m's; otherwise nothing is removed). The random generator is
// seeded with settings.seed; with a threshold one number is drawn per face
// index, so a face's draw depends only on the seed and its index.
CrackOutcome CrackMesh(MNMesh& m, const kvCracksData& cache, const CrackSettings& settings, const Matrix3& gizmo);

}  // namespace cracks
