#include "puzzle/doors.h"

#include "platform/core/world.h"
#include "platform/input/current.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "puzzle/action_control.h"
#include "puzzle/lock.h"

namespace ny {

NY_REGISTER_COMPONENT(Doors) {
  c.field("Hint", &Doors::Hint).field("Locked", &Doors::Locked);
  c.op("DoSmthng", &Doors::DoSmthng);
}

namespace {
constexpr int kKeysToUnlock = 8;
}  // namespace

void Doors::first_run() {
  animator = Ref<Animator>(object().get_component<Animator>());
  Player = handle_of(world().find_by_tag("Player"));
  Lock = handle_of(world().find_by_name("Lock"));
  // The listener holds a Ref instead of a bare pointer, so a press after the door is gone finds
  // nothing and does nothing.
  find_action_control(*Player, ActionButton, HintsParent, ActionButtonParrent,
                      [self = Ref<Doors>(this)] {
                        if (Doors* door = self.get()) door->_OnClick();
                      });
  ActionButton->set_active(false);
}

void Doors::update() {
  if (input().key_down(Key::E)) DoSmthng();
}

void Doors::trigger_enter(Component& other) {
  // A monster on the player's heels is not kept out by a door the player could open: it opens
  // it as it comes, so that no shed is a room the chase cannot follow into.
  if (!Locked && body_tagged(other, "Enemy")) {
    animator->set_trigger("Open");
    return;
  }
  if (!is_player_view(other)) return;
  Active = true;
  if (GameObject* button = ActionButton.get()) button->set_active(true);
}

void Doors::trigger_leave(Component& other) {
  if (!is_player_view(other)) return;
  Active = false;
  if (GameObject* button = ActionButton.get()) button->set_active(false);
}

void Doors::_OnClick() { DoSmthng(); }

void Doors::DoSmthng() {
  if (!Active) return;
  // The count is tested before Locked: with 7 deliveries a locked door shows its hint and stops,
  // with 8 it is unlocked and opens in the same press. A door that was not locked opens at any
  // count.
  if (Lock->require_component<ny::Lock>().KeyCards >= kKeysToUnlock) {
    Locked = false;
  } else if (Locked) {
    show_hint(Hint);
    return;
  }
  animator->set_trigger("Open");
  ActionButton->set_active(false);
}

}  // namespace ny
