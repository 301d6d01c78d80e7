// "GameScene 1" from the game's own level data, headless, past the intro: the rig for the parts
// that end a night (the catch, the gun, the weapon levels, the exit). Input is fed as the
// window's events are; a monster can be set down anywhere, standing still if wanted.
#pragma once

#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "flow/game_manager.h"
#include "flow_fixture.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics_queries.h"
#include "platform/store/pref_store.h"
#include "player/first_person_controller.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/stalker.h"

namespace ny::flow_test {

// Writes `key` into the store file before a scene reads it.
inline void store_int(const std::string& path, const char* key, int value) {
  PrefStore s(path);
  s.set_int(key, value);
  s.commit_now();
}

struct NightApp {
  ScratchDir dir;
  FlowApp app;

  // `prepare` writes the store before the scene loads (a night number, a weapon level); `touch`
  // plays with the on-screen controls; `settings` is laid over data/settings.json; with
  // `play_intro` the first night's flight is left to play.
  explicit NightApp(const std::function<void(const std::string& store)>& prepare = {},
                    bool touch = false, const nlohmann::json& settings = nullptr,
                    bool play_intro = false)
      : app("GameScene 1", prepared(dir, prepare), kGameData, tweak(dir, touch, settings)) {
    app.frame();
    if (!play_intro && app.world().find_path("Cutscene") &&
        app.world().find_path("Cutscene")->active_in_hierarchy())
      app.skip_intro();
  }

  World& world() { return app.world(); }
  GameObject& object(const std::string& path) { return app.object(path); }
  GameObject& player() { return object("Player"); }
  template <class T>
  T& on_player() {
    return player().require_component<T>();
  }
  GameManager& manager() { return object("GameManager").require_component<GameManager>(); }

  void frame() { app.frame(); }
  void run_for(double s) { app.run_for(s); }
  // A left click: down in the next frame, up in the one after.
  void click() {
    app.next_frame_input([](Input& in) {
      in.on_mouse_button(MouseButton::Left, true);
      in.on_mouse_button(MouseButton::Left, false);
    });
    frame();
  }
  void move_mouse(float dx, float dy) {
    app.next_frame_input([=](Input& in) { in.on_mouse_motion(640 + dx, 360 + dy, dx, dy); });
    frame();
  }

  // The monster, made from the train's own template at `at` facing the player; with `still`
  // it never walks (so that it can be aimed at without being caught).
  Stalker& monster_at(glm::vec3 at, bool still = true) {
    auto& vision = object("Trains/TrainCircle").require_component<EnemyVision>();
    GameObject* m = world().spawn(*vision.Spider, at, glm::quat(1, 0, 0, 0));
    if (!m) throw std::runtime_error("the monster template did not spawn");
    auto& s = m->require_component<Stalker>();
    if (still) s.WalkSpeed = s.FastWalkSpeed = 0;
    return s;
  }
  // Active objects with this name anywhere in the scene (the copies a template made, wherever
  // they were put: a shot's flash rides on the muzzle).
  int count_named(const std::string& name) {
    int n = 0;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
      n += o.name() == name && o.active_in_hierarchy();
      for (GameObject* c : o.children()) walk(*c);
    };
    for (GameObject* o : world().roots()) walk(*o);
    return n;
  }

 private:
  static std::function<void(AppOptions&)> tweak(const ScratchDir& d, bool touch,
                                                const nlohmann::json& settings) {
    std::string file;
    if (!settings.is_null()) {
      file = (d.path / "settings.json").string();
      std::ofstream(file) << settings.dump();
    }
    return [touch, file](AppOptions& o) {
      if (touch) o.field_overrides.push_back({"FirstPersonController", "PcControls", "false"});
      o.settings_file = file;
    };
  }
  static std::string prepared(const ScratchDir& d,
                              const std::function<void(const std::string&)>& prepare) {
    if (prepare) prepare(d.store());
    return d.store();
  }
};

}  // namespace ny::flow_test
