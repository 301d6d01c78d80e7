// The settings panel's picture quality button: shows "QUALITY: LOW" or "QUALITY: HIGH" on its
// label and switches between them; the choice is the player's own and survives every run.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace ny {

class QualityOption : public Component {
  NY_COMPONENT(QualityOption)
 public:
  Ref<Text> Label;

  void Toggle();

  void on_enable() override;
  // A choice made on the options page is shown here too.
  void update() override;

 private:
  void show();
  std::uint64_t shown_version_ = 0;
};

}  // namespace ny
