// A corner of the night yard drawn with the renderer alone: gravel, rails, a wagon, lamp posts,
// a signal, fog, the flashlight and a UI panel. For eyeballing the look of lighting and text.
//   render_demo [--screenshot FILE.png] [--frames N] [--width W] [--height H]

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"

namespace {

using namespace ny;

glm::mat4 place(glm::vec3 position, glm::vec3 size, float yaw_deg = 0.f) {
  glm::mat4 m = glm::translate(glm::mat4(1.f), position);
  m = glm::rotate(m, glm::radians(yaw_deg), glm::vec3(0, 1, 0));
  return glm::scale(m, size);
}

void add(RenderFrame& f, MeshKind mesh, glm::mat4 model, glm::vec4 color, glm::vec3 emission = {},
         float specular = 0.1f, float shininess = 16.f) {
  DrawItem item;
  item.mesh = mesh;
  item.model = model;
  item.material.color = color;
  item.material.emission = emission;
  item.material.specular = specular;
  item.material.shininess = shininess;
  f.items.push_back(item);
}

void add_lamp_post(RenderFrame& f, glm::vec3 base) {
  const glm::vec4 iron{0.18f, 0.18f, 0.2f, 1.f};
  add(f, MeshKind::Cylinder, place(base + glm::vec3(0, 2.5f, 0), {0.14f, 5.f, 0.14f}), iron, {}, 0.3f, 40.f);
  add(f, MeshKind::Box, place(base + glm::vec3(0.35f, 5.f, 0), {0.9f, 0.08f, 0.1f}), iron);
  add(f, MeshKind::Sphere, place(base + glm::vec3(0.7f, 4.85f, 0), glm::vec3(0.32f)),
      {0.3f, 0.25f, 0.1f, 1.f}, {1.f, 0.82f, 0.35f});
  RenderLight lamp;
  lamp.kind = LightKind::Point;
  lamp.position = base + glm::vec3(0.7f, 4.6f, 0);
  lamp.color = {1.f, 0.78f, 0.38f};
  lamp.intensity = 2.2f;
  lamp.range = 11.f;
  f.lights.push_back(lamp);
}

void add_wagon(RenderFrame& f, glm::vec3 centre, glm::vec4 body) {
  add(f, MeshKind::Box, place(centre + glm::vec3(0, 1.55f, 0), {2.6f, 2.2f, 7.f}), body, {}, 0.25f, 30.f);
  add(f, MeshKind::Box, place(centre + glm::vec3(0, 2.72f, 0), {2.7f, 0.14f, 7.1f}),
      {0.15f, 0.15f, 0.16f, 1.f});
  for (float z : {-2.4f, 2.4f}) {
    for (float x : {-0.75f, 0.75f}) {
      glm::mat4 wheel = glm::translate(glm::mat4(1.f), centre + glm::vec3(x, 0.45f, z));
      wheel = glm::rotate(wheel, glm::radians(90.f), glm::vec3(0, 0, 1));
      add(f, MeshKind::Cylinder, glm::scale(wheel, {0.9f, 0.12f, 0.9f}), {0.1f, 0.1f, 0.1f, 1.f}, {},
          0.4f, 50.f);
    }
  }
  // Lit windows.
  for (float z : {-2.f, 0.f, 2.f}) {
    add(f, MeshKind::Quad, place(centre + glm::vec3(1.31f, 1.9f, z), {1.f, 0.6f, 1.f}, 90.f),
        {0.1f, 0.1f, 0.1f, 1.f}, {0.9f, 0.7f, 0.35f});
  }
}

RenderFrame build_frame(glm::ivec2 viewport, float t) {
  RenderFrame f;
  f.viewport_size = viewport;
  const glm::vec3 night{0.035f, 0.045f, 0.07f};
  f.clear_color = glm::vec4(night, 1.f);
  f.fog = {FogMode::Linear, night, 12.f, 45.f};
  f.ambient_sky = {0.11f, 0.13f, 0.2f};
  f.ambient_ground = {0.05f, 0.05f, 0.06f};
  f.camera.position = {0.5f + 0.6f * std::sin(t * 0.3f), 1.7f, 9.f};
  f.camera.rotation = glm::angleAxis(glm::radians(-12.f + 4.f * std::sin(t * 0.2f)), glm::vec3(0, 1, 0)) *
                      glm::angleAxis(glm::radians(-6.f), glm::vec3(1, 0, 0));
  f.camera.fov_y_deg = 65.f;

  RenderLight moon;
  moon.kind = LightKind::Directional;
  moon.direction = glm::normalize(glm::vec3(0.4f, -1.f, -0.3f));
  moon.color = {0.45f, 0.55f, 0.8f};
  moon.intensity = 0.08f;
  f.lights.push_back(moon);
  RenderLight flashlight;
  flashlight.kind = LightKind::Spot;
  flashlight.position = f.camera.position + glm::vec3(0.2f, -0.25f, 0.f);
  flashlight.direction = camera_forward(f.camera);
  flashlight.color = {1.f, 0.96f, 0.86f};
  flashlight.intensity = 2.5f;
  flashlight.range = 22.f;
  flashlight.spot_angle_deg = 38.f;
  flashlight.spot_softness = 0.45f;
  f.lights.push_back(flashlight);

  // Gravel, with two tracks of sleepers and rails running away from the camera.
  add(f, MeshKind::Plane, place({0, 0, -20}, {120.f, 1.f, 120.f}), {0.34f, 0.32f, 0.3f, 1.f}, {}, 0.05f, 8.f);
  for (float track : {-3.f, 3.5f}) {
    for (int i = 0; i < 40; ++i) {
      add(f, MeshKind::Box, place({track, 0.06f, 10.f - 1.1f * static_cast<float>(i)}, {2.4f, 0.12f, 0.3f}),
          {0.25f, 0.18f, 0.12f, 1.f});
    }
    for (float side : {-0.72f, 0.72f}) {
      add(f, MeshKind::Box, place({track + side, 0.2f, -12.f}, {0.08f, 0.14f, 46.f}),
          {0.45f, 0.43f, 0.42f, 1.f}, {}, 0.9f, 90.f);
    }
  }
  add_wagon(f, {3.5f, 0.1f, -6.f}, {0.42f, 0.14f, 0.1f, 1.f});
  add_wagon(f, {3.5f, 0.1f, -13.5f}, {0.16f, 0.26f, 0.36f, 1.f});
  // A container and a shed in the dark.
  add(f, MeshKind::Box, place({-9.f, 1.3f, -9.f}, {2.5f, 2.6f, 6.f}, 20.f), {0.2f, 0.35f, 0.25f, 1.f}, {}, 0.2f);
  add(f, MeshKind::Box, place({-12.f, 2.f, -22.f}, {8.f, 4.f, 6.f}), {0.3f, 0.28f, 0.25f, 1.f});
  add(f, MeshKind::Box, place({-12.f, 4.3f, -22.f}, {8.6f, 0.5f, 6.6f}), {0.16f, 0.12f, 0.1f, 1.f});
  // Barrels and a capsule-shaped figure far down the track.
  add(f, MeshKind::Cylinder, place({-6.2f, 0.45f, -2.f}, {0.6f, 0.9f, 0.6f}), {0.5f, 0.2f, 0.05f, 1.f}, {}, 0.4f);
  add(f, MeshKind::Cylinder, place({-5.5f, 0.45f, -2.6f}, {0.6f, 0.9f, 0.6f}), {0.2f, 0.22f, 0.5f, 1.f}, {}, 0.4f);
  add(f, MeshKind::Capsule, place({-1.f, 0.9f, -17.f}, glm::vec3(0.45f)), {0.05f, 0.05f, 0.05f, 1.f});
  // Fence posts along the left.
  for (int i = 0; i < 16; ++i) {
    add(f, MeshKind::Box, place({-15.f, 1.f, 8.f - 3.f * static_cast<float>(i)}, {0.1f, 2.f, 0.1f}),
        {0.3f, 0.3f, 0.32f, 1.f}, {}, 0.4f);
  }
  add_lamp_post(f, {-1.f, 0.f, 2.f});
  add_lamp_post(f, {-1.f, 0.f, -12.f});
  add_lamp_post(f, {7.5f, 0.f, -20.f});
  // A signal: red over green, only the red lit.
  add(f, MeshKind::Box, place({0.8f, 1.5f, -3.f}, {0.08f, 3.f, 0.08f}), {0.2f, 0.2f, 0.2f, 1.f});
  add(f, MeshKind::Box, place({0.8f, 3.2f, -3.f}, {0.35f, 0.8f, 0.25f}), {0.05f, 0.05f, 0.05f, 1.f});
  add(f, MeshKind::Sphere, place({0.8f, 3.4f, -2.87f}, glm::vec3(0.14f)), {0.2f, 0, 0, 1.f}, {1.f, 0.08f, 0.05f});
  add(f, MeshKind::Sphere, place({0.8f, 3.f, -2.87f}, glm::vec3(0.14f)), {0.02f, 0.08f, 0.02f, 1.f});
  RenderLight signal;
  signal.position = {0.8f, 3.4f, -2.6f};
  signal.color = {1.f, 0.1f, 0.05f};
  signal.intensity = 0.8f;
  signal.range = 3.f;
  f.lights.push_back(signal);
  // A web across a gap: translucent and double-sided.
  DrawItem web;
  web.mesh = MeshKind::Quad;
  web.model = place({-3.f, 1.4f, -4.f}, {1.6f, 1.6f, 1.f}, 30.f);
  web.material.color = {0.85f, 0.85f, 0.9f, 0.35f};
  web.material.double_sided = true;
  f.items.push_back(web);

  // UI: the night counter, a hint and a small pause button.
  const float w = static_cast<float>(viewport.x), h = static_cast<float>(viewport.y);
  f.ui.push_back(UiFillRect{{24.f, 24.f, 180.f, 52.f}, {0.f, 0.f, 0.f, 0.55f}, 10.f});
  f.ui.push_back(UiOutlineRect{{24.f, 24.f, 180.f, 52.f}, {1.f, 0.85f, 0.4f, 0.8f}, 2.f, 10.f});
  f.ui.push_back(UiText{{24.f, 24.f, 180.f, 52.f}, "NIGHT 1", 28.f, {1.f, 0.9f, 0.6f, 1.f}});
  const UiRect hint{w * 0.5f - 260.f, h - 110.f, 520.f, 70.f};
  f.ui.push_back(UiFillRect{hint, {0.02f, 0.02f, 0.03f, 0.7f}, 14.f});
  f.ui.push_back(UiText{{hint.x + 16.f, hint.y, hint.width - 32.f, hint.height},
                        "Find the eight key cards and bring them to the signal cabin. "
                        "Keep out of the trains\u2019 lights.",
                        18.f, {0.92f, 0.92f, 0.95f, 1.f}, TextAlign::Centre, TextVAlign::Middle, true});
  const UiRect button{w - 150.f, 24.f, 126.f, 44.f};
  f.ui.push_back(UiFillRect{button, {0.12f, 0.12f, 0.14f, 0.85f}, 8.f});
  f.ui.push_back(UiOutlineRect{button, {0.8f, 0.8f, 0.85f, 0.9f}, 1.5f, 8.f});
  f.ui.push_back(UiText{button, "Pause", 20.f, {1.f, 1.f, 1.f, 1.f}});
  f.ui.push_back(UiText{{24.f, h - 34.f, 300.f, 20.f}, "Schlüssel · clé · ключ — 3/8", 14.f,
                        {0.7f, 0.7f, 0.75f, 1.f}, TextAlign::Left});
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Night Yard render demo"};
  std::string screenshot;
  int frames = 0;
  int width = 1280, height = 720;
  app.add_option("--screenshot", screenshot, "save the last frame as a PNG and quit");
  app.add_option("--frames", frames, "frames to draw (default: 1 with --screenshot, else until closed)");
  app.add_option("--width", width, "window width")->check(CLI::Range(64, 8192));
  app.add_option("--height", height, "window height")->check(CLI::Range(64, 8192));
  CLI11_PARSE(app, argc, argv);

  ny::WindowOptions options;
  options.title = "Night Yard render demo";
  options.width = width;
  options.height = height;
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
  if (frames <= 0 && !screenshot.empty()) frames = 1;
  bool running = true;
  for (int frame = 0; running && (frames <= 0 || frame < frames); ++frame) {
    for (SDL_Event event; SDL_PollEvent(&event);) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) running = false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) opened.window->toggle_fullscreen();
    }
    renderer->draw(build_frame(opened.window->drawable_size(), static_cast<float>(frame) / 60.f));
    opened.window->swap();
  }
  const auto& stats = renderer->stats();
  std::printf("items %d opaque + %d blended, %d culled; lights %d; glyphs %d; draw calls %d\n",
              stats.opaque_drawn, stats.transparent_drawn, stats.culled, stats.lights_used,
              stats.text_glyphs, stats.draw_calls);
  int status = 0;
  if (!screenshot.empty() && !renderer->save_png(screenshot)) status = 1;
  renderer.reset();
  return status;
}
