/*
 * Picks the shared action control by the player's control scheme, recognises the body that counts
 * as the player's reach, and shows hints.
 */
#include "puzzle/action_control.h"

#include "flow/hint_off.h"
#include "platform/core/world.h"
#include "platform/level/fields/standard.h"
#include "platform/ui/button.h"
#include "player/first_person_controller.h"

namespace ny {

// Sets only the parent handle of the scheme in use and leaves the other as it was. On desktop
// on_click is dropped, so callers must poll the key themselves.
void find_action_control(const GameObject& player, Obj& action_button, Obj& hints_parent,
                         Obj& controls_parent, std::function<void()> on_click) {
  World& w = player.world();
  if (player.require_component<FirstPersonController>().PcControls) {
    hints_parent = handle_of(w.find_by_name("Hints"));
    action_button = handle_of(hints_parent->find_child("ActionHint"));
  } else {
    controls_parent = handle_of(w.find_by_name("Controls"));
    action_button = handle_of(controls_parent->find_child("ActionButton"));
    action_button->require_component<Button>().add_listener(std::move(on_click));
  }
}

bool is_player_view(const Component& other_collider) {
  return other_collider.object().name() == "PlayerView";
}

void show_hint(Obj hint) {
  hint->set_active(true);  // its routine can only run on a shown object
  hint->require_component<HintOff>().StartShowHint();
}

}  // namespace ny
