/*
 * Keeps the weapon level and the two lists of gun objects in step. created loads the stored level,
 * first_run shows the matching objects, and Upgrade asks for a video whose reward, _Upgrade, hides
 * the old pair, raises both indices, stores them and shows the new pair.
 */
#include "player/gun_equip.h"

#include "ads/ads_controller.h"
#include "flow/game_manager.h"
#include "flow/stored_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"
#include "player/first_person_controller.h"
#include "telemetry/server_connector.h"

namespace ny {

NY_REGISTER_COMPONENT(GunEquip) {
  c.field("CurrentGun", &GunEquip::CurrentGun)
      .field("NextGun", &GunEquip::NextGun)
      .field("CurrentIndex", &GunEquip::CurrentIndex)
      .field("NextIndex", &GunEquip::NextIndex);
  c.op("Upgrade", &GunEquip::Upgrade).op("_Upgrade", &GunEquip::_Upgrade);
}

namespace {

void show_entry(const std::vector<Obj>& list, int level, bool on) {
  // Levels count from 1 and entries from 0. A level outside the list shows nothing, which is how
  // the preview disappears at the top: NextIndex 6 with five entries is skipped.
  if (level < 1 || static_cast<std::size_t>(level) > list.size()) return;
  if (GameObject* o = list[static_cast<std::size_t>(level - 1)].get()) o->set_active(on);
}

}  // namespace

int GunEquip::starting_bullets(int level, int level_one_count) {
  return level >= 2 && level <= kTopLevel ? level * 5 : level_one_count;
}

void GunEquip::created() {
  // Loaded here rather than in first_run, because the gun reads the level in its own first run.
  if (prefs().has_int(keys::kCurrentIndex)) CurrentIndex = prefs().get_int(keys::kCurrentIndex);
  if (prefs().has_int(keys::kNextIndex)) NextIndex = prefs().get_int(keys::kNextIndex);
}

void GunEquip::first_run() {
  for (const Obj& gun : CurrentGun)
    if (GameObject* o = gun.get()) o->set_active(false);
  show_entry(CurrentGun, CurrentIndex, true);
  if (!NextGun.empty()) show_entry(NextGun, NextIndex, true);
}

void GunEquip::update() {
  if (!input().key_down(Key::U)) return;
  const auto* fpc = object().get_component<FirstPersonController>();
  if (!fpc || !fpc->PcControls || !fpc->enabled()) return;
  // While paused the pause menu's own button offers the upgrade.
  if (GameObject* m = world().find_by_tag("GameManager"))
    if (const auto* gm = m->get_component<GameManager>(); gm && gm->paused) return;
  Upgrade();
}

void GunEquip::Upgrade() {
  // The reward may arrive after this component is gone, so the callback holds a handle and tests
  // it instead of keeping a bare pointer.
  Ref<GunEquip> self(this);
  AdsController::This->MY_ShowRewarded([self] {
    if (GunEquip* g = self.get()) g->_Upgrade();
  });
}

void GunEquip::_Upgrade() {
  // Level 4 still passes and becomes 5; at 5 the call changes nothing.
  if (CurrentIndex > kTopLevel - 1) return;
  log_warning("Ads must be here");
  show_entry(CurrentGun, CurrentIndex, false);
  show_entry(NextGun, NextIndex, false);
  ++CurrentIndex;
  ++NextIndex;
  prefs().set_int(keys::kCurrentIndex, CurrentIndex);
  prefs().save();
  prefs().set_int(keys::kNextIndex, NextIndex);
  prefs().save();
  if (ServerConnector* server = ServerConnector::This.get())
    server->API_GotWeapon(CurrentIndex);
  else
    log_warning("no telemetry client in this scene: weapon level " + std::to_string(CurrentIndex) +
                " not reported");
  show_entry(CurrentGun, CurrentIndex, true);
  show_entry(NextGun, NextIndex, true);
}

}  // namespace ny
