#pragma once
// Pairing of coincident faces: each candidate face looks for faces whose
// centres lie within the threshold of its own, and a pair is marked when
// every vertex of the one has a vertex of the other within the threshold
// (and, when asked, the two run opposite ways). Distances are squared
// throughout; no square root is taken.
#include <cstdint>
#include <span>
#include <vector>

#include "host/geom/point.h"
#include "host/util/bitarray.h"

class MNMesh;

namespace cracks {

// A face taking part in the pairing, with its centre.
struct CrackCandidate {
  int32_t face = -1;
  Point3 centre;
};

// One candidate found by a neighbour search: its index among the
// candidates and its squared distance from the query.
struct Neighbour {
  uint32_t index = 0;
  float dist2 = 0;
};

// The neighbour searches the pairing runs: every candidate whose centre
// lies at a squared distance strictly below t2 from q, nearest first, equal
// distances in candidate order.
class NeighbourSearch {
 public:
  virtual ~NeighbourSearch() = default;
  virtual void Within(const Point3& q, float t2, std::vector<Neighbour>& out) const = 0;
};

// The k-d tree over the candidates' centres (nanoflann, ten points a leaf).
// The candidates must outlive it.
class CandidateTree final : public NeighbourSearch {
 public:
  explicit CandidateTree(std::span<const CrackCandidate> candidates);
  ~CandidateTree() override;
  CandidateTree(const CandidateTree&) = delete;
  CandidateTree& operator=(const CandidateTree&) = delete;
  void Within(const Point3& q, float t2, std::vector<Neighbour>& out) const override;

 private:
  struct Index;
  Index* index_;
};

// Vertex match of face a against face b: each vertex of a in turn takes the
// nearest unused vertex of b at a squared distance below t2 (the lower
// position on equal distances). partnerOf[ia] is the position in b matched
// to a's position ia. False when some vertex of a finds none.
bool MatchVertices(const MNMesh& m, int a, int b, float t2, std::vector<int>& partnerOf);

// Whether matched faces run opposite ways, read from the positions of a
// that b's positions 0 and 1 were matched to (deg(a) for one unmatched):
// p0 > p1, or p0 == 0 and p1 > 1.
bool OppositeOrientation(std::span<const int> partnerOf);

// What the pairing marked.
struct PairingResult {
  BitArray paired;  // by face index: marked for removal
  int marks = 0;    // pairs marked
};

// Marks coincident pairs among the candidates (faces of m), in candidate
// order. A candidate already marked is skipped; a neighbour already marked
// is marked together with the candidate at once; any other pair is tried
// once (in whichever order it is met first) by the vertex match and, with
// opposite, the orientation test.
PairingResult PairCoincidentFaces(const MNMesh& m, std::span<const CrackCandidate> candidates, float t2,
                                  bool opposite, const NeighbourSearch& search);

}  // namespace cracks
