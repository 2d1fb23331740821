/*
 * Holds the GLSL text of the scene, shadow, outline, sky, particle and post passes as string
 * constants without a version line, to be put together when a program is built. The lit fragment
 * and the colour vertex shader call the fog functions, and the lit one also reads the camera
 * position declared there, so the fog chunk has to come before them in the parts list. The variant
 * defines must reach both stages alike: with SHADOWS in the fragment stage alone, the shadow
 * coordinate would be a constant 0. The sky and post passes take no vertex attributes and make
 * their own triangle.
 */
#pragma once
// GLSL 330 sources of the client's passes. The lit pass is compiled in variants: the
// prefix lines ("#define SHADOWS", "#define DISSOLVE", "#define PITCH") go between the
// version line and the body, so that a plain mesh runs no discard and keeps the early
// depth test, and only the pitch works out field markings.

namespace zv::client::shaders {

// The newline at the end is needed: a preprocessor directive takes up its whole line, so the first
// define has to start on a new one.
inline constexpr const char* kVersion = "#version 330 core\n";

// Fog by distance from the camera, shared by the fragment shaders that are fogged.
inline constexpr const char* kFogChunk = R"(
uniform int uFogMode;    // 0 off, 1 linear, 2 exp, 3 exp2
uniform vec3 uFogParams; // density, start, end
uniform vec3 uFogColor;
uniform vec3 uCamPos;
// How much of a surface at `world` shows through the fog: 1 clear, 0 all fog.
float fogFactor(vec3 world) {
  if (uFogMode == 0) return 1.0;
  float d = length(world - uCamPos);
  if (uFogMode == 1) return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 0.001), 0.0, 1.0);
  if (uFogMode == 2) return exp(-uFogParams.x * d);
  return exp(-(uFogParams.x * d) * (uFogParams.x * d));
}
vec3 applyFog(vec3 c, vec3 world) { return uFogMode == 0 ? c : mix(uFogColor, c, fogFactor(world)); }
)";

// Gives the fragment stage the world position for fog and highlights, and the untouched mesh
// position, so that the dissolve pattern and the pitch lines stay fixed to the mesh as it moves.
// The shadow position is mapped from -1..1 to 0..1, so -0.2 becomes 0.4. It is not divided by w,
// which holds only for a light projection that keeps w at 1, an orthographic one. The normal is
// normalised before the bias is applied, so the model's scale does not change the offset.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
uniform float uShadowNormalBias;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLocal;
out vec3 vShadow;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(uNormalMat * aNormal);
  vUv = aUv;
  vLocal = aPos;
#ifdef SHADOWS
  // pushed out along the normal so a surface does not shadow itself
  vec4 s = uLightViewProj * vec4(w.xyz + vNormal * uShadowNormalBias, 1.0);
  vShadow = s.xyz * 0.5 + 0.5;
#else
  vShadow = vec3(0.0);
#endif
  gl_Position = uViewProj * w;
}
)";

