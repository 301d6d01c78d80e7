// The night number of the run as the day counter on the game manager object holds it.
#pragma once

#include "platform/core/object.h"

namespace ny {

// `Day` of the DaySwitcher on `manager`. Without a day counter there the engine's missing-component
// error ends the calling callback, as any missing component does.
int night_number(const GameObject& manager);

}  // namespace ny
