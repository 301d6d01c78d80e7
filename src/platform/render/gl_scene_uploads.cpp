// What the scene pass keeps on the GPU: the built-in meshes in shared buffers, model parts in
// their own, and pictures with mip chains made here (a software renderer makes them slowly).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_scene_pass.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/rgba_image.h"

namespace ny {

namespace {

// A vertex array over a new vertex and index buffer holding the mesh, in the one layout every
// program reads (position, normal and uv at locations 0, 1 and 2). The array is left bound.
void upload_mesh(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                 unsigned& vao, unsigned& vertex_buffer, unsigned& index_buffer) {
  glGenVertexArrays(1, &vao);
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
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
}

// `data`: the picture holds numbers (a normal map), not colours, and is not made linear.
// The next smaller level of a mip chain: each texel the mean of the (up to) four under it, a
// colour's in linear light as the driver would make it. Made here because a software renderer
// makes mip chains slowly (most of a scene's first frame went to it).
std::vector<std::uint8_t> half_size(const std::uint8_t* src, int w, int h, bool colour, int& nw,
                                    int& nh) {
  static const std::array<float, 256> linear = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const float c = static_cast<float>(i) / 255.f;
      t[static_cast<std::size_t>(i)] =
          c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return t;
  }();
  const auto encode = [](float l) {
    const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::clamp(c * 255.f + 0.5f, 0.f, 255.f));
  };
  nw = std::max(1, w / 2);
  nh = std::max(1, h / 2);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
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
    for (int w = width, h = height, level = 1; w > 1 || h > 1; ++level) {
      int nw = 0, nh = 0;
      below = half_size(from, w, h, !data, nw, nh);
      glTexImage2D(GL_TEXTURE_2D, level, data ? GL_RGBA8 : GL_SRGB8_ALPHA8, nw, nh, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, below.data());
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

// Every built-in mesh in one vertex and one index buffer, drawn by offset. The indices count
// from the start of the whole buffer: OpenGL ES has no base vertex to add at draw time.
void GlScenePass::upload_builtin_meshes() {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  for (int k = 0; k < kMeshKindCount; ++k) {
    const MeshData mesh = build_mesh(static_cast<MeshKind>(k));
    meshes_[static_cast<std::size_t>(k)] = {static_cast<int>(indices.size()),
                                            static_cast<int>(mesh.indices.size())};
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (std::uint32_t i : mesh.indices) indices.push_back(base + i);
  }
  upload_mesh(vertices, indices, vao_, vertex_buffer_, index_buffer_);
  glBindVertexArray(0);
}

void GlScenePass::make_fast_sampler() {
  glGenSamplers(1, &fast_sampler_);
  glSamplerParameteri(fast_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glSamplerParameteri(fast_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(fast_sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(fast_sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

const GlScenePass::CustomMesh& GlScenePass::custom_mesh(
    const std::shared_ptr<const MeshData>& data) {
  auto it = custom_.find(data.get());
  if (it != custom_.end()) {
    CustomMesh& m = it->second;
    if (m.revision != data->revision) {
      // A mesh that changes every frame (particles): its buffers refilled.
      glBindBuffer(GL_ARRAY_BUFFER, m.vertex_buffer);
      glBufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data->vertices.size() * sizeof(MeshVertex)),
                   data->vertices.data(), GL_STREAM_DRAW);
      glBindVertexArray(m.vao);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.index_buffer);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                   data->indices.data(), GL_STREAM_DRAW);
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
      const bool on = ((x / 2) + (y / 2)) % 2 == 0;
      std::uint8_t* p = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
      p[0] = on ? 255 : 0;
      p[1] = 0;
      p[2] = on ? 255 : 0;
      p[3] = 255;
    }
  return upload_texture(kSize, kSize, px.data(), false);
}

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

}  // namespace ny

namespace ny {

bool GlScenePass::upload_light_bake(const RenderFrame& frame) {
  const std::shared_ptr<const LightBake>& bake = frame.light_bake;
  if (!bake || bake->cells() == 0 || bake.get() == refused_bake_) return false;
  if (bake != bake_) {
    // A driver may hold 3D textures as small as 256 a side: a larger volume would fail to
    // upload and leave the baked lamps dark, so those are lit live instead.
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_side);
    if (bake->size.x > max_side || bake->size.y > max_side || bake->size.z > max_side) {
      log_warning(
          fmt::format("light bake: {}x{}x{} cells is past this driver's {} a side; the "
                      "lamps are lit live",
                      bake->size.x, bake->size.y, bake->size.z, max_side));
      refused_bake_ = bake.get();
      return false;
    }
    bake_ = bake;
    const std::vector<std::uint8_t>* volumes[2] = {&bake->light, &bake->direction};
    for (std::size_t k = 0; k < 2; ++k) {
      if (!bake_texture_[k]) glGenTextures(1, &bake_texture_[k]);
      glActiveTexture(
          static_cast<GLenum>(GL_TEXTURE0 + (k == 0 ? kBakeLightUnit : kBakeDirectionUnit)));
      glBindTexture(GL_TEXTURE_3D, bake_texture_[k]);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, bake->size.x, bake->size.y, bake->size.z, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, volumes[k]->data());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Clamped: the volume's sides are dark cells, and over its top the top layer holds.
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
      glBindTexture(GL_TEXTURE_3D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  return true;
}

void GlScenePass::bind_light_bake(bool on) {
  // Bound for every frame that uses it (its program may differ), let go once after.
  if (!on && !bake_bound_) return;
  for (std::size_t k = 0; k < 2; ++k) {
    glActiveTexture(
        static_cast<GLenum>(GL_TEXTURE0 + (k == 0 ? kBakeLightUnit : kBakeDirectionUnit)));
    glBindTexture(GL_TEXTURE_3D, on ? bake_texture_[k] : 0);
  }
  glActiveTexture(GL_TEXTURE0);
  bake_bound_ = on;
  if (!on) return;
  const glm::vec3 extent = glm::vec3(bake_->size) * bake_->cell;
  glUniform3fv(u_->bake_origin, 1, glm::value_ptr(bake_->origin));
  const glm::vec3 inverse = 1.f / extent;
  glUniform3fv(u_->bake_inverse_extent, 1, glm::value_ptr(inverse));
  glUniform1f(u_->bake_scale, bake_->scale);
}

}  // namespace ny
