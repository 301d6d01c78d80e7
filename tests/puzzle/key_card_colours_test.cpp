// The eight key cards as the player sees them: drawn for real with the card's own material,
// under the yard's lamp light and ambient, through the renderer's tone curve, and read back.
// Each card's hue must stand apart from its neighbours' (red from orange above all) and read
// as a colour, not a pale tint. Skipped without a display (CI runs it under Xvfb).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/window.h"
#include "puzzle/key_color.h"
#include "support/gl_rig.h"
#include "support/scene_rig.h"

namespace ny {
namespace {

const std::string kData = std::string(NY_SOURCE_DIR) + "/data";

// A missing file leaves the stream failed, and parse then throws on the empty input, so the test
// fails here instead of going on without data.
nlohmann::json read_json(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// The argument must be an array of at least three numbers. A fourth is ignored, and the callers
// set alpha to 1 themselves.
glm::vec3 vec3_of(const nlohmann::json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Hue in degrees and saturation (HSV) of a pixel.
std::pair<float, float> hue_of(glm::u8vec4 p) {
  const float r = p.x / 255.f, g = p.y / 255.f, b = p.z / 255.f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  // A grey pixel has no hue, so it returns zeros before the divisions by d. Past this point mx is
  // above 0 too, which the saturation needs.
  if (d <= 0.f) return {0.f, 0.f};
  float h = 0;
  // Adding 6 before fmod keeps hues just below red positive: (255, 0, 64) gives -0.25 + 6 = 5.75,
  // which is about 345 degrees. (255, 128, 0) gives 6.5, wrapped to 0.5, about 30 degrees.
  if (mx == r)
    h = std::fmod((g - b) / d + 6.f, 6.f);
  else if (mx == g)
    h = (b - r) / d + 2.f;
  else
    h = (r - g) / d + 4.f;
  return {h * 60.f, d / mx};
}

// Hues lie on a circle, so the shorter way round counts: 350 and 10 differ by 340, which gives 20.
float hue_gap(float a, float b) {
  const float d = std::fabs(a - b);
  return std::min(d, 360.f - d);
}

TEST(KeyCardColours, EveryCardsHueStandsApartFromItsNeighboursUnderTheYardsLight) {
  if (!test::have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  test::GlRig gl;
  ASSERT_TRUE(gl.open("Night Yard card colours")) << gl.error;

  // The yard's night and its lamps, as the game scene has them.
  const nlohmann::json scene = read_json(kData + "/scenes/GameScene 1.json");
  nlohmann::json env, lamp;
  // A std::function, because the lambda has to call itself for the children. The last
  // RenderSettings met wins, while the is_null test keeps the first light on a "Bulb".
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      if (c["class"] == "RenderSettings") env = c;
      if (c["class"] == "Light" && lamp.is_null() && o.value("name", "") == "Bulb") lamp = c;
    }
    for (const auto& ch : o.value("children", nlohmann::json::array())) walk(ch);
  };
  for (const auto& o : scene["objects"]) walk(o);
  ASSERT_FALSE(env.is_null());
  ASSERT_FALSE(lamp.is_null());
  // The card's own surface, from its template.
  const nlohmann::json card_template = read_json(kData + "/templates/KeyCard.json");
  // The material is looked for in the first component of the child "Card", so the order of
  // components in the template matters here.
  nlohmann::json card_material;
  for (const auto& ch : card_template["children"])
    if (ch["name"] == "Card") card_material = ch["components"][0]["material"];
  ASSERT_FALSE(card_material.is_null());

  test::SceneRig rig(test::RigOptions::bare());
  World& world = rig.world();
  GameObject& eye = world.create_object("Eye");
  eye.set_tag("MainCamera");
  eye.add_component<Camera>().far_plane = 100.f;
  RenderSettings& night = world.create_object("Environment").add_component<RenderSettings>();
  night.fog_mode = FogMode::Linear;
  night.fog_color = glm::vec4(vec3_of(env["fog_color"]), 1);
  night.clear_color = glm::vec4(vec3_of(env["clear_color"]), 1);
  night.fog_start = env["fog_start"].get<float>();
  night.fog_end = env["fog_end"].get<float>();
  night.ambient_sky = glm::vec4(vec3_of(env["ambient_sky"]), 1);
  night.ambient_ground = glm::vec4(vec3_of(env["ambient_ground"]), 1);
  GameObject& bulb = world.create_object("Bulb");
  // Above the row and between the eye and the cards in depth, so the light falls on the sides that
  // are sampled.
  bulb.transform().set_local_position({0, 3.5f, -1.f});
  Light& light = bulb.add_component<Light>();
  light.color = glm::vec4(vec3_of(lamp["color"]), 1);
  light.intensity = lamp["intensity"].get<float>();
  light.range = lamp["range"].get<float>();

  std::vector<GameObject*> cards;
  for (std::size_t i = 0; i < kKeyColors.size(); ++i) {
    GameObject& o = world.create_object(key_color_name(kKeyColors[i]));
    // Eight cards 0.5 apart run from x = -1.75 to 1.75, centred before the eye.
    o.transform().set_local_position({-1.75f + 0.5f * float(i), 0.f, -3.5f});
    o.transform().set_local_scale(glm::vec3(0.36f));
    // One material per card, since colouring a shared one would recolour the whole row.
    auto m = std::make_shared<Material>();
    m->color = glm::vec4(vec3_of(card_material["color"]), 1);
    m->specular = card_material.value("specular", 0.f);
    m->shininess = card_material.value("shininess", 1.f);
    o.add_component<MeshRenderer>().shared_material = m;
    // What the card does with its colour when it first runs.
    apply_key_card_colour(*m, kKeyColors[i]);
    cards.push_back(&o);
  }

  RenderFrame frame;
  const glm::ivec2 size{320, 240};
  build_frame(world, size, frame);
  const RgbaImage image = gl.draw(frame);
  // The aspect and the pixel mapping below repeat 320 by 240 as literals, so a change to size must
  // be made there too.
  const glm::mat4 vp =
      camera_projection_matrix(frame.camera, 320.f / 240.f) * camera_view_matrix(frame.camera);
  std::vector<std::pair<float, float>> seen;
  for (GameObject* o : cards) {
    // 0.18 is half the card's scale of 0.36, which moves the point from the card's centre towards
    // the eye.
    const glm::vec4 clip = vp * glm::vec4(o->transform().position() + glm::vec3(0, 0, 0.18f), 1);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Image rows count downwards while ndc y points up, hence the flip: ndc (0, 0.5) lands on
    // column 160, row 60.
    const glm::u8vec4 p = image.at(static_cast<int>((ndc.x * 0.5f + 0.5f) * 320),
                                   static_cast<int>((0.5f - ndc.y * 0.5f) * 240));
    seen.push_back(hue_of(p));
    SCOPED_TRACE(o->name());
    // This also catches a black or grey pixel, whose saturation is 0 and whose hue of 0 would
    // otherwise pass for red.
    EXPECT_GT(seen.back().second, 0.6f) << "a colour, not a pale tint: (" << int(p.x) << ", "
                                        << int(p.y) << ", " << int(p.z) << ")";
  }
  // The modulo closes the circle by comparing the last card with the first.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const std::size_t j = (i + 1) % seen.size();
    EXPECT_GT(hue_gap(seen[i].first, seen[j].first), 22.f)
        << key_color_name(kKeyColors[i]) << " at " << seen[i].first << " degrees, "
        << key_color_name(kKeyColors[j]) << " at " << seen[j].first;
  }
  // The gaps alone would still pass if all hues were turned by the same angle; this pins the first
  // card, which must be red in kKeyColors, to within 8 degrees on either side of 0.
  EXPECT_LT(hue_gap(seen[0].first, 0.f), 8.f) << "red reads red, at " << seen[0].first;
}

}  // namespace
}  // namespace ny
