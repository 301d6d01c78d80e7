/*
 * Derives a renderer's matrices and view direction from plain camera values, and scans the UI
 * commands to tell whether the 3D is hidden. The view matrix and the forward vector both normalise
 * the rotation, so they agree on where the camera looks. Nothing here keeps state between calls.
 */
#include "platform/render/render_frame.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace ny {

glm::mat4 camera_view_matrix(const RenderCamera& camera) {
  // The conjugate is the inverse only for a unit quaternion.
  const glm::quat rotation = glm::normalize(camera.rotation);
  const glm::mat4 inverse_rotation = glm::mat4_cast(glm::conjugate(rotation));
  // The translation applies first: world points are moved relative to the camera, then turned.
  return glm::translate(inverse_rotation, -camera.position);
}

glm::mat4 camera_projection_matrix(const RenderCamera& camera, float aspect) {
  float fov = camera.fov_y_deg;
  if (!(fov >= 1.f)) fov = 1.f;  // also catches NaN
  fov = std::min(fov, 179.f);
  float near_plane = camera.near_plane;
  if (!(near_plane > 0.f)) near_plane = 0.01f;
  float far_plane = camera.far_plane;
  // Compared with the near plane already corrected: near 5 and far 3 give far 6.
  if (!(far_plane > near_plane)) far_plane = near_plane + 1.f;
  if (!(aspect > 0.f) || !std::isfinite(aspect)) aspect = 1.f;
  return glm::perspective(glm::radians(fov), aspect, near_plane, far_plane);
}

bool ui_hides_scene(const RenderFrame& frame) {
  const glm::vec2 screen =
      frame.ui_size.x > 0 && frame.ui_size.y > 0 ? frame.ui_size : glm::vec2(frame.viewport_size);
  const auto covers = [&](const UiRect& r) {
    return r.x <= 0.f && r.y <= 0.f && r.x + r.width >= screen.x && r.y + r.height >= screen.y;
  };
  // Each clip replaces the one before; one that covers the screen counts as none.
  bool clipped = false;
  for (const UiCommand& command : frame.ui) {
    if (const auto* clip = std::get_if<UiClip>(&command)) {
      clipped = clip->enabled && !covers(clip->rect);
    } else if (const auto* fill = std::get_if<UiFillRect>(&command)) {
      // Round corners let the scene show in them.
      if (!clipped && fill->color.w >= 1.f && fill->corner_radius <= 0.f && covers(fill->rect))
        return true;
    }
  }
  return false;
}

glm::vec3 camera_forward(const RenderCamera& camera) {
  return glm::normalize(camera.rotation) * glm::vec3(0.f, 0.f, -1.f);
}

}  // namespace ny
