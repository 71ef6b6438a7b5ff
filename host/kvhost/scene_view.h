#pragma once
// The host program's viewports over the scene: a named view framing the
// scene (zoom extents: every visible node's mesh, the world bound boxes of
// the objects and of the modifier being edited), the display pass that
// lets every visible object and the edited modifier draw into the
// viewport's graphics window, and hit tests of nodes or of the edited
// object's sub-objects at screen points.
#include <memory>
#include <string>

#include "host/core/interface.h"
#include "host/gfx/viewexp.h"

namespace kvhost {

Box3 SceneExtents(Interface& ip, TimeValue t);
// A viewport of the named view ("top", "front", "left", "perspective")
// framing the scene, or, for an empty name, of the default picture's camera
// framing the meshes; null with error for an unknown name.
std::unique_ptr<ViewExp> SceneViewport(Interface& ip, TimeValue t, const std::wstring& view, int width, int height,
                                       std::wstring* error = nullptr);
// Display of every visible node's evaluated object, then of the edited
// modifier on each of its nodes, into vpt's graphics window.
void DisplayScene(Interface& ip, TimeValue t, ViewExp& vpt);
// Hit tests at the screen points (one for a point, two corners for a box):
// at the object level every visible node (its object's HitTest, else its
// mesh), at a sub-object level the edited object's sub-objects. The hits
// are in vpt's hit list; returns how many.
int HitTestScene(Interface& ip, TimeValue t, ViewExp& vpt, int type, int crossing, int flags, IPoint2* points);
// A click (or a region) of the select tool: at a sub-object level the
// edited object's sub-objects under it become the selection (with add,
// join it), else the nodes; clicking nothing clears it. One undo step.
// Returns how many were hit.
int SelectInViewport(Interface& ip, TimeValue t, ViewExp& vpt, int type, int crossing, IPoint2* points, bool add);

}  // namespace kvhost
