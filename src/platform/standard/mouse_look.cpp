#include "platform/standard/mouse_look.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/current.h"

namespace ny {

namespace {
constexpr float kMouseUnitPerPixel = 0.1f;

glm::quat clamp_pitch(glm::quat q, float min_deg, float max_deg) {
  // q is a rotation about X only; read its angle, clamp, rebuild. Positive pitch looks up.
  q = glm::normalize(q);
  if (q.w < 0) q = -q;
  float angle = 2.0f * std::atan2(q.x, q.w) * 180.0f / 3.14159265f;
  angle = std::clamp(angle, min_deg, max_deg);
  return glm::angleAxis(glm::radians(angle), glm::vec3(1, 0, 0));
}
}  // namespace

void MouseLook::init(const Transform& character, const Transform& camera) {
  character_target_ = character.local_rotation();
  camera_target_ = camera.local_rotation();
}

void MouseLook::look_rotation(Transform& character, Transform& camera) {
  const glm::vec2 d = input().mouse_delta() * kMouseUnitPerPixel;
  const float yaw = -d.x * x_sensitivity;    // mouse right turns right (negative about +Y)
  const float pitch = -d.y * y_sensitivity;  // mouse up (negative y in window pixels) looks up
  character_target_ = glm::normalize(character_target_ *
                                     glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
  camera_target_ = glm::normalize(camera_target_ *
                                  glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));
  if (clamp_vertical_rotation) camera_target_ = clamp_pitch(camera_target_, minimum_x, maximum_x);
  if (smooth) {
    const float t = std::clamp(smooth_time * frame_time().delta, 0.0f, 1.0f);
    character.set_local_rotation(glm::slerp(character.local_rotation(), character_target_, t));
    camera.set_local_rotation(glm::slerp(camera.local_rotation(), camera_target_, t));
  } else {
    character.set_local_rotation(character_target_);
    camera.set_local_rotation(camera_target_);
  }
  update_cursor_lock();
}

void MouseLook::set_cursor_lock(bool on) {
  lock_cursor = on;
  if (!on) {
    cursor().set_lock(CursorLock::None);
    cursor().set_visible(true);
  }
}

void MouseLook::update_cursor_lock() {
  if (!lock_cursor) return;
  if (input().key_up(Key::Escape)) cursor_locked_ = false;
  else if (input().mouse_button_up(MouseButton::Left)) cursor_locked_ = true;
  if (cursor_locked_) {
    cursor().set_lock(CursorLock::Locked);
    cursor().set_visible(false);
  } else {
    cursor().set_lock(CursorLock::None);
    cursor().set_visible(true);
  }
}

bool FieldIO<MouseLook>::read(MouseLook& v, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& p) {
  if (!j.is_object()) {
    ctx.error(p, "expected an object of mouse-look settings, found " + json_kind(j));
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const std::string kp = p + "/" + k;
    if (k == "x_sensitivity") ok = FieldIO<float>::read(v.x_sensitivity, *it, ctx, kp) && ok;
    else if (k == "y_sensitivity") ok = FieldIO<float>::read(v.y_sensitivity, *it, ctx, kp) && ok;
    else if (k == "clamp_vertical_rotation")
      ok = FieldIO<bool>::read(v.clamp_vertical_rotation, *it, ctx, kp) && ok;
    else if (k == "minimum_x") ok = FieldIO<float>::read(v.minimum_x, *it, ctx, kp) && ok;
    else if (k == "maximum_x") ok = FieldIO<float>::read(v.maximum_x, *it, ctx, kp) && ok;
    else if (k == "smooth") ok = FieldIO<bool>::read(v.smooth, *it, ctx, kp) && ok;
    else if (k == "smooth_time") ok = FieldIO<float>::read(v.smooth_time, *it, ctx, kp) && ok;
    else if (k == "lock_cursor") ok = FieldIO<bool>::read(v.lock_cursor, *it, ctx, kp) && ok;
    else {
      ctx.error(kp, "unknown mouse-look setting \"" + k + "\"");
      ok = false;
    }
  }
  return ok;
}

nlohmann::json FieldIO<MouseLook>::write(const MouseLook& v) {
  return {{"x_sensitivity", v.x_sensitivity}, {"y_sensitivity", v.y_sensitivity},
          {"clamp_vertical_rotation", v.clamp_vertical_rotation}, {"minimum_x", v.minimum_x},
          {"maximum_x", v.maximum_x}, {"smooth", v.smooth}, {"smooth_time", v.smooth_time},
          {"lock_cursor", v.lock_cursor}};
}

}  // namespace ny
