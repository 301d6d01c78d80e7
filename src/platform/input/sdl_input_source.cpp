/*
 * Translates one SDL event at a time into calls on Input and, for the left stick, on the axis
 * registry. handle() picks the translator by event type, and its result tells the caller whether
 * the event is used up. Real fingers and the mouse acting as a finger share one map, which gives
 * each a small id from its down event until its up event or a loss of focus. The window size must
 * be set before fingers arrive, because their positions are scaled by it and it starts as 1 by 1.
 */
#include "platform/input/sdl_input_source.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input/axes.h"
#include "platform/input/input.h"

namespace ny {

namespace {

// The mouse acting as a finger, keyed apart from every real touch device.
constexpr std::pair<std::int64_t, std::int64_t> kMouseFinger{SDL_MOUSE_TOUCHID, 0};

// Buttons beyond these three give nothing, and on_mouse_button then drops the event.
std::optional<MouseButton> button_from_sdl(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    default:
      return std::nullopt;
  }
}

}  // namespace

SdlInputSource::SdlInputSource(Input& input, AxisRegistry* axes) : input_(input), axes_(axes) {}

// Sizes below 1 count as 1, so a finger position is never multiplied by zero or a negative number.
void SdlInputSource::set_window_size(int width, int height) {
  width_ = static_cast<float>(std::max(width, 1));
  height_ = static_cast<float>(std::max(height, 1));
}

void SdlInputSource::set_mouse_as_touch(bool on) {
  // If the button is still held, its up event will arrive as a plain mouse button and could no
  // longer end the touch. The finger is therefore lifted now, at the last known mouse position.
  if (mouse_as_touch_ && !on) {
    const glm::vec2 at = input_.mouse_position();
    release_mouse_finger(at.x, at.y);
  }
  mouse_as_touch_ = on;
}

void SdlInputSource::set_stick_dead_zone(float fraction) {
  // The upper limit keeps the divisor in stick_value at 0.05 or more. NaN and infinity fall back
  // to 0.2, the value the field starts with.
  dead_zone_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 0.95f) : 0.2f;
}

std::optional<Key> SdlInputSource::key_from_scancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // Works by offset, so the letters in Key must stay in one unbroken run from A to Z: the
    // scancode for C lies 2 past A and gives the value 2 past Key::A. The digits and function keys
    // below depend on their order in the same way.
    return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
  }
  // SDL places 0 after 9, so Digit0 cannot join this range and has its own case below.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (scancode - SDL_SCANCODE_F1));
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return Key::Digit0;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftCtrl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    default:
      return std::nullopt;
  }
}

// Looks up the id of a finger that is down. An unknown finger gets a new id when allocate is set,
// otherwise -1, which callers take as a finger to ignore.
int SdlInputSource::finger_id(FingerKey key, bool allocate) {
  const auto it = fingers_.find(key);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // The smallest id not in use, so ids stay small and the first finger is 0.
  int id = 0;
  bool taken = true;
  // The map is ordered by finger and not by id, so every raised candidate is checked against the
  // whole map again. With ids 0 and 2 in use, 0 is taken, 1 passes the second scan and is
  // returned.
  while (taken) {
    taken = false;
    for (const auto& [k, used] : fingers_) {
      if (used == id) {
        taken = true;
        ++id;
        break;
      }
    }
  }
  fingers_.emplace(key, id);
  return id;
}

float SdlInputSource::stick_value(std::int16_t raw) const {
  // The raw range reaches -32768, which would come out slightly below -1 without the clamp.
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  const float magnitude = std::abs(v);
  if (magnitude <= dead_zone_) return 0.0f;
  // Measuring from the edge of the dead zone avoids a jump there: with a zone of 0.2, a deflection
  // of -0.6 gives 0.4 / 0.8, so -0.5, and full deflection still gives 1.
  return std::copysign((magnitude - dead_zone_) / (1.0f - dead_zone_), v);
}

void SdlInputSource::release_mouse_finger(float x, float y) {
  const int id = finger_id(kMouseFinger, false);
  // Does nothing when the mouse finger is not down, so callers need not check first.
  if (id < 0) return;
  fingers_.erase(kMouseFinger);
  input_.on_touch(id, TouchPhase::Ended, x, y);
}

std::optional<Control> pad_control(std::uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Control::of(Key::E);
    case SDL_CONTROLLER_BUTTON_X:
      return Control::of(Key::F);
    case SDL_CONTROLLER_BUTTON_Y:
      return Control::of(Key::U);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return Control::of(Key::LeftShift);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return Control::of(MouseButton::Left);
    case SDL_CONTROLLER_BUTTON_START:
      return Control::of(Key::Escape);
    default:
      return std::nullopt;
  }
}

// Where two buttons press the same control only one is named: firing shows "RT" though the right
// shoulder fires too, and sprinting shows "LB" though the stick does it as well.
std::string_view pad_glyph(Control logical) {
  if (logical == Control::of(Key::E)) return "A";
  if (logical == Control::of(Key::F)) return "X";
  if (logical == Control::of(Key::U)) return "Y";
  if (logical == Control::of(Key::LeftShift)) return "LB";
  if (logical == Control::of(MouseButton::Left)) return "RT";
  if (logical == Control::of(Key::Escape)) return "Start";
  return {};
}

