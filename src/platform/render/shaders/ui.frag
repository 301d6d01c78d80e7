in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
flat in vec4 v_shape;
flat in float v_mode;
out vec4 o_color;
uniform sampler2D u_image;
uniform sampler2D u_atlas;
uniform float u_pixels_per_unit;

// Signed distance to a rounded rect centred on the origin: negative inside.
float rounded_rect(vec2 p, vec2 half_size, float radius) {
  vec2 q = abs(p) - half_size + vec2(radius);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main() {
  vec4 color = v_color;
  if (v_mode < 0.5) {
    float radius = clamp(v_shape.z, 0.0, min(v_shape.x, v_shape.y));
    // In drawable pixels, so that the soft edge is one pixel wide at any UI scale; a pixel wholly
    // inside has coverage exactly 1.
    float d = rounded_rect(v_local, v_shape.xy, radius) * u_pixels_per_unit;
    float coverage = clamp(0.5 - d, 0.0, 1.0);
    if (v_shape.w > 0.0) {
      coverage *= 1.0 - clamp(0.5 - (d + v_shape.w * u_pixels_per_unit), 0.0, 1.0);
    }
    color.a *= coverage;
  } else if (v_mode < 1.5) {
    color *= texture(u_image, v_uv);
  } else {
    color.a *= texture(u_atlas, v_uv).r;
  }
  o_color = color;
}
