#include "pursuers/web_overlay.h"

#include <algorithm>

#include "flow/hint_off.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(WebOverlay) {
  c.field("Strands", &WebOverlay::Strands).field("Hint", &WebOverlay::Hint);
}

void WebOverlay::Caught(float seconds) {
  caught_ = true;
  since_ = world().time().time;
  for_ = std::max(seconds, 0.01f);
  if (GameObject* hint = Hint.get(); hint && !hinted_) {
    hinted_ = true;
    hint->set_active(true);  // its routine can only run on a shown object
    if (auto* off = hint->get_component<HintOff>()) off->StartShowHint();
  }
  update();
}

void WebOverlay::Freed() {
  caught_ = false;
  update();
}

float WebOverlay::left() const {
  if (!caught_) return 0.f;
  return std::clamp(1.f - static_cast<float>((world().time().time - since_) / for_), 0.f, 1.f);
}

void WebOverlay::update() {
  // The first layer goes when a third of the web has worn off, the last just before the end.
  const float worn = 1.f - left();
  const std::size_t n = Strands.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Image* img = Strands[i].get()) {
      const float tears_at = 0.35f + 0.55f * static_cast<float>(i) /
                                         static_cast<float>(std::max<std::size_t>(1, n - 1));
      img->set_enabled(caught_ && worn < tears_at);
      img->color.w = 1.f - 0.5f * worn;
    }
}

}  // namespace ny
