#pragma once
// A lattice owner in memory: parameters in a map, a fixed object box and
// gizmo, a scripted Esc key, and a log of what the build asked for.
#include <map>
#include <string>
#include <vector>

#include "shatter/engine/lattice_build.h"

namespace kvtest {

class FakeLatticeHost : public LatticeBuildHost {
 public:
  std::map<int, int> params{{1188, 0}, {1009, 1}, {1010, 1}, {1011, 1}, {1171, 3}, {1172, 3}, {1173, 3},
                            {1183, 0}, {1185, 0}, {1187, 0}, {1014, 0}, {1016, 0}, {1018, 1}, {1020, 9000000}};
  Box3 objectBox{Point3(0, 0, 0), Point3(2, 4, 6)};
  Matrix3 gizmo;
  bool typed = true;
  // Fitting: never, or whenever the type's fitted mark is clear.
  bool fitWhenUnfitted = false;
  // Esc is reported from this poll on (counting from 1); 0 never.
  int escFromPoll = 0;

  std::vector<int> reads;
  std::vector<std::wstring> prompts;  // "+text" for a push, "-" for a pop
  int escPolls = 0, escInits = 0, fits = 0;

  int ReadInt(int id) override {
    reads.push_back(id);
    return params.at(id);
  }
  Matrix3 LatticeGizmo() override { return gizmo; }
  Box3 RefreshObjectBox() override { return objectBox; }
  bool FitGizmos(int32_t type, const LatticeFrame& frame, LatticeData& grid) override {
    if (!fitWhenUnfitted || grid.gizmoFitted[size_t(type)]) return false;
    ++fits;
    const std::array<int, 3> counts = FitLatticeCounts(type, frame.size);
    for (int a = 0; a < 3; ++a) params[lattice_param::CountIds(type) + a] = counts[size_t(a)];
    grid.gizmoFitted[size_t(type)] = 1;
    return true;
  }
  void InitEscCheck() override { ++escInits; }
  bool EscPressed() override { return escFromPoll > 0 && ++escPolls >= escFromPoll; }
  void PushPrompt(const MCHAR* text) override { prompts.push_back(std::wstring(L"+") + text); }
  void PopPrompt() override { prompts.push_back(L"-"); }
  bool HasFragmentTypes() const override { return typed; }

  bool WasRead(int id) const { return std::find(reads.begin(), reads.end(), id) != reads.end(); }
};

}  // namespace kvtest
