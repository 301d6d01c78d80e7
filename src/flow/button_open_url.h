// A button that opens a link (only http and https links are opened).
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/ui/button.h"

namespace ny {

class Button_OpenURL : public Component {
  NY_COMPONENT(Button_OpenURL)
 public:
  std::string url;
  void created() override;

 private:
  void _OnClick();
  Ref<Button> _button;
};

}  // namespace ny
