/*
 * Draws a frame's 3D items: culls and sorts them into lists, picks the lights, renders up to two
 * spot shadow maps, then shades opaque items and after them the blended ones. The number of shadow
 * maps and the surface detail setting choose one of several shader variants, compiled when first
 * needed. Meshes and textures are uploaded on first use and cached by the address of their source.
 * Some GL state is mirrored in members to skip repeated calls, so code that changes that state
 * must update or reset its mirror. init() must succeed before draw().
 */
#include "platform/render/gl_scene_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/rgba_image.h"
#include "platform/render/shader_sources.h"

namespace ny {

namespace {

// Side of each square shadow map in texels; the depth texture and the viewport of the shadow pass
// must both use it.
constexpr int kShadowSize = 1024;
static_assert(kMaxShadowMaps == 2, "the shader and the texture units are written for two maps");
constexpr int kMaxItemLights = 16;  // as in the fragment shader

// A plain 2.2 power, close to the sRGB curve: 0.5 becomes about 0.218. Negative channels are cut
// to 0 first, as their power would be NaN.
glm::vec3 to_linear(glm::vec3 c) { return glm::pow(glm::max(c, glm::vec3(0.f)), glm::vec3(2.2f)); }

// Normalises `v`, or gives `fallback` for a vector that is nearly zero, infinite or NaN (a NaN
// length fails the comparison), so that no NaN direction reaches a matrix or the shader.
glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 1e-6f && std::isfinite(length) ? v / length : fallback;
}

// A vertex array over a new vertex and index buffer holding the mesh, in the one layout every
// program reads (position, normal and uv at locations 0, 1 and 2). The array is left bound.
void upload_mesh(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                 unsigned& vao, unsigned& vertex_buffer, unsigned& index_buffer) {
  glGenVertexArrays(1, &vao);
  // Bound before the buffers, since a vertex array records the index buffer bound while it is
  // current.
  glBindVertexArray(vao);
  glGenBuffers(1, &vertex_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
               vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &index_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // This call also records the buffer now at GL_ARRAY_BUFFER as the attribute's source, so the
  // vertex buffer must still be bound here.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
}

}  // namespace

// Frees the GL objects held here, so the context must still be current. Names of 0 stand for
// objects that were not made.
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
  // Textures that could not be read share the checker, so it is skipped here and deleted once
  // below. A normal map that failed has id 0, which glDeleteTextures ignores.
  for (const auto& [key, t] : textures_)
    if (t.id != checker_) glDeleteTextures(1, &t.id);
  if (checker_) glDeleteTextures(1, &checker_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vertex_buffer_) glDeleteBuffers(1, &vertex_buffer_);
  if (index_buffer_) glDeleteBuffers(1, &index_buffer_);
}

