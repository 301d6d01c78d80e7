// Virtual input axes: named values in -1..1 driven by keys ("Horizontal": A/D and the Left/Right
// arrows, "Vertical": W/S and Up/Down) or set by another source such as the touch joystick or a
// controller stick. Movement code reads them by name instead of asking for particular keys.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key.h"

namespace ny {

class Input;

struct AxisSettings {
  std::string name;
  std::vector<Key> positive;
  std::vector<Key> negative;
  float sensitivity = 3.0f;  // per second, towards a direction that is held
  float gravity = 3.0f;      // per second, back to 0 once nothing is held
  bool snap = true;          // reversing direction drops to 0 at once instead of gliding through
};

class AxisRegistry {
 public:
  static constexpr const char* kServiceName = "input axes";

  // Starts with "Horizontal" and "Vertical".
  AxisRegistry();

  // Adds an axis, or replaces the keys and rates of one with the same name (its current value
  // and any source value are kept).
  void define(AxisSettings settings);
  bool has_axis(std::string_view name) const;
  // Makes sure an axis of this name exists (with no keys when new). True if it was created.
  // Registering the same name again, as the touch joystick does on every drag, changes nothing.
  bool ensure_axis(std::string_view name);

  // Once a frame, after the frame's input has been fed: raw values from the held keys, and the
  // smoothed values moved by sensitivity or gravity times dt (the real frame time, so a paused
  // game does not freeze a half-pressed axis).
  void update(const Input& input, float real_dt);

  // Smoothed value. An unknown name gives 0 and one warning per name.
  float get_axis(std::string_view name);
  // -1, 0 or 1 from the keys (opposite keys held together cancel). Unknown names as above.
  float get_axis_raw(std::string_view name);

  // The value of another source, clamped to -1..1 (not a number counts as 0). It stays until
  // set again; both readings give whichever of the keys and the source is further from 0, so a
  // resting stick (0) leaves the keys in charge. Creates the axis if there is none.
  void set_axis_value(std::string_view name, float value);

 private:
  struct Axis {
    AxisSettings settings;
    float raw = 0.0f;
    float smoothed = 0.0f;
    float source = 0.0f;
  };

  Axis* find(std::string_view name);
  const Axis* find(std::string_view name) const;
  Axis* find_or_warn(std::string_view name);

  std::vector<Axis> axes_;
  std::set<std::string, std::less<>> warned_;
};

}  // namespace ny
