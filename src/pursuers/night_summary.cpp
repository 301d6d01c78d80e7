/*
 * Writes the summary into a label when it goes from hidden to shown, which update() finds by
 * polling. The time runs from created(); night, cards and shots are read at the moment of filling,
 * with 1, 0 and 0 used where their sources are missing.
 */
#include "pursuers/night_summary.h"

#include <fmt/format.h>

#include <cmath>

#include "flow/day_switcher.h"
#include "flow/stored_keys.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"
#include "pursuers/gun.h"

namespace ny {

NY_REGISTER_COMPONENT(NightSummary) { c.field("Labels", &NightSummary::Labels); }

std::string NightSummary::line(int night, double seconds, int cards, int shots) {
  // Rounded before the split into minutes, so 59.6 s becomes 60 and reads 1:00, not 0:60; a
  // negative time reads 0:00.
  const long s = std::lround(std::max(0.0, seconds));
  return fmt::format(
      "NIGHT {}  \u00b7  {}:{:02} IN THE YARD  \u00b7  {} OF 8 CARDS  \u00b7  {} SHOT{}", night,
      s / 60, s % 60, cards, shots, shots == 1 ? "" : "S");
}

void NightSummary::created() { started_ = world().time().time; }

void NightSummary::update() {
  filled_.resize(Labels.size(), false);
  for (std::size_t i = 0; i < Labels.size(); ++i) {
    Text* t = Labels[i].get();
    const bool shown = t && t->object().active_in_hierarchy();
    if (shown && !filled_[i]) {
      const GameObject* manager = world().find_by_tag("GameManager");
      const auto* days = manager ? manager->get_component<DaySwitcher>() : nullptr;
      const GameObject* player = world().find_by_tag("Player");
      const auto* gun = player ? player->get_component<Gun>() : nullptr;
      // The lose screen comes after the last night has counted on past it.
      t->set_text(line(days ? std::min(days->Day, DaySwitcher::kLastNight) : 1,
                       world().time().time - started_, prefs().get_int(keys::kKeyCards, 0),
                       gun ? gun->shots() : 0));
    }
    // Holds last frame's state, so a label hidden and shown again is written afresh.
    filled_[i] = shown;
  }
}

}  // namespace ny