// A variant is built the first time a frame needs it: a "low" picture needs one of them, and
// each costs the driver megabytes.
bool GlScenePass::build_variant(std::size_t variant, std::string& error) {
  // Variants 0 to 2 have that many shadow maps and no surface detail, 3 to 5 the same with detail.
  // Variant 4 gives 4 % 3 = 1 map, and 4 > 2 turns detail on.
  const int maps = static_cast<int>(variant % (kMaxShadowMaps + 1));
  const bool detail = variant > kMaxShadowMaps;
  // The defines must come before the shader text that tests them. build() puts its version line
  // ahead of both, as GLSL wants #version first.
  const std::string fragment = "#define SHADOWS " + std::to_string(maps) + "\n#define DETAIL " +
                               (detail ? "1" : "0") + "\n" + shaders::kSceneFrag;
  GlProgram& program = programs_[variant];
  const std::string title =
      "scene, " + std::to_string(maps) + " shadow maps" + (detail ? ", with surface detail" : "");
  if (!program.build(title.c_str(), shaders::kSceneVert, fragment.c_str(), error)) return false;
  const auto at = [&](const char* name) { return program.uniform(name); };
  // Filled by position: the order here must match the order of the fields in Uniforms. Names this
  // variant does not use come back as -1, and GL ignores writes to them.
  uniforms_[variant] = {at("u_view_projection"),
                        at("u_model"),
                        at("u_normal_matrix"),
                        at("u_camera_position"),
                        at("u_color"),
                        at("u_emission"),
                        at("u_specular"),
                        at("u_shininess"),
                        at("u_double_sided"),
                        at("u_ambient_sky"),
                        at("u_ambient_ground"),
                        at("u_directional_count"),
                        at("u_directional_to_light"),
                        at("u_directional_color"),
                        at("u_local_count"),
                        at("u_local_position"),
                        at("u_local_direction"),
                        at("u_local_color"),
                        at("u_fog_mode"),
                        at("u_fog_color"),
                        at("u_fog"),
                        at("u_item_light_count"),
                        at("u_item_lights"),
                        at("u_uv_mode"),
                        at("u_tile"),
                        at("u_texture"),
                        at("u_has_texture"),
                        at("u_shadow_light"),
                        at("u_item_shadowed"),
                        at("u_shadow_matrix"),
                        at("u_shadow_map"),
                        at("u_vignette"),
                        at("u_viewport"),
                        at("u_brightness"),
                        at("u_normal_map"),
                        at("u_has_normal_map"),
                        at("u_normal_scale")};
  const Uniforms& u = uniforms_[variant];
  // glUniform calls write to the program in use, so it is made current before its samplers are
  // set.
  program.use();
  glUniform1i(u.texture, 0);
  // Unit 0 holds the colour texture and unit 2 the normal map, which leaves 1 and 3 for shadows.
  // Samplers keep their units with the program, so they are set once; draw() must bind to the same
  // ones.
  const GLint shadow_units[kMaxShadowMaps] = {1, 3};
  if (maps > 0) glUniform1iv(u.shadow_map, maps, shadow_units);
  glUniform1i(u.normal_map, 2);
  glUniform1i(u.uv_mode, 1);
  return true;
}

// Points program_ and u_ at the variant, compiling it if this is its first use. When it does not
// build, variant 0 from init() takes its place and false tells the caller to give up shadows and
// detail.
bool GlScenePass::use_variant(std::size_t variant) {
  if (programs_[variant].id() == 0 && !failed_[variant]) {
    std::string error;
    if (!build_variant(variant, error)) {
      // Remembered, so that a broken variant is compiled and logged once and not again in each
      // frame.
      failed_[variant] = true;
      log_error("render: " + error + "; drawing without shadows and surface detail");
    }
  }
  const bool built = !failed_[variant];
  if (!built) variant = 0;
  program_ = &programs_[variant];
  u_ = &uniforms_[variant];
  return built;
}

