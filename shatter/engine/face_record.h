#pragma once
// The per-face record of the shatter's face data channel: which tetrahedron's
// fragment a face belongs to and what kind of face it is.
#include <cstdint>

struct FaceRecord {
  uint32_t tetrahedron = 0;  // id of the tetrahedron whose fragment holds the face
  int32_t tetFace = -1;      // 0..3: cap (or whole-tetrahedron face) on that tetrahedron face; -1: surface face
  int32_t corners[3] = {-1, -1, -1};  // lattice points of a whole-tetrahedron face, else -1
  int32_t sourceFace = -1;   // input-mesh face a surface face was cut from, else -1

  bool operator==(const FaceRecord&) const = default;
};
static_assert(sizeof(FaceRecord) == 24, "six 32-bit fields");
