#pragma once
// Roots of the host's interface lookup: anything that hands out interfaces by
// id is an InterfaceServer; what it hands out is a BaseInterface. Header only,
// so low-level modules (mesh, mnmath) can serve interfaces without linking core.
#include "host/util/ids.h"

class BaseInterface;

class InterfaceServer {
 public:
  virtual ~InterfaceServer() = default;
  // The interface with this id, or null when this object has none.
  virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
};

class BaseInterface : public InterfaceServer {
 public:
  virtual Interface_ID GetID() { return Interface_ID(0, 0); }
};
