// Tells the player controller what it stands on: a downward ray from this object each frame,
// read by tag ("Floor" or "GrassFloor"), which picks the footstep and landing sounds.
#pragma once

#include "platform/core/component.h"

namespace ny {

class FloorScanner : public Component {
  NY_COMPONENT(FloorScanner)
 public:
  float Range = 0;  // length of the downward ray, metres
  bool Floor = false;
  bool GrassFloor = false;

  void update() override;
};

}  // namespace ny
