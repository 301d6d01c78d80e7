// The monster: chases the player for stalkingTime over the navigation mesh, then walks back to
// its return point and turns back into its train, unless it meets the player first (the catch).
// Shots wear its HP down: every fifth stuns it for StunTimer seconds. It steers only by its AI
// control's target and its agent's speed, and cross-fades the level and chase music. Once the
// player is out through the exit it catches nobody (the exit stops it where it is).
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/level/field_types.h"

namespace ny {

class Animator;

class Stalker : public Component {
  NY_COMPONENT(Stalker)
 public:
  Obj Player;
  Obj BackPoint;
  Obj Train;
  int HP = 100;
  float StunTimer = 5;
  bool Stuned = false;
  TemplateRef TransformVFX;
  TemplateRef SpiderDeath;
  float stalkingTime = 0;
  float WalkSpeed = 0;
  float FastWalkSpeed = 0;
  Obj transformVFX;
  Obj LevelMusic;
  Obj ChaseMusic;
  bool PlayerCatched = false;

  // The start-up: targets the player, starts the chase timer and the chase music, and closes
  // the monster's own eyes. Run when it first runs and again on a sighting during the return.
  void Start();
  void Hit();
  void Stun();
  void RegularSpeed();
  void FastSpeed();
  Routine ChaseMusicStart();

  void first_run() override;
  void trigger_enter(Component& other) override;
  void trigger_stay(Component& other) override;
  void trigger_leave(Component& other) override;

 private:
  Routine StalkingTime();
  Routine VisionAnable();
  Routine ImpactStun();
  Routine UnStun();
  Routine DeathDelay();
  void set_target(const Obj& target);
  void set_agent_speed(float speed);

  Ref<Animator> m_Animator;
};

}  // namespace ny
