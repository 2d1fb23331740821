#pragma once
// In a room with bots, a human who leaves the match hands his place to a bot. The master
// moves the leaver's entry of the start plan to the bots (the spawn point he held, his
// team in the bot-team record) and raises the bot's cached join; every client adds the
// bot from the join and those records; the master spawns its character. Whoever is
// master settles what is owed, so a hand-over neither loses a place nor fills one twice.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/net/wire/value.h"

namespace zv::game {

class LeaverBots : public Component {
 public:
  // A room without a password, whose match has started.
  static bool LeaversGetBots();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnAddAI(const wire::Value& content);
  void HandOverPlaces();
  void SpawnMissingBots();

  int eventListener_ = 0;
};

}  // namespace zv::game
