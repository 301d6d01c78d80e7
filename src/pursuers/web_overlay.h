// The web over the view of a caught player: strands across the screen that tear, layer by
// layer, as the web wears off, and the first time in a night a short hint that says what
// happened. The web that caught the player tells it when and for how long.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/image.h"

namespace ny {

class WebOverlay : public Component {
  NY_COMPONENT(WebOverlay)
 public:
  std::vector<Ref<Image>> Strands;  // in the order they tear
  Obj Hint;                         // optional: a hint with a HintOff, shown once a night

  void Caught(float seconds);
  void Freed();
  // How much of the web is left: 1 when caught, 0 once it has worn off.
  float left() const;

  void update() override;

 private:
  double since_ = 0;
  float for_ = 0;
  bool caught_ = false;
  bool hinted_ = false;
};

}  // namespace ny
