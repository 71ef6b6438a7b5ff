#include "host/mesh/mesh.h"

void Mesh::Optimize(float, float, float, float, DWORD, MeshOpProgress*) {}
