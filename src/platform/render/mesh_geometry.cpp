/*
 * Builds a primitive by appending vertices and triangle indices to one MeshGeometry. Flat faces go
 * through AddQuad, curved sides through AddRevolution and round ends through AddDisc, while the
 * shape functions supply the measurements. Each helper takes the current vertex count as its base
 * index, so pieces can be added one after another to the same mesh. BuildPrimitive limits the
 * detail, picks the shape and then measures the bounds over the finished vertices.
 */
#include "platform/render/mesh_geometry.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
constexpr float kPi = 3.14159265358979f;

// Each quad gets four vertices of its own with one flat normal, which keeps the edges of a box
// sharp: six faces make 24 vertices and 36 indices.
void AddQuad(MeshGeometry& g, Vec3 origin, Vec3 u, Vec3 v, Vec3 n) {
  auto base = static_cast<uint32_t>(g.vertices.size());
  g.vertices.push_back({origin, n, {0, 0}});
  g.vertices.push_back({origin + u, n, {1, 0}});
  g.vertices.push_back({origin + u + v, n, {1, 1}});
  g.vertices.push_back({origin + v, n, {0, 1}});
  // Winding rule of every mesh here: cross(b - a, c - a) points along the normal.
  bool flip = glm::dot(glm::cross(u, v), n) < 0.f;
  // The top of the box has u along +x and v along +z, whose cross product points to -y, against
  // its normal, so its triangles are reversed.
  if (flip) {
    g.indices.insert(g.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  } else {
    g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// A surface of revolution about y from a profile of (radius, y, normal radial, normal y).
struct ProfilePoint {
  float r, y, nr, ny, v;
};

void AddRevolution(MeshGeometry& g, const std::vector<ProfilePoint>& profile, int segments) {
  auto base = static_cast<uint32_t>(g.vertices.size());
  int rings = static_cast<int>(profile.size());
  for (int i = 0; i < rings; ++i) {
    const auto& p = profile[i];
    // The closing column repeats the position of the first with u = 1 instead of 0. Sharing the
    // vertices would run the whole texture backwards across the last segment.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.f * kPi * s / segments;
      float c = std::cos(a), sn = std::sin(a);
      Vec3 pos{p.r * sn, p.y, p.r * c};
      Vec3 n = Normalized(Vec3{p.nr * sn, p.ny, p.nr * c});
      g.vertices.push_back({pos, n, {static_cast<float>(s) / segments, p.v}});
    }
  }
  // With 24 segments a ring holds 25 vertices, so vertex s of ring i sits at base + i * 25 + s.
  auto stride = static_cast<uint32_t>(segments + 1);
  for (int i = 0; i + 1 < rings; ++i) {
    for (int s = 0; s < segments; ++s) {
      // On a ring of radius 0, such as a cone's tip, a and b coincide: (a, c, b) has no area and
      // (b, c, d) alone covers the segment.
      uint32_t a = base + i * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // the profile runs top to bottom, so (a, c, b) faces outwards
      g.indices.insert(g.indices.end(), {a, c, b, b, c, d});
    }
  }
}

// The rim has its own vertices, because the side that meets it needs different normals at the same
// positions.
void AddDisc(MeshGeometry& g, float y, float radius, bool facingUp, int segments) {
  auto centre = static_cast<uint32_t>(g.vertices.size());
  Vec3 n = facingUp ? vec3::up : vec3::down;
  g.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int s = 0; s <= segments; ++s) {
    float a = 2.f * kPi * s / segments;
    g.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)}, n,
                          {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
  }
  for (int s = 0; s < segments; ++s) {
    uint32_t a = centre + 1 + s, b = a + 1;
    // The angle grows from +z towards +x, so (centre, a, b) faces +y and the lower disc needs the
    // opposite order.
    if (facingUp) {
      g.indices.insert(g.indices.end(), {centre, a, b});
    } else {
      g.indices.insert(g.indices.end(), {centre, b, a});
    }
  }
}

