layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec4 a_shape;
layout(location = 5) in float a_mode;
uniform vec2 u_ui_size;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
flat out vec4 v_shape;
flat out float v_mode;
void main() {
  // UI space has its origin top-left with y down; clip space has y up.
  vec2 ndc = vec2(a_position.x / u_ui_size.x * 2.0 - 1.0, 1.0 - a_position.y / u_ui_size.y * 2.0);
  gl_Position = vec4(ndc, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_shape = a_shape;
  v_mode = a_mode;
}
