#include "web/core/endpoints.h"

#include <charconv>
#include <limits>

#include <spdlog/spdlog.h>

#include "web/core/name_script.h"

namespace zv::web {

namespace {

// Decodes well-formed UTF-8 (no overlong forms, no surrogates), what both databases store
// as text; false for anything else.
bool DecodeUtf8(const std::string& s, std::u32string* out) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    // The high bits of the lead byte give the number of bytes that follow: 0xC3 >> 5 is 6, so one
    // follows. A continuation byte in this place, such as 0x80, matches no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) return false;
    // The mask keeps the lead byte's payload. For 0xC3 0xA9 it is 0x1f, which leaves 3; the second
    // byte adds its low six bits, 41, so the result is 3 * 64 + 41 = 233.
    std::uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is the lowest value that needs this length: 0xC0 0x80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    if (out) out->push_back(cp);
    i += extra + 1;
  }
  return true;
}

// C0 and C1 controls and DEL. NUL would cut a PostgreSQL parameter short.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Invisible characters that change how text is shown: zero-width, joiners, direction
// marks and overrides, the byte-order mark, interlinear and tag characters.
bool IsFormat(char32_t c) {
  return c == 0xad || c == 0x61c || c == 0x180e || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) ||
         (c >= 0x2060 && c <= 0x206f) || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb) ||
         (c >= 0x110bd && c <= 0x110cd) || (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a) ||
         (c >= 0xe0000 && c <= 0xe007f) || c == 0x600 || c == 0x601 || c == 0x602 || c == 0x603 ||
         c == 0x604 || c == 0x605 || c == 0x6dd || c == 0x70f || c == 0x8e2;
}

// Includes the Hangul fillers, which are letters by category but show as blanks. ValidUsername()
// applies this to the two ends of a name, so inner spaces pass.
bool IsSpace(char32_t c) {
  return c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f ||
         c == 0x3000 || c == 0x3164 || c == 0x115f || c == 0x1160 || c == 0xffa0;
}

}  // namespace

