#include "host/mesh/primitives.h"
