#include "flow/hint_off.h"

#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(HintOff) {
  c.field("TimeToOff", &HintOff::TimeToOff);
  c.op("StartShowHint", &HintOff::StartShowHint).op("ShowHint", &HintOff::ShowHint);
}

void HintOff::StartShowHint() { start_routine(ShowHint()); }

Routine HintOff::ShowHint() {
  co_await seconds(TimeToOff);
  object().set_active(false);  // also ends any later request still waiting
}

}  // namespace ny
