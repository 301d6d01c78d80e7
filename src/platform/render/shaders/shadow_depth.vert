layout(location = 0) in vec3 a_position;
uniform mat4 u_light_model;  // the light's view-projection times the item's model
void main() { gl_Position = u_light_model * vec4(a_position, 1.0); }
