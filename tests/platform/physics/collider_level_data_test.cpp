/*
 * Loads scene JSON through Library into a World and checks that the physics components and bodies
 * match the data, or that a fault is reported and no body is built. The good scene comes from a
 * fixture folder, while the faulty ones are written to a temporary folder by SceneFile. A fault
 * can show up in two places, in the loader's error list or as a logged error when the body is
 * made, so the tests watch both. The last test reads layer masks through a small component
 * registered here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app/engine.h"
#include "platform/core/world_internals.h"
#include "platform/level/fields/physics.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/scene_fixture.h"

namespace ny {
namespace {

namespace fs = std::filesystem;

// A data folder of one scene, removed afterwards.
struct SceneFile {
  // Owned by this object: created in the constructor and deleted with its contents in the
  // destructor.
  fs::path root;
  explicit SceneFile(const std::string& scene_json) {
    // The process id keeps test processes running side by side apart, and the counter keeps the
    // folders within one process apart.
    root = fs::temp_directory_path() /
           ("ny_physics_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root / "scenes");
    // Both streams are temporaries, so each file is flushed and closed at the end of its
    // statement, before load() reads it.
    std::ofstream(root / "scenes" / "scenes.json") << R"({"order": ["Test"]})";
    std::ofstream(root / "scenes" / "Test.json") << scene_json;
  }
  ~SceneFile() { fs::remove_all(root); }
  // Loads the scene into the world; returns the loader's fault lines.
  std::vector<std::string> load(World& world) const {
    Library lib(root.string());
    std::vector<std::string> errors;
    // On failure the result is empty and the reason is in errors, so the build step is skipped and
    // the caller still gets the fault lines.
    auto j = lib.read_scene("Test", errors);
    if (j)
      WorldInternals::load_scene_now(
          world, "Test", [&](World& w) { return lib.build_scene(w, *j, "Test", errors); });
    return errors;
  }
  // Shared by all instances; it goes up with each folder made, so two SceneFiles alive at once do
  // not collide.
  static inline int counter = 0;
};

// A small yard with one of each collider, a body and the player (fixtures/scenes/Colliders.json).
const std::string kFixtures = std::string(NY_SOURCE_DIR) + "/tests/platform/physics/fixtures";

using LevelData = test::SceneTest;

TEST_F(LevelData, ASceneBuildsItsCollidersBodiesAndController) {
  Library lib(kFixtures);
  std::vector<std::string> errors;
  auto j = lib.read_scene("Colliders", errors);
  ASSERT_TRUE(j);
  WorldInternals::load_scene_now(
      world, "Colliders", [&](World& w) { return lib.build_scene(w, *j, "Colliders", errors); });
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_TRUE(log.lines(LogLevel::Error).empty());
  // The offline check over the whole folder has to accept what the loader has just accepted.
  EXPECT_TRUE(lib.check_all().empty()) << "the data check agrees";

  auto& cc = world.find_by_name("Player")->require_component<CharacterController>();
  EXPECT_EQ(cc.radius, 0.4f);
  EXPECT_EQ(cc.height, 1.8f);
  // Half of the 1.8 m height, which puts the capsule's foot at the object's origin.
  EXPECT_EQ(cc.centre, glm::vec3(0, 0.9f, 0));
  EXPECT_EQ(cc.step_offset, 0.35f);
  EXPECT_EQ(cc.slope_limit, 50.0f);
  EXPECT_EQ(cc.skin_width, 0.03f);
  auto& rb = world.find_by_name("Crate")->require_component<Rigidbody>();
  EXPECT_EQ(rb.mass, 3.0f);
  EXPECT_TRUE(rb.is_kinematic);
  EXPECT_FALSE(world.find_by_name("Ball")->require_component<SphereCollider>().enabled());
  // Everything but the disabled ball has its body.
  EXPECT_EQ(scene().physics().body_count(), 7u);

  // One ray and what it must strike. Checking the exact point tests the size and the placement of
  // the collider together.
  struct Probe {
    const char* what;
    glm::vec3 from, dir;
    std::uint32_t mask;
    bool triggers;
    const char* object;  // nullptr: nothing
    glm::vec3 point;
  };
  // The two Reach rays are the same but for the mask: with the default one the ray goes on to the
  // ground at y = 0, with every layer it stops at y = 2.5. The player is met at z = 0.4, its
  // radius.
  const Probe probes[] = {
      {"the ground plane, scaled to 40 m",
       {15, 5, 15},
       {0, -1, 0},
       kDefaultQueryMask,
       false,
       "Ground",
       {15, 0, 15}},
      {"the ramp's own triangles, moved by its centre",
       {12, 5, 2},
       {0, -1, 0},
       kDefaultQueryMask,
       false,
       "Ramp",
       {12, 1, 2}},
      {"the reach trigger on the ignore-raycast layer, unseen by default",
       {0, 10, -5},
       {0, -1, 0},
       kDefaultQueryMask,
       true,
       "Ground",
       {0, 0, -5}},
      {"... and seen with every layer",
       {0, 10, -5},
       {0, -1, 0},
       kAllLayers,
       true,
       "Reach",
       {0, 2.5f, -5}},
      {"the crate", {3, 10, 0}, {0, -1, 0}, kDefaultQueryMask, false, "Crate", {3, 2.5f, 0}},
      {"the capsule post",
       {6, 1.5f, 0},
       {0, 0, 1},
       kDefaultQueryMask,
       false,
       "Post",
       {6, 1.5f, 5.7f}},
      {"the disabled ball is not there", {-3, 1, 5}, {0, 0, -1}, kAllLayers, true, nullptr, {}},
      {"the player's capsule",
       {0, 1, 5},
       {0, 0, -1},
       kDefaultQueryMask,
       false,
       "Player",
       {0, 1, 0.4f}},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    auto hit = raycast(world, p.from, p.dir, 20, p.mask, p.triggers);
    // The ray has to miss; the continue keeps the lines below from using an empty hit.
    if (!p.object) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), p.object);
    EXPECT_NEAR(glm::length(hit->point - p.point), 0.0f, 0.01f);
  }
  // The same ray as the first probe, which has already been asserted to hit, so the result is used
  // directly.
  EXPECT_TRUE(raycast(world, {15, 5, 15}, {0, -1, 0}, 20)->object->compare_tag("Floor"));

  // The player stands on the ground plane and the view's trigger touches nothing but the capsule.
  journal_on(*world.find_by_name("Reach"));
  frames();
  cc.move({0, -0.5f, 0});
  EXPECT_TRUE(cc.is_grounded());
  // The capsule's foot is at the object's origin, so the object rests one skin width, 0.03, above
  // the ground.
  EXPECT_NEAR(world.find_by_name("Player")->transform().position().y, 0.03f, 0.01f);
}

TEST_F(LevelData, BadColliderDataIsReportedAndBuildsNoBody) {
  struct Case {
    const char* component;
    const char* fault;  // a loader line (the load fails) or a logged error (no body is built)
  };
  // Each fragment becomes the single component of the object 'Bad', which is why the logged faults
  // name /objects/0.
  const Case cases[] = {
      {R"({"class": "BoxCollider", "size": [1, 2]})", "expected an array of 3 numbers"},
      {R"({"class": "BoxCollider", "size": [1, 0, 1]})",
       "BoxCollider on 'Bad' (Test: /objects/0): size and scale must be above 0"},
      {R"({"class": "SphereCollider", "radius": -1})",
       "SphereCollider on 'Bad' (Test: /objects/0): radius and scale must be above 0"},
      {R"({"class": "MeshCollider", "mesh": "teapot"})", "no built-in mesh \"teapot\""},
      {R"({"class": "MeshCollider", "mesh": "plane", "is_trigger": true})",
       "a triangle mesh cannot be a trigger"},
      {R"({"class": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 1, 5]})",
       "index 2 (5) is outside the 3 vertices"},
      {R"({"class": "MeshCollider"})", "needs a built-in mesh, or vertices and three indices"},
      {R"({"class": "Rigidbody", "mass": "heavy"})", "expected a number"},
      {R"({"class": "CharacterController", "skin": 0.1})",
       "CharacterController has no field \"skin\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    // A new engine per case, so bodies from one case cannot be counted in the next.
    Engine w_engine;
    World& w = w_engine.world();
    LogCapture captured;
    SceneFile file(std::string(R"({"objects": [{"name": "Bad", "components": [)") + c.component +
                   "]}]}");
    const auto errors = file.load(w);
    bool in_load = false;
    // A substring match, since a loader line may say more than the fault itself.
    for (const std::string& e : errors) in_load = in_load || e.find(c.fault) != std::string::npos;
    EXPECT_TRUE(in_load || captured.count(LogLevel::Error, c.fault) == 1);
    if (!in_load) {
      // The physics scene may not exist at all if nothing asked for it; that counts as no body
      // too.
      PhysicsScene* s = PhysicsScene::find(w);
      EXPECT_TRUE(!s || s->physics().body_count() == 0);
    }
    w_engine.frame(test::kFrameStep);  // and nothing breaks when it runs
  }
}

TEST_F(LevelData, ABodyWhosePlaceOverflowsIsRefusedNamingWhereTheDataSaysIt) {
  // Each number fits a float; the world position, a product of them, does not.
  SceneFile file(R"({"objects": [{"name": "Far", "scale": 1e36, "children": [
      {"name": "Crate", "position": [1000, 0, 0],
       "components": [{"class": "BoxCollider"}]}]}]})");
  const auto errors = file.load(world);
  // The loader has nothing to object to, as 1e36 and 1000 are both valid floats. Their product
  // 1e39 is above the float limit of about 3.4e38 and appears when the body is placed.
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(log.count(LogLevel::Error,
                      "BoxCollider on 'Crate' (Test: /objects/0/children/0) has "
                      "a position that is not a finite number"),
            1);
  EXPECT_EQ(scene().physics().body_count(), 0u);
}

// A holder for a layer mask as game components declare them (the rays' ignored layers).
class Eyes : public Component {
  NY_COMPONENT(Eyes)
 public:
  LayerMask IgnoreRaycast;
};

// Runs at namespace scope, so the loader knows the class before the test starts; the string is the
// key used in the JSON.
NY_REGISTER_COMPONENT(Eyes) { c.field("IgnoreRaycast", &Eyes::IgnoreRaycast); }

TEST(LayerMaskField, ReadsANumberOrAListOfLayers) {
  struct Case {
    const char* json;
    bool ok;
    std::uint32_t bits;
  };
  // A plain number is taken as the bits themselves, so 5 means layers 0 and 2. A list sets one bit
  // per layer, so [2, 8] gives 4 + 256 = 260. Layer 32, a negative number, a name and a fraction
  // are refused.
  const Case cases[] = {
      {"5", true, 5u},          {"[2, 8]", true, (1u << 2) | (1u << 8)},
      {"[]", true, 0u},         {"4294967295", true, 0xFFFFFFFFu},
      {"[32]", false, 0u},      {"-1", false, 0u},
      {"\"Water\"", false, 0u}, {"[1.5]", false, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Engine w_engine;
    World& w = w_engine.world();
    SceneFile file(
        std::string(
            R"({"objects": [{"name": "E", "components": [{"class": "Eyes", "IgnoreRaycast": )") +
        c.json + "}]}]}");
    const auto errors = file.load(w);
    EXPECT_EQ(errors.empty(), c.ok);
    if (c.ok) {
      const LayerMask m = w.find_by_name("E")->require_component<Eyes>().IgnoreRaycast;
      EXPECT_EQ(m.bits, c.bits);
      // Writing uses the number form whichever form was read: [2, 8] comes back as 260.
      EXPECT_EQ(FieldIO<LayerMask>::write(m), nlohmann::json(c.bits));
    }
  }
  // Every layer except the ignore-raycast one is the same set the queries use by default.
  EXPECT_EQ(LayerMask{layer_bit(kIgnoreRaycastLayer)}.all_but(), kDefaultQueryMask);
}

}  // namespace
}  // namespace ny
