#include "rooms/lobby/lobby_rows.h"

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/net/net_client.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/lobby_rules.h"
#include "rooms/notification.h"

namespace zv::game {

void PlayerListItem::SetReady(bool shown) {
  readyShown_ = shown;
  if (ui::Image* img = readyImage.get()) img->gameObject().SetActive(shown);
}

void PlayerListItem::Start() {
  SetReady(false);
  // UpdatePlayerList sets the mark from a property for players only, so a bot's row readies itself
  // 5 seconds after Start.
  if (!isPlayer) Invoke("ShowReady", kBotReadyDelay, [this] { SetReady(true); });
}

void RoomListItem::JoinRoom() {
  if (ConnectionManager* cm = ConnectionManager::Instance()) cm->JoinListedRoom(roomName, locked);
}

void PingCounter::Update() {
  const net::NetClient& net = app().Service<net::NetClient>();
  const net::ClientState s = net.state();
  if (s == net::ClientState::Disconnected) {
    if (ui::Text* t = pingText.get()) t->text = "0";
    if (ui::Image* img = pingStatusImage.get()) {
      img->sprite = pingStatusSprites[0];
      img->color = pingStatusColors[0];
    }
    return;
  }
  // In the remaining states the last reading stays on screen.
  if (s != net::ClientState::ConnectedToMaster && s != net::ClientState::Joining && s != net::ClientState::InRoom) return;
  const int ms = net.GetPing();
  if (ui::Text* t = pingText.get()) t->text = lobby::PingIndicatorText(ms);
  // Without an entry the picture keeps its previous look, though the number has already changed.
  if (auto entry = lobby::PingEntry(ms)) {
    if (ui::Image* img = pingStatusImage.get()) {
      img->sprite = pingStatusSprites[static_cast<size_t>(*entry)];
      img->color = pingStatusColors[static_cast<size_t>(*entry)];
    }
  }
}

}  // namespace zv::game
