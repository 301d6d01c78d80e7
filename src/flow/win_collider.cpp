/*
 * Reacts to the player entering the exit's trigger: it sets PlayerOut, switches off the movement
 * components of the enemies present and shows the win panel. With PcControls on, a routine then
 * frees the cursor after a wait. player_out reports the same flag to callers that have no handle
 * to the exit.
 */
#include "flow/win_collider.h"

#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/level/registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/standard/ai_character_control.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(WinCollider) {
  c.field("WinPan", &WinCollider::WinPan).field("PlayerOut", &WinCollider::PlayerOut);
  c.op("CursorDelay", &WinCollider::CursorDelay);
}

void WinCollider::first_run() {
  GameObject* p = world().find_by_tag("Player");
  Player = p ? p->handle() : Obj{};
}

void WinCollider::trigger_enter(Component& other) {
  if (!body_tagged(other, "Player")) return;
  PlayerOut = true;
  // The hunt is over: a monster out now stops where it stands (no new one comes, and none
  // catches: the pursuers ask player_out).
  for (GameObject* monster : world().find_all_by_tag("Enemy")) {
    // The two components are looked up separately, so an enemy that has only one of them is still
    // stopped.
    if (auto* control = monster->get_component<AICharacterControl>()) control->set_enabled(false);
    if (auto* agent = monster->get_component<NavMeshAgent>()) agent->set_enabled(false);
  }
  WinPan->set_active(true);
  if (Player->require_component<FirstPersonController>().PcControls) start_routine(CursorDelay());
}

// One reached exit is enough when a scene has several; a scene without a WinCollider gives false.
bool player_out(const World& world) {
  bool out = false;
  world.for_each_component<WinCollider>([&](const WinCollider& w) { out = out || w.PlayerOut; });
  return out;
}

Routine WinCollider::CursorDelay() {
  co_await seconds(5);
  Player->require_component<FirstPersonController>().m_MouseLook.lock_cursor = false;
  cursor().set_lock(CursorLock::None);
  cursor().set_visible(true);
}

}  // namespace ny
