#pragma once
// The one request that changes the player's experience and diamonds. The backend holds the
// balances: the client sends the change and adopts the balances of the reply, whatever it
// sent, so updates started close together settle in the order their replies arrive.
#include <functional>
#include <string>

#include "platform/routine/routine.h"

namespace zv::game {

// Refusals of a reward the backend has already paid; shown to the player as a toast.
inline constexpr const char* kMissionClaimedTodayText = "Mission reward already claimed today";
inline constexpr const char* kVideoTooSoonText = "Video reward not available yet";

struct CurrencyReply {
  bool applied = false;  // the reply carried new balances, now in the profile
  int xp = 0, diamonds = 0;
  std::string refusal;  // the status text or transport error otherwise
};

// Run it as a component's routine; `busy` shows and hides a waiting screen around it.
Routine UpdateMoney(int xp, int diamonds, bool isAdd, std::function<void(const CurrencyReply&)> done = {},
                    std::function<void(bool)> busy = {});

}  // namespace zv::game
