// Desktop mouse look: the mouse turns the character's body (yaw) and the camera (pitch), with
// separate horizontal and vertical sensitivities, a pitch clamp, optional smoothing, and a
// cursor-lock switch (while on, the cursor is locked and hidden; Escape frees it, a click takes
// it back).
#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/level/field_types.h"

namespace ny {

class MouseLook {
 public:
  float x_sensitivity = 2;  // degrees per mouse unit (a tenth of a pixel)
  float y_sensitivity = 2;
  bool clamp_vertical_rotation = true;
  float minimum_x = -90;  // pitch limits in degrees (up is positive)
  float maximum_x = 90;
  bool smooth = false;
  float smooth_time = 5;    // with smooth on: how quickly the view catches up (per second)
  bool lock_cursor = true;  // the cursor-lock switch

  // Takes the body's and the camera's present local rotations as the starting view; the look
  // reads the input and writes the cursor of the character's world from then on.
  void init(const Transform& character, const Transform& camera);
  // The world whose input and cursor the look uses (init binds it too); its owner binds it when
  // it is created, so that the cursor lock can be switched before the first turn.
  void bind(World& world) { world_ = &world; }
  // Turns the body and the camera by this frame's mouse motion, then refreshes the cursor lock.
  void look_rotation(Transform& character, Transform& camera);
  // Sets the switch and applies it at once: on locks and hides the cursor, off frees and shows
  // it. An Escape press that is still down when the switch comes on (the press that resumed
  // the game) does not free the cursor again.
  void set_cursor_lock(bool on);
  // While the switch is on: Escape frees the cursor, a left click locks it again. The cursor is
  // written only when that changes, so code that frees the cursor for a moment (a skip offer)
  // is not overruled every step.
  void update_cursor_lock();
  // The switch is on and the player has not freed the cursor with Escape.
  bool cursor_is_locked() const { return lock_cursor && cursor_locked_; }

  // This frame's mouse motion in mouse units: x to the right, y upwards.
  static glm::vec2 mouse_motion(const Input& input);
  // Mouse units per pixel of motion.
  static constexpr float kMouseUnitPerPixel = 0.1f;
  // Degrees the view turns per pixel of mouse motion, across and up.
  glm::vec2 degrees_per_pixel() const {
    return {x_sensitivity * kMouseUnitPerPixel, y_sensitivity * kMouseUnitPerPixel};
  }

 private:
  Input& input() const;
  void write_cursor(bool locked) const;

  World* world_ = nullptr;  // set by init
  glm::quat character_target_{1, 0, 0, 0};
  glm::quat camera_rest_{1, 0, 0, 0};  // the camera's rotation at init with its pitch taken out
  float pitch_ = 0;                    // degrees up from camera_rest_
  bool cursor_locked_ = true;
  bool switch_applied_ = false;  // the switch value last written to the cursor
  bool escape_guard_ = false;    // ignore Escape until it is released
};

template <>
struct FieldIO<MouseLook>;  // read in platform/level/fields/standard.h

}  // namespace ny
