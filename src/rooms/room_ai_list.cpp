#include "rooms/room_ai_list.h"

namespace zv::game {

namespace {
RoomAIList* Current() {
  App* app = App::Current();
  return app ? &app->Service<RoomAIList>() : nullptr;
}
}  // namespace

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

}  // namespace zv::game
