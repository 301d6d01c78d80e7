// A small scene built from level data on the shared rig, stepped with a fixed frame time, for
// the animation tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/transform_animation.h"
#include "platform/core/world.h"
#include "platform/level/library.h"
#include "support/scene_rig.h"

namespace ny::test {

constexpr float kFrame = 1.0f / 60.0f;
inline const std::string kFixtures = NY_SOURCE_DIR "/tests/platform/anim/fixtures";

struct AnimScene {
  SceneRig rig{RigOptions::bare()};
  World& world = rig.world();
  std::vector<std::string> errors;

  // Builds the scene in a JSON string ({"objects": [...]}) through the level loader.
  explicit AnimScene(const std::string& scene_json,
                     const std::string& data_dir = kFixtures + "/door")
      : AnimScene(nlohmann::json::parse(scene_json), data_dir) {}
  AnimScene(const nlohmann::json& scene, const std::string& data_dir) {
    rig.load_scene("Test", scene, Library(data_dir), errors, "test");
  }

  void frames(int n) { rig.frames(n, kFrame); }
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  GameObject& obj(const std::string& path) { return object_at(world, path); }
  Animator& animator(const std::string& path = "A") {
    return obj(path).require_component<Animator>();
  }
};

// A scene of one object "A" carrying an Animator with this machine (and these children).
inline std::string animator_scene(const std::string& machine, const std::string& children = "[]") {
  return R"({"objects": [{"name": "A", "components": [{"class": "Animator", "machine": )" +
         machine + R"(}], "children": )" + children + "}]}";
}

// Angle in degrees between two rotations.
inline float angle_between(const glm::quat& a, const glm::quat& b) {
  const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

// A temporary data folder with a scene list, for checks through the whole loader.
struct DataDir {
  std::filesystem::path root;
  DataDir() {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("ny_anim_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
  }
  ~DataDir() { std::filesystem::remove_all(root); }
  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(root / rel) << text;
  }
};

}  // namespace ny::test
