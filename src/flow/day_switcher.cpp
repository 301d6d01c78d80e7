#include "flow/day_switcher.h"

#include <algorithm>

#include "ads/ads_controller.h"
#include "flow/stored_keys.h"
#include "flow/win_collider.h"
#include "platform/app/scene_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/current.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"
#include "player/first_person_controller.h"
#include "telemetry/server_connector.h"

namespace ny {

NY_REGISTER_COMPONENT(DaySwitcher) {
  c.field("Day", &DaySwitcher::Day)
      .field("DayText", &DaySwitcher::DayText)
      .field("LoseScreen", &DaySwitcher::LoseScreen)
      .field("WayOnPanel", &DaySwitcher::WayOnPanel)
      .field("WayOnStatus", &DaySwitcher::WayOnStatus);
  c.op("DaySave", &DaySwitcher::DaySave)
      .op("WatchVideoToGoOn", &DaySwitcher::WatchVideoToGoOn)
      .op("DaySwitch", &DaySwitcher::DaySwitch)
      .op("StartNewDay", &DaySwitcher::StartNewDay);
}

void DaySwitcher::created() {
  if (world().scene_name() == "Menu") {
    Day = 1;
    DaySave();
  }
  // A stored night outside the run's nights (a hand-edited or foreign store) plays as the
  // nearest one, so that counting on from it cannot wrap past the lose screen.
  if (prefs().has_int(keys::kDay)) Day = std::clamp(prefs().get_int(keys::kDay), 1, kLastNight);
  if (Text* label = DayText.get()) label->set_text("NIGHT " + std::to_string(Day));
  // The telemetry client may come up later in this same load (or not have its device data yet):
  // the report is kept until it can be sent.
  ServerConnector::launch_level_when_ready(Day);
}

void DaySwitcher::first_run() {
  GameObject* player = world().find_by_tag("Player");
  Player = player ? player->handle() : Obj{};
}

void DaySwitcher::DaySave() {
  prefs().set_int(keys::kDay, Day);
  prefs().save();
}

void DaySwitcher::DaySwitch() {
  call_after(5.0, [this] { _CallStartNewDay(); });
}

void DaySwitcher::_CallStartNewDay() {
  Ref<DaySwitcher> self(this);
  _askedForVideo = true;
  _noVideoLastAsk = !AdsController::This->MY_IsRewardedReady();
  AdsController::This->MY_ShowRewarded([self] {
    if (DaySwitcher* d = self.get()) d->StartNewDay();
  });
}

void DaySwitcher::WatchVideoToGoOn() {
  show_way_on(false);
  _CallStartNewDay();
}

// The way on shows only between ads: while a video plays or the controller's panels are up, the
// player has those to deal with first.
void DaySwitcher::update() {
  if (!_askedForVideo || !WayOnPanel.get()) return;
  const AdsController* ads = AdsController::This.get();
  const bool ad_up = ads && ads->holds_game_pause();
  if (ad_up == WayOnPanel->active_self()) show_way_on(!ad_up);
}

void DaySwitcher::show_way_on(bool on) {
  GameObject* panel = WayOnPanel.get();
  if (!panel) return;
  panel->set_active(on);
  if (!on) return;
  if (Text* status = WayOnStatus.get())
    status->set_text(_noVideoLastAsk
                         ? "No video is ready right now. Ask again in a moment, or start over."
                         : "The video was closed before its end: the night did not change.");
  // The caught player's controller is off: the desktop cursor is freed for the panel's buttons.
  if (const GameObject* p = Player.get())
    if (auto* fpc = p->get_component<FirstPersonController>(); fpc && fpc->PcControls) {
      fpc->m_MouseLook.set_cursor_lock(false);
      cursor().set_lock(CursorLock::None);
      cursor().set_visible(true);
    }
}

void DaySwitcher::StartNewDay() {
  // A video granted after the player got out must not start a night over the win panel.
  if (player_out(world())) return;
  _askedForVideo = false;
  show_way_on(false);
  ++Day;
  DaySave();
  if (Day <= kLastNight) {
    log_info("NextDay");
    scenes().reload();
    return;
  }
  log_info("You Lose");
  LoseScreen->set_active(true);
  FirstPersonController& fpc = Player->require_component<FirstPersonController>();
  if (fpc.PcControls) {
    fpc.m_MouseLook.set_cursor_lock(false);
    cursor().set_lock(CursorLock::None);
    cursor().set_visible(true);
  }
}

}  // namespace ny
