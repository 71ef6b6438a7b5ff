/*
 * Splits the interior pixels into pieces and detaches them so that each becomes an element of its
 * own. Run shuffles the interior pixels and lets Grow build a piece from each one still free;
 * available_ and the pieceId in the pixel records carry the state between pieces. Once the seeds
 * are used up, Neighbours reads those pieceIds along the rims, and Detach uses the result to
 * handle pieces that do not touch in one go. The order of the crt_rand calls is part of the
 * result: one call more or less can change the pieces that follow.
 */
#include "trace/engine/trace_fracture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "host/win/crt.h"
#include "trace/engine/trace_loops.h"

namespace trace {

// For n = 3 one draw spans 32768 values, so limit is 32766 and the draws 32766 and 32767 are
// repeated; without that, 0 and 1 would come up slightly more often than 2. For n = 40000 two
// draws are joined to a span of 2^30. An n of 0 or 1 returns 0 without using a draw.
uint64_t UniformDraw(uint64_t n) {
  if (n <= 1) return 0;
  int draws = 1;
  uint64_t span = uint64_t(CRT_RAND_MAX) + 1;
  while (span < n) {
    span <<= 15;
    ++draws;
  }
  const uint64_t limit = span - span % n;
  for (;;) {
    uint64_t r = 0;
    for (int i = 0; i < draws; ++i) r = (r << 15) | uint64_t(crt_rand());
    if (r < limit) return r % n;
  }
}

int64_t FractureTarget(int count, int countVar) {
  if (countVar < 1) return count;
  const float y = float(countVar) * 0.01f * float(count);
  // A draw of 0 gives -y and the largest draw about +y: count 100 with countVar 20 has y = 20 and
  // a target of 80 to 120. Above 100 percent the sum can fall below 1, which the max then catches.
  const float w = std::round(float(crt_rand()) * 3.051851e-05f * 2.f * y - y);
  return std::max<int64_t>(1, int64_t(count) + int64_t(w));
}

namespace {

struct Pixel {
  int c, r;
};

// The eight neighbours in growth order: left, upper left, up, upper right,
// right, lower right, down, lower left.
constexpr int kDc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kDr[8] = {0, -1, -1, -1, 0, 1, 1, 1};

class Fracture {
 public:
  Fracture(TraceWorkData& w, TraceEscapeState& esc)
      : w_(w), esc_(esc), cols_(int(w.gridWidth)), rows_(int(w.gridHeight)), available_(cols_ * rows_) {}

  bool Run(Mesh& mesh, int count, int countVar) {
    std::vector<Pixel> candidates;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) {
        Record(c, r).pieceId = -1;
        if (w_.interiorFaces[2 * Index(c, r)]) {
          available_.Set(Index(c, r));
          candidates.push_back({c, r});
        }
      }
    availableCount_ = int64_t(candidates.size());
    // A Fisher-Yates shuffle: place k swaps with a place from 0 to k, itself included.
    for (size_t k = 1; k < candidates.size(); ++k) std::swap(candidates[k], candidates[UniformDraw(k + 1)]);

    for (const Pixel& seed : candidates) {
      // A pixel that an earlier piece took is skipped before FractureTarget is called, so it uses
      // up no random draw.
      if (available_[Index(seed.c, seed.r)]) Grow(seed, FractureTarget(count, countVar));
      // Grow also stops on Esc and still stores its unfinished piece, so this return has to come
      // before Detach.
      if (esc_.aborted() || !esc_.Poll()) return false;
    }
    if (pieces_.empty()) return true;
    Detach(mesh);
    return true;
  }

 private:
  int Index(int c, int r) const { return r * cols_ + c; }
  PixelRecord& Record(int c, int r) { return w_.pixelRows[size_t(r)][size_t(c)]; }
  bool Inside(int c, int r) const { return c >= 0 && c < cols_ && r >= 0 && r < rows_; }

  void Take(const Pixel& p, int piece, std::vector<Pixel>& into) {
    Record(p.c, p.r).pieceId = piece;
    // Clearing the bit at once keeps a pixel that borders two pixels of the layer from being added
    // twice.
    available_.Clear(Index(p.c, p.r));
    --availableCount_;
    into.push_back(p);
  }

