#include "ads/simulated_ad_networks.h"
#include "bot/mind.h"
#include "flow/day_switcher.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "player/first_person_controller.h"
#include "pursuers/lose_player.h"
#include "puzzle/lock.h"

namespace ny::bot {

void Bot::Mind::open_night() {
  night = NightRecord{};
  night.night = night_number();
  night_open = true;
  caught_counted = false;
  Lock* l = lock();
  last_lock_count = l ? l->KeyCards : 0;
  last_delivery_time = game_now();
  mode = Mode::Goal;
  path.clear();
  report.night_reached = std::max(report.night_reached, night.night);
  monster_was_out = false;
  if (run_over) {
    ++report.runs;
    run_over = false;
    run_seconds = 0;
  }
}

void Bot::Mind::close_night(const std::string& outcome) {
  if (!night_open) return;
  night_open = false;
  night.outcome = outcome;
  report.nights.push_back(night);
  report.game_seconds += night.seconds;
  run_seconds += night.seconds;
  log_info("bot: night " + std::to_string(night.night) + " " + outcome + " after " +
           std::to_string(static_cast<int>(night.seconds)) + " s, " +
           std::to_string(night.cards_delivered) + " card(s) delivered" +
           (options.trace ? ", resident " + std::to_string(resident_kb()) + " kB" : std::string()));
  let_go_of_everything();
}

void Bot::Mind::finish(const std::string& outcome) {
  report.outcome = outcome;
  ended = true;
  if (!quit_asked) {
    quit_asked = true;
    log_info("bot: " + outcome + "; " + std::to_string(report.cards_delivered) +
             " card(s) delivered over " + std::to_string(nights_ended()) + " night(s)");
    app::quit();
  }
}

void Bot::Mind::run_ended(const std::string& outcome) {
  report.outcome = outcome;
  run_over = true;
  if (!wants_more()) finish(outcome);
}

void Bot::Mind::step(float dt) {
  for (Key k : release_keys) input().on_key(k, false);
  release_keys.clear();
  if (release_mouse) {
    input().on_mouse_button(MouseButton::Left, false);
    release_mouse = false;
  }
  if (tap_down) {
    input().on_touch(kTapFinger, TouchPhase::Ended, tap_at.x, tap_at.y);
    tap_down = false;
  }
  if (ended) {
    let_go_of_everything();
    return;
  }
  const std::string& s = world().scene_name();
  if (s != scene) {
    scene = s;
    leaving = false;
    scene_frames = 0;
    let_go_of_everything();
    wait_until = now() + 0.5;
  }
  ++scene_frames;
  if (scene == "Menu")
    step_menu();
  else if (look_around(); seen.player.get())
    step_game(dt);
}

// A full-screen ad closes by itself; the panels the ads leave have one way on.
bool Bot::Mind::ads_in_the_way() {
  if (auto* ads = world().services().find<SimulatedAdNetworks>(); ads && ads->screen().overlay) {
    let_go_of_everything();
    return true;
  }
  if (now() < wait_until) return true;
  for (std::string_view path_name : {"AdsController/Canvas/PanelPause/Box/Continue",
                                     "AdsController/Canvas/PanelAdsNotLoaded/Box/Close"}) {
    if (click_button(path_name)) {
      wait_until = now() + 0.5;
      return true;
    }
  }
  return false;
}

void Bot::Mind::step_menu() {
  if (ads_in_the_way()) return;
  if (click_button("Canvas/MenuScreen/Start")) wait_until = now() + 1.0;
}

void Bot::Mind::step_game(float dt) {
  World& w = world();
  GameObject* p = seen.player.get();  // hidden while the first night's flight plays
  auto* lose = p->get_component<LosePlayer>();
  const bool ad_on_screen = [&] {
    auto* ads = w.services().find<SimulatedAdNetworks>();
    return ads && ads->screen().overlay;
  }();
  if (night_open && !lose->Catched && !ad_on_screen) night.seconds += w.time().delta;
  // What is on screen first: the ads and their panels.
  if (ads_in_the_way()) return;
  if (answer_night_end(*lose) || answer_panels()) return;
  const auto* fpc = p->get_component<FirstPersonController>();
  if (!fpc || !fpc->enabled() || !p->active_in_hierarchy()) {
    // The intro's flight (the player is hidden) or a panel of the game's own: a click, as a
    // player would, brings the skip button.
    if (scene_frames > 30 && static_cast<long>(now() * 2) % 2 == 0 && !release_mouse)
      click_at(app.screen_size() * 0.5f);
    let_go_of_everything();
    return;
  }
  if (!night_open) open_night();
  if (auto* cursor = &app.cursor(); !options.touch && cursor->lock() != CursorLock::Locked) {
    // The game takes the mouse back with a click.
    fire();
    return;
  }
  if (game_now() - last_delivery_time > options.stuck_after) {
    close_night("stuck");
    run_ended("stuck");
    // More nights to play: give this run up through the pause menu, as a player would.
    if (!ended) leaving = true;
    return;
  }
  play(dt);
}

// The night's end on screen (lost, escaped, caught): recorded once, then the way on. True
// while one is up.
bool Bot::Mind::answer_night_end(const LosePlayer& lose) {
  if (shown("Canvas/LoseScreen")) {
    if (night_open) {
      close_night("lost");
      ++report.catches;
      run_ended("lost");
      if (ended) return true;
      wait_until = now() + 1.0;
      return true;
    }
    if (click_button("Canvas/LoseScreen/TryAgain")) wait_until = now() + 2.0;
    return true;
  }
  if (shown("Canvas/WinPan")) {
    if (night_open) {
      close_night("escaped");
      ++report.escapes;
      if (report.escapes == 1) report.seconds_to_escape = run_seconds;
      run_ended("escaped");
      if (ended) return true;
      wait_until = now() + 6.0;  // the cursor comes back after 5 s
      return true;
    }
    if (click_button("Canvas/WinPan/PlayAgain")) wait_until = now() + 2.0;
    return true;
  }
  if (!lose.Catched) return false;
  if (!caught_counted && night_open) {
    caught_counted = true;
    if (night.night < DaySwitcher::kLastNight) {
      ++report.catches;
      close_night("caught");
    }
  }
  let_go_of_everything();
  // No video took the night on: ask again, as a player would.
  if (shown("Canvas/CaughtPanel") && click_button("Canvas/CaughtPanel/WatchVideo"))
    wait_until = now() + 1.0;
  return true;
}

// The pause menu (resumed, or left for the menu when the run is given up) and the first night's
// flight over the yard (a click offers the skip, then skip it). True while one is up.
bool Bot::Mind::answer_panels() {
  if (leaving) {
    if (!click_button("Canvas/Pause/ToMenu")) press(Key::Escape);
    wait_until = now() + 0.5;
    return true;
  }
  if (shown("Canvas/Pause")) {
    click_button("Canvas/Pause/Resume");
    wait_until = now() + 0.5;
    return true;
  }
  if (shown("Canvas/SkipButton")) {
    let_go_of_everything();
    if (!click_button("Canvas/SkipButton")) click_at(app.screen_size() * 0.5f);
    wait_until = now() + 0.3;
    return true;
  }
  return false;
}

}  // namespace ny::bot
