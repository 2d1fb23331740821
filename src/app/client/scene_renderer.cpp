#include "app/client/scene_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/client/gl_shaders.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/outline.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_effect.h"
#include "platform/render/render_settings.h"
#include "platform/render/view_volume.h"

namespace zv::client {

namespace {

// The sun's shadow covers a square this many metres across, centred this far ahead of
// the camera: the characters, the ball and the pitch around them, at a few centimetres
// a texel on High.
constexpr float kShadowSpan = 80.f;
constexpr float kShadowAhead = 22.f;
// The sun's camera stands this far back along its rays, so tall walls still cast.
constexpr float kShadowDistance = 150.f;
// Depth offsets against self-shadowing: slope-scaled in the shadow pass, and a push
// along the normal of about two texels when sampling.
constexpr float kShadowSlopeBias = 2.f, kShadowConstantBias = 4.f;
constexpr float kShadowNormalTexels = 2.f;
// Meshes larger than this (metres) are the stadium: matte, no rim light.
constexpr float kStadiumSize = 6.f;
// Glossiness, specular strength and rim strength when a material does not say.
constexpr Vec3 kStadiumSurface{0.15f, 0.12f, 0.f};
constexpr Vec3 kPropSurface{0.6f, 0.55f, 0.55f};
// A round mesh smaller than this on screen (pixels across) is drawn with half the
// level's segments, never fewer than kLeastSegments: the difference is a pixel or two
// at its edge, and vertices are what software GL spends most on in a crowded view.
constexpr float kFullDetailPixels = 120.f;
constexpr int kLeastSegments = 8;
// A caster whose bounding sphere is smaller than this (metres) is left out of the sun's
// pass: about two texels of High's map, where its shadow would be a speck.
constexpr float kLeastShadowRadius = 0.06f;
// Stencil bits of the scene pass: an outlined object's own pixels, and the pixels the
// masked FXAA smooths.
constexpr GLuint kOutlineBit = 1, kEdgeBit = 2;
// An outline's width is given in pixels of a view this many lines high.
constexpr float kOutlineReferenceLines = 1080.f;

struct ColorVertex {
  Vec3 pos;
  Vec4 color;
  Vec2 corner;
};

// Mirrors z: the game's frame is left-handed (+z forward), GL's eye space looks down -z.
const Mat4 kMirrorZ = glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f));

float Dissolve(const Material& m) {
  if (m.shader() == "Dissolve") return m.GetFloat("_Amount");
  if (m.shader() == "Cutout") return 1.f - m.GetFloat("_cutoff", 1.f);
  return 0.f;
}

// Largest extent of a unit primitive under `world`, in metres.
float MeshSize(const Mat4& world) {
  return std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
}

// How a surface takes the light: glossiness, highlight strength, rim strength.
Vec3 SurfaceOf(const Material& m, const Mat4& world) {
  Vec3 s = MeshSize(world) > kStadiumSize ? kStadiumSurface : kPropSurface;
  if (m.HasProperty("_Glossiness")) s.x = m.GetFloat("_Glossiness");
  if (m.HasProperty("_Specular")) s.y = m.GetFloat("_Specular");
  if (m.HasProperty("_Rim")) s.z = m.GetFloat("_Rim");
  if (m.blendMode() != BlendMode::Opaque) s.z = 0.f;
  return s;
}

int LitKey(bool shadows, bool taps4, bool specular, bool dissolve, bool pitch) {
  return (shadows ? 1 : 0) | (taps4 ? 2 : 0) | (specular ? 4 : 0) | (dissolve ? 8 : 0) | (pitch ? 16 : 0);
}

bool IsPitch(const Material& m) { return m.shader() == "Pitch"; }

}  // namespace

SceneRenderer::~SceneRenderer() {
  if (!ready_) return;
  DestroyMeshes();
  for (auto& [n, t] : textures_) glDeleteTextures(1, &t.id);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &dynVao_);
  glDeleteBuffers(1, &dynVbo_);
  DestroyTarget(msaa_);
  DestroyTarget(resolved_);
  if (shadowFbo_) {
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
  }
}

