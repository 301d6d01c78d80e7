#include "platform/standard/mouse_look.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/transform.h"
#include "platform/level/fields/standard.h"
#include "platform/standard/standard_rig.h"

using namespace ny;
using namespace ny::test;

namespace {

// Turns the body and camera every frame and refreshes the cursor lock every physics step, the
// way the player controller drives its mouse look.
class Looker : public Component {
  NY_COMPONENT(Looker)
 public:
  MouseLook look;
  GameObject* camera = nullptr;
  void first_run() override { look.init(transform(), camera->transform()); }
  void update() override { look.look_rotation(transform(), camera->transform()); }
  void physics_step() override {
    if (look.lock_cursor) look.update_cursor_lock();
  }
};

// Escape toggles a pause that switches the mouse look's cursor lock off and on again.
class Pauser : public Component {
  NY_COMPONENT(Pauser)
 public:
  MouseLook* look = nullptr;
  bool paused = false;
  void update() override {
    if (!input().key_down(Key::Escape)) return;
    paused = !paused;
    look->set_cursor_lock(!paused);
  }
};

// Degrees the object faces to the right of -Z.
float yaw_of(const Transform& t) {
  const glm::vec3 f = t.local_rotation() * glm::vec3(0, 0, -1);
  return glm::degrees(std::atan2(f.x, -f.z));
}
// Degrees the object looks above the horizon.
float pitch_of(const Transform& t) {
  const glm::vec3 f = t.local_rotation() * glm::vec3(0, 0, -1);
  return glm::degrees(std::atan2(f.y, -f.z));
}

struct LookRig : StandardRig {
  GameObject& body = world.create_object("Player");
  GameObject& camera = world.create_object("FirstPersonCharacter", &body);
  Looker& looker = body.add_component<Looker>();
  MouseLook& look = looker.look;

  LookRig() {
    looker.camera = &camera;
    look.init(body.transform(), camera.transform());  // tests switch the lock before frame one
  }
  float yaw() const { return yaw_of(body.transform()); }
  float pitch() const { return pitch_of(camera.transform()); }
};

struct SensitivityCase {
  float x_sens, y_sens, dx, dy;
  float yaw, pitch;  // expected degrees: right of forward, above the horizon
};

TEST(MouseLook, TurnsByMouseMotionTimesSensitivity) {
  const SensitivityCase cases[] = {
      {2, 2, 10, 0, 2, 0},             // a tenth of a degree per pixel per unit of sensitivity
      {4, 2, 10, 0, 4, 0},             // twice the sensitivity, twice the turn
      {3.9f, 3.9f, -20, 0, -7.8f, 0},  // mouse left turns left
      {1, 4, 0, -10, 0, 4},            // mouse up (window y shrinks) looks up
      {2, 0.5f, 30, 40, 6, -2},        // each axis keeps its own sensitivity
  };
  for (const SensitivityCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "sens " << c.x_sens << "/" << c.y_sens << " move " << c.dx << "," << c.dy);
    LookRig r;
    r.look.x_sensitivity = c.x_sens;
    r.look.y_sensitivity = c.y_sens;
    r.frame(mouse_move(c.dx, c.dy));
    EXPECT_NEAR(r.yaw(), c.yaw, 1e-3);
    EXPECT_NEAR(r.pitch(), c.pitch, 1e-3);
    // Yaw turns the body only and pitch the camera only.
    EXPECT_NEAR(pitch_of(r.body.transform()), 0, 1e-3);
    EXPECT_NEAR(yaw_of(r.camera.transform()), 0, 1e-3);
    r.frame();  // no motion, no turn
    EXPECT_NEAR(r.yaw(), c.yaw, 1e-3);
  }
}

TEST(MouseLook, StartsFromThePlacementGivenAtInit) {
  LookRig r;
  r.body.transform().set_local_euler({0, -30, 0});  // turned 30 degrees to the right
  r.camera.transform().set_local_euler({10, 0, 0});
  r.look.x_sensitivity = 1;
  r.look.y_sensitivity = 1;
  r.frame(mouse_move(50, -50));
  EXPECT_NEAR(r.yaw(), 35, 1e-3);
  EXPECT_NEAR(r.pitch(), 15, 1e-3);
}

