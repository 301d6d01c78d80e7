// The OpenGL the renderer draws with: 3.3 core through libepoxy on the desktop, ES 3.0 (WebGL 2)
// in the browser. The renderer's code is the same for both; what differs is said here.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define NY_GLES 1
#else
#include <epoxy/gl.h>
#endif

namespace ny::gl {

// Put before every shader's own text (the files in shaders/ hold none of it).
#ifdef NY_GLES
inline constexpr const char* kShaderPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";
#else
inline constexpr const char* kShaderPrelude = "#version 330 core\n";
#endif

// The depth range in floats on ES, in doubles on the desktop core profile (its float form needs
// OpenGL 4.1).
inline void depth_range(float near_value, float far_value) {
#ifdef NY_GLES
  glDepthRangef(near_value, far_value);
#else
  glDepthRange(near_value, far_value);
#endif
}

}  // namespace ny::gl
