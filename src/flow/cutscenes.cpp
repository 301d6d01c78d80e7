#include "flow/cutscenes.h"

#include "flow/day_switcher.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/level/registry.h"
#include "platform/ui/text.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(Cutscenes) {
  c.field("SkipButton", &Cutscenes::SkipButton).field("SkipHint", &Cutscenes::SkipHint);
  c.op("SkipOn", &Cutscenes::SkipOn)
      .op("SkipOff", &Cutscenes::SkipOff)
      .op("SkipCutscene", &Cutscenes::SkipCutscene);
}

namespace {

void show(const Obj& o, bool on) {
  if (GameObject* g = o.get()) g->set_active(on);
}

}  // namespace

void Cutscenes::first_run() {
  Player = handle_of(world().find_by_tag("Player"));
  animator = Ref<Animator>(object().get_component<Animator>());
  ActionButton = handle_of(world().find_by_name("ActionButton"));
  GameManager = handle_of(world().find_by_tag("GameManager"));
  DayAnnounceBlackScreen = handle_of(world().find_by_name("DayAnnounceBlackScreen"));
  if (GameManager->require_component<DaySwitcher>().Day != 1) {
    object().set_active(false);
    return;
  }
  show(DayAnnounceBlackScreen, false);
  if (GameObject* hint = SkipHint.get())
    if (Text* t = hint->get_component<Text>())
      t->set_text(pc_controls() ? "Click to skip the flight" : "Tap to skip the flight");
}

void Cutscenes::update() {
  if (!Called) {
    const std::string& state = animator->current_state_name(0);
    if (state == "Do" || state == "Do1") {
      show(GameManager, false);
      show(Player, false);
    } else if (state == "End" || state == "End1") {
      show(GameManager, true);
      show(Player, true);
      show(ActionButton, false);
      Called = true;
    }
  }
  show(SkipHint, !Called && !skipdelay);
  // The flight is over and no skip offer is showing: the cutscene is done with. Left on, every
  // shot in play would bring up the skip button and free the cursor in the middle of a chase.
  if (Called && !skipdelay) {
    object().set_active(false);
    return;
  }
  const Input& in = input();
  const bool touch_began = in.touch_count() > 0 && in.touch(0).phase == TouchPhase::Began;
  if (in.mouse_button_down(MouseButton::Left) || touch_began) SkipOn();
}

void Cutscenes::SkipOn() {
  if (!skipdelay) start_routine(SkipOff());
}

bool Cutscenes::pc_controls() const {
  const GameObject* p = Player.get();
  const auto* fpc = p ? p->get_component<FirstPersonController>() : nullptr;
  return fpc && fpc->PcControls;
}

Routine Cutscenes::SkipOff() {
  show(SkipButton, true);
  skipdelay = true;
  if (pc_controls()) {
    cursor().set_lock(CursorLock::None);
    cursor().set_visible(true);
  }
  co_await seconds(3);
  skipdelay = false;
  show(SkipButton, false);
  if (pc_controls()) {
    cursor().set_visible(false);
    cursor().set_lock(CursorLock::Locked);
  }
}

void Cutscenes::on_disable() {
  show(SkipHint, false);
  EndSkipOffer();
}

void Cutscenes::EndSkipOffer() {
  if (!skipdelay) return;
  skipdelay = false;
  show(SkipButton, false);
  if (pc_controls()) {
    cursor().set_visible(false);
    cursor().set_lock(CursorLock::Locked);
  }
}

// Skipped, the flight is over at once, and so is the offer: its button would otherwise stay up
// for the rest of its 3 s over the game (and over the pause menu), with the cursor free.
void Cutscenes::SkipCutscene() {
  animator->play("End", -1, 0);
  stop_all_routines();
  EndSkipOffer();
}

}  // namespace ny
