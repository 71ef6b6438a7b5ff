#pragma once
// ParallelSlice: the parallel_reduce body that classifies tetrahedra against
// the input mesh and cuts one capped piece per crossing tetrahedron. Bodies
// join left to right, so every list and the piece order stay ascending by
// tetrahedron id whatever the thread count.
//
// The piece type (the host's polygon mesh in the fragment stage) needs only
// a default constructor and operator+=; the cutting itself is the cutter's.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include "shatter/engine/classify.h"
#include "shatter/engine/tetrahedron.h"
#include "shatter/engine/tsan_sync.h"

enum class PieceOutcome { Vanished, CapsOnly, Surface };

template <class Piece>
class PieceCutter {
 public:
  virtual ~PieceCutter() = default;
  // Cuts the input by tetrahedron t and appends the capped piece to out,
  // unless it vanished. Called from many threads at once.
  virtual PieceOutcome Cut(const Tetrahedron& t, Piece& out) const = 0;
};

// Shared by the bodies of one run: the cancel flag and the Esc test.
struct SliceControl {
  std::atomic<bool> cancelled{false};
  std::function<bool()> escPressed;  // thread-safe; null: never cancelled
};

template <class Piece>
class ParallelSlice {
 public:
  ParallelSlice(TetrahedronVector& tets, const SurfaceQuery& input, const PieceCutter<Piece>& cutter,
                float tolerance, SliceControl& control)
      : tetrahedra(&tets), inputMesh(&input), tolerance(tolerance), cutter_(&cutter), control_(&control) {}
  ParallelSlice(ParallelSlice& o, tbb::split)
      : tetrahedra(o.tetrahedra), inputMesh(o.inputMesh), tolerance(o.tolerance), cutter_(o.cutter_),
        control_(o.control_) {
    TaskRelease();
  }

  // Runs the body over [begin, end); false when cancelled or nothing to do.
  bool Run(int32_t begin, int32_t end) {
    if (tetrahedra->empty()) return false;
    cancelled = false;
    control_->cancelled.store(false);
    TaskRelease();
    tbb::parallel_reduce(tbb::blocked_range<int>(begin, end, 1), *this, tbb::auto_partitioner());
    TaskAcquire();
    return !cancelled && !control_->cancelled.load();
  }

  void operator()(const tbb::blocked_range<int>& r) {
    TaskSyncScope sync;
    const size_t len = size_t(r.end() - r.begin());
    capsOnlyTets.reserve(capsOnlyTets.size() + len);
    surfaceTets.reserve(surfaceTets.size() + len);
    emptyTets.reserve(emptyTets.size() + len);
    for (int i = r.begin(); i != r.end(); ++i) {
      if (!cancelled && control_->escPressed && control_->escPressed()) cancelled = true;
      if (cancelled) control_->cancelled.store(true);
      else cancelled = control_->cancelled.load();
      if (cancelled) return;
      SliceOne(i);
    }
  }

  // An empty body over the same tetrahedra, input, cutter and control.
  ParallelSlice Fresh() const { return ParallelSlice(*tetrahedra, *inputMesh, *cutter_, tolerance, *control_); }
  SliceControl& Control() const { return *control_; }

  // Folds the right neighbour (or a later batch) into this body.
  void join(ParallelSlice& rhs) {
    TaskSyncScope sync;
    MergeSliceResult(*this, rhs);
  }

  friend void MergeSliceResult(ParallelSlice& target, ParallelSlice& source) {
    target.fragmentCount += source.fragmentCount;
    if (target.control_->cancelled.load() || target.cancelled || source.cancelled) {
      target.cancelled = true;
      target.control_->cancelled.store(true);
      return;
    }
    target.mesh += source.mesh;
    Append(target.capsOnlyTets, source.capsOnlyTets);
    Append(target.surfaceTets, source.surfaceTets);
    Append(target.emptyTets, source.emptyTets);
    Append(target.insideTets, source.insideTets);
  }

  [[no_unique_address]] TaskSyncMark syncMark_;
  Piece mesh;
  TetrahedronVector* tetrahedra;
  const SurfaceQuery* inputMesh;
  std::vector<int32_t> capsOnlyTets, surfaceTets, emptyTets, insideTets;
  float tolerance;
  int32_t fragmentCount = 0;
  bool cancelled = false;

 private:
  static void Append(std::vector<int32_t>& to, const std::vector<int32_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
  }

  void SliceOne(int i) {
    Tetrahedron& t = (*tetrahedra)[size_t(i)];
    const int side = ClassifyTetrahedron(t, *inputMesh, tolerance);
    if (side < 0) {
      t.SetFlags(TET_EMPTY);
      emptyTets.push_back(i);
      return;
    }
    t.ClearFlags(TET_EMPTY);
    if (side > 0) {
      insideTets.push_back(i);
      ++fragmentCount;
      return;
    }
    switch (cutter_->Cut(t, mesh)) {
      case PieceOutcome::Vanished:
        t.SetFlags(TET_EMPTY);
        emptyTets.push_back(i);
        return;
      case PieceOutcome::Surface:
        t.SetFlags(TET_SURFACE);
        surfaceTets.push_back(i);
        break;
      case PieceOutcome::CapsOnly:
        capsOnlyTets.push_back(i);
        break;
    }
    ++fragmentCount;
  }

  const PieceCutter<Piece>* cutter_;
  SliceControl* control_;
};
