/*
 * Sets a rail switch as a train enters this trigger, hiding the TrainOff object of its
 * TrainSwitcher and showing TrainOn, but only while the switch's own collider is missing or
 * disabled.
 */
#include "pursuers/switch_points.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "pursuers/train_switcher.h"

namespace ny {

NY_REGISTER_COMPONENT(SwitchPoints) { c.field("Switch", &SwitchPoints::Switch); }

void SwitchPoints::trigger_enter(Component& other) {
  GameObject& body = body_of(other);
  // Either train tag counts; other bodies leave the switch as it stands.
  if (!body.compare_tag("Train") && !body.compare_tag("TrainCircle")) return;
  GameObject& at = *Switch;
  // Armed, the switch itself decides as the train reaches it.
  if (const auto* armed = at.get_component<Collider>(); armed && armed->enabled()) return;
  const auto& points = at.require_component<TrainSwitcher>();
  points.TrainOff->set_active(false);
  points.TrainOn->set_active(true);
}

}  // namespace ny
