#include "platform/nav/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/level/library.h"
#include "platform/nav/nav_mesh.h"
#include "platform/standard/ai_character_control.h"
#include "platform/standard/third_person_character.h"
#include "support/scene_rig.h"

namespace ny {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
using nlohmann::json;

// A 30 x 30 m yard of flat ground with a shed (8 x 3 x 2 m) across the middle, a walled pen in a
// corner that nothing can walk into, and the scene's navigation settings.
json yard(const json& extra_objects = json::array()) {
  // A position is the middle of its box. The ground, 0.4 thick and centred at -0.2, has its top at
  // 0. The shed covers x from -4 to 4 and z from -1 to 1, and inside_shed repeats these numbers.
  json objects = json::array({
      {{"name", "Ground"},
       {"position", {0, -0.2, 0}},
       {"components", {{{"class", "BoxCollider"}, {"size", {30, 0.4, 30}}}}}},
      {{"name", "Shed"},
       {"position", {0, 1.5, 0}},
       {"components", {{{"class", "BoxCollider"}, {"size", {8, 3, 2}}}}}},
  });
  // The pen: four walls around (11..14, 11..14), too high to climb.
  const float walls[4][4] = {{12.5f, 11, 3.4f, 0.2f},
                             {12.5f, 14, 3.4f, 0.2f},
                             {11, 12.5f, 0.2f, 3.4f},
                             {14, 12.5f, 0.2f, 3.4f}};
  // A row holds centre x, centre z, size x and size z. A wall 3.4 long reaches from 10.8 to 14.2,
  // so the walls overlap at the corners and leave no gap.
  for (int i = 0; i < 4; ++i)
    objects.push_back(
        {{"name", "PenWall" + std::to_string(i)},
         {"position", {walls[i][0], 1.5, walls[i][1]}},
         {"components", {{{"class", "BoxCollider"}, {"size", {walls[i][2], 3, walls[i][3]}}}}}});
  // The same 0.4 as the walkers' radius. The stop expected at 15 - 0.4 further down relies on the
  // mesh ending that far from the yard's edge.
  objects.push_back({{"name", "Navigation"},
                     {"components", {{{"class", "NavMeshSettings"}, {"agent_radius", 0.4}}}}});
  for (const auto& o : extra_objects) objects.push_back(o);
  return {{"objects", objects}};
}

json walker(const std::string& name, glm::vec3 at, float stopping = 0.5f) {
  return {{"name", name},
          {"position", {at.x, at.y, at.z}},
          {"components",
           {{{"class", "NavMeshAgent"},
             {"speed", 3.0},
             {"radius", 0.4},
             {"stopping_distance", stopping}}}}};
}

struct NavScene {
  test::SceneRig rig;
  Library library{""};
  std::vector<std::string> errors;

