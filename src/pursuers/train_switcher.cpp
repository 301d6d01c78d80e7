/*
 * Trains touching a switch's collider drive everything here: trigger_enter swaps the TrainOff and
 * TrainOn objects, then either re-enables the collider by timer or lets the board choose the next
 * switch. There is no separate armed flag; the collider's enabled state is the record. The board
 * is looked up by tag, while the first arming depends on the object's name.
 */
#include "pursuers/train_switcher.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "pursuers/sectors.h"

namespace ny {

NY_REGISTER_COMPONENT(TrainSwitcher) {
  c.field("TrainOff", &TrainSwitcher::TrainOff)
      .field("TrainOn", &TrainSwitcher::TrainOn)
      .field("RoutSwitcher", &TrainSwitcher::RoutSwitcher)
      .field("TrainSwitcherParent", &TrainSwitcher::TrainSwitcherParent)
      .field("PlayerRoute", &TrainSwitcher::PlayerRoute)
      .field("Sectors", &TrainSwitcher::Sectors);
  c.op("GoRandomRoute", &TrainSwitcher::GoRandomRoute)
      .op("GoPlayerRoute", &TrainSwitcher::GoPlayerRoute)
      .op("ColliderTimer", &TrainSwitcher::ColliderTimer);
}

namespace {

// The switch's volume: the first collider on its object. Our triangle meshes cannot be trigger
// volumes, so a switch's volume is a box.
Collider& collider_of(GameObject& o) {
  for (const auto& c : o.components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) return *col;
  return o.require_component<Collider>();  // raises, naming what is missing
}

}  // namespace

Collider& TrainSwitcher::own_collider() { return collider_of(object()); }

// An index past the end is ignored, so an empty RoutSwitcher arms nothing whatever index is drawn.
void TrainSwitcher::arm(std::size_t index) {
  if (index >= RoutSwitcher.size()) return;
  collider_of(*RoutSwitcher[index]).set_enabled(true);
}

void TrainSwitcher::first_run() {
  TrainSwitcherParent =
      world().find_by_tag("TrainSwitcher") ? world().find_by_tag("TrainSwitcher")->handle() : Obj{};
  // Only the board arms a switch at the start; without this test every switch would make a draw
  // over its own list.
  if (object().name() == "TrainSwitchers")
    arm(static_cast<std::size_t>(random().range_int(0, static_cast<int>(RoutSwitcher.size()))));
  GameObject* tracker = world().find_by_name("Sectors");
  Sectors = tracker ? tracker->handle() : Obj{};
}

void TrainSwitcher::trigger_enter(Component& other) {
  GameObject& body = body_of(other);
  if (body.compare_tag("TrainCircle")) {
    TrainOff->set_active(false);
    TrainOn->set_active(true);
    own_collider().set_enabled(false);
    start_routine(ColliderTimer());
  }
  if (body.compare_tag("Train")) {
    TrainOff->set_active(true);
    TrainOn->set_active(false);
    PlayerRoute = random().range_int(0, 2);
    // Disarmed before the board chooses, because the draw can land on this same switch and a later
    // disable would undo that arming.
    own_collider().set_enabled(false);
    // A switch that found no board cannot route.
    TrainSwitcher& board = TrainSwitcherParent->require_component<TrainSwitcher>();
    if (PlayerRoute == 0)
      board.GoRandomRoute();
    else
      board.GoPlayerRoute();
  }
}

void TrainSwitcher::GoRandomRoute() {
  log_info("route 0");
  arm(static_cast<std::size_t>(random().range_int(0, static_cast<int>(RoutSwitcher.size()))));
}

void TrainSwitcher::GoPlayerRoute() {
  log_info("route 1");
  const int sector = Sectors->require_component<ny::Sectors>().Sector;
  // The sector number is used directly as a position in RoutSwitcher, so the list must follow the
  // sector numbering: sector 2 arms RoutSwitcher[2], and a negative sector arms nothing.
  if (sector >= 0) arm(static_cast<std::size_t>(sector));
}

Routine TrainSwitcher::ColliderTimer() {
  co_await seconds(2);
  own_collider().set_enabled(true);
}

}  // namespace ny
