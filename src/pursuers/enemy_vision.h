// A pursuer's eyes: a fan of rays, one from each of Rays along its forward axis every frame.
// On a train a sighting turns the train into the monster (the train hides; the monster, its
// return point and the transformation effect appear where it was); on the monster it sends the
// monster back into the chase. PlayerZone tells the gun whether the player is near.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/level/field_types.h"
#include "platform/physics/layer_mask.h"

namespace ny {

struct Box;

class EnemyVision : public Component {
  NY_COMPONENT(EnemyVision)
 public:
  LayerMask IgnoreRaycast;
  float Range = 0;
  float AgrOnShootRadius = 40;
  std::vector<Obj> Rays;
  Obj Train;
  TemplateRef Spider;
  TemplateRef TransformVFX;
  Obj transformVFX;
  Obj Player;
  TemplateRef BackPoint;
  bool Look = true;
  bool ThisIsSpider = false;
  bool PlayerZone = false;
  float Distance = 0;

  void SpottedPlayer();
  Routine LookDelay();
  void StartLookDelay();

  void first_run() override;
  void update() override;

 private:
  void check_player_alone();
  bool player_in_reach(glm::vec3 origin, const Box* player_box) const;
  bool blocked_for_monster(glm::vec3 p);
  glm::vec3 monster_place(glm::vec3 at);

  bool player_alone_ = false;                         // the player is the one thing tagged "Player"
  std::uint64_t seen_structure_ = ~std::uint64_t{0};  // the world's counts player_alone_ is of
  std::uint64_t seen_live_ = ~std::uint64_t{0};
};

}  // namespace ny
