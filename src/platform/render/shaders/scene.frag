// Colours arrive as display values and are lit in linear light. Lights carry their intensity in
// their colour; local lights pack their range, cone and softness into the w components.
const int kMaxDirectional = 4;
const int kMaxLocal = 32;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_texture;  // sRGB, so a sample is already linear
uniform int u_has_texture;
#if DETAIL
// The relief: a normal picture laid on as the texture is (linear data, not colour).
uniform sampler2D u_normal_map;
uniform int u_has_normal_map;
uniform float u_normal_scale;
#endif
uniform vec3 u_camera_position;
uniform vec4 u_color;     // linear colour (the material's, made linear once per item), alpha
uniform vec3 u_emission;  // linear
uniform float u_specular;
uniform float u_shininess;
uniform int u_double_sided;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform int u_directional_count;
uniform vec3 u_directional_to_light[kMaxDirectional];
uniform vec3 u_directional_color[kMaxDirectional];
uniform int u_local_count;
// The local lights that can reach this item (indices into the arrays below): a fragment loops
// over these only, which is most of the cost of a lamp-lit yard on a software renderer.
const int kMaxItemLights = 16;
uniform int u_item_light_count;
uniform int u_item_lights[kMaxItemLights];
uniform vec4 u_local_position[kMaxLocal];   // xyz, w: 1 / range
uniform vec4 u_local_direction[kMaxLocal];  // spot axis, w: cosine of the cone's edge (-2: point)
uniform vec4 u_local_color[kMaxLocal];      // linear colour x intensity, w: cosine of full light
uniform vec3 u_fog_color;
// The fog as one line in the distance: t = distance x, plus y; linear fog is t (clamped), the
// exponential ones 1 - 2^-t or 1 - 2^-(t squared) when z is 1 (w: squared). Every mode is one
// expression, since a software renderer would work out each branch of a mode test per pixel.
uniform vec4 u_fog;
uniform vec4 u_vignette;   // colour, strength
uniform float u_brightness;  // the player's brightness: scales the light before display
uniform vec2 u_viewport;   // the pixels drawn into
// The local lights with shadow maps (SHADOWS of them, compiled in only as many as the frame
// has: a software renderer runs both sides of a branch, so an unused shadow test would cost
// every pixel): their indices, which of them reach this item (bit k for map k; they are then
// not in the item's list), their view-projections and their depths.
#if SHADOWS > 0
uniform int u_shadow_light[SHADOWS];
uniform int u_item_shadowed;
uniform mat4 u_shadow_matrix[SHADOWS];
uniform sampler2DShadow u_shadow_map[SHADOWS];

// How much of a shadowed light reaches this point: four taps of the depth comparison.
float lit_fraction(sampler2DShadow map, mat4 matrix, vec3 world, vec3 n, vec3 l) {
  vec4 clip = matrix * vec4(world + n * 0.04, 1.0);
  if (clip.w <= 0.0) return 1.0;
  vec3 p = clip.xyz / clip.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0008 + 0.0025 * (1.0 - max(dot(n, l), 0.0));
  vec2 texel = 1.0 / vec2(textureSize(map, 0));
  float sum = 0.0;
  sum += texture(map, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z - bias));
  sum += texture(map, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z - bias));
  sum += texture(map, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z - bias));
  sum += texture(map, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z - bias));
  return sum * 0.25;
}
#endif

#if BAKED
// The static lamps, from the scene's bake: a volume holding, per cell, the square root of the
// light arriving (over u_bake_scale) and the mean way towards the lamps, whose length says how
// much they agree. Two reads of it cost a software renderer less than looping over the lamps.
uniform highp sampler3D u_bake_light;
uniform highp sampler3D u_bake_direction;
uniform vec3 u_bake_origin;
uniform vec3 u_bake_inverse_extent;
uniform float u_bake_scale;
#endif

// The display's gamma (x to the 1 / 2.2) from two square roots: within 0.54 of one 8-bit step
// everywhere, exact at black and white. A software renderer works a pow out from a logarithm
// and an exponential, each a long polynomial, three times a pixel; a square root is one
// instruction.
vec3 to_display(vec3 c) {
  vec3 x = clamp(c, 0.0, 1.0);
  vec3 s = sqrt(x);
  return 1.00027 * s + 0.07212 * sqrt(s) - 0.07239 * x;
}

// 1 at the light, nothing at its range; the inverse-square-like middle keeps pools of lamp light
// bright at the centre and soft at the rim.
float falloff(float distance_over_range) {
  float x = distance_over_range * distance_over_range;
  float edge = clamp(1.0 - x * x, 0.0, 1.0);
  return edge * edge / (1.0 + 8.0 * x);
}

vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 base) {
  float facing = dot(n, l);
  if (facing <= 0.0) return vec3(0.0);
  vec3 h = normalize(l + v);
  float highlight = u_specular * pow(max(dot(n, h), 0.0), u_shininess);
  return radiance * facing * (base + vec3(highlight));
}

