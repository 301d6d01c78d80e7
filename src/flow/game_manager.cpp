#include "flow/game_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "ads/ads_controller.h"
#include "flow/stored_keys.h"
#include "platform/app/app_info.h"
#include "platform/app/player_options.h"
#include "platform/app/scene_manager.h"
#include "platform/input/current.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"
#include "platform/ui/rect_transform.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(GameManager) {
  c.field("Loading", &GameManager::Loading)
      .field("LoadBar", &GameManager::LoadBar)
      .field("Settings", &GameManager::Settings)
      .field("CameraSens", &GameManager::CameraSens)
      .field("SensSlider", &GameManager::SensSlider)
      .field("pauseMenu", &GameManager::pauseMenu)
      .field("Controls", &GameManager::Controls)
      .field("Player", &GameManager::Player)
      .field("MenuScreen", &GameManager::MenuScreen)
      .field("ShopScreen", &GameManager::ShopScreen)
      .field("MoreGames", &GameManager::MoreGames)
      .field("paused", &GameManager::paused);
  c.op("StartClick", &GameManager::StartClick)
      .op("LoadAsync", &GameManager::LoadAsync)
      .op("Pause", &GameManager::Pause)
      .op("Resume", &GameManager::Resume)
      .op("Restart", &GameManager::Restart)
      .op("restartDelay", &GameManager::restartDelay)
      .op("TryAgainClick", &GameManager::TryAgainClick)
      .op("ToMenu", &GameManager::ToMenu)
      .op("Exit", &GameManager::Exit)
      .op("SettingsOn", &GameManager::SettingsOn)
      .op("SettingsOff", &GameManager::SettingsOff)
      .op("ShopOn", &GameManager::ShopOn)
      .op("ShopOff", &GameManager::ShopOff)
      .op("MoreGamesAndroid", &GameManager::MoreGamesAndroid)
      .op("MoreGamesIOS", &GameManager::MoreGamesIOS);
}

namespace {
constexpr const char* kMenuScene = "Menu";
constexpr const char* kGameScene = "GameScene 1";
constexpr float kLookScale = 0.13f;
// No store page is set up yet: the more-games operations open this, and the button that would
// lead nowhere is hidden.
constexpr const char* kMoreGamesLink = "";
}  // namespace

std::string GameManager::format_slider_value(float v) {
#ifdef __EMSCRIPTEN__
  // The browser's C++ library has no floating-point to_chars; the slider's values are small
  // enough that the shortest form never takes an exponent.
  std::string s = fmt::format("{}", v);
#else
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  std::string s(buf, r.ptr);
#endif
  if (s == "-0") s = "0";
  return s;
}

bool GameManager::in_menu() const { return world().scene_name() == kMenuScene; }

FirstPersonController& GameManager::controller() const {
  return Player->require_component<FirstPersonController>();
}

void GameManager::created() {
  if (!in_menu() && controller().PcControls) {
    if (GameObject* c = Controls.get()) c->set_active(false);
    cursor().set_visible(false);
  }
  if (in_menu()) DeleteAllExceptSttings();
}

void GameManager::first_run() {
  Slider& slider = SensSlider->require_component<Slider>();
  looksens = slider.value();
  if (prefs().has_float(keys::kLookSens)) looksens = prefs().get_float(keys::kLookSens);
  slider.set_value(looksens);
  if (in_menu()) hide_more_games();
}

void GameManager::update() {
  if (input().key_down(Key::L)) prefs().delete_all();  // the debug wipe: no save follows
  if (input().key_down(Key::Escape)) {
    if (paused)
      Resume();
    else
      Pause();
  }
  if (Text* label = CameraSens.get())
    label->set_text(format_slider_value(SensSlider->require_component<Slider>().value()));
  if (!in_menu()) {
    // The player's own options: finer sensitivity, inverted pitch, the field of view.
    const auto* options = world().services().find<PlayerOptions>();
    FirstPersonController& fpc = controller();
    if (fpc.PcControls) {
      const float scale = options ? static_cast<float>(options->number("look_sensitivity")) : 1.f;
      const bool invert = options && options->toggle("invert_y");
      fpc.m_MouseLook.x_sensitivity = looksens * kLookScale * scale;
      fpc.m_MouseLook.y_sensitivity = looksens * kLookScale * scale * (invert ? -1.f : 1.f);
    }
    if (options && fpc.m_FovKick.is_set_up())
      fpc.m_FovKick.set_rest_fov(static_cast<float>(options->number("field_of_view")));
  }
}

void GameManager::StartClick() { start_routine(LoadAsync()); }

