#pragma once

#include <string>

namespace engine {

// One linked GLSL program from a vertex and a fragment shader body in the GLSL ES 3.0 subset; the version line
// (desktop 3.30 core or ES 3.00) is put in front here. Needs a current context.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // InvalidOperationError ("GlProgram::Build(): <name>: <compiler log>") when a shader does not compile or link.
  void Build(const char* name, const char* vertexBody, const char* fragmentBody);
  void Release();
  unsigned Id() const { return program_; }
  // -1 for a uniform the program does not use.
  int Uniform(const char* name) const;

 private:
  unsigned program_ = 0;
};

}  // namespace engine
