#pragma once
// The bots of the current room, rebuilt by every client from the cached bot-join events;
// a bot's place in the list is its identity for the whole match.
#include <vector>

#include "common/ai_participant.h"
#include "platform/core/app.h"
#include "platform/net/net_callbacks.h"

namespace zv::net {
class NetClient;
}

namespace zv::game {

class RoomAIList : public AppService, public net::NetCallbacks {
 public:
  explicit RoomAIList(App& app);
  ~RoomAIList() override;
  // The current room's list, copied, in the order the bots joined.
  static std::vector<AIParticipant> aiList();
  static void AddAI(AIParticipant bot);
  // A fresh, empty list for a new room.
  static void Reset();
  // The master's own records, where the start writes the bots' spawn indexes.
  static std::vector<AIParticipant>* Records();

  // Every room entered starts with an empty list.
  void OnJoinedRoom() override { bots.clear(); }

  std::vector<AIParticipant> bots;

 private:
  net::NetClient& net_;
};

}  // namespace zv::game
