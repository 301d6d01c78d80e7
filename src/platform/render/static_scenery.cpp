#include "platform/render/static_scenery.h"

#include <array>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <limits>
#include <map>
#include <string>
#include <tuple>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/level/registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"

namespace ny {

NY_REGISTER_COMPONENT(StaticScenery) { c.field("cell", &StaticScenery::cell); }

namespace {

// Does anything on this object make it move?
bool moves(const GameObject& o) {
  // Matched by class name: a new kind of component that moves its object must be added here, or
  // its shapes would stay where they were merged.
  for (const auto& c : o.components()) {
    const std::string_view n = c->class_name();
    if (n == "Rigidbody" || n == "Animator" || n == "TransformAnimation") return true;
  }
  return false;
}

// A blended part must be drawn far to near with the other blended items, so a model with one
// draws itself.
bool has_blended_part(const Model& model) {
  for (const ModelPart& part : model.parts)
    if (part.material.color.w < 1.f) return true;
  return false;
}

void collect(GameObject& o, std::vector<MeshRenderer*>& out) {
  // Returning here skips the whole subtree, so a still shape under a moving or inactive object is
  // left out too.
  if (!o.active_self() || moves(o)) return;
  if (auto* r = o.get_component<MeshRenderer>())
    if (r->enabled() && !r->has_own_material() &&
        (!r->model || (!r->shared_material && !has_blended_part(*r->model))))
      out.push_back(r);
  for (GameObject* child : o.children()) collect(*child, out);
}

// Materials that draw alike share a batch: the built-in shapes' by their shared material,
// model parts (each with its own copy) by what they hold.
struct MaterialKey {
  // Set for built-in shapes only, whose other fields stay at their defaults; model parts leave it
  // null and are told apart by the fields below.
  const Material* shared = nullptr;
  std::array<float, 11> values{};
  std::string texture, normal_map;
  bool double_sided = false;

  static MaterialKey of(const RenderMaterial& m) {
    MaterialKey k;
    // Two parts that differ only in something not listed in this key would merge and both take the
    // first one's look, so any new material property that shows must join it.
    k.values = {m.color.x,    m.color.y,  m.color.z,   m.color.w, m.emission.x,  m.emission.y,
                m.emission.z, m.specular, m.shininess, m.tile,    m.normal_scale};
    // Pictures compare by path, so separately loaded copies of one file still share a batch.
    k.texture = m.texture ? m.texture->path : std::string();
    k.normal_map = m.normal_map ? m.normal_map->path : std::string();
    k.double_sided = m.double_sided;
    return k;
  }
  bool operator<(const MaterialKey& o) const {
    return std::tie(shared, values, texture, normal_map, double_sided) <
           std::tie(o.shared, o.values, o.texture, o.normal_map, o.double_sided);
  }
};

// A shape's vertices into world space in the batch; `uv` gives each one's texture place.
template <class Uv>
void append_shape(StaticScenery::Batch& b, const MeshData& shape, const glm::mat4& m,
                  const Uv& uv) {
  const glm::mat3 normals = glm::inverseTranspose(glm::mat3(m));
  const std::uint32_t base = static_cast<std::uint32_t>(b.mesh->vertices.size());
  for (const MeshVertex& v : shape.vertices) {
    MeshVertex w;
    w.position = glm::vec3(m * glm::vec4(v.position, 1.f));
    const glm::vec3 n = normals * v.normal;
    const float len = glm::length(n);
    w.normal = len > 1e-8f ? n / len : glm::vec3(0, 1, 0);
    w.uv = uv(v);
    b.mesh->vertices.push_back(w);
  }
  for (std::uint32_t i : shape.indices) b.mesh->indices.push_back(base + i);
}

// The batch's bounding sphere, round its vertices' box.
void set_bounds(StaticScenery::Batch& b) {
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const MeshVertex& v : b.mesh->vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  b.centre = (lo + hi) * 0.5f;
  b.radius = glm::length(hi - lo) * 0.5f;
}

}  // namespace

void StaticScenery::first_run() { build(); }

void StaticScenery::on_enable() {
  LiveListed<StaticScenery>::on_enable();
  // Until the component has started, building is left to first_run; a later enable must build
  // again because on_disable released everything.
  if (has_started()) build();
}

void StaticScenery::on_disable() {
  release();
  LiveListed<StaticScenery>::on_disable();
}

void StaticScenery::release() {
  for (MeshRenderer* r : taken_) r->set_batched(false);
  taken_.clear();
  batches_.clear();
  merged_ = 0;
}

void StaticScenery::build() {
  release();
  std::vector<MeshRenderer*> found;
  for (GameObject* child : object().children()) collect(*child, found);
  static std::array<MeshData, kMeshKindCount> shapes;
  static bool made = false;
  if (!made) {
    for (int k = 0; k < kMeshKindCount; ++k)
      shapes[static_cast<std::size_t>(k)] = build_mesh(static_cast<MeshKind>(k));
    made = true;
  }
  // One batch per material and square of the ground.
  struct Key {
    MaterialKey material;
    int x, z;
    bool operator<(const Key& o) const {
      return std::tie(material, x, z) < std::tie(o.material, o.x, o.z);
    }
  };
  std::map<Key, std::size_t> index;
  const float side = cell > 1.f && std::isfinite(cell) ? cell : 24.f;
  const auto batch_for = [&](const MaterialKey& material, const RenderMaterial& look,
                             glm::vec3 at) -> Batch& {
    const Key key{material, int(std::floor(at.x / side)), int(std::floor(at.z / side))};
    auto [it, fresh] = index.try_emplace(key, batches_.size());
    if (fresh) {
      Batch b;
      b.mesh = std::make_shared<MeshData>();
      b.material = look;
      batches_.push_back(std::move(b));
    }
    return batches_[it->second];
  };
  for (MeshRenderer* r : found) {
    const glm::mat4 m = r->transform().world_matrix();
    const glm::vec3 at(m[3]);
    if (!std::isfinite(at.x) || !std::isfinite(at.z)) continue;
    if (r->model) {
      // Each part by its own material, with the picture where the model puts it; the batch's
      // square is the model's, so that one model stays in one piece.
      for (const ModelPart& part : r->model->parts) {
        if (!part.mesh) continue;
        Batch& b = batch_for(MaterialKey::of(part.material), part.material, at);
        append_shape(b, *part.mesh, m * part.transform, [](const MeshVertex& v) { return v.uv; });
      }
    } else {
      MaterialKey material;
      material.shared = r->shared_material.get();
      Batch& b = batch_for(material, r->render_material(), at);
      const MeshData& shape = shapes[static_cast<std::size_t>(r->mesh)];
      const glm::vec3 size(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                           glm::length(glm::vec3(m[2])));
      const float tile = b.material.tile;
      append_shape(b, shape, m,
                   [&](const MeshVertex& v) { return face_uv(v.position, v.normal, size, tile); });
    }
    r->set_batched(true);
    taken_.push_back(r);
    ++merged_;
  }
  for (Batch& b : batches_) set_bounds(b);
}

}  // namespace ny
