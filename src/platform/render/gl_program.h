// A linked GLSL program of a vertex and a fragment shader. Internal to the GL renderer.
#pragma once

#include <string>

namespace ny {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links, each source after the target's version and precision lines
  // (gl::kShaderPrelude); on failure `error` holds the driver's log, prefixed with `name`.
  bool build(const char* name, const char* vertex_source, const char* fragment_source,
             std::string& error);
  void use() const;
  unsigned id() const { return program_; }
  // -1 when the program has no such active uniform (GL then ignores writes to it).
  int uniform(const char* name) const;

 private:
  unsigned program_ = 0;
};

}  // namespace ny
