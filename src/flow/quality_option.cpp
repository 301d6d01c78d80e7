/*
 * Keeps the label in step with the stored quality: enabling, a click and a changed options version
 * all lead to show.
 */
#include "flow/quality_option.h"

#include "platform/app/player_options.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(QualityOption) {
  c.field("Label", &QualityOption::Label);
  c.op("Toggle", &QualityOption::Toggle);
}

void QualityOption::on_enable() { show(); }

void QualityOption::Toggle() {
  auto& options = service<PlayerOptions>();
  options.set_quality(options.quality() == "high" ? "low" : "high");
  show();
}

void QualityOption::update() {
  if (service<PlayerOptions>().version() != shown_version_) show();
}

void QualityOption::show() {
  // Noted before the label check, so that without a label update does not call show again every
  // frame.
  shown_version_ = service<PlayerOptions>().version();
  Text* label = Label.get();
  if (!label) return;
  label->set_text(service<PlayerOptions>().quality() == "high" ? "QUALITY: HIGH" : "QUALITY: LOW");
}

}  // namespace ny