TEST(MouseLook, PitchStaysWithinTheClampAndLeavesItAtOnce) {
  LookRig r;
  r.look.minimum_x = -45;
  r.look.maximum_x = 60;
  r.frame(mouse_move(0, -100000));
  EXPECT_NEAR(r.pitch(), 60, 1e-3);
  r.frame(mouse_move(0, -500));
  EXPECT_NEAR(r.pitch(), 60, 1e-3);
  // The clamp holds the aim itself, so turning back moves off the limit straight away.
  r.frame(mouse_move(0, 10));
  EXPECT_NEAR(r.pitch(), 58, 1e-3);
  r.frame(mouse_move(0, 100000));
  EXPECT_NEAR(r.pitch(), -45, 1e-3);
  // Yaw is never clamped.
  r.frame(mouse_move(1000, 0));
  EXPECT_NEAR(r.yaw(), -160, 1e-3);  // 200 degrees to the right
  EXPECT_NEAR(r.pitch(), -45, 1e-3);
}

TEST(MouseLook, AFlickOfMoreThanHalfATurnStopsAtTheLimitItWentTowards) {
  // 500 pixels in one long frame at the game's usual sensitivity is 195 degrees.
  for (const float dy : {-500.0f, 500.0f}) {
    SCOPED_TRACE(dy < 0 ? "up" : "down");
    LookRig r;
    r.look.x_sensitivity = r.look.y_sensitivity = 3.9f;
    r.look.minimum_x = -45;
    r.look.maximum_x = 60;
    r.frame(mouse_move(0, dy), FrameTime::kMaxRealDelta);
    EXPECT_NEAR(r.pitch(), dy < 0 ? 60 : -45, 1e-3);
  }
}

TEST(MouseLook, WithoutTheClampPitchGoesPastTheLimits) {
  LookRig r;
  r.look.clamp_vertical_rotation = false;
  r.look.y_sensitivity = 1;
  r.frame(mouse_move(0, -1000));
  EXPECT_NEAR(r.pitch(), 100, 1e-3);
}

TEST(MouseLook, LimitsGivenTheWrongWayRoundStillClamp) {
  LookRig r;
  r.look.minimum_x = 30;
  r.look.maximum_x = -30;
  r.frame(mouse_move(0, -100000));
  EXPECT_NEAR(r.pitch(), 30, 1e-3);
  r.frame(mouse_move(0, 100000));
  EXPECT_NEAR(r.pitch(), -30, 1e-3);
}

TEST(MouseLook, SmoothingConvergesOnTheAimWithoutOvershoot) {
  LookRig r;
  r.look.smooth = true;
  r.look.smooth_time = 8;
  r.look.x_sensitivity = 2;
  r.look.y_sensitivity = 2;
  r.frame(mouse_move(100, -50));  // aim: 20 degrees right, 10 up
  EXPECT_GT(r.yaw(), 0);
  EXPECT_LT(r.yaw(), 20);
  EXPECT_GT(r.pitch(), 0);
  EXPECT_LT(r.pitch(), 10);
  float last_yaw = r.yaw();
  for (int i = 0; i < 180; ++i) {
    r.frame();
    EXPECT_GE(r.yaw(), last_yaw - 1e-4);
    EXPECT_LE(r.yaw(), 20 + 1e-3);
    EXPECT_LE(r.pitch(), 10 + 1e-3);
    last_yaw = r.yaw();
  }
  EXPECT_NEAR(r.yaw(), 20, 1e-2);
  EXPECT_NEAR(r.pitch(), 10, 1e-2);
}

TEST(MouseLook, SmoothingCatchesUpAlikeAtAnyFrameRate) {
  const auto yaw_after_half_a_second = [](float dt, int frames) {
    LookRig r;
    r.look.smooth = true;
    r.look.smooth_time = 5;
    r.frame(mouse_move(100, 0), dt);  // aim: 20 degrees
    r.frames(frames - 1, dt);
    return r.yaw();
  };
  const float slow = yaw_after_half_a_second(1.0f / 30, 15);
  const float fast = yaw_after_half_a_second(1.0f / 120, 60);
  EXPECT_GT(slow, 5);
  EXPECT_LT(slow, 19);
  EXPECT_NEAR(slow, fast, 0.05);
}

