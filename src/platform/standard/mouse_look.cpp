#include "platform/standard/mouse_look.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/current.h"
#include "platform/level/fields/settings_reader.h"
#include "platform/level/fields/standard.h"

namespace ny {

namespace {

// The camera's pitch in degrees, reading its local rotation as a turn about X (positive looks
// up), in (-180, 180].
float pitch_of(glm::quat q) {
  q = glm::normalize(q);
  if (q.w < 0) q = -q;
  return glm::degrees(2.0f * std::atan2(q.x, q.w));
}

float wrap_degrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}
}  // namespace

Input& MouseLook::input() const {
  if (!world_) raise_missing("mouse look used before init");
  return world_->service<Input>();
}

void MouseLook::write_cursor(bool locked) const {
  if (!world_) raise_missing("mouse look used before init");
  CursorState& cursor = world_->service<CursorState>();
  cursor.set_lock(locked ? CursorLock::Locked : CursorLock::None);
  cursor.set_visible(!locked);
}

glm::vec2 MouseLook::mouse_motion(const Input& input) {
  // Window pixels grow downwards; the look's vertical axis grows upwards.
  const glm::vec2 d = input.mouse_delta();
  return {d.x * kMouseUnitPerPixel, -d.y * kMouseUnitPerPixel};
}

void MouseLook::init(const Transform& character, const Transform& camera) {
  bind(character.object().world());
  character_target_ = character.local_rotation();
  pitch_ = pitch_of(camera.local_rotation());
  camera_rest_ = glm::normalize(camera.local_rotation() *
                                glm::angleAxis(glm::radians(-pitch_), glm::vec3(1, 0, 0)));
}

void MouseLook::look_rotation(Transform& character, Transform& camera) {
  const glm::vec2 m = mouse_motion(input());
  const float yaw = m.x * x_sensitivity;    // degrees to the right
  const float pitch = m.y * y_sensitivity;  // degrees up
  // Turning right is a negative turn about +Y. A sensitivity that is not a number would spoil
  // the view for good, so such motion is dropped.
  if (std::isfinite(yaw))
    character_target_ =
        glm::normalize(character_target_ * glm::angleAxis(glm::radians(-yaw), glm::vec3(0, 1, 0)));
  // The pitch is kept as an angle, not read back from a rotation: a fast flick of more than half
  // a turn in one long frame would otherwise wrap round and be clamped to the opposite limit.
  if (std::isfinite(pitch)) pitch_ += pitch;
  if (clamp_vertical_rotation) {
    // Ordered here, so that limits given the wrong way round cannot make the clamp undefined.
    pitch_ = std::clamp(pitch_, std::min(minimum_x, maximum_x), std::max(minimum_x, maximum_x));
  } else {
    pitch_ = wrap_degrees(pitch_);
  }
  const glm::quat camera_target =
      glm::normalize(camera_rest_ * glm::angleAxis(glm::radians(pitch_), glm::vec3(1, 0, 0)));
  if (smooth) {
    // Closes the same share of the remaining turn per second at any frame rate.
    const float rate = std::max(smooth_time, 0.0f);
    const float t = 1.0f - std::exp(-rate * character.object().world().time().delta);
    character.set_local_rotation(glm::slerp(character.local_rotation(), character_target_, t));
    camera.set_local_rotation(glm::slerp(camera.local_rotation(), camera_target, t));
  } else {
    character.set_local_rotation(character_target_);
    camera.set_local_rotation(camera_target);
  }
  update_cursor_lock();
}

void MouseLook::set_cursor_lock(bool on) {
  lock_cursor = on;
  switch_applied_ = on;
  if (on) {
    cursor_locked_ = true;
    escape_guard_ = input().key(Key::Escape);
  }
  write_cursor(on);
}

void MouseLook::update_cursor_lock() {
  // The switch written directly (level data, a field set by other code) takes effect here.
  if (lock_cursor != switch_applied_) set_cursor_lock(lock_cursor);
  if (!lock_cursor) return;
  if (escape_guard_ && !input().key(Key::Escape)) escape_guard_ = false;
  if (cursor_locked_ && !escape_guard_ && input().key_down(Key::Escape)) {
    cursor_locked_ = false;
    write_cursor(false);
  } else if (!cursor_locked_ && input().mouse_button_down(MouseButton::Left)) {
    cursor_locked_ = true;
    write_cursor(true);
  }
}

bool FieldIO<MouseLook>::read(MouseLook& v, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& p) {
  SettingsReader r(j, ctx, p, "mouse-look");
  r.field("x_sensitivity", v.x_sensitivity)
      .field("y_sensitivity", v.y_sensitivity)
      .field("clamp_vertical_rotation", v.clamp_vertical_rotation)
      .field("minimum_x", v.minimum_x)
      .field("maximum_x", v.maximum_x)
      .field("smooth", v.smooth)
      .non_negative("smooth_time", v.smooth_time)
      .field("lock_cursor", v.lock_cursor);
  bool ok = r.finish();
  if (v.minimum_x > v.maximum_x) {
    r.error(r.has("minimum_x") ? "minimum_x" : "maximum_x",
            "the pitch limits are the wrong way round: minimum_x " + std::to_string(v.minimum_x) +
                " is above maximum_x " + std::to_string(v.maximum_x));
    ok = false;
  }
  return ok;
}

nlohmann::json FieldIO<MouseLook>::write(const MouseLook& v) {
  return {{"x_sensitivity", v.x_sensitivity},
          {"y_sensitivity", v.y_sensitivity},
          {"clamp_vertical_rotation", v.clamp_vertical_rotation},
          {"minimum_x", v.minimum_x},
          {"maximum_x", v.maximum_x},
          {"smooth", v.smooth},
          {"smooth_time", v.smooth_time},
          {"lock_cursor", v.lock_cursor}};
}

}  // namespace ny
