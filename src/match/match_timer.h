#pragma once
// The match clock: counts the regular 300 s down from the room's "StartTime" on the
// shared server time, or counts up in overtime. Starts disabled; the first "GO" enables it.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

class Timer : public Component {
 public:
  Ref<ui::Text> timerText;
  bool overTime = false;
  double startTime = 0.0;
  float gameTime = 0.f;
  float timeLeft = 0.f;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  bool firstEnable_ = true;
};

}  // namespace zv::game