TEST(MouseLook, EscapeFreesTheCursorAndAClickTakesItBack) {
  LookRig r;
  r.look.set_cursor_lock(true);
  EXPECT_TRUE(r.cursor_state.locked());
  EXPECT_FALSE(r.cursor_state.visible());
  EXPECT_TRUE(r.look.cursor_is_locked());

  r.frame(key_press(Key::Escape));
  EXPECT_FALSE(r.cursor_state.locked());
  EXPECT_TRUE(r.cursor_state.visible());
  EXPECT_FALSE(r.look.cursor_is_locked());
  r.frames(5);
  EXPECT_FALSE(r.cursor_state.locked());

  r.frame(click());
  EXPECT_TRUE(r.cursor_state.locked());
  EXPECT_FALSE(r.cursor_state.visible());
  EXPECT_TRUE(r.look.cursor_is_locked());
  r.frames(5);
  EXPECT_TRUE(r.cursor_state.locked());
}

TEST(MouseLook, WithTheSwitchOffTheCursorIsFreeAndClicksDoNotLockIt) {
  LookRig r;
  r.look.set_cursor_lock(true);
  r.look.set_cursor_lock(false);
  EXPECT_FALSE(r.cursor_state.locked());
  EXPECT_TRUE(r.cursor_state.visible());
  EXPECT_FALSE(r.look.cursor_is_locked());
  r.frame(click());
  r.frames(3);
  EXPECT_FALSE(r.cursor_state.locked());
  EXPECT_TRUE(r.cursor_state.visible());

  // Switching it on again takes the cursor at once, even after an Escape freed it earlier.
  r.look.set_cursor_lock(true);
  r.frame(key_press(Key::Escape));
  r.look.set_cursor_lock(false);
  r.look.set_cursor_lock(true);
  EXPECT_TRUE(r.cursor_state.locked());
  EXPECT_FALSE(r.cursor_state.visible());
}

TEST(MouseLook, TheEscapeThatResumesDoesNotFreeTheCursorAgain) {
  // The pause may run before or after the mouse look within a frame.
  for (const bool pause_first : {true, false}) {
    SCOPED_TRACE(pause_first ? "pause runs first" : "mouse look runs first");
    StandardRig r;
    GameObject* manager = pause_first ? &r.world.create_object("GameManager") : nullptr;
    GameObject& body = r.world.create_object("Player");
    GameObject& camera = r.world.create_object("FirstPersonCharacter", &body);
    Looker& looker = body.add_component<Looker>();
    looker.camera = &camera;
    if (!manager) manager = &r.world.create_object("GameManager");
    Pauser& pauser = manager->add_component<Pauser>();
    pauser.look = &looker.look;
    looker.look.init(body.transform(), camera.transform());
    looker.look.set_cursor_lock(true);

    r.frame(key_press(Key::Escape));
    ASSERT_TRUE(pauser.paused);
    EXPECT_FALSE(r.cursor_state.locked());
    r.frames(3);

    r.frame(key_press(Key::Escape));
    ASSERT_FALSE(pauser.paused);
    EXPECT_TRUE(r.cursor_state.locked());
    r.frames(5);  // Escape goes up; physics steps refresh the lock
    EXPECT_TRUE(r.cursor_state.locked());
    EXPECT_FALSE(r.cursor_state.visible());

    // Escape held down across the resume counts once it has been let go and pressed anew.
    r.frame(key_down(Key::Escape));  // pauses
    r.frame(key_release(Key::Escape));
    r.frame(key_down(Key::Escape));  // resumes, and stays held
    r.frames(3);
    EXPECT_TRUE(r.cursor_state.locked());
    r.frame(key_release(Key::Escape));
    EXPECT_TRUE(r.cursor_state.locked());
  }
}

