// The scene pass's programs: the shading variants (built on first need) and the depth-only
// ones of the pre-pass and the shadow maps.
#include <string>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_scene_pass.h"
#include "platform/render/shader_sources.h"

namespace ny {

// A variant is built the first time a frame needs it: a "low" picture needs one of them, and
// each costs the driver megabytes.
bool GlScenePass::build_variant(std::size_t variant, std::string& error) {
  // Undoes variant_of, so the two must change together. If kMaxShadowMaps were 2, variant 10 would
  // give 10 % 3 = 1 shadow map, 10 / 3 = 3, which is odd, so detail is on, and 10 >= 6, so the
  // lamps are baked.
  const int maps = static_cast<int>(variant % (kMaxShadowMaps + 1));
  const bool detail = (variant / (kMaxShadowMaps + 1)) % 2 == 1;
  const bool baked = variant >= 2 * (kMaxShadowMaps + 1);
  // Each define ends in a newline because a preprocessor directive runs to the end of its line.
  const std::string fragment = "#define SHADOWS " + std::to_string(maps) + "\n#define DETAIL " +
                               (detail ? "1" : "0") + "\n#define BAKED " + (baked ? "1" : "0") +
                               "\n" + shaders::kSceneFrag;
  GlProgram& program = programs_[variant];
  const std::string title = "scene, " + std::to_string(maps) + " shadow maps" +
                            (detail ? ", with surface detail" : "") +
                            (baked ? ", with baked lamps" : "");
  if (!program.build(title.c_str(), shaders::kSceneVert, fragment.c_str(), error)) return false;
  const auto at = [&](const char* name) { return program.uniform(name); };
  // Filled by position: the order here must follow the members of Uniforms exactly. They are all
  // ints, so a swapped pair would still compile and send values to the wrong uniform.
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
                        at("u_normal_scale"),
                        at("u_bake_light"),
                        at("u_bake_direction"),
                        at("u_bake_origin"),
                        at("u_bake_inverse_extent"),
                        at("u_bake_scale")};
  const Uniforms& u = uniforms_[variant];
  // glUniform calls act on the program in use, so this comes before them. The values stay with the
  // program, which is why the units are set once here and not per frame.
  program.use();
  glUniform1i(u.texture, 0);
  // The shadow maps take units 1 and 3 because unit 2 belongs to the normal map.
  const GLint shadow_units[kMaxShadowMaps] = {1, 3};
  if (maps > 0) glUniform1iv(u.shadow_map, maps, shadow_units);
  glUniform1i(u.normal_map, 2);
  if (baked) {
    glUniform1i(u.bake_light, kBakeLightUnit);
    glUniform1i(u.bake_direction, kBakeDirectionUnit);
  }
  // A freshly linked program has its uniforms at 0, so this one needs an explicit start.
  glUniform1i(u.uv_mode, 1);
  return true;
}

// A variant is tried at most once: failed_ keeps a broken one from being compiled and logged again
// on later frames.
bool GlScenePass::use_variant(std::size_t variant) {
  if (programs_[variant].id() == 0 && !failed_[variant]) {
    std::string error;
    if (!build_variant(variant, error)) {
      failed_[variant] = true;
      log_error("render: " + error +
                "; drawing without shadows and surface detail, and the lamps lit live");
    }
  }
  // Variant 0 stands in for a failed one, which relies on build_programs having succeeded first.
  // The false result tells the caller that the program picked lacks the features it asked for.
  const bool built = !failed_[variant];
  if (!built) variant = 0;
  // Both pointers move together, since uniform locations hold only for the program they were
  // queried from. A variant that was already built is only selected here, not made current.
  program_ = &programs_[variant];
  u_ = &uniforms_[variant];
  return built;
}

// The plain variant must build, as it is the fallback for the others; a failure here or in either
// depth program fails the whole call.
bool GlScenePass::build_programs(std::string& error) {
  if (!build_variant(0, error)) return false;
  if (!prepass_program_.build("depth pre-pass", shaders::kPrepassVert, shaders::kDepthFrag, error))
    return false;
  prepass_view_projection_ = prepass_program_.uniform("u_view_projection");
  prepass_model_ = prepass_program_.uniform("u_model");
  if (!depth_program_.build("shadow depth", shaders::kShadowDepthVert, shaders::kDepthFrag, error))
    return false;
  u_light_model_ = depth_program_.uniform("u_light_model");
  return true;
}

}  // namespace ny
