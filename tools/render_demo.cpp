// A corner of the night yard built from scene objects with render components (gravel, rails,
// wagons, lamp posts, a signal, fog, the flashlight) and drawn through the frame collector, with a
// UI panel over it. For eyeballing the look of lighting and text.
//   render_demo [--screenshot FILE.png] [--frames N] [--width W] [--height H]

#include <SDL2/SDL.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"

namespace {

using namespace ny;

// Each call makes a new Material, so objects share one just when the caller keeps the pointer and
// passes it on. With the default emission of zero the surface gives off no light of its own; the
// emission's alpha is fixed at 1.
MaterialPtr material(glm::vec4 color, glm::vec3 emission = {}, float specular = 0.1f,
                     float shininess = 16.f) {
  auto m = std::make_shared<Material>();
  m->color = color;
  m->emission = glm::vec4(emission, 1.f);
  m->specular = specular;
  m->shininess = shininess;
  return m;
}

// Position, yaw in degrees about Y, and scale are all local to `parent`, or to the world without
// one. Objects that are to carry children are placed here with a scale of 1, since their scale
// would stretch the children's offsets and sizes too.
GameObject& place(World& w, const std::string& name, glm::vec3 position, glm::vec3 size,
                  float yaw_deg = 0.f, GameObject* parent = nullptr) {
  GameObject& o = w.create_object(name, parent);
  o.transform().set_local_position(position);
  o.transform().set_local_euler({0.f, yaw_deg, 0.f});
  o.transform().set_local_scale(size);
  return o;
}

// The renderer gets the pointer, not a copy of the material: a later change made through `m` shows
// on each object that was given it. The returned reference lets callers reach the object behind
// it, to turn it further or hang a Light on it.
MeshRenderer& add(World& w, const std::string& name, MeshKind mesh, glm::vec3 position,
                  glm::vec3 size, const MaterialPtr& m, float yaw_deg = 0.f,
                  GameObject* parent = nullptr) {
  MeshRenderer& r = place(w, name, position, size, yaw_deg, parent).add_component<MeshRenderer>();
  r.mesh = mesh;
  r.shared_material = m;
  return r;
}

// The parts hang from an unscaled parent at `base`, so their offsets are in world units from the
// foot of the post. The two materials are static: created on the first call, then shared by all
// posts until the program ends.
void add_lamp_post(World& w, glm::vec3 base) {
  static const MaterialPtr iron = material({0.18f, 0.18f, 0.2f, 1.f}, {}, 0.3f, 40.f);
  static const MaterialPtr glass = material({0.3f, 0.25f, 0.1f, 1.f}, {1.f, 0.82f, 0.35f});
  GameObject& post = place(w, "LampPost", base, glm::vec3(1.f));
  add(w, "Pole", MeshKind::Cylinder, {0, 2.5f, 0}, {0.14f, 5.f, 0.14f}, iron, 0.f, &post);
  add(w, "Arm", MeshKind::Box, {0.35f, 5.f, 0}, {0.9f, 0.08f, 0.1f}, iron, 0.f, &post);
  // The emission in `glass` only makes the bulb itself look lit; the Light added to the same
  // object is what brightens the surroundings. For a post at {-1, 0, 2} both sit at {-0.3, 4.85,
  // 2}.
  MeshRenderer& bulb =
      add(w, "Bulb", MeshKind::Sphere, {0.7f, 4.85f, 0}, glm::vec3(0.32f), glass, 0.f, &post);
  Light& lamp = bulb.object().add_component<Light>();
  lamp.kind = LightKind::Point;
  lamp.color = {1.f, 0.78f, 0.38f, 1.f};
  lamp.intensity = 2.2f;
  lamp.range = 11.f;
}

// `centre` is the middle of the wagon in x and z but its underside in y, as the parts are stacked
// upward from 0. The body, 2.2 high around 1.55, spans 0.45 to 2.65, and the roof, 0.14 high
// around 2.72, starts right there.
void add_wagon(World& w, glm::vec3 centre, glm::vec4 body) {
  GameObject& wagon = place(w, "Wagon", centre, glm::vec3(1.f));
  add(w, "Body", MeshKind::Box, {0, 1.55f, 0}, {2.6f, 2.2f, 7.f}, material(body, {}, 0.25f, 30.f),
      0.f, &wagon);
  add(w, "Roof", MeshKind::Box, {0, 2.72f, 0}, {2.7f, 0.14f, 7.1f},
      material({0.15f, 0.15f, 0.16f, 1.f}), 0.f, &wagon);
  const MaterialPtr steel = material({0.1f, 0.1f, 0.1f, 1.f}, {}, 0.4f, 50.f);
  for (float z : {-2.4f, 2.4f}) {
    for (float x : {-0.75f, 0.75f}) {
      MeshRenderer& wheel = add(w, "Wheel", MeshKind::Cylinder, {x, 0.45f, z}, {0.9f, 0.12f, 0.9f},
                                steel, 0.f, &wagon);
      // add() can only turn about Y, so the tilt is set afterwards and replaces the whole local
      // rotation. A quarter turn about Z lays the cylinder's axis along X, across the wagon, as an
      // axle would be.
      wheel.transform().set_local_euler({0.f, 0.f, 90.f});
    }
  }
  // Lit windows, one material for all of them.
  const MaterialPtr window = material({0.1f, 0.1f, 0.1f, 1.f}, {0.9f, 0.7f, 0.35f});
  // The body is 2.6 wide, so its side lies at x = 1.3; the panes stand 0.01 outside it, or they
  // would flicker against the wall at equal depth. The yaw of 90 turns each quad to lie along that
  // side.
  for (float z : {-2.f, 0.f, 2.f})
    add(w, "Window", MeshKind::Quad, {1.31f, 1.9f, z}, {1.f, 0.6f, 1.f}, window, 90.f, &wagon);
}

// The yard corner as scene objects with render components; returns the camera holder.
GameObject& build_yard(World& w) {
  const glm::vec3 night{0.035f, 0.045f, 0.07f};
  RenderSettings& settings = w.create_object("Environment").add_component<RenderSettings>();
  // The background and the fog share one colour, so that distant objects fade into the sky without
  // an outline. Change them together.
  settings.clear_color = glm::vec4(night, 1.f);
  settings.fog_mode = FogMode::Linear;
  settings.fog_color = glm::vec4(night, 1.f);
  // Linear fog grows evenly between the two distances: nothing at 12, half at 28.5, full from 45
  // on.
  settings.fog_start = 12.f;
  settings.fog_end = 45.f;
  settings.ambient_sky = {0.11f, 0.13f, 0.2f, 1.f};
  settings.ambient_ground = {0.05f, 0.05f, 0.06f, 1.f};

  GameObject& moon_object = w.create_object("Moon");
  // A directional light has no place, just a direction, so the object is only turned: mostly
  // downward, leaning towards +x and -z.
  moon_object.transform().set_rotation(look_rotation(glm::normalize(glm::vec3(0.4f, -1.f, -0.3f))));
  Light& moon = moon_object.add_component<Light>();
  moon.kind = LightKind::Directional;
  moon.color = {0.45f, 0.55f, 0.8f, 1.f};
  moon.intensity = 0.08f;

  // The player's view with its flashlight, a spot light on the camera object.
  GameObject& eye = w.create_object("FirstPersonCharacter");
  // build_frame() in main gets the world but no camera, so the view has to be found among the
  // objects; the tag marks this one as the main camera.
  eye.set_tag(kMainCameraTag);
  eye.add_component<Camera>().field_of_view = 65.f;
  // Sharing the camera's object means that move_camera() swings the beam along with the view.
  Light& flashlight = eye.add_component<Light>();
  flashlight.kind = LightKind::Spot;
  flashlight.color = {1.f, 0.96f, 0.86f, 1.f};
  flashlight.intensity = 2.5f;
  flashlight.range = 22.f;
  flashlight.spot_angle = 38.f;
  flashlight.spot_softness = 0.45f;

  // Gravel, with two tracks of sleepers and rails running away from the camera.
  add(w, "Ground", MeshKind::Plane, {0, 0, -20}, {120.f, 1.f, 120.f},
      material({0.34f, 0.32f, 0.3f, 1.f}, {}, 0.05f, 8.f));
  const MaterialPtr sleeper = material({0.25f, 0.18f, 0.12f, 1.f});
  const MaterialPtr rail = material({0.45f, 0.43f, 0.42f, 1.f}, {}, 0.9f, 90.f);
  // Sleepers run from z = 10, just behind the camera at z = 9, to 10 - 1.1 * 39 = -32.9. The
  // rails, 46 long around z = -12, span 11 to -35 and so cover them all. Their underside, at 0.2 -
  // 0.07 = 0.13, clears the sleepers' tops at 0.12.
  for (float track : {-3.f, 3.5f}) {
    for (int i = 0; i < 40; ++i) {
      add(w, "Sleeper", MeshKind::Box, {track, 0.06f, 10.f - 1.1f * static_cast<float>(i)},
          {2.4f, 0.12f, 0.3f}, sleeper);
    }
    for (float side : {-0.72f, 0.72f})
      add(w, "Rail", MeshKind::Box, {track + side, 0.2f, -12.f}, {0.08f, 0.14f, 46.f}, rail);
  }
  // Both wagons stand on the track at x = 3.5. With bodies 7 long, their centres 7.5 apart leave a
  // gap of 0.5 between them.
  add_wagon(w, {3.5f, 0.1f, -6.f}, {0.42f, 0.14f, 0.1f, 1.f});
  add_wagon(w, {3.5f, 0.1f, -13.5f}, {0.16f, 0.26f, 0.36f, 1.f});
  // A container and a shed in the dark.
  add(w, "Container", MeshKind::Box, {-9.f, 1.3f, -9.f}, {2.5f, 2.6f, 6.f},
      material({0.2f, 0.35f, 0.25f, 1.f}, {}, 0.2f), 20.f);
  add(w, "Shed", MeshKind::Box, {-12.f, 2.f, -22.f}, {8.f, 4.f, 6.f},
      material({0.3f, 0.28f, 0.25f, 1.f}));
  add(w, "ShedRoof", MeshKind::Box, {-12.f, 4.3f, -22.f}, {8.6f, 0.5f, 6.6f},
      material({0.16f, 0.12f, 0.1f, 1.f}));
  // Barrels and a capsule-shaped figure far down the track.
  add(w, "Barrel", MeshKind::Cylinder, {-6.2f, 0.45f, -2.f}, {0.6f, 0.9f, 0.6f},
      material({0.5f, 0.2f, 0.05f, 1.f}, {}, 0.4f));
  add(w, "Barrel", MeshKind::Cylinder, {-5.5f, 0.45f, -2.6f}, {0.6f, 0.9f, 0.6f},
      material({0.2f, 0.22f, 0.5f, 1.f}, {}, 0.4f));
  add(w, "Figure", MeshKind::Capsule, {-1.f, 0.9f, -17.f}, glm::vec3(0.45f),
      material({0.05f, 0.05f, 0.05f, 1.f}));
  // Fence posts along the left.
  const MaterialPtr fence = material({0.3f, 0.3f, 0.32f, 1.f}, {}, 0.4f);
  // The posts run from z = 8 to 8 - 3 * 15 = -37. The last is over 48 units from the camera,
  // beyond fog_end, so the row dissolves into the background instead of stopping visibly.
  for (int i = 0; i < 16; ++i)
    add(w, "FencePost", MeshKind::Box, {-15.f, 1.f, 8.f - 3.f * static_cast<float>(i)},
        {0.1f, 2.f, 0.1f}, fence);
  add_lamp_post(w, {-1.f, 0.f, 2.f});
  add_lamp_post(w, {-1.f, 0.f, -12.f});
  add_lamp_post(w, {7.5f, 0.f, -20.f});
  // A signal: two lamps of one material; lighting the red one takes a copy of its own.
  add(w, "SignalPost", MeshKind::Box, {0.8f, 1.5f, -3.f}, {0.08f, 3.f, 0.08f},
      material({0.2f, 0.2f, 0.2f, 1.f}));
  add(w, "SignalHead", MeshKind::Box, {0.8f, 3.2f, -3.f}, {0.35f, 0.8f, 0.25f},
      material({0.05f, 0.05f, 0.05f, 1.f}));
  const MaterialPtr signal_glass = material({0.05f, 0.05f, 0.05f, 1.f});
  // The head's front face is at z = -3 + 0.125 = -2.875, so a lamp centred at -2.87 is about half
  // sunk into it.
  MeshRenderer& red =
      add(w, "RedLamp", MeshKind::Sphere, {0.8f, 3.4f, -2.87f}, glm::vec3(0.14f), signal_glass);
  add(w, "GreenLamp", MeshKind::Sphere, {0.8f, 3.f, -2.87f}, glm::vec3(0.14f), signal_glass);
  // Setting the colour through `signal_glass` or shared_material instead would light GreenLamp as
  // well, since both lamps were given the same pointer.
  red.material()->set_color("_EmissionColor", {1.f, 0.08f, 0.05f, 1.f});
  // An object without a mesh, a little in front of the lamp, so that the light falls on the face
  // of the signal head rather than starting inside it. The kind is left at Light's default.
  Light& glow = place(w, "RedGlow", {0.8f, 3.4f, -2.6f}, glm::vec3(1.f)).add_component<Light>();
  glow.color = {1.f, 0.1f, 0.05f, 1.f};
  glow.intensity = 0.8f;
  glow.range = 3.f;
  // A web across a gap: translucent and double-sided.
  add(
      w, "Web", MeshKind::Quad, {-3.f, 1.4f, -4.f}, {1.6f, 1.6f, 1.f},
      [] {
        // material() has no parameter for double_sided, so the lambda sets it before the pointer
        // is handed over. The alpha of 0.35 is what makes the web translucent.
        MaterialPtr m = material({0.85f, 0.85f, 0.9f, 0.35f});
        m->double_sided = true;
        return m;
      }(),
      30.f);
  return eye;
}

// The camera sways a little so that the light and fog can be seen moving.
void move_camera(GameObject& eye, float t) {
  // x swings between -0.1 and 1.1 about every 21 seconds, the yaw between -16 and -8 degrees about
  // every 31, so the two drift in and out of step.
  eye.transform().set_local_position({0.5f + 0.6f * std::sin(t * 0.3f), 1.7f, 9.f});
  // The product applies the right-hand factor first: the fixed 6 degree downward pitch about the
  // camera's own X, then the yaw about the vertical. In the reverse order the horizon would tilt
  // as the yaw changes.
  eye.transform().set_local_rotation(
      glm::angleAxis(glm::radians(-12.f + 4.f * std::sin(t * 0.2f)), glm::vec3(0, 1, 0)) *
      glm::angleAxis(glm::radians(-6.f), glm::vec3(1, 0, 0)));
}

// UI: the night counter, a hint and a small pause button.
void add_ui(RenderFrame& f, glm::ivec2 viewport) {
  // main() reuses one RenderFrame for all frames, so the list is emptied before being filled.
  // Within each panel the fill is pushed ahead of its outline and text, which belong on top of it.
  f.ui.clear();
  const float w = static_cast<float>(viewport.x), h = static_cast<float>(viewport.y);
  f.ui.push_back(UiFillRect{{24.f, 24.f, 180.f, 52.f}, {0.f, 0.f, 0.f, 0.55f}, 10.f});
  f.ui.push_back(UiOutlineRect{{24.f, 24.f, 180.f, 52.f}, {1.f, 0.85f, 0.4f, 0.8f}, 2.f, 10.f});
  f.ui.push_back(UiText{{24.f, 24.f, 180.f, 52.f}, "NIGHT 1", 28.f, {1.f, 0.9f, 0.6f, 1.f}});
  // Centred horizontally, with its lower edge 40 above the bottom. In a 1280 by 720 viewport it
  // starts at {380, 610} and ends at {900, 680}; the text is inset by 16 at either side.
  const UiRect hint{w * 0.5f - 260.f, h - 110.f, 520.f, 70.f};
  f.ui.push_back(UiFillRect{hint, {0.02f, 0.02f, 0.03f, 0.7f}, 14.f});
  f.ui.push_back(UiText{{hint.x + 16.f, hint.y, hint.width - 32.f, hint.height},
                        "Find the eight key cards and bring them to the signal cabin. "
                        "Keep out of the trains\u2019 lights.",
                        18.f,
                        {0.92f, 0.92f, 0.95f, 1.f},
                        TextAlign::Centre,
                        TextVAlign::Middle,
                        true});
  // Anchored to the right edge: 150 - 126 leaves a margin of 24, the same as the night counter has
  // on the left.
  const UiRect button{w - 150.f, 24.f, 126.f, 44.f};
  f.ui.push_back(UiFillRect{button, {0.12f, 0.12f, 0.14f, 0.85f}, 8.f});
  f.ui.push_back(UiOutlineRect{button, {0.8f, 0.8f, 0.85f, 0.9f}, 1.5f, 8.f});
  f.ui.push_back(UiText{button, "Pause", 20.f, {1.f, 1.f, 1.f, 1.f}});
  // Umlaut, accent, Cyrillic, middle dot and long dash in one line show whether the font covers
  // more than plain ASCII. The literal holds these characters directly, so the file has to stay
  // UTF-8.
  f.ui.push_back(UiText{{24.f, h - 34.f, 300.f, 20.f},
                        "Schlüssel · clé · ключ — 3/8",
                        14.f,
                        {0.7f, 0.7f, 0.75f, 1.f},
                        TextAlign::Left});
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Night Yard render demo"};
  std::string screenshot;
  int frames = 0;
  int width = 1280, height = 720;
  app.add_option("--screenshot", screenshot, "save the last frame as a PNG and quit");
  app.add_option("--frames", frames,
                 "frames to draw (default: 1 with --screenshot, else until closed)");
  app.add_option("--width", width, "window width")->check(CLI::Range(64, 8192));
  app.add_option("--height", height, "window height")->check(CLI::Range(64, 8192));
  // On a bad option, and also for --help, this macro returns from main() with CLI11's exit code,
  // before a window is opened.
  CLI11_PARSE(app, argc, argv);

  ny::WindowOptions options;
  options.title = "Night Yard render demo";
  options.width = width;
  options.height = height;
  // The window comes before the renderer, because OpenGL calls need the context that goes with it.
  ny::WindowOpenResult opened = ny::Window::open(options);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error.c_str());
    return 1;
  }
  std::string error;
  auto renderer = ny::GlRenderer::create({}, error);
  if (!renderer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Without this, --screenshot alone would run until closed, as a count of zero or less means no
  // limit. An explicit count is kept: --frames 5 saves the fifth frame, at t = 4/60, unless the
  // window is closed sooner.
  if (frames <= 0 && !screenshot.empty()) frames = 1;
  ny::World world;
  ny::GameObject& eye = build_yard(world);
  ny::RenderFrame render_frame;
  bool running = true;
  // `running` is tested only here, so the frame during which a quit arrives is still drawn to the
  // end and a screenshot then shows a finished picture.
  for (int frame = 0; running && (frames <= 0 || frame < frames); ++frame) {
    for (SDL_Event event; SDL_PollEvent(&event);) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11)
        opened.window->toggle_fullscreen();
    }
    // Time is counted in frames, not read from a clock: frame 60 is t = 1 however long it took.
    // The same frame number thus gives the same camera position on a slow machine, while the
    // sway's visible speed follows the frame rate.
    move_camera(eye, static_cast<float>(frame) / 60.f);
    // Asked anew for each frame, since F11 can change it. The scene and the UI get the same value,
    // so the panels stay aligned with the picture's edges.
    const glm::ivec2 viewport = opened.window->drawable_size();
    ny::build_frame(world, viewport, render_frame);
    add_ui(render_frame, viewport);
    renderer->draw(render_frame);
    opened.window->swap();
  }
  const auto& stats = renderer->stats();
  std::printf("items %d opaque + %d blended, %d culled; lights %d; glyphs %d; draw calls %d\n",
              stats.opaque_drawn, stats.transparent_drawn, stats.culled, stats.lights_used,
              stats.text_glyphs, stats.draw_calls);
  int status = 0;
  // save_png() takes the renderer, so this has to come before the reset. A failed save changes
  // only the exit code; the cleanup below still runs.
  if (!screenshot.empty() && !ny::save_png(screenshot, *renderer)) status = 1;
  // Released while `opened` still holds the window, since freeing OpenGL objects needs a live
  // context.
  renderer.reset();
  return status;
}