void Box(MeshGeometry& g) {
  float h = 0.5f;
  AddQuad(g, {-h, -h, h}, {2 * h, 0, 0}, {0, 2 * h, 0}, vec3::forward);
  AddQuad(g, {h, -h, -h}, {-2 * h, 0, 0}, {0, 2 * h, 0}, vec3::back);
  AddQuad(g, {h, -h, h}, {0, 0, -2 * h}, {0, 2 * h, 0}, vec3::right);
  AddQuad(g, {-h, -h, -h}, {0, 0, 2 * h}, {0, 2 * h, 0}, vec3::left);
  AddQuad(g, {-h, h, -h}, {2 * h, 0, 0}, {0, 0, 2 * h}, vec3::up);
  AddQuad(g, {-h, -h, h}, {2 * h, 0, 0}, {0, 0, -2 * h}, vec3::down);
}

void Sphere(MeshGeometry& g, int seg) {
  std::vector<ProfilePoint> prof;
  // Counts bands, not profile points: 24 segments give 12 bands and 13 points from the top pole to
  // the bottom one.
  int rings = seg / 2;
  for (int i = 0; i <= rings; ++i) {
    float t = kPi * i / rings;
    float r = 0.5f * std::sin(t), y = 0.5f * std::cos(t);
    prof.push_back({r, y, std::sin(t), std::cos(t), 1.f - static_cast<float>(i) / rings});
  }
  AddRevolution(g, prof, seg);
}

// Both caps include their widest ring, at y = 0.5 and y = -0.5, and the strip AddRevolution puts
// between those two rings is the straight side. With 24 segments each cap has 6 bands.
void Capsule(MeshGeometry& g, int seg) {
  std::vector<ProfilePoint> prof;
  int q = std::max(3, seg / 4);
  for (int i = 0; i <= q; ++i) {  // top cap
    float t = 0.5f * kPi * i / q;
    prof.push_back({0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t), std::sin(t), std::cos(t), 0});
  }
  for (int i = 0; i <= q; ++i) {  // bottom cap
    float t = 0.5f * kPi + 0.5f * kPi * i / q;
    prof.push_back({0.5f * std::sin(t), -0.5f + 0.5f * std::cos(t), std::sin(t), std::cos(t), 0});
  }
  // Height runs from 1 to -1, so v runs from 1 to 0 in proportion to it across caps and side
  // alike.
  for (auto& p : prof) p.v = (p.y + 1.f) / 2.f;
  AddRevolution(g, prof, seg);
}

void Cylinder(MeshGeometry& g, int seg) {
  AddRevolution(g, {{0.5f, 1.f, 1, 0, 1}, {0.5f, -1.f, 1, 0, 0}}, seg);
  AddDisc(g, 1.f, 0.5f, true, seg);
  AddDisc(g, -1.f, 0.5f, false, seg);
}

void Cone(MeshGeometry& g, int seg) {
  // slant normal of a cone 1 high with base radius 0.5
  float nr = 1.f, ny = 0.5f;
  // The side runs along (0.5, -1) from tip to rim, and (1, 0.5) is at right angles to it: 0.5 -
  // 0.5 = 0. AddRevolution brings the normal to unit length.
  AddRevolution(g, {{0.f, 1.f, nr, ny, 1}, {0.5f, 0.f, nr, ny, 0}}, seg);
  AddDisc(g, 0.f, 0.5f, false, seg);
}
}  // namespace

MeshGeometry BuildPrimitive(PrimitiveType type, int detail) {
  // The floor also keeps the divisors in the shape functions above zero; a sphere still gets 3
  // bands.
  int seg = std::max(6, detail);
  MeshGeometry g;
  switch (type) {
    case PrimitiveType::Box: Box(g); break;
    case PrimitiveType::Sphere: Sphere(g, seg); break;
    case PrimitiveType::Capsule: Capsule(g, seg); break;
    case PrimitiveType::Cylinder: Cylinder(g, seg); break;
    case PrimitiveType::Plane: AddQuad(g, {-0.5f, 0, -0.5f}, {1, 0, 0}, {0, 0, 1}, vec3::up); break;
    case PrimitiveType::Quad: AddQuad(g, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, vec3::back); break;
    case PrimitiveType::Cone: Cone(g, seg); break;
  }
  if (!g.vertices.empty()) {
    g.boundsMin = g.boundsMax = g.vertices[0].position;
    for (auto& v : g.vertices) {
      g.boundsMin = glm::min(g.boundsMin, v.position);
      g.boundsMax = glm::max(g.boundsMax, v.position);
    }
  }
  return g;
}

const char* PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Box: return "Box";
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    case PrimitiveType::Cone: return "Cone";
  }
  return "?";
}

}  // namespace zv
