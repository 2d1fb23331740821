#pragma once
// Draws an app's scenes with OpenGL 3.3: sky, lit primitive meshes, lines, particles,
// fog, and the grayscale post pass.
#include <GL/glew.h>

#include <map>
#include <memory>
#include <string>

#include "platform/core/app.h"
#include "platform/render/image.h"
#include "platform/render/mesh_geometry.h"

namespace zv::client {

struct RenderStats {
  int meshes = 0;
  int lineSegments = 0;
  int particles = 0;
  bool postEffect = false;
};

class SceneRenderer {
 public:
  // Segments around round shapes per quality level (Low, Medium, High).
  static constexpr int kDetailByQuality[3] = {12, 18, 24};

  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool Init(std::string& error);
  void SetQuality(int level);
  // Draws the current scene (and the objects that survive scene changes) into the
  // default framebuffer of `width` x `height` pixels.
  void Render(App& app, int width, int height);
  // The GL texture of a picture of the app's TextureLibrary, uploaded on first use; 0 if none.
  GLuint Texture(App& app, const std::string& name);
  const RenderStats& stats() const { return stats_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  struct GpuTexture {
    GLuint id = 0;
    std::shared_ptr<const Image> source;
  };
  GpuMesh& Mesh(PrimitiveType t);
  void DestroyMeshes();
  void EnsureTarget(int w, int h);

  GLuint lit_ = 0, sky_ = 0, color_ = 0, post_ = 0;
  GLuint emptyVao_ = 0;
  GLuint dynVao_ = 0, dynVbo_ = 0;
  GLuint fbo_ = 0, fboColor_ = 0, fboDepth_ = 0;
  int fboW_ = 0, fboH_ = 0;
  int detail_ = kDetailByQuality[2];
  std::map<PrimitiveType, GpuMesh> meshes_;
  std::map<std::string, GpuTexture> textures_;
  RenderStats stats_;
};

}  // namespace zv::client
