#include "platform/render/draw_lists.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/mesh_builder.h"

namespace ny {

namespace {

float largest_axis_scale(const glm::mat4& m) {
  const float sx = glm::dot(glm::vec3(m[0]), glm::vec3(m[0]));
  const float sy = glm::dot(glm::vec3(m[1]), glm::vec3(m[1]));
  const float sz = glm::dot(glm::vec3(m[2]), glm::vec3(m[2]));
  return std::sqrt(std::max({sx, sy, sz}));
}

bool valid_mesh(MeshKind kind) { return static_cast<int>(kind) < kMeshKindCount; }

// How far from the eye the fog has swallowed everything (within a step of 8-bit colour), when
// what lies behind is the fog's own colour: an item wholly beyond it would be drawn as the sky
// it hides, so it is not drawn. Infinite when there is no such distance.
float fog_limit(const RenderFrame& frame) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const glm::vec3 sky(frame.clear_color);
  if (glm::length(sky - frame.fog.color) > 1.f / 255.f) return kInf;
  // fog >= 0.996 leaves less than one step of colour from the item.
  constexpr float kTotal = 5.52f;  // -ln(0.004)
  switch (frame.fog.mode) {
    case FogMode::Linear:
      return frame.fog.end > frame.fog.start ? frame.fog.end : kInf;
    case FogMode::Exponential:
      return frame.fog.density > 0.f ? kTotal / frame.fog.density : kInf;
    case FogMode::ExponentialSquared:
      return frame.fog.density > 0.f ? std::sqrt(kTotal) / frame.fog.density : kInf;
    default:
      return kInf;
  }
}

}  // namespace

ItemBounds item_bounds(const DrawItem& item) {
  if (item.custom)
    return {glm::vec3(item.model * glm::vec4(item.bounds_centre, 1.f)),
            item.bounds_radius * largest_axis_scale(item.model)};
  return {glm::vec3(item.model[3]),
          mesh_bounding_radius(item.mesh) * largest_axis_scale(item.model)};
}

void build_draw_lists(const RenderFrame& frame, const glm::mat4& view, const Frustum& frustum,
                      DrawLists& out) {
  out.opaque.clear();
  out.transparent.clear();
  out.culled = 0;
  const float fogged = fog_limit(frame);
  // View-space depth of each item's centre; larger is farther.
  std::vector<float> depth(frame.items.size(), 0.f);
  for (std::uint32_t i = 0; i < frame.items.size(); ++i) {
    const DrawItem& item = frame.items[i];
    if (!item.custom && !valid_mesh(item.mesh)) {
      ++out.culled;
      continue;
    }
    const auto [centre, radius] = item_bounds(item);
    if (!frustum.intersects_sphere(centre, radius) ||
        glm::length(centre - frame.camera.position) - radius > fogged) {
      ++out.culled;
      continue;
    }
    depth[i] = -(view * glm::vec4(centre, 1.f)).z;
    if (item.material.color.w < 1.f) {
      out.transparent.push_back(i);
    } else {
      out.opaque.push_back(i);
    }
  }
  std::stable_sort(out.opaque.begin(), out.opaque.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return depth[a] < depth[b]; });
  std::stable_sort(out.transparent.begin(), out.transparent.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });
}

LightReach LightReach::of(const RenderLight& light) {
  LightReach r;
  r.position = light.position;
  r.range = std::max(light.range, 0.f);
  const float length = glm::length(light.direction);
  if (light.kind == LightKind::Spot && length > 1e-6f && std::isfinite(length)) {
    r.spot = true;
    r.axis = light.direction / length;
    const float half = glm::radians(std::clamp(light.spot_angle_deg, 1.f, 179.f)) * 0.5f;
    r.cos_half = std::cos(half);
    r.sin_half = std::sin(half);
  }
  return r;
}

bool LightReach::meets_sphere(glm::vec3 centre, float radius) const {
  const glm::vec3 v = centre - position;
  const float limit = range + radius;
  if (glm::dot(v, v) > limit * limit) return false;
  if (!spot || cos_half <= 0.f) return true;  // a cone wider than a half space: the sphere test
  // The sphere lies outside the cone when it is wholly behind the apex or wholly beyond the
  // cone's side (its centre's distance from the side, measured across, exceeds the radius).
  const float along = glm::dot(v, axis);
  if (along < -radius) return false;
  const float across = glm::length(v - along * axis);
  return across * cos_half - along * sin_half <= radius;
}

LightRank rank_light(const RenderLight& light, glm::vec3 eye) {
  LightRank rank;
  const glm::vec3 c = glm::max(light.color, glm::vec3(0.f));
  rank.brightness = std::max(light.intensity, 0.f) * std::max({c.x, c.y, c.z});
  if (light.kind == LightKind::Directional) return rank;  // everywhere at once
  rank.distance = glm::length(light.position - eye);
  rank.gap = std::max(0.f, rank.distance - std::max(light.range, 0.f));
  return rank;
}

bool ranks_before(const LightRank& a, const LightRank& b) {
  if (a.gap != b.gap) return a.gap < b.gap;
  if (a.brightness != b.brightness) return a.brightness > b.brightness;
  return a.distance < b.distance;
}

void select_lights(const RenderFrame& frame, const Frustum& frustum, LightSelection& out,
                   bool lamps_baked) {
  out.directional.clear();
  out.local.clear();
  out.dropped = 0;
  std::vector<LightRank> rank(frame.lights.size());
  for (std::uint32_t i = 0; i < frame.lights.size(); ++i) {
    const RenderLight& light = frame.lights[i];
    if (!(light.intensity > 0.f) || glm::dot(light.color, light.color) <= 0.f) continue;
    rank[i] = rank_light(light, frame.camera.position);
    if (light.kind == LightKind::Directional) {
      out.directional.push_back(i);
      continue;
    }
    if (light.kind != LightKind::Point && light.kind != LightKind::Spot) continue;
    if (light.baked && lamps_baked) continue;
    if (!(light.range > 0.f) || !frustum.intersects_sphere(light.position, light.range)) continue;
    out.local.push_back(i);
  }
  const auto by_rank = [&](std::uint32_t a, std::uint32_t b) {
    return ranks_before(rank[a], rank[b]);
  };
  if (out.directional.size() > static_cast<std::size_t>(kMaxDirectionalLights)) {
    std::stable_sort(out.directional.begin(), out.directional.end(), by_rank);
    out.dropped += static_cast<int>(out.directional.size()) - kMaxDirectionalLights;
    out.directional.resize(kMaxDirectionalLights);
  }
  if (out.local.size() > static_cast<std::size_t>(kMaxLocalLights)) {
    std::stable_sort(out.local.begin(), out.local.end(), by_rank);
    out.dropped += static_cast<int>(out.local.size()) - kMaxLocalLights;
    out.local.resize(kMaxLocalLights);
  }
}

}  // namespace ny
