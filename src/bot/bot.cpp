#include "bot/bot.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "ads/simulated_ad_networks.h"
#include "flow/day_switcher.h"
#include "flow/game_manager.h"
#include "flow/volume_controler.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics_queries.h"
#include "platform/railway/locomotive.h"
#include "platform/railway/track_piece.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "player/dinamic_joystick.h"
#include "player/first_person_controller.h"
#include "player/for_cam_rotate.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/gun.h"
#include "pursuers/lose_player.h"
#include "pursuers/stalker.h"
#include "puzzle/doors.h"
#include "puzzle/inventory.h"
#include "puzzle/key_card.h"
#include "puzzle/lock.h"

namespace ny::bot {

namespace {

constexpr float kPi = glm::pi<float>();
// A hand on a mouse turns at most this fast.
constexpr float kMaxTurnDegreesPerSecond = 540.f;
// A train's fan is taken this much wider than its outermost rays.
constexpr float kFanMargin = 8.f;
// The monster's eyes look where it walks, which keeps changing.
constexpr float kTurningFan = 45.f;
// The monster is run from within this distance and shot at within the second.
constexpr float kFleeDistance = 30.f;
constexpr float kFightDistance = 17.f;
// Cards to bring to the lock before the gate opens.
constexpr int kCards = 8;

float yaw_of(glm::vec3 forward) { return std::atan2(-forward.x, -forward.z); }  // radians, left +

float wrap_pi(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// This process's resident memory in kB, 0 where /proc cannot say.
long resident_kb() {
  const FileRead statm = read_file_capped("/proc/self/statm", file_caps::kOneLine, "a /proc file");
  long pages = 0, resident = 0;
  if (!statm.ok() || std::sscanf(statm.bytes.c_str(), "%ld %ld", &pages, &resident) != 2) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * (page / 1024) : 0;
}

// The heap's bytes in use in kB (small blocks and mapped large ones), 0 where the C library
// cannot say.
long heap_in_use_kb() {
#if defined(__GLIBC__)
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
#else
  return 0;
#endif
}

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.f, v.z}; }

float flat_distance(glm::vec3 a, glm::vec3 b) { return glm::length(flat(a - b)); }

float path_length(const std::vector<glm::vec3>& corners) {
  float l = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) l += glm::distance(corners[i - 1], corners[i]);
  return l;
}

}  // namespace

// What the bot knows and wants, kept between frames.
struct Bot::Mind {
  App& app;
  BotOptions options;
  BotReport report;
  Random random;

  // Frame timing (wall clock, between pumps).
  std::chrono::steady_clock::time_point last_pump{};
  bool timing = false;
  // Frame times in 10 us buckets up to 50 ms (the last holds the longer ones): a long run's
  // figures without a list that grows with it.
  static constexpr std::size_t kBuckets = 5001;
  std::vector<long> frame_buckets = std::vector<long>(kBuckets, 0);
  long frames_timed = 0;
  double frame_ms_max = 0;

  // Input held down by the bot, and what to let go of at the next frame.
  bool w_held = false, shift_held = false;
  std::vector<Key> release_keys;
  bool release_mouse = false;

  // Where it is in the run.
  std::string scene;
  long scene_frames = 0;    // frames since the scene changed
  double wait_until = 0;    // unscaled time before which the bot does nothing on screen
  bool night_open = false;  // a night is being played and is not yet recorded
  NightRecord night;
  int last_lock_count = 0;
  double last_delivery_time = 0;
  bool caught_counted = false;
  bool run_over = true;    // the next night played begins a run
  double run_seconds = 0;  // game seconds of the run in play, over its nights
  bool monster_was_out = false;
  bool monster_was_stunned = false;
  double chase_began = -1;
  bool ended = false;
  bool quit_asked = false;
  bool leaving = false;  // giving a stuck run up, back to the menu

  // The plan.
  enum class Mode { Goal, Hide, Flee, Fight };
  Mode mode = Mode::Goal;
  glm::vec3 destination{0.f};
  std::vector<glm::vec3> path;
  std::size_t next_corner = 0;
  double replan_at = 0;
  double safe_since = -1;
  glm::vec3 progress_at{0.f};
  double progress_time = 0;
  double next_use = 0;
  double next_trace = 0;

  explicit Mind(App& a, BotOptions o) : app(a), options(o), random(o.seed ^ 0x9e3779b97f4a7c15ull) {
    report.seed = o.seed;
  }

  World& world() { return app.world(); }

  // What the bot looks up by name, found once per scene load.
  struct Seen {
    std::uint32_t scene_id = 0;
    Obj player, camera, lock, manager, exit;
    std::map<std::string, Obj, std::less<>> paths;
  } seen;
  void look_around() {
    World& w = world();
    if (seen.scene_id == w.scene_id() && (seen.player.get() || !w.find_by_tag("Player"))) return;
    seen = Seen{};
    seen.scene_id = w.scene_id();
    GameObject* p = w.find_by_tag("Player");
    seen.player = handle_of(p);
    seen.camera = handle_of(p ? p->find_child("FirstPersonCharacter") : nullptr);
    seen.lock = handle_of(w.find_by_name("Lock"));
    seen.manager = handle_of(w.find_by_tag("GameManager"));
    seen.exit = handle_of(w.find_by_name("Exit"));
  }
  // The object at `path` if it is shown (its whole chain active), else null.
  GameObject* shown(std::string_view where) {
    auto it = seen.paths.find(where);
    if (it == seen.paths.end())
      it = seen.paths.emplace(std::string(where), handle_of(world().find_path(where))).first;
    GameObject* o = it->second.get();
    return o && o->active_in_hierarchy() ? o : nullptr;
  }
  Input& input() { return app.input(); }
  double now() const { return app.world().time().unscaled_time; }
  double game_now() const { return app.world().time().time; }

