/*
 * Compiles and links a vertex and fragment pair into one owned GL program. Build works on a fresh
 * program and replaces the held one only once linking has succeeded, so a failed rebuild leaves
 * the old program in use.
 */
#include "app/client/gl_program.h"

#include <vector>

#include "app/client/gl_shaders.h"

namespace zv::client {

namespace {

GLuint Compile(GLenum type, const std::string& defines, std::initializer_list<const char*> parts, std::string& error) {
  // GLSL wants the version line ahead of everything else, so the defines come second. The null
  // lengths passed below mean that each part ends at its terminator.
  std::vector<const char*> src = {shaders::kVersion, defines.c_str()};
  src.insert(src.end(), parts.begin(), parts.end());
  GLuint s = glCreateShader(type);
  glShaderSource(s, static_cast<GLsizei>(src.size()), src.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error += log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

GlProgram& GlProgram::operator=(GlProgram&& o) noexcept {
  if (this != &o) {
    if (id_) glDeleteProgram(id_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

bool GlProgram::Build(const std::string& defines, std::initializer_list<const char*> vertex,
                      std::initializer_list<const char*> fragment, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, defines, vertex, error);
  GLuint f = Compile(GL_FRAGMENT_SHADER, defines, fragment, error);
  // Both stages are compiled before this check, so `error` can carry the logs of both.
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // The shaders are only marked for deletion while attached; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error += log;
    glDeleteProgram(p);
    return false;
  }
  if (id_) glDeleteProgram(id_);
  id_ = p;
  return true;
}

}  // namespace zv::client
