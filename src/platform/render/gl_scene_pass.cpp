// The scene pass's frame: the lights uploaded, the depth pre-pass, then the opaque and the
// blended items shaded, each with its material and its own list of lights.
#include "platform/render/gl_scene_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/render/frustum.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_scene_pass_math.h"

namespace ny {

namespace {

constexpr int kMaxItemLights = 16;  // as in the fragment shader

}  // namespace

using scene_pass::to_linear;
using scene_pass::unit_or;

GlScenePass::~GlScenePass() {
  for (unsigned fbo : shadow_fbo_)
    if (fbo) glDeleteFramebuffers(1, &fbo);
  for (unsigned texture : shadow_texture_)
    if (texture) glDeleteTextures(1, &texture);
  for (auto& [key, m] : custom_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertex_buffer);
    glDeleteBuffers(1, &m.index_buffer);
  }
  for (const auto& [key, t] : textures_)
    if (t.id != checker_) glDeleteTextures(1, &t.id);
  if (checker_) glDeleteTextures(1, &checker_);
  if (fast_sampler_) glDeleteSamplers(1, &fast_sampler_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertex_buffer_) glDeleteBuffers(1, &vertex_buffer_);
  if (index_buffer_) glDeleteBuffers(1, &index_buffer_);
  for (unsigned texture : bake_texture_)
    if (texture) glDeleteTextures(1, &texture);
}

bool GlScenePass::init(std::string& error) {
  if (!build_programs(error)) return false;
  checker_ = make_checker();
  make_fast_sampler();
  upload_builtin_meshes();
  return true;
}

void GlScenePass::upload_lights(const RenderFrame& frame) {
  glm::vec3 to_light[kMaxDirectionalLights];
  glm::vec3 dir_color[kMaxDirectionalLights];
  int dir_count = 0;
  for (std::uint32_t index : lights_.directional) {
    const RenderLight& light = frame.lights[index];
    to_light[dir_count] = -unit_or(light.direction, {0.f, -1.f, 0.f});
    dir_color[dir_count] = to_linear(light.color) * light.intensity;
    ++dir_count;
  }
  glm::vec4 position[kMaxLocalLights];
  glm::vec4 direction[kMaxLocalLights];
  glm::vec4 color[kMaxLocalLights];
  int local_count = 0;
  for (std::uint32_t index : lights_.local) {
    const RenderLight& light = frame.lights[index];
    position[local_count] = glm::vec4(light.position, 1.f / light.range);
    float cos_edge = -2.f, cos_full = -2.f;
    if (light.kind == LightKind::Spot) {
      const float half = glm::radians(std::clamp(light.spot_angle_deg, 1.f, 179.f)) * 0.5f;
      const float softness = std::clamp(light.spot_softness, 0.f, 1.f);
      cos_edge = std::cos(half);
      cos_full = std::max(std::cos(half * (1.f - softness)), cos_edge + 1e-4f);
    }
    direction[local_count] = glm::vec4(unit_or(light.direction, {0.f, 0.f, -1.f}), cos_edge);
    color[local_count] = glm::vec4(to_linear(light.color) * light.intensity, cos_full);
    local_reach_[static_cast<std::size_t>(local_count)] = LightReach::of(light);
    ++local_count;
  }
  local_count_ = local_count;
  glUniform1i(u_->directional_count, dir_count);
  if (dir_count > 0) {
    glUniform3fv(u_->directional_to_light, dir_count, glm::value_ptr(to_light[0]));
    glUniform3fv(u_->directional_color, dir_count, glm::value_ptr(dir_color[0]));
  }
  glUniform1i(u_->local_count, local_count);
  if (local_count > 0) {
    glUniform4fv(u_->local_position, local_count, glm::value_ptr(position[0]));
    glUniform4fv(u_->local_direction, local_count, glm::value_ptr(direction[0]));
    glUniform4fv(u_->local_color, local_count, glm::value_ptr(color[0]));
  }
}

