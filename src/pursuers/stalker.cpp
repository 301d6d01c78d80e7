/*
 * Drives the monster through chase, return and end, with routines for the waits and triggers for
 * the contacts. Start() sends it after the player; StalkingTime() later sends it to the return
 * point, and VisionAnable() opens its eyes so that a sighting can run Start() again. Reaching the
 * return point shows Train and destroys the monster, while touching the player runs
 * LosePlayer::Lose() and DeathDelay(). The return point's tag carries the phase: "BackPoint"
 * during a chase, "BackToRail" during a return.
 */
#include "pursuers/stalker.h"

#include <string>

#include "flow/volume_controler.h"
#include "flow/win_collider.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/standard/ai_character_control.h"
#include "platform/standard/third_person_character.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/lose_player.h"

namespace ny {

NY_REGISTER_COMPONENT(Stalker) {
  c.field("Player", &Stalker::Player)
      .field("BackPoint", &Stalker::BackPoint)
      .field("Train", &Stalker::Train)
      .field("HP", &Stalker::HP)
      .field("StunTimer", &Stalker::StunTimer)
      .field("Stuned", &Stalker::Stuned)
      .field("TransformVFX", &Stalker::TransformVFX)
      .field("SpiderDeath", &Stalker::SpiderDeath)
      .field("stalkingTime", &Stalker::stalkingTime)
      .field("WalkSpeed", &Stalker::WalkSpeed)
      .field("FastWalkSpeed", &Stalker::FastWalkSpeed)
      .field("transformVFX", &Stalker::transformVFX)
      .field("LevelMusic", &Stalker::LevelMusic)
      .field("ChaseMusic", &Stalker::ChaseMusic)
      .field("PlayerCatched", &Stalker::PlayerCatched);
  c.op("Start", &Stalker::Start)
      .op("Hit", &Stalker::Hit)
      .op("Stun", &Stalker::Stun)
      .op("RegularSpeed", &Stalker::RegularSpeed)
      .op("FastSpeed", &Stalker::FastSpeed)
      .op("ChaseMusicStart", &Stalker::ChaseMusicStart);
}

void Stalker::first_run() { Start(); }

void Stalker::set_target(const Obj& target) {
  object().require_component<AICharacterControl>().set_target(target);
}

void Stalker::set_agent_speed(float speed) {
  object().require_component<NavMeshAgent>().speed = speed;
}

void Stalker::Start() {
  Player = handle_of(world().find_by_tag("Player"));
  set_target(Player);
  Player->transform();  // without a player the start-up ends here
  start_routine(StalkingTime());
  set_agent_speed(FastWalkSpeed);
  LevelMusic = handle_of(world().find_by_name("MusicLevel"));
  ChaseMusic = handle_of(world().find_by_name("MusicChase"));
  auto& level = LevelMusic->require_component<VolumeControler>();
  level.MusicOff = true;
  level.MusicOn = false;
  auto& chase = ChaseMusic->require_component<VolumeControler>();
  chase.MusicOff = false;
  auto& track = ChaseMusic->require_component<AudioSource>();
  track.set_enabled(true);
  track.volume = chase.Volume;
  track.set_time(0);
  // Closed for the chase, or each frame's sighting would call Start() again and add another chase
  // timer; VisionAnable() reopens them.
  object().require_component<EnemyVision>().set_enabled(false);
  // On a restart the point claimed for the return gets the search tag back, so touching it does
  // not end the new chase and StalkingTime() can find it again.
  if (GameObject* back = BackPoint.get()) back->set_tag("BackPoint");
  m_Animator = Ref<Animator>(object().get_component<Animator>());
}

Routine Stalker::StalkingTime() {
  co_await seconds(stalkingTime);
  GameObject* back = world().find_by_tag("BackPoint");
  BackPoint = handle_of(back);
  if (!back) co_return;  // no return point: the chase goes on
  set_target(BackPoint);
  // trigger_enter() ends the hunt only on this tag, so crossing the point during the chase does
  // nothing. It also keeps another monster's search for "BackPoint" from finding this one.
  back->set_tag("BackToRail");
  auto& level = LevelMusic->require_component<VolumeControler>();
  level.MusicOff = false;
  level.MusicOn = true;
  auto& chase = ChaseMusic->require_component<VolumeControler>();
  chase.MusicOff = true;
  chase.MusicOn = false;
  start_routine(VisionAnable());
}

Routine Stalker::VisionAnable() {
  co_await seconds(3);
  object().require_component<EnemyVision>().set_enabled(true);
}

void Stalker::Hit() {
  if (Stuned) return;
  // From 100 the hits leave 80, 60, 40, 20 and 0, so the fifth stuns; hits during a stun cost
  // nothing.
  HP -= 20;
  if (HP <= 0) {
    Stun();
    return;
  }
  const int n = random().range_int(1, 7);
  m_Animator->play("Hit" + std::to_string(n));
  start_routine(ImpactStun());
}

// The saved speed is right only if WalkSpeed is not already held at 0 when this starts, or 0 would
// be put back. Hits must therefore come more than 0.15 s apart, as they do with Gun's default
// ShootDelayTime of 0.5 s.
Routine Stalker::ImpactStun() {
  const float kept = WalkSpeed;
  WalkSpeed = 0;
  co_await seconds(0.15);
  WalkSpeed = kept;
}

// Until UnStun() lowers it, Stuned blocks further hits and also the catch, both in trigger_enter()
// and in LosePlayer::Lose().
void Stalker::Stun() {
  Stuned = true;
  m_Animator->play("Stun");
  start_routine(UnStun());
}

Routine Stalker::UnStun() {
  const float kept = WalkSpeed;
  WalkSpeed = 0;
  co_await seconds(StunTimer);
  WalkSpeed = kept;
  m_Animator->play("UnStun", -1, 0.65f);
  HP = 100;
  Stuned = false;
}

Routine Stalker::ChaseMusicStart() {
  co_await seconds(1);
  auto& level = LevelMusic->require_component<VolumeControler>();
  level.MusicOff = true;
  level.MusicOn = false;
  auto& chase = ChaseMusic->require_component<VolumeControler>();
  chase.MusicOff = false;
  ChaseMusic->set_active(true);
  auto& track = ChaseMusic->require_component<AudioSource>();
  track.volume = chase.Volume;
  track.set_time(0);
}

void Stalker::RegularSpeed() { set_agent_speed(WalkSpeed); }

void Stalker::FastSpeed() { set_agent_speed(FastWalkSpeed); }

void Stalker::trigger_enter(Component& other) {
  // Back on the rail already: the monster's other colliders may report the same return point.
  if (object().pending_destroy()) return;
  GameObject& body = body_of(other);
  if (body.compare_tag("BackToRail")) {
    if (GameObject* back = BackPoint.get()) world().destroy(*back);
    Train->set_active(true);
    // The sighting left the train's Look false; the delay raises it after 5 s, so the train's rays
    // do not turn it into the monster again as soon as it is shown.
    Train->require_component<EnemyVision>().StartLookDelay();
    if (GameObject* vfx =
            world().spawn(*TransformVFX, transform().position(), transform().rotation())) {
      transformVFX = vfx->handle();
      world().destroy_after(transformVFX, 5);
    }
    world().destroy(object());
  }
  if (body.compare_tag("Player") && !Stuned && !player_out(world())) {
    PlayerCatched = true;
    // The catch sequence sits on the player, next to the collider that entered.
    LosePlayer* lose = body.get_component<LosePlayer>();
    if (!lose) return;
    lose->Lose();
    start_routine(DeathDelay());
    auto& chase = ChaseMusic->require_component<VolumeControler>();
    chase.MusicOff = true;
    chase.MusicOn = false;
  }
}

// The death effect appears where the monster stands while its steering is switched off. The object
// goes about 0.01 + 0.39 = 0.4 s after the catch, and nothing on this path shows Train again.
Routine Stalker::DeathDelay() {
  co_await seconds(0.01);
  world().spawn(*SpiderDeath, transform().position(), transform().rotation());
  object().require_component<AICharacterControl>().set_enabled(false);
  object().require_component<ThirdPersonCharacter>().set_enabled(false);
  object().require_component<NavMeshAgent>().set_enabled(false);
  object().require_component<Rigidbody>().set_kinematic(true);
  world().destroy_after(object().handle(), 0.39);
}

void Stalker::trigger_stay(Component& other) {
  // Repeated while the contact is reported, so a WalkSpeed of 0 during a hit or stun reaches the
  // agent here, and so does the restored value.
  if (body_tagged(other, "TrainSpeedLimiter") && !PlayerCatched) RegularSpeed();
}

void Stalker::trigger_leave(Component& other) {
  if (body_tagged(other, "TrainSpeedLimiter")) FastSpeed();
}

}  // namespace ny