bool SceneRenderer::Init(std::string& error) {
  using namespace shaders;
  bool ok = depth_.Build("", {kDepthVertex}, {kDepthFragment}, error) &&
            sky_.Build("", {kSkyVertex}, {kSkyFragment}, error) &&
            color_.Build("", {kFogChunk, kColorVertex}, {kColorFragment}, error) &&
            outline_.Build("", {kOutlineVertex}, {kOutlineFragment}, error) &&
            post_[0].program.Build("", {kPostVertex}, {kPostFragment}, error) &&
            post_[1].program.Build("#define FXAA\n", {kPostVertex}, {kPostFragment}, error);
  if (!ok) return false;
  depthModel_ = depth_.Find("uModel");
  depthLightViewProj_ = depth_.Find("uLightViewProj");
  outlineModel_ = outline_.Find("uModel");
  outlineNormalMat_ = outline_.Find("uNormalMat");
  outlineViewProj_ = outline_.Find("uViewProj");
  outlineWidth_ = outline_.Find("uWidth");
  outlineColor_ = outline_.Find("uColor");
  skyInvViewProj_ = sky_.Find("uInvViewProj");
  skyMul_ = sky_.Find("uSkyMul");
  skySunDir_ = sky_.Find("uSunDir");
  skySunColor_ = sky_.Find("uSunColor");
  colorViewProj_ = color_.Find("uViewProj");
  colorSoft_ = color_.Find("uSoft");
  colorFogMode_ = color_.Find("uFogMode");
  colorFogParams_ = color_.Find("uFogParams");
  colorFogColor_ = color_.Find("uFogColor");
  colorCamPos_ = color_.Find("uCamPos");
  for (PostProgram& p : post_) {
    p.scene = p.program.Find("uScene");
    p.gray = p.program.Find("uGray");
    p.texel = p.program.Find("uTexel");
  }
  // every quality level's plain variant, so a bad driver shows at set-up, not mid-match
  for (int level = 0; level < static_cast<int>(kRenderQualities.size()); ++level) {
    quality_ = RenderQualityFor(level);
    if (!Lit(quality_.shadowMapSize > 0, false) || !Lit(quality_.shadowMapSize > 0, false, true)) {
      error = "the lit shader does not build";
      return false;
    }
  }
  quality_ = RenderQualityFor(2);
  for (size_t t = 0; t < unitBounds_.size(); ++t) {
    MeshGeometry g = BuildPrimitive(static_cast<PrimitiveType>(t), kLeastSegments);
    unitBounds_[t] = Vec4((g.boundsMin + g.boundsMax) * 0.5f, glm::length(g.boundsMax - g.boundsMin) * 0.5f);
  }

  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &dynVao_);
  glGenBuffers(1, &dynVbo_);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, corner)));
  glBindVertexArray(0);
  ready_ = true;
  return true;
}

SceneRenderer::LitProgram* SceneRenderer::Lit(bool shadows, bool dissolve, bool pitch) {
  bool taps4 = shadows && quality_.shadowTaps >= 4;
  // grass is matte: the pitch, half the view, skips the highlight's per-pixel powers
  bool specular = quality_.specular && !pitch;
  int key = LitKey(shadows, taps4, specular, dissolve, pitch);
  auto found = lit_.find(key);
  if (found != lit_.end()) return found->second.get();
  std::string defines;
  if (shadows) defines += "#define SHADOWS\n";
  if (taps4) defines += "#define SHADOW_TAPS4\n";
  if (specular) defines += "#define SPECULAR\n";
  if (dissolve) defines += "#define DISSOLVE\n";
  if (pitch) defines += "#define PITCH\n";
  auto p = std::make_unique<LitProgram>();
  std::string error;
  if (!p->program.Build(defines, {shaders::kLitVertex}, {shaders::kFogChunk, shaders::kLitFragment}, error)) {
    return nullptr;
  }
  const GlProgram& g = p->program;
  p->model = g.Find("uModel");
  p->normalMat = g.Find("uNormalMat");
  p->viewProj = g.Find("uViewProj");
  p->color = g.Find("uColor");
  p->emission = g.Find("uEmission");
  p->ambient = g.Find("uAmbient");
  p->sunDir = g.Find("uSunDir");
  p->sunColor = g.Find("uSunColor");
  p->camPos = g.Find("uCamPos");
  p->unlit = g.Find("uUnlit");
  p->fogMode = g.Find("uFogMode");
  p->fogParams = g.Find("uFogParams");
  p->fogColor = g.Find("uFogColor");
  p->tex = g.Find("uTex");
  p->hasTex = g.Find("uHasTex");
  p->texScale = g.Find("uTexScale");
  p->dissolve = g.Find("uDissolve");
  p->surface = g.Find("uSurface");
  p->shadowMap = g.Find("uShadowMap");
  p->shadowTexel = g.Find("uShadowTexel");
  p->lightViewProj = g.Find("uLightViewProj");
  p->normalBias = g.Find("uShadowNormalBias");
  p->pitchSize = g.Find("uPitchSize");
  p->pitchLines = g.Find("uPitchLines");
  p->pitchBox = g.Find("uPitchBox");
  p->pitchStripes = g.Find("uPitchStripes");
  p->stripeColor = g.Find("uStripeColor");
  p->lineColor = g.Find("uLineColor");
  return lit_.emplace(key, std::move(p)).first->second.get();
}

