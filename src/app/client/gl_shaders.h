#pragma once
// GLSL 330 sources of the client's passes.

namespace zv::client::shaders {

inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLocal;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(uNormalMat * aNormal);
  vUv = aUv;
  vLocal = aPos;
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uCamPos;
uniform int uUnlit;
uniform int uFogMode;   // 0 off, 1 linear, 2 exp, 3 exp2
uniform vec3 uFogParams; // density, start, end
uniform vec3 uFogColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec2 uTexScale;
uniform float uDissolve;
out vec4 oColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
  if (uDissolve > 0.0 && hash(floor(vLocal * 24.0)) < uDissolve) discard;
  vec4 base = uColor;
  if (uHasTex == 1) base *= texture(uTex, vec2(vUv.x, 1.0 - vUv.y) * uTexScale);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 lit;
  if (uUnlit == 1) {
    lit = base.rgb;
  } else {
    float ndl = max(dot(n, -uSunDir), 0.0);
    vec3 v = normalize(uCamPos - vWorld);
    vec3 h = normalize(v - uSunDir);
    float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.25 * ndl;
    // hemisphere ambient: a little brighter from above
    float sky = 0.75 + 0.25 * n.y;
    lit = base.rgb * (uAmbient * 0.6 * sky + uSunColor * ndl * 0.75) + uSunColor * specular;
  }
  lit += uEmission;
  if (uFogMode != 0) {
    float d = length(vWorld - uCamPos);
    float f = 1.0;
    if (uFogMode == 1) f = clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 0.001), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.x * d);
    else f = exp(-(uFogParams.x * d) * (uFogParams.x * d));
    lit = mix(uFogColor, lit, f);
  }
  oColor = vec4(lit, base.a);
}
)";

inline constexpr const char* kSkyVertex = R"(#version 330 core
const vec2 pts[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vNdc;
void main() {
  vNdc = pts[gl_VertexID];
  gl_Position = vec4(pts[gl_VertexID], 0.9999, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSkyMul;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 oColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
  vec3 zenith = vec3(0.22, 0.45, 0.85);
  vec3 horizon = vec3(0.72, 0.84, 0.95);
  vec3 ground = vec3(0.36, 0.38, 0.40);
  vec3 c = dir.y >= 0.0 ? mix(horizon, zenith, pow(dir.y, 0.6)) : mix(horizon, ground, pow(-dir.y, 0.4));
  float sun = pow(max(dot(dir, -uSunDir), 0.0), 400.0);
  c += uSunColor * sun * 2.0;
  oColor = vec4(c * uSkyMul, 1.0);
}
)";

// Lines and particles: positions in world space, colours per vertex; particles are
// shaded as soft discs from their corner coordinates.
inline constexpr const char* kColorVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aCorner;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vCorner;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vCorner = aCorner;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kColorFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vCorner;
in vec3 vWorld;
uniform int uSoft;
uniform int uFogMode;
uniform vec3 uFogParams;
uniform vec3 uFogColor;
uniform vec3 uCamPos;
out vec4 oColor;
void main() {
  vec4 c = vColor;
  if (uSoft == 1) {
    float r = length(vCorner);
    if (r > 1.0) discard;
    c.a *= smoothstep(1.0, 0.2, r);
  }
  if (uFogMode != 0) {
    float d = length(vWorld - uCamPos);
    float f = 1.0;
    if (uFogMode == 1) f = clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 0.001), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.x * d);
    else f = exp(-(uFogParams.x * d) * (uFogParams.x * d));
    c.rgb = mix(uFogColor, c.rgb, f);
  }
  oColor = c;
}
)";

inline constexpr const char* kPostVertex = R"(#version 330 core
const vec2 pts[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vUv;
void main() {
  vUv = pts[gl_VertexID] * 0.5 + 0.5;
  gl_Position = vec4(pts[gl_VertexID], 0.0, 1.0);
}
)";

inline constexpr const char* kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform float uGray;
out vec4 oColor;
void main() {
  vec3 c = texture(uScene, vUv).rgb;
  float y = dot(c, vec3(0.299, 0.587, 0.114));
  oColor = vec4(mix(c, vec3(y), uGray), 1.0);
}
)";

}  // namespace zv::client::shaders
