/*
 * Turns the scene's audio sources into a flat list of voices for a mixer. The listener has to be
 * placed first, since CollectVoices measures distance and direction from the stored position and
 * rotation. Nothing here moves playback forward; it only reads what the sources hold.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/transform.h"

namespace zv {

float DistanceGain(float distance, float minDistance, float maxDistance) {
  // The far limit is tested first, so it wins over minDistance. With a minimum of 3, a distance of
  // 6 gives 0.5.
  if (distance >= maxDistance) return 0.f;
  if (distance <= minDistance || minDistance <= 0.f) return 1.f;
  return minDistance / distance;
}

bool Audio::PlaceListenerFromScene() {
  // The first enabled listener wins; with none, the previous placement stays.
  for (AudioListener* ears : app_.FindObjectsOfType<AudioListener>()) {
    if (!ears->enabled()) continue;
    SetListener(ears->EarPosition(), ears->transform().rotation());
    return true;
  }
  return false;
}

std::vector<AudioVoice> Audio::CollectVoices() const {
  std::vector<AudioVoice> out;
  if (paused_) return out;
  Quat inv = glm::inverse(listenerRotation_);
  for (AudioSource* src : app_.FindObjectsOfType<AudioSource>()) {
    // A muted source is only left out of the list; its position runs on, so unmuting joins it
    // midway.
    if (!src->enabled() || src->mute) continue;
    float gain = src->volume * volume_, pan = 0.f;
    if (src->spatialBlend > 0.f) {
      // Undoing the listener's rotation makes rel.x the sideways offset as the ears face.
      Vec3 rel = inv * (src->transform().position() - listenerPosition_);
      float d = glm::length(rel);
      float g = DistanceGain(d, src->minDistance, src->maxDistance);
      // Half blend at a distance gain of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
      gain *= (1.f - src->spatialBlend) + src->spatialBlend * g;
      if (d > 1e-3f) pan = std::clamp(rel.x / d, -1.f, 1.f) * src->spatialBlend;
    }
    if (src->isPlaying()) {
      out.push_back({src->playId(), src->clip, src->time(), gain * src->fadeGain(), pan, src->pitch, src->loop});
    }
    for (const AudioSource::Tail& t : src->tails()) {
      out.push_back({t.id, t.clip, t.time, gain * std::max(0.f, t.gain), pan, src->pitch, t.loop});
    }
    for (auto& shot : src->oneShots()) {
      out.push_back({shot.id, shot.clip, shot.time, gain * shot.volumeScale, pan, src->pitch, false});
    }
  }
  return out;
}

}  // namespace zv