void SceneRenderer::SetQuality(int level) { quality_ = RenderQualityFor(level); }

int SceneRenderer::LesserSegments() const { return std::max(kLeastSegments, quality_.segments / 2); }

int SceneRenderer::SegmentsFor(const Frame& f, const Mat4& world) const {
  const float pixels = MeshSize(world) / std::max(glm::length(Vec3(world[3]) - f.camPos), 0.1f) * f.pixelsPerUnit;
  return pixels < kFullDetailPixels ? LesserSegments() : quality_.segments;
}

SceneRenderer::Bounds SceneRenderer::BoundsOf(PrimitiveType t, const Mat4& world) const {
  const Vec4 unit = unitBounds_[static_cast<size_t>(t)];
  return {Vec3(world * Vec4(Vec3(unit), 1.f)), unit.w * MeshSize(world)};
}

void SceneRenderer::DestroyMeshes() {
  for (auto& [t, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  meshes_.clear();
}

SceneRenderer::GpuMesh& SceneRenderer::Mesh(PrimitiveType t, int segments) {
  auto it = meshes_.find({t, segments});
  if (it != meshes_.end()) return it->second;
  MeshGeometry g = BuildPrimitive(t, segments);
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(MeshVertex)), g.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)), g.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(g.indices.size());
  return meshes_.emplace(std::make_pair(t, segments), m).first->second;
}

GLuint SceneRenderer::Texture(App& app, const std::string& name) {
  if (name.empty()) return 0;
  auto& lib = app.Service<TextureLibrary>();
  std::shared_ptr<const Image> found = lib.Shared(name);
  if (!found) return 0;
  GpuTexture& t = textures_[name];
  if (t.source == found) return t.id;
  if (!t.id) glGenTextures(1, &t.id);
  t.source = found;
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // rows are stored top first; flip v by uploading as is and sampling (u, 1 - v) where it matters
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.source->width(), t.source->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t.source->pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return t.id;
}

