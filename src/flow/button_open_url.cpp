/*
 * Opens the stored url when the Button on the same object, which must have one, calls its
 * listener.
 */
#include "flow/button_open_url.h"

#include "platform/app/app_info.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Button_OpenURL) { c.field("url", &Button_OpenURL::url); }

void Button_OpenURL::created() {
  _button = Ref<Button>(&object().require_component<Button>());
  // The listener holds a Ref, so a click after this component is gone does nothing.
  Ref<Button_OpenURL> self(this);
  _button->add_listener([self] {
    if (Button_OpenURL* b = self.get()) b->_OnClick();
  });
}

void Button_OpenURL::_OnClick() { app::open_link(url); }

}  // namespace ny