// The view model's depth lies in the front slice of the depth buffer and the world's behind it:
// whatever the distances, a gun held against a wall is drawn over the wall, with no second
// pass and no change to the shaders.
constexpr double kViewModelDepth = 0.02;

void GlScenePass::set_depth_slice(bool view_model) {
  const int want = view_model ? 1 : 0;
  if (want == depth_slice_) return;
  depth_slice_ = want;
  if (view_model)
    gl::depth_range(0.f, static_cast<float>(kViewModelDepth));
  else
    gl::depth_range(static_cast<float>(kViewModelDepth), 1.f);
}

void GlScenePass::draw_item(const DrawItem& item, RenderStats& stats) {
  set_depth_slice(item.view_model);
  const int cull = item.material.double_sided ? 0 : 1;
  if (cull != cull_state_) {
    if (cull) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    cull_state_ = cull;
  }
  const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(item.model));
  glUniformMatrix4fv(u_->model, 1, GL_FALSE, glm::value_ptr(item.model));
  glUniformMatrix3fv(u_->normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
  set_material(item.material);
  set_item_lights(item);
  draw_item_mesh(item);
  ++stats.draw_calls;
}

void GlScenePass::set_material(const RenderMaterial& m) {
  // Made linear here, once an item, rather than in every pixel.
  const glm::vec3 base = to_linear(glm::vec3(m.color));
  glUniform4f(u_->color, base.x, base.y, base.z, m.color.w);
  const glm::vec3 glow = to_linear(m.emission);
  glUniform3fv(u_->emission, 1, glm::value_ptr(glow));
  glUniform1f(u_->specular, std::max(m.specular, 0.f));
  glUniform1f(u_->shininess, std::clamp(m.shininess, 1.f, 1024.f));
  glUniform1i(u_->double_sided, m.double_sided ? 1 : 0);
  const unsigned texture = m.texture ? texture_of(m.texture) : 0;
  if (texture != bound_texture_) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The checker has no mip chain: the sampler would leave it black.
    if (fast_filtering_) glBindSampler(0, texture != checker_ ? fast_sampler_ : 0);
    bound_texture_ = texture;
  }
  glUniform1i(u_->has_texture, texture ? 1 : 0);
  if (texture) glUniform1f(u_->tile, m.tile > 0.f ? m.tile : 1.f);
  if (!detail_) return;
  const unsigned relief = m.normal_map ? texture_of(m.normal_map, true) : 0;
  if (relief != bound_normal_map_) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, relief);
    glActiveTexture(GL_TEXTURE0);
    bound_normal_map_ = relief;
  }
  glUniform1i(u_->has_normal_map, relief ? 1 : 0);
  if (relief) {
    glUniform1f(u_->normal_scale, std::isfinite(m.normal_scale) ? m.normal_scale : 1.f);
    // A normal map laid on a built-in shape needs the shape's face coordinates too.
    if (!texture) glUniform1f(u_->tile, m.tile > 0.f ? m.tile : 1.f);
  }
}

// The lights whose reach (sphere, and a spot's cone) meets the item's bounding sphere. The
// brightest come first, so a crowded item keeps those.
void GlScenePass::set_item_lights(const DrawItem& item) {
  const auto [centre, radius] = item_bounds(item);
  std::array<int, kMaxItemLights> own{};
  int own_count = 0;
  int shadowed = 0;  // bit k: shadow map k's light, lit with its shadow after the item's list
  for (int i = 0; i < local_count_ && own_count < kMaxItemLights; ++i) {
    if (!local_reach_[static_cast<std::size_t>(i)].meets_sphere(centre, radius)) continue;
    int map = 0;
    while (map < shadow_count_ && shadowed_[static_cast<std::size_t>(map)] != i) ++map;
    if (map < shadow_count_)
      shadowed |= 1 << map;
    else
      own[static_cast<std::size_t>(own_count++)] = i;
  }
  if (shadow_count_ > 0) glUniform1i(u_->item_shadowed, shadowed);
  glUniform1i(u_->item_light_count, own_count);
  if (own_count > 0) glUniform1iv(u_->item_lights, own_count, own.data());
}

