// The character looks: twelve silhouettes of their own, each about a character's size,
// in the team colour where the look wears it, and drawing only (no colliders); and a
// portrait per look whose figure is its own.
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
#include "platform/render/image.h"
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

// Where a portrait shows its figure: pixels that are neither its plate nor the disc in
// the look's accent behind the figure.
std::vector<bool> FigureOf(int look) {
  const Image img = art::MakePortrait(look, 64);
  const Color plate = Color::Bytes(34, 40, 66);
  const Color accent = art::StyleOf(look).accent;
  const Color disc = plate * 0.65f + accent * 0.35f;
  auto near = [](const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f;
  };
  std::vector<bool> figure;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const Color c = img.Get(x, y);
      figure.push_back(c.a > 0.5f && !near(c, plate) && !near(c, disc));
    }
  return figure;
}

TEST(CharacterLooks, EveryPortraitShowsAFigureOfItsOwn) {
  std::vector<std::vector<bool>> figures;
  for (int i = 0; i < art::kCharacterCount; ++i) figures.push_back(FigureOf(i));
  const size_t area = figures[0].size();
  for (size_t a = 0; a < figures.size(); ++a) {
    const size_t shown = static_cast<size_t>(std::count(figures[a].begin(), figures[a].end(), true));
    EXPECT_GT(shown, area / 8) << art::LookName(static_cast<int>(a)) << ": the figure fills the portrait";
    for (size_t b = a + 1; b < figures.size(); ++b) {
      size_t differ = 0;
      for (size_t k = 0; k < area; ++k) differ += figures[a][k] != figures[b][k];
      // a twentieth of the picture: more than an ornament or a mark apart
      EXPECT_GT(differ, area / 20) << art::LookName(static_cast<int>(a)) << " and "
                                   << art::LookName(static_cast<int>(b)) << " have one outline";
    }
  }
}

}  // namespace
}  // namespace zv
