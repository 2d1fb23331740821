/*
 * Finds a renderer's world-space box from fixed extents for its shape, carrying the corners
 * through the object's matrix without building the mesh.
 */
#include "platform/render/mesh_renderer.h"

#include <cfloat>

#include "platform/core/transform.h"

namespace zv {

namespace {
// These extents have to agree with the sizes BuildPrimitive produces; Box and Sphere share the
// default.
void LocalBounds(PrimitiveType t, Vec3& mn, Vec3& mx) {
  switch (t) {
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: mn = {-0.5f, -1.f, -0.5f}; mx = {0.5f, 1.f, 0.5f}; return;
    case PrimitiveType::Plane: mn = {-0.5f, 0.f, -0.5f}; mx = {0.5f, 0.f, 0.5f}; return;
    case PrimitiveType::Quad: mn = {-0.5f, -0.5f, 0.f}; mx = {0.5f, 0.5f, 0.f}; return;
    case PrimitiveType::Cone: mn = {-0.5f, 0.f, -0.5f}; mx = {0.5f, 1.f, 0.5f}; return;
    default: mn = Vec3(-0.5f); mx = Vec3(0.5f); return;
  }
}
}  // namespace

void MeshRenderer::WorldBounds(Vec3& min, Vec3& max) const {
  Vec3 lmin, lmax;
  LocalBounds(mesh_, lmin, lmax);
  Mat4 m = transform().localToWorldMatrix();
  min = Vec3(FLT_MAX);
  max = Vec3(-FLT_MAX);
  // The bits of i choose the corner: 5 is binary 101, giving max x, min y, max z. Under rotation
  // any corner can become the extreme one, so all eight are tested.
  for (int i = 0; i < 8; ++i) {
    Vec3 c{(i & 1) ? lmax.x : lmin.x, (i & 2) ? lmax.y : lmin.y, (i & 4) ? lmax.z : lmin.z};
    Vec3 w = Vec3(m * Vec4(c, 1.f));
    min = glm::min(min, w);
    max = glm::max(max, w);
  }
}

}  // namespace zv