void SceneRenderer::DestroyTarget(Target& t) {
  if (!t.fbo) return;
  glDeleteFramebuffers(1, &t.fbo);
  if (t.colorIsTexture) {
    glDeleteTextures(1, &t.color);
  } else {
    glDeleteRenderbuffers(1, &t.color);
  }
  glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

void SceneRenderer::EnsureTarget(Target& t, int w, int h, int samples, bool colorTexture) {
  if (t.fbo && t.w == w && t.h == h && t.samples == samples && t.colorIsTexture == colorTexture) return;
  DestroyTarget(t);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (colorTexture) {
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // FXAA's filtered reads at the outermost pixels must not blend in the opposite edge
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  } else {
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  }
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  // with stencil: outlines keep off their own object's pixels
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, colorTexture ? 0 : samples, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  t.w = w;
  t.h = h;
  t.samples = samples;
  t.colorIsTexture = colorTexture;
}

void SceneRenderer::EnsureShadowMap(int size) {
  if (shadowFbo_ && shadowSize_ == size) return;
  if (!shadowFbo_) {
    glGenFramebuffers(1, &shadowFbo_);
    glGenTextures(1, &shadowTex_);
  }
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowSize_ = size;
}

void SceneRenderer::Render(App& app, int width, int height) {
  stats_ = {};
  Scene& scene = app.scene();
  Camera* cam = CurrentCamera(scene);
  if (!cam) cam = CurrentCamera(app.persistentScene());
  Frame f;
  f.width = width;
  f.height = height;
  for (PostEffect* fx : app.FindObjectsOfType<PostEffect>()) {
    if (fx->isOn() && fx->kind == PostEffectKind::Grayscale) f.gray = std::max(f.gray, std::min(fx->intensity, 1.f));
  }
  stats_.postEffect = f.gray > 0.f;
  if (!cam) {
    BeginScenePass(f, Color::Black());
    FinishPass(f);
    return;
  }
  cam->SetTargetSize(width, height);
  const Transform& ct = cam->transform();
  Mat4 camWorld = glm::translate(Mat4(1.f), ct.position()) * glm::mat4_cast(ct.rotation());
  Mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), static_cast<float>(width) / std::max(height, 1),
                               cam->nearClipPlane, cam->farClipPlane);
  f.viewProj = proj * kMirrorZ * glm::inverse(camWorld);
  f.pixelsPerUnit = static_cast<float>(height) * 0.5f / std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  f.camPos = ct.position();
  f.camRight = ct.rotation() * vec3::right;
  f.camUp = ct.rotation() * vec3::up;
  RenderSettings& rs = scene.System<RenderSettings>();
  f.sunDir = Normalized(rs.sunDirection);
  f.sunColor = Vec3(rs.sunColor.r, rs.sunColor.g, rs.sunColor.b) * rs.sunIntensity;
  f.ambient = {rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b};
  if (rs.fog) {
    f.fogMode = rs.fogMode == FogMode::Linear ? 1 : rs.fogMode == FogMode::Exponential ? 2 : 3;
    f.fogParams = {rs.fogDensity, rs.fogStartDistance, rs.fogEndDistance};
    f.fogColor = {rs.fogColor.r, rs.fogColor.g, rs.fogColor.b};
  }
  f.skybox = cam->clearFlags == CameraClear::Skybox;
  Color mul = rs.SkyMultiplier();
  f.skyMul = {mul.r, mul.g, mul.b};

  turns_.Update(scene, app.time().deltaTime());
  f.view = ViewVolume(f.viewProj);
  if (quality_.shadowMapSize > 0) {
    Vec3 forward = ct.rotation() * vec3::forward;
    Vec3 focus = f.camPos + Normalized(Vec3(forward.x, 0.f, forward.z)) * kShadowAhead;
    focus.y = 0.f;
    Mat4 lightView = glm::lookAt(focus - f.sunDir * kShadowDistance, focus, std::abs(f.sunDir.y) > 0.99f ? vec3::forward : vec3::up);
    // whole texels of light space, so the shadow's edges hold still as the camera moves
    float texel = kShadowSpan / static_cast<float>(quality_.shadowMapSize);
    Vec4 o = lightView * Vec4(0.f, 0.f, 0.f, 1.f);
    Vec2 snap{std::fmod(o.x, texel), std::fmod(o.y, texel)};
    lightView = glm::translate(Mat4(1.f), Vec3(-snap, 0.f)) * lightView;
    float r = kShadowSpan * 0.5f;
    f.lightViewProj = glm::ortho(-r, r, -r, r, 1.f, kShadowDistance * 2.f) * lightView;
    f.light = ViewVolume(f.lightViewProj);
    f.shadows = true;
  }
  Collect(app, f);
  if (f.shadows) ShadowPass(f);
  BeginScenePass(f, cam->backgroundColor);
  const auto opaqueStart = std::chrono::steady_clock::now();
  OpaquePass(app, f);
  stats_.opaqueSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opaqueStart).count();
  OutlinePass(f);
  if (f.skybox) SkyPass(f);
  TransparentPass(app, f);
  EffectsPass(app, f);
  FinishPass(f);
}