// Lights a surface with ambient, sun and optional highlights, then adds emission and lastly fog.
// uSunDir points the way the light travels, hence the minus signs. Points outside the shadow map
// count as lit, so shadows end at its border. For the pitch, the distance to the nearest marking
// decides the line; the spot's distance is shifted by half a line width, which fills the disc out
// to its full radius. Stripes alternate along z: with 10 over 100 m, z = -45 gives t = 0.5, plain
// grass, and z = -35 gives 1.5, the stripe colour.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
in vec3 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uUnlit;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec2 uTexScale;
uniform float uDissolve;
uniform vec3 uSurface;   // highlight exponent, specular strength, rim strength
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
out vec4 oColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
float sunVisibility() {
#ifdef SHADOWS
  if (vShadow.x <= 0.0 || vShadow.x >= 1.0 || vShadow.y <= 0.0 || vShadow.y >= 1.0 || vShadow.z >= 1.0) return 1.0;
#ifdef SHADOW_TAPS4
  float o = uShadowTexel * 0.75;
  float s = texture(uShadowMap, vShadow + vec3(-o, -o, 0.0)) + texture(uShadowMap, vShadow + vec3(o, -o, 0.0)) +
            texture(uShadowMap, vShadow + vec3(-o, o, 0.0)) + texture(uShadowMap, vShadow + vec3(o, o, 0.0));
  return s * 0.25;
#else
  return texture(uShadowMap, vShadow);
#endif
#else
  return 1.0;
#endif
}
#ifdef PITCH
// Field markings worked out per pixel on a unit plane (x and z in -0.5..0.5), so lines
// stay sharp up close and smooth far off, with no texture to read.
uniform vec2 uPitchSize;    // metres along x and z
uniform vec4 uPitchLines;   // line width, inset from the edge, centre circle radius, spot radius
uniform vec2 uPitchBox;     // the goal box at each end: width, depth
uniform float uPitchStripes;
uniform vec3 uStripeColor;
uniform vec4 uLineColor;
// Distance from p to the outline of the rectangle of half size h about the origin.
float outline(vec2 p, vec2 h) {
  vec2 a = abs(p) - h;
  return a.x <= 0.0 && a.y <= 0.0 ? -max(a.x, a.y) : length(max(a, 0.0));
}
vec3 pitchColor(vec3 grass) {
  vec2 p = vLocal.xz * uPitchSize;
  vec2 h = uPitchSize * 0.5 - uPitchLines.y;
  float d = outline(p, h);
  d = min(d, abs(p.y));
  float r = length(p);
  d = min(d, abs(r - uPitchLines.z));
  float hw = uPitchLines.x * 0.5;
  d = min(d, max(r - uPitchLines.w + hw, 0.0));
  vec2 box = vec2(abs(p.x), abs(p.y) - (h.y - uPitchBox.y * 0.5));
  d = min(d, outline(box, uPitchBox * 0.5));
  // one pixel of soft edge; lines thinner than a pixel fade rather than break up
  float px = max(fwidth(d), 1e-4);
  float line = clamp((hw - d) / px + 0.5, 0.0, 1.0) * min(1.0, 3.0 * hw / px);
  // mowing stripes across the length, their edges smoothed the same way
  float t = (p.y + uPitchSize.y * 0.5) / uPitchSize.y * uPitchStripes;
  float toEdge = min(fract(t), 1.0 - fract(t)) * (1.0 - 2.0 * step(1.0, mod(t, 2.0)));
  float stripe = clamp(0.5 - toEdge / max(fwidth(t), 1e-4), 0.0, 1.0);
  vec3 c = mix(grass, uStripeColor, stripe);
  return mix(c, uLineColor.rgb, line * uLineColor.a);
}
#endif
void main() {
#ifdef DISSOLVE
  if (uDissolve > 0.0 && hash(floor(vLocal * 24.0)) < uDissolve) discard;
#endif
  vec4 base = uColor;
#ifdef PITCH
  base.rgb = pitchColor(base.rgb);
#else
  if (uHasTex == 1) base *= texture(uTex, vec2(vUv.x, 1.0 - vUv.y) * uTexScale);
#endif
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 lit;
  if (uUnlit == 1) {
    lit = base.rgb;
  } else {
    float ndl = max(dot(n, -uSunDir), 0.0);
    float sun = ndl * sunVisibility();
    // hemisphere ambient: sky from above, a darker bounce from the pitch below
    vec3 ambient = uAmbient * mix(0.42, 0.68, n.y * 0.5 + 0.5);
    lit = base.rgb * (ambient + uSunColor * sun * 0.8);
#ifdef SPECULAR
    vec3 v = normalize(uCamPos - vWorld);
    vec3 h = normalize(v - uSunDir);
    float e = uSurface.x;
    // normalised Blinn-Phong: a glossy surface has a smaller, brighter highlight
    float highlight = pow(max(dot(n, h), 0.0), e) * (e + 8.0) * 0.04 * uSurface.y;
    // powers by multiplication: software GL spends a log and an exp on each pow
    float facing = 1.0 - max(dot(n, v), 0.0);
    float f2 = facing * facing;
    float fresnel = 0.04 + 0.96 * f2 * f2 * facing;
    lit += uSunColor * highlight * sun * mix(0.6, 1.0, fresnel);
    // rim: a cool edge light that pulls characters and the ball off the pitch
    float rim = f2 * facing * uSurface.z;
    lit += mix(uAmbient, vec3(1.0), 0.5) * rim * (0.35 + 0.65 * clamp(n.y + 0.6, 0.0, 1.0));
#endif
  }
  lit += uEmission;
  lit = applyFog(lit, vWorld);
  oColor = vec4(lit, base.a);
}
)";

// The sun's view of the shadow casters: depth only.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Empty on purpose: the depth is written by the fixed pipeline from gl_Position, and the pass has
// no colour to put out. A fragment stage is still there because Build always links two.
inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// The outline round an object: its meshes' back faces, pushed out along the normal by a
// fixed width on screen, in one colour; the object itself covers all but the rim.
inline constexpr const char* kOutlineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform vec2 uWidth;  // the outline's width in clip units per w, across and up
void main() {
  vec4 clip = uViewProj * (uModel * vec4(aPos, 1.0));
  vec2 dir = (uViewProj * vec4(normalize(uNormalMat * aNormal), 0.0)).xy;
  float len = length(dir);
  if (len > 1e-6) clip.xy += dir / len * uWidth * clip.w;
  gl_Position = clip;
}
)";

