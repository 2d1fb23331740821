#include "app/client/scene_renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "app/client/gl_shaders.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_effect.h"
#include "platform/render/render_settings.h"

namespace zv::client {

namespace {

GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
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

GLuint Program(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error), f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error += log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLint U(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

struct ColorVertex {
  Vec3 pos;
  Vec4 color;
  Vec2 corner;
};

// Mirrors z: the game's frame is left-handed (+z forward), GL's eye space looks down -z.
const Mat4 kMirrorZ = glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f));

struct FogUniforms {
  int mode = 0;
  Vec3 params{0.f};
  Vec3 color{0.f};
};

FogUniforms Fog(const RenderSettings& rs) {
  FogUniforms f;
  if (!rs.fog) return f;
  f.mode = rs.fogMode == FogMode::Linear ? 1 : rs.fogMode == FogMode::Exponential ? 2 : 3;
  f.params = {rs.fogDensity, rs.fogStartDistance, rs.fogEndDistance};
  f.color = {rs.fogColor.r, rs.fogColor.g, rs.fogColor.b};
  return f;
}

float Dissolve(const Material& m) {
  if (m.shader() == "Dissolve") return m.GetFloat("_Amount");
  if (m.shader() == "Cutout") return 1.f - m.GetFloat("_cutoff", 1.f);
  return 0.f;
}

}  // namespace

SceneRenderer::~SceneRenderer() {
  if (!lit_) return;
  DestroyMeshes();
  for (auto& [n, t] : textures_) glDeleteTextures(1, &t.id);
  GLuint progs[] = {lit_, sky_, color_, post_};
  for (GLuint p : progs) glDeleteProgram(p);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &dynVao_);
  glDeleteBuffers(1, &dynVbo_);
  if (fbo_) {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &fboColor_);
    glDeleteRenderbuffers(1, &fboDepth_);
  }
}

bool SceneRenderer::Init(std::string& error) {
  lit_ = Program(shaders::kLitVertex, shaders::kLitFragment, error);
  sky_ = Program(shaders::kSkyVertex, shaders::kSkyFragment, error);
  color_ = Program(shaders::kColorVertex, shaders::kColorFragment, error);
  post_ = Program(shaders::kPostVertex, shaders::kPostFragment, error);
  if (!lit_ || !sky_ || !color_ || !post_) return false;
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
  return true;
}

void SceneRenderer::SetQuality(int level) {
  int d = kDetailByQuality[std::clamp(level, 0, 2)];
  if (d == detail_) return;
  detail_ = d;
  DestroyMeshes();
}