Routine GameManager::LoadAsync() {
  auto load = scenes().load_async(kGameScene);
  Loading->set_active(true);
  for (;;) {
    if (load->done()) co_return;
    if (load->failed()) {  // the scene manager has said why; the menu is usable again
      Loading->set_active(false);
      co_return;
    }
    LoadBar->set_value(std::clamp(load->progress() / 0.9f, 0.0f, 1.0f));
    co_await next_frame();
  }
}

void GameManager::app_pause(bool lost_focus) {
  if (!lost_focus || in_menu() || paused) return;
  const auto* options = world().services().find<PlayerOptions>();
  if (options && !options->pause_on_focus_loss()) return;
  Pause();
}

void GameManager::Pause() {
  paused = true;
  FirstPersonController& fpc = controller();
  if (fpc.PcControls) {
    fpc.LockRotateView = true;
    fpc.m_MouseLook.set_cursor_lock(false);
    cursor().set_lock(CursorLock::None);
    cursor().set_visible(true);
  } else if (GameObject* c = Controls.get()) {
    c->set_active(false);
  }
  pauseMenu->set_active(true);
  world().set_time_scale(0);
}

void GameManager::Resume() {
  paused = false;
  // Under an ad's pause (Escape pressed twice over the ad) the ad's pause holds: the ad sets the
  // game running when it is over.
  const AdsController* ads = AdsController::This.get();
  if (!ads || !ads->holds_game_pause()) world().set_time_scale(1);
  pauseMenu->set_active(false);
  FirstPersonController& fpc = controller();
  if (fpc.PcControls) {
    fpc.LockRotateView = false;
    // Only the switch: the controller's mouse look locks the cursor on its next turn. The menu
    // has no mouse look running, so there the cursor is hidden but never captured.
    fpc.m_MouseLook.lock_cursor = true;
    cursor().set_visible(false);
  } else if (GameObject* c = Controls.get()) {
    c->set_active(true);
  }
}

// Pressed on the pause panel, where game time stands still: the short wait must elapse, so the
// time runs again first, as for the way back to the menu.
void GameManager::Restart() {
  world().set_time_scale(1);
  start_routine(restartDelay());
}

Routine GameManager::restartDelay() {
  co_await seconds(0.1);
  scenes().reload();
}

// Offered on the pause panel too, where game time stands still: the night it starts runs.
void GameManager::TryAgainClick() {
  DeleteAllExceptSttings();
  world().set_time_scale(1);
  scenes().reload();
}

void GameManager::ToMenu() {
  world().set_time_scale(1);
  scenes().load(kMenuScene);
}

void GameManager::Exit() { app::quit(); }

void GameManager::SettingsOn() { Settings->set_active(true); }

void GameManager::SettingsOff() {
  Settings->set_active(false);
  looksens = SensSlider->require_component<Slider>().value();
  prefs().set_float(keys::kLookSens, looksens);
  prefs().save();
}

void GameManager::ShopOn() {
  ShopScreen->set_active(true);
  MenuScreen->set_active(false);
}

void GameManager::ShopOff() {
  ShopScreen->set_active(false);
  MenuScreen->set_active(true);
}

// No store page is configured: the platform refuses the empty link with a warning.
void GameManager::MoreGamesAndroid() { app::open_link(kMoreGamesLink); }
void GameManager::MoreGamesIOS() { app::open_link(kMoreGamesLink); }

void GameManager::hide_more_games() {
  GameObject* button = MoreGames.get();
  if (!button || *kMoreGamesLink || !button->active_self()) return;
  button->set_active(false);
  // The buttons below it move up into its place, so the column has no hole.
  auto* own = button->get_component<RectTransform>();
  GameObject* parent = button->parent();
  if (!own || !parent) return;
  const float y = own->anchored_position.y;
  float next = 0;
  bool any = false;
  for (GameObject* o : parent->children())
    if (auto* rt = o->get_component<RectTransform>(); rt && o != button &&
                                                      rt->anchored_position.y > y &&
                                                      (!any || rt->anchored_position.y < next)) {
      next = rt->anchored_position.y;
      any = true;
    }
  if (!any) return;
  for (GameObject* o : parent->children())
    if (auto* rt = o->get_component<RectTransform>();
        rt && o != button && rt->anchored_position.y > y)
      rt->anchored_position.y -= next - y;
}

void GameManager::DeleteAllExceptSttings() {
  PrefStore& store = prefs();
  if (store.has_float(keys::kLookSens)) looksens = store.get_float(keys::kLookSens);
  if (store.has_int(keys::kSound)) Sound = store.get_int(keys::kSound);
  store.delete_all();
  store.set_float(keys::kLookSens, looksens);
  store.save();
  store.set_int(keys::kSound, Sound);
  store.save();
}

}  // namespace ny
