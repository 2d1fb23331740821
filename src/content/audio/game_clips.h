#pragma once
// The game's sounds, synthesised in code (no recorded assets): each built from tones,
// noise and envelopes so that it reads as what it is.
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace zv {

// Loudness classes: every clip of a class is made to one loudness, so the game's
// balance is the classes' and the sounds' volumes, not each clip's peak.
enum class ClipClass { Music, Ambience, Interface, Effect, Cue };
float ClassLoudnessDb(ClipClass c);

struct SynthClipInfo {
  std::string name;
  ClipClass clipClass;
  bool loops;  // made to repeat without a seam
};
const std::vector<SynthClipInfo>& SynthClipTable();

// Names of every clip SynthesizeClip knows.
const std::vector<std::string>& SynthClipNames();
// The clip of that name; an empty clip for a name it does not know.
AudioClip SynthesizeClip(const std::string& name);
// Adds every known clip to the app's clip registry.
void RegisterSynthClips(AudioClips& clips);

}  // namespace zv
