#include "platform/render/frame_collector.h"

#include <algorithm>

#include "platform/level/library.h"
#include "platform/render/camera.h"
#include "platform/render/draw_lists.h"
#include "platform/render/light.h"
#include "platform/render/light_bake.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/static_scenery.h"

namespace ny {

namespace {

// The live lights, the most telling first when there are more than the renderer takes.
void collect_lights(World& world, RenderFrame& out) {
  int local = 0, directional = 0;
  for (const LiveListed<Light>* listed : Light::live_in(world)) {
    const Light& light = listed->self();
    if (light.object().pending_destroy()) continue;
    out.lights.push_back(light.render_light());
    (light.kind == LightKind::Directional ? directional : local)++;
  }
  if (local > kMaxLocalLights || directional > kMaxDirectionalLights) {
    const glm::vec3 eye = out.camera.position;
    std::stable_sort(out.lights.begin(), out.lights.end(),
                     [eye](const RenderLight& a, const RenderLight& b) {
                       return ranks_before(rank_light(a, eye), rank_light(b, eye));
                     });
  }
}

void collect_meshes(World& world, RenderFrame& out) {
  for (const LiveListed<MeshRenderer>* listed : MeshRenderer::live_in(world)) {
    const MeshRenderer& renderer = listed->self();
    if (renderer.object().pending_destroy() || renderer.batched()) continue;
    const glm::mat4 world_matrix = renderer.transform().world_matrix();
    if (renderer.model) {
      // Each part placed by its node; a material the renderer names paints them all.
      for (const ModelPart& part : renderer.model->parts) {
        DrawItem item;
        item.model = world_matrix * part.transform;
        item.material = renderer.shared_material ? renderer.render_material() : part.material;
        item.custom = part.mesh;
        item.bounds_centre = part.centre;
        item.bounds_radius = part.radius;
        item.view_model = renderer.view_model;
        out.items.push_back(std::move(item));
      }
      continue;
    }
    DrawItem item;
    item.mesh = renderer.mesh;
    item.model = world_matrix;
    item.material = renderer.render_material();
    item.view_model = renderer.view_model;
    out.items.push_back(std::move(item));
  }
}

// The batches of static scenery and the particles alive, already in world space.
void collect_batches(World& world, RenderFrame& out) {
  for (const LiveListed<StaticScenery>* listed : StaticScenery::live_in(world)) {
    const StaticScenery& scenery = listed->self();
    if (scenery.object().pending_destroy()) continue;
    for (const StaticScenery::Batch& b : scenery.batches()) {
      DrawItem item;
      item.material = b.material;
      item.custom = b.mesh;
      item.bounds_centre = b.centre;
      item.bounds_radius = b.radius;
      out.items.push_back(item);
    }
  }
  for (const LiveListed<ParticleEmitter>* listed : ParticleEmitter::live_in(world)) {
    const ParticleEmitter& emitter = listed->self();
    if (emitter.object().pending_destroy() || emitter.alive() == 0 || !emitter.mesh()) continue;
    DrawItem item;
    item.material = emitter.render_material();
    item.custom = emitter.mesh();
    item.bounds_centre = emitter.bounds_centre();
    item.bounds_radius = emitter.bounds_radius();
    out.items.push_back(std::move(item));
  }
}

// The scene's lamp bake, for lamps it was made for; read through the world's library, and only
// for a caller that draws from it (it holds megabytes).
void attach_light_bake(World& world, RenderFrame& out) {
  out.light_bake.reset();
  if (!out.use_light_bake) return;
  const Library* lib = world.services().find<Library>();
  if (!lib) return;
  SceneLightBakes* bakes = world.services().find<SceneLightBakes>();
  if (!bakes) bakes = &world.services().make<SceneLightBakes>();
  out.light_bake = bakes->for_frame(lib->data_dir(), world.scene_name(), out.lights);
}

}  // namespace

void build_frame(World& world, glm::ivec2 viewport, RenderFrame& out) {
  out.viewport_size = viewport;
  out.lights.clear();
  out.items.clear();
  // Settings first: a scene without them gets the plain defaults, not the last scene's fog.
  const RenderFrame defaults;
  out.fog = defaults.fog;
  out.ambient_sky = defaults.ambient_sky;
  out.ambient_ground = defaults.ambient_ground;
  out.clear_color = defaults.clear_color;
  if (const RenderSettings* settings = RenderSettings::current(world)) settings->apply(out);

  const Camera* camera = Camera::main(world);
  if (!camera) {
    out.camera = defaults.camera;
    out.light_bake.reset();
    return;
  }
  out.camera = camera->render_camera();
  collect_lights(world, out);
  attach_light_bake(world, out);
  collect_meshes(world, out);
  collect_batches(world, out);
}

}  // namespace ny
