#pragma once
// A linked GLSL program built from source parts, and its uniform locations, looked up
// once when it is built rather than by name every frame.
#include <GL/glew.h>

#include <initializer_list>
#include <string>

namespace zv::client {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(GlProgram&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  GlProgram& operator=(GlProgram&& o) noexcept;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Each stage is the version line, then `defines`, then its parts in order. False with
  // the compiler's or linker's log appended to `error`.
  bool Build(const std::string& defines, std::initializer_list<const char*> vertex,
             std::initializer_list<const char*> fragment, std::string& error);
  GLuint id() const { return id_; }
  GLint Find(const char* uniform) const { return glGetUniformLocation(id_, uniform); }
  void Use() const { glUseProgram(id_); }

 private:
  GLuint id_ = 0;
};

}  // namespace zv::client
