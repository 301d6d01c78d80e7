// The settings panel's picture quality button: shows "QUALITY: LOW" or "QUALITY: HIGH" on its
// label and switches between them; the choice is the player's own and survives every run.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class QualityOption : public Component {
  NY_COMPONENT(QualityOption)
 public:
  Ref<Text> Label;

  void Toggle();

  void on_enable() override;

 private:
  void show();
};

}  // namespace ny
