// The character looks: twelve silhouettes of their own, each about a character's size,
// in the team colour where the look wears it, and drawing only (no colliders).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "content/art/art.h"
#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// The shape of a look, colours left out: each part's kind and size to the decimetre.
using Shape = std::multiset<std::tuple<int, int, int, int>>;

Shape ShapeOf(GameObject& root) {
  Shape s;
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>()) {
    const Vec3 size = r->transform().lossyScale();
    s.insert({static_cast<int>(r->mesh()), static_cast<int>(std::lround(size.x * 10.f)),
              static_cast<int>(std::lround(size.y * 10.f)), static_cast<int>(std::lround(size.z * 10.f))});
  }
  return s;
}

TEST(CharacterLooks, EveryLookHasAShapeOfItsOwnAndStaysCharacterSized) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  const Color team = Color::Bytes(40, 207, 255);
  std::vector<Shape> shapes;
  std::set<std::string> names;
  for (int i = 0; i < art::kCharacterCount; ++i) {
    SCOPED_TRACE(art::LookName(i));
    names.insert(art::LookName(i));
    GameObject* root = app.scene().CreateObject("Character");
    art::CharacterLook look = art::BuildCharacterLook(*root, i, team);
    ASSERT_EQ(root->transform().childCount(), 1) << "one Model object to turn and switch";
    const auto parts = root->GetComponentsInChildren<MeshRenderer>();
    EXPECT_GE(parts.size(), 8u) << "body, head and accessories, not one capsule";
    EXPECT_TRUE(root->GetComponentsInChildren<Collider>().empty()) << "the look only draws; the body's capsule collides";
    bool wearsTeam = false;
    for (MeshRenderer* r : parts) {
      const Vec3 at = r->transform().position();
      EXPECT_GE(at.y, -0.95f) << r->gameObject().name() << " below the feet";
      EXPECT_LE(at.y, 1.3f) << r->gameObject().name() << " far above the head";
      EXPECT_LE(std::max(std::abs(at.x), std::abs(at.z)), 0.9f) << r->gameObject().name() << " off the body";
      wearsTeam |= r->sharedMaterial() == look.teamBand;
    }
    EXPECT_TRUE(wearsTeam) << "the team colour shows on the look";
    EXPECT_EQ(look.teamBand->color(), team);
    shapes.push_back(ShapeOf(*root));
    app.scene().Destroy(root);
    app.Step(0.01);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(art::kCharacterCount));
  for (size_t a = 0; a < shapes.size(); ++a) {
    for (size_t b = a + 1; b < shapes.size(); ++b) {
      EXPECT_NE(shapes[a], shapes[b]) << art::LookName(static_cast<int>(a)) << " and " << art::LookName(static_cast<int>(b))
                                      << " differ only by colour";
    }
  }
  // the index wraps, as the skins' does
  EXPECT_STREQ(art::LookName(art::kCharacterCount + 2), art::LookName(2));
  EXPECT_STREQ(art::LookName(-1), art::LookName(art::kCharacterCount - 1));
}

}  // namespace
}  // namespace zv
