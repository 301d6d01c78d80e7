// Desktop mouse look: the mouse turns the character's body (yaw) and the camera (pitch), with
// separate horizontal and vertical sensitivities, a pitch clamp, optional smoothing, and a
// cursor-lock switch (while on, the cursor is locked and hidden; Escape frees it, a click takes
// it back).
#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/core/transform.h"
#include "platform/level/field_io.h"

namespace ny {

class MouseLook {
public:
  float x_sensitivity = 2;  // degrees per mouse unit (a tenth of a pixel)
  float y_sensitivity = 2;
  bool clamp_vertical_rotation = true;
  float minimum_x = -90;  // pitch limits in degrees (up is positive)
  float maximum_x = 90;
  bool smooth = false;
  float smooth_time = 5;
  bool lock_cursor = true;  // the cursor-lock switch

  void init(const Transform& character, const Transform& camera);
  // Turns the body and the camera by this frame's mouse motion.
  void look_rotation(Transform& character, Transform& camera);
  // Sets the switch; switching it off frees and shows the cursor at once.
  void set_cursor_lock(bool on);
  // Applies the switch to the cursor (Escape frees it, a left click locks it again).
  void update_cursor_lock();
  bool cursor_is_locked() const { return cursor_locked_; }

private:
  glm::quat character_target_{1, 0, 0, 0};
  glm::quat camera_target_{1, 0, 0, 0};
  bool cursor_locked_ = true;
};

template <>
struct FieldIO<MouseLook> {
  static std::string type_name() { return "mouse_look"; }
  static bool read(MouseLook& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const MouseLook& v);
};

}  // namespace ny