  // ---- the bot's hands: the keyboard and mouse, or the on-screen touch controls ----
  // Touch: one finger on the stick, one on the look panel, one for taps.
  static constexpr int kStickFinger = 1, kLookFinger = 2, kTapFinger = 3;
  bool stick_down = false, stick_pushed = false, look_down = false, tap_down = false;
  glm::vec2 stick_at{0.f}, look_at{0.f}, look_origin{0.f}, tap_at{0.f};
  double next_sprint_tap = 0;

  void hold(Key k, bool& held, bool want) {
    if (held == want) return;
    input().on_key(k, want);
    held = want;
  }
  void set_walk(bool on) {
    if (!options.touch) {
      hold(Key::W, w_held, on);
      return;
    }
    w_held = on;
    if (on && !stick_down) {
      // The stick appears where the finger goes down (the left half's lower middle); pushing it
      // up the screen walks on.
      const glm::vec2 size = app.screen_size();
      stick_at = {size.x * 0.22f, size.y * 0.7f};
      input().on_touch(kStickFinger, TouchPhase::Began, stick_at.x, stick_at.y);
      stick_down = true;
      stick_pushed = false;
    } else if (on && !stick_pushed) {
      stick_at.y -= 40.f;
      input().on_touch(kStickFinger, TouchPhase::Moved, stick_at.x, stick_at.y);
      stick_pushed = true;
    } else if (on && !stick_shown()) {
      // The stick is not drawn under the finger (it went down before the controls were up):
      // lift it and put it down again.
      input().on_touch(kStickFinger, TouchPhase::Ended, stick_at.x, stick_at.y);
      stick_down = stick_pushed = false;
    } else if (!on && stick_down) {
      input().on_touch(kStickFinger, TouchPhase::Ended, stick_at.x, stick_at.y);
      stick_down = stick_pushed = false;
    }
  }
  bool stick_shown() {
    const auto* stick = world().find_component<DinamicJoystick>();
    const RectTransform* bg = stick ? stick->Background.get() : nullptr;
    return bg && bg->object().active_in_hierarchy();
  }
  void set_sprint(bool on) {
    if (!options.touch) {
      hold(Key::LeftShift, shift_held, on);
      return;
    }
    // The SPRINT button starts a run that lasts until the bar is spent or the stick is let go.
    shift_held = on;
    const auto* fpc = player_controller();
    if (on && stick_pushed && fpc && !fpc->run && now() >= next_sprint_tap &&
        tap_button("Canvas/Controls/SprintButton"))
      next_sprint_tap = now() + 0.5;
  }
  void let_go_of_everything() {
    set_walk(false);
    set_sprint(false);
    if (look_down) {
      input().on_touch(kLookFinger, TouchPhase::Ended, look_at.x, look_at.y);
      look_down = false;
    }
  }
  void press(Key k) {
    input().on_key(k, true);
    release_keys.push_back(k);
  }
  void use() {
    if (options.touch)
      tap_button("Canvas/Controls/ActionButton");
    else
      press(Key::E);
  }
  void click_at(glm::vec2 at) {
    if (options.touch) {
      if (tap_down) return;
      input().on_touch(kTapFinger, TouchPhase::Began, at.x, at.y);
      tap_down = true;
      tap_at = at;
      return;
    }
    input().on_mouse_motion(at.x, at.y, 0, 0);
    input().on_mouse_button(MouseButton::Left, true);
    release_mouse = true;
  }
  void fire() {
    if (options.touch) {
      tap_button("Canvas/Controls/FireButton");
      return;
    }
    input().on_mouse_button(MouseButton::Left, true);
    release_mouse = true;
  }
  // Degrees of view per pixel of mouse or finger, across and up.
  glm::vec2 look_scale() {
    const auto* fpc = player_controller();
    if (!fpc) return glm::vec2(0.f);
    if (!options.touch) return fpc->m_MouseLook.degrees_per_pixel();
    const auto* look = player()->get_component<ForCamRotate>();
    const float k = look ? look->_mouseSensivity / 100.f : 0.f;
    return {k, k};
  }
  void turn(float yaw_error_deg, float pitch_error_deg, float dt, float gain = 0.6f) {
    const glm::vec2 k = look_scale();
    const float step = kMaxTurnDegreesPerSecond * std::max(dt, 1e-3f);
    const float yaw = std::clamp(yaw_error_deg * gain, -step, step);
    const float pitch = std::clamp(pitch_error_deg * gain, -step, step);
    const float dx =
        std::abs(k.x) > 1e-4f ? -yaw / k.x : 0.f;  // a positive yaw error is to the left
    const float dy = std::abs(k.y) > 1e-4f ? -pitch / k.y : 0.f;
    if (std::abs(dx) < 0.05f && std::abs(dy) < 0.05f) return;
    if (!options.touch) {
      const glm::vec2 at = input().mouse_position() + glm::vec2(dx, dy);
      input().on_mouse_motion(at.x, at.y, dx, dy);
      return;
    }
    // A drag on the look panel; the finger is lifted and put back before it runs off it.
    if (!look_down) {
      const glm::vec2 size = app.screen_size();
      look_origin = look_at = {size.x * 0.72f, size.y * 0.62f};
      input().on_touch(kLookFinger, TouchPhase::Began, look_at.x, look_at.y);
      look_down = true;
      return;
    }
    const glm::vec2 to = look_at + glm::vec2(dx, dy);
    if (glm::length(to - look_origin) > 120.f) {
      input().on_touch(kLookFinger, TouchPhase::Ended, look_at.x, look_at.y);
      look_down = false;
      return;
    }
    look_at = to;
    input().on_touch(kLookFinger, TouchPhase::Moved, look_at.x, look_at.y);
  }
  bool click_button(std::string_view where) {
    GameObject* o = shown(where);
    if (!o) return false;
    auto* rt = o->get_component<RectTransform>();
    if (!rt) return false;
    const UiRect r = rt->screen_rect();
    click_at({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    return true;
  }
  bool tap_button(std::string_view where) { return !tap_down && click_button(where); }

  // ---- what the bot reads ----
  GameObject* player() {
    GameObject* p = seen.player.get();
    return p && p->active_in_hierarchy() ? p : nullptr;
  }
  const FirstPersonController* player_controller() {
    GameObject* p = player();
    return p ? p->get_component<FirstPersonController>() : nullptr;
  }
  Lock* lock() {
    GameObject* o = seen.lock.get();
    return o ? o->get_component<Lock>() : nullptr;
  }
  int night_number() {
    GameObject* m = seen.manager.get();
    const auto* d = m ? m->get_component<DaySwitcher>() : nullptr;
    return d ? d->Day : 0;
  }
  GameObject* monster() {
    GameObject* found = nullptr;
    world().for_each_component<Stalker>([&](Stalker& s) {
      if (!found && s.object().active_in_hierarchy() && !s.object().pending_destroy())
        found = &s.object();
    });
    return found;
  }
  glm::vec3 eye() {
    GameObject* cam = seen.camera.get();
    return cam ? cam->transform().position() : glm::vec3(0);
  }

  // Where a train's eyes are now and `ahead` seconds from now, following its rails.
  // The monster's own eyes count too once they open again on its way back to the rails (it
  // turns as it walks, so they are taken where they look now).
  struct TrainEyes {
    glm::vec3 at;
    glm::vec3 heading;
    float range;
    float fan;  // degrees either side of the heading
  };
  // Where the eyes are now and 1, 2 and 3.5 s from now; kept, so a frame allocates nothing.
  std::vector<std::vector<TrainEyes>> eyes_ahead = std::vector<std::vector<TrainEyes>>(4);
  // The open eyes as the level places them, read once a frame for the four looks ahead: their
  // middle, in the body's own frame, and the widest of their angles from its heading.
  struct EyesShape {
    EnemyVision* vision;
    Locomotive* loco;
    glm::vec3 offset;
    float fan;
  };
  std::vector<EyesShape> eyes_shapes;
  void read_eyes() {
    eyes_shapes.clear();
    world().for_each_component<EnemyVision>([&](EnemyVision& v) {
      if (!v.Look || !v.enabled() || !v.object().active_in_hierarchy()) return;
      const Transform& t = v.object().transform();
      const glm::quat to_local = glm::inverse(t.rotation());
      glm::vec3 offset{0.f};
      float widest = 0.f;
      int n = 0;
      for (const Obj& ray : v.Rays) {
        const GameObject* r = ray.get();
        if (!r) continue;
        offset += to_local * (r->transform().position() - t.position());
        const glm::vec3 f =
            glm::normalize(flat(to_local * r->transform().forward()) + glm::vec3(0, 0, -1e-6f));
        widest = std::max(widest, glm::degrees(std::acos(std::clamp(-f.z, -1.f, 1.f))));
        ++n;
      }
      if (n == 0) return;
      offset /= static_cast<float>(n);
      eyes_shapes.push_back(
          {&v, v.object().get_component<Locomotive>(), offset, widest + kFanMargin});
    });
  }
  // Where a train's eyes will be `ahead` seconds from now, from the shapes read this frame.
  void train_eyes(float ahead, std::vector<TrainEyes>& out) {
    for (const EyesShape& e : eyes_shapes) {
      const EnemyVision& v = *e.vision;
      const Transform& t = v.object().transform();
      if (v.ThisIsSpider) {
        // It turns as it walks: where it looks now, and a wide margin round that.
        const glm::vec3 f = flat(t.forward());
        if (glm::length(f) < 1e-4f) continue;
        out.push_back({t.position() + t.rotation() * e.offset, glm::normalize(f), v.Range,
                       std::max(e.fan, kTurningFan)});
        continue;
      }
      Locomotive* loco = e.loco;
      glm::vec3 at = t.position(), dir = flat(t.forward());
      if (loco && ahead > 0) {
        TrackPiece* piece = loco->piece();
        float s = loco->position_on_piece() + std::max(loco->speed(), 4.f) * ahead;
        for (int guard = 0; piece && guard < 8 && s > piece->length(); ++guard) {
          s -= piece->length();
          piece = piece->next_piece();
        }
        if (piece) piece->place_at(s, at, dir);
        dir = flat(dir);
      }
      if (glm::length(dir) < 1e-4f) continue;
      dir = glm::normalize(dir);
      out.push_back({at + look_rotation(dir) * e.offset, dir, v.Range, e.fan});
    }
  }
  // Whether eyes at `e` would see a player standing at `p`.
  bool seen_from(const TrainEyes& e, glm::vec3 p) {
    glm::vec3 target = glm::vec3(p.x, e.at.y, p.z);
    glm::vec3 d = target - e.at;
    const float dist = glm::length(d);
    if (dist > e.range + 3.f || dist < 1e-3f) return false;
    d /= dist;
    if (glm::degrees(std::acos(std::clamp(glm::dot(d, e.heading), -1.f, 1.f))) > e.fan)
      return false;
    const auto hit = raycast(world(), e.at, d, dist, kDefaultQueryMask);
    if (!hit) return true;
    return hit->object && hit->object->compare_tag("Player");
  }
  int exposure(glm::vec3 p, const std::vector<std::vector<TrainEyes>>& when) {
    int n = 0;
    for (const auto& eyes : when)
      for (const auto& e : eyes)
        if (seen_from(e, p)) ++n;
    return n;
  }

  // ---- the run's bookkeeping ----
  void open_night() {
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
  void close_night(const std::string& outcome) {
    if (!night_open) return;
    night_open = false;
    night.outcome = outcome;
    report.nights.push_back(night);
    report.game_seconds += night.seconds;
    run_seconds += night.seconds;
    log_info(
        "bot: night " + std::to_string(night.night) + " " + outcome + " after " +
        std::to_string(static_cast<int>(night.seconds)) + " s, " +
        std::to_string(night.cards_delivered) + " card(s) delivered" +
        (options.trace ? ", resident " + std::to_string(resident_kb()) + " kB" : std::string()));
    let_go_of_everything();
  }
  int nights_ended() const { return static_cast<int>(report.nights.size()); }
  bool wants_more() const { return options.nights > 0 ? nights_ended() < options.nights : false; }
  void finish(const std::string& outcome) {
    report.outcome = outcome;
    ended = true;
    if (!quit_asked) {
      quit_asked = true;
      log_info("bot: " + outcome + "; " + std::to_string(report.cards_delivered) +
               " card(s) delivered over " + std::to_string(nights_ended()) + " night(s)");
      app::quit();
    }
  }
  // A run ended with `outcome`; play on if more nights are wanted.
  void run_ended(const std::string& outcome) {
    report.outcome = outcome;
    run_over = true;
    if (!wants_more()) finish(outcome);
  }

  void step(float dt);
  void step_menu();
  bool ads_in_the_way();
  void step_game(float dt);
  void play(float dt);
  void plan_goal();
  bool choose_hiding_place(const std::vector<std::vector<TrainEyes>>& when);
  bool choose_flight(glm::vec3 from_monster);
  void follow_path(float dt, bool sprint);
  void take_detour(glm::vec3 wanted);
  void set_path_to(glm::vec3 to);
};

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
  if (shown("Canvas/LoseScreen")) {
    if (night_open) {
      close_night("lost");
      ++report.catches;
      run_ended("lost");
      if (ended) return;
      wait_until = now() + 1.0;
      return;
    }
    if (click_button("Canvas/LoseScreen/TryAgain")) wait_until = now() + 2.0;
    return;
  }
  if (shown("Canvas/WinPan")) {
    if (night_open) {
      close_night("escaped");
      ++report.escapes;
      if (report.escapes == 1) report.seconds_to_escape = run_seconds;
      run_ended("escaped");
      if (ended) return;
      wait_until = now() + 6.0;  // the cursor comes back after 5 s
      return;
    }
    if (click_button("Canvas/WinPan/PlayAgain")) wait_until = now() + 2.0;
    return;
  }
  if (lose->Catched) {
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
    return;
  }
  if (leaving) {
    if (!click_button("Canvas/Pause/ToMenu")) press(Key::Escape);
    wait_until = now() + 0.5;
    return;
  }
  if (shown("Canvas/Pause")) {
    click_button("Canvas/Pause/Resume");
    wait_until = now() + 0.5;
    return;
  }
  // The first night's flight over the yard: a click offers the skip, then skip it.
  if (shown("Canvas/SkipButton")) {
    let_go_of_everything();
    if (!click_button("Canvas/SkipButton")) click_at(app.screen_size() * 0.5f);
    wait_until = now() + 0.3;
    return;
  }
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

void Bot::Mind::set_path_to(glm::vec3 to) {
  NavMesh* nav = NavMesh::find(world());
  destination = to;
  path.clear();
  next_corner = 0;
  GameObject* p = player();
  if (!nav || !p) return;
  const glm::vec3 from = p->transform().position();
  NavPathResult r = nav->find_path(from, to);
  if (r.status == NavPathResult::Status::None || r.corners.empty()) {
    path = {from, to};
  } else if (r.status == NavPathResult::Status::Partial &&
             flat_distance(r.corners.back(), to) > 1.2f) {
    // Behind a closed door (into a shed, out of one, through the gate): the way that goes up
    // to a door, through it and on.
    auto reaches = [&](const NavPathResult& q, glm::vec3 goal) {
      return q.status != NavPathResult::Status::None && !q.corners.empty() &&
             flat_distance(q.corners.back(), goal) < 1.2f;
    };
    float best = 1e9f;
    world().for_each_component<Doors>([&](Doors& d) {
      const Transform& dt = d.object().transform();
      const glm::vec3 at = dt.position();
      glm::vec3 across = flat(dt.forward());
      if (glm::length(across) < 1e-3f) return;
      across = glm::normalize(across) * 1.6f;
      for (float side : {1.f, -1.f}) {
        const glm::vec3 near_side = at + across * side, far_side = at - across * side;
        NavPathResult up = nav->find_path(from, near_side);
        if (!reaches(up, near_side)) continue;
        NavPathResult on = nav->find_path(far_side, to);
        if (!reaches(on, to) && flat_distance(far_side, to) > 6.f) continue;
        const float len = path_length(up.corners) + path_length(on.corners) + 3.2f;
        if (len >= best) continue;
        best = len;
        path = std::move(up.corners);
        path.push_back(at);
        for (const glm::vec3& c : on.corners) path.push_back(c);
        if (flat_distance(path.back(), to) > 0.3f) path.push_back(to);
      }
    });
    if (path.empty()) {
      path = std::move(r.corners);
      path.push_back(to);
    }
  } else {
    path = std::move(r.corners);
    // A goal off the mesh (a card on its stand): the last stretch straight on.
    if (flat_distance(path.back(), to) > 0.3f) path.push_back(to);
  }
  next_corner = path.size() > 1 ? 1 : 0;
  replan_at = game_now() + 1.0;
}

void Bot::Mind::plan_goal() {
  World& w = world();
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  auto* inv = p->get_component<Inventory>();
  Lock* l = lock();
  if (inv && inv->KeyInHand == 1 && l) {
    set_path_to(l->object().transform().position());
    return;
  }
  if (l && l->KeyCards >= kCards) {
    // Out through the gate to the road beyond it.
    if (GameObject* exit = seen.exit.get()) set_path_to(exit->transform().position());
    return;
  }
  // The nearest card still out, by the walk to it.
  NavMesh* nav = NavMesh::find(w);
  float best = 1e9f;
  std::optional<glm::vec3> goal;
  w.for_each_component<KeyCard>([&](KeyCard& card) {
    if (!card.object().active_in_hierarchy()) return;
    const glm::vec3 c = card.object().transform().position();
    float len = glm::distance(me, c);
    if (nav) {
      NavPathResult r = nav->find_path(me, c);
      if (r.status != NavPathResult::Status::None)
        len = path_length(r.corners) + flat_distance(r.corners.back(), c);
    }
    if (len < best) {
      best = len;
      goal = c;
    }
  });
  if (goal) set_path_to(*goal);
}

bool Bot::Mind::choose_hiding_place(const std::vector<std::vector<TrainEyes>>& when) {
  NavMesh* nav = NavMesh::find(world());
  GameObject* p = player();
  if (!nav || !p) return false;
  const glm::vec3 me = p->transform().position();
  float best = 1e9f;
  std::optional<glm::vec3> place;
  for (float r : {3.f, 6.f, 10.f, 15.f}) {
    for (int i = 0; i < 16; ++i) {
      const float a = static_cast<float>(i) * kPi / 8.f;
      const auto q = nav->nearest_point(me + glm::vec3(std::cos(a), 0, std::sin(a)) * r);
      if (!q) continue;
      NavPathResult route = nav->find_path(me, *q);
      if (route.status != NavPathResult::Status::Complete) continue;
      const float len = path_length(route.corners);
      const float score = static_cast<float>(exposure(*q, when)) * 100.f + len;
      if (score < best) {
        best = score;
        place = *q;
      }
    }
    if (best < 100.f) break;  // an unseen place this near is enough
  }
  if (!place) return false;
  set_path_to(*place);
  return true;
}

bool Bot::Mind::choose_flight(glm::vec3 monster_at) {
  NavMesh* nav = NavMesh::find(world());
  GameObject* p = player();
  if (!nav || !p) return false;
  const glm::vec3 me = p->transform().position();
  glm::vec3 away = flat(me - monster_at);
  away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(1, 0, 0);
  float best = -1e9f;
  std::optional<glm::vec3> place;
  for (int i = -6; i <= 6; ++i) {
    const float a = static_cast<float>(i) * kPi / 12.f;
    const glm::vec3 dir{away.x * std::cos(a) - away.z * std::sin(a), 0,
                        away.x * std::sin(a) + away.z * std::cos(a)};
    const auto q = nav->nearest_point(me + dir * 14.f, {4, 4, 4});
    if (!q) continue;
    NavPathResult route = nav->find_path(me, *q);
    if (route.status != NavPathResult::Status::Complete || route.corners.size() < 2) continue;
    // The way must lead away: its first stretch must not close on the monster.
    const glm::vec3 first = route.corners[1];
    if (flat_distance(first, monster_at) < flat_distance(me, monster_at) - 0.5f &&
        flat_distance(me, first) > 1.f)
      continue;
    const float score = flat_distance(*q, monster_at) - 0.5f * path_length(route.corners);
    if (score > best) {
      best = score;
      place = *q;
    }
  }
  if (!place) return false;
  set_path_to(*place);
  return true;
}

void Bot::Mind::follow_path(float dt, bool sprint) {
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  while (next_corner + 1 < path.size() && flat_distance(me, path[next_corner]) < 0.7f)
    ++next_corner;
  if (path.empty() || (next_corner + 1 >= path.size() && flat_distance(me, path.back()) < 0.5f)) {
    set_walk(false);
    set_sprint(false);
    return;
  }
  const glm::vec3 target = path[std::min(next_corner, path.size() - 1)];
  const glm::vec3 to = flat(target - me);
  const float want = yaw_of(to);
  const float have = yaw_of(flat(p->transform().forward()));
  const float err = glm::degrees(wrap_pi(want - have));
  // Keep the view level as one walks.
  float pitch_err = 0;
  if (GameObject* cam = seen.camera.get()) {
    const glm::vec3 f = cam->transform().forward();
    pitch_err = -glm::degrees(std::asin(std::clamp(f.y, -1.f, 1.f))) - 4.f;
  }
  turn(err, pitch_err, dt);
  // On touch the stick stays pushed while the view turns: lifting it would end the sprint.
  const bool facing = std::abs(err) < (options.touch ? 110.f : 45.f);
  set_walk(facing);
  const auto* fpc = player_controller();
  const bool can_sprint = fpc && fpc->SprintBar > (shift_held ? 5.f : 30.f);
  set_sprint(facing && sprint && can_sprint);

  // Not getting anywhere while walking (a door leaf, a corner the mesh does not know): step
  // aside into the freest direction near the way wanted, then plan again from there.
  if (flat_distance(me, progress_at) > 1.0f) {
    progress_at = me;
    progress_time = game_now();
  } else if (w_held && game_now() - progress_time > 1.2) {
    progress_time = game_now();
    take_detour(to);
  }
}

void Bot::Mind::take_detour(glm::vec3 wanted) {
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  const float want = glm::length(wanted) > 1e-3f ? yaw_of(wanted) : 0.f;
  float best = -1e9f;
  glm::vec3 best_dir{0.f};
  float best_free = 0;
  const float jitter = static_cast<float>(random.unit()) * 0.4f;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * kPi / 8.f + jitter;
    const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
    const glm::vec3 side{-dir.z, 0, dir.x};
    float free = 5.f;
    for (float up : {-0.55f, 0.3f})
      for (float across : {-0.3f, 0.3f}) {
        const auto hit = raycast(world(), me + glm::vec3(0, up, 0) + side * across, dir, 5.f);
        if (hit && !(hit->object && hit->object->compare_tag("Player")))
          free = std::min(free, hit->distance);
      }
    const float turn_away = std::abs(wrap_pi(yaw_of(dir) - want));  // 0: straight on
    const float score = free - 1.5f * turn_away;
    if (free > 1.2f && score > best) {
      best = score;
      best_dir = dir;
      best_free = free;
    }
  }
  if (best_free <= 0) {
    // Hemmed in all round: back off the way we came.
    const glm::vec3 back =
        glm::length(wanted) > 1e-3f ? -glm::normalize(wanted) : glm::vec3(1, 0, 0);
    path = {me, me + back * 1.5f};
  } else {
    path = {me, me + best_dir * std::min(best_free - 0.6f, 3.f)};
  }
  next_corner = 1;
  replan_at = game_now() + 1.2;
}

void Bot::Mind::play(float dt) {
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  const double t = game_now();
  if (options.trace && t >= next_trace) {
    next_trace = t + 1.0;
    static const char* const kModes[] = {"goal", "hide", "flee", "fight"};
    char line[200];
    const auto* c = player_controller();
    std::snprintf(line, sizeof line,
                  "bot trace t=%.0f at (%.1f, %.1f) %s to (%.1f, %.1f) corner %zu/%zu%s%s%s", t,
                  me.x, me.z, kModes[static_cast<int>(mode)], destination.x, destination.z,
                  next_corner, path.size(), w_held ? " walking" : "",
                  shift_held ? " sprinting" : "", c && c->Webbed ? " webbed" : "");
    if (GameObject* mo = monster()) {
      const glm::vec3 mp = mo->transform().position();
      char more[120];
      std::snprintf(more, sizeof more, " monster at (%.1f, %.1f, %.1f)%s", mp.x, mp.y, mp.z,
                    mo->get_component<Stalker>()->Stuned ? " stunned" : "");
      std::strncat(line, more, sizeof line - std::strlen(line) - 1);
    }
    log_info(line);
  }

  // Deliveries since the night began.
  if (Lock* l = lock(); l && l->KeyCards != last_lock_count) {
    const int gained = l->KeyCards - last_lock_count;
    if (gained > 0) {
      night.cards_delivered += gained;
      report.cards_delivered += gained;
    }
    last_lock_count = l->KeyCards;
    last_delivery_time = t;
    replan_at = 0;
  }

  // The monster near: run, or shoot when it is too close to outrun.
  GameObject* m = monster();
  if (m && !monster_was_out) {
    ++night.sightings;
    ++report.sightings;
  }
  if (!m) chase_began = -1;
  monster_was_out = m != nullptr;
  const bool stunned_now = m && m->get_component<Stalker>() && m->get_component<Stalker>()->Stuned;
  if (stunned_now && !monster_was_stunned) {
    ++night.stuns;
    ++report.stuns;
  }
  monster_was_stunned = stunned_now;
  auto* stalker = m ? m->get_component<Stalker>() : nullptr;
  const auto* gun = p->get_component<Gun>();
  if (m && stalker && !stalker->Stuned) {
    const glm::vec3 at = m->transform().position();
    const float d = flat_distance(me, at);
    // The chase music says it is hunting; a monster walking back to its rails is only kept
    // at a distance.
    const GameObject* music = stalker->ChaseMusic.get();
    const auto* chase = music ? music->get_component<VolumeControler>() : nullptr;
    const bool hunting = (chase && !chase->MusicOff) || d < 12.f;
    const auto* fpc_now = player_controller();
    const float bar = fpc_now ? fpc_now->SprintBar : 0.f;
    // Shoot when it cannot be outrun any more: near, or gaining with the sprint spent. Five
    // hits stun it; from this far there is time for five shots.
    // How long the chase has left, counted from when its music began (a player learns the
    // length of a chase), against how soon it would reach us at the pace we can keep.
    if (hunting && chase_began < 0) chase_began = t;
    if (!hunting) chase_began = -1;
    const double left = chase_began < 0 ? 0.0 : stalker->stalkingTime - (t - chase_began);
    const float my_speed = bar > 10.f ? 6.0f : 3.5f;
    const float closing = std::max(0.5f, stalker->FastWalkSpeed - my_speed);
    const bool outlasts = static_cast<double>((d - 1.6f) / closing) > left + 0.5;
    const bool cornered = d < 8.f || (bar < 30.f && !outlasts);
    // A fight once begun goes on until it is down or the gun is empty: breaking off halfway
    // wastes the shots.
    const bool armed = gun && gun->Bullets > 0;
    const bool fight = armed && (mode == Mode::Fight ? d < kFightDistance + 5.f
                                                     : hunting && d < kFightDistance && cornered);
    if (fight) {
      mode = Mode::Fight;
      set_walk(false);
      set_sprint(false);
      const glm::vec3 aim = at + glm::vec3(0, 1.0f, 0) - eye();
      const float have = yaw_of(flat(p->transform().forward()));
      const float err = glm::degrees(wrap_pi(yaw_of(flat(aim)) - have));
      float pitch_err = 0;
      GameObject* cam = seen.camera.get();
      if (cam) {
        const float want_pitch = glm::degrees(std::atan2(aim.y, glm::length(flat(aim))));
        const float have_pitch =
            glm::degrees(std::asin(std::clamp(cam->transform().forward().y, -1.f, 1.f)));
        pitch_err = want_pitch - have_pitch;
      }
      turn(err, pitch_err, dt, 0.9f);
      // Fire when the crosshair is on it and the gun is ready again.
      if (gun->Stalker.get() == m && !gun->ShootDelay && !release_mouse && !tap_down) {
        fire();
        if (options.trace) log_info("bot: shot at " + std::to_string(d) + " m");
        ++night.shots;
        ++report.shots;
      }
      return;
    }
    // Not hunting (on its way back) but near: walk away from it until it has gone.
    const bool too_near = !hunting && d < (mode == Mode::Flee ? 22.f : 18.f);
    if (too_near || (hunting && d < (mode == Mode::Flee ? kFleeDistance + 6.f : kFleeDistance))) {
      if (mode != Mode::Flee || t >= replan_at || next_corner >= path.size()) {
        mode = Mode::Flee;
        if (!choose_flight(at)) set_path_to(me + flat(me - at));
        replan_at = t + 0.5;
      }
      follow_path(dt, hunting);
      return;
    }
  }

  // A train's eyes on this spot now or soon: get out of their way.
  for (auto& eyes : eyes_ahead) eyes.clear();
  read_eyes();
  train_eyes(0.f, eyes_ahead[0]);
  train_eyes(1.f, eyes_ahead[1]);
  train_eyes(2.f, eyes_ahead[2]);
  train_eyes(3.5f, eyes_ahead[3]);
  const bool exposed = exposure(me, eyes_ahead) > 0;
  if (exposed) {
    safe_since = -1;
    if (mode != Mode::Hide || t >= replan_at) {
      mode = Mode::Hide;
      if (!choose_hiding_place(eyes_ahead)) set_path_to(me);
      replan_at = t + 0.4;
    }
    follow_path(dt, true);
    return;
  }
  if (mode == Mode::Hide) {
    // Stay in cover until the trains have gone by: the way on may lead back into their sight.
    if (safe_since < 0) safe_since = t;
    set_walk(false);
    set_sprint(false);
    if (t - safe_since < 1.0) return;
    mode = Mode::Goal;
    replan_at = 0;
  }
  if (mode != Mode::Goal) {
    mode = Mode::Goal;
    replan_at = 0;
  }

  if (t >= replan_at || path.empty()) plan_goal();
  // The way ahead leads into a train's sight: wait where we are.
  if (!path.empty()) {
    const glm::vec3 ahead = path[std::min(next_corner, path.size() - 1)];
    glm::vec3 step = flat(ahead - me);
    if (glm::length(step) > 1e-3f) step = glm::normalize(step) * std::min(3.f, glm::length(step));
    if (exposure(me + step, eyes_ahead) > 0) {
      set_walk(false);
      set_sprint(false);
      return;
    }
  }
  // Use what is within reach: the card, the lock, a door on the way.
  if (shown(options.touch ? "Canvas/Controls/ActionButton" : "Canvas/Hints/ActionHint") &&
      t >= next_use) {
    use();
    next_use = t + 0.4;
    replan_at = t + 0.2;
  }
  const auto* fpc = player_controller();
  const float left = path.empty() ? 0.f : flat_distance(me, path.back());
  // Sprint across open ground when the bar is full, keeping a reserve for a chase.
  const bool sprint = fpc && fpc->SprintBar > 90.f && left > 25.f;
  follow_path(dt, sprint);
}

Bot::Bot(App& app, BotOptions options, EventSource* inner)
    : app_(app), inner_(inner), mind_(std::make_unique<Mind>(app, options)) {}

Bot::~Bot() = default;

void Bot::pump() {
  if (inner_) inner_->pump();
  Mind& m = *mind_;
  const auto now = std::chrono::steady_clock::now();
  if (m.timing) {
    const double ms = std::chrono::duration<double, std::milli>(now - m.last_pump).count();
    ++m.frame_buckets[std::min(Mind::kBuckets - 1, static_cast<std::size_t>(ms * 100.0))];
    ++m.frames_timed;
    m.frame_ms_max = std::max(m.frame_ms_max, ms);
  }
  m.last_pump = now;
  m.timing = true;
  if (m.report.rss_kb_after_first_minute == 0 && app_.world().time().unscaled_time >= 60.0) {
    m.report.rss_kb_after_first_minute = resident_kb();
    m.report.heap_kb_after_first_minute = heap_in_use_kb();
  }
  m.step(app_.world().time().unscaled_delta);
}

bool Bot::done() const { return mind_->ended; }

BotReport Bot::report() const {
  const Mind& m = *mind_;
  BotReport r = m.report;
  if (m.night_open) {
    NightRecord n = m.night;
    n.outcome = "unfinished";
    r.nights.push_back(n);
    r.game_seconds += n.seconds;
  }
  r.rss_kb_end = resident_kb();
  r.heap_kb_end = heap_in_use_kb();
  r.frames = m.frames_timed;
  // The middle of the bucket where the share is reached.
  auto share = [&](double q) {
    const long goal = static_cast<long>(q * static_cast<double>(m.frames_timed));
    long seen = 0;
    for (std::size_t i = 0; i < Mind::kBuckets; ++i) {
      seen += m.frame_buckets[i];
      if (seen > goal) return (static_cast<double>(i) + 0.5) / 100.0;
    }
    return m.frame_ms_max;
  };
  if (m.frames_timed > 0) {
    r.frame_ms_median = share(0.5);
    r.frame_ms_p95 = share(0.95);
    r.frame_ms_max = m.frame_ms_max;
  }
  return r;
}

std::string report_json(const BotReport& r) {
  nlohmann::ordered_json j;
  j["seed"] = r.seed;
  j["outcome"] = r.outcome;
  j["runs"] = r.runs;
  j["escapes"] = r.escapes;
  j["night_reached"] = r.night_reached;
  j["game_seconds"] = r.game_seconds;
  j["seconds_to_escape"] = r.seconds_to_escape;
  j["cards_delivered"] = r.cards_delivered;
  j["shots"] = r.shots;
  j["stuns"] = r.stuns;
  j["catches"] = r.catches;
  j["sightings"] = r.sightings;
  auto& nights = j["nights"] = nlohmann::ordered_json::array();
  for (const NightRecord& n : r.nights) {
    nlohmann::ordered_json o;
    o["night"] = n.night;
    o["outcome"] = n.outcome;
    o["seconds"] = n.seconds;
    o["cards_delivered"] = n.cards_delivered;
    o["shots"] = n.shots;
    o["stuns"] = n.stuns;
    o["sightings"] = n.sightings;
    nights.push_back(std::move(o));
  }
  j["rss_kb_after_first_minute"] = r.rss_kb_after_first_minute;
  j["heap_kb_after_first_minute"] = r.heap_kb_after_first_minute;
  j["heap_kb_end"] = r.heap_kb_end;
  j["rss_kb_end"] = r.rss_kb_end;
  j["heap_kb_after_first_minute"] = r.heap_kb_after_first_minute;
  j["heap_kb_end"] = r.heap_kb_end;
  j["frames"] = r.frames;
  j["frame_ms"] = {{"median", r.frame_ms_median}, {"p95", r.frame_ms_p95}, {"max", r.frame_ms_max}};
  return j.dump(2) + "\n";
}

bool write_report(const BotReport& report, const std::string& path, std::string& error) {
  return write_output(path, report_json(report), error);
}

}  // namespace ny::bot

namespace ny::bot {

int finish_bot_run(const Bot& bot, const std::string& report_path, int code) {
  const BotReport r = bot.report();
  if (!bot.done()) log_info("bot: stopped before the end (" + r.outcome + ")");
  if (report_path.empty()) return code;
  std::string error;
  if (!write_report(r, report_path, error)) {
    log_error("bot report: " + error);
    // A state not saved is already said in the log; the lost report is the one only the exit
    // code can tell a script about.
    if (code == kExitNotSaved)
      log_error("bot report: the run's state did not reach the store either; exiting with 6");
    return code == 0 || code == kExitNotSaved ? 6 : code;
  }
  log_info("bot report written: " + report_path);
  return code;
}

}  // namespace ny::bot
