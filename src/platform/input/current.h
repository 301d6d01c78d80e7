// The input state, axes and cursor the game's components read. The program (or a test) owns
// them and makes them current; without that, private stand-ins keep game code from crashing.
#pragma once

#include "platform/input/axes.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"

namespace ny {

Input& input();
AxisRegistry& axes();
CursorState& cursor();

struct InputServices {
  Input* input = nullptr;
  AxisRegistry* axes = nullptr;
  CursorState* cursor = nullptr;
};
// Makes these current (null members fall back to the stand-ins); returns the previous ones.
InputServices set_input_services(InputServices s);

}  // namespace ny
