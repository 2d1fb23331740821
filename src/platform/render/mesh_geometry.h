#pragma once
// Triangle meshes of the primitive shapes, built in code. Unit sizes: box 1 x 1 x 1,
// sphere diameter 1, capsule and cylinder 2 high with radius 0.5 (along y), plane and
// quad 1 x 1 (plane in x/z facing +y, quad in x/y facing -z), cone 1 high, base radius 0.5.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace zv {

enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane, Quad, Cone };

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshGeometry {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles (a, b, c) with cross(b - a, c - a) along the outward normal
  Vec3 boundsMin{0.f};
  Vec3 boundsMax{0.f};
};

// `detail` sets the number of segments around round shapes (at least 6).
MeshGeometry BuildPrimitive(PrimitiveType type, int detail = 24);

const char* PrimitiveName(PrimitiveType type);

}  // namespace zv
