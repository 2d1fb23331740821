// The game's clips are synthesised at start-up: what that costs in all and per clip,
// and what mixing a busy frame of voices costs the audio thread.
#include <benchmark/benchmark.h>

#include "content/audio/game_clips.h"
#include "platform/core/app.h"
#include "platform/audio/voice_mixer.h"

namespace {

void BM_SynthesiseAllClips(benchmark::State& state) {
  for (auto _ : state) {
    for (const zv::SynthClipInfo& info : zv::SynthClipTable()) benchmark::DoNotOptimize(zv::SynthesizeClip(info.name));
  }
}
BENCHMARK(BM_SynthesiseAllClips)->Unit(benchmark::kMillisecond);

// What start-up waits for: the app's registry filled, the clips built side by side.
void BM_RegisterSynthClips(benchmark::State& state) {
  for (auto _ : state) {
    zv::App app;
    zv::RegisterSynthClips(app.Service<zv::AudioClips>());
    benchmark::DoNotOptimize(app.Service<zv::AudioClips>().all().size());
  }
}
BENCHMARK(BM_RegisterSynthClips)->Unit(benchmark::kMillisecond);

void BM_SynthesiseClip(benchmark::State& state) {
  const zv::SynthClipInfo& info = zv::SynthClipTable().at(static_cast<size_t>(state.range(0)));
  state.SetLabel(info.name);
  for (auto _ : state) benchmark::DoNotOptimize(zv::SynthesizeClip(info.name));
}
BENCHMARK(BM_SynthesiseClip)->DenseRange(0, static_cast<int>(zv::SynthClipTable().size()) - 1)->Unit(benchmark::kMillisecond);

// 24 voices (music, crowd, a match's worth of effects) into one 1024-frame device buffer.
void BM_MixBuffer(benchmark::State& state) {
  auto clip = std::make_shared<const zv::AudioClip>(zv::SynthesizeClip("Crowd"));
  zv::VoiceMixer mixer(zv::AudioClip::kSampleRate);
  std::vector<zv::AudioVoice> voices;
  for (uint64_t i = 0; i < 24; ++i) voices.push_back({i + 1, clip, 0.1f * i, 0.3f, 0.f, 1.f, true});
  mixer.Update(voices);
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    mixer.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixBuffer);

}  // namespace
