/*
 * Checks what build_frame gathers from a world's components into a RenderFrame: draw items, the
 * main camera, lights, fog and ambient colours. Each test sets up objects in a SmallWorld, builds
 * a frame and reads the result back. The world is read anew at each build, so a change to a
 * component shows in the next frame built. Tests that care about what is carried over keep one
 * RenderFrame and build into it again, while the others take a fresh one from the helper.
 */
#include "platform/render/frame_collector.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/app/engine.h"
#include "platform/render/camera.h"
#include "platform/render/draw_lists.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/null_renderer.h"
#include "platform/render/render_settings.h"

namespace ny {
namespace {

constexpr glm::ivec2 kViewport{320, 180};

// Returns an AssertionResult so that a failing EXPECT_TRUE prints both vectors. The tolerance is
// on the distance between them, not on each component, and a NaN fails because its comparison is
// false.
testing::AssertionResult near_vec(glm::vec3 got, glm::vec3 want, float tolerance = 1e-4f) {
  if (glm::distance(got, want) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x << ", "
         << want.y << ", " << want.z << ")";
}

// A world with the few objects one behaviour needs. Items are told apart by their x position.
struct SmallWorld {
  Engine world_engine;
  // Bound to the engine's own world, so the engine must stay declared above it: members are
  // initialised in order of declaration.
  World& world = world_engine.world();

  // The position is local, so under a parent that is moved, turned or scaled the object ends up
  // elsewhere in the world.
  GameObject& object(const std::string& name, glm::vec3 position = glm::vec3(0.f),
                     GameObject* parent = nullptr) {
    GameObject& o = world.create_object(name, parent);
    o.transform().set_local_position(position);
    return o;
  }
  Camera& camera(glm::vec3 position = {0, 0, 0}, const std::string& tag = "Untagged") {
    GameObject& o = object("Camera", position);
    o.set_tag(tag);
    return o.add_component<Camera>();
  }
  // Boxes stand 5 m down -Z, straight ahead of the default camera, and differ in x, which item_xs
  // reads back.
  MeshRenderer& box(const std::string& name, float x, GameObject* parent = nullptr) {
    return object(name, {x, 0, -5}, parent).add_component<MeshRenderer>();
  }
  std::vector<float> item_xs(const RenderFrame& f) const {
    std::vector<float> xs;
    // GLM matrices are stored by column, so model[3] is the translation and its x the item's world
    // position. The order of the items is kept, and the tests compare it too.
    for (const DrawItem& item : f.items) xs.push_back(item.model[3].x);
    return xs;
  }
  // Starts from an empty RenderFrame each time, so nothing from an earlier build can leak into the
  // result.
  RenderFrame frame() {
    RenderFrame f;
    build_frame(world, kViewport, f);
    return f;
  }
};

TEST(FrameCollector, DrawsEnabledRenderersOnActiveObjectsOnly) {
  SmallWorld s;
  s.camera();
  s.box("Shown", 1);
  s.box("Hidden", 2).object().set_active(false);
  GameObject& shed = s.object("Shed");
  s.box("InsideTheShed", 3, &shed);
  shed.set_active(false);
  MeshRenderer& off = s.box("SwitchedOff", 4);
  off.set_enabled(false);
  GameObject& doomed = s.box("Doomed", 5).object();
  // Three different switches are off here: 2 has its own object inactive, 3 is active itself but
  // under an inactive parent, and 4 has only the component disabled.
  EXPECT_EQ(s.item_xs(s.frame()), (std::vector<float>{1, 5}));

  // Changes show in the next frame: a destroyed object is gone even before the frame ends.
  s.world.destroy(doomed);
  off.set_enabled(true);
  shed.set_active(true);
  EXPECT_EQ(s.item_xs(s.frame()), (std::vector<float>{1, 3, 4}));
  // Runs a whole engine frame after the destroy; the list must come out the same on both sides of
  // it.
  s.world_engine.frame(1.f / 60.f);
  EXPECT_EQ(s.item_xs(s.frame()), (std::vector<float>{1, 3, 4}));
}

TEST(FrameCollector, ItemsAndTheCameraTakeTheirWorldPlacementWithScale) {
  SmallWorld s;
  // The parent turns a quarter to the left (+X comes to point along -Z) and doubles everything.
  GameObject& wagon = s.object("Wagon", {10, 0, 0});
  wagon.transform().set_local_euler({0, 90, 0});
  wagon.transform().set_local_scale(glm::vec3(2.f));
  // The local (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 0, -2) and moved by the wagon's
  // place to (10, 0, -2).
  GameObject& crate = s.object("Crate", {1, 0, 0}, &wagon);
  crate.transform().set_local_scale({1, 3, 1});
  MeshRenderer& r = crate.add_component<MeshRenderer>();
  r.mesh = MeshKind::Cylinder;
  GameObject& holder = s.object("FirstPersonCharacter", {0, 1, 0}, &wagon);
  Camera& cam = holder.add_component<Camera>();

  const RenderFrame f = s.frame();
  ASSERT_EQ(f.items.size(), 1u);
  EXPECT_EQ(f.items[0].mesh, MeshKind::Cylinder);
  // The top of the unit cylinder: 0.5 up, times 3 and then 2, at the crate's world place.
  EXPECT_TRUE(near_vec(glm::vec3(f.items[0].model * glm::vec4(0, 0.5f, 0, 1)), {10, 3, -2}));
  // The holder is 1 up in a parent that doubles, so the camera is at height 2. The scale must not
  // reach the view direction, which stays of unit length.
  EXPECT_TRUE(near_vec(f.camera.position, {10, 2, 0}));
  EXPECT_TRUE(near_vec(camera_forward(f.camera), {-1, 0, 0}));  // the wagon's forward
  EXPECT_EQ(f.camera.fov_y_deg, cam.field_of_view);
  EXPECT_EQ(f.viewport_size, kViewport);
}

TEST(FrameCollector, TheMainCameraIsTheTaggedOneElseTheFirstEnabledOne) {
  struct Cam {
    const char* tag;
    bool enabled;
    bool active;
  };
  struct Case {
    const char* what;
    std::vector<Cam> cameras;
    int chosen;  // index, or -1 for none
  };
  const std::vector<Case> cases = {
      {"two plain cameras: the first", {{"Untagged", true, true}, {"Untagged", true, true}}, 0},
      {"a tagged camera wins over an earlier one",
       {{"Untagged", true, true}, {"MainCamera", true, true}},
       1},
      {"a disabled tagged camera does not count",
       {{"MainCamera", false, true}, {"Untagged", true, true}},
       1},
      {"a tagged camera on an inactive object does not count",
       {{"MainCamera", true, false}, {"Untagged", true, true}},
       1},
      {"no enabled camera: none", {{"MainCamera", false, true}, {"Untagged", true, false}}, -1},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, as cameras left from the last one would take part in the
    // choice.
    SmallWorld s;
    for (std::size_t i = 0; i < c.cameras.size(); ++i) {
      // Camera i stands at x = i + 1, so the position tells which was chosen: index 1 is at x = 2.
      // None is at 0, where a frame's default camera sits, so an unset camera cannot pass for a
      // chosen one.
      Camera& cam = s.camera({static_cast<float>(i) + 1.f, 0, 0}, c.cameras[i].tag);
      cam.set_enabled(c.cameras[i].enabled);
      cam.object().set_active(c.cameras[i].active);
    }
    // Gives the frame something to draw, so that an empty item list can only come from the lack of
    // a camera.
    s.box("Box", 0);
    const RenderFrame f = s.frame();
    // The lookup and the frame are checked side by side, because both have to settle on the same
    // camera.
    Camera* main = Camera::main(s.world);
    if (c.chosen < 0) {
      EXPECT_EQ(main, nullptr) << c.what;
      EXPECT_TRUE(f.items.empty()) << c.what << ": nothing 3D without a camera";
      continue;
    }
    // Fatal, unlike the checks below, because the next line dereferences the pointer.
    ASSERT_NE(main, nullptr) << c.what;
    EXPECT_EQ(main->transform().position().x, static_cast<float>(c.chosen) + 1.f) << c.what;
    EXPECT_EQ(f.camera.position.x, static_cast<float>(c.chosen) + 1.f) << c.what;
    EXPECT_EQ(f.items.size(), 1u) << c.what;
  }
}

TEST(FrameCollector, AFieldOfViewChangedAtRunTimeShowsInTheNextFrame) {
  SmallWorld s;
  Camera& cam = s.camera();
  cam.field_of_view = 60.f;
  // The same frame is built into twice, so a value left over from the first build would show as
  // the old 60 degrees.
  RenderFrame f;
  build_frame(s.world, kViewport, f);
  EXPECT_EQ(f.camera.fov_y_deg, 60.f);
  cam.field_of_view = 68.5f;  // a kick widening the view
  cam.near_plane = 0.3f;
  build_frame(s.world, kViewport, f);
  EXPECT_EQ(f.camera.fov_y_deg, 68.5f);
  EXPECT_EQ(f.camera.near_plane, 0.3f);
}

TEST(FrameCollector, AFlashlightOnTheCameraObjectFollowsTheView) {
  SmallWorld s;
  Camera& cam = s.camera({0, 1.7f, 0});
  Light& flashlight = cam.object().add_component<Light>();
  flashlight.kind = LightKind::Spot;
  flashlight.spot_angle = 38.f;
  flashlight.color = {1, 0.9f, 0.8f, 1};
  cam.transform().set_local_euler({-20, 45, 0});  // looking down and to the left
  const RenderFrame f = s.frame();
  ASSERT_EQ(f.lights.size(), 1u);
  EXPECT_EQ(f.lights[0].kind, LightKind::Spot);
  // The light shares the camera's object, so both take position and forward axis from one
  // transform.
  EXPECT_TRUE(near_vec(f.lights[0].position, f.camera.position));
  EXPECT_TRUE(near_vec(f.lights[0].direction, camera_forward(f.camera)));
  // The check above only compares the two with each other; this one fixes that a negative pitch
  // really looks down.
  EXPECT_LT(f.lights[0].direction.y, 0.f);
  EXPECT_EQ(f.lights[0].spot_angle_deg, 38.f);
  EXPECT_TRUE(near_vec(f.lights[0].color, {1, 0.9f, 0.8f}));

  // Disabling the component is enough to take the light out; the object stays active, as the
  // camera on it is still needed.
  flashlight.set_enabled(false);
  EXPECT_TRUE(s.frame().lights.empty());
}

TEST(FrameCollector, UnderTheLimitLightsKeepTheirOrderOverItNearestAndBrightestComeFirst) {
  SmallWorld s;
  // Pushed out so that the row of lamps, which starts at z = -60 and goes on in steps of 10, stays
  // within view.
  s.camera().far_plane = 1000.f;
  const auto lamp = [&](glm::vec3 at, float range, float intensity) -> Light& {
    Light& l = s.object("Lamp", at).add_component<Light>();
    l.range = range;
    l.intensity = intensity;
    return l;
  };
  // Three lights, the far one made first: under the limit nothing is reordered.
  lamp({0, 0, -50}, 5, 1);
  lamp({0, 0, -10}, 5, 1);
  lamp({0, 0, -8}, 5, 1);
  // The farthest lamp was made first and is still first, so the order is that of creation.
  EXPECT_EQ(s.frame().lights[0].position.z, -50.f);

  // Over the limit: far lamps, then two whose reach covers the camera, the brighter one last.
  for (int i = 3; i < kMaxLocalLights + 4; ++i)
    lamp({0, 0, -30.f - 10.f * static_cast<float>(i)}, 5, 1);
  // Both lamps are 1 m from the camera, so distance cannot decide between them and intensity has
  // to. The brighter one is made last, so creation order would give the wrong answer.
  lamp({1, 0, 0}, 100, 1);
  lamp({-1, 0, 0}, 100, 3);
  const RenderFrame f = s.frame();
  // Three lamps, then kMaxLocalLights + 1 from the loop, then two near ones: six over the limit.
  ASSERT_EQ(f.lights.size(), static_cast<std::size_t>(kMaxLocalLights + 6));
  EXPECT_EQ(f.lights[0].intensity, 3.f);
  EXPECT_EQ(f.lights[1].intensity, 1.f);
  // The other lamps have intensity 1 as well, so the position is what identifies this one.
  EXPECT_EQ(f.lights[1].position.x, 1.f);
  // The first two are checked above. The rest lie at different distances, so each must rank
  // strictly before the next, with no ties.
  for (std::size_t i = 2; i + 1 < f.lights.size(); ++i) {
    EXPECT_TRUE(ranks_before(rank_light(f.lights[i], f.camera.position),
                             rank_light(f.lights[i + 1], f.camera.position)))
        << "light " << i;
  }
  EXPECT_EQ(f.lights[2].position.z, -8.f);  // the nearest of the rest

  // The renderer keeps the first ones of that order.
  NullRenderer renderer;
  renderer.draw(f);
  EXPECT_EQ(renderer.stats().lights_used, kMaxLocalLights);
  EXPECT_EQ(renderer.stats().lights_dropped, 6);
}

TEST(FrameCollector, SceneSettingsGiveFogAmbientAndSkyAndTheUiListIsLeftAlone) {
  SmallWorld s;
  s.camera();
  RenderFrame f;
  // Put in before the first build: the interface list is filled by others, and build_frame must
  // neither clear it nor add to it while it rewrites the rest.
  f.ui.push_back(UiFillRect{{0, 0, 10, 10}});
  RenderSettings& night = s.object("Environment").add_component<RenderSettings>();
  night.fog_mode = FogMode::Linear;
  night.fog_color = {0.1f, 0.2f, 0.3f, 1};
  night.fog_start = 25.f;
  night.fog_end = 80.f;
  night.ambient_sky = {0.11f, 0.13f, 0.2f, 1};
  night.ambient_ground = {0.05f, 0.05f, 0.06f, 1};
  // The half alpha is there on purpose, to show that the frame does not take it over.
  night.clear_color = {0.1f, 0.2f, 0.3f, 0.5f};
  build_frame(s.world, kViewport, f);
  EXPECT_EQ(f.fog.mode, FogMode::Linear);
  EXPECT_TRUE(near_vec(f.fog.color, {0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(f.fog.start, 25.f);
  EXPECT_EQ(f.fog.end, 80.f);
  EXPECT_TRUE(near_vec(f.ambient_sky, {0.11f, 0.13f, 0.2f}));
  EXPECT_TRUE(near_vec(f.ambient_ground, {0.05f, 0.05f, 0.06f}));
  EXPECT_EQ(f.clear_color, glm::vec4(0.1f, 0.2f, 0.3f, 1.f));  // the sky is opaque
  EXPECT_EQ(f.ui.size(), 1u);

  // Without settings the frame goes back to none, not to the last scene's fog.
  night.object().set_active(false);
  build_frame(s.world, kViewport, f);
  EXPECT_EQ(f.fog.mode, FogMode::Off);
  EXPECT_EQ(f.clear_color, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(f.ambient_sky, glm::vec3(0.f));
  EXPECT_EQ(f.ui.size(), 1u);
}

TEST(FrameCollector, EachWorldSeesOnlyItsOwnComponents) {
  SmallWorld a;
  a.camera();
  a.box("A", 1);
  {
    // Both worlds are alive at once here, and the second is destroyed at the closing brace. The
    // first is checked again after that, since tearing down one world must not disturb the other's
    // components.
    SmallWorld b;
    b.camera();
    b.box("B1", 2);
    b.box("B2", 3);
    EXPECT_EQ(b.item_xs(b.frame()), (std::vector<float>{2, 3}));
    EXPECT_EQ(a.item_xs(a.frame()), (std::vector<float>{1}));
  }
  EXPECT_EQ(a.item_xs(a.frame()), (std::vector<float>{1}));
}

}  // namespace
}  // namespace ny

namespace ny {
namespace {

TEST(FrameCollectorModels, AModelDrawsEachPartPlacedByItsNodeAndANamedMaterialPaintsThemAll) {
  SmallWorld w;
  w.camera();
  std::string why;
  const ModelPtr lamp =
      model_from_data(std::string(NY_SOURCE_DIR) + "/data", "models/lamp_post.glb", why);
  ASSERT_NE(lamp, nullptr) << why;
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(lamp->warnings.empty()) << lamp->warnings.front();
  MeshRenderer& r = w.box("Lamp", 2.f);
  r.model = lamp;
  RenderFrame f;
  build_frame(w.world, kViewport, f);
  ASSERT_EQ(f.items.size(), lamp->parts.size());
  // Items come in the order of the model's parts, one for each, so the same index serves both.
  for (std::size_t i = 0; i < f.items.size(); ++i) {
    SCOPED_TRACE(lamp->parts[i].name);
    EXPECT_EQ(f.items[i].custom, lamp->parts[i].mesh);
    // Adding the translations is enough because the object is neither turned nor scaled; otherwise
    // the part's offset would have to go through its matrix.
    EXPECT_TRUE(near_vec(glm::vec3(f.items[i].model[3]),
                         glm::vec3(2, 0, -5) + glm::vec3(lamp->parts[i].transform[3])));
    // With no shared material set, each part keeps the colour from the model.
    EXPECT_EQ(f.items[i].material.color, lamp->parts[i].material.color);
  }
  Material red;
  red.color = {1, 0, 0, 1};
  // The renderer's material takes the place of the parts' own, so the one colour must show on all
  // items of the next build.
  r.shared_material = std::make_shared<Material>(red);
  build_frame(w.world, kViewport, f);
  for (const DrawItem& item : f.items) EXPECT_EQ(item.material.color, glm::vec4(1, 0, 0, 1));
}

}  // namespace
}  // namespace ny
