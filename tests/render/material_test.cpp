/*
 * Checks rendering data that can be verified without drawing: material properties and instances,
 * fog and sky factors, line points and primitive meshes. The scene-bound tests each build their
 * own app, so no state passes between them. The mesh tests build every listed primitive and check
 * its winding, normals and size from the raw vertices and indices.
 */
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_geometry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

TEST(Material, NamedPropertiesAndKeywords) {
  Material m;
  EXPECT_EQ(m.color(), Color::White());
  EXPECT_FALSE(m.HasProperty("_Amount"));
  // Taken before the three writes and compared with greater-than, so the test requires that
  // changes raise the version but not by how much.
  uint64_t v = m.version();
  m.SetFloat("_Amount", 0.4f);
  m.SetColor("_Tint", Color::Bytes(176, 99, 44));
  m.SetVector("_Pos_3", {1, 2, 3, 0.5f});
  EXPECT_GT(m.version(), v);
  EXPECT_FLOAT_EQ(m.GetFloat("_Amount"), 0.4f);
  EXPECT_EQ(m.GetColor("_Tint"), Color::Bytes(176, 99, 44));
  EXPECT_EQ(m.GetVector("_Pos_3"), Vec4(1, 2, 3, 0.5f));
  // Reading a name that was never set gives zero rather than failing.
  EXPECT_EQ(m.GetVector("_Pos_4"), Vec4(0.f));
  EXPECT_FALSE(m.emissive());
  m.EnableKeyword("_EMISSION");
  // Enabling twice must store the keyword once; otherwise the single DisableKeyword below would
  // leave a copy behind.
  m.EnableKeyword("_EMISSION");
  EXPECT_TRUE(m.emissive());
  EXPECT_EQ(m.keywords().size(), 1u);
  m.DisableKeyword("_EMISSION");
  EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
}

TEST(Material, RendererInstanceLeavesSharedMaterialAlone) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  auto shared = MakeMaterial(Color::Bytes(10, 20, 30));
  auto* a = app.scene().CreateObject("a")->AddComponent<MeshRenderer>(PrimitiveType::Box, shared);
  auto* b = app.scene().CreateObject("b")->AddComponent<MeshRenderer>(PrimitiveType::Box, shared);
  // This has to come before a->material() is called, since the instance copies the shared material
  // as it stands at that moment.
  shared->EnableKeyword("_EMISSION");
  EXPECT_TRUE(b->sharedMaterial()->emissive()) << "shared: one change reaches every user";
  // The call to material() gives this renderer its own copy, and from then on its sharedMaterial()
  // returns that copy. Use sharedMaterial() to change every user at once.
  a->material().SetColor(Color::White());
  EXPECT_EQ(shared->color(), Color::Bytes(10, 20, 30));
  EXPECT_EQ(a->sharedMaterial()->color(), Color::White());
  EXPECT_TRUE(a->sharedMaterial()->emissive()) << "the instance starts as a copy";
}

// The factor runs from 0 for no fog to 1 for full fog. Linear mode at 20 gives (20 - 10) / (30 -
// 10) = 0.5 and clamps outside the two distances.
TEST(RenderSettings, FogFactorByMode) {
  App app(test_support::QuietApp());
  RenderSettings& rs = app.scene().System<RenderSettings>();
  EXPECT_FLOAT_EQ(rs.FogFactor(100.f), 0.f) << "fog off";
  rs.fog = true;
  rs.fogMode = FogMode::Linear;
  rs.fogStartDistance = 10.f;
  rs.fogEndDistance = 30.f;
  EXPECT_FLOAT_EQ(rs.FogFactor(5.f), 0.f);
  EXPECT_FLOAT_EQ(rs.FogFactor(20.f), 0.5f);
  EXPECT_FLOAT_EQ(rs.FogFactor(50.f), 1.f);
  rs.fogMode = FogMode::Exponential;
  rs.fogDensity = 0.1f;
  EXPECT_NEAR(rs.FogFactor(10.f), 1.f - std::exp(-1.f), 1e-5f);
  rs.fogMode = FogMode::ExponentialSquared;
  // Density times distance is 1 here, and 1 squared is still 1, so both exponential modes agree.
  // Distance 20 tells them apart: the product is 2, and its square gives exp(-4).
  EXPECT_NEAR(rs.FogFactor(10.f), 1.f - std::exp(-1.f), 1e-5f);
  EXPECT_NEAR(rs.FogFactor(20.f), 1.f - std::exp(-4.f), 1e-5f);
}

