// The 3D part of a frame: built-in meshes lit per pixel (Blinn-Phong) by the frame's lights, with
// ambient, emission and fog; opaque items first, then blended ones farthest first. Internal to
// the GL renderer.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/draw_lists.h"
#include "platform/render/gl_program.h"
#include "platform/render/light_bake.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/render_frame.h"
#include "platform/render/renderer.h"

namespace ny {

class GlScenePass {
 public:
  GlScenePass() = default;
  ~GlScenePass();
  GlScenePass(const GlScenePass&) = delete;
  GlScenePass& operator=(const GlScenePass&) = delete;

  bool init(std::string& error);
  // Draws into the bound framebuffer, which has been cleared.
  void draw(const RenderFrame& frame, float aspect, RenderStats& stats);
  // Reads and uploads every picture and model part the frame's items use, in view or not (the
  // normal maps when the frame draws them), so that none is read in the middle of play.
  void upload_all(const RenderFrame& frame);

 private:
  struct MeshRange {
    int first_index = 0;
    int index_count = 0;
  };
  struct Uniforms {
    int view_projection, model, normal_matrix, camera_position;
    int color, emission, specular, shininess, double_sided;
    int ambient_sky, ambient_ground;
    int directional_count, directional_to_light, directional_color;
    int local_count, local_position, local_direction, local_color;
    int fog_color, fog;
    int item_light_count, item_lights;
    int uv_mode, tile, texture, has_texture;
    int shadow_light, item_shadowed, shadow_matrix, shadow_map;
    int vignette, viewport, brightness;
    int normal_map, has_normal_map, normal_scale;
    int bake_light, bake_direction, bake_origin, bake_inverse_extent, bake_scale;
  };
  // Texture units of the lamp bake's two volumes (0 to 3 hold the pictures and shadow maps).
  static constexpr int kBakeLightUnit = 4, kBakeDirectionUnit = 5;
  struct CustomMesh {
    std::shared_ptr<const MeshData> data;  // kept so the key stays unique
    unsigned vao = 0, vertex_buffer = 0, index_buffer = 0;
    int index_count = 0;
    std::uint32_t revision = 0;
  };
  struct LoadedTexture {
    TextureSourcePtr source;  // kept so the key stays unique
    unsigned id = 0;
  };
  // gl_scene_programs.cpp: the plain variant and the depth-only programs.
  bool build_programs(std::string& error);
  bool build_variant(std::size_t variant, std::string& error);
  // Picks the frame's program, building it if need be; false when it could not be built and the
  // plain one is used instead.
  bool use_variant(std::size_t variant);
  static std::size_t variant_of(int shadow_maps, bool detail, bool baked) {
    return static_cast<std::size_t>(shadow_maps) + (detail ? kMaxShadowMaps + 1 : 0) +
           (baked ? 2 * (kMaxShadowMaps + 1) : 0);
  }
  bool make_shadow_maps();
  // gl_scene_uploads.cpp: the shared buffers of the built-in meshes, and the sampler of
  // fast-filtering frames.
  void upload_builtin_meshes();
  void make_fast_sampler();
  void upload_lights(const RenderFrame& frame);
  // The frame's lamp bake as two 3D textures, uploaded when the bake changes; false when the
  // frame has none in use.
  bool upload_light_bake(const RenderFrame& frame);
  void bind_light_bake(bool on);
  // The frame's shadow maps drawn, its program picked and its lights uploaded.
  void prepare_program(const RenderFrame& frame);
  void set_frame_uniforms(const RenderFrame& frame, const glm::mat4& view_projection);
  void reset_draw_state();
  void restore_state();
  void draw_item(const DrawItem& item, RenderStats& stats);
  // The material's colours, pictures and normal map (those last on detailed frames).
  void set_material(const RenderMaterial& material);
  void set_item_lights(const DrawItem& item);
  void draw_item_mesh(const DrawItem& item);
  // The view model's slice of the depth buffer, or the world's.
  void set_depth_slice(bool view_model);
  // The GL texture of a source, loaded on first use; the checker when it cannot be read (one
  // error line, once).
  // `relief`: a normal map, uploaded as data; one that cannot be read is left off (flat).
  unsigned texture_of(const TextureSourcePtr& source, bool relief = false);
  unsigned make_checker();
  int draw_shadow_maps(const RenderFrame& frame, std::array<glm::mat4, kMaxShadowMaps>& matrices);
  void draw_shadow_map(const RenderFrame& frame, int chosen, int map, glm::mat4& light_matrix);
  void draw_shape(const DrawItem& item, unsigned& vao);
  // A built-in mesh from the shared buffers, which must be bound.
  void draw_builtin(MeshKind kind) const;
  void draw_depth_prepass(const RenderFrame& frame, const glm::mat4& view_projection);
  // A model part's buffers, uploaded the first time it is drawn and kept while the pass lives.
  const CustomMesh& custom_mesh(const std::shared_ptr<const MeshData>& data);

  // The scene's shading: [shadow maps (0 to kMaxShadowMaps) + (kMaxShadowMaps + 1) x surface
  // detail + 2 (kMaxShadowMaps + 1) x baked lamps]; the frame's, and its uniforms.
  static constexpr std::size_t kVariants = 4 * (kMaxShadowMaps + 1);
  std::array<GlProgram, kVariants> programs_;
  std::array<Uniforms, kVariants> uniforms_{};
  std::array<bool, kVariants> failed_{};  // could not be built: said once, not tried again
  bool shadow_maps_failed_ = false;
  const GlProgram* program_ = &programs_[0];
  const Uniforms* u_ = &uniforms_[0];
  // The frame's local lights with shadow maps, and how many.
  std::array<int, kMaxShadowMaps> shadowed_{-1, -1};
  int shadow_count_ = 0;
  unsigned vao_ = 0;
  unsigned vertex_buffer_ = 0;
  unsigned index_buffer_ = 0;
  std::array<MeshRange, kMeshKindCount> meshes_{};
  DrawLists lists_;
  LightSelection lights_;
  int cull_state_ = -1;   // last GL_CULL_FACE setting, to skip repeats
  int depth_slice_ = -1;  // last depth range: 1 the view model's, 0 the world's
  // The frame's local lights as uploaded, to pick each item's own.
  std::array<LightReach, kMaxLocalLights> local_reach_{};
  int local_count_ = 0;
  std::unordered_map<const TextureSource*, LoadedTexture> textures_;
  unsigned checker_ = 0;
  unsigned bound_texture_ = ~0u;
  std::unordered_map<const MeshData*, CustomMesh> custom_;
  unsigned bound_vao_ = 0;
  int uv_mode_ = -1;
  bool detail_ = false;  // the frame draws normal maps
  unsigned bound_normal_map_ = ~0u;
  GlProgram depth_program_;
  GlProgram prepass_program_;
  int prepass_view_projection_ = -1;
  int prepass_model_ = -1;
  int u_light_model_ = -1;
  unsigned fast_sampler_ = 0;  // bound over unit 0's textures on a fast-filtering frame
  bool fast_filtering_ = false;
  std::array<unsigned, kMaxShadowMaps> shadow_fbo_{};
  std::array<unsigned, kMaxShadowMaps> shadow_texture_{};
  // The lamp bake on the GPU, and the bake it was made from (kept, so the key stays unique).
  std::shared_ptr<const LightBake> bake_;
  const LightBake* refused_bake_ = nullptr;  // too large for this driver: lamps stay live
  std::array<unsigned, 2> bake_texture_{};
  bool bake_bound_ = false;
  bool bake_in_use_ = false;  // this frame's lamps come from the bake
};

}  // namespace ny
