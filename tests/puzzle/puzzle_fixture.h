// Shared by the puzzle tests: the small yard of tests/puzzle/fixtures/yard.json built with the
// game's own object templates (data/templates), a memory store that outlives scene reloads, the
// E key fed through the platform Input, and a player moved about by warps, as scripts do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "flow/stored_keys.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/core/world_internals.h"
#include "platform/input/current.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/pref_store.h"
#include "platform/ui/button.h"
#include "player/first_person_controller.h"
#include "puzzle/color_lamp.h"
#include "puzzle/doors.h"
#include "puzzle/inventory.h"
#include "puzzle/key_card.h"
#include "puzzle/key_color.h"
#include "puzzle/key_spawner.h"
#include "puzzle/lock.h"
#include "support/scene_rig.h"

namespace ny::puzzle_test {

using test::kGameData;
inline const std::string kYard = std::string(NY_SOURCE_DIR) + "/tests/puzzle/fixtures/yard.json";
// One physics step per frame keeps "the next step" and "the next frame" the same thing.
inline constexpr float kFrame = 0.02f;
inline constexpr std::uint64_t kSeed = 20240611;

// The fixture's card object of each colour.
inline std::string card_path(KeyColor c) { return std::string("Keys/KeyCard") + key_color_name(c); }

// Every key the puzzle reads or writes, with its value (absent keys left out).
using StoreSnapshot = std::map<std::string, int>;

class PuzzleYard : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> errors;
    auto j = read_json_file(kYard, "yard.json", errors);
    ASSERT_TRUE(j.has_value()) << (errors.empty() ? "" : errors[0]);
    yard = *j;
    library = std::make_unique<Library>(kGameData);
    for (const std::string& e : library->errors())
      if (e.find("templates/Key") != std::string::npos ||
          e.find("templates/Lock") != std::string::npos ||
          e.find("templates/Door") != std::string::npos)
        ADD_FAILURE() << e;
  }

  void TearDown() override { library.reset(); }

  // Starts (or reloads) the yard on `night` as stored under "Day", with the spawner's draws
  // seeded by `seed`. `before_first_frame` may change level data once the objects exist.
  void load(int night, std::uint64_t seed = kSeed,
            const std::function<void()>& before_first_frame = {}) {
    store.set_int(keys::kDay, night);
    world->random().seed(seed);
    std::vector<std::string> errors;
    const bool built = WorldInternals::load_scene_now(*world, "GameScene 1", [&](World& w) {
      return library->build_scene(w, yard, "yard.json", errors);
    });
    for (const std::string& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(built);
    if (before_first_frame) before_first_frame();
    frame();  // first runs
  }
  // The touch controls instead of the desktop ones, chosen before anything first runs.
  std::function<void()> touch_controls() {
    return [this] { component<FirstPersonController>("Player").PcControls = false; };
  }

  void frame(bool press_e = false) {
    if (!press_e) return rig.frame(kFrame);
    rig.frame(kFrame, [](Input& in) {
      in.on_key(Key::E, true);
      in.on_key(Key::E, false);
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void run_for(double game_seconds) { frames(static_cast<int>(game_seconds / kFrame + 0.5)); }
  void press_e() { frame(true); }

  // Puts the player (its PlayerView one metre up) at an object and lets a physics step notice.
  void warp_to(const std::string& path, glm::vec3 offset = glm::vec3(0.0f)) {
    warp(object(path).transform().position() + offset);
  }
  void warp(glm::vec3 at) {
    object("Player").transform().set_position(at);
    frames(2);
  }
  void walk_away() { warp({0, 0, -60}); }

  // Walks to a card and picks it up with E.
  void pick_up(KeyColor c) {
    warp_to(card_path(c));
    press_e();
  }
  // Walks to the lock and presses E there (in front of its panel).
  void deliver() {
    warp_to("Lock", {0, 0, 1});
    press_e();
  }

  GameObject& object(const std::string& path) {
    GameObject* o = world->find_path(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  template <class T>
  T& component(const std::string& path) {
    T* c = object(path).get_component<T>();
    if (!c) throw std::runtime_error(std::string("no ") + T::static_class_name() + " on " + path);
    return *c;
  }
  KeySpawner& spawner() { return component<KeySpawner>("KeySpawner"); }
  Inventory& inventory() { return component<Inventory>("Player"); }
  Lock& lock() { return component<Lock>("Lock"); }
  GameObject& card(KeyColor c) { return object(card_path(c)); }
  ColorLamp& key_lamp(KeyColor c) { return component<ColorLamp>(card_path(c) + "/KeyLamp"); }
  std::string door_lamp_path(KeyColor c) {
    return std::string("Lock/Panel/") + key_color_name(c) + "Lamp";
  }
  glm::vec4 emission(const std::string& path) {
    return component<MeshRenderer>(path).material()->get_color(kEmissionColorProperty);
  }
  glm::vec4 key_lamp_emission(KeyColor c) { return emission(card_path(c) + "/KeyLamp"); }
  glm::vec4 door_lamp_emission(KeyColor c) { return emission(door_lamp_path(c)); }
  bool shown(const std::string& path) { return object(path).active_in_hierarchy(); }
  bool action_hint_shown() { return shown("Canvas/Hints/ActionHint"); }
  bool action_button_shown() { return shown("Canvas/Controls/ActionButton"); }
  Button& action_button() { return component<Button>("Canvas/Controls/ActionButton"); }

  // The stored int, or nullopt when the key is absent.
  std::optional<int> stored(const std::string& key) const {
    if (!store.has_key(key)) return std::nullopt;
    return store.get_int(key);
  }
  StoreSnapshot puzzle_keys() const {
    StoreSnapshot s;
    auto add = [&](const char* k) {
      if (store.has_key(k)) s[k] = store.get_int(k);
    };
    for (const char* k : keys::kSpawnIndex) add(k);
    for (const char* k : keys::kColorPicked) add(k);
    for (const char* k : keys::kColorKey) add(k);
    for (const char* k : keys::kDoorLamp) add(k);
    add(keys::kKeyInHand);
    add(keys::kFirstKeyHinted);
    add(keys::kKeyCards);
    return s;
  }
  // Error lines that name one of the puzzle's classes (an engine error ended one of its callbacks).
  int puzzle_errors() const {
    int n = 0;
    for (const char* cls : {"KeySpawner", "KeyCard", "Inventory", "Lock", "Doors", "ColorLamp"})
      n += log.count(LogLevel::Error, cls);
    return n;
  }

  test::SceneRig rig;
  LogCapture& log = rig.log;
  PrefStore& store = rig.prefs();
  Input& input = rig.input;
  nlohmann::json yard;
  std::unique_ptr<Library> library;
  World* world = &rig.world();
};

}  // namespace ny::puzzle_test