// The shadow maps are made the first time a frame asks for shadows: a "low" picture never does.
bool GlScenePass::make_shadow_maps() {
  // The first framebuffer stands for the whole set. If a later one failed, the flag still makes
  // this return false.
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
    // A lookup now compares a depth with the stored one and returns how far it passes, not the
    // depth itself; with linear filtering the result may blend neighbouring comparisons.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    GLint previous = 0;
    // This runs in the middle of a frame, with the scene's target bound, so that binding is put
    // back before going on.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment; desktop GL may call the framebuffer incomplete unless its
    // draw and read buffers are none.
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

// Builds what a frame may need at once: the plain scene variant, the two depth programs, the
// checker and the built-in meshes. Variant 0 has to succeed here because use_variant falls back on
// it.
bool GlScenePass::init(std::string& error) {
  if (!build_variant(0, error)) return false;
  if (!prepass_program_.build("depth pre-pass", shaders::kPrepassVert, shaders::kDepthFrag, error))
    return false;
  prepass_view_projection_ = prepass_program_.uniform("u_view_projection");
  prepass_model_ = prepass_program_.uniform("u_model");
  if (!depth_program_.build("shadow depth", shaders::kShadowDepthVert, shaders::kDepthFrag, error))
    return false;
  u_light_model_ = depth_program_.uniform("u_light_model");
  checker_ = make_checker();

  // Every built-in mesh in one vertex and one index buffer, drawn by offset. The indices count
  // from the start of the whole buffer: OpenGL ES has no base vertex to add at draw time.
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  for (int k = 0; k < kMeshKindCount; ++k) {
    const MeshData mesh = build_mesh(static_cast<MeshKind>(k));
    // Taken before this mesh's indices are appended, so the current size is the position of its
    // first one.
    meshes_[static_cast<std::size_t>(k)] = {static_cast<int>(indices.size()),
                                            static_cast<int>(mesh.indices.size())};
    // Moves the mesh's indices to its place in the shared buffer: with 24 vertices already there,
    // its index 2 is stored as 26.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (std::uint32_t i : mesh.indices) indices.push_back(base + i);
  }
  upload_mesh(vertices, indices, vao_, vertex_buffer_, index_buffer_);
  // Unbound, so that a later index buffer binding does not end up in this vertex array.
  glBindVertexArray(0);
  return true;
}

namespace {

// `data`: the picture holds numbers (a normal map), not colours, and is not made linear.
// The next smaller level of a mip chain: each texel the mean of the (up to) four under it, a
// colour's in linear light as the driver would make it. Made here because a software renderer
// makes mip chains slowly (most of a scene's first frame went to it).
std::vector<std::uint8_t> half_size(const std::uint8_t* src, int w, int h, bool colour, int& nw,
                                    int& nh) {
  // The sRGB decoding of each byte value, worked out on the first call and kept, so that no texel
  // needs a pow to be read.
  static const std::array<float, 256> linear = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const float c = static_cast<float>(i) / 255.f;
      t[static_cast<std::size_t>(i)] =
          c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return t;
  }();
  // The inverse of the table: linear light back to an sRGB byte, with 0.5 added to round to
  // nearest.
  const auto encode = [](float l) {
    const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::clamp(c * 255.f + 0.5f, 0.f, 255.f));
  };
  // A side is halved rounding down but stays at least 1. At an odd width of 5 the new width is 2,
  // made from columns 0 to 3, and the last column is not read.
  nw = std::max(1, w / 2);
  nh = std::max(1, h / 2);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      // The limits matter for a side of 1, where both samples are the same texel; otherwise 2 * x
      // + 1 is still inside.
      const int xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
      const int ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) +
                              static_cast<std::size_t>(x)) *
                             4];
      for (int c = 0; c < 4; ++c) {
        float sum = 0.f;
        for (int yy : ys)
          for (int xx : xs) {
            const std::uint8_t v = src[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(xx)) *
                                           4 +
                                       static_cast<std::size_t>(c)];
            // Alpha and data are averaged as plain numbers, colours as light. Two texels at 0 and
            // two at 255 give 188 as a colour but 128 as data.
            sum += colour && c < 3 ? linear[v] : static_cast<float>(v);
          }
        // NOLINTBEGIN(bugprone-incorrect-roundings): sums of pixel values, never negative
        o[c] =
            colour && c < 3 ? encode(sum * 0.25f) : static_cast<std::uint8_t>(sum * 0.25f + 0.5f);
        // NOLINTEND(bugprone-incorrect-roundings)
      }
    }
  return out;
}

