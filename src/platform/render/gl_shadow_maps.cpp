// The shadow maps of the "high" picture: made on the first frame with shadows, then each frame
// the spot lights that matter most draw their depths into them.
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <utility>

#include "platform/core/log.h"
#include "platform/render/frustum.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_scene_pass.h"
#include "platform/render/gl_scene_pass_math.h"

namespace ny {

namespace {

constexpr int kShadowSize = 1024;
static_assert(kMaxShadowMaps == 2, "the shader and the texture units are written for two maps");

}  // namespace

using scene_pass::unit_or;

// The shadow maps are made the first time a frame asks for shadows: a "low" picture never does.
bool GlScenePass::make_shadow_maps() {
  if (shadow_fbo_[0] != 0 || shadow_maps_failed_) return !shadow_maps_failed_;
  for (int k = 0; k < kMaxShadowMaps; ++k) {
    unsigned& texture = shadow_texture_[static_cast<std::size_t>(k)];
    unsigned& fbo = shadow_fbo_[static_cast<std::size_t>(k)];
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);  // the type ES wants for 24 bits
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    const GLenum no_colour = GL_NONE;
    glDrawBuffers(1, &no_colour);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
      log_error("render: the shadow map's framebuffer is not complete; drawing without shadows");
      shadow_maps_failed_ = true;
      return false;
    }
  }
  return true;
}

// The shadow-casting spot lights that matter most to the camera (a carried flashlight first,
// then by how near their reach comes and how bright they are), up to the maps there are: their
// indices among the uploaded local lights into shadowed_, their depths into the maps.
int GlScenePass::draw_shadow_maps(const RenderFrame& frame,
                                  std::array<glm::mat4, kMaxShadowMaps>& matrices) {
  // On the stack: this runs every frame.
  std::array<std::pair<LightRank, int>, kMaxLocalLights> casters;
  std::size_t found = 0;
  for (int k = 0; k < local_count_; ++k) {
    const RenderLight& light = frame.lights[lights_.local[static_cast<std::size_t>(k)]];
    if (light.kind == LightKind::Spot && light.shadows)
      casters[found++] = {rank_light(light, frame.camera.position), k};
  }
  const auto end = casters.begin() + static_cast<std::ptrdiff_t>(found);
  // Equal ranks keep the lights' order (a stable sort would take a buffer from the heap).
  std::sort(casters.begin(), end, [](const auto& a, const auto& b) {
    if (ranks_before(a.first, b.first)) return true;
    return !ranks_before(b.first, a.first) && a.second < b.second;
  });
  int count = 0;
  for (auto it = casters.begin(); it != end && count < kMaxShadowMaps; ++it) {
    const int index = it->second;
    shadowed_[static_cast<std::size_t>(count)] = index;
    draw_shadow_map(frame, index, count, matrices[static_cast<std::size_t>(count)]);
    ++count;
  }
  return count;
}

// The depths seen from local light `chosen` into shadow map `map`.
void GlScenePass::draw_shadow_map(const RenderFrame& frame, int chosen, int map,
                                  glm::mat4& light_matrix) {
  const RenderLight& light = frame.lights[lights_.local[static_cast<std::size_t>(chosen)]];
  const glm::vec3 dir = unit_or(light.direction, {0.f, 0.f, -1.f});
  const glm::vec3 up = std::fabs(dir.y) > 0.95f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::mat4 view = glm::lookAt(light.position, light.position + dir, up);
  const float fov = glm::radians(std::clamp(light.spot_angle_deg + 4.f, 2.f, 170.f));
  const glm::mat4 projection = glm::perspective(fov, 1.f, 0.1f, std::max(light.range, 0.2f));
  light_matrix = projection * view;
  const Frustum reach = Frustum::from_matrix(light_matrix);

  GLint previous_fbo = 0;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_fbo);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_[static_cast<std::size_t>(map)]);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);  // both faces, so that thin walls and boards cast too
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  depth_program_.use();
  unsigned vao = 0;
  for (const DrawItem& item : frame.items) {
    if (item.material.color.w < 1.f) continue;  // glass and webs cast no shadow
    const auto [centre, radius] = item_bounds(item);
    if (!reach.intersects_sphere(centre, radius)) continue;
    const glm::mat4 m = light_matrix * item.model;
    glUniformMatrix4fv(u_light_model_, 1, GL_FALSE, glm::value_ptr(m));
    draw_shape(item, vao);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_fbo));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace ny
