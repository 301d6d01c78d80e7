// A text that shows the night number when it appears, through a format with "{night}" in it
// (the win panel's "escaped on night 3"). It reads the day counter on the game manager.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace ny {

class NightCountText : public Component {
  NY_COMPONENT(NightCountText)
 public:
  std::string Format = "NIGHT {night}";

  // The format with every "{night}" replaced by the number.
  static std::string fill(std::string format, int night);

  void on_enable() override;
};

}  // namespace ny