// Local light `i` at this point, `lit`: the share its shadow map lets through.
vec3 local_light(int i, vec3 n, vec3 v, vec3 base, float lit) {
  vec3 to_light = u_local_position[i].xyz - v_world;
  float d = length(to_light);
  vec3 l = to_light / max(d, 1e-4);
  float amount = falloff(d * u_local_position[i].w);
  if (u_local_direction[i].w > -1.5) {
    amount *= smoothstep(u_local_direction[i].w, u_local_color[i].w,
                         dot(-l, u_local_direction[i].xyz));
  }
  amount *= lit;
  if (amount <= 0.0) return vec3(0.0);
  return shade(n, v, l, u_local_color[i].rgb * amount, base);
}

#if BAKED
// Where the lamps agree, lit as from one lamp that way (highlight included); what comes from
// all sides at once, as half of it, the mean of a surface's facing over every way.
vec3 baked_lamps(vec3 n, vec3 v, vec3 base) {
  vec3 at = (v_world - u_bake_origin) * u_bake_inverse_extent;
  vec3 s = texture(u_bake_light, at).rgb;
  vec3 radiance = s * s * u_bake_scale;
  vec3 d = texture(u_bake_direction, at).xyz * 2.0 - 1.0;
  float agree = min(length(d), 1.0);
  vec3 l = d / max(agree, 1e-4);
  return shade(n, v, l, radiance * agree, base) + radiance * ((1.0 - agree) * 0.5) * base;
}
#endif

#if DETAIL
// The surface's normal tilted by the normal map, in a frame along the picture's axes worked out
// from how the place and the picture's coordinates change across the pixel (no tangents needed).
vec3 relief(vec3 n) {
  vec3 dp1 = dFdx(v_world), dp2 = dFdy(v_world);
  vec2 duv1 = dFdx(v_uv), duv2 = dFdy(v_uv);
  vec3 across2 = cross(dp2, n), across1 = cross(n, dp1);
  vec3 t = across2 * duv1.x + across1 * duv2.x;
  vec3 b = across2 * duv1.y + across1 * duv2.y;
  float size = max(dot(t, t), dot(b, b));
  if (size <= 1e-20) return n;
  float k = inversesqrt(size);
  vec3 m = texture(u_normal_map, v_uv).xyz * 2.0 - 1.0;
  m.xy *= u_normal_scale;
  return normalize(mat3(t * k, b * k, n) * m);
}
#endif

void main() {
  vec3 n = normalize(v_normal);
  if (u_double_sided != 0 && !gl_FrontFacing) n = -n;
#if DETAIL
  if (u_has_normal_map != 0) n = relief(n);
#endif
  vec3 to_camera = u_camera_position - v_world;
  float distance = length(to_camera);
  vec3 v = to_camera / max(distance, 1e-4);
  vec3 base = u_color.rgb;
  if (u_has_texture != 0) base *= texture(u_texture, v_uv).rgb;

  vec3 light = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5) * base;
  for (int i = 0; i < u_directional_count; ++i) {
    light += shade(n, v, u_directional_to_light[i], u_directional_color[i], base);
  }
  for (int k = 0; k < u_item_light_count; ++k) {
    light += local_light(u_item_lights[k], n, v, base, 1.0);
  }
#if BAKED
  light += baked_lamps(n, v, base);
#endif
#if SHADOWS > 0
  if ((u_item_shadowed & 1) != 0) {
    int i = u_shadow_light[0];
    vec3 l = normalize(u_local_position[i].xyz - v_world);
    float lit = lit_fraction(u_shadow_map[0], u_shadow_matrix[0], v_world, n, l);
    light += local_light(i, n, v, base, lit);
  }
#endif
#if SHADOWS > 1
  if ((u_item_shadowed & 2) != 0) {
    int i = u_shadow_light[1];
    vec3 l = normalize(u_local_position[i].xyz - v_world);
    float lit = lit_fraction(u_shadow_map[1], u_shadow_matrix[1], v_world, n, l);
    light += local_light(i, n, v, base, lit);
  }
#endif
  light += u_emission;

  float t = distance * u_fog.x + u_fog.y;
  float fog = u_fog.z > 0.5 ? 1.0 - exp2(-t * (u_fog.w > 0.5 ? t : 1.0)) : clamp(t, 0.0, 1.0);
  vec3 display = to_display(mix(light, u_fog_color, fog) * u_brightness);
  if (u_vignette.a > 0.0) {
    vec2 p = gl_FragCoord.xy / u_viewport * 2.0 - 1.0;
    float r = sqrt(p.x * p.x * 0.8 + p.y * p.y);
    float edge = smoothstep(0.55, 1.3, r);
    display = mix(display, u_vignette.rgb, edge * u_vignette.a);
  }
  // A little noise below one step of 8-bit colour hides banding in the dark gradients.
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  o_color = vec4(display + (noise - 0.5) / 255.0, u_color.a);
}
