#pragma once
// Closing the opening a plane cut left in a piece: the open edges of the cut
// (edge bit 27) form loops; each outer loop with its holes becomes one new
// face on the cut plane, welded to the border and marked 0x8001 (selected,
// new inner face).
#include <vector>

#include "host/geom/point.h"

class MNMesh;
struct CapLoops;

inline constexpr unsigned kCutEdge = 0x08000000;   // edge of the current cut
inline constexpr unsigned kCutMark = 0x20000000;   // component of a cut or a cap
inline constexpr unsigned kNoCapFace = 0x100;      // a loop touching such a face is not capped
inline constexpr unsigned kNewFaceMark = 0x2000000;  // the face just created, during the weld
inline constexpr unsigned kCapFace = 0x8001;       // selected + new inner face
// A cap of the k-th plane of the tetrahedron being cut (face bits the host
// leaves to plug-ins), so that later cuts know which caps share a plane.
inline constexpr unsigned kCapOfPlane[4] = {0x01000000, 0x04000000, 0x10000000, 0x40000000};
inline constexpr unsigned kCapOfAnyPlane = 0x55000000;

// What a cap call did; a cut that leaves openings is reported, not hidden.
struct CapResult {
  int caps = 0;        // cap faces made
  int holesOpen = 0;   // groups (or holes of a group) left open
  int loopsDropped = 0;  // loops refused (not of this cut, touching a 0x100 face, under 3 points)
};

// Collects the loops of this cut in the plane frame of (N, d) and orders them.
// False only when loops were found but no group could be made.
bool CollectBorderLoops(const Point3& N, float d, MNMesh& piece, CapLoops& caps, CapResult& result);
// Every cap face made gets kCapFace and the extra face flags.
CapResult CapSlice(const Point3& N, float d, MNMesh& piece, unsigned extraFlags = 0);
