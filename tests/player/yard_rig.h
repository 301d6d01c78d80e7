// The player tests' scene: tests/player/fixtures/yard.json built with the game's own level data
// (so the player is the real data/templates/Player.json), stepped one physics step per frame,
// with its own keyboard, mouse, touches and axes fed at the start of each frame and turned into
// pointer events by the user interface, as the program does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/current.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/store/pref_store.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "player/dinamic_joystick.h"
#include "player/first_person_controller.h"
#include "player/floor_scanner.h"
#include "player/for_cam_rotate.h"
#include "player/rotation_panel.h"
#include "support/scene_rig.h"

namespace ny::player_test {

using test::kGameData;
inline const std::string kYardFile =
    std::string(NY_SOURCE_DIR) + "/tests/player/fixtures/yard.json";
// One fixed step per frame: "the next physics step" and "the next frame" are the same thing.
inline constexpr float kFrame = 0.02f;
inline constexpr glm::vec2 kScreen{1280.f, 720.f};

// Degrees an object faces to the right of -Z.
inline float heading_of(const Transform& t) {
  const glm::vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, -f.z));
}
// Degrees an object looks above the horizon.
inline float pitch_of(const Transform& t) {
  const glm::vec3 f = t.forward();
  return glm::degrees(std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)));
}
inline glm::quat facing(float heading_deg) {
  return glm::angleAxis(glm::radians(-heading_deg), glm::vec3(0, 1, 0));
}

struct Yard {
  test::SceneRig rig;
  LogCapture& log = rig.log;
  Input& in = rig.input;
  AxisRegistry& axes_registry = rig.axes;
  CursorState& cursor_state = rig.cursor;
  PrefStore& store = rig.prefs();  // in memory: the player's inventory reads and writes its keys
  World& world = rig.world();
  Library library{kGameData};
  std::vector<std::string> load_errors;

  // `touch` builds the scene for the touch controls (PcControls false).
  explicit Yard(bool touch = false) {
    auto scene = read_json_file(kYardFile, "yard.json", load_errors);
    if (scene && touch) {
      for (auto& o : (*scene)["objects"])
        if (o.value("template", "") == "Player")
          o["set"]["FirstPersonController"]["PcControls"] = false;
    }
    if (scene) rig.load_scene("Yard", *scene, library, load_errors, "yard.json");
    UiSystem::of(world).set_screen_size(kScreen);
  }
  Yard(const Yard&) = delete;
  Yard& operator=(const Yard&) = delete;

  GameObject& object(const std::string& path) {
    GameObject* o = world.find_path(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  GameObject& player() { return object("Player"); }
  FirstPersonController& fpc() { return player().require_component<FirstPersonController>(); }
  CharacterController& cc() { return player().require_component<CharacterController>(); }
  AudioSource& audio() { return player().require_component<AudioSource>(); }
  Animator& animator() { return player().require_component<Animator>(); }
  ForCamRotate& look() { return player().require_component<ForCamRotate>(); }
  GameObject& holder() { return object("Player/FirstPersonCharacter"); }
  Camera& camera() { return holder().require_component<Camera>(); }
  FloorScanner& scanner() {
    return object("Player/FloorScanner").require_component<FloorScanner>();
  }
  GameObject& bar() { return object("Canvas/SprintBar"); }
  DinamicJoystick& stick() {
    return object("Canvas/Controls/Joystick").require_component<DinamicJoystick>();
  }
  RectTransform& stick_background() {
    return object("Canvas/Controls/Joystick/Background").require_component<RectTransform>();
  }
  RectTransform& stick_handle() {
    return object("Canvas/Controls/Joystick/Background/Handle").require_component<RectTransform>();
  }
  Rotation_Panel& panel() {
    return object("Canvas/Controls/LookPanel").require_component<Rotation_Panel>();
  }
  Slider& sens_slider() { return object("Canvas/SensSlider").require_component<Slider>(); }

  // Puts the player somewhere before the first frame (the look takes the facing at first run).
  void place(glm::vec3 at, float heading_deg = 0) {
    player().transform().set_position(at);
    player().transform().set_rotation(facing(heading_deg));
  }

  void frame(std::function<void(Input&)> feed = {}) { rig.frame(kFrame, std::move(feed)); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void run_for(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }
  // Runs frames until `done` holds; returns how many ran (limit + 1 when it never held).
  int frames_until(const std::function<bool()>& done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      frame();
      if (done()) return n;
    }
    return limit + 1;
  }

  void hold(Key k) {
    frame([k](Input& i) { i.on_key(k, true); });
  }
  void release(Key k) {
    frame([k](Input& i) { i.on_key(k, false); });
  }
  // Down in this frame, up at the next.
  void press(Key k) {
    frame([k](Input& i) {
      i.on_key(k, true);
      i.on_key(k, false);
    });
  }
  void touch(int id, TouchPhase phase, glm::vec2 at) {
    frame([=](Input& i) { i.on_touch(id, phase, at.x, at.y); });
  }

  glm::vec3 position() { return player().transform().position(); }
  // Metres per second over the plane, measured over the next `n` frames.
  float ground_speed(int n = 10) {
    const glm::vec3 a = position();
    frames(n);
    const glm::vec3 d = position() - a;
    return std::sqrt(d.x * d.x + d.z * d.z) / (kFrame * static_cast<float>(n));
  }
  // Lets the player settle on the ground after the scene starts.
  void settle() { frames(10); }

  void expect_no_faults() {
    EXPECT_TRUE(load_errors.empty()) << (load_errors.empty() ? "" : load_errors.front());
    EXPECT_EQ(log.count(LogLevel::Error, ""), 0)
        << (log.lines(LogLevel::Error).empty() ? "" : log.lines(LogLevel::Error).front());
  }
};

}  // namespace ny::player_test
