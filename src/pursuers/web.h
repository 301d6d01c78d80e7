// A spider web: the player who walks into it is held at SlowSpeed, the screen is covered by the
// web overlay and every train on the rail turns into the monster at once; SlowTime seconds after
// the first touch the web breaks and the player walks at normal speed again.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/level/field_types.h"

namespace ny {

class Animator;
class FirstPersonController;

class Web : public Component {
  NY_COMPONENT(Web)
 public:
  Obj Player;
  Obj WebScreen;
  float SlowSpeed = 0;
  float SlowTime = 0;
  TemplateRef BrokeEffect;
  Obj Train;

  void SpiderStalk();

  void first_run() override;
  void trigger_enter(Component& other) override;
  void trigger_stay(Component& other) override;

 private:
  Routine WebDestroy();
  FirstPersonController& controller();
  void take_player(Component& other);
  void show_overlay(bool on);

  Ref<Animator> m_Animator;
};

}  // namespace ny
