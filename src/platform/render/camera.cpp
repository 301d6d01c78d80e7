/*
 * Registers the camera's fields, picks the main camera from the world's live list, and copies a
 * camera's placement and lens values for rendering.
 */
#include "platform/render/camera.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Camera) {
  c.field("field_of_view", &Camera::field_of_view)
      .field("near_plane", &Camera::near_plane)
      .field("far_plane", &Camera::far_plane);
}

Camera* Camera::main(const World& world) {
  Camera* first = nullptr;
  for (LiveListed<Camera>* listed : live_in(world)) {
    Camera& camera = listed->self();
    if (camera.object().pending_destroy()) continue;
    if (camera.object().compare_tag(kMainCameraTag)) return &camera;
    // Kept only as the fallback; the loop goes on, since a tagged camera may come later in the
    // list.
    if (!first) first = &camera;
  }
  return first;
}

RenderCamera Camera::render_camera() const {
  RenderCamera out;
  out.position = transform().position();
  out.rotation = transform().rotation();
  out.fov_y_deg = field_of_view;
  out.near_plane = near_plane;
  out.far_plane = far_plane;
  return out;
}

}  // namespace ny
