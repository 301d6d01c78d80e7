// For players who cannot tell the key colours apart (the player's colour_names option): the
// name of the colour of the card in hand under the key mark, and of the key card or lamp the
// player looks at beside the crosshair. Shown only while the option is on.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class ColourNames : public Component {
  NY_COMPONENT(ColourNames)
 public:
  float Reach = 6;  // metres: cards and lamps further away are not named

  void first_run() override;
  void update() override;

 private:
  Ref<Text> in_hand_;
  Ref<Text> in_view_;
};

}  // namespace ny