// Makes a repeating texture, leaving none bound on the active unit. Colours are stored as sRGB, so
// that sampling gives linear values; `data` is stored as it is. `smooth` adds a full mip chain,
// otherwise texels stay hard squares.
unsigned upload_texture(int width, int height, const std::uint8_t* rgba, bool smooth,
                        bool data = false) {
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, data ? GL_RGBA8 : GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (smooth) {
    std::vector<std::uint8_t> above, below;
    const std::uint8_t* from = rgba;
    // Goes on until both sides are 1, as a mipmapped filter needs the full chain: 8 by 2 is
    // followed by 4 by 1, 2 by 1 and 1 by 1. A 1 by 1 picture skips the loop.
    for (int w = width, h = height, level = 1; w > 1 || h > 1; ++level) {
      int nw = 0, nh = 0;
      below = half_size(from, w, h, !data, nw, nh);
      glTexImage2D(GL_TEXTURE_2D, level, data ? GL_RGBA8 : GL_SRGB8_ALPHA8, nw, nh, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, below.data());
      // `from` must point into a vector the next round does not overwrite: the new level moves to
      // `above`, and `below` is free for the result.
      above.swap(below);
      from = above.data();
      w = nw;
      h = nh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

}  // namespace

// Returns the GL copy of a mesh, uploading it on first sight and again when its revision differs.
// The key is the address of the data, so equal meshes in two objects get buffers of their own.
// bound_vao_ is bound again after any upload.
const GlScenePass::CustomMesh& GlScenePass::custom_mesh(
    const std::shared_ptr<const MeshData>& data) {
  auto it = custom_.find(data.get());
  if (it != custom_.end()) {
    CustomMesh& m = it->second;
    // The contents are not compared: whoever edits a mesh must change its revision, or the old
    // triangles go on being drawn.
    if (m.revision != data->revision) {
      // A mesh that changes every frame (particles): its buffers refilled.
      glBindBuffer(GL_ARRAY_BUFFER, m.vertex_buffer);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data->vertices.size() * sizeof(MeshVertex)),
                   data->vertices.data(), GL_STREAM_DRAW);
      // The index buffer binding belongs to the current vertex array. Without this bind, the
      // refill would put this mesh's index buffer into whichever array was bound.
      glBindVertexArray(m.vao);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.index_buffer);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                   data->indices.data(), GL_STREAM_DRAW);
      // draw_item skips binds by looking at bound_vao_, so GL has to agree with it again here.
      glBindVertexArray(bound_vao_);
      m.index_count = static_cast<int>(data->indices.size());
      m.revision = data->revision;
    }
    return m;
  }
  CustomMesh m;
  m.data = data;
  m.index_count = static_cast<int>(data->indices.size());
  m.revision = data->revision;
  upload_mesh(data->vertices, data->indices, m.vao, m.vertex_buffer, m.index_buffer);
  glBindVertexArray(bound_vao_);
  return custom_.emplace(data.get(), m).first->second;
}

unsigned GlScenePass::make_checker() {
  // Magenta and black squares: plainly a texture that is not there.
  constexpr int kSize = 8;
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Each square is two texels wide: (0, 0) is on, (2, 0) gives 1 % 2 and is off, (2, 2) is on
      // again.
      const bool on = ((x / 2) + (y / 2)) % 2 == 0;
      std::uint8_t* p = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
      p[0] = on ? 255 : 0;
      p[1] = 0;
      p[2] = on ? 255 : 0;
      p[3] = 255;
    }
  return upload_texture(kSize, kSize, px.data(), false);
}

// Gives the texture for a source, reading its PNG the first time. Failures are cached as well, so
// a bad file is read and logged once. A failed colour picture yields the checker, a failed normal
// map 0, which draw_item takes as having none.
unsigned GlScenePass::texture_of(const TextureSourcePtr& source, bool relief) {
  const auto it = textures_.find(source.get());
  if (it != textures_.end()) return it->second.id;
  RgbaImage image;
  std::string why;
  unsigned id = relief ? 0 : checker_;
  if (read_png(source->path, image, why) && image.width > 0 && image.height > 0) {
    id = upload_texture(image.width, image.height, image.pixels.data(), true, relief);
  } else if (relief) {
    log_error("normal map \"" + source->name + "\": " + why + "; the surface is lit flat");
  } else {
    log_error("texture \"" + source->name + "\": " + why + "; showing a checker instead");
  }
  textures_[source.get()] = {source, id};
  return id;
}

// Loads the pictures and custom meshes of the frame's items without culling, so those out of view
// are ready too. Normal maps are read only with surface detail on, as draw_item does.
void GlScenePass::upload_all(const RenderFrame& frame) {
  const unsigned vao = bound_vao_;
  for (const DrawItem& item : frame.items) {
    if (item.material.texture) texture_of(item.material.texture);
    if (frame.surface_detail && item.material.normal_map)
      texture_of(item.material.normal_map, true);
    if (item.custom) custom_mesh(item.custom);
  }
  glBindVertexArray(0);
  bound_vao_ = vao;
}

