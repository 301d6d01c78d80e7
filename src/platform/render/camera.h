// The view a frame is drawn from: the object's world placement, a vertical field of view (the FOV
// kick widens and narrows it while the game runs; the next frame shows the change) and the near
// and far planes. The main camera is the first enabled camera on an active object tagged
// "MainCamera", or failing that the first enabled camera on an active object.
#pragma once

#include "platform/core/component.h"
#include "platform/render/live_list.h"
#include "platform/render/render_frame.h"

namespace ny {

inline constexpr const char* kMainCameraTag = "MainCamera";

class Camera final : public LiveListed<Camera> {
  NY_COMPONENT(Camera)
 public:
  float field_of_view = 60.f;  // vertical, degrees
  float near_plane = 0.1f;
  float far_plane = 300.f;

  static Camera* main(const World& world);

  RenderCamera render_camera() const;
};

}  // namespace ny
