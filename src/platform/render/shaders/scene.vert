invariant gl_Position;  // the depth pre-pass works the place out the same way
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_view_projection;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
// 1: lay the texture on each face along the object's own axes in metres of the scaled shape
// (the built-in shapes), 0: the mesh's own coordinates.
uniform int u_uv_mode;
uniform float u_tile;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = u_normal_matrix * a_normal;
  if (u_uv_mode == 1) {
    vec3 size = vec3(length(u_model[0].xyz), length(u_model[1].xyz), length(u_model[2].xyz));
    // Measured from the shape's corner, with pictures upright on the walls.
    vec3 p = (a_position + vec3(0.5)) * size;
    vec3 an = abs(a_normal);
    vec2 uv = an.x > an.y && an.x > an.z ? vec2(p.z, size.y - p.y)
                                         : (an.y > an.z ? p.xz : vec2(p.x, size.y - p.y));
    v_uv = uv / u_tile;
  } else {
    v_uv = a_uv;
  }
  gl_Position = u_view_projection * world;
}