TEST(MouseLook, CursorFreedByOtherCodeIsLeftAloneUntilThePlayerActs) {
  LookRig r;
  r.look.set_cursor_lock(true);
  r.frame();
  // A skip offer frees the cursor for a while; the mouse look's refreshes do not take it back.
  r.cursor_state.set_lock(CursorLock::None);
  r.cursor_state.set_visible(true);
  r.frames(10);
  EXPECT_FALSE(r.cursor_state.locked());
  EXPECT_TRUE(r.cursor_state.visible());
  r.cursor_state.set_lock(CursorLock::Locked);
  r.cursor_state.set_visible(false);
  r.frame(key_press(Key::Escape));
  EXPECT_FALSE(r.cursor_state.locked());
}

TEST(MouseLook, SwitchWrittenDirectlyTakesEffectAtTheNextRefresh) {
  LookRig r;
  r.look.set_cursor_lock(true);
  r.look.lock_cursor = false;
  r.frame();
  EXPECT_FALSE(r.cursor_state.locked());
  EXPECT_TRUE(r.cursor_state.visible());
  r.look.lock_cursor = true;
  r.frame();
  EXPECT_TRUE(r.cursor_state.locked());
  EXPECT_FALSE(r.cursor_state.visible());
}

// ---- level data ----

struct ReadResult {
  bool ok;
  std::vector<std::string> errors;
};

ReadResult read_look(MouseLook& v, const nlohmann::json& j) {
  LoadContext ctx;
  ctx.file = "scene.json";
  ReadResult r{false, {}};
  ctx.errors = &r.errors;
  r.ok = FieldIO<MouseLook>::read(v, j, ctx, "/m_MouseLook");
  return r;
}

TEST(MouseLookData, ReadsEverySettingAndWritesThemBack) {
  MouseLook v;
  const nlohmann::json j = {
      {"x_sensitivity", 3}, {"y_sensitivity", 4},  {"clamp_vertical_rotation", false},
      {"minimum_x", -80},   {"maximum_x", 70},     {"smooth", true},
      {"smooth_time", 12},  {"lock_cursor", false}};
  const ReadResult r = read_look(v, j);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  EXPECT_EQ(v.x_sensitivity, 3);
  EXPECT_EQ(v.y_sensitivity, 4);
  EXPECT_FALSE(v.clamp_vertical_rotation);
  EXPECT_EQ(v.minimum_x, -80);
  EXPECT_EQ(v.maximum_x, 70);
  EXPECT_TRUE(v.smooth);
  EXPECT_EQ(v.smooth_time, 12);
  EXPECT_FALSE(v.lock_cursor);
  EXPECT_EQ(FieldIO<MouseLook>::write(v), j);

  MouseLook partial;
  ASSERT_TRUE(read_look(partial, {{"x_sensitivity", 7}}).ok);
  EXPECT_EQ(partial.x_sensitivity, 7);
  EXPECT_EQ(partial.y_sensitivity, MouseLook{}.y_sensitivity);
}

TEST(MouseLookData, RejectsBadSettingsWithOneLineEach) {
  struct Case {
    nlohmann::json j;
    std::string pointer;
  };
  const Case cases[] = {
      {nlohmann::json::array(), "scene.json: /m_MouseLook: expected an object"},
      {{{"x_sensitivty", 3}}, "scene.json: /m_MouseLook/x_sensitivty: unknown mouse-look setting"},
      {{{"smooth", 1}}, "scene.json: /m_MouseLook/smooth: expected a bool"},
      {{{"smooth_time", -1}}, "scene.json: /m_MouseLook/smooth_time: must not be negative"},
      {{{"minimum_x", 50}, {"maximum_x", 10}},
       "scene.json: /m_MouseLook/minimum_x: the pitch limits are the wrong way round"},
      {{{"minimum_x", 100}}, "scene.json: /m_MouseLook/minimum_x: the pitch limits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j.dump());
    MouseLook v;
    const ReadResult r = read_look(v, c.j);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].rfind(c.pointer, 0), 0u) << r.errors[0];
  }
}

}  // namespace
