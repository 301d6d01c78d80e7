// A small yard for the pursuers: flat ground with a wall to walk round, the navigation
// settings, a player (tag "Player", a character controller, moved by the test), the two music
// objects, and a train whose vision looks along -Z. The templates (the monster, its return
// point, the effects) are the fixture folder's.
#pragma once

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "flow/volume_controler.h"
#include "platform/level/library.h"
#include "platform/physics/physics_queries.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/stalker.h"
#include "support/scene_rig.h"

namespace ny::test {

inline const std::string kPursuerFixtures = kSourceDir + "/tests/pursuers/fixtures";

// A train with eyes 0.3 m either side of its middle, 4 m ahead and 1.2 m up, looking -Z 30 m.
inline nlohmann::json vision_train(const std::string& name, glm::vec3 at) {
  using nlohmann::json;
  return {{"name", name},
          {"tag", "Train"},
          {"position", {at.x, at.y, at.z}},
          {"components",
           {{{"class", "BoxCollider"}, {"size", {2.8, 3.5, 10}}, {"centre", {0, 1.75, 0}}},
            {{"class", "Rigidbody"}, {"is_kinematic", true}},
            {{"class", "EnemyVision"},
             {"Range", 30},
             {"Rays", {name + "/EyeLeft", name + "/EyeRight"}},
             {"Train", name},
             {"Spider", "Spider"},
             {"BackPoint", "BackPoint"},
             {"TransformVFX", "TransformVFX"}}}},
          {"children",
           {{{"name", "EyeLeft"}, {"position", {-0.3, 1.2, -4}}},
            {{"name", "EyeRight"}, {"position", {0.3, 1.2, -4}}}}}};
}

inline nlohmann::json pursuer_yard(const nlohmann::json& extra = nlohmann::json::array()) {
  using nlohmann::json;
  json objects = json::array({
      {{"name", "Ground"},
       {"position", {0, -0.2, 0}},
       {"components", {{{"class", "BoxCollider"}, {"size", {80, 0.4, 80}}}}}},
      {{"name", "Wall"},
       {"position", {0, 1.5, -10}},
       {"components", {{{"class", "BoxCollider"}, {"size", {10, 3, 1}}}}}},
      {{"name", "Navigation"}, {"components", {{{"class", "NavMeshSettings"}}}}},
      {{"name", "Player"},
       {"tag", "Player"},
       {"position", {0, 0, 20}},
       {"components",
        {{{"class", "CharacterController"},
          {"radius", 0.4},
          {"height", 1.8},
          {"centre", {0, 0.9, 0}}}}}},
  });
  for (const char* music : {"MusicLevel", "MusicChase"})
    objects.push_back({{"name", music},
                       {"components",
                        {{{"class", "AudioSource"}, {"loop", true}},
                         {{"class", "VolumeControler"}, {"Volume", 0.6}}}}});
  // The train stands at the origin facing -Z (towards the wall); its eye sees 30 m.
  objects.push_back(vision_train("Train", {0, 0, 0}));
  for (const auto& o : extra) objects.push_back(o);
  return {{"objects", objects}};
}

struct PursuerRig {
  static constexpr float kFrame = 1.0f / 60.0f;
  SceneRig rig;
  Library library{kPursuerFixtures};
  std::vector<std::string> errors;

  // The library is lent to the world before the scene loads, so that it is already available while
  // the components are being set up. The message is evaluated only when the check fails, so
  // front() is never called on an empty list.
  explicit PursuerRig(const nlohmann::json& scene = pursuer_yard()) {
    rig.world().services().lend(library);
    rig.load_scene("Yard", scene, library, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  World& world() { return rig.world(); }
  GameObject* find(const std::string& path) { return world().find_path(path); }
  // Unlike find, which gives null for an unknown path, this throws with the path in the message,
  // so a misspelt name ends the test there instead of crashing on a null pointer.
  GameObject& object(const std::string& path) {
    GameObject* o = find(path);
    if (!o) throw std::runtime_error("no " + path);
    return *o;
  }
  GameObject& player() { return object("Player"); }
  EnemyVision& train_vision() { return object("Train").require_component<EnemyVision>(); }
  std::vector<GameObject*> monsters() { return world().find_all_by_tag("Enemy"); }
  // Takes the first object tagged Enemy, or null while there is none; a test that expects exactly
  // one monster should check the size of monsters() as well.
  Stalker* stalker() {
    auto m = monsters();
    return m.empty() ? nullptr : &m.front()->require_component<Stalker>();
  }
  VolumeControler& music(const char* name) {
    return object(name).require_component<VolumeControler>();
  }
  void put_player(glm::vec3 at) { warp_object(player(), at); }
  void frame() { rig.frame(kFrame); }
  void frames(int n) { rig.frames(n, kFrame); }
  // Rounds to the nearest whole frame. The half matters: kFrame as a float is slightly more than
  // 1/60, so 1.0 / kFrame comes to just under 60 and plain truncation would run 59 frames.
  void run_for(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
  // Measured on the ground plane, leaving height out: objects 3 apart in x, 4 in z and any amount
  // in y are 5 apart.
  float distance(const GameObject& a, const GameObject& b) {
    const glm::vec3 d = a.transform().position() - b.transform().position();
    return glm::length(glm::vec2(d.x, d.z));
  }
};

}  // namespace ny::test
