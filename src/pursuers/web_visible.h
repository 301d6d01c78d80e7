// Fades a web in as the player comes near, by the alpha of its own copy of its material (and of
// the strands drawn under it).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/render/material.h"

namespace ny {

class WebVisible : public Component {
  NY_COMPONENT(WebVisible)
 public:
  float CurrentDistance = 0;
  float MaxDistance = 1;
  float MinDistance = 0;
  float MinOpacity = 0;
  float MaxOpacity = 1;
  Obj Player;
  MaterialPtr MaterialComponent;
  float Alpha = 0;

  // The alpha for a distance d, as the fade computes it.
  float alpha_at(float d) const;

  void first_run() override;
  void update() override;

 private:
  std::vector<MaterialPtr> strands_;
};

}  // namespace ny
