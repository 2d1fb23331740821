#include "rooms/remote_call.h"

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/net/net_client.h"

namespace zv::game {

namespace {
const net::NetRoom* CurrentRoom() {
  App* app = App::Current();
  return app ? app->Service<net::NetClient>().room() : nullptr;
}

// The master now, or one before: a cached event or buffered call replayed to a late
// joiner may come from a master who is gone. Any other leaver was never master.
bool IsOrWasMaster(const net::NetRoom& room, int actor) {
  return actor == room.masterClientId || room.formerMasters.count(actor) != 0;
}
}  // namespace

bool MaySendCall(vocab::Sender rule, const Component& component, const net::MessageInfo& info) {
  if (rule == vocab::Sender::Anyone) return true;
  const net::NetRoom* room = CurrentRoom();
  if (!room) return true;  // nothing to check against outside a room
  if (rule == vocab::Sender::Master) return IsOrWasMaster(*room, info.sender);
  const auto* view = component.gameObject().GetComponent<net::NetworkView>();
  if (!view) return false;
  if (info.sender == view->ownerActorNr() || info.sender == view->creatorActorNr()) return true;
  return view->isRoomObject() && IsOrWasMaster(*room, info.sender);
}

bool MayRaiseEvent(uint8_t code, int sender) {
  if (vocab::event::SenderOf(code) == vocab::Sender::Anyone) return true;
  const net::NetRoom* room = CurrentRoom();
  return !room || IsOrWasMaster(*room, sender);
}

}  // namespace zv::game
