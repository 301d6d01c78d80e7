/*
 * Turns what the mind wants into key, mouse or touch events on the game's input, with one branch
 * for each way of playing. What is held down is remembered between calls, so an event goes out
 * only when something changes, and a touch gesture is spread over several calls, one stage at a
 * time.
 */
#include <algorithm>
#include <cmath>

#include "bot/mind.h"
#include "platform/ui/rect_transform.h"
#include "player/dinamic_joystick.h"
#include "player/first_person_controller.h"
#include "player/for_cam_rotate.h"

namespace ny::bot {

void Bot::Mind::hold(Key k, bool& held, bool want) {
  if (held == want) return;
  input().on_key(k, want);
  held = want;
}

void Bot::Mind::set_walk(bool on) {
  if (!options.touch) {
    hold(Key::W, w_held, on);
    return;
  }
  w_held = on;
  // Each call sends at most one touch event: the first puts the finger down, the second pushes it,
  // and later ones only check that the stick is drawn. The caller has to keep asking for the walk
  // to get it.
  if (on && !stick_down) {
    // The stick appears where the finger goes down (the left half's lower middle); pushing it
    // up the screen walks on.
    const glm::vec2 size = app.screen_size();
    stick_at = {size.x * 0.22f, size.y * 0.7f};
    input().on_touch(kStickFinger, TouchPhase::Began, stick_at.x, stick_at.y);
    stick_down = true;
    stick_pushed = false;
  } else if (on && !stick_pushed) {
    // Screen y grows downwards, so taking 40 pixels off pushes the stick up.
    stick_at.y -= 40.f;
    input().on_touch(kStickFinger, TouchPhase::Moved, stick_at.x, stick_at.y);
    stick_pushed = true;
  } else if (on && !stick_shown()) {
    // The stick is not drawn under the finger (it went down before the controls were up):
    // lift it and put it down again.
    input().on_touch(kStickFinger, TouchPhase::Ended, stick_at.x, stick_at.y);
    stick_down = stick_pushed = false;
  } else if (!on && stick_down) {
    input().on_touch(kStickFinger, TouchPhase::Ended, stick_at.x, stick_at.y);
    stick_down = stick_pushed = false;
  }
}

bool Bot::Mind::stick_shown() {
  const auto* stick = world().find_component<DinamicJoystick>();
  const RectTransform* bg = stick ? stick->Background.get() : nullptr;
  return bg && bg->object().active_in_hierarchy();
}

void Bot::Mind::set_sprint(bool on) {
  if (!options.touch) {
    hold(Key::LeftShift, shift_held, on);
    return;
  }
  // The SPRINT button starts a run that lasts until the bar is spent or the stick is let go.
  shift_held = on;
  const auto* fpc = player_controller();
  // The tap comes last because it alone has an effect, and the half-second wait starts only if it
  // went out. The wait keeps the bot from tapping again before the run shows in the controller.
  if (on && stick_pushed && fpc && !fpc->run && now() >= next_sprint_tap &&
      tap_button("Canvas/Controls/SprintButton"))
    next_sprint_tap = now() + 0.5;
}

void Bot::Mind::let_go_of_everything() {
  set_walk(false);
  set_sprint(false);
  if (look_down) {
    input().on_touch(kLookFinger, TouchPhase::Ended, look_at.x, look_at.y);
    look_down = false;
  }
}

void Bot::Mind::press(Key k) {
  // The key stays down until the release list is worked off, so the game sees it held for a while
  // instead of down and up at once.
  input().on_key(k, true);
  release_keys.push_back(k);
}

void Bot::Mind::use() {
  if (options.touch)
    tap_button("Canvas/Controls/ActionButton");
  else
    press(Key::E);
}

void Bot::Mind::click_at(glm::vec2 at) {
  if (options.touch) {
    // There is one tap finger: a click asked for while it is still down is dropped, not queued.
    if (tap_down) return;
    input().on_touch(kTapFinger, TouchPhase::Began, at.x, at.y);
    tap_down = true;
    tap_at = at;
    return;
  }
  // The pointer is moved first so that the press lands on the target; the zero deltas keep the
  // move from turning the view.
  input().on_mouse_motion(at.x, at.y, 0, 0);
  input().on_mouse_button(MouseButton::Left, true);
  release_mouse = true;
}

void Bot::Mind::fire() {
  if (options.touch) {
    tap_button("Canvas/Controls/FireButton");
    return;
  }
  input().on_mouse_button(MouseButton::Left, true);
  release_mouse = true;
}

glm::vec2 Bot::Mind::look_scale() {
  const auto* fpc = player_controller();
  // A zero scale makes turn() do nothing while there is no controller.
  if (!fpc) return glm::vec2(0.f);
  if (!options.touch) return fpc->m_MouseLook.degrees_per_pixel();
  const auto* look = player()->get_component<ForCamRotate>();
  const float k = look ? look->_mouseSensivity / 100.f : 0.f;
  return {k, k};
}

// Closes a share of the error each call, capped by the hand's speed. At dt 1/60 the cap is 9
// degrees: an error of 30 with gain 0.6 asks for 18 and gets 9, which at 0.1 degrees a pixel is 90
// pixels to the left.
void Bot::Mind::turn(float yaw_error_deg, float pitch_error_deg, float dt, float gain) {
  const glm::vec2 k = look_scale();
  const float step = kMaxTurnDegreesPerSecond * std::max(dt, 1e-3f);
  const float yaw = std::clamp(yaw_error_deg * gain, -step, step);
  const float pitch = std::clamp(pitch_error_deg * gain, -step, step);
  const float dx = std::abs(k.x) > 1e-4f ? -yaw / k.x : 0.f;  // a positive yaw error is to the left
  const float dy = std::abs(k.y) > 1e-4f ? -pitch / k.y : 0.f;
  if (std::abs(dx) < 0.05f && std::abs(dy) < 0.05f) return;
  if (!options.touch) {
    const glm::vec2 at = input().mouse_position() + glm::vec2(dx, dy);
    input().on_mouse_motion(at.x, at.y, dx, dy);
    return;
  }
  // A drag on the look panel; the finger is lifted and put back before it runs off it.
  if (!look_down) {
    const glm::vec2 size = app.screen_size();
    look_origin = look_at = {size.x * 0.72f, size.y * 0.62f};
    input().on_touch(kLookFinger, TouchPhase::Began, look_at.x, look_at.y);
    look_down = true;
    // Putting the finger down turns nothing; the drag starts with the next call.
    return;
  }
  const glm::vec2 to = look_at + glm::vec2(dx, dy);
  if (glm::length(to - look_origin) > 120.f) {
    input().on_touch(kLookFinger, TouchPhase::Ended, look_at.x, look_at.y);
    look_down = false;
    return;
  }
  look_at = to;
  input().on_touch(kLookFinger, TouchPhase::Moved, look_at.x, look_at.y);
}

bool Bot::Mind::click_button(std::string_view where) {
  GameObject* o = shown(where);
  if (!o) return false;
  auto* rt = o->get_component<RectTransform>();
  if (!rt) return false;
  const UiRect r = rt->screen_rect();
  click_at({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
  return true;
}

// The check for a free finger comes first, so with touch controls true means that the tap really
// went out, which click_button() alone does not promise.
bool Bot::Mind::tap_button(std::string_view where) { return !tap_down && click_button(where); }

}  // namespace ny::bot