void SceneRenderer::Collect(App& app, Frame& f) {
  opaque_.clear();
  blended_.clear();
  casters_.clear();
  outlined_.clear();
  // the meshes under a visible Outline, found first so that the loop below files them
  outlineOf_.clear();
  for (Outline* o : app.FindObjectsOfType<Outline>()) {
    if (!o->visible()) continue;
    for (MeshRenderer* r : o->gameObject().GetComponentsInChildren<MeshRenderer>()) outlineOf_[r] = o;
  }
  for (MeshRenderer* r : app.FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled()) continue;
    const Material& m = *r->sharedMaterial();
    Mat4 world = turns_.Turned(*r, r->transform().localToWorldMatrix());
    float d = glm::length(Vec3(world[3]) - f.camPos);
    bool transparent = m.blendMode() != BlendMode::Opaque || m.color().a < 0.999f;
    const Bounds b = BoundsOf(r->mesh(), world);
    // Software GL spends as much on a draw's set-up and vertices as on its pixels, so
    // what lies outside the view (most of the stands) is not sent at all.
    if (f.view.Holds(b.centre, b.radius)) {
      const Item it{r, world, d, SegmentsFor(f, world)};
      (transparent ? blended_ : opaque_).push_back(it);
      auto outline = outlineOf_.find(r);
      if (!transparent && outline != outlineOf_.end()) outlined_.push_back({it, outline->second->width, outline->second->color});
    } else {
      ++stats_.culled;
    }
    // the stadium's floor and walls only take shadows: the sun's pass stays small; a
    // shadow's outline on a 5 cm grid needs no more than the lesser detail, and a part
    // smaller than a few texels (a pupil, the ball's lights) casts nothing one could see
    if (f.shadows && !transparent && r->castShadows && MeshSize(world) <= kStadiumSize &&
        b.radius >= kLeastShadowRadius && f.light.Holds(b.centre, b.radius)) {
      casters_.push_back({r, world, d, LesserSegments()});
    }
  }
  // near first, so the depth test skips the shading of what is hidden; far first for blending
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) { return a.dist < b.dist; });
  std::sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) { return a.dist > b.dist; });
}

