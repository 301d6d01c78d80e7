/*
 * Compiles a vertex and a fragment shader, links them into one GL program and owns that program
 * until it is replaced or destroyed. Building reports the first failure, with the driver's log,
 * through the caller's error string. It needs a current GL context, as does destruction once a
 * program exists.
 */
#include "platform/render/gl_program.h"

#include <vector>

#include "platform/render/gl_api.h"

namespace ny {

namespace {

std::string shader_log(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // GL's length counts the terminating NUL; a length of 0 still gives one zero byte, so the result
  // is an empty string.
  std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

std::string program_log(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

GLuint compile(GLenum kind, const char* source, const std::string& what, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  // The prelude goes first because GLSL wants #version ahead of any other code.
  const char* parts[] = {gl::kShaderPrelude, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = what + " does not compile: " + shader_log(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

bool GlProgram::build(const char* name, const char* vertex_source, const char* fragment_source,
                      std::string& error) {
  const std::string prefix = std::string("render: ") + name;
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source, prefix + " vertex shader", error);
  if (!vertex) return false;
  const GLuint fragment =
      compile(GL_FRAGMENT_SHADER, fragment_source, prefix + " fragment shader", error);
  if (!fragment) {
    glDeleteShader(vertex);
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go when the program does.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = prefix + " program does not link: " + program_log(program);
    glDeleteProgram(program);
    return false;
  }
  // Replaced only after a successful link, so a failed rebuild leaves the previous program usable.
  if (program_) glDeleteProgram(program_);
  program_ = program;
  return true;
}

void GlProgram::use() const { glUseProgram(program_); }

// Gives -1 for a name that is not an active uniform; locations must be looked up again after a
// rebuild.
int GlProgram::uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace ny
