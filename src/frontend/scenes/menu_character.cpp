#include "frontend/scenes/menu_character.h"

#include <string>
#include <vector>

#include "content/art/art.h"
#include "frontend/audio_manager.h"
#include "frontend/cosmetics/character_fun.h"
#include "frontend/cosmetics/clip_players.h"
#include "frontend/cosmetics/facing.h"
#include "frontend/menu_kit.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/image.h"

namespace zv::game {

namespace {

// The camera stands back and above so the 1.8 m character stands in the band under the
// navigation (about 175 of 1080 lines, centred on line 935), its hop clear of the buttons.
constexpr Vec3 kCameraAt{0.f, 4.05f, -9.6f};
constexpr float kHopHeight = 0.4f;
// The touch area over the character on the canvas.
constexpr Vec2 kTouchTopLeft{860.f, 840.f};
constexpr Vec2 kTouchSize{200.f, 200.f};
constexpr float kPedestalRadius = 0.85f;
const Color kPedestal = Color::Bytes(40, 207, 255);
const Color kClear = Color::Bytes(12, 18, 38);  // the menu's background

// A hop with a full turn, and a wobble with a squash: what a tap sets off.
std::vector<AnimationClip> FunClips() {
  return {
      {"Fun01", 0.8f, WrapMode::Once,
       {{"Model", TrackProperty::LocalPosition, {{0.f, Vec3(0.f)}, {0.4f, {0.f, kHopHeight, 0.f}}, {0.8f, Vec3(0.f)}}},
        {"Model", TrackProperty::LocalEuler, {{0.f, Vec3(0.f)}, {0.8f, {0.f, 360.f, 0.f}}}}}},
      {"Fun02", 0.9f, WrapMode::Once,
       {{"Model", TrackProperty::LocalEuler,
         {{0.f, Vec3(0.f)}, {0.2f, {0.f, 0.f, 15.f}}, {0.45f, {0.f, 0.f, -15.f}}, {0.7f, {0.f, 0.f, 8.f}}, {0.9f, Vec3(0.f)}}},
        {"Model", TrackProperty::LocalScale,
         {{0.f, Vec3(1.f)}, {0.3f, {1.15f, 0.85f, 1.15f}}, {0.6f, {0.92f, 1.12f, 0.92f}}, {0.9f, Vec3(1.f)}}}}},
  };
}

// Shows the roster's character, and the whole model only while one of its screens shows,
// standing where that screen has room for it.
class MenuCharacter : public Component {
 public:
  struct Place {
    Ref<GameObject> screen;
    Vec3 position;
  };
  std::vector<Place> places;
  Ref<GameObject> model;
  std::vector<Ref<GameObject>> skins;

 protected:
  void LateUpdate() override {
    GameObject* m = model.get();
    if (!m) return;
    const Place* shown = nullptr;
    for (const Place& p : places) {
      if (p.screen && p.screen->activeInHierarchy()) {
        shown = &p;
        break;
      }
    }
    if (m->activeSelf() != (shown != nullptr)) m->SetActive(shown != nullptr);
    if (shown && m->transform().position() != shown->position) m->transform().SetPosition(shown->position);
    const int selected = app().Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0);
    for (size_t i = 0; i < skins.size(); ++i) {
      GameObject* skin = skins[i].get();
      const bool on = static_cast<int>(i) == selected;
      if (skin && skin->activeSelf() != on) skin->SetActive(on);
    }
  }
};

}  // namespace

void BuildMenuCharacter(Scene& s, GameObject& mainScreen) {
  GameObject* camObj = s.CreateObject("MenuCamera");
  camObj->SetTag("MainCamera");
  camObj->transform().SetPosition(kCameraAt);
  auto* cam = camObj->AddComponent<Camera>();
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = kClear;

  GameObject* model = s.CreateObject("MenuCharacter");
  model->transform().SetRotation(Euler(0.f, 180.f, 0.f));  // facing the camera
  auto* shower = camObj->AddComponent<MenuCharacter>();
  shower->places.push_back({Ref<GameObject>(&mainScreen), Vec3(0.f)});
  shower->model.Reset(model);

  GameObject* pedestal = s.CreateObject("Pedestal", model);
  pedestal->transform().SetLocalPosition({0.f, -0.88f, 0.f});
  auto* line = pedestal->AddComponent<LineRenderer>();
  line->SetWidth(0.06f);
  line->SetColor(kPedestal);
  auto* ring = pedestal->AddComponent<CircleWithLine>();
  ring->segments = 48;
  ring->xradius = ring->yradius = kPedestalRadius;
  pedestal->AddComponent<AlwaysRotate>();  // stays level while the character is tilted

  GameObject* touch = menu::Panel(s, "CharacterTouchArea", &mainScreen, kTouchTopLeft, kTouchSize, ui::Color::Clear());
  auto* fun = touch->AddComponent<CharacterFun>();
  fun->character.Reset(model);
  auto* voice = model->AddComponent<AudioSource>();
  fun->funAudio.Reset(voice);
  const AudioManager& audio = AudioManager::Instance();
  for (int i = 0; i < art::kCharacterCount; ++i) {
    GameObject* skin = s.CreateObject("Skin" + std::to_string(i), model);
    art::BuildCharacterLook(*skin, i, kPedestal);
    auto* anim = skin->AddComponent<Animation>();
    for (AnimationClip& c : FunClips()) anim->AddClip(std::move(c));
    skin->AddComponent<ResetMainMenuAnim>();
    fun->charAnims.push_back({"Character" + std::to_string(i), Ref<Animation>(anim), {"Fun01", "Fun02"},
                              {audio.GetClip("Jump"), audio.GetClip("Spring")}});
    shower->skins.emplace_back(skin);
  }
}

void ShowMenuCharacterOn(Scene& scene, GameObject& screen, Vec3 position) {
  if (auto* shower = scene.FindObjectOfType<MenuCharacter>()) shower->places.push_back({Ref<GameObject>(&screen), position});
}

}  // namespace zv::game
