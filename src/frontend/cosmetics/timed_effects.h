#pragma once
// Small timed behaviours: a picture that cycles through sprites, objects switched on
// after a delay, and a particle effect that stops emitting after a delay.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/ui/sprite.h"

namespace zv::ui {
class Image;
}

namespace zv::game {

class ImageLoop : public Component {
 public:
  Ref<ui::Image> image;
  float delay = 0.1f;
  std::vector<ui::Sprite> sprites;
  int i = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Next();
};

class StartDelayed : public Component {
 public:
  float startDelay = 0.f;
  std::vector<Ref<GameObject>> gameObjects;

 protected:
  void Start() override;

 private:
  Routine Run();
};

class StopDelay : public Component {
 public:
  float stopDelay = 0.f;

 protected:
  void Start() override;

 private:
  Routine Run();
};

}  // namespace zv::game
