#pragma once
// Draws an app's scenes with OpenGL 3.3, as passes: the sun's shadow map, opaque meshes
// front to back, the sky behind them, see-through meshes back to front, lines and
// particles, then FXAA over the pixels of what has edges (the stencil marks them as the
// scene is drawn; the pitch smooths its own markings), or, under a grayscale effect, a
// post pass over the whole frame. What each quality level switches on is
// RenderQualityFor(level).
#include <GL/glew.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/gl_program.h"
#include "app/client/model_turn.h"
#include "platform/core/app.h"
#include "platform/render/image.h"
#include "platform/render/mesh_geometry.h"
#include "platform/render/render_quality.h"
#include "platform/render/view_volume.h"

namespace zv {
class MeshRenderer;
class Outline;
class RenderSettings;
}

namespace zv::client {

struct RenderStats {
  int meshes = 0;
  int shadowCasters = 0;
  int culled = 0;  // meshes outside the view, not drawn
  int lineSegments = 0;
  int particles = 0;
  int outlined = 0;  // meshes drawn with an outline
  bool postEffect = false;
  // The main thread's time in the opaque pass: software GL shades vertices and sets up
  // triangles on the thread that draws, so this is the frame's submit cost.
  double opaqueSeconds = 0.0;
};

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool Init(std::string& error);
  void SetQuality(int level);
  const RenderQuality& quality() const { return quality_; }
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
  // A framebuffer with a colour and a depth attachment; multisampled when samples > 0.
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = -1;
    bool colorIsTexture = false;
  };
  // The lit program of one feature set, with its uniform locations.
  struct LitProgram {
    GlProgram program;
    GLint model, normalMat, viewProj, color, emission, ambient, sunDir, sunColor, camPos, unlit, fogMode, fogParams,
        fogColor, tex, hasTex, texScale, dissolve, surface, shadowMap, shadowTexel, lightViewProj, normalBias;
    GLint pitchSize, pitchLines, pitchBox, pitchStripes, stripeColor, lineColor;
  };
  struct Item {
    MeshRenderer* r;
    Mat4 world;
    float dist;
    int segments;  // round shapes' detail at this size on screen
  };
  // A sphere that holds a mesh, in world space.
  struct Bounds {
    Vec3 centre{0.f};
    float radius = 0.f;
  };
  // What every pass of one frame shares.
  struct Frame {
    int width = 0, height = 0;
    Mat4 viewProj{1.f};
    float pixelsPerUnit = 1.f;  // on screen, per metre at one metre away
    Vec3 camPos{0.f}, camRight{1.f, 0.f, 0.f}, camUp{0.f, 1.f, 0.f};
    Vec3 sunDir{0.f, -1.f, 0.f}, sunColor{1.f};
    Vec3 ambient{0.f};
    int fogMode = 0;
    Vec3 fogParams{0.f}, fogColor{0.f};
    bool skybox = false;
    Vec3 skyMul{1.f};
    bool shadows = false;
    Mat4 lightViewProj{1.f};
    ViewVolume view, light;  // the camera's and the sun's
    float gray = 0.f;
  };

  GpuMesh& Mesh(PrimitiveType t, int segments);
  // The detail of a mesh at `world` seen from the frame's camera: the level's, or less for
  // one that is small on screen.
  int SegmentsFor(const Frame& f, const Mat4& world) const;
  // Half the level's segments, never fewer than the least that still look round.
  int LesserSegments() const;
  void DestroyMeshes();
  Bounds BoundsOf(PrimitiveType t, const Mat4& world) const;
  // The lit program for what a material needs: shadows at this level, discarding for
  // what dissolves, field markings for the "Pitch" shader.
  LitProgram* Lit(bool shadows, bool dissolve, bool pitch = false);
  void EnsureTarget(Target& t, int w, int h, int samples, bool colorTexture);
  void DestroyTarget(Target& t);
  void EnsureShadowMap(int size);

  void Collect(App& app, Frame& f);
  void ShadowPass(Frame& f);
  void BeginScenePass(const Frame& f, const Color& clear);
  void OpaquePass(App& app, const Frame& f);
  void OutlinePass(const Frame& f);
  void SkyPass(const Frame& f);
  void TransparentPass(App& app, const Frame& f);
  void EffectsPass(App& app, const Frame& f);
  void FinishPass(const Frame& f);
  // Drawn into a texture that a post pass finishes, grey (and smoothed by FXAA) over the
  // whole view.
  bool PostPass(const Frame& f) const { return f.gray > 0.f; }
  // Drawn onto the window, then FXAA over the pixels of what has edges (everything but the
  // pitch, whose markings are smoothed as they are drawn), marked in the stencil.
  bool MaskedAntialias(const Frame& f) const { return !PostPass(f) && quality_.postAntialias && quality_.msaaSamples == 0; }
  // Marks what the scene pass draws next as having edges for the masked FXAA; off for the pitch.
  void MarkEdges(const Frame& f, bool on) const;
  void SetFrameUniforms(const LitProgram& p, const Frame& f);
  void DrawMesh(App& app, const LitProgram& p, const Item& it);

  RenderQuality quality_ = RenderQualityFor(2);
  std::map<int, std::unique_ptr<LitProgram>> lit_;
  GlProgram depth_, sky_, color_, outline_;
  // The finishing pass onto the window: [0] grey only, [1] with FXAA.
  struct PostProgram {
    GlProgram program;
    GLint scene = -1, gray = -1, texel = -1;
  };
  std::array<PostProgram, 2> post_;
  GLint depthModel_ = -1, depthLightViewProj_ = -1;
  GLint outlineModel_ = -1, outlineNormalMat_ = -1, outlineViewProj_ = -1, outlineWidth_ = -1, outlineColor_ = -1;
  GLint skyInvViewProj_ = -1, skyMul_ = -1, skySunDir_ = -1, skySunColor_ = -1;
  GLint colorViewProj_ = -1, colorSoft_ = -1, colorFogMode_ = -1, colorFogParams_ = -1, colorFogColor_ = -1,
        colorCamPos_ = -1;
  GLuint emptyVao_ = 0;
  GLuint dynVao_ = 0, dynVbo_ = 0;
  Target msaa_, resolved_;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  std::map<std::pair<PrimitiveType, int>, GpuMesh> meshes_;
  // Each unit primitive's bounding sphere (centre, radius), by PrimitiveType.
  std::array<Vec4, 7> unitBounds_{};
  std::map<std::string, GpuTexture> textures_;
  std::vector<Item> opaque_, blended_, casters_;
  // The opaque meshes under a visible Outline, each with its outline's width and colour.
  struct OutlinedItem {
    Item item;
    float width;
    Color color;
  };
  std::vector<OutlinedItem> outlined_;
  // This frame's outlined meshes and their Outline.
  std::unordered_map<const MeshRenderer*, const Outline*> outlineOf_;
  ModelTurns turns_;
  RenderStats stats_;
  bool ready_ = false;
};

}  // namespace zv::client
