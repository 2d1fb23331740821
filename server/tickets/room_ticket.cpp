#include "tickets/room_ticket.h"

#include <charconv>
#include <vector>

#include <sodium.h>

namespace zv::tickets {

namespace {
// Text form: "zt1.<userId>.<region>.<expiresAt>.<hex name>.<hex MAC>", the MAC over
// everything before its dot. Plain ASCII: it travels in a query reply and a Hello.
constexpr const char* kPrefix = "zt1";
constexpr size_t kMacHex = crypto_auth_BYTES * 2;

std::string Hex(const uint8_t* data, size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, n);
  out.pop_back();
  return out;
}

bool Unhex(const std::string& hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.assign(hex.size() / 2, '\0');
  size_t written = 0;
  return sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(), nullptr,
                        &written, nullptr) == 0 &&
         written == out.size();
}

template <class T>
bool Number(const std::string& s, T& out) {
  if (s.empty() || s.size() > 20) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t next = s.find(sep, at);
    parts.push_back(s.substr(at, next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}
}  // namespace

const char* TicketCheckReason(TicketCheck check) {
  switch (check) {
    case TicketCheck::Ok: return "ok";
    case TicketCheck::Missing: return "No room ticket: sign in first.";
    case TicketCheck::Malformed: return "The room ticket is malformed.";
    case TicketCheck::Forged: return "The room ticket's signature is not valid.";
    case TicketCheck::Expired: return "The room ticket has expired: sign in again.";
  }
  return "?";
}

TicketSigner::TicketSigner(const ServerKey& key) : macKey_(key.Derive("ticket__")) {}

TicketSigner::~TicketSigner() { sodium_memzero(macKey_.data(), macKey_.size()); }

size_t TicketSigner::MaxTextBytes(size_t maxName) { return 3 + 1 + 20 + 1 + 11 + 1 + 20 + 1 + maxName * 2 + 1 + kMacHex; }

std::string TicketSigner::Sign(const RoomTicket& t) const {
  std::string body = std::string(kPrefix) + "." + std::to_string(t.userId) + "." + std::to_string(t.region) + "." +
                     std::to_string(t.expiresAt) + "." +
                     Hex(reinterpret_cast<const uint8_t*>(t.userName.data()), t.userName.size());
  uint8_t mac[crypto_auth_BYTES];
  crypto_auth(mac, reinterpret_cast<const uint8_t*>(body.data()), body.size(), macKey_.data());
  return body + "." + Hex(mac, sizeof mac);
}

TicketCheck TicketSigner::Verify(const std::string& text, int64_t now, RoomTicket& out) const {
  if (text.empty()) return TicketCheck::Missing;
  auto dot = text.rfind('.');
  if (dot == std::string::npos || text.size() - dot - 1 != kMacHex) return TicketCheck::Malformed;
  std::string mac;
  if (!Unhex(text.substr(dot + 1), mac)) return TicketCheck::Malformed;
  std::string body = text.substr(0, dot);
  // The signature first: nothing of an unsigned text is believed, not even its shape.
  if (crypto_auth_verify(reinterpret_cast<const uint8_t*>(mac.data()), reinterpret_cast<const uint8_t*>(body.data()),
                         body.size(), macKey_.data()) != 0) {
    return TicketCheck::Forged;
  }
  auto parts = Split(body, '.');
  RoomTicket t;
  if (parts.size() != 5 || parts[0] != kPrefix || !Number(parts[1], t.userId) || !Number(parts[2], t.region) ||
      !Number(parts[3], t.expiresAt) || !Unhex(parts[4], t.userName) || t.userId <= 0 || t.userName.empty()) {
    return TicketCheck::Malformed;
  }
  if (now >= t.expiresAt) return TicketCheck::Expired;
  out = std::move(t);
  return TicketCheck::Ok;
}

}  // namespace zv::tickets
