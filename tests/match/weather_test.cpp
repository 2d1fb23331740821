// The match scene takes the room's weather: sky, ambient light, fog, the pitch's tint,
// the night's fireflies, and the music; with no weather it keeps its own look and
// silence. The menu music stops either way, the weather's music ends with the match and
// the crowd with leaving the stadium.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/audio_manager.h"
#include "frontend/weather/weather_manager.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "progression/player_data.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {
namespace {

using namespace test;

// The tolerance is smaller than one step of an 8-bit channel, 1/255 or about 0.0039, so a colour
// that is off by one step fails while rounding passes.
bool Near(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) < 0.003f && std::abs(a.g - b.g) < 0.003f && std::abs(a.b - b.b) < 0.003f &&
         std::abs(a.a - b.a) < 0.003f;
}

// The expected state for one weather. The sounds in music must be playing and those in silent must
// not, so each row names both lists and a track left over from another weather is noticed.
// nightMissions is the mission's expected progress.
struct Case {
  std::string weather;
  Color tint;
  float exposure;
  Color ambient, groundFog;
  bool fireFlies, fog;
  Color fogColor, pitch;
  std::vector<const char*> music, silent;
  int nightMissions;
};

constexpr size_t kNightMission = 15;

// The scene's own look, as the stadium builder leaves it.
const Color kSceneFog = Color::Bytes(180, 205, 230);
const Color kSceneAmbient = Color::Bytes(190, 195, 205);

TEST(Weather, TheMatchSceneFollowsTheRoomsWeather) {
  const Case cases[] = {
      {vocab::room::kMorning, Color::White(), 0.5f, Color::White(), Color::Bytes(255, 255, 255, 32), false, false,
       kSceneFog, Color::White(), {"Morning", "Crowd"}, {"Evening", "Night", "CricketChirping"}, 0},
      {vocab::room::kEvening, Color::Bytes(176, 99, 44), 0.91f, Color::Bytes(253, 242, 237), Color::Bytes(255, 255, 255, 32),
       false, true, Color::Bytes(255, 201, 167), Color::Bytes(255, 230, 214), {"Evening", "Crowd"},
       {"Morning", "Night", "CricketChirping"}, 0},
      {vocab::room::kNight, Color::Bytes(40, 40, 40), 0.5f, Color::Bytes(128, 128, 128), Color::Bytes(128, 128, 128, 32),
       true, true, Color::Black(), Color::Bytes(128, 128, 128), {"Night", "CricketChirping", "Crowd"},
       {"Morning", "Evening"}, 1},
      {"", Color::Gray(0.5f), 1.f, kSceneAmbient, Color::Bytes(255, 255, 255, 32), false, true, kSceneFog, Color::White(),
       {}, {"Morning", "Evening", "Night", "CricketChirping", "Crowd"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weather.empty() ? "no weather" : c.weather);
    HarnessOptions o = Options(1);
    o.weather = c.weather;
    // the menu music is playing when the match loads
    // and today's mission is the night match's
    o.onAppCreated = [](App&, int) {
      AudioManager::Instance().Play("MainMenu");
      PlayerData& pd = PlayerData::Instance();
      pd.activeMissionID = kNightMission;
      pd.mission.missions[kNightMission].isActive = true;
      pd.mission.missions[kNightMission].missionGoal.requiredAmount = 100;
    };
    MatchHarness h(o);
    ASSERT_TRUE(h.Start()) << h.failure();
    h.Step(10);
    h.With(0, [&] {
      App& app = *App::Current();
      WeatherManager* weather = WeatherManager::Instance();
      ASSERT_NE(weather, nullptr);
      EXPECT_EQ(weather->weather, c.weather);
      RenderSettings& rs = app.scene().System<RenderSettings>();
      EXPECT_TRUE(Near(rs.skybox->GetColor("_Tint"), c.tint));
      EXPECT_FLOAT_EQ(rs.skybox->GetFloat("_Exposure", 1.f), c.exposure);
      EXPECT_TRUE(Near(rs.ambientLight, c.ambient));
      EXPECT_EQ(rs.fog, c.fog);
      EXPECT_TRUE(Near(rs.fogColor, c.fogColor));
      ASSERT_TRUE(weather->groundFog);
      EXPECT_TRUE(Near(weather->groundFog->main.startColor, c.groundFog));
      ASSERT_TRUE(weather->fireFlies);
      EXPECT_EQ(weather->fireFlies->gameObject().activeInHierarchy(), c.fireFlies);
      ASSERT_EQ(weather->otherMats.size(), 1u);
      EXPECT_TRUE(Near(weather->otherMats[0]->color(), c.pitch)) << "the pitch is tinted";

      AudioManager& audio = AudioManager::Instance();
      EXPECT_FALSE(audio.IsPlaying("MainMenu")) << "the menu music gives way";
      for (const char* m : c.music) EXPECT_TRUE(audio.IsPlaying(m)) << m;
      for (const char* m : c.silent) EXPECT_FALSE(audio.IsPlaying(m)) << m;
      EXPECT_EQ(PlayerData::Instance().mission.missions[kNightMission].missionGoal.currentAmount, c.nightMissions)
          << "a night match counts its mission";

      // the end of the match stops the weather's music and plays the results' sounds
      Gc(h, 0).isQuit = true;  // as when the other team has left
      Gc(h, 0).GameOver();
      for (const char* m : c.music) {
        const bool crowd = std::string(m) == "Crowd";
        EXPECT_EQ(audio.IsPlaying(m), crowd) << m << " after the end: the crowd murmurs on under the results";
      }
      EXPECT_TRUE(audio.IsPlaying("Cheer"));
      EXPECT_TRUE(audio.IsPlaying("Win") != audio.IsPlaying("Lose")) << "one result jingle";
      EXPECT_TRUE(audio.IsPlaying("Whistle")) << "the final whistle";
    });
  }
}

TEST(Weather, TheCountdownBeepsAndGoWhistles) {
  MatchHarness h(Options(1));
  ASSERT_TRUE(h.Start()) << h.failure();
  ASSERT_TRUE(WaitForPlay(h));
  h.With(0, [&] {
    // played() is the list of started sounds in order, so beeps that have long ended can still be
    // counted after the countdown.
    const auto& played = AudioManager::Instance().played();
    EXPECT_EQ(std::count(played.begin(), played.end(), std::string("Beep")), 3) << "3, 2, 1";
    auto go = std::find(played.begin(), played.end(), std::string("GoBeep"));
    ASSERT_NE(go, played.end());
    // The search starts at GoBeep, so a whistle from before the GO does not satisfy it.
    EXPECT_NE(std::find(go, played.end(), std::string("Whistle")), played.end()) << "the whistle at \"GO\"";
  });
}

}  // namespace
}  // namespace zv::game