void SceneRenderer::DestroyMeshes() {
  for (auto& [t, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  meshes_.clear();
}

SceneRenderer::GpuMesh& SceneRenderer::Mesh(PrimitiveType t) {
  auto it = meshes_.find(t);
  if (it != meshes_.end()) return it->second;
  MeshGeometry g = BuildPrimitive(t, detail_);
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
  return meshes_.emplace(t, m).first->second;
}

GLuint SceneRenderer::Texture(App& app, const std::string& name) {
  if (name.empty()) return 0;
  auto& lib = app.Service<TextureLibrary>();
  auto found = lib.images().find(name);
  if (found == lib.images().end()) return 0;
  GpuTexture& t = textures_[name];
  if (t.source == found->second) return t.id;
  if (!t.id) glGenTextures(1, &t.id);
  t.source = found->second;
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

void SceneRenderer::EnsureTarget(int w, int h) {
  if (fbo_ && fboW_ == w && fboH_ == h) return;
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &fboColor_);
    glGenRenderbuffers(1, &fboDepth_);
  }
  glBindTexture(GL_TEXTURE_2D, fboColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, fboDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fboW_ = w;
  fboH_ = h;
}

void SceneRenderer::Render(App& app, int width, int height) {
  stats_ = {};
  Scene& scene = app.scene();
  Camera* cam = CurrentCamera(scene);
  if (!cam) cam = CurrentCamera(app.persistentScene());
  RenderSettings& rs = scene.System<RenderSettings>();

  float gray = 0.f;
  for (PostEffect* fx : app.FindObjectsOfType<PostEffect>()) {
    if (fx->isOn() && fx->kind == PostEffectKind::Grayscale) gray = std::max(gray, std::min(fx->intensity, 1.f));
  }
  stats_.postEffect = gray > 0.f;
  if (stats_.postEffect) {
    EnsureTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  Color bg = cam ? cam->backgroundColor : Color::Black();
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (cam) {
    cam->SetTargetSize(width, height);
    const Transform& ct = cam->transform();
    Mat4 camWorld = glm::translate(Mat4(1.f), ct.position()) * glm::mat4_cast(ct.rotation());
    Mat4 view = kMirrorZ * glm::inverse(camWorld);
    Mat4 proj = glm::perspective(glm::radians(cam->fieldOfView), static_cast<float>(width) / std::max(height, 1),
                                 cam->nearClipPlane, cam->farClipPlane);
    Mat4 viewProj = proj * view;
    Vec3 camPos = ct.position();
    Vec3 sunDir = Normalized(rs.sunDirection);
    Vec3 sunColor = Vec3(rs.sunColor.r, rs.sunColor.g, rs.sunColor.b) * rs.sunIntensity;
    FogUniforms fog = Fog(rs);

    if (cam->clearFlags == CameraClear::Skybox) {
      glDisable(GL_DEPTH_TEST);
      glUseProgram(sky_);
      Mat4 inv = glm::inverse(viewProj);
      Color mul = rs.SkyMultiplier();
      glUniformMatrix4fv(U(sky_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
      glUniform3f(U(sky_, "uSkyMul"), mul.r, mul.g, mul.b);
      glUniform3fv(U(sky_, "uSunDir"), 1, glm::value_ptr(sunDir));
      glUniform3fv(U(sky_, "uSunColor"), 1, glm::value_ptr(sunColor));
      glBindVertexArray(emptyVao_);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The z mirror turns the meshes' outward winding clockwise on screen.
    glFrontFace(GL_CW);
    glUseProgram(lit_);
    glUniformMatrix4fv(U(lit_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(U(lit_, "uAmbient"), rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b);
    glUniform3fv(U(lit_, "uSunDir"), 1, glm::value_ptr(sunDir));
    glUniform3fv(U(lit_, "uSunColor"), 1, glm::value_ptr(sunColor));
    glUniform3fv(U(lit_, "uCamPos"), 1, glm::value_ptr(camPos));
    glUniform1i(U(lit_, "uFogMode"), fog.mode);
    glUniform3fv(U(lit_, "uFogParams"), 1, glm::value_ptr(fog.params));
    glUniform3fv(U(lit_, "uFogColor"), 1, glm::value_ptr(fog.color));
    glUniform1i(U(lit_, "uTex"), 0);
    GLint uModel = U(lit_, "uModel"), uNormal = U(lit_, "uNormalMat"), uColor = U(lit_, "uColor"),
          uEmission = U(lit_, "uEmission"), uUnlit = U(lit_, "uUnlit"), uHasTex = U(lit_, "uHasTex"),
          uTexScale = U(lit_, "uTexScale"), uDissolve = U(lit_, "uDissolve");

    struct Item {
      MeshRenderer* r;
      float dist;
    };
    std::vector<Item> opaque, blended;
    for (MeshRenderer* r : app.FindObjectsOfType<MeshRenderer>()) {
      if (!r->enabled()) continue;
      const Material& m = *r->sharedMaterial();
      bool transparent = m.blendMode() != BlendMode::Opaque || m.color().a < 0.999f;
      float d = glm::length(r->transform().position() - camPos);
      (transparent ? blended : opaque).push_back({r, d});
    }
    std::sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.dist > b.dist; });

    auto drawMesh = [&](MeshRenderer* r) {
      const Material& m = *r->sharedMaterial();
      Mat4 model = r->transform().localToWorldMatrix();
      glm::mat3 nm = glm::inverseTranspose(glm::mat3(model));
      glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(model));
      glUniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(nm));
      Color c = m.color();
      glUniform4f(uColor, c.r, c.g, c.b, c.a);
      Color e = m.emissive() ? m.GetColor("_EmissionColor") : Color::Clear();
      glUniform3f(uEmission, e.r, e.g, e.b);
      glUniform1i(uUnlit, m.shader() == "Unlit" ? 1 : 0);
      glUniform1f(uDissolve, Dissolve(m));
      GLuint tex = Texture(app, m.mainTexture());
      glUniform1i(uHasTex, tex ? 1 : 0);
      if (tex) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        Vec4 st = m.HasProperty("_MainTex_ST") ? m.GetVector("_MainTex_ST") : Vec4(1.f);
        glUniform2f(uTexScale, st.x, st.y);
      }
      GpuMesh& gm = Mesh(r->mesh());
      glBindVertexArray(gm.vao);
      glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
      ++stats_.meshes;
    };
    glDisable(GL_BLEND);
    for (auto& it : opaque) drawMesh(it.r);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (auto& it : blended) {
      bool add = it.r->sharedMaterial()->blendMode() == BlendMode::Additive;
      glBlendFunc(GL_SRC_ALPHA, add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      drawMesh(it.r);
    }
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
        Vec3 side = Normalized(glm::cross(dir, camPos - (a + b) * 0.5f));
        float w0 = Lerp(lr->startWidth, lr->endWidth, t0) * 0.5f, w1 = Lerp(lr->startWidth, lr->endWidth, t1) * 0.5f;
        Vec4 c0 = LerpColor(lr->startColor, lr->endColor, t0).vec(), c1 = LerpColor(lr->startColor, lr->endColor, t1).vec();
        ColorVertex q[4] = {{a - side * w0, c0, {0, 0}}, {a + side * w0, c0, {0, 0}}, {b + side * w1, c1, {0, 0}},
                            {b - side * w1, c1, {0, 0}}};
        lineVerts.insert(lineVerts.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        ++stats_.lineSegments;
      }
    }
    Vec3 right = ct.rotation() * vec3::right, up = ct.rotation() * vec3::up;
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
        Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
        Vec4 col = (p.color * tint).vec();
        ColorVertex q[4] = {{c - r - u, col, {-1, -1}}, {c + r - u, col, {1, -1}}, {c + r + u, col, {1, 1}},
                            {c - r + u, col, {-1, 1}}};
        out.insert(out.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        ++stats_.particles;
      }
    }
    glUseProgram(color_);
    glUniformMatrix4fv(U(color_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(U(color_, "uFogMode"), fog.mode);
    glUniform3fv(U(color_, "uFogParams"), 1, glm::value_ptr(fog.params));
    glUniform3fv(U(color_, "uFogColor"), 1, glm::value_ptr(fog.color));
    glUniform3fv(U(color_, "uCamPos"), 1, glm::value_ptr(camPos));
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    auto drawBatch = [&](const std::vector<ColorVertex>& v, bool soft, bool additive) {
      if (v.empty()) return;
      glUniform1i(U(color_, "uSoft"), soft ? 1 : 0);
      glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(ColorVertex)), v.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    };
    glDepthMask(GL_TRUE);
    drawBatch(lineVerts, false, false);
    glDepthMask(GL_FALSE);
    drawBatch(alphaParticles, true, false);
    drawBatch(addParticles, true, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  if (stats_.postEffect) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(post_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fboColor_);
    glUniform1i(U(post_, "uScene"), 0);
    glUniform1f(U(post_, "uGray"), gray);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
  }
  glUseProgram(0);
}

}  // namespace zv::client
