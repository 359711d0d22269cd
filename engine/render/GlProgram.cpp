/*
 * Compiles two shader bodies behind a common version line and links them into one program. Build
 * drops whatever program the object held, and a failed compile or link frees the GL objects made
 * so far and throws with the driver's log, so program_ is either a linked program or 0.
 */
#include "engine/render/GlProgram.h"

#include <fmt/format.h>

#include <vector>

#include "engine/core/Errors.h"
#include "engine/render/GlHeaders.h"

namespace engine {

namespace {

#ifdef __EMSCRIPTEN__
// GLSL wants the version line first, and ES fragment shaders have no default precision for floats.
constexpr const char* kVersion = "#version 300 es\nprecision highp float;\n";
#else
constexpr const char* kVersion = "#version 330 core\n";
#endif

std::string Log(GLuint object, bool program) {
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // GL's length counts the closing zero and is 0 without a log; at least one byte keeps the text
  // terminated.
  std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  if (program) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  return std::string(text.data());
}

GLuint Compile(const char* name, GLenum kind, const char* body) {
  const GLuint shader = glCreateShader(kind);
  const char* parts[2] = {kVersion, body};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    const std::string log = Log(shader, false);
    glDeleteShader(shader);
    throw InvalidOperationError(fmt::format("GlProgram::Build(): {} ({} shader): {}", name,
                                            kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log));
  }
  return shader;
}

}  // namespace

GlProgram::~GlProgram() { Release(); }

void GlProgram::Release() {
  // With no program no GL call is made, so an object never built needs no context to be destroyed.
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

void GlProgram::Build(const char* name, const char* vertexBody, const char* fragmentBody) {
  Release();
  const GLuint vertex = Compile(name, GL_VERTEX_SHADER, vertexBody);
  GLuint fragment = 0;
  try {
    fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentBody);
  } catch (...) {
    glDeleteShader(vertex);
    throw;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Still attached, the shaders are only marked here and go when the program is deleted.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    const std::string log = Log(program, true);
    glDeleteProgram(program);
    throw InvalidOperationError(fmt::format("GlProgram::Build(): {}: link: {}", name, log));
  }
  program_ = program;
}

int GlProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace engine