// One flat colour, with neither light nor fog, so the rim looks the same at any distance and in
// any shade.
inline constexpr const char* kOutlineFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// One triangle covers the whole window: its corners reach to 3, the window's far corner (1, 1)
// lies on its long side, and the rest is clipped away. The positions come from gl_VertexID, so
// three vertices are drawn without a buffer. The depth of 0.9999 ends up just short of the far
// plane, which keeps the sky behind nearer geometry yet in front of a depth buffer cleared to 1.
inline constexpr const char* kSkyVertex = R"(
const vec2 pts[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vNdc;
void main() {
  vNdc = pts[gl_VertexID];
  gl_Position = vec4(pts[gl_VertexID], 0.9999, 1.0);
}
)";

// Finds the view ray by taking the pixel back to world space on the near and far planes; each
// point has to be divided by its own w before the two are subtracted. Exponents below 1 make the
// colour leave the horizon quickly: at dir.y = 0.1 the sky is already about a quarter of the way
// to the zenith colour. The power of 400 keeps the sun small, down to about 0.22 at 5 degrees off
// its centre and 0.002 at 10. uSkyMul scales the sun's glow along with the sky.
inline constexpr const char* kSkyFragment = R"(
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
inline constexpr const char* kColorVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aCorner;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vCorner;
void main() {
  // fogged per vertex: a particle is small against the fog's distances
  vColor = vec4(mix(uFogColor, aColor.rgb, fogFactor(aPos)), aColor.a);
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// With uSoft at 0 the colour passes through unchanged, as lines need. For a disc only the alpha
// falls off, so the pass needs blending to look soft: halfway out t is 0.75 and the alpha factor
// about 0.84, and from distance 1 outwards, corners included, it is 0.
inline constexpr const char* kColorFragment = R"(
in vec4 vColor;
in vec2 vCorner;
uniform int uSoft;
out vec4 oColor;
void main() {
  vec4 c = vColor;
  if (uSoft == 1) {
    // a soft disc, by the squared distance from the centre: no root, and no discard, so
    // the depth test runs before the shading and what the ground hides costs nothing
    float t = clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);
    c.a *= t * t * (3.0 - 2.0 * t);
  }
  oColor = c;
}
)";

// The same single oversized triangle as the sky's, with texture coordinates running 0 to 1 across
// the window; the corner at 3 gets 2, which is clipped away. The fragment stage uses vUv only for
// the two filtered FXAA reads. Its other reads go by window pixel, so the scene texture has to
// match the window's size for the picture to line up.
inline constexpr const char* kPostVertex = R"(
const vec2 pts[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vUv;
void main() {
  vUv = pts[gl_VertexID] * 0.5 + 0.5;
  gl_Position = vec4(pts[gl_VertexID], 0.0, 1.0);
}
)";

// The finished frame onto the window: with FXAA defined, edges are found from the luma
// of the pixel and its four diagonal neighbours and blended along them; then the
// grayscale mix.
inline constexpr const char* kPostFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform float uGray;
uniform vec2 uTexel;
out vec4 oColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
#ifdef FXAA
const float kSpanMax = 8.0;
const float kReduceMul = 1.0 / 8.0;
const float kReduceMin = 1.0 / 128.0;
// local contrast below this (relative to the brightest neighbour) is no edge
const float kEdgeThreshold = 0.125;
const float kEdgeThresholdMin = 0.04;
vec3 lumaAt(ivec2 p, out float l) {
  vec3 c = texelFetch(uScene, p, 0).rgb;
  l = luma(c);
  return c;
}
vec3 antialiased() {
  // whole texels for the five reads that find edges: software GL filters nothing there
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 hi = textureSize(uScene, 0) - 1;
  float lM, lNW, lNE, lSW, lSE;
  vec3 m = lumaAt(p, lM);
  lumaAt(clamp(p + ivec2(-1, 1), ivec2(0), hi), lNW);
  lumaAt(clamp(p + ivec2(1, 1), ivec2(0), hi), lNE);
  lumaAt(clamp(p + ivec2(-1, -1), ivec2(0), hi), lSW);
  lumaAt(clamp(p + ivec2(1, -1), ivec2(0), hi), lSE);
  float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
  float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
  if (lMax - lMin < max(kEdgeThresholdMin, lMax * kEdgeThreshold)) return m;
  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * 0.25 * kReduceMul, kReduceMin);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-kSpanMax), vec2(kSpanMax)) * uTexel;
  // two filtered reads along the edge: software GL runs both sides of a branch, so the
  // wider second pair of the full filter would cost every pixel
  return 0.5 * (texture(uScene, vUv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
}
#else
vec3 antialiased() { return texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb; }
#endif
void main() {
  vec3 c = antialiased();
  oColor = vec4(mix(c, vec3(luma(c)), uGray), 1.0);
}
)";

}  // namespace zv::client::shaders
