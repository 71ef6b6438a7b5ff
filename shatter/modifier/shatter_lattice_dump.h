#pragma once
// An extension interface of the shatter modifier for the host program: writes
// a context's lattice as a table of points and cells and as an OBJ of lines,
// placed in the object's space. Header only: the host reaches it through
// Animatable::GetInterface(kShatterLatticeDumpID) on the modifier.
class ModContext;

namespace shatter {

inline constexpr unsigned long kShatterLatticeDumpID = 0x4B564C44;  // "KVLD"

class IShatterLatticeDump {
 public:
  virtual ~IShatterLatticeDump() = default;
  // False when the context has no lattice or a file cannot be written.
  virtual bool WriteLattice(ModContext* mc, const char* tablePath, const char* objPath) = 0;
};

}  // namespace shatter
