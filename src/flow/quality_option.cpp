/*
 * Steps the picture quality on a click and rewrites the label whenever the options' version
 * differs from the one last shown.
 */
#include "flow/quality_option.h"

#include <cctype>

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
  options.set_quality(PlayerOptions::next_quality(options.quality()));
  show();
}

void QualityOption::update() {
  if (service<PlayerOptions>().version() != shown_version_) show();
}

void QualityOption::show() {
  // Recorded before the label is looked up, so that without a label update does not call show
  // again every frame.
  shown_version_ = service<PlayerOptions>().version();
  Text* label = Label.get();
  if (!label) return;
  std::string q = service<PlayerOptions>().quality();
  for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  label->set_text("QUALITY: " + q);
}

}  // namespace ny