  explicit NavScene(const json& scene) {
    rig.load_scene("Nav", scene, library, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  World& world() { return rig.world(); }
  // A missing name throws, which fails the test with that name and lets callers use a reference
  // without a null check.
  GameObject& object(const std::string& name) {
    GameObject* o = world().find_by_name(name);
    if (!o) throw std::runtime_error("no " + name);
    return *o;
  }
  NavMeshAgent& agent(const std::string& name) {
    return object(name).require_component<NavMeshAgent>();
  }
  glm::vec3 at(const std::string& name) { return object(name).transform().position(); }
  void frames(int n) { rig.frames(n, kFrame); }
  // Runs frames, calling `each` after every one, until `done` or `limit` frames.
  template <class Done, class Each>
  int run_until(Done done, Each each, int limit) {
    // each runs before done, so the frame that ends the walk is observed too. A result equal to
    // limit can mean that done was not reached, which is why callers ask for less than limit.
    for (int i = 0; i < limit; ++i) {
      rig.frame(kFrame);
      each();
      if (done()) return i + 1;
    }
    return limit;
  }
};

// Callers pass a margin of 0.3, a little under the agent radius of 0.4, so a path that hugs the
// wall does not count as a clip.
bool inside_shed(glm::vec3 p, float margin) {
  return std::abs(p.x) < 4 + margin && std::abs(p.z) < 1 + margin;
}

float flat_distance(glm::vec3 a, glm::vec3 b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

TEST(NavMeshAgent, WalksAroundTheShedToWithinItsStoppingDistance) {
  NavScene s(yard(json::array({walker("Walker", {0, 0, -6}, 0.5f)})));
  s.frames(1);
  const NavMesh* nav = NavMesh::find(s.world());
  ASSERT_NE(nav, nullptr);
  ASSERT_TRUE(nav->ready());
  const NavPathResult plan = nav->find_path({0, 0, -6}, {0, 0, 6});
  ASSERT_EQ(plan.status, NavPathResult::Status::Complete);
  // Start and goal are two corners, so three mean at least one turn.
  EXPECT_GE(plan.corners.size(), 3u) << "the straight line is blocked: the path turns";

  NavMeshAgent& a = s.agent("Walker");
  const glm::vec3 goal(0, 0, 6);
  a.set_destination(goal);
  bool clipped = false;
  // The limit of 900 frames is 15 seconds. A straight walk through the shed would cover about 11.5
  // m in 3.8 seconds, less than the 4.3 seconds demanded below.
  const int took = s.run_until(
      [&] { return flat_distance(s.at("Walker"), goal) <= a.stopping_distance + 0.05f; },
      [&] { clipped = clipped || inside_shed(s.at("Walker"), 0.3f); }, 900);
  EXPECT_LT(took, 900) << "did not arrive; it is at " << s.at("Walker").x << ", "
                       << s.at("Walker").z;
  EXPECT_FALSE(clipped) << "the walker cut through the shed";
  // Around the shed's end: at least 4 + 12 m, at 3 m/s.
  EXPECT_GT(float(took) * kFrame, 13.0f / 3.0f);
  s.frames(60);
  EXPECT_LE(flat_distance(s.at("Walker"), goal), a.stopping_distance + 0.1f)
      << "it stays where it stopped";
  EXPECT_EQ(s.rig.log.count(LogLevel::Warning, ""), 0);
}

TEST(NavMeshAgent, FollowsAMovingDestinationAlongItsCorridorWithoutASearchEachFrame) {
  NavScene s(yard(json::array({walker("Walker", {-10, 0, -10}, 0.5f)})));
  s.frames(1);
  NavMeshAgent& a = s.agent("Walker");
  const NavMesh& nav = *NavMesh::find(s.world());
  glm::vec3 goal(-10, 0, 8);
  int frames = 0;
  // done stays false, so the full 600 frames run and the goal moves 12 m, from x = -10 to 2. The
  // bound below is then 600 / 20 = 30 searches.
  s.run_until([&] { return false; },
              [&] {
                goal.x += 0.02f;  // 1.2 m/s to the east, each frame a little further
                a.set_destination(goal);
                ++frames;
              },
              600);
  EXPECT_LT(nav.full_searches(), frames / 20) << "a search per frame is what the corridor saves";
  EXPECT_LT(flat_distance(s.at("Walker"), goal), 2.0f) << "it kept up with the goal";
}

TEST(NavMeshAgent, AnUnreachableDestinationNeitherCrashesNorSpins) {
  NavScene s(yard(json::array({walker("Walker", {8, 0, 8}, 0.2f)})));
  s.frames(1);
  NavMeshAgent& a = s.agent("Walker");
  a.set_destination({12.5f, 0, 12.5f});  // inside the pen
  s.frames(400);
  const glm::vec3 settled = s.at("Walker");
  // A goal that cannot be reached still gives a path, which leads as near to it as the agent can
  // get.
  EXPECT_TRUE(a.has_path());
  // From 6.4 m away to the outside of the pen's corner.
  EXPECT_LT(flat_distance(settled, {12.5f, 0, 12.5f}), 3.5f) << "it went as near as it could";
  s.frames(120);
  EXPECT_LT(flat_distance(s.at("Walker"), settled), 0.05f) << "and stands there";
  EXPECT_LT(glm::length(a.velocity()), 0.05f);

  // A destination far off the mesh goes to its nearest point; an agent placed off the mesh
  // stands still with one warning.
  a.set_destination({40, 0, 0});
  // 400 frames at 3 m/s are enough for 20 m, more than the way from the pen to the yard's edge.
  s.frames(400);
  EXPECT_NEAR(s.at("Walker").x, 15 - 0.4f, 0.6f);
  s.world().create_object("Lost").transform().set_position({0, 50, 0});
  s.object("Lost").add_component<NavMeshAgent>().set_destination({0, 0, 6});
  s.frames(30);
  // Compared exactly, as an agent off the mesh must not be moved at all, not even down to the
  // ground. The warning must come once, not again in each of the 30 frames.
  EXPECT_EQ(s.at("Lost"), glm::vec3(0, 50, 0));
  EXPECT_EQ(s.rig.log.count(LogLevel::Warning, "not on the navigation mesh"), 1);
  EXPECT_EQ(s.rig.log.count(LogLevel::Error, ""), 0);
}

TEST(NavMeshAgent, TwoAgentsPassingHeadOnKeepApart) {
  // Both walk the line z = -6 in opposite directions, so they would meet near x = 0 if neither
  // gave way.
  NavScene s(yard(json::array({walker("A", {-10, 0, -6}, 0.1f), walker("B", {10, 0, -6}, 0.1f)})));
  s.frames(1);
  s.agent("A").set_destination({10, 0, -6});
  s.agent("B").set_destination({-10, 0, -6});
  float closest = 100;
  s.run_until([&] { return s.at("A").x > 9 && s.at("B").x < -9; },
              [&] { closest = std::min(closest, flat_distance(s.at("A"), s.at("B"))); }, 1200);
  EXPECT_GT(s.at("A").x, 9.0f);
  EXPECT_LT(s.at("B").x, -9.0f);
  // The two radii add up to 0.8 m, and a fifth of that is allowed as overlap, which leaves 0.64 m.
  EXPECT_GT(closest, 0.8f * (0.4f + 0.4f)) << "they walked through each other";
}

// The standard pair: the AI control sends the agent and walks the character by its velocity.
json ai_walker(glm::vec3 at, const std::string& target) {
  // The controller's centre is at 0.9, half its height of 1.8, so the object's position is at its
  // feet. The check that y ends near 0 depends on this.
  return {
      {"name", "Monster"},
      {"position", {at.x, at.y, at.z}},
      {"components",
       {{{"class", "CharacterController"},
         {"radius", 0.4},
         {"height", 1.8},
         {"centre", {0, 0.9, 0}}},
        {{"class", "NavMeshAgent"}, {"speed", 3.0}, {"radius", 0.4}, {"stopping_distance", 1.0}},
        {{"class", "ThirdPersonCharacter"}, {"max_speed", 3.0}},
        {{"class", "AICharacterControl"}, {"target", target}}}}};
}

TEST(AICharacterControl, WalksTheCharacterAroundTheShedToItsTarget) {
  NavScene s(yard(json::array(
      {{{"name", "Goal"}, {"position", {0, 0, 6}}}, ai_walker({0, 0.1f, -6}, "Goal")})));
  bool clipped = false;
  const int took =
      s.run_until([&] { return flat_distance(s.at("Monster"), s.at("Goal")) <= 1.1f; },
                  [&] { clipped = clipped || inside_shed(s.at("Monster"), 0.3f); }, 1200);
  EXPECT_LT(took, 1200);
  EXPECT_FALSE(clipped);
  s.frames(60);
  EXPECT_GT(flat_distance(s.at("Monster"), s.at("Goal")), 0.6f)
      << "it stops at the stopping distance, not on the target";
  EXPECT_LE(flat_distance(s.at("Monster"), s.at("Goal")), 1.2f);
  EXPECT_NEAR(s.at("Monster").y, 0.0f, 0.1f) << "on the ground";
  const auto& character = s.object("Monster").require_component<ThirdPersonCharacter>();
  EXPECT_TRUE(character.grounded());
}

// A target no path reaches, moving about in the pen as a hiding player does: the chase goes to
// the nearest point it can reach and keeps re-planning as the target moves, rather than standing
// where it was while every frame's new search is pending.
TEST(AICharacterControl, ChasesATargetNoPathReachesToTheNearestPointItCan) {
  NavScene s(yard(json::array(
      {{{"name", "Goal"}, {"position", {12.5, 0, 12.5}}}, ai_walker({2, 0.1f, 2}, "Goal")})));
  float t = 0;
  s.run_until([] { return false; },
              [&] {
                t += kFrame;
                s.object("Goal").transform().set_position(
                    {12.5f + 0.8f * std::sin(t * 3), 0, 12.5f + 0.8f * std::cos(t * 3)});
              },
              600);
  EXPECT_LT(flat_distance(s.at("Monster"), {12.5f, 0, 12.5f}), 3.5f)
      << "it is at " << s.at("Monster").x << ", " << s.at("Monster").z;
}

// Disabled, the pieces do nothing: the object stays where it is.
TEST(AICharacterControl, ADisabledAgentControlOrCharacterDoesNotMove) {
  // One piece is switched off while the other two run, so a break at any of the three must stop
  // the walk.
  for (const char* off : {"NavMeshAgent", "AICharacterControl", "ThirdPersonCharacter"}) {
    SCOPED_TRACE(off);
    NavScene s(yard(json::array(
        {{{"name", "Goal"}, {"position", {0, 0, 6}}}, ai_walker({0, 0.0f, -6}, "Goal")})));
    // The character may already be moving after these frames, so the start is measured here and
    // not taken from the scene.
    s.frames(5);
    const glm::vec3 start = s.at("Monster");
    s.object("Monster").get_component_by_class(off)->set_enabled(false);
    s.frames(120);
    EXPECT_LT(flat_distance(s.at("Monster"), start), 0.15f);
  }
  // A plain agent switched off keeps its place too.
  NavScene s(yard(json::array({walker("Walker", {0, 0, -6})})));
  s.frames(1);
  s.agent("Walker").set_destination({0, 0, 6});
  // Switched off after the destination is set, so a pending destination must not move the agent
  // either. It has run one frame without a goal, hence the exact comparison with its first
  // position.
  s.agent("Walker").set_enabled(false);
  s.frames(120);
  EXPECT_EQ(s.at("Walker"), glm::vec3(0, 0, -6));
}

}  // namespace
}  // namespace ny
