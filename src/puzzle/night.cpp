/*
 * Looks up the day counter on each call and caches nothing.
 */
#include "puzzle/night.h"

#include "flow/day_switcher.h"

namespace ny {

int night_number(const GameObject& manager) { return manager.require_component<DaySwitcher>().Day; }

}  // namespace ny