// A model part from its own buffers with its own coordinates, or a built-in shape from the
// shared ones with the picture laid on its faces.
void GlScenePass::draw_item_mesh(const DrawItem& item) {
  if (item.custom) {
    const CustomMesh& mesh = custom_mesh(item.custom);
    if (bound_vao_ != mesh.vao) {
      glBindVertexArray(mesh.vao);
      bound_vao_ = mesh.vao;
    }
    if (uv_mode_ != 0) {
      glUniform1i(u_->uv_mode, 0);
      uv_mode_ = 0;
    }
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
    return;
  }
  if (bound_vao_ != vao_) {
    glBindVertexArray(vao_);
    bound_vao_ = vao_;
  }
  if (uv_mode_ != 1) {
    glUniform1i(u_->uv_mode, 1);
    uv_mode_ = 1;
  }
  draw_builtin(item.mesh);
}

// The item's triangles alone, for the shadow map's depths; `vao` is the one bound.
void GlScenePass::draw_shape(const DrawItem& item, unsigned& vao) {
  if (item.custom) {
    const CustomMesh& mesh = custom_mesh(item.custom);
    if (vao != mesh.vao) glBindVertexArray(vao = mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
  } else if (static_cast<int>(item.mesh) < kMeshKindCount) {
    if (vao != vao_) glBindVertexArray(vao = vao_);
    draw_builtin(item.mesh);
  }
}

void GlScenePass::draw_builtin(MeshKind kind) const {
  const MeshRange& mesh = meshes_[static_cast<std::size_t>(kind)];
  glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(mesh.first_index) *
                                               sizeof(std::uint32_t)));
}

