/*
 * Ends the player's night on contact with the monster, reported by trigger_enter() here or by
 * Stalker, which calls Lose() itself. Lose() swaps the views, takes the controls away and raises
 * Catched; from then on update() turns the player toward the marker. Catched is not lowered here,
 * and Gun reads it to refuse shots.
 */
#include "pursuers/lose_player.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "flow/day_switcher.h"
#include "flow/game_manager.h"
#include "flow/win_collider.h"
#include "platform/app/app_info.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "player/first_person_controller.h"
#include "player/for_cam_rotate.h"
#include "pursuers/stalker.h"

namespace ny {

NY_REGISTER_COMPONENT(LosePlayer) {
  c.field("PlayerCatched", &LosePlayer::PlayerCatched)
      .field("PlayerCam", &LosePlayer::PlayerCam)
      .field("Guns", &LosePlayer::Guns)
      .field("UI", &LosePlayer::UI)
      .field("Catched", &LosePlayer::Catched)
      .field("Manager", &LosePlayer::Manager)
      .field("Stalker", &LosePlayer::Stalker);
  c.op("Lose", &LosePlayer::Lose).op("RestartDelay", &LosePlayer::RestartDelay);
}

void LosePlayer::first_run() {
  UI = handle_of(world().find_by_name("Controls"));
  Manager = handle_of(world().find_by_tag("GameManager"));
}

void LosePlayer::update() {
  if (Catched) Turn();
}

void LosePlayer::trigger_enter(Component& other) {
  if (body_tagged(other, "Enemy")) Lose();
}

namespace {
constexpr int kCatchBuzzMs = 200;
}  // namespace

void LosePlayer::Lose() {
  if (player_out(world())) return;  // through the exit: the night is won, nothing catches
  Stalker = handle_of(world().find_by_tag("Enemy"));
  // A stunned monster cannot catch. The test comes before the first change, so a refused catch
  // leaves the view and controls as they were.
  if (Stalker->require_component<ny::Stalker>().Stuned) return;
  auto& fpc = object().require_component<FirstPersonController>();
  if (!fpc.PcControls) UI->set_active(false);
  fpc.set_enabled(false);
  object().require_component<ForCamRotate>().set_enabled(false);
  PlayerCatched->set_active(true);
  PlayerCam->set_active(false);
  Guns->set_active(false);
  // The monster and the player's own body both report one contact: the night ends once, or
  // two granted videos would cost the player two nights.
  const bool first = !Catched;
  Catched = true;
  if (first) {
    app::vibrate(kCatchBuzzMs);
    Manager->require_component<DaySwitcher>().DaySwitch();
  }
}

// Covers a share of the remaining angle each frame: at 60 frames a second f is 6/60 = 0.1, and for
// frames of 1/6 s or longer it is capped at 1, which lands on the target instead of passing it.
// The marker is looked up each time, so a moving one is followed.
void LosePlayer::Turn() {
  GameObject* marker = world().find_by_tag("ViewDirectionMarker");
  if (!marker) return;
  viewDirectionMarkerPosition = marker->transform().position();
  viewDirectionMarkerRotation = marker->transform().rotation();
  Transform& t = transform();
  const glm::vec3 to = viewDirectionMarkerPosition - t.position();
  // Normalizing a zero-length vector would give no usable direction.
  if (glm::length(to) < 1e-5f) return;
  const glm::quat target = look_rotation(glm::normalize(to));
  const float f = std::min(frame_time().delta * 6.0f, 1.0f);
  t.set_rotation(glm::slerp(t.rotation(), target, f));
}

Routine LosePlayer::RestartDelay() {
  co_await seconds(4);
  Manager->require_component<GameManager>().start_routine(
      Manager->require_component<GameManager>().restartDelay());
}

}  // namespace ny
