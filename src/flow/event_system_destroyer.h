// Keeps one user-interface event system: an extra one (brought by a reloaded scene or a kept
// object) removes its own object when an active "EventSystem" is already there.
#pragma once

#include "platform/core/component.h"

namespace ny {

class EventSystemDestroyer : public Component {
  NY_COMPONENT(EventSystemDestroyer)
 public:
  void first_run() override;
};

}  // namespace ny
