// Scene fixtures for the physics components: the shared rig stepped one physics step per frame,
// a few builders, and a component that writes down every callback it gets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_queries.h"
#include "platform/physics/physics_scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "support/scene_rig.h"

namespace ny::test {

// One fixed step per frame keeps "the next step" and "the next frame" the same thing.
inline constexpr float kFrameStep = 0.02f;

// Writes "<object>.<callback>[ <other object>]" into a journal shared by the scene.
class Journal : public Component {
  NY_COMPONENT(Journal)
 public:
  explicit Journal(std::vector<std::string>* sink) : lines(sink) {}
  std::vector<std::string>* lines;

  void physics_step() override { note("physics_step"); }
  void update() override { note("update"); }
  void trigger_enter(Component& other) override { note("enter", other); }
  void trigger_stay(Component& other) override { note("stay", other); }
  void trigger_leave(Component& other) override { note("leave", other); }
  void controller_hit(const ControllerHit& hit) override {
    hits.push_back(hit);
    note("hit", *hit.other);
  }
  std::vector<ControllerHit> hits;

 private:
  void note(const char* what) { lines->push_back(object().name() + "." + what); }
  void note(const char* what, Component& other) {
    lines->push_back(object().name() + "." + what + " " + other.object().name());
  }
};

class SceneTest : public ::testing::Test {
 protected:
  SceneRig rig{RigOptions::bare()};
  World& world = rig.world();
  LogCapture& log = rig.log;
  std::vector<std::string> journal;

  void frames(int n = 1) { rig.frames(n, kFrameStep); }
  // One frame of `dt` (several fixed steps when dt holds several).
  void frames_of(float dt) { rig.frame(dt); }
  // The journal lines written since the last call, without per-frame noise unless asked.
  std::vector<std::string> take(bool with_frame_callbacks = false) {
    std::vector<std::string> out;
    for (const std::string& l : journal) {
      const bool frame_line = l.ends_with(".update") || l.ends_with(".physics_step");
      if (with_frame_callbacks || !frame_line) out.push_back(l);
    }
    journal.clear();
    return out;
  }

  GameObject& object(const std::string& name, glm::vec3 at = glm::vec3(0.0f),
                     GameObject* parent = nullptr) {
    GameObject& o = world.create_object(name, parent);
    o.transform().set_position(at);
    return o;
  }
  Journal& journal_on(GameObject& o) { return o.add_component<Journal>(&journal); }

  BoxCollider& box(GameObject& o, glm::vec3 size, bool trigger = false) {
    auto& c = o.add_component<BoxCollider>();
    c.size = size;
    c.is_trigger = trigger;
    return c;
  }
  // A 40 m floor whose top is at y = 0.
  GameObject& floor(const std::string& name = "Floor") {
    GameObject& f = object(name, {0, -0.5f, 0});
    box(f, {40, 1, 40});
    return f;
  }
  PhysicsScene& scene() { return PhysicsScene::of(world); }
};

}  // namespace ny::test
