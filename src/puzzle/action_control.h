// What key cards, the lock and doors share: the one action control of the scene, picked by the
// player's control scheme, and the body that marks the player within reach.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/core/component.h"

namespace ny {

// Desktop (PcControls true): `hints_parent` = the object named "Hints", the control its child
// "ActionHint". Touch: `controls_parent` = the object named "Controls", the control its child
// "ActionButton", whose button gets `on_click` as a listener. Every card, the lock and every door
// add their own listener to that one button, so one press reaches all of them.
void find_action_control(const GameObject& player, Obj& action_button, Obj& hints_parent,
                         Obj& controls_parent, std::function<void()> on_click);

// The player is within reach while the body of the object named "PlayerView" is inside.
bool is_player_view(const Component& other_collider);

// Shows a hint object and starts its own hiding.
void show_hint(Obj hint);

// An entry the level data does not give reads as no object, so using it ends the callback with
// the engine's error line instead of reading past the list.
inline Obj entry_of(const std::vector<Obj>& list, std::size_t i) {
  return i < list.size() ? list[i] : Obj{};
}

}  // namespace ny
