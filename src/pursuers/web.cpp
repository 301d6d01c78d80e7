/*
 * Catches the player who walks into the collider and lets them go after a delay. Entering triggers
 * the animation, the overlay, the controller's Webbed flag and the trains, then starts the routine
 * that undoes the hold; staying inside keeps both speeds down. The routine restores the
 * controller, spawns the break effect and destroys this object.
 */
#include "pursuers/web.h"

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "platform/ui/image.h"
#include "player/first_person_controller.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/web_overlay.h"

namespace ny {

NY_REGISTER_COMPONENT(Web) {
  c.field("Player", &Web::Player)
      .field("WebScreen", &Web::WebScreen)
      .field("SlowSpeed", &Web::SlowSpeed)
      .field("SlowTime", &Web::SlowTime)
      .field("BrokeEffect", &Web::BrokeEffect)
      .field("Train", &Web::Train);
  c.op("SpiderStalk", &Web::SpiderStalk);
}

void Web::first_run() {
  GameObject* p = world().find_by_tag("Player");
  Player = p ? p->handle() : Obj{};
  GameObject* screen = world().find_by_name("WebScreen");
  WebScreen = screen ? screen->handle() : Obj{};
  m_Animator = Ref<Animator>(object().get_component<Animator>());
}

// Needs Player to be set, which is why both trigger callbacks call take_player before this.
FirstPersonController& Web::controller() {
  return Player->require_component<FirstPersonController>();
}

// A level without the screen object still gets the slowing. Once the object exists its Image is
// required, while the strands are optional.
void Web::show_overlay(bool on) {
  GameObject* screen = WebScreen.get();
  if (!screen) return;
  screen->require_component<Image>().set_enabled(on);
  if (auto* strands = screen->get_component<WebOverlay>()) {
    if (on)
      strands->Caught(SlowTime);
    else
      strands->Freed();
  }
}

// A web shown while the player was hidden (the first night's flight over the yard) found no
// player when it first ran: the body that walks into it is the player.
void Web::take_player(Component& other) {
  if (!Player.get()) Player = body_of(other).handle();
}

void Web::trigger_enter(Component& other) {
  if (!body_tagged(other, "Player")) return;
  take_player(other);
  m_Animator->set_trigger("Webbed");
  show_overlay(true);
  controller().Webbed = true;
  SpiderStalk();
  start_routine(WebDestroy());
}

// Writes both speeds on each call, so running inside the web is no faster than walking.
void Web::trigger_stay(Component& other) {
  if (!body_tagged(other, "Player")) return;
  take_player(other);
  FirstPersonController& fpc = controller();
  fpc.m_WalkSpeed = SlowSpeed;
  fpc.m_RunSpeed = SlowSpeed;
}

// Looks up one object per tag and skips a missing one. Train is overwritten on each pass, so it
// ends up with the "TrainCircle" result.
void Web::SpiderStalk() {
  for (const char* tag : {"Train", "TrainCircle"}) {
    GameObject* train = world().find_by_tag(tag);
    Train = train ? train->handle() : Obj{};
    if (train) train->require_component<EnemyVision>().SpottedPlayer();
  }
}

// The overlay belongs to another object and would stay on screen if it were not cleared here.
// Destroying the web comes last because the steps before it still use its fields and transform.
Routine Web::WebDestroy() {
  co_await seconds(SlowTime);
  FirstPersonController& fpc = controller();
  fpc.m_WalkSpeed = fpc.walkspeed;
  fpc.m_RunSpeed = fpc.walkspeed;
  fpc.Webbed = false;
  show_overlay(false);
  world().spawn(*BrokeEffect, transform().position(), transform().rotation());
  world().destroy(object());
}

}  // namespace ny
