#pragma once
// The bots of the current room, rebuilt by every client from the cached bot-join events;
// a bot's place in the list is its identity for the whole match.
#include <vector>

#include "common/ai_participant.h"
#include "platform/core/app.h"

namespace zv::game {

class RoomAIList : public AppService {
 public:
  explicit RoomAIList(App&) {}
  // The current room's list, copied, in the order the bots joined.
  static std::vector<AIParticipant> aiList();
  static void AddAI(AIParticipant bot);
  // A fresh, empty list for a new room.
  static void Reset();

  std::vector<AIParticipant> bots;
};

}  // namespace zv::game