namespace query {

std::optional<std::string> Text(const WebRequest& r, const std::string& key) {
  auto it = r.query.find(key);
  if (it == r.query.end() || it->second.empty()) return std::nullopt;
  std::u32string chars;
  if (!DecodeUtf8(it->second, &chars)) return std::nullopt;
  for (char32_t c : chars) {
    // Line breaks and tabs belong in a feedback message; no other control does anywhere.
    if (IsControl(c) && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  }
  return it->second;
}

// from_chars accepts no leading space or plus sign, "12x" leaves p before e, and a number beyond
// 64 bits sets ec. These cases and a value outside the limits give nothing, the same as a missing
// key.
std::optional<std::int64_t> Int(const WebRequest& r, const std::string& key, std::int64_t min, std::int64_t max) {
  auto text = Text(r, key);
  if (!text) return std::nullopt;
  std::int64_t v = 0;
  const char* b = text->data();
  const char* e = b + text->size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace query

bool ValidUsername(const std::string& name, size_t maxBytes) {
  std::u32string chars;
  if (name.empty() || name.size() > maxBytes || !DecodeUtf8(name, &chars)) return false;
  if (IsSpace(chars.front()) || IsSpace(chars.back())) return false;
  for (char32_t c : chars) {
    if (IsControl(c) || IsFormat(c)) return false;
  }
  return SingleScript(chars);
}

// Judges bytes, not characters: CR and LF fall below 0x20 and are refused, while bytes from 0x80
// up pass, so multi-byte text is accepted.
bool ValidLine(const std::string& s, size_t maxBytes) {
  if (s.empty() || s.size() > maxBytes) return false;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

WebReply Text(std::string body) {
  WebReply r;
  r.body = std::move(body);
  return r;
}

WebReply Json(std::string body) {
  WebReply r;
  r.body = std::move(body);
  r.contentType = "application/json";
  return r;
}

WebReply Refused() {
  WebReply r;
  r.status = 403;
  r.body = "Forbidden";
  return r;
}

WebReply TooMany(std::string text, int retryAfterSeconds) {
  WebReply r = Text(std::move(text));
  r.status = 429;
  r.retryAfterSeconds = retryAfterSeconds;
  return r;
}

WebReply BadRequest() {
  WebReply r;
  r.status = 400;
  r.body = "Bad Request";
  return r;
}

Endpoints::Endpoints(GameStore& store, EndpointSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      loginLimiter_(settings_.loginsPerMinute, std::chrono::seconds(60)),
      recoveryLimiter_(settings_.recoveriesPerHour, std::chrono::seconds(3600)),
      signupLimiter_(settings_.registrationsPerHour, std::chrono::seconds(3600)),
      signupTotalLimiter_(settings_.registrationsPerMinute, std::chrono::seconds(60)) {
  constexpr bool kChanges = true, kReads = false;
  routes_ = {
      {"Register.php", {&Endpoints::Register, kChanges, nullptr, WorkKind::Signup}},
      {"Login.php", {&Endpoints::Login, kChanges, nullptr, WorkKind::Login}},
      {"LogOut.php", {&Endpoints::LogOut, kChanges}},
      {"CheckUsernameAvailability.php", {&Endpoints::CheckUsernameAvailability, kReads}},
      {"ValidateReferCode.php", {&Endpoints::ValidateReferCode, kReads}},
      {"ForgotPassword.php", {&Endpoints::ForgotPassword, kChanges, nullptr, WorkKind::Signup}},
      {"UserDetails.php", {nullptr, kReads, &Endpoints::UserDetails}},
      {"CharacterDetails.php", {nullptr, kReads, &Endpoints::CharacterDetails}},
      {"ChangeUsername.php", {&Endpoints::ChangeUsername, kChanges}},
      {"Support.php", {&Endpoints::Support, kChanges}},
      {"CurrentVersion.php", {&Endpoints::CurrentVersion, kReads}},
      {"CurrentTime.php", {&Endpoints::CurrentTime, kReads}},
      {"UnlockCharacter.php", {&Endpoints::UnlockCharacter, kChanges}},
      {"UpdateCharacters.php", {&Endpoints::UpdateCharacters, kChanges}},
      {"UpdateCurrency.php", {&Endpoints::UpdateCurrency, kChanges}},
      {"UpdateScore.php", {&Endpoints::UpdateScore, kChanges}},
      {"TopPlayers.php", {&Endpoints::TopPlayers, kReads}},
      {"MyRank.php", {nullptr, kReads, &Endpoints::MyRank}},
      {"MyReferrals.php", {&Endpoints::MyReferrals, kReads}},
      {"SearchFriends.php", {nullptr, kReads, &Endpoints::SearchFriends}},
      {"SendFriendRequest.php", {&Endpoints::SendFriendRequest, kChanges}},
      {"AcceptFriendRequest.php", {&Endpoints::AcceptFriendRequest, kChanges}},
      {"RejectFriendRequest.php", {&Endpoints::RejectFriendRequest, kChanges}},
      {"GetFriends.php", {nullptr, kReads, &Endpoints::GetFriends}},
      {"GetPendingRequest.php", {nullptr, kReads, &Endpoints::GetPendingRequest}},
      {"RoomTicket.php", {&Endpoints::RoomTicket, kReads}},
  };
}

std::vector<std::string> Endpoints::Files() const {
  std::vector<std::string> files;
  for (const auto& [file, route] : routes_) files.push_back(file);
  return files;
}

// An unknown file counts as changing data, the stricter answer for a caller that decides about
// HEAD.
bool Endpoints::ChangesData(const std::string& file) const {
  auto it = routes_.find(file);
  return it == routes_.end() || it->second.changesData;
}

WorkKind Endpoints::KindOf(const std::string& file) const {
  auto it = routes_.find(file);
  if (it == routes_.end()) return WorkKind::Read;
  return it->second.changesData ? it->second.kind : WorkKind::Read;
}

std::optional<WebReply> Endpoints::Screen(const WebRequest& r) {
  if (r.file == "Login.php") {
    if (!loginLimiter_.Allow(r.clientAddress)) return TooMany("Too many failed logins; try again in a minute", 60);
  } else if (r.file == "Register.php") {
    // The address first: one crowd's registrations use up its own bucket, not everyone's.
    if (!signupLimiter_.Allow(r.clientAddress) || !signupTotalLimiter_.Allow({})) {
      return TooMany("Too many registrations; try again later", 60);
    }
  }
  return std::nullopt;
}

// Costs a database read for a request with a token. A live session of another user fails just like
// no session.
bool Endpoints::ActsFor(const WebRequest& r, std::int64_t userId) {
  if (r.sessionToken.empty()) return false;
  auto owner = store_.SessionUser(r.sessionToken);
  return owner && *owner == userId;
}

WebReply Endpoints::Handle(const WebRequest& request) {
  auto it = routes_.find(request.file);
  if (it == routes_.end()) {
    WebReply r;
    r.status = 404;
    r.body = "Not Found";
    return r;
  }
  if (!request.screened) {
    if (auto refused = Screen(request)) return std::move(*refused);
  }
  return Dispatch(it->second, request);
}

WebReply Endpoints::Dispatch(const Route& route, const WebRequest& request) {
  try {
    if (!route.plan) return (this->*route.handler)(request);
    Planned planned = (this->*route.plan)(request);
    if (auto* reply = std::get_if<WebReply>(&planned)) return std::move(*reply);
    const ReadPlan& plan = std::get<ReadPlan>(planned);
    return plan.reply(store_.Run(plan.statement));
  } catch (...) {
    return Failed(request, std::current_exception());
  }
}

// An empty result sends the caller to Handle(). A WebReply in the result is final, including the
// 500 made from an exception here.
std::optional<Planned> Endpoints::Plan(const WebRequest& request) {
  auto it = routes_.find(request.file);
  if (it == routes_.end() || !it->second.plan) return std::nullopt;
  try {
    return (this->*it->second.plan)(request);
  } catch (...) {
    return Failed(request, std::current_exception());
  }
}

WebReply Endpoints::Complete(const WebRequest& request, const ReadPlan& plan, const SqlRows& rows) {
  try {
    return plan.reply(rows);
  } catch (...) {
    return Failed(request, std::current_exception());
  }
}

// The error is rethrown to reach its message, so `error` must hold an exception. The message goes
// to the log, and the client sees just the generic text.
WebReply Endpoints::Failed(const WebRequest& request, std::exception_ptr error) {
  // Every change runs in one transaction, so a failure here has written nothing.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    spdlog::error("{} failed: {}", request.file, e.what());
  } catch (...) {
    spdlog::error("{} failed", request.file);
  }
  WebReply r;
  r.status = 500;
  r.body = "Internal Server Error";
  return r;
}

}  // namespace zv::web
