/*
 * Finds the player once in first_run and keeps a handle, which trigger_enter and the coroutine it
 * may start both read later. The panel is shown at once; only the release of the cursor waits.
 */
#include "flow/win_collider.h"

#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(WinCollider) {
  c.field("WinPan", &WinCollider::WinPan);
  c.op("CursorDelay", &WinCollider::CursorDelay);
}

void WinCollider::first_run() {
  GameObject* p = world().find_by_tag("Player");
  // With no tagged player the handle stays empty.
  Player = p ? p->handle() : Obj{};
}

void WinCollider::trigger_enter(Component& other) {
  if (!body_tagged(other, "Player")) return;
  WinPan->set_active(true);
  if (Player->require_component<FirstPersonController>().PcControls) start_routine(CursorDelay());
}

Routine WinCollider::CursorDelay() {
  co_await seconds(5);
  // The controller's own lock flag is cleared as well as the platform cursor's lock.
  Player->require_component<FirstPersonController>().m_MouseLook.lock_cursor = false;
  cursor().set_lock(CursorLock::None);
  cursor().set_visible(true);
}

}  // namespace ny