TEST(RenderSettings, SkyTintAndExposure) {
  App app(test_support::QuietApp());
  RenderSettings& rs = app.scene().System<RenderSettings>();
  Color neutral = rs.SkyMultiplier();
  EXPECT_NEAR(neutral.r, 1.f, 1e-5f) << "grey tint at exposure 1 leaves the sky as drawn";
  rs.skybox->SetColor("_Tint", Color::Bytes(40, 40, 40));
  rs.skybox->SetFloat("_Exposure", 0.5f);
  // The tint counts double, which is why mid grey is neutral: 40/255 * 2 * 0.5 is 40/255 again.
  EXPECT_NEAR(rs.SkyMultiplier().g, 40.f / 255.f, 1e-5f);
}

TEST(LineRenderer, PointsGrowAndConvertToWorld) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  GameObject* go = app.scene().CreateObject("line");
  go->transform().SetPosition({5, 0, 0});
  auto* lr = go->AddComponent<LineRenderer>();
  EXPECT_EQ(lr->positionCount(), 2);
  // Writing past the end grows the line to index + 1 points, here from 2 to 4, whereas reading
  // past the end gives zero and leaves the count alone.
  lr->SetPosition(3, {1, 1, 1});
  EXPECT_EQ(lr->positionCount(), 4);
  EXPECT_EQ(lr->GetPosition(3), Vec3(1, 1, 1));
  EXPECT_EQ(lr->GetPosition(9), Vec3(0.f));
  lr->useWorldSpace = false;
  // With useWorldSpace off, points are relative to the object: x 1 plus the object's 5 gives 6.
  EXPECT_EQ(lr->WorldPositions()[3], Vec3(6, 1, 1));
}

class MeshGeometryTest : public ::testing::TestWithParam<PrimitiveType> {};

// The renderer culls by winding: every triangle must face the way its normals point.
TEST_P(MeshGeometryTest, TrianglesFaceAlongTheirNormals) {
  MeshGeometry g = BuildPrimitive(GetParam(), 12);
  ASSERT_FALSE(g.indices.empty());
  // This must stop the test on failure, because the loop below reads three indices at a time.
  ASSERT_EQ(g.indices.size() % 3, 0u);
  for (size_t i = 0; i < g.indices.size(); i += 3) {
    const auto& a = g.vertices[g.indices[i]];
    const auto& b = g.vertices[g.indices[i + 1]];
    const auto& c = g.vertices[g.indices[i + 2]];
    // The cross product points to the side from which the corners run counter-clockwise; swapping
    // two indices would flip it and turn the dot product negative.
    Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(n) < 1e-7f) continue;  // degenerate at poles
    Vec3 avg = a.normal + b.normal + c.normal;
    EXPECT_GT(glm::dot(n, avg), 0.f) << PrimitiveName(GetParam()) << " triangle " << i / 3;
  }
}

TEST_P(MeshGeometryTest, NormalsAreUnitAndBoundsMatchUnitSize) {
  MeshGeometry g = BuildPrimitive(GetParam(), 16);
  for (auto& v : g.vertices) EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
  Vec3 size = g.boundsMax - g.boundsMin;
  // Capsule and cylinder are two units tall and the plane is flat, so they are checked on y; the
  // remaining shapes are checked for a width of one.
  switch (GetParam()) {
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder: EXPECT_NEAR(size.y, 2.f, 1e-4f); break;
    case PrimitiveType::Plane: EXPECT_NEAR(size.y, 0.f, 1e-6f); break;
    default: EXPECT_NEAR(size.x, 1.f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(AllShapes, MeshGeometryTest,
                         ::testing::Values(PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule,
                                           PrimitiveType::Cylinder, PrimitiveType::Plane, PrimitiveType::Quad,
                                           PrimitiveType::Cone));

}  // namespace
}  // namespace zv
