// Turns SDL2 events into Input (and AxisRegistry) feeding calls: keys by physical position
// (scancode), mouse buttons, motion (also in relative mode), wheel, fingers in window pixels,
// a game controller's left stick, buttons and right trigger, and focus loss. It only reads event
// structures; SDL is set up, polled and its controllers opened by the window layer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/input/bindings.h"
#include "platform/input/key.h"

union SDL_Event;

namespace ny {

class AxisRegistry;
class Input;

// The control a gamepad button presses (A: the action's E, and so on), or nothing.
std::optional<Control> pad_control(std::uint8_t sdl_button);
// The gamepad's name for the button behind a control ("A", "RT"), or empty.
std::string_view pad_glyph(Control logical);

class SdlInputSource {
 public:
  // `axes` may be null: controller sticks are then ignored.
  explicit SdlInputSource(Input& input, AxisRegistry* axes = nullptr);

  // Finger positions come normalised from SDL and are scaled by this size (window pixels).
  // Window size-change events keep it current; the window layer sets the first value.
  void set_window_size(int width, int height);

  // With this on, the left mouse button is a finger (down, drag, up) instead of a button; the
  // other buttons and the motion still reach the mouse.
  void set_mouse_as_touch(bool on);
  bool mouse_as_touch() const { return mouse_as_touch_; }

  // Stick deflection below this fraction reads as 0; above it the range is stretched to 0..1.
  void set_stick_dead_zone(float fraction);

  // Feeds one event. True when it was an input event and is fully handled; window events
  // return false after their input part (focus loss releases every key) so the caller can act
  // on them too. Mouse events SDL makes up from fingers, and finger events it makes up from the
  // mouse, are dropped: each device is reported once, as itself.
  bool handle(const SDL_Event& event);

  // The key at this SDL scancode, if the game has one there.
  static std::optional<Key> key_from_scancode(int scancode);

 private:
  using FingerKey = std::pair<std::int64_t, std::int64_t>;  // touch device, finger

  int finger_id(FingerKey key, bool allocate);
  float stick_value(std::int16_t raw) const;
  void release_mouse_finger(float x, float y);
  // The parts of handle(), one kind of event each.
  void on_mouse_button(const SDL_Event& event);
  void on_mouse_motion(const SDL_Event& event);
  void on_finger(const SDL_Event& event);
  void on_pad_axis(const SDL_Event& event);
  void on_window_event(const SDL_Event& event);

  Input& input_;
  AxisRegistry* axes_;
  float width_ = 1.0f;
  float height_ = 1.0f;
  bool mouse_as_touch_ = false;
  float dead_zone_ = 0.2f;
  std::map<FingerKey, int> fingers_;  // live fingers and the small ids Input knows them by
  bool trigger_pulled_ = false;       // the right trigger past half way (fires)
};

}  // namespace ny
