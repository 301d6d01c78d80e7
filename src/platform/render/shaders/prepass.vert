// The opaque items' depth alone, with the same vertex transform as the shading pass.
layout(location = 0) in vec3 a_position;
uniform mat4 u_view_projection;
uniform mat4 u_model;
invariant gl_Position;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  gl_Position = u_view_projection * world;
}
