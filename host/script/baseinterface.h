#pragma once
// The root of every interface an object or the host can hand out by id.
// An object answers GetInterface(Interface_ID) with one of its interfaces
// (for instance a published mixin interface) or null.
#include "host/util/ids.h"

class BaseInterface {
 public:
  virtual ~BaseInterface() = default;
  virtual Interface_ID GetID() { return Interface_ID(); }
  virtual BaseInterface* GetInterface(Interface_ID id) { return id == GetID() ? this : nullptr; }
};
