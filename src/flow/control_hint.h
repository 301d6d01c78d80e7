// A hint that names the control to press as the player plays: the key the player's bindings put
// behind an action ("E  —  use", "R  —  use" once rebound), or the gamepad's button while a
// gamepad is in use ("A  —  use"). `Format` holds the text with {action}, {fire}, {sprint},
// {pause}, {upgrade} or {flashlight} where a control's name goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/component.h"

namespace ny {

class ControlHint : public Component {
  NY_COMPONENT(ControlHint)
 public:
  std::string Format;

  void on_enable() override { update(); }  // right from the first frame it shows
  void update() override;

 private:
  std::string shown_;
  bool shown_for_pad_ = false;
  std::uint64_t shown_for_version_ = 0;
};

}  // namespace ny
