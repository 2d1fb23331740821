/*
 * Runs the clock from server time rather than by summing frames, updates its label and ends the
 * match at zero.
 */
#include "match/match_timer.h"

#include "match/field/match_rules.h"
#include "match/game_controller.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"

namespace zv::game {

void Timer::Awake() { timerText.Reset(GetComponent<ui::Text>()); }

void Timer::OnEnable() {
  // Enabling the timer again later keeps the first start time and length.
  if (!firstEnable_) return;
  firstEnable_ = false;
  gameTime = static_cast<float>(kRegularMatchSeconds);
  startTime = RoomLink::Room(vocab::room::StartTime, RoomLink::ServerTime());
}

void Timer::Update() {
  timeLeft = ClockTime(RoomLink::ServerTime(), startTime, gameTime, overTime);
  if (auto* label = timerText.get()) label->text = ClockLabel(timeLeft);
  if (timeLeft <= 0.f) {
    // Disabled before GameOver runs, so expiry is reported once per enabling.
    SetEnabled(false);
    if (auto* gc = GameController::Instance()) gc->GameOver();
  }
}

}  // namespace zv::game
