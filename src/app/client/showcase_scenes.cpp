/*
 * Builds fixed scenes for screenshots out of the game's own art, lighting and templates.
 * RegisterShowcaseScenes hands the app one builder function per scene name, after making sure that
 * the match templates exist, since the goal popup is instantiated from one. The 3D builders share
 * the Pitch and Camera helpers, so that ground and framing are set up the same way; the picture
 * sheet uses a bare camera and a canvas instead. Positions are constants, which keeps the layout
 * the same from run to run.
 */
#include "app/client/showcase_scenes.h"

#include <string>

#include "content/art/art.h"
#include "match/scene/game_scene.h"
#include "match/goal_event.h"
#include "match/scene/match_templates.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/input/orbit_camera.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/outline.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zv::client {

namespace {

// The match pitch's size, so the pieces look as they do in play.
constexpr float kPitchWidth = 100.f, kPitchLength = 200.f;

// The scale is the pitch's size in world units, so the plane is centred on `at` and reaches 50 to
// either side and 100 to either end.
GameObject* Pitch(Scene& s, const char* name, Vec3 at, MaterialPtr material) {
  GameObject* p = s.CreateObject(name);
  p->transform().SetPosition(at);
  p->transform().SetLocalScale({kPitchWidth, 1.f, kPitchLength});
  p->AddComponent<MeshRenderer>(PrimitiveType::Plane, std::move(material));
  return p;
}

void Camera(Scene& s, Vec3 focus, float yaw, float tilt, float distance) {
  GameObject* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<zv::Camera>()->fieldOfView = 60.f;
  GameObject* target = s.CreateObject("CameraFocus");
  target->transform().SetPosition(focus);
  auto* rig = cam->AddComponent<OrbitCamera>();
  // Look input is off so that the mouse or a stick can't change the framing of a screenshot.
  rig->readLookInput = false;
  rig->height = 0.f;
  rig->distance = distance;
  rig->SetTarget(target);
  rig->SetAngles(yaw, tilt);
  // Comes last, once the distance, target and angles that it works from are set.
  rig->Snap();
}

void BuildCharacterLooks(Scene& s) {
  game::BuildMatchLighting(s);
  Pitch(s, "Pitch", vec3::zero, art::MakePitchMaterial());
  for (int i = 0; i < art::kCharacterCount; ++i) {
    GameObject* ch = s.CreateObject(std::string("Look") + art::LookName(i));
    // Look 7 has row 1 and column 1, so it stands at x = -6.25 + 2.5 + 1.25 = -2.5 and z = 3.5.
    // The front row runs from -6.25 to 6.25.
    const int row = i / 6, col = i % 6;
    // the back row stands in the front row's gaps
    ch->transform().SetPosition({-6.25f + 2.5f * static_cast<float>(col) + 1.25f * static_cast<float>(row), 0.9f,
                                 3.5f * static_cast<float>(row)});
    // turned a little, so that side parts (tails, shields, fins) show
    ch->transform().SetRotation(Euler(0.f, 160.f, 0.f));
    art::BuildCharacterLook(*ch, i, Color::Bytes(40, 207, 255));
  }
  // The focus is about the middle of both rows: the front one is centred on x = 0 and the back one
  // on 1.25, at depths 0 and 3.5.
  Camera(s, {0.6f, 1.f, 1.8f}, 0.f, 22.f, 11.f);
}

void BuildPitchCloseUp(Scene& s) {
  game::BuildMatchLighting(s);
  auto painted = MakeMaterial(Color::White());
  painted->SetMainTexture("pitch");
  // the two pitches meet along x = 0; each shows its touchline and halfway line nearby
  Pitch(s, "PaintedPitch", {-kPitchWidth / 2, 0.f, 0.f}, painted);
  // Centred at 50 while its neighbour is at -50, so with a width of 100 they touch without
  // overlapping.
  Pitch(s, "Pitch", {kPitchWidth / 2, 0.f, 0.f}, art::MakePitchMaterial());
  Camera(s, {0.f, 0.f, 2.f}, 0.f, 25.f, 9.f);
}

void BuildGoalPopup(Scene& s) {
  game::BuildMatchLighting(s);
  Pitch(s, "Pitch", vec3::zero, art::MakePitchMaterial());
  GameObject* player = s.CreateObject("Scorer");
  player->transform().SetPosition({0.f, 0.9f, 28.f});
  player->transform().SetRotation(Euler(0.f, 180.f, 0.f));
  art::BuildCharacterLook(*player, 2, Color::Bytes(40, 207, 255));
  Camera(s, {0.f, 2.f, 30.f}, 180.f, 18.f, 10.f);
  // the match's popup place: the top middle of the canvas
  GameObject* canvas = s.CreateObject("HUD");
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, {0.f, 0.f}, {1920.f, 1080.f});
  GameObject* popups = s.CreateObject("Popups", canvas);
  popups->AddComponent<ui::RectTransform>()->Place({0.5f, 0.f}, {0.f, 200.f}, {700.f, 260.f});
  // Made as a child of the popup holder, so its place on the canvas comes from that RectTransform.
  GameObject* popup = s.Instantiate("GoalEvent", vec3::zero, kIdentity, popups);
  // A missing template instance or GoalEvent component leaves the scene without a popup instead of
  // failing.
  if (auto* ev = popup ? popup->GetComponent<game::GoalEvent>() : nullptr) {
    // The last entry of clipNames is chosen by its index, so the list must not be empty. The long
    // name and the line break try out the popup's text layout.
    ev->SetEvent({"portrait/2", {128.f, 128.f}}, "Maximilianne\nScored..!!", static_cast<int>(game::GoalEvent::clipNames.size()) - 1);
    // Enabled only after SetEvent, so the popup has its picture, text and clip by the time it
    // starts.
    ev->SetEnabled(true);
  }
}