void GlScenePass::draw_depth_prepass(const RenderFrame& frame, const glm::mat4& view_projection) {
  prepass_program_.use();
  glUniformMatrix4fv(prepass_view_projection_, 1, GL_FALSE, glm::value_ptr(view_projection));
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  unsigned vao = 0;
  int cull = -1;
  for (std::uint32_t index : lists_.opaque) {
    const DrawItem& item = frame.items[index];
    set_depth_slice(item.view_model);
    // Faces the shading pass culls must not hide what lies behind them here either.
    const int want = item.material.double_sided ? 0 : 1;
    if (want != cull) {
      if (want)
        glEnable(GL_CULL_FACE);
      else
        glDisable(GL_CULL_FACE);
      cull = want;
    }
    glUniformMatrix4fv(prepass_model_, 1, GL_FALSE, glm::value_ptr(item.model));
    draw_shape(item, vao);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  program_->use();
  glBindVertexArray(vao_);
  bound_vao_ = vao_;
  cull_state_ = -1;
}

void GlScenePass::draw(const RenderFrame& frame, float aspect, RenderStats& stats) {
  const glm::mat4 view = camera_view_matrix(frame.camera);
  const glm::mat4 view_projection = camera_projection_matrix(frame.camera, aspect) * view;
  const Frustum frustum = Frustum::from_matrix(view_projection);
  build_draw_lists(frame, view, frustum, lists_);
  // The lamps come from the bake only when its textures and program are there to draw them.
  bake_in_use_ = frame.lamps_baked() && upload_light_bake(frame) &&
                 use_variant(variant_of(0, frame.surface_detail, true));
  select_lights(frame, frustum, lights_, bake_in_use_);
  stats.opaque_drawn = static_cast<int>(lists_.opaque.size());
  stats.transparent_drawn = static_cast<int>(lists_.transparent.size());
  stats.culled = lists_.culled;
  stats.lights_used = static_cast<int>(lights_.directional.size() + lights_.local.size());
  stats.lights_dropped = lights_.dropped;
  if (lists_.opaque.empty() && lists_.transparent.empty()) return;

  prepare_program(frame);
  set_frame_uniforms(frame, view_projection);
  reset_draw_state();
  if (frame.depth_prepass) {
    draw_depth_prepass(frame, view_projection);
    // Only the surface the pre-pass found nearest is shaded.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
  }
  for (std::uint32_t index : lists_.opaque) draw_item(frame.items[index], stats);
  glDepthFunc(GL_LESS);

  // Blended items read the depth of the opaque ones but leave it alone, so that one glass pane
  // does not hide another behind it.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (std::uint32_t index : lists_.transparent) draw_item(frame.items[index], stats);
  restore_state();
}

// The shadow maps first: how many the frame has picks the program the lights go to.
void GlScenePass::prepare_program(const RenderFrame& frame) {
  local_count_ = static_cast<int>(std::min<std::size_t>(lights_.local.size(), kMaxLocalLights));
  std::array<glm::mat4, kMaxShadowMaps> shadow_matrix{};
  shadow_count_ = frame.shadows && make_shadow_maps() ? draw_shadow_maps(frame, shadow_matrix) : 0;
  const std::size_t variant = variant_of(shadow_count_, frame.surface_detail, bake_in_use_);
  const bool built = use_variant(variant);
  if (!built) shadow_count_ = 0;
  detail_ = frame.surface_detail && built;
  bound_normal_map_ = ~0u;
  program_->use();
  upload_lights(frame);
  if (shadow_count_ > 0) {
    glUniform1iv(u_->shadow_light, shadow_count_, shadowed_.data());
    glUniformMatrix4fv(u_->shadow_matrix, shadow_count_, GL_FALSE,
                       glm::value_ptr(shadow_matrix[0]));
    for (int k = 0; k < shadow_count_; ++k) {
      glActiveTexture(static_cast<GLenum>(k == 0 ? GL_TEXTURE1 : GL_TEXTURE3));
      glBindTexture(GL_TEXTURE_2D, shadow_texture_[static_cast<std::size_t>(k)]);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  fast_filtering_ = frame.fast_filtering;
  bind_light_bake(bake_in_use_ && built);
}

// What every item of the frame shares: camera, ambient light, fog, the screen's edge.
void GlScenePass::set_frame_uniforms(const RenderFrame& frame, const glm::mat4& view_projection) {
  glBindVertexArray(vao_);
  glUniformMatrix4fv(u_->view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
  glUniform3fv(u_->camera_position, 1, glm::value_ptr(frame.camera.position));
  const glm::vec3 sky = to_linear(frame.ambient_sky), ground = to_linear(frame.ambient_ground);
  glUniform3fv(u_->ambient_sky, 1, glm::value_ptr(sky));
  glUniform3fv(u_->ambient_ground, 1, glm::value_ptr(ground));
  const glm::vec3 fog_color = to_linear(frame.fog.color);
  glUniform3fv(u_->fog_color, 1, glm::value_ptr(fog_color));
  const glm::vec4 fog = scene_pass::fog_terms(frame.fog);
  glUniform4fv(u_->fog, 1, glm::value_ptr(fog));
  GLint drawn[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, drawn);
  glUniform4fv(u_->vignette, 1, glm::value_ptr(frame.vignette));
  glUniform1f(u_->brightness, std::isfinite(frame.brightness) ? frame.brightness : 1.f);
  glUniform2f(u_->viewport, float(std::max(drawn[2], 1)), float(std::max(drawn[3], 1)));
}

// The GL state the items are drawn from, and the remembered state that skips repeats forgotten.
void GlScenePass::reset_draw_state() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  depth_slice_ = -1;
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  cull_state_ = -1;
  bound_texture_ = ~0u;
  bound_vao_ = vao_;
  uv_mode_ = -1;
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// The state the next pass expects: no depth test, blending or culling, nothing bound.
void GlScenePass::restore_state() {
  glDepthMask(GL_TRUE);
  gl::depth_range(0.f, 1.f);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (fast_filtering_) glBindSampler(0, 0);
  for (int k = 0; k < shadow_count_; ++k) {
    glActiveTexture(static_cast<GLenum>(k == 0 ? GL_TEXTURE1 : GL_TEXTURE3));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  bind_light_bake(false);
  if (bound_normal_map_ != ~0u && bound_normal_map_ != 0) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  glBindVertexArray(0);
}

}  // namespace ny
