#pragma once
// The match scene's weather: the room's "Weather" gives the sky, the light, the fog, the
// pitch's tint and the music; with no weather the scene keeps its own look and silence.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"

namespace zv {
class ParticleSystem;
}

namespace zv::game {

class WeatherManager : public Component {
 public:
  static WeatherManager* Instance();

  Ref<ParticleSystem> groundFog;
  Ref<ParticleSystem> fireFlies;
  MaterialPtr skyBoxMat;  // the scene's sky unless set
  std::vector<MaterialPtr> otherMats;
  std::string weather;

  // Stops the weather's music (and the night's crickets); the crowd murmurs on under the
  // results until the player leaves.
  void StopMusic();
  // Stops the crowd: the player leaves the stadium.
  void StopAmbience();

 protected:
  void Awake() override;

 private:
  void Apply();
};

}  // namespace zv::game