// Packs the chosen lights into the uniforms of the program in use, so use_variant and
// program_->use() must come first. It also fills local_reach_ and local_count_, which draw_item
// reads for each item.
void GlScenePass::upload_lights(const RenderFrame& frame) {
  glm::vec3 to_light[kMaxDirectionalLights];
  glm::vec3 dir_color[kMaxDirectionalLights];
  int dir_count = 0;
  for (std::uint32_t index : lights_.directional) {
    const RenderLight& light = frame.lights[index];
    // The shader gets the direction towards the light: one shining straight down, (0, -1, 0), is
    // sent as (0, 1, 0). A light with no usable direction shines down.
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
    // The inverse of the range travels in w: for a range of 10 it is 0.1, so distance times w
    // reaches 1 at the edge.
    position[local_count] = glm::vec4(light.position, 1.f / light.range);
    // No cosine is as low as -2, so a light that is not a spot keeps each direction inside its
    // cone.
    float cos_edge = -2.f, cos_full = -2.f;
    if (light.kind == LightKind::Spot) {
      const float half = glm::radians(std::clamp(light.spot_angle_deg, 1.f, 179.f)) * 0.5f;
      const float softness = std::clamp(light.spot_softness, 0.f, 1.f);
      cos_edge = std::cos(half);
      // Cosines fall as angles grow, so full light begins at the larger one. A 60 degree spot with
      // softness 0.5 has its edge at cos 30 = 0.866 and full light from cos 15 = 0.966. The small
      // margin keeps the two apart when softness is 0.
      cos_full = std::max(std::cos(half * (1.f - softness)), cos_edge + 1e-4f);
    }
    direction[local_count] = glm::vec4(unit_or(light.direction, {0.f, 0.f, -1.f}), cos_edge);
    color[local_count] = glm::vec4(to_linear(light.color) * light.intensity, cos_full);
    // Stored under the index the shader knows the light by, so draw_item can send the positions it
    // finds here as they are.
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

// Maps depths to the front 0.02 of the range for the view model and to the rest for the world,
// where a depth of 0.5 lands at 0.51. depth_slice_ holds the current choice; draw() sets it to -1,
// which makes the first item set the range.
void GlScenePass::set_depth_slice(bool view_model) {
  const int want = view_model ? 1 : 0;
  if (want == depth_slice_) return;
  depth_slice_ = want;
  if (view_model)
    gl::depth_range(0.f, static_cast<float>(kViewModelDepth));
  else
    gl::depth_range(static_cast<float>(kViewModelDepth), 1.f);
}

// Shades one item with the current variant, from opaque and blended lists alike. Cull mode,
// textures, vertex array and uv mode are compared with their mirrors first, and GL is called only
// for a change. draw() must have reset the mirrors and uploaded the lights.
void GlScenePass::draw_item(const DrawItem& item, RenderStats& stats) {
  set_depth_slice(item.view_model);
  const RenderMaterial& m = item.material;
  const int cull = m.double_sided ? 0 : 1;
  if (cull != cull_state_) {
    if (cull) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    cull_state_ = cull;
  }
  // Normals need the inverse transpose to stay square to a surface under uneven scaling: where a
  // model is stretched by 2 along x, the x of its normals is halved.
  const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(item.model));
  glUniformMatrix4fv(u_->model, 1, GL_FALSE, glm::value_ptr(item.model));
  glUniformMatrix3fv(u_->normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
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
    bound_texture_ = texture;
  }
  glUniform1i(u_->has_texture, texture ? 1 : 0);
  // A tile of zero, below zero or NaN counts as 1.
  if (texture) glUniform1f(u_->tile, m.tile > 0.f ? m.tile : 1.f);
  // detail_ is false when the detailed variant did not build, so its normal maps are not even
  // loaded then.
  if (detail_) {
    const unsigned relief = m.normal_map ? texture_of(m.normal_map, true) : 0;
    if (relief != bound_normal_map_) {
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, relief);
      // Unit 0 is left active after each detour, which the unbinding at the end of draw() counts
      // on.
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
  const auto [centre, radius] = item_bounds(item);
  std::array<int, kMaxItemLights> own{};
  int own_count = 0;
  int shadowed = 0;  // bit k: shadow map k's light, lit with its shadow after the item's list
  for (int i = 0; i < local_count_ && own_count < kMaxItemLights; ++i) {
    // The bounding sphere may be met where the item itself is not, which costs a list entry but no
    // light that should be there.
    if (!local_reach_[static_cast<std::size_t>(i)].meets_sphere(centre, radius)) continue;
    // Looks for a shadow map that belongs to light i. With shadowed_ holding 4 and 0, an item
    // reached by lights 0, 2 and 4 gets both bits set, so `shadowed` is 3 and its own list holds
    // just light 2.
    int map = 0;
    while (map < shadow_count_ && shadowed_[static_cast<std::size_t>(map)] != i) ++map;
    if (map < shadow_count_)
      shadowed |= 1 << map;
    else
      own[static_cast<std::size_t>(own_count++)] = i;
  }
  // Sent for each item while there are shadow maps, even as 0, because the uniform still holds the
  // previous item's bits.
  if (shadow_count_ > 0) glUniform1i(u_->item_shadowed, shadowed);
  glUniform1i(u_->item_light_count, own_count);
  if (own_count > 0) glUniform1iv(u_->item_lights, own_count, own.data());
  if (item.custom) {
    const CustomMesh& mesh = custom_mesh(item.custom);
    if (bound_vao_ != mesh.vao) {
      glBindVertexArray(mesh.vao);
      bound_vao_ = mesh.vao;
    }
    // Custom meshes are drawn with uv mode 0 and built-in shapes with 1, so the uniform changes
    // only where the two kinds meet.
    if (uv_mode_ != 0) {
      glUniform1i(u_->uv_mode, 0);
      uv_mode_ = 0;
    }
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
    ++stats.draw_calls;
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
  ++stats.draw_calls;
}

// The item's triangles alone, for the shadow map's depths; `vao` is the one bound.
void GlScenePass::draw_shape(const DrawItem& item, unsigned& vao) {
  // Binds through the caller's `vao` and leaves bound_vao_ alone, so the caller must bring that
  // mirror and GL back together before draw_item runs.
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
  // The offset is in bytes from the start of the bound index buffer: a first index of 36 becomes
  // 144. The shared vertex array must be bound.
  glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(mesh.first_index) *
                                               sizeof(std::uint32_t)));
}

// The shadow-casting spot lights that matter most to the camera (a carried flashlight first,
// then by how near their reach comes and how bright they are), up to the maps there are: their
// indices among the uploaded local lights into shadowed_, their depths into the maps.
int GlScenePass::draw_shadow_maps(const RenderFrame& frame,
                                  std::array<glm::mat4, kMaxShadowMaps>& matrices) {
  // On the stack: this runs every frame.
  std::array<std::pair<LightRank, int>, kMaxLocalLights> casters;
  std::size_t found = 0;
  // k counts among the uploaded local lights and lights_.local turns it into an index into
  // frame.lights. It is k that is kept, since the shader and draw_item count lights that way.
  for (int k = 0; k < local_count_; ++k) {
    const RenderLight& light = frame.lights[lights_.local[static_cast<std::size_t>(k)]];
    if (light.kind == LightKind::Spot && light.shadows)
      casters[found++] = {rank_light(light, frame.camera.position), k};
  }
  const auto end = casters.begin() + static_cast<std::ptrdiff_t>(found);
  // Equal ranks keep the lights' order (a stable sort would take a buffer from the heap).
  std::sort(casters.begin(), end, [](const auto& a, const auto& b) {
    if (ranks_before(a.first, b.first)) return true;
    // Reached when the first does not rank higher: if the second does not either, the lower index
    // wins, so equal lights do not swap maps between frames.
    return !ranks_before(b.first, a.first) && a.second < b.second;
  });
  int count = 0;
  // Stops at the number of maps; casters further down the order still light the scene, without a
  // shadow. The count returned picks the shader variant.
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
  // The fallback is the one upload_lights uses, so the map looks the same way as the light's cone.
  const glm::vec3 dir = unit_or(light.direction, {0.f, 0.f, -1.f});
  // lookAt breaks down when up and view direction are parallel, so a light pointing nearly
  // straight up or down takes the x axis as up.
  const glm::vec3 up = std::fabs(dir.y) > 0.95f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::mat4 view = glm::lookAt(light.position, light.position + dir, up);
  // Four degrees wider than the cone, so its edge does not fall on the border of the map: 60
  // becomes 64. The limit of 170 keeps clear of 180, where a perspective has no finite width.
  const float fov = glm::radians(std::clamp(light.spot_angle_deg + 4.f, 2.f, 170.f));
  // The far plane is held at 0.2 or more, beyond the near plane at 0.1, so that a tiny range still
  // gives a valid projection.
  const glm::mat4 projection = glm::perspective(fov, 1.f, 0.1f, std::max(light.range, 0.2f));
  light_matrix = projection * view;
  // Items are culled against the light's own view, not the camera's: something off screen may
  // still cast a shadow into the picture.
  const Frustum reach = Frustum::from_matrix(light_matrix);

  // The scene's target and viewport are read back and restored at the end, because the scene is
  // drawn next and expects both.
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
  // Pushes the stored depths a little away from the light, more on steep faces, so that lit
  // surfaces do not shadow themselves in stripes.
  glPolygonOffset(1.5f, 2.f);
  depth_program_.use();
  // 0 is no mesh's vertex array, so the first item drawn binds its own.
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

// Writes the depths of the opaque items with colour writes off, so that draw() can then shade just
// the nearest surfaces. It sets the same depth slice and culling as draw_item, since a difference
// would leave holes or hide things.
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
  // draw_item writes its uniforms to the program in use, so the scene's program has to be current
  // again.
  program_->use();
  glBindVertexArray(vao_);
  bound_vao_ = vao_;
  // The loop above switched culling without the mirror; -1 makes the next draw_item set it afresh.
  cull_state_ = -1;
}

// Draws the scene into the framebuffer and viewport now bound. The order matters: lists and
// lights, shadow maps, program, light uniforms, opaque items, blended items. At the end the
// bindings and the depth, blend and cull switches are reset for the UI pass.
void GlScenePass::draw(const RenderFrame& frame, float aspect, RenderStats& stats) {
  const glm::mat4 view = camera_view_matrix(frame.camera);
  const glm::mat4 view_projection = camera_projection_matrix(frame.camera, aspect) * view;
  const Frustum frustum = Frustum::from_matrix(view_projection);
  build_draw_lists(frame, view, frustum, lists_);
  select_lights(frame, frustum, lights_);
  stats.opaque_drawn = static_cast<int>(lists_.opaque.size());
  stats.transparent_drawn = static_cast<int>(lists_.transparent.size());
  stats.culled = lists_.culled;
  stats.lights_used = static_cast<int>(lights_.directional.size() + lights_.local.size());
  stats.lights_dropped = lights_.dropped;
  // The stats are already filled in by now, and GL has not been touched.
  if (lists_.opaque.empty() && lists_.transparent.empty()) return;

  // The shadow maps first: how many the frame has picks the program the lights go to.
  local_count_ = static_cast<int>(std::min<std::size_t>(lights_.local.size(), kMaxLocalLights));
  std::array<glm::mat4, kMaxShadowMaps> shadow_matrix{};
  shadow_count_ = frame.shadows && make_shadow_maps() ? draw_shadow_maps(frame, shadow_matrix) : 0;
  // Two maps with surface detail give 2 + 3 = 5, the numbering build_variant takes apart again.
  const std::size_t variant =
      static_cast<std::size_t>(shadow_count_) + (frame.surface_detail ? kMaxShadowMaps + 1 : 0);
  const bool built = use_variant(variant);
  // The fallback program has no shadow maps. With the count at 0, draw_item puts the casters in
  // the ordinary light lists, so they still light the scene.
  if (!built) shadow_count_ = 0;
  detail_ = frame.surface_detail && built;
  // No texture is bound under this value, so the first item sets its normal map whatever the last
  // frame left.
  bound_normal_map_ = ~0u;
  program_->use();
  upload_lights(frame);
  if (shadow_count_ > 0) {
    glUniform1iv(u_->shadow_light, shadow_count_, shadowed_.data());
    glUniformMatrix4fv(u_->shadow_matrix, shadow_count_, GL_FALSE,
                       glm::value_ptr(shadow_matrix[0]));
    for (int k = 0; k < shadow_count_; ++k) {
      // The units must be those build_variant gave the samplers: 1 for the first map, 3 for the
      // second.
      glActiveTexture(static_cast<GLenum>(k == 0 ? GL_TEXTURE1 : GL_TEXTURE3));
      glBindTexture(GL_TEXTURE_2D, shadow_texture_[static_cast<std::size_t>(k)]);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  glBindVertexArray(vao_);
  glUniformMatrix4fv(u_->view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
  glUniform3fv(u_->camera_position, 1, glm::value_ptr(frame.camera.position));
  const glm::vec3 sky = to_linear(frame.ambient_sky), ground = to_linear(frame.ambient_ground);
  glUniform3fv(u_->ambient_sky, 1, glm::value_ptr(sky));
  glUniform3fv(u_->ambient_ground, 1, glm::value_ptr(ground));
  const glm::vec3 fog_color = to_linear(frame.fog.color);
  glUniform1i(u_->fog_mode, static_cast<int>(frame.fog.mode));
  glUniform3fv(u_->fog_color, 1, glm::value_ptr(fog_color));
  glUniform3f(u_->fog, frame.fog.start, frame.fog.end, std::max(frame.fog.density, 0.f));
  GLint drawn[4] = {0, 0, 1, 1};
  // The viewport in force, not frame.viewport_size: the target is prepared with a scene scale, so
  // the two may differ. The shadow pass has put it back by now.
  glGetIntegerv(GL_VIEWPORT, drawn);
  glUniform4fv(u_->vignette, 1, glm::value_ptr(frame.vignette));
  glUniform1f(u_->brightness, std::isfinite(frame.brightness) ? frame.brightness : 1.f);
  glUniform2f(u_->viewport, float(std::max(drawn[2], 1)), float(std::max(drawn[3], 1)));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Here and below the mirrors get values no item asks for, because other passes change GL's state
  // between two scene draws. bound_vao_ is the exception: that array was bound above.
  depth_slice_ = -1;
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  cull_state_ = -1;
  bound_texture_ = ~0u;
  bound_vao_ = vao_;
  uv_mode_ = -1;
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (frame.depth_prepass) {
    draw_depth_prepass(frame, view_projection);
    // Only the surface the pre-pass found nearest is shaded.
    glDepthFunc(GL_LEQUAL);
    // The depths are final after the pre-pass, so shading only tests against them.
    glDepthMask(GL_FALSE);
  }
  for (std::uint32_t index : lists_.opaque) draw_item(frame.items[index], stats);
  glDepthFunc(GL_LESS);

  // Blended items read the depth of the opaque ones but leave it alone, so that one glass pane
  // does not hide another behind it.
  glEnable(GL_BLEND);
  // Alpha is blended apart from colour so that it adds up as coverage: 0.5 over 0.5 gives 0.75,
  // and over an opaque 1 it stays 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (std::uint32_t index : lists_.transparent) draw_item(frame.items[index], stats);
  // warm_up() clears the target between its passes without setting the mask itself, and a clear
  // with depth writes off would keep the old depths.
  glDepthMask(GL_TRUE);
  // The whole range again, or what is drawn next would be squeezed into the slice of the last
  // item.
  gl::depth_range(0.f, 1.f);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (int k = 0; k < shadow_count_; ++k) {
    glActiveTexture(static_cast<GLenum>(k == 0 ? GL_TEXTURE1 : GL_TEXTURE3));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  // Both values mean that unit 2 has nothing to unbind: no item looked at normal maps, or the last
  // one had none.
  if (bound_normal_map_ != ~0u && bound_normal_map_ != 0) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  glBindVertexArray(0);
}

}  // namespace ny