void SceneRenderer::ShadowPass(Frame& f) {
  EnsureShadowMap(quality_.shadowMapSize);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(kShadowSlopeBias, kShadowConstantBias);
  depth_.Use();
  glUniformMatrix4fv(depthLightViewProj_, 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
  for (const Item& it : casters_) {
    glUniformMatrix4fv(depthModel_, 1, GL_FALSE, glm::value_ptr(it.world));
    GpuMesh& gm = Mesh(it.r->mesh(), it.segments);
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
    ++stats_.shadowCasters;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneRenderer::BeginScenePass(const Frame& f, const Color& clear) {
  // Multisampled: draw into the sample buffer and resolve at the end. With a post pass
  // and no multisampling: draw into the texture the post pass reads.
  if (quality_.msaaSamples > 0) {
    EnsureTarget(msaa_, f.width, f.height, quality_.msaaSamples, false);
    glBindFramebuffer(GL_FRAMEBUFFER, msaa_.fbo);
  } else if (PostPass(f)) {
    EnsureTarget(resolved_, f.width, f.height, 0, true);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved_.fbo);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, f.width, f.height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1.f);
  glClearStencil(0);
  glStencilMask(0xFF);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void SceneRenderer::SetFrameUniforms(const LitProgram& p, const Frame& f) {
  p.program.Use();
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
  glUniform3fv(p.ambient, 1, glm::value_ptr(f.ambient));
  glUniform3fv(p.sunDir, 1, glm::value_ptr(f.sunDir));
  glUniform3fv(p.sunColor, 1, glm::value_ptr(f.sunColor));
  glUniform3fv(p.camPos, 1, glm::value_ptr(f.camPos));
  glUniform1i(p.fogMode, f.fogMode);
  glUniform3fv(p.fogParams, 1, glm::value_ptr(f.fogParams));
  glUniform3fv(p.fogColor, 1, glm::value_ptr(f.fogColor));
  glUniform1i(p.tex, 0);
  if (f.shadows) {
    float texel = 1.f / static_cast<float>(shadowSize_);
    glUniform1i(p.shadowMap, 1);
    glUniform1f(p.shadowTexel, texel);
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(f.lightViewProj));
    glUniform1f(p.normalBias, kShadowSpan * texel * kShadowNormalTexels);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
  }
}

void SceneRenderer::DrawMesh(App& app, const LitProgram& p, const Item& it) {
  const Material& m = *it.r->sharedMaterial();
  glm::mat3 nm = glm::inverseTranspose(glm::mat3(it.world));
  glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(it.world));
  glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
  // A pitch keeps its grass colours apart from "_Color", which is the weather's tint on it.
  const Color tint = m.color();
  Color c = m.HasProperty("_GrassColor") ? m.GetColor("_GrassColor") * tint : tint;
  glUniform4f(p.color, c.r, c.g, c.b, c.a);
  Color e = m.emissive() ? m.GetColor("_EmissionColor") : Color::Clear();
  glUniform3f(p.emission, e.r, e.g, e.b);
  glUniform1i(p.unlit, m.shader() == "Unlit" ? 1 : 0);
  glUniform1f(p.dissolve, Dissolve(m));
  Vec3 surface = SurfaceOf(m, it.world);
  surface.x = std::exp2(surface.x * 10.f + 1.f);  // glossiness 0..1 as the highlight's exponent
  glUniform3fv(p.surface, 1, glm::value_ptr(surface));
  if (p.pitchSize >= 0) {
    // the plane's size in metres: its object's scale along x and z
    glUniform2f(p.pitchSize, glm::length(Vec3(it.world[0])), glm::length(Vec3(it.world[2])));
    glUniform4f(p.pitchLines, m.GetFloat("_LineWidth", 0.5f), m.GetFloat("_LineInset", 1.f), m.GetFloat("_CircleRadius", 10.f),
                m.GetFloat("_SpotRadius", 0.5f));
    Vec4 box = m.GetVector("_BoxSize");
    glUniform2f(p.pitchBox, box.x, box.y);
    glUniform1f(p.pitchStripes, m.GetFloat("_Stripes", 0.f));
    Color sc = m.HasProperty("_StripeColor") ? m.GetColor("_StripeColor") * tint : c;
    Color lc = m.HasProperty("_LineColor") ? m.GetColor("_LineColor") : Color::White();
    glUniform3f(p.stripeColor, sc.r, sc.g, sc.b);
    glUniform4f(p.lineColor, lc.r, lc.g, lc.b, lc.a);
  }
  GLuint tex = Texture(app, m.mainTexture());
  glUniform1i(p.hasTex, tex ? 1 : 0);
  if (tex) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    Vec4 st = m.HasProperty("_MainTex_ST") ? m.GetVector("_MainTex_ST") : Vec4(1.f);
    glUniform2f(p.texScale, st.x, st.y);
  }
  GpuMesh& gm = Mesh(it.r->mesh(), it.segments);
  glBindVertexArray(gm.vao);
  glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  ++stats_.meshes;
}

void SceneRenderer::OpaquePass(App& app, const Frame& f) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The z mirror turns the meshes' outward winding clockwise on screen.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  // one program at a time: the pitch first (it covers most of the view and hides the
  // floor under it), then plain meshes, then the discarding variant (the only one that
  // loses the early depth test) for what dissolves
  enum Kind { kPlain, kPitch, kDissolving };
  auto kindOf = [](const Material& m) { return Dissolve(m) > 0.f ? kDissolving : IsPitch(m) ? kPitch : kPlain; };
  for (Kind kind : {kPitch, kPlain, kDissolving}) {
    LitProgram* p = nullptr;
    for (const Item& it : opaque_) {
      if (kindOf(*it.r->sharedMaterial()) != kind) continue;
      if (!p) {
        p = Lit(f.shadows, kind == kDissolving, kind == kPitch);
        SetFrameUniforms(*p, f);
        MarkEdges(f, kind != kPitch);
      }
      DrawMesh(app, *p, it);
    }
  }
  MarkEdges(f, false);
}

