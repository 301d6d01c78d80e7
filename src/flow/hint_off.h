// A hint that hides itself a few seconds after it was first asked to show.
#pragma once

#include "platform/core/component.h"

namespace ny {

class HintOff : public Component {
  NY_COMPONENT(HintOff)
 public:
  float TimeToOff = 4;
  void StartShowHint();
  Routine ShowHint();
};

}  // namespace ny
