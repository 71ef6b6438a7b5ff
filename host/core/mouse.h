#pragma once
// Object creation by mouse: the host calls the callback for each mouse
// event of a creation drag and the callback answers whether creation goes
// on. Scripts and tests drive it with points of their own.
#include "host/geom/matrix3.h"
#include "host/geom/point.h"
#include "host/win/wintypes.h"

class ViewExp;

// Mouse messages.
constexpr int MOUSE_ABORT = 0;
constexpr int MOUSE_POINT = 1;
constexpr int MOUSE_MOVE = 2;
constexpr int MOUSE_DBLCLICK = 3;
constexpr int MOUSE_INIT = 4;
constexpr int MOUSE_UNINIT = 5;
constexpr int MOUSE_FREEMOVE = 6;
constexpr int MOUSE_KEYBOARD = 7;
constexpr int MOUSE_PROPCLICK = 8;
constexpr int MOUSE_SNAPCLICK = 9;
// Answers of CreateMouseCallBack::proc.
constexpr int CREATE_CONTINUE = 1;
constexpr int CREATE_STOP = 0;
constexpr int CREATE_ABORT = -1;
// Mouse flags.
constexpr int MOUSE_SHIFT = 1 << 0;
constexpr int MOUSE_CTRL = 1 << 1;
constexpr int MOUSE_ALT = 1 << 2;
constexpr int MOUSE_LBUTTON = 1 << 3;

class CreateMouseCallBack {
 public:
  virtual ~CreateMouseCallBack() = default;
  // mat is the creation matrix: the callback sets its translation.
  virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
  virtual int override(int mode) { return mode; }
  virtual BOOL StartNewCreation() { return TRUE; }
  virtual BOOL TolerateOrthoMode() { return FALSE; }
};