void SdlInputSource::on_mouse_button(const SDL_Event& event) {
  // SDL made this event up from a touch, which on_finger already reports.
  if (event.button.which == SDL_TOUCH_MOUSEID) return;
  const auto button = button_from_sdl(event.button.button);
  if (!button) return;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  const auto x = static_cast<float>(event.button.x);
  const auto y = static_cast<float>(event.button.y);
  if (mouse_as_touch_ && *button == MouseButton::Left) {
    if (down) {
      input_.on_touch(finger_id(kMouseFinger, true), TouchPhase::Began, x, y);
    } else {
      release_mouse_finger(x, y);
    }
    return;
  }
  input_.on_mouse_button(*button, down);
}

void SdlInputSource::on_mouse_motion(const SDL_Event& event) {
  if (event.motion.which == SDL_TOUCH_MOUSEID) return;
  const auto x = static_cast<float>(event.motion.x);
  const auto y = static_cast<float>(event.motion.y);
  // The relative motion is passed on as SDL gives it, not worked out from positions, because in
  // relative mode the pointer can stand still while the mouse moves.
  input_.on_mouse_motion(x, y, static_cast<float>(event.motion.xrel),
                         static_cast<float>(event.motion.yrel));
  if (mouse_as_touch_) {
    const int id = finger_id(kMouseFinger, false);
    // There is an id only while the left button is held, so plain hovering moves no finger.
    if (id >= 0) input_.on_touch(id, TouchPhase::Moved, x, y);
  }
}

void SdlInputSource::on_finger(const SDL_Event& event) {
  if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
  const FingerKey key{static_cast<std::int64_t>(event.tfinger.touchId),
                      static_cast<std::int64_t>(event.tfinger.fingerId)};
  // SDL gives 0 to 1 across the window: 0.5 in a window 1280 wide is pixel 640.
  const float x = event.tfinger.x * width_;
  const float y = event.tfinger.y * height_;
  // Only a down event may create an id. Motion and up events of an unknown finger get -1 and are
  // dropped.
  const int id = finger_id(key, event.type == SDL_FINGERDOWN);
  if (id < 0) return;  // a finger that went down while we were not looking
  if (event.type == SDL_FINGERDOWN) {
    input_.on_touch(id, TouchPhase::Began, x, y);
  } else if (event.type == SDL_FINGERMOTION) {
    input_.on_touch(id, TouchPhase::Moved, x, y);
  } else {
    fingers_.erase(key);
    input_.on_touch(id, TouchPhase::Ended, x, y);
  }
}

void SdlInputSource::on_pad_axis(const SDL_Event& event) {
  if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
    // The right trigger fires too, once it is pulled past half way.
    const bool pulled = event.caxis.value > 16384;
    // Only a crossing of the threshold is reported: values 20000, 25000 and 15000 give a press,
    // nothing and a release.
    if (pulled != trigger_pulled_) {
      trigger_pulled_ = pulled;
      input_.on_pad(Control::of(MouseButton::Left), pulled);
    }
    return;
  }
  // Checked after the trigger, which needs no axis registry and so works without one.
  if (!axes_) return;
  if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
    axes_->set_axis_value("Horizontal", stick_value(event.caxis.value));
  } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
    // SDL's stick y grows downwards; pushing forward walks forward.
    axes_->set_axis_value("Vertical", -stick_value(event.caxis.value));
  }
}

void SdlInputSource::on_window_event(const SDL_Event& event) {
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    input_.on_focus_lost();
    // Fingers still on the screen lose their ids here, so their later motion and up events are
    // ignored until they touch down again.
    fingers_.clear();
  } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    set_window_size(event.window.data1, event.window.data2);
  }
}

bool SdlInputSource::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Key repeats made while a key is held are swallowed, so Input sees one down and one up.
      if (event.key.repeat != 0) return true;
      if (const auto key = key_from_scancode(event.key.keysym.scancode))
        input_.on_key(*key, event.type == SDL_KEYDOWN);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      on_mouse_button(event);
      return true;
    case SDL_MOUSEMOTION:
      on_mouse_motion(event);
      return true;
    case SDL_MOUSEWHEEL:
      if (event.wheel.which != SDL_TOUCH_MOUSEID) {
        // With flipped scrolling SDL reports the opposite sign; multiplying by -1 gives the usual
        // direction again.
        const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input_.on_scroll(event.wheel.preciseX * flip, event.wheel.preciseY * flip);
      }
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      on_finger(event);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // The gamepad's buttons for the desktop actions: A uses, X the flashlight, Y upgrades the
      // gun, the left shoulder or stick sprints, the right shoulder fires, Start pauses.
      if (const auto c = pad_control(event.cbutton.button))
        input_.on_pad(*c, event.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      on_pad_axis(event);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // A stick that was pushed when its controller went away must not keep walking.
      if (axes_) {
        axes_->set_axis_value("Horizontal", 0.0f);
        axes_->set_axis_value("Vertical", 0.0f);
      }
      // Returned as not handled, so the caller can still act on the removal.
      return false;
    case SDL_WINDOWEVENT:
      on_window_event(event);
      return false;
    default:
      return false;
  }
}

}  // namespace ny