void SceneRenderer::MarkEdges(const Frame& f, bool on) const {
  if (!MaskedAntialias(f)) return;
  if (!on) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  glStencilMask(kEdgeBit);
  glStencilFunc(GL_ALWAYS, kEdgeBit, kEdgeBit);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

void SceneRenderer::OutlinePass(const Frame& f) {
  if (outlined_.empty()) return;
  outline_.Use();
  glUniformMatrix4fv(outlineViewProj_, 1, GL_FALSE, glm::value_ptr(f.viewProj));
  auto draw = [&](const OutlinedItem& o, float width) {
    // `width` is in pixels at 1080 lines; clip space spans 2 units across the view
    const float px = width * static_cast<float>(f.height) / kOutlineReferenceLines;
    glUniform2f(outlineWidth_, 2.f * px / static_cast<float>(std::max(f.width, 1)),
                2.f * px / static_cast<float>(std::max(f.height, 1)));
    glUniform4f(outlineColor_, o.color.r, o.color.g, o.color.b, 1.f);
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(o.item.world));
    glUniformMatrix4fv(outlineModel_, 1, GL_FALSE, glm::value_ptr(o.item.world));
    glUniformMatrix3fv(outlineNormalMat_, 1, GL_FALSE, glm::value_ptr(nm));
    GpuMesh& gm = Mesh(o.item.r->mesh(), o.item.segments);
    glBindVertexArray(gm.vao);
    glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
  };
  // First the outlined objects' own pixels into the stencil, so the rims of their parts
  // (the ball's lights, its seam) stay off the object and only its silhouette is ringed.
  glEnable(GL_STENCIL_TEST);
  glStencilMask(kOutlineBit);
  glStencilFunc(GL_ALWAYS, kOutlineBit, kOutlineBit);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const OutlinedItem& o : outlined_) draw(o, 0.f);
  // Then the hulls' inside faces, pushed out, where the objects are not.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  // the rim's pixels have edges too: they take the edge bit where the rim is drawn
  glStencilMask(kEdgeBit);
  glStencilFunc(GL_NOTEQUAL, kOutlineBit | kEdgeBit, kOutlineBit);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glCullFace(GL_FRONT);
  for (const OutlinedItem& o : outlined_) {
    draw(o, o.width);
    ++stats_.outlined;
  }
  glCullFace(GL_BACK);
  glDisable(GL_STENCIL_TEST);
}

