// RoomTicket.php: the room ticket of the signed-in player, which the room server takes
// as the player's identity. Fetched right before connecting, as it lasts minutes.
#include <chrono>

#include "tickets/room_ticket.h"
#include "web/core/endpoints.h"

namespace zv::web {

WebReply Endpoints::RoomTicket(const WebRequest& r) {
  if (!settings_.roomTickets) {
    WebReply reply = Text("Room tickets are not available");
    reply.status = 503;
    return reply;
  }
  auto region = query::Int(r, "Region", -1, 255);
  if (!region) region = -1;
  if (r.sessionToken.empty()) return Refused();
  auto userId = store_.SessionUser(r.sessionToken);
  if (!userId) return Refused();
  auto statement = store_.ProfileQuery(r.sessionToken, *userId);
  if (!statement) return Refused();
  auto profile = GameStore::ProfileOf(store_.Run(*statement));
  if (!profile) return Refused();
  const std::int64_t now = settings_.unixNow
                               ? settings_.unixNow()
                               : std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
  tickets::RoomTicket ticket{*userId, profile->username, int32_t(*region), now + settings_.roomTicketSeconds};
  WebReply reply = Text(settings_.roomTickets->Sign(ticket));
  reply.userId = *userId;
  return reply;
}

}  // namespace zv::web
