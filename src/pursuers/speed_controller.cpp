/*
 * Writes TravelSpeed to each listed train's Locomotive once, at first_run, except in the "Menu"
 * scene; changing TravelSpeed later does not reach the trains from here.
 */
#include "pursuers/speed_controller.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/railway/locomotive.h"

namespace ny {

NY_REGISTER_COMPONENT(SpeedController) {
  c.field("TravelSpeed", &SpeedController::TravelSpeed).field("Trains", &SpeedController::Trains);
}

void SpeedController::first_run() {
  if (world().scene_name() == "Menu") return;
  for (const Obj& train : Trains) train->require_component<Locomotive>().max_speed = TravelSpeed;
}

}  // namespace ny
