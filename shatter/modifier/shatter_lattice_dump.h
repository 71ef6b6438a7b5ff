#pragma once
// An extension interface of the shatter modifier for the host program: writes
// a context's lattice as a table of points and cells and as an OBJ of lines,
// placed in the object's space, and tells the cluster of every face of the
// context's output. Header only: the host reaches it through
// Animatable::GetInterface(kShatterLatticeDumpID) on the modifier.
class ModContext;

namespace shatter {

inline constexpr unsigned long kShatterLatticeDumpID = 0x4B564C44;  // "KVLD"

class IShatterLatticeDump {
 public:
  virtual ~IShatterLatticeDump() = default;
  // False when the context has no lattice or a file cannot be written.
  virtual bool WriteLattice(ModContext* mc, const char* tablePath, const char* objPath) = 0;
  // For each face of the output of the last evaluation, the number of its
  // cluster in the final level (-1 for none) into out[0 .. count); returns
  // the output's face count (the entries written when it is at most count),
  // or -1 when the output is not the clustering stage's.
  virtual int FaceClusters(ModContext* mc, int* out, int count) = 0;
};

}  // namespace shatter