void SceneRenderer::SkyPass(const Frame& f) {
  // after the opaque meshes: the depth test leaves only the open sky to shade
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  sky_.Use();
  Mat4 inv = glm::inverse(f.viewProj);
  glUniformMatrix4fv(skyInvViewProj_, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(skyMul_, 1, glm::value_ptr(f.skyMul));
  glUniform3fv(skySunDir_, 1, glm::value_ptr(f.sunDir));
  glUniform3fv(skySunColor_, 1, glm::value_ptr(f.sunColor));
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

void SceneRenderer::TransparentPass(App& app, const Frame& f) {
  if (blended_.empty()) return;
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  bool dissolve = std::any_of(blended_.begin(), blended_.end(), [](const Item& it) { return Dissolve(*it.r->sharedMaterial()) > 0.f; });
  LitProgram* p = Lit(f.shadows, dissolve);
  SetFrameUniforms(*p, f);
  MarkEdges(f, true);
  for (const Item& it : blended_) {
    bool add = it.r->sharedMaterial()->blendMode() == BlendMode::Additive;
    glBlendFunc(GL_SRC_ALPHA, add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    DrawMesh(app, *p, it);
  }
  MarkEdges(f, false);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void SceneRenderer::EffectsPass(App& app, const Frame& f) {
  glDisable(GL_CULL_FACE);
  // Lines and particles, built on the CPU each frame.
  std::vector<ColorVertex> lineVerts;
  for (LineRenderer* lr : app.FindObjectsOfType<LineRenderer>()) {
    if (!lr->enabled()) continue;
    auto pts = lr->WorldPositions();
    if (lr->loop && pts.size() > 2) pts.push_back(pts.front());
    size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
      float t0 = n > 1 ? static_cast<float>(i) / (n - 1) : 0.f, t1 = static_cast<float>(i + 1) / (n - 1);
      Vec3 a = pts[i], b = pts[i + 1];
      Vec3 dir = b - a;
      if (glm::length(dir) < 1e-5f) continue;
      Vec3 side = Normalized(glm::cross(dir, f.camPos - (a + b) * 0.5f));
      float w0 = Lerp(lr->startWidth, lr->endWidth, t0) * 0.5f, w1 = Lerp(lr->startWidth, lr->endWidth, t1) * 0.5f;
      Vec4 c0 = LerpColor(lr->startColor, lr->endColor, t0).vec(), c1 = LerpColor(lr->startColor, lr->endColor, t1).vec();
      ColorVertex q[4] = {{a - side * w0, c0, {0, 0}}, {a + side * w0, c0, {0, 0}}, {b + side * w1, c1, {0, 0}},
                          {b - side * w1, c1, {0, 0}}};
      lineVerts.insert(lineVerts.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
      ++stats_.lineSegments;
    }
  }
  std::vector<ColorVertex> alphaParticles, addParticles;
  for (ParticleSystem* ps : app.FindObjectsOfType<ParticleSystem>()) {
    if (!ps->enabled() || ps->particles().empty()) continue;
    bool local = ps->main.simulationSpace == SimulationSpace::Local;
    Mat4 m = local ? ps->transform().localToWorldMatrix() : Mat4(1.f);
    bool add = ps->material && ps->material->blendMode() == BlendMode::Additive;
    Color tint = ps->material ? ps->material->color() : Color::White();
    auto& out = add ? addParticles : alphaParticles;
    for (const Particle& p : ps->particles()) {
      Vec3 c = local ? Vec3(m * Vec4(p.position, 1.f)) : p.position;
      Vec3 r = f.camRight * (p.size * 0.5f), u = f.camUp * (p.size * 0.5f * ps->heightScale);
      Vec4 col = (p.color * tint).vec();
      ColorVertex q[4] = {{c - r - u, col, {-1, -1}}, {c + r - u, col, {1, -1}}, {c + r + u, col, {1, 1}},
                          {c - r + u, col, {-1, 1}}};
      out.insert(out.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
      ++stats_.particles;
    }
  }
  if (lineVerts.empty() && alphaParticles.empty() && addParticles.empty()) return;
  color_.Use();
  glUniformMatrix4fv(colorViewProj_, 1, GL_FALSE, glm::value_ptr(f.viewProj));
  glUniform1i(colorFogMode_, f.fogMode);
  glUniform3fv(colorFogParams_, 1, glm::value_ptr(f.fogParams));
  glUniform3fv(colorFogColor_, 1, glm::value_ptr(f.fogColor));
  glUniform3fv(colorCamPos_, 1, glm::value_ptr(f.camPos));
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glEnable(GL_BLEND);
  auto drawBatch = [&](const std::vector<ColorVertex>& v, bool soft, bool additive) {
    if (v.empty()) return;
    glUniform1i(colorSoft_, soft ? 1 : 0);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(ColorVertex)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
  };
  glDepthMask(GL_TRUE);
  MarkEdges(f, true);
  drawBatch(lineVerts, false, false);
  MarkEdges(f, false);
  glDepthMask(GL_FALSE);
  drawBatch(alphaParticles, true, false);
  drawBatch(addParticles, true, true);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void SceneRenderer::FinishPass(const Frame& f) {
  const bool post = PostPass(f);
  if (quality_.msaaSamples > 0) {
    // resolve the samples: into the post pass's texture, else onto the window
    GLuint dest = 0;
    if (post) {
      EnsureTarget(resolved_, f.width, f.height, 0, true);
      dest = resolved_.fbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dest);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  const bool masked = MaskedAntialias(f);
  if (masked) {
    // the finished scene is on the window: a copy for FXAA to read, then FXAA only where
    // the stencil marks edges; the rest of the window keeps its pixels as they are
    EnsureTarget(resolved_, f.width, f.height, 0, true);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.fbo);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, kEdgeBit, kEdgeBit);
  }
  if (post || masked) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const PostProgram& p = post_[quality_.postAntialias ? 1 : 0];
    p.program.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolved_.color);
    glUniform1i(p.scene, 0);
    glUniform1f(p.gray, f.gray);
    glUniform2f(p.texel, 1.f / static_cast<float>(f.width), 1.f / static_cast<float>(f.height));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
  }
  glDisable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  glUseProgram(0);
}

}  // namespace zv::client
