#pragma once
// Small closed test meshes built in code, and exact reference measures of a
// mesh clipped by a plane computed triangle by triangle in double precision.
#include <cmath>
#include <functional>
#include <vector>

#include "host/mnmath/mnmesh.h"

namespace mntest {

struct Tri { Point3 a, b, c; };

// Quad grid mesh of a parametric surface with (nu, nv) cells, wrapping as asked.
MNMesh Grid(int nu, int nv, bool wrapU, bool wrapV, const std::function<Point3(int, int)>& at,
            bool triangles = true);
MNMesh Cube(float size = 2.f, int segs = 1);  // centred at the origin
MNMesh Sphere(float radius = 1.f, int segs = 24);
MNMesh Torus(float major = 2.f, float minor = 0.6f, int segsU = 24, int segsV = 12);
// An L-shaped prism: the L in XY (legs 2 wide, 1 thick), height 1 in Z.
MNMesh LShape();
// Builds from explicit polygons (vertex lists).
MNMesh FromPolys(const std::vector<Point3>& pts, const std::vector<std::vector<int>>& polys);

// Polygons given by their corner positions; equal positions share a vertex.
struct PolySoup {
  std::vector<Point3> pts;
  std::vector<std::vector<int>> polys;
  int Vertex(const Point3& p);
  void Add(std::initializer_list<Point3> corners);
  MNMesh Build() const { return FromPolys(pts, polys); }
};

std::vector<Tri> Triangles(const MNMesh& m);
double Area(const MNMesh& m);
double Volume(const MNMesh& m, const Point3& origin = Point3(0.31f, -0.17f, 0.23f));

// Area and volume of the part of a closed triangle set on the side N·X >= d
// (faces in the plane count when they face away from that side).
struct Clipped { double area = 0, volume = 0; };
Clipped ClipReference(const std::vector<Tri>& tris, const Point3& N, double d);

// Every edge with exactly two faces.
bool IsClosed(const MNMesh& m);

}  // namespace mntest
