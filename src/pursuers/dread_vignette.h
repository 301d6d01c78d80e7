// The screen's edge darkens at night and turns to a red pulse as the monster comes near: calm
// beyond Far metres, full alarm within Near, pulsing faster the closer it is. It sets the
// scene's vignette (RenderSettings), which the 3D pass draws.
#pragma once

#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class DreadVignette : public Component {
  NY_COMPONENT(DreadVignette)
 public:
  float Near = 6;
  float Far = 24;
  glm::vec4 Calm{0, 0, 0, 0.5f};
  glm::vec4 Alarm{0.55f, 0, 0, 0.85f};

  // 0 with no monster in the scene or beyond Far, 1 within Near.
  static float threat(float distance, float near_m, float far_m);

  void first_run() override;
  void update() override;

 private:
  Obj Player;  // found when it first runs
  double phase_ = 0;
};

}  // namespace ny
