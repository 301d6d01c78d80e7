// What the engine hands a renderer each frame: camera, lights, fog, 3D draw items and the UI pass
// drawn over them. Plain values without GPU state, so a headless run builds frames the same way a
// windowed one does.
//
// Colours are display (sRGB) values from 0 to 1, as a level designer picks them; the renderer
// lights in linear light and converts back, so a colour multiplied by an ambient of 0.1 shows as
// a tenth of itself and a far object in full fog shows exactly the fog colour.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/level/field_types.h"

namespace ny {

// A texture made by Renderer::create_texture; 0 is "no texture".
using TextureId = std::uint32_t;

struct RenderCamera {
  glm::vec3 position{0.f};
  glm::quat rotation = glm::identity<glm::quat>();  // identity looks down -Z with +Y up
  float fov_y_deg = 60.f;                           // vertical field of view
  float near_plane = 0.1f;
  float far_plane = 300.f;
};

// World to view space. Right-handed, Y up, the camera looks down its own -Z.
glm::mat4 camera_view_matrix(const RenderCamera& camera);
// View to clip space (OpenGL depth range). A field of view outside 1..179 degrees, a near plane
// that is not positive or a far plane not beyond it are clamped to something drawable.
glm::mat4 camera_projection_matrix(const RenderCamera& camera, float aspect);
glm::vec3 camera_forward(const RenderCamera& camera);

enum class LightKind : std::uint8_t { Directional, Point, Spot };

// One light. A flashlight is a Spot at the camera's position along camera_forward().
struct RenderLight {
  LightKind kind = LightKind::Point;
  glm::vec3 position{0.f};              // point and spot
  glm::vec3 direction{0.f, -1.f, 0.f};  // directional and spot: the way the light travels
  glm::vec3 color{1.f};
  float intensity = 1.f;        // 1 lights a surface facing it with its full colour at the source
  float range = 10.f;           // point and spot: falls smoothly to nothing at this distance
  float spot_angle_deg = 45.f;  // spot: full angle of the cone
  float spot_softness = 0.3f;   // spot: share of the cone's half-angle over which it fades out
  bool shadows = false;         // spot: casts shadows when the frame has them on
  // A static lamp: lit from the scene's light bake where the frame has one (see LightBake).
  bool baked = false;
};

enum class FogMode : std::uint8_t { Off, Linear, Exponential, ExponentialSquared };

// Fog by distance from the camera. Linear: none before `start`, full at `end`. Exponential:
// 1 - e^(-density * d), squared: 1 - e^(-(density * d)^2).
struct RenderFog {
  FogMode mode = FogMode::Off;
  glm::vec3 color{0.f};
  float start = 25.f;
  float end = 80.f;
  float density = 0.03f;
};

// Built-in unit shapes, centred on the origin; the model matrix places and sizes them.
//   Box       1 x 1 x 1
//   Cylinder  radius 0.5, height 1 along Y
//   Sphere    radius 0.5
//   Capsule   radius 0.5, height 2 along Y (a character's shape; scale it uniformly)
//   Plane     1 x 1 in XZ, facing +Y (floors)
//   Quad      1 x 1 in XY, facing +Z (boards, webs, signs)
enum class MeshKind : std::uint8_t { Box, Cylinder, Sphere, Capsule, Plane, Quad };
inline constexpr int kMeshKindCount = 6;

// A picture a material is painted with: a PNG file, found at `path`, named in messages by
// `name` (its path in the level data). One per file, shared by every material that uses it; the
// GL renderer loads it the first time it draws it, and shows a checker if it cannot.
struct TextureSource {
  std::string name;
  std::string path;
};
using TextureSourcePtr = std::shared_ptr<const TextureSource>;

struct RenderMaterial {
  // Main colour. Alpha below 1 draws the item blended, after every opaque item, farthest first.
  glm::vec4 color{1.f};
  glm::vec3 emission{0.f};    // added unlit: lit lamps and signal lights glow with it
  float specular = 0.15f;     // strength of the highlight
  float shininess = 24.f;     // Blinn-Phong exponent: higher is a smaller, sharper highlight
  bool double_sided = false;  // drawn from behind too (planes, quads, webs)
  // Multiplies the colour. On the built-in shapes it is laid on each face along the object's
  // own axes, one repeat every `tile` metres of the scaled shape.
  TextureSourcePtr texture;
  float tile = 1.f;
  // The surface's relief, laid on like the texture: a tangent-space normal picture (x along the
  // picture's width, y along its height, z out of the surface), tilted by `normal_scale`. Drawn
  // where the frame asks for surface detail.
  TextureSourcePtr normal_map;
  float normal_scale = 1.f;
};

struct MeshData;
struct LightBake;

struct DrawItem {
  MeshKind mesh = MeshKind::Box;
  glm::mat4 model{1.f};
  RenderMaterial material;
  // A model's part instead of the built-in shape, with its bounding sphere in its own space.
  std::shared_ptr<const MeshData> custom;
  glm::vec3 bounds_centre{0.f};
  float bounds_radius = 0.f;
  bool view_model = false;  // drawn in front of everything else (see GlScenePass)
};

// UI coordinates are pixels of the UI space (RenderFrame::ui_size), origin at the top-left
// corner, y growing downwards.
struct UiRect {
  float x = 0.f;
  float y = 0.f;
  float width = 0.f;
  float height = 0.f;
};

enum class TextAlign : std::uint8_t { Left, Centre, Right };
enum class TextVAlign : std::uint8_t { Top, Middle, Bottom };

struct UiFillRect {
  UiRect rect;
  glm::vec4 color{1.f};
  float corner_radius = 0.f;
};

// An outline drawn inside the rect's edge.
struct UiOutlineRect {
  UiRect rect;
  glm::vec4 color{1.f};
  float thickness = 1.f;
  float corner_radius = 0.f;
};

struct UiImage {
  UiRect rect;
  TextureId texture = 0;
  glm::vec4 tint{1.f};
  UiRect uv{0.f, 0.f, 1.f, 1.f};  // part of the texture shown, 0..1, top-left origin
};

// Text in DejaVu Sans. `pixel_size` is the em size. Lines break at '\n', and at spaces to fit
// the rect's width when `wrap` is set. Text may overflow its rect; clip it with UiClip if needed.
struct UiText {
  UiRect rect;
  std::string text;  // UTF-8; bad sequences show as U+FFFD
  float pixel_size = 16.f;
  glm::vec4 color{1.f};
  TextAlign align = TextAlign::Centre;
  TextVAlign valign = TextVAlign::Middle;
  bool wrap = false;
};

// Limits the commands after it to a rect (scroll views), until the next UiClip.
struct UiClip {
  bool enabled = false;
  UiRect rect;
};

using UiCommand = std::variant<UiFillRect, UiOutlineRect, UiImage, UiText, UiClip>;

struct RenderFrame {
  glm::ivec2 viewport_size{0};  // drawable pixels
  glm::vec2 ui_size{0.f};       // size of the UI space; zero means the viewport's size
  glm::vec4 clear_color{0.f, 0.f, 0.f, 1.f};  // the sky; usually the fog colour at night
  RenderCamera camera;
  // Light from everywhere: the sky's above, the ground's below, blended by a surface's facing.
  glm::vec3 ambient_sky{0.f};
  glm::vec3 ambient_ground{0.f};
  std::vector<RenderLight> lights;
  RenderFog fog;
  std::vector<DrawItem> items;
  std::vector<UiCommand> ui;  // drawn in order, over the 3D
  // The "high" picture: the strongest spot light that casts shadows gets a shadow map.
  bool shadows = false;
  // The opaque items' depth laid first, so that each pixel is shaded once, by the surface that
  // shows: it pays where shading is dear (the "high" picture at full size), and costs more than
  // it saves where it is cheap.
  bool depth_prepass = false;
  // Materials' normal maps are drawn ("high"); without, surfaces are lit flat.
  bool surface_detail = false;
  // Pictures filtered from the one nearest mip level, four texels a sample rather than eight:
  // the "low" picture, where texturing is a large share of a pixel on a software renderer.
  bool fast_filtering = false;
  // Below 1 the 3D is drawn at that share of the viewport's size and stretched over it (the UI
  // stays sharp): slow graphics keep their frame rate.
  float scene_scale = 1.f;
  // The screen's edge shaded towards this colour by its alpha (a vignette), computed in the 3D
  // pass at the scene's own size: a full-screen picture would cost a software renderer a third
  // of its frame.
  glm::vec4 vignette{0.f};
  float brightness = 1.f;  // the player's option: the scene's light is scaled by it
  // The scene's baked lamp light, when one was made for exactly the lamps of this frame (else
  // null), and whether the frame's quality draws from it ("medium" and "high").
  std::shared_ptr<const LightBake> light_bake;
  bool use_light_bake = false;
  // The lamps marked `baked` come from the bake rather than being lit one by one.
  bool lamps_baked() const { return use_light_bake && light_bake != nullptr; }

  // Empties the lists but keeps their storage, for refilling every frame.
  void clear_lists() {
    lights.clear();
    items.clear();
    ui.clear();
  }
};

// True when the UI lays an opaque rect over the whole screen (a full-screen panel, a black
// screen between nights): nothing of the 3D would show, so it need not be drawn.
bool ui_hides_scene(const RenderFrame& frame);

// Level data names these kinds by word (read in platform/level/fields/render.h and ui.h).
template <>
struct FieldIO<LightKind>;
template <>
struct FieldIO<FogMode>;
template <>
struct FieldIO<MeshKind>;
template <>
struct FieldIO<TextAlign>;
template <>
struct FieldIO<TextVAlign>;

}  // namespace ny
