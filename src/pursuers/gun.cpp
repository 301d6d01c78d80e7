/*
 * Turns a click into Shoot() in update(), then casts the aim ray whose result the next shot uses.
 * Stalker carries that result, so a mouse shot hits what was under the aim at the end of the
 * previous frame. Shoot() is also a registered operation and so checks the pauses itself. A live
 * shot spends a bullet, hits the monster, starts the delay and then alerts the trains through
 * EnemyVision.
 */
#include "pursuers/gun.h"

#include <string>

#include "ads/ads_controller.h"
#include "flow/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/app/app_info.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/level/fields/physics.h"
#include "platform/level/registry.h"
#include "platform/physics/physics_queries.h"
#include "player/first_person_controller.h"
#include "player/gun_equip.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/lose_player.h"
#include "pursuers/stalker.h"

namespace ny {

NY_REGISTER_COMPONENT(Gun) {
  c.field("m_Animator", &Gun::m_Animator)
      .field("ShootEffect", &Gun::ShootEffect)
      .field("ShootEffectPosition", &Gun::ShootEffectPosition)
      .field("ClickSound", &Gun::ClickSound)
      .field("BulletCounter", &Gun::BulletCounter)
      .field("Bullets", &Gun::Bullets)
      .field("Range", &Gun::Range)
      .field("ShootDelayTime", &Gun::ShootDelayTime)
      .field("IgnoreRaycast", &Gun::IgnoreRaycast)
      .field("Ray", &Gun::Ray)
      .field("Stalker", &Gun::Stalker)
      .field("ShootDelay", &Gun::ShootDelay)
      .field("Enemy", &Gun::Enemy)
      .field("Enemy1", &Gun::Enemy1)
      .field("GameManager", &Gun::GameManager);
  c.op("Shoot", &Gun::Shoot);
}

// GunEquip's count replaces the level's Bullets; without a GunEquip the level's value stands. The
// counter and manager handles are left empty when nothing is found, and their users test for that.
void Gun::first_run() {
  m_Animator = Ref<Animator>(object().get_component<Animator>());
  if (const auto* equip = object().get_component<GunEquip>())
    Bullets = GunEquip::starting_bullets(equip->CurrentIndex, Bullets);
  GameObject* counter = world().find_by_name("BulletCounter");
  BulletCounter = Ref<Text>(counter ? counter->get_component<Text>() : nullptr);
  GameObject* manager = world().find_by_tag("GameManager");
  GameManager = manager ? manager->handle() : Obj{};
}

// A missing part of the level (the aim, the counter, the game manager, the muzzle) ends that
// frame's work or that shot quietly, as the gun has nothing to report to.
void Gun::update() {
  const auto* fpc = object().get_component<FirstPersonController>();
  const bool aims = fpc && fpc->PcControls && mouse_aims();
  if (input().mouse_button_down(MouseButton::Left) && aims && aimed_last_frame_) Shoot();
  // Stored after the click test, so the test sees the previous frame, and before the return below,
  // so a missing Ray cannot leave an old value behind.
  aimed_last_frame_ = aims;
  const GameObject* ray = Ray.get();
  if (!ray) return;
  const Transform& aim = ray->transform();
  const auto hit = raycast(world(), aim.position(), aim.rotation() * glm::vec3(0, 0, -1), Range,
                           IgnoreRaycast.all_but());
  // Emptied whenever the ray finds nothing tagged "Enemy", so a later shot cannot hurt a monster
  // the aim has left.
  Stalker = hit && hit->object && hit->object->compare_tag("Enemy") ? hit->object : Obj{};
  if (Text* counter = BulletCounter.get()) counter->set_text(std::to_string(Bullets));
}

namespace {
constexpr int kShotBuzzMs = 40;
}  // namespace

// The mouse is the gun's while the cursor is captured and no pause (the player's or an ad's)
// holds: otherwise a click is the panel's, or takes the cursor back.
bool Gun::mouse_aims() const {
  if (cursor().lock() != CursorLock::Locked) return false;
  if (const AdsController* ads = AdsController::This.get(); ads && ads->holds_game_pause())
    return false;
  const GameObject* manager = GameManager.get();
  const auto* gm = manager ? manager->get_component<ny::GameManager>() : nullptr;
  return gm && !gm->paused;
}

void Gun::Shoot() {
  const GameObject* manager = GameManager.get();
  const auto* gm = manager ? manager->get_component<ny::GameManager>() : nullptr;
  if (!gm || gm->paused) return;
  if (const AdsController* ads = AdsController::This.get(); ads && ads->holds_game_pause()) return;
  if (const auto* lose = object().get_component<LosePlayer>(); lose && lose->Catched) return;
  // The delay is tested before the bullets, so the empty click also waits for the last live shot's
  // delay. From here on the muzzle must exist, as effect_at_muzzle() dereferences it unchecked.
  if (ShootDelay || !ShootEffectPosition.get()) return;
  // An empty trigger returns before the delay, the shot count and the alerts: it can be repeated
  // at once and wakes no train.
  if (Bullets <= 0) {
    if (Animator* a = m_Animator.get()) a->play("BlankShot", -1, 0);
    if (ClickSound) effect_at_muzzle(*ClickSound);
    return;
  }
  --Bullets;
  app::vibrate(kShotBuzzMs);
  ++shots_;
  if (Animator* a = m_Animator.get()) a->play("GunShoot", -1, 0);
  if (ShootEffect) effect_at_muzzle(*ShootEffect);
  if (GameObject* monster = Stalker.get()) monster->require_component<ny::Stalker>().Hit();
  ShootDelay = true;
  start_routine(ShootDelayRoutine());
  alert("TrainCircle", Enemy);
  alert("Train", Enemy1);
}

void Gun::effect_at_muzzle(const ObjectTemplate& tmpl) {
  GameObject& muzzle = *ShootEffectPosition;
  const Transform& at = muzzle.transform();
  if (GameObject* copy = world().spawn(tmpl, at.position(), at.rotation())) {
    // The flash rides on the muzzle through the recoil's kick instead of hanging where the
    // muzzle was, beside the slide by the time it shows.
    copy->set_parent(&muzzle, true);
    world().destroy_after(copy->handle(), 2);
  }
}

// PlayerZone is the train's own distance test from its last update, and it is strict: with the
// default radius of 40, a player 39.9 away wakes it and one at 40 does not. SpottedPlayer() is
// called directly, so a shot can wake a train even while its Look is off.
void Gun::alert(const char* tag, Obj& slot) {
  GameObject* train = world().find_by_tag(tag);
  slot = train ? train->handle() : Obj{};
  if (!train) return;
  if (auto* vision = train->get_component<EnemyVision>(); vision && vision->PlayerZone)
    vision->SpottedPlayer();
}

Routine Gun::ShootDelayRoutine() {
  co_await seconds(ShootDelayTime);
  ShootDelay = false;
}

}  // namespace ny
