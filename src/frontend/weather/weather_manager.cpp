#include "frontend/weather/weather_manager.h"

#include "frontend/audio_manager.h"
#include "platform/core/app.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "progression/player_data.h"
#include "rooms/room_link.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {

namespace {

using vocab::room::kEvening;
using vocab::room::kMorning;
using vocab::room::kNight;

// The night mission counts matches played under the night sky.
constexpr int kNightMission = 15;
// The crowd murmurs under every weather's music; the stadium is never empty.
constexpr const char* kCrowd = "Crowd";
constexpr const char* kCrickets = "CricketChirping";

struct Look {
  const char* weather;
  Color skyTint;
  float skyExposure;
  Color ambient;
  Color groundFog;
  bool fireFlies;
  enum class Fog { Off, Unchanged, On } fog;
  bool setFogColor;
  Color fogColor;
  Color matColor;
  // The sun is the scene's; a weather sets the time of day it stands for.
  Vec3 sunDirection;
  Color sunColor;
  float sunIntensity;
};

const Look kLooks[] = {
    {kMorning, Color::White(), 0.5f, Color::White(), Color::Bytes(255, 255, 255, 32), false, Look::Fog::Off, false,
     Color::White(), Color::White(),
     // high, white morning sun from the blue end
     Normalized(Vec3{-0.35f, -1.f, -0.4f}), Color::Bytes(255, 248, 232), 1.05f},
    {kEvening, Color::Bytes(176, 99, 44, 255), 0.91f, Color::Bytes(253, 242, 237, 255), Color::Bytes(255, 255, 255, 32),
     false, Look::Fog::Unchanged, true, Color::Bytes(255, 201, 167, 255), Color::Bytes(255, 230, 214, 255),
     // low, orange sun over the side wall: long shadows
     Normalized(Vec3{-1.f, -0.45f, 0.25f}), Color::Bytes(255, 170, 110), 0.9f},
    {kNight, Color::Bytes(40, 40, 40, 255), 0.5f, Color::Bytes(128, 128, 128, 255), Color::Bytes(128, 128, 128, 32), true,
     Look::Fog::On, true, Color::Black(), Color::Bytes(128, 128, 128, 255),
     // floodlights from above stand in for the sun: pale and dimmer
     Normalized(Vec3{0.2f, -1.f, 0.15f}), Color::Bytes(190, 205, 255), 0.55f},
};

const Look* LookFor(const std::string& weather) {
  for (const Look& l : kLooks) {
    if (weather == l.weather) return &l;
  }
  return nullptr;
}

}  // namespace

WeatherManager* WeatherManager::Instance() { return SceneInstance<WeatherManager>(); }

void WeatherManager::Awake() {
  weather = RoomLink::Room(vocab::room::Weather);
  AudioManager::Instance().Stop("MainMenu");
  Apply();
}

void WeatherManager::Apply() {
  const Look* look = LookFor(weather);
  if (!look) return;
  RenderSettings& rs = scene().System<RenderSettings>();
  if (!skyBoxMat) skyBoxMat = rs.skybox;
  if (skyBoxMat) {
    skyBoxMat->SetColor("_Tint", look->skyTint);
    skyBoxMat->SetFloat("_Exposure", look->skyExposure);
  }
  rs.ambientLight = look->ambient;
  rs.sunDirection = look->sunDirection;
  rs.sunColor = look->sunColor;
  rs.sunIntensity = look->sunIntensity;
  if (ParticleSystem* fogFx = groundFog.get()) fogFx->main.startColor = look->groundFog;
  if (ParticleSystem* flies = fireFlies.get()) flies->gameObject().SetActive(look->fireFlies);
  if (look->fog != Look::Fog::Unchanged) rs.fog = look->fog == Look::Fog::On;
  if (look->setFogColor) rs.fogColor = look->fogColor;
  for (const MaterialPtr& m : otherMats) {
    if (m) m->SetColor("_Color", look->matColor);
  }
  AudioManager& audio = AudioManager::Instance();
  audio.Play(look->weather);
  if (weather == kNight) audio.Play(kCrickets);
  audio.Play(kCrowd);
  if (weather == kNight) PlayerData::Instance().MissionProgress(kNightMission);
}

void WeatherManager::StopMusic() {
  if (!LookFor(weather)) return;
  AudioManager& audio = AudioManager::Instance();
  audio.Stop(weather);
  if (weather == kNight) audio.Stop(kCrickets);
}

void WeatherManager::StopAmbience() {
  if (LookFor(weather)) AudioManager::Instance().Stop(kCrowd);
}

}  // namespace zv::game
