#pragma once
// Where the login chain hands over to screens built later: the daily mission check after
// the user details, and the roster and perk-loadout defaults after the character list.
// Each is empty until its screen plugs in.
#include <functional>

#include "platform/core/app.h"

namespace zv::game {

class LoginHandoff : public AppService {
 public:
  explicit LoginHandoff(App&) {}
  std::function<void()> getTodayMission;
  std::function<void()> applyRosterDefaults;
};

}  // namespace zv::game
