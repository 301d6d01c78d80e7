/*
 * Puts the current night into the Text on the same object each time the component is enabled. Day
 * is read only at that moment, so a later change shows at the next enable.
 */
#include "flow/night_count_text.h"

#include "flow/day_switcher.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/ui/text.h"

namespace ny {

NY_REGISTER_COMPONENT(NightCountText) { c.field("Format", &NightCountText::Format); }

std::string NightCountText::fill(std::string format, int night) {
  static constexpr std::string_view kMark = "{night}";
  const std::string number = std::to_string(night);
  // The search resumes behind the inserted digits: "{night}/{night}" with 3 becomes "3/{night}",
  // then "3/3".
  for (std::size_t at = format.find(kMark); at != std::string::npos;
       at = format.find(kMark, at + number.size()))
    format.replace(at, kMark.size(), number);
  return format;
}

void NightCountText::on_enable() {
  GameObject* manager = world().find_by_tag("GameManager");
  const auto* days = manager ? manager->get_component<DaySwitcher>() : nullptr;
  if (!days) return;
  object().require_component<Text>().set_text(fill(Format, days->Day));
}

}  // namespace ny
