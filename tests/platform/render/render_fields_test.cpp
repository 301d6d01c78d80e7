// The render components as level data: the yard-corner fixture (a camera with its flashlight on
// the player, a moon, a lamp post, the lock's two door lamps sharing one material, a web with an
// inline material, fog) and data with faults in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app/engine.h"
#include "platform/core/world_internals.h"
#include "platform/level/dump.h"
#include "platform/level/library.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"

namespace ny {
namespace {

namespace fs = std::filesystem;

const std::string kFixture =
    std::string(NY_SOURCE_DIR) + "/tests/platform/render/fixtures/yard_corner";

// The two points are compared by the distance between them, so the tolerance is a radius and not a
// limit for each component. A NaN in either vector makes the comparison false and ends in the
// failure branch, whose message prints both vectors inside the calling EXPECT_TRUE.
testing::AssertionResult near_vec(glm::vec3 got, glm::vec3 want, float tolerance = 1e-4f) {
  if (glm::distance(got, want) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x << ", "
         << want.y << ", " << want.z << ")";
}

// Each test gets its own library, materials and engine, with the scene loaded once before the body
// starts. The order of the members matters: materials_ is lent to the world, so it stands before
// world_engine_ and is destroyed after it, and world_ refers into world_engine_, so it must follow
// it.
class YardCorner : public testing::Test {
 protected:
  // The materials are lent first, so that they are there when load() builds the scene and its
  // material names are looked up. The text after an ASSERT is evaluated on failure only, which is
  // why errors()[0] does not touch an empty list.
  void SetUp() override {
    world_.services().lend(materials_);
    library_ = std::make_unique<Library>(kFixture);
    ASSERT_TRUE(library_->errors().empty()) << library_->errors()[0];
    load();
  }

  // SetUp uses this for the first load, and a test may call it again to load the scene anew into
  // the same world. A failed ASSERT leaves only this function; when that happens under SetUp,
  // gtest skips the test body.
  void load() {
    std::vector<std::string> errors;
    auto j = library_->read_scene("Yard Corner", errors);
    ASSERT_TRUE(j) << errors[0];
    // The callback adds to the same list of errors that read_scene was given, so the check below
    // it covers the build as well.
    WorldInternals::load_scene_now(world_, "Yard Corner", [&](World& w) {
      return library_->build_scene(w, *j, library_->scene_file("Yard Corner"), errors);
    });
    ASSERT_TRUE(errors.empty()) << errors[0];
  }
  MeshRenderer& renderer(const std::string& path) {
    GameObject* o = world_.find_path(path);
    EXPECT_NE(o, nullptr) << path;
    return o->require_component<MeshRenderer>();
  }
  // Finds an object's draw item by place: the fourth column of the model matrix is its
  // translation, which is held against the object's world position. The first match wins, so this
  // suits only objects that share their position with no other drawn one. The result is null when
  // nothing is drawn there, and it points into f.items, so it must not be kept once that frame is
  // built again.
  const DrawItem* item_of(const RenderFrame& f, const std::string& path) {
    const glm::vec3 at = world_.find_path(path)->transform().position();
    for (const DrawItem& item : f.items)
      if (glm::distance(glm::vec3(item.model[3]), at) < 1e-4f) return &item;
    return nullptr;
  }

  std::unique_ptr<Library> library_;
  MaterialLibrary materials_;
  Engine world_engine_;
  World& world_ = world_engine_.world();
};

TEST_F(YardCorner, LoadsIntoAFrameWithThePlayersCameraFlashlightLampsAndFog) {
  RenderFrame f;
  build_frame(world_, {1280, 720}, f);

  // The camera is the player's, placed by the player's turn and its own height.
  EXPECT_EQ(Camera::main(world_),
            world_.find_path("Player/FirstPersonCharacter")->get_component<Camera>());
  EXPECT_TRUE(near_vec(f.camera.position, {2, 1.7f, 5}));
  EXPECT_TRUE(near_vec(camera_forward(f.camera), {-1, 0, 0}));
  EXPECT_EQ(f.camera.fov_y_deg, 65.f);
  EXPECT_EQ(f.camera.near_plane, 0.05f);
  EXPECT_EQ(f.camera.far_plane, 250.f);

  // The moon, the flashlight on the camera object and the lamp post's bulb, in scene order.
  ASSERT_EQ(f.lights.size(), 3u);
  EXPECT_EQ(f.lights[0].kind, LightKind::Directional);
  EXPECT_EQ(f.lights[0].intensity, 0.08f);
  EXPECT_EQ(f.lights[1].kind, LightKind::Spot);
  EXPECT_TRUE(near_vec(f.lights[1].position, f.camera.position));
  EXPECT_TRUE(near_vec(f.lights[1].direction, camera_forward(f.camera)));
  EXPECT_EQ(f.lights[1].range, 22.f);
  EXPECT_EQ(f.lights[1].spot_angle_deg, 38.f);
  EXPECT_EQ(f.lights[1].spot_softness, 0.45f);
  EXPECT_EQ(f.lights[2].kind, LightKind::Point);
  EXPECT_TRUE(near_vec(f.lights[2].position, {-0.3f, 4.85f, 2}));
  EXPECT_TRUE(near_vec(f.lights[2].color, {1, 0.78f, 0.38f}));

  EXPECT_EQ(f.fog.mode, FogMode::Linear);
  EXPECT_EQ(f.fog.start, 25.f);
  EXPECT_EQ(f.fog.end, 80.f);
  EXPECT_TRUE(near_vec(glm::vec3(f.clear_color), {0.035f, 0.045f, 0.07f}));
  EXPECT_TRUE(near_vec(f.ambient_sky, {0.11f, 0.13f, 0.2f}));

  // Ground, bulb, two door lamps and the web; not the inactive shed nor the switched-off sign.
  EXPECT_EQ(f.items.size(), 5u);
  const DrawItem* ground = item_of(f, "Ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->mesh, MeshKind::Plane);
  // One local point sent through the whole matrix tests scale and position together; the 1 in its
  // fourth component makes the translation count.
  EXPECT_TRUE(near_vec(glm::vec3(ground->model * glm::vec4(0.5f, 0, 0.5f, 1)), {80, 0, 50}));
  EXPECT_EQ(ground->material.shininess, 8.f);
  const DrawItem* bulb = item_of(f, "LampPost/Bulb");
  ASSERT_NE(bulb, nullptr);
  EXPECT_TRUE(near_vec(bulb->material.emission, {1, 0.82f, 0.35f}));
  // The length of the matrix's first column is the scale along the object's x axis, whichever way
  // the object is turned.
  EXPECT_NEAR(glm::length(glm::vec3(bulb->model[0])), 0.32f, 1e-5f);
  const DrawItem* web = item_of(f, "Web");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->mesh, MeshKind::Quad);
  EXPECT_EQ(web->material.color.w, 0.3f);
  EXPECT_TRUE(web->material.double_sided);
}

// Both lamps start with the same material pointer, so a colour written through one of them must
// not reach the other, neither in this load nor in the next.
TEST_F(YardCorner, LightingOneDoorLampLeavesTheOtherDarkAndAReloadStartsBothDark) {
  MeshRenderer& red = renderer("Lock/RedLamp");
  MeshRenderer& blue = renderer("Lock/BlueLamp");
  ASSERT_EQ(red.shared_material, blue.shared_material) << "both name \"door_lamp\"";
  // material() has to give the red lamp a material of its own before the colour is written. Were
  // this the shared one, the blue lamp would turn red in the checks below.
  red.material()->set_color("_EmissionColor", {1, 0, 0, 1});
  RenderFrame f;
  build_frame(world_, {640, 360}, f);
  // The colour is set with four components, but a draw item's emission has three, so the alpha is
  // not part of this comparison.
  EXPECT_EQ(item_of(f, "Lock/RedLamp")->material.emission, glm::vec3(1, 0, 0));
  EXPECT_EQ(item_of(f, "Lock/BlueLamp")->material.emission, glm::vec3(0.f));
  EXPECT_EQ(blue.material()->get_color("_EmissionColor"), glm::vec4(0, 0, 0, 1));

  // The dump shows the lit lamp's own values and the other lamp's shared material by name.
  const nlohmann::json dump = dump_world(world_);
  // The same field comes in two forms: a material used by name is dumped as that name, a string,
  // while one of the renderer's own or one written inline is dumped as an object with its
  // settings.
  std::map<std::string, nlohmann::json> material_of;
  for (const auto& o : dump["objects"])
    for (const auto& c : o["components"])
      if (c["class"] == "MeshRenderer") material_of[o["path"]] = c["fields"]["material"];
  EXPECT_EQ(material_of["Lock/RedLamp"]["emission"], nlohmann::json::parse("[1.0, 0.0, 0.0, 1.0]"));
  EXPECT_EQ(material_of["Ground"], "gravel");
  EXPECT_EQ(material_of["Web"]["double_sided"], true);

  // The materials_ object stays the same over the reload, so a change that had leaked into it
  // could show up here. From here on the lamps are found by path again, since red and blue refer
  // to objects of the earlier load.
  load();  // the next night
  build_frame(world_, {640, 360}, f);
  EXPECT_EQ(item_of(f, "Lock/RedLamp")->material.emission, glm::vec3(0.f));
  EXPECT_EQ(item_of(f, "Lock/BlueLamp")->material.emission, glm::vec3(0.f));
}

// A data directory on disk for one test, removed again with the object. The process id keeps test
// programs running side by side apart, and the counter does so for several directories within one
// program. The scene list names "Bad", but the test has to write that scene's file itself.
struct DataDir {
  fs::path root;
  DataDir() {
    root = fs::temp_directory_path() /
           ("ny_render_level_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root / "scenes");
    write("scenes/scenes.json", R"({"order": ["Bad"]})");
  }
  ~DataDir() { fs::remove_all(root); }
  // The stream is a temporary that is closed at the end of the statement, so the text is on disk
  // before the next call reads it. The folder in rel must exist already; only the root and
  // "scenes" are made.
  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(root / rel) << text;
  }
  static inline int counter = 0;
};

// Returns the lines from reading and from building in the order they were found. If reading gives
// no scene, the build is left out and only the reading errors come back. Everything is made afresh
// for each call, so no material carries over from another directory, and materials is declared
// before the engine so that it outlives the world it is lent to.
std::vector<std::string> load_errors(const DataDir& d) {
  Library lib(d.root.string());
  MaterialLibrary materials;
  Engine w_engine;
  World& w = w_engine.world();
  w.services().lend(materials);
  std::vector<std::string> errors;
  auto j = lib.read_scene("Bad", errors);
  if (j) lib.build_scene(w, *j, "Bad.json", errors);
  return errors;
}

// Each case becomes a scene with one object and one component, which is why every pointer starts
// with /objects/0/components/0. Exactly one line is allowed, so a fault may not set off further
// errors.
TEST(RenderLevelData, EachFaultIsOneLineWithItsPointer) {
  struct Case {
    const char* component;
    const char* line;
  };
  const std::vector<Case> cases = {
      {R"({"class": "MeshRenderer", "mesh": "cube"})",
       R"(Bad.json: /objects/0/components/0/mesh: expected one of "box", "cylinder", "sphere", )"
       R"("capsule", "plane", "quad", found "cube")"},
      {R"({"class": "MeshRenderer", "mesh": 0})",
       "Bad.json: /objects/0/components/0/mesh: expected one of"},
      {R"({"class": "MeshRenderer", "material": "chrome"})",
       "Bad.json: /objects/0/components/0/material: no material named \"chrome\""},
      {R"({"class": "MeshRenderer", "material": {"colour": [1, 0, 0]}})",
       "Bad.json: /objects/0/components/0/material/colour: a material has no setting"},
      {R"({"class": "Light", "kind": "torch"})",
       R"(Bad.json: /objects/0/components/0/kind: expected one of "directional", "point", "spot")"},
      {R"({"class": "Light", "color": "yellow"})",
       "Bad.json: /objects/0/components/0/color: expected an array of 4 numbers"},
      {R"({"class": "RenderSettings", "fog_mode": "thick"})",
       "Bad.json: /objects/0/components/0/fog_mode: expected one of \"off\", \"linear\""},
      {R"({"class": "Camera", "field_of_view": "wide"})",
       "Bad.json: /objects/0/components/0/field_of_view: expected a number, found a string"},
  };
  for (const Case& c : cases) {
    DataDir d;
    d.write("scenes/Bad.json", std::string(R"({"objects": [{"name": "Thing", "components": [)") +
                                   c.component + "]}]}");
    const auto errors = load_errors(d);
    ASSERT_EQ(errors.size(), 1u) << c.component;
    // rfind with position 0 can match at the very start only, so this asks whether the error
    // begins with the expected text. The rest of the line may differ.
    EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
  }
}

// Three renderers use the materials file, yet its fault is told once, ahead of the error of the
// one object that names the broken entry. "ok" stays usable beside it, so A and C add no lines.
TEST(RenderLevelData, AFaultyMaterialsFileIsToldOnceAndTheDataCheckFindsItToo) {
  DataDir d;
  d.write("materials.json", R"({"materials": {"ok": {}, "broken": {"shininess": "high"}}})");
  d.write("scenes/Bad.json", R"({"objects": [
    {"name": "A", "components": [{"class": "MeshRenderer", "material": "ok"}]},
    {"name": "B", "components": [{"class": "MeshRenderer", "material": "broken"}]},
    {"name": "C", "components": [{"class": "MeshRenderer", "material": "ok"}]}]})");
  const auto errors = load_errors(d);
  const std::string file = MaterialLibrary::file_of(d.root.string());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], file + ": /materials/broken/shininess: expected a number, found a string");
  EXPECT_EQ(errors[1].rfind("Bad.json: /objects/1/components/0/material: no material named "
                            "\"broken\" in " +
                                file,
                            0),
            0u)
      << errors[1];
  // The check needs no scene: it must give the file's own fault in the same words, without the
  // line about object B.
  EXPECT_EQ(MaterialLibrary::check_data_dir(d.root.string()), std::vector<std::string>{errors[0]});

  d.write("materials.json", "{ not json");
  EXPECT_EQ(MaterialLibrary::check_data_dir(d.root.string()).size(), 1u);
  // A directory without a materials file has no fault, unlike one whose file cannot be parsed,
  // which gives one line.
  DataDir without;
  EXPECT_TRUE(MaterialLibrary::check_data_dir(without.root.string()).empty());
}

}  // namespace
}  // namespace ny
