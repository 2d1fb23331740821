/*
 * Keeps the bots in a service of the current app, which the static calls look up afresh each time;
 * with no current app they return empty or null, or do nothing.
 */
#include "rooms/room_ai_list.h"

#include "platform/net/net_client.h"

namespace zv::game {

namespace {
RoomAIList* Current() {
  App* app = App::Current();
  return app ? &app->Service<RoomAIList>() : nullptr;
}
}  // namespace

RoomAIList::RoomAIList(App& app) : net_(app.Service<net::NetClient>()) { net_.AddCallbackTarget(this); }
RoomAIList::~RoomAIList() { net_.RemoveCallbackTarget(this); }

std::vector<AIParticipant> RoomAIList::aiList() {
  RoomAIList* list = Current();
  return list ? list->bots : std::vector<AIParticipant>{};
}

void RoomAIList::AddAI(AIParticipant bot) {
  if (RoomAIList* list = Current()) list->bots.push_back(std::move(bot));
}

void RoomAIList::Reset() {
  if (RoomAIList* list = Current()) list->bots.clear();
}

// Points at the live list, so an AddAI or Reset can invalidate references to its elements.
std::vector<AIParticipant>* RoomAIList::Records() {
  RoomAIList* list = Current();
  return list ? &list->bots : nullptr;
}

}  // namespace zv::game
