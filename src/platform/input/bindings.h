// Which key or mouse button drives each of the game's desktop actions. Game code keeps asking
// for the controls it was written for (E for the action, the left mouse button to fire); the
// player's bindings tell Input which physical control stands behind each of them, so a rebound
// action answers to its new control and no longer to its old one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key.h"

namespace ny {

class Input;

// A key or a mouse button.
struct Control {
  bool mouse = false;
  std::uint8_t code = 0;
  static Control of(Key k) { return {false, static_cast<std::uint8_t>(k)}; }
  static Control of(MouseButton b) { return {true, static_cast<std::uint8_t>(b)}; }
  bool operator==(const Control&) const = default;
};

// "E", "LeftShift", "Up"; mouse buttons "MouseLeft", "MouseRight", "MouseMiddle".
std::string control_name(Control c);
// Inverse of control_name, ignoring case; nothing for an unknown name.
std::optional<Control> control_from_name(std::string_view name);

struct BoundAction {
  const char* name;   // as stored: "action", "fire", ...
  const char* label;  // as shown: "Action", "Fire", ...
  Control logical;    // the control game code asks for
};

class Bindings {
 public:
  // Every action on its own control.
  Bindings();
  // Move, sprint, action, fire, pause, weapon upgrade and flashlight.
  static const std::vector<BoundAction>& actions();

  // The control bound to an action; nothing for an unknown name.
  std::optional<Control> bound(std::string_view action) const;
  // Binds `action` to `c`. If another action had `c`, the two swap: that action takes the
  // control `action` had, and its name is returned in `swapped`. False for an unknown action.
  bool bind(std::string_view action, Control c, std::string* swapped = nullptr);
  void reset();
  bool is_default() const;

  // Tells `input` which physical control drives each action's control.
  void apply(Input& input) const;

  // As the options file keeps them: platform/level/bindings_reader.h.

 private:
  std::vector<Control> bound_;  // parallel to actions()
};

}  // namespace ny
