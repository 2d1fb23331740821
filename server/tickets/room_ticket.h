#pragma once
// A room ticket: who a player is, as the web backend saw at login, for a few minutes.
// The room server believes a Hello's ticket, never the names the client typed.
#include <cstdint>
#include <string>

#include "tickets/server_key.h"

namespace zv::tickets {

struct RoomTicket {
  int64_t userId = 0;     // the backend's account id
  std::string userName;   // the account's name, which friends look up
  int32_t region = -1;    // the region it was asked for; -1: any
  int64_t expiresAt = 0;  // Unix seconds
};

enum class TicketCheck : uint8_t { Ok, Missing, Malformed, Forged, Expired };
// The words a refused client is told.
const char* TicketCheckReason(TicketCheck check);

// Signs and checks tickets with the MAC subkey of the shared server key.
class TicketSigner {
 public:
  explicit TicketSigner(const ServerKey& key);
  ~TicketSigner();
  TicketSigner(const TicketSigner&) = delete;
  TicketSigner& operator=(const TicketSigner&) = delete;

  std::string Sign(const RoomTicket& ticket) const;
  // `now` in Unix seconds. Fills `out` only when the ticket is Ok.
  TicketCheck Verify(const std::string& text, int64_t now, RoomTicket& out) const;

  // Longest ticket text Sign makes for a name of `maxName` bytes; longer ones are refused unread.
  static size_t MaxTextBytes(size_t maxName);

 private:
  KeyBytes macKey_{};
};

}  // namespace zv::tickets