  // The size is tested only after a whole layer, so a piece can overshoot: a seed with eight free
  // neighbours and a target of 5 ends with 9 pixels. It stays smaller than the target when no free
  // neighbour is left.
  void Grow(const Pixel& seed, int64_t target) {
    const int piece = int(pieces_.size());
    std::vector<Pixel> pixels, rim;
    Take(seed, piece, pixels);
    rim = pixels;
    std::vector<Pixel> layer = rim, added;
    while (int64_t(pixels.size()) < target) {
      added.clear();
      for (const Pixel& p : layer)
        for (int k = 0; k < 8; ++k) {
          const int c = p.c + kDc[k], r = p.r + kDr[k];
          if (!Inside(c, r) || !available_[Index(c, r)]) continue;
          Take({c, r}, piece, added);
          pixels.push_back({c, r});
        }
      if (added.empty()) break;
      // Earlier layers have already taken all their free neighbours, so only the newest layer can
      // touch pixels that a later piece will own.
      rim = added;
      // With at most one free pixel left growth ends; that pixel becomes a piece of its own when
      // its turn as a seed comes.
      if (availableCount_ < 2) target = 0;
      if (!esc_.Poll() || int64_t(pixels.size()) >= target) break;
      layer = added;
    }
    pieces_.push_back({std::move(pixels), std::move(rim)});
  }

  // Pieces that touch (an eight-neighbour of a rim pixel belongs to the
  // other) are neighbours both ways: the earlier piece's rim always sees a
  // later piece it touches, the later piece's rim need not see the earlier.
  std::vector<std::vector<int>> Neighbours() {
    std::vector<std::vector<int>> nb(pieces_.size());
    for (size_t p = 0; p < pieces_.size(); ++p)
      for (const Pixel& px : pieces_[p].rim)
        for (int k = 0; k < 8; ++k) {
          const int c = px.c + kDc[k], r = px.r + kDr[k];
          if (!Inside(c, r)) continue;
          const int q = Record(c, r).pieceId;
          if (q < 0 || q == int(p)) continue;
          nb[p].push_back(q);
          nb[size_t(q)].push_back(int(p));
        }
    for (std::vector<int>& n : nb) {
      std::sort(n.begin(), n.end());
      n.erase(std::unique(n.begin(), n.end()), n.end());
    }
    return nb;
  }

  // Pieces go into groups of pieces that do not touch, in piece order; each
  // group is detached at once, so every piece becomes an element of its own
  // in a handful of detaches.
  void Detach(Mesh& mesh) {
    const std::vector<std::vector<int>> nb = Neighbours();
    const int n = int(pieces_.size());
    std::vector<int> group(size_t(n), -1);
    BitArray faces(mesh.getNumFaces());
    // Greedy grouping: for pieces 0, 1, 2 in a row, where only 0-1 and 1-2 touch, group 0 takes 0
    // and 2 and group 1 takes 1. Touching pieces in one set would stay joined, since a detach
    // separates the set only from faces outside it.
    for (int p = 0, groups = 0; p < n; ++p) {
      if (group[size_t(p)] >= 0) continue;
      const int g = groups++;
      group[size_t(p)] = g;
      for (int q = p + 1; q < n; ++q) {
        if (group[size_t(q)] >= 0) continue;
        const bool touches = std::any_of(nb[size_t(q)].begin(), nb[size_t(q)].end(),
                                         [&](int m) { return group[size_t(m)] == g; });
        if (!touches) group[size_t(q)] = g;
      }
      faces.ClearAll();
      for (int q = p; q < n; ++q) {
        if (group[size_t(q)] != g) continue;
        for (const Pixel& px : pieces_[size_t(q)].pixels) {
          // The grid's face numbers still hold after earlier detaches because DetachFaceSet keeps
          // face indices.
          const int f = 2 * Index(px.c, px.r);
          faces.Set(f);
          faces.Set(f + 1);
        }
      }
      DetachFaceSet(mesh, faces);
    }
  }

  struct Piece {
    std::vector<Pixel> pixels, rim;
  };

  TraceWorkData& w_;
  TraceEscapeState& esc_;
  // Must stay declared before available_, whose size is computed from these two during
  // construction.
  int cols_, rows_;
  BitArray available_;  // interior pixels in no piece yet
  int64_t availableCount_ = 0;
  std::vector<Piece> pieces_;
};

}  // namespace

bool FractureInterior(TraceWorkData& work, Mesh& mesh, int count, int countVar, TraceEscapeState& esc) {
  if (work.pixelRows.size() != work.gridHeight || work.gridWidth == 0) return true;
  return Fracture(work, esc).Run(mesh, count, countVar);
}

}  // namespace trace
