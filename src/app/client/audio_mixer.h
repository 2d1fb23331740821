#pragma once
// The desktop client's mixer is the engine's voice mixer, fed once per frame and read by
// the SDL audio callback.
#include "platform/audio/voice_mixer.h"

namespace zv::client {

using AudioMixer = VoiceMixer;

}  // namespace zv::client
