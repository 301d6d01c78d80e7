// The bot's mind, for its own files: what it knows and wants between frames, and what it does
// with it. hands.cpp holds how it works the controls, sight.cpp what it reads of the scene,
// night.cpp the run's screens and bookkeeping, plans.cpp what it decides, walk.cpp how it walks
// a path, report.cpp what it reports.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bot/bot.h"
#include "platform/app/app.h"
#include "platform/core/handle.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace ny {

class EnemyVision;
class FirstPersonController;
class Gun;
class Locomotive;
class Lock;
class LosePlayer;

namespace bot {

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

inline float yaw_of(glm::vec3 forward) {
  return std::atan2(-forward.x, -forward.z);
}  // radians, left +

inline float wrap_pi(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

inline glm::vec3 flat(glm::vec3 v) { return {v.x, 0.f, v.z}; }

inline float flat_distance(glm::vec3 a, glm::vec3 b) { return glm::length(flat(a - b)); }

inline float path_length(const std::vector<glm::vec3>& corners) {
  float l = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) l += glm::distance(corners[i - 1], corners[i]);
  return l;
}

// This process's resident memory in kB, 0 where /proc cannot say.
long resident_kb();
// The heap's bytes in use in kB (small blocks and mapped large ones), 0 where the C library
// cannot say.
long heap_in_use_kb();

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
  void look_around();
  // The object at `path` if it is shown (its whole chain active), else null.
  GameObject* shown(std::string_view where);
  Input& input() { return app.input(); }
  double now() const { return app.world().time().unscaled_time; }
  double game_now() const { return app.world().time().time; }

  // ---- the bot's hands (hands.cpp): the keyboard and mouse, or the on-screen touch controls ----
  // Touch: one finger on the stick, one on the look panel, one for taps.
  static constexpr int kStickFinger = 1, kLookFinger = 2, kTapFinger = 3;
  bool stick_down = false, stick_pushed = false, look_down = false, tap_down = false;
  glm::vec2 stick_at{0.f}, look_at{0.f}, look_origin{0.f}, tap_at{0.f};
  double next_sprint_tap = 0;

  void hold(Key k, bool& held, bool want);
  void set_walk(bool on);
  bool stick_shown();
  void set_sprint(bool on);
  void let_go_of_everything();
  void press(Key k);
  void use();
  void click_at(glm::vec2 at);
  void fire();
  // Degrees of view per pixel of mouse or finger, across and up.
  glm::vec2 look_scale();
  void turn(float yaw_error_deg, float pitch_error_deg, float dt, float gain = 0.6f);
  bool click_button(std::string_view where);
  bool tap_button(std::string_view where);

  // ---- what the bot sees (sight.cpp) ----
  GameObject* player();
  const FirstPersonController* player_controller();
  Lock* lock();
  int night_number();
  GameObject* monster();
  glm::vec3 eye();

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
  void read_eyes();
  // Where a train's eyes will be `ahead` seconds from now, from the shapes read this frame.
  void train_eyes(float ahead, std::vector<TrainEyes>& out);
  // Whether eyes at `e` would see a player standing at `p`.
  bool seen_from(const TrainEyes& e, glm::vec3 p);
  int exposure(glm::vec3 p, const std::vector<std::vector<TrainEyes>>& when);

  // ---- the run's bookkeeping (night.cpp) ----
  void open_night();
  void close_night(const std::string& outcome);
  int nights_ended() const { return static_cast<int>(report.nights.size()); }
  bool wants_more() const { return options.nights > 0 ? nights_ended() < options.nights : false; }
  void finish(const std::string& outcome);
  // A run ended with `outcome`; play on if more nights are wanted.
  void run_ended(const std::string& outcome);

  // ---- a frame on screen (night.cpp) ----
  void step(float dt);
  void step_menu();
  bool ads_in_the_way();
  void step_game(float dt);
  bool answer_night_end(const LosePlayer& lose);
  bool answer_panels();

  // ---- what it plans (plans.cpp) ----
  void play(float dt);
  void trace(glm::vec3 me, double t);
  void count_deliveries(double t);
  GameObject* watch_monster();
  bool face_monster(GameObject& p, glm::vec3 me, double t, float dt);
  void shoot_at(GameObject& p, GameObject& m, const Gun& gun, float d, float dt);
  bool keep_out_of_sight(glm::vec3 me, double t, float dt);
  void go_for_goal(glm::vec3 me, double t, float dt);
  void plan_goal();
  bool choose_hiding_place(const std::vector<std::vector<TrainEyes>>& when);
  bool choose_flight(glm::vec3 from_monster);
  void set_path_to(glm::vec3 to);

  // ---- how it moves (walk.cpp) ----
  void follow_path(float dt, bool sprint);
  void take_detour(glm::vec3 wanted);
};

}  // namespace bot
}  // namespace ny
