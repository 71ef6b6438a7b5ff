/*
 * Finds faces of a polygon mesh that lie on top of each other. For each candidate not yet marked,
 * PairCoincidentFaces asks a NeighbourSearch for candidates with close centres, then lets
 * MatchVertices and, on request, OppositeOrientation decide on the pair. One squared threshold t2
 * serves centres and vertices alike, and both comparisons are strict.
 */
#include "cracks/engine/crack_pairing.h"

#include <algorithm>
#include <nanoflann.hpp>

#include "host/mnmath/mnmesh.h"

namespace cracks {

namespace {

// The candidates as nanoflann's point cloud; it has no box of its own, so
// the index computes one.
struct CandidateCloud {
  std::span<const CrackCandidate> points;
  size_t kdtree_get_point_count() const { return points.size(); }
  float kdtree_get_pt(size_t i, size_t dim) const { return points[i].centre[int(dim)]; }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, CandidateCloud>, CandidateCloud,
                                                 3, uint32_t>;

constexpr size_t kLeafSize = 10;

bool Nearer(const Neighbour& a, const Neighbour& b) {
  return a.dist2 != b.dist2 ? a.dist2 < b.dist2 : a.index < b.index;
}

}  // namespace

struct CandidateTree::Index {
  // The tree keeps a reference to cloud, so cloud has to be declared first: members are
  // initialised in declaration order.
  CandidateCloud cloud;
  Tree tree;
  // Scratch buffer kept between searches to reuse its memory. Within writes to it although it is
  // const, so one tree serves one search at a time.
  std::vector<std::pair<uint32_t, float>> hits;
  explicit Index(std::span<const CrackCandidate> c)
      : cloud{c}, tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(kLeafSize)) {}
};

CandidateTree::CandidateTree(std::span<const CrackCandidate> candidates) : index_(new Index(candidates)) {}

CandidateTree::~CandidateTree() { delete index_; }

void CandidateTree::Within(const Point3& q, float t2, std::vector<Neighbour>& out) const {
  out.clear();
  // Written as !(t2 > 0) so that a NaN threshold also ends here with an empty result.
  if (index_->cloud.points.empty() || !(t2 > 0)) return;
  const float query[3] = {q.x, q.y, q.z};
  // The tree's own sort leaves equal distances in no set order; they are
  // put in candidate order here, so the result never depends on the tree.
  auto& hits = index_->hits;
  index_->tree.radiusSearch(query, t2, hits, nanoflann::SearchParams(32, 0.f, false));
  out.reserve(hits.size());
  for (const auto& [i, d] : hits) out.push_back({i, d});
  std::sort(out.begin(), out.end(), Nearer);
}

// Greedy: a corner of b once taken is not given back. A face a with more corners than b therefore
// fails, while spare corners of b are ignored. After a failure partnerOf holds the matches made so
// far and -1 for the rest.
bool MatchVertices(const MNMesh& m, int a, int b, float t2, std::vector<int>& partnerOf) {
  const MNFace& fa = *m.F(a);
  const MNFace& fb = *m.F(b);
  partnerOf.assign(size_t(fa.deg), -1);
  // The used positions of b: one word covers every face of up to 64 corners.
  uint64_t usedWord = 0;
  std::vector<char> usedList(fb.deg > 64 ? size_t(fb.deg) : 0, 0);
  const auto used = [&](int ib) { return fb.deg > 64 ? usedList[size_t(ib)] != 0 : (usedWord >> ib & 1) != 0; };
  for (int ia = 0; ia < fa.deg; ++ia) {
    const Point3& pa = m.P(fa.vtx[ia]);
    int best = -1;
    float bestDist = t2;
    for (int ib = 0; ib < fb.deg; ++ib) {
      if (used(ib)) continue;
      const Point3 d = m.P(fb.vtx[ib]) - pa;
      const float dist2 = d.x * d.x + d.y * d.y + d.z * d.z;
      if (dist2 < bestDist) {
        bestDist = dist2;
        best = ib;
      }
    }
    if (best < 0) return false;
    partnerOf[size_t(ia)] = best;
    if (fb.deg > 64)
      usedList[size_t(best)] = 1;
    else
      usedWord |= uint64_t(1) << best;
  }
  return true;
}

bool OppositeOrientation(std::span<const int> partnerOf) {
  const int deg = int(partnerOf.size());
  int p0 = deg, p1 = deg;
  for (int ia = 0; ia < deg; ++ia) {
    if (partnerOf[size_t(ia)] == 0) p0 = ia;
    if (partnerOf[size_t(ia)] == 1) p1 = ia;
  }
  return p0 > p1 || (p0 == 0 && p1 > 1);
}

PairingResult PairCoincidentFaces(const MNMesh& m, std::span<const CrackCandidate> candidates, float t2,
                                  bool opposite, const NeighbourSearch& search) {
  PairingResult r;
  r.paired.SetSize(m.FNum());
  // The last partner each face was tried with (-1: none yet).
  std::vector<int> partner(size_t(m.FNum()), -1);
  std::vector<Neighbour> near;
  std::vector<int> partnerOf;
  const auto mark = [&](int a, int b) {
    r.paired.Set(a);
    r.paired.Set(b);
    ++r.marks;
  };
  for (const CrackCandidate& ca : candidates) {
    const int a = ca.face;
    if (r.paired[a]) continue;
    search.Within(ca.centre, t2, near);
    // Face a may be marked partway through, yet its remaining neighbours are still examined. With
    // opposite off and faces 0, 1 and 2 coincident, face 0 marks both others: marks is 2 and three
    // bits are set.
    for (const Neighbour& n : near) {
      // n.index counts candidates, not faces, so search must have been built over this same span.
      const int b = candidates[n.index].face;
      if (r.paired[b]) {
        mark(a, b);
        continue;
      }
      // The search also returns a itself, at distance zero. Partners are noted before the test, so
      // a failed pair is not tried again on b's turn unless both have met other partners since.
      if (b == a || partner[size_t(a)] == b || partner[size_t(b)] == a) continue;
      partner[size_t(a)] = b;
      partner[size_t(b)] = a;
      if (MatchVertices(m, a, b, t2, partnerOf) && (!opposite || OppositeOrientation(partnerOf))) mark(a, b);
    }
  }
  return r;
}

}  // namespace cracks
