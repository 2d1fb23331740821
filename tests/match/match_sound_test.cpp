// What the player hears of a match, mixed frame by frame as the client's audio device
// mixes it: the weather's music under play, then at the final whistle the result jingle
// and the cheer over the results panel with the crowd murmuring on, and quiet once the
// player leaves the stadium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "match/game_controller.h"
#include "match/match_timer.h"
#include "match_fixture.h"
#include "platform/audio/audio.h"
#include "platform/audio/voice_mixer.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {
namespace {

using namespace test;

constexpr int kRate = 44100;
constexpr int kSamplesPerFrame = kRate / 60;

double Dbfs(double rms) { return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0; }

// Client 0's sound, mixed as the device mixes it, and beside that the chosen clips alone
// and everything else alone: uncorrelated sounds add their powers, so a mix whose power
// falls short of the two parts' has lost a voice on the way.
class Ears {
 public:
  explicit Ears(std::set<std::string> alone) : alone_(std::move(alone)), all_(kRate), chosen_(kRate), rest_(kRate) {}

  void Frame(MatchHarness& h) {
    h.Step(1);
    h.With(0, [&] {
      Audio& audio = App::Current()->Service<Audio>();
      audio.PlaceListenerFromScene();
      std::vector<AudioVoice> voices = audio.CollectVoices(), picked, others;
      std::set<std::string> names;
      for (const AudioVoice& v : voices) {
        if (!v.clip) continue;
        if (v.gain > 0.f) names.insert(v.clip->name);
        (alone_.count(v.clip->name) ? picked : others).push_back(v);
      }
      heard_.push_back(std::move(names));
      all_.Update(voices);
      chosen_.Update(picked);
      rest_.Update(others);
      Mix(all_, allSamples_);
      Mix(chosen_, chosenSamples_);
      Mix(rest_, restSamples_);
    });
  }
  size_t frame() const { return heard_.size(); }
  bool Heard(size_t frame, const std::string& clip) const { return heard_.at(frame).count(clip) > 0; }
  // Levels over frames [from, to): the whole mix, the chosen clips alone, and the whole
  // mix against the sum of its two parts (0 dB when nothing was lost).
  double AllDb(size_t from, size_t to) const { return Dbfs(Rms(allSamples_, from, to)); }
  double ChosenDb(size_t from, size_t to) const { return Dbfs(Rms(chosenSamples_, from, to)); }
  double LostDb(size_t from, size_t to) const {
    const double parts = Power(chosenSamples_, from, to) + Power(restSamples_, from, to);
    return 10.0 * std::log10(parts / std::max(Power(allSamples_, from, to), 1e-30));
  }

 private:
  static void Mix(VoiceMixer& m, std::vector<float>& out) {
    float stereo[2 * kSamplesPerFrame];
    m.Mix(stereo, kSamplesPerFrame);
    out.insert(out.end(), stereo, stereo + 2 * kSamplesPerFrame);
  }
  static double Power(const std::vector<float>& s, size_t from, size_t to) {
    const size_t a = from * 2 * kSamplesPerFrame, b = std::min(s.size(), to * 2 * kSamplesPerFrame);
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? sum / static_cast<double>(b - a) : 0.0;
  }
  static double Rms(const std::vector<float>& s, size_t from, size_t to) { return std::sqrt(Power(s, from, to)); }
  std::set<std::string> alone_;
  VoiceMixer all_, chosen_, rest_;
  std::vector<float> allSamples_, chosenSamples_, restSamples_;
  std::vector<std::set<std::string>> heard_;
};

constexpr size_t Frames(double seconds) { return static_cast<size_t>(seconds * 60.0 + 0.5); }

TEST(MatchSound, TheWeathersMusicPlaysInTheMatchAndTheResultsPlayTheJingleAndTheCheer) {
  for (const char* weather : {vocab::room::kMorning, vocab::room::kEvening, vocab::room::kNight}) {
    SCOPED_TRACE(weather);
    HarnessOptions o = Options(2);
    o.weather = weather;
    MatchHarness h(o);
    ASSERT_TRUE(h.Start()) << h.failure();
    ASSERT_TRUE(WaitForPlay(h));
    Ears ears({weather, "Win", "Lose", "Cheer"});

    // Play: past the music's fade-in, it sounds in every frame at a music's level.
    const size_t play = ears.frame();
    for (size_t f = 0; f < Frames(8.0); ++f) ears.Frame(h);
    const size_t risen = play + Frames(2.0);
    for (size_t f = risen; f < ears.frame(); ++f) ASSERT_TRUE(ears.Heard(f, weather)) << "frame " << f - play;
    const double musicDb = ears.ChosenDb(risen, ears.frame());
    EXPECT_GT(musicDb, -30.0) << "the music alone";
    EXPECT_LT(musicDb, -15.0);
    EXPECT_LT(std::abs(ears.LostDb(risen, ears.frame())), 0.5) << "the mix holds the music and the crowd both";
    std::printf("[ sound ] %s: music %.1f dBFS, the whole mix %.1f dBFS in play\n", weather, musicDb,
                ears.AllDb(risen, ears.frame()));

    // A goal makes the score uneven, then the clock runs out on every client.
    Touch(h, Master(h), 0);
    for (int f = 0; f < 3; ++f) ears.Frame(h);
    PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
    for (int i = 0; i < 2; ++i) {
      h.With(i, [&] {
        Timer* clock = GameController::Instance()->timer.get();
        clock->gameTime = static_cast<float>(clock->gameTime - clock->timeLeft + 12.0);
      });
    }
    size_t end = 0;
    for (size_t f = 0; f < Frames(40.0) && !end; ++f) {
      ears.Frame(h);
      if (Gc(h, 0).isMatchComplete) end = ears.frame();
    }
    ASSERT_NE(end, 0u) << "the match ended";
    for (size_t f = 0; f < Frames(25.0); ++f) ears.Frame(h);

    // The results: the jingle and the cheer at once, loud as cues, the music gone.
    const bool won = Gc(h, 0).isMatchWin;
    const std::string jingle = won ? "Win" : "Lose";
    EXPECT_TRUE(ears.Heard(end, jingle)) << jingle;
    EXPECT_TRUE(ears.Heard(end, "Cheer"));
    EXPECT_FALSE(ears.Heard(end + Frames(2.0), weather)) << "the music has sunk away";
    const double cueDb = ears.ChosenDb(end, end + Frames(1.5));
    EXPECT_GT(cueDb, -26.0) << jingle << " and the cheer";
    EXPECT_LT(std::abs(ears.LostDb(end, end + Frames(1.5))), 0.5) << "the mix holds the whistle, jingle, cheer and crowd";
    std::printf("[ sound ] %s: %s and Cheer %.1f dBFS over the first 1.5 s of the results\n", weather,
                jingle.c_str(), cueDb);
    // Never a second of silence over the results and the reward count.
    for (size_t f = end; f + Frames(1.0) <= ears.frame(); f += Frames(1.0)) {
      EXPECT_GT(ears.AllDb(f, f + Frames(1.0)), -45.0) << (f - end) / 60 << " s into the results";
    }

    // Leaving the stadium leaves it quiet for the menu's music.
    h.With(0, [] { GameController::Instance()->Quit(); });
    for (size_t f = 0; f < Frames(3.0); ++f) ears.Frame(h);
    EXPECT_LT(ears.AllDb(ears.frame() - Frames(0.5), ears.frame()), -90.0) << "nothing of the match follows";
  }
}

}  // namespace
}  // namespace zv::game