void BuildPictures(Scene& s) {
  GameObject* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  // There is no lighting or orbit rig here: the pictures are canvas elements over this plain
  // colour.
  cam->AddComponent<zv::Camera>()->backgroundColor = Color::Bytes(20, 24, 40);
  GameObject* canvas = s.CreateObject("HUD");
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, {0.f, 0.f}, {1920.f, 1080.f});
  constexpr float kSide = 200.f, kGap = 90.f, kRow = 330.f;
  // Slots fill rows of six. Slot 13 is column 1 of row 2, at x = 110 + 290 = 400 and y = 50 + 660
  // = 710; the last column ends at 1760, inside the canvas's 1920.
  auto picture = [&](int slot, const std::string& sprite, const std::string& caption) {
    const float x = 110.f + static_cast<float>(slot % 6) * (kSide + kGap);
    const float y = 50.f + static_cast<float>(slot / 6) * kRow;
    GameObject* pic = s.CreateObject("Picture" + std::to_string(slot), canvas);
    pic->AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, {x, y}, {kSide, kSide});
    pic->AddComponent<ui::Image>()->sprite = {sprite, {128.f, 128.f}};
    GameObject* name = s.CreateObject("Name", pic);
    // As wide as one column step, 290, so neighbouring captions meet but don't overlap.
    name->AddComponent<ui::RectTransform>()->Place({0.5f, 1.f}, {0.f, 55.f}, {kSide + kGap, 50.f});
    auto* label = name->AddComponent<ui::Text>();
    label->text = caption;
    label->fontSize = 34.f;
    label->alignment = ui::TextAnchor::MiddleCenter;
  };
  for (int i = 0; i < art::kCharacterCount; ++i) picture(i, "portrait/" + std::to_string(i), art::LookName(i));
  for (int i = 0; i < art::kAwardCount; ++i) {
    // Award slots carry on after the characters; with twelve characters they start at slot 12, the
    // beginning of the third row.
    picture(art::kCharacterCount + i, art::AwardPictureName(i), art::AwardPictureName(i));
  }
}

void BuildBallOutline(Scene& s) {
  game::BuildMatchLighting(s);
  Pitch(s, "Pitch", vec3::zero, art::MakePitchMaterial());
  for (float side : {-1.f, 1.f}) {
    GameObject* ball = s.CreateObject(side < 0 ? "OutlinedBall" : "PlainBall");
    ball->transform().SetPosition({side * 1.6f, 1.f, 0.f});
    art::BuildBallLook(*ball, 0.8f);
    auto* outline = ball->AddComponent<Outline>();
    // Both balls get the component and differ only in width, so the right one shows what an
    // outline of width 0 draws.
    outline->width = side < 0 ? 6.f : 0.f;
    outline->color = Color::Bytes(255, 0, 255);
  }
  Camera(s, {0.f, 1.f, 0.f}, 0.f, 10.f, 6.f);
}

}  // namespace

void RegisterShowcaseScenes(App& app) {
  // The template check and the HasScene checks below let this be called again without registering
  // a name twice.
  if (!app.HasTemplate("GoalEvent")) game::RegisterMatchTemplates(app);
  if (!app.HasScene(kCharacterLooksScene)) app.RegisterScene(kCharacterLooksScene, BuildCharacterLooks);
  if (!app.HasScene(kPitchCloseUpScene)) app.RegisterScene(kPitchCloseUpScene, BuildPitchCloseUp);
  if (!app.HasScene(kGoalPopupScene)) app.RegisterScene(kGoalPopupScene, BuildGoalPopup);
  if (!app.HasScene(kPicturesScene)) app.RegisterScene(kPicturesScene, BuildPictures);
  if (!app.HasScene(kBallOutlineScene)) app.RegisterScene(kBallOutlineScene, BuildBallOutline);
}

}  // namespace zv::client
