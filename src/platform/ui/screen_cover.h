// A panel that covers the screen: while it is active (and, when it names objects to wait for,
// while one of them is active in the scene), nothing the user interface draws before it, in any
// canvas, is drawn or takes the pointer. So a menu over the game hides the crosshair and the HUD
// under it, and the order the canvases and their children are drawn in is the one order panels
// stack in.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class ScreenCover : public Component {
  NY_COMPONENT(ScreenCover)
 public:
  std::vector<Obj> while_shown;  // empty: covers whenever it is active

  bool covers() const;
};

}  // namespace ny
