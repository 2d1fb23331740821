// Registration, login, password recovery, profile, username change, feedback, the
// clock and the app version.
#include <chrono>
#include <ctime>
#include <limits>

#include <nlohmann/json.hpp>

#include "web/core/catalogue.h"
#include "web/core/endpoints.h"
#include "web/core/json_writer.h"

namespace zv::web {
namespace {

using I = std::int64_t;
using JsonDoc = nlohmann::ordered_json;
// Upper bound for UserID: 2147483647, though ids are handled as 64-bit integers here.
constexpr I kMaxId = std::numeric_limits<std::int32_t>::max();

std::string UtcNowText() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // gmtime_r fills the caller's own tm, so concurrent requests do not share a buffer. The text is
  // 19 characters, which fits buf with its terminator.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

WebReply Endpoints::Register(const WebRequest& r) {
  auto name = query::Text(r, "Username");
  auto password = query::Text(r, "Password");
  auto email = query::Text(r, "Email");
  std::string refer = query::Text(r, "ReferCode").value_or("");
  // The null tests come first because the later ones dereference. The refer code is optional and
  // shares the username's length limit.
  if (!name || !password || !email || !ValidUsername(*name, settings_.maxUsernameBytes) ||
      password->size() > settings_.maxPasswordBytes || !ValidLine(*email, settings_.maxEmailBytes) ||
      refer.size() > settings_.maxUsernameBytes) {
    return Text("Please provide Email, Username and Password");
  }
  switch (store_.Register(*name, *password, *email, refer)) {
    case GameStore::RegisterResult::UsernameTaken: return Text("Username already exists");
    case GameStore::RegisterResult::InvalidReferCode: return Text("Invalid Refercode");
    case GameStore::RegisterResult::Registered: break;
  }
  // Only Registered gets here. No session token is set, so the client still has to log in.
  return Text("Registered Successfully");
}

WebReply Endpoints::Login(const WebRequest& r) {
  auto name = query::Text(r, "Username");
  auto password = query::Text(r, "Password");
  if (!name || !password) return Text("Please provide Username and Password");
  if (name->size() > settings_.maxUsernameBytes || password->size() > settings_.maxPasswordBytes) {
    return Text("Username and password are incorrect");
  }
  const auto tooMany = [] { return TooMany("Too many failed logins; try again in a minute", 60); };
  auto result = store_.Login(*name, *password, r.clientAddress);
  switch (result.kind) {
    case GameStore::LoginResult::Kind::Wrong: return Text("Username and password are incorrect");
    case GameStore::LoginResult::Kind::Locked:
    case GameStore::LoginResult::Kind::Ceiling: return tooMany();
    case GameStore::LoginResult::Kind::Busy: {
      if (std::chrono::steady_clock::now() - r.arrived >= settings_.loginWait) return tooMany();
      WebReply again;
      again.again = std::chrono::milliseconds(20);
      return again;
    }
    case GameStore::LoginResult::Kind::Ok: break;
  }
  WebReply reply = Text(std::to_string(result.userId));
  reply.newSessionToken = std::move(result.token);
  reply.userId = result.userId;
  return reply;
}

WebReply Endpoints::LogOut(const WebRequest& r) {
  // Ends the session on the server: a copied cookie is worth nothing afterwards.
  if (!r.sessionToken.empty()) store_.EndSession(r.sessionToken);
  WebReply reply = Text("Logged Out");
  reply.endSession = true;
  return reply;
}

WebReply Endpoints::CheckUsernameAvailability(const WebRequest& r) {
  auto name = query::Text(r, "Username");
  if (!name || !ValidUsername(*name, settings_.maxUsernameBytes)) return Text("Please provide Username");
  // This reserves nothing: the name can be taken before Register runs, which reports UsernameTaken
  // itself.
  return Text(store_.UsernameExists(*name) ? "Username Already Exists" : "Username Available");
}

WebReply Endpoints::ValidateReferCode(const WebRequest& r) {
  auto code = query::Text(r, "ReferCode");
  if (!code) return Text("Please provide ReferCode");
  if (code->size() > settings_.maxUsernameBytes) return Text("Invalid ReferCode");
  return Text(store_.ReferCodeExists(*code) ? "Valid ReferCode" : "Invalid ReferCode");
}

WebReply Endpoints::ForgotPassword(const WebRequest& r) {
  auto email = query::Text(r, "Email");
  if (!email || email->size() > settings_.maxEmailBytes) return Text("This mail is not registered with this game");
  const WebReply tryLater = Text("Cannot recover password. Please try again later");
  // With mail turned off the test stops before the limiter, so no attempt is spent. One reply
  // serves disabled mail, the limiter, TooSoon and an exception from the store.
  if (!settings_.mailEnabled || !recoveryLimiter_.Allow(r.clientAddress)) return tryLater;
  try {
    switch (store_.RecoverPassword(*email)) {
      case GameStore::RecoverResult::NotRegistered: return Text("This mail is not registered with this game");
      case GameStore::RecoverResult::TooSoon: return tryLater;
      case GameStore::RecoverResult::Queued: break;
    }
  } catch (const std::exception&) {
    return tryLater;
  }
  return Text("Password has been sent to your registered email");
}

// Returns either a finished reply or a ReadPlan: a query and the function that turns its rows into
// the reply.
Planned Endpoints::UserDetails(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  if (!id) return Text("Please provide UserID");
  auto q = store_.ProfileQuery(r.sessionToken, *id);
  if (!q) return Refused();
  // The function runs after UserDetails has returned, so it captures the id by value and does not
  // touch r.
  return ReadPlan{std::move(*q), [id = *id](const SqlRows& rows) {
                    // Sessions belong to existing users, so no row means no live session of this user.
                    auto p = GameStore::ProfileOf(rows);
                    if (!p) return Refused();
                    JsonWriter row;
                    // The client gets an array holding one object, even though the query is about
                    // a single user.
                    row.BeginArray().BeginObject();
                    row.Key("Username").String(p->username).Key("ReferCode").String(p->referCode);
                    row.Key("Email").String(p->email).Key("XP").Int(p->xp).Key("Diamonds").Int(p->diamonds);
                    row.Key("MatchPlayed").Int(p->matchPlayed).Key("Wins").Int(p->wins).Key("Goals").Int(p->goals);
                    row.Key("MVP").Int(p->mvp).Key("FirstGoal").Int(p->firstGoal);
                    row.Key("FastestGoal").Int(p->fastestGoal).Key("Hattrick").Int(p->hattrick);
                    row.Key("WinningGoal").Int(p->winningGoal).Key("OvertimeGoal").Int(p->overtimeGoal);
                    WebReply reply = zv::web::Json(row.EndObject().EndArray().Take());
                    reply.userId = id;
                    return reply;
                  }};
}

Planned Endpoints::CharacterDetails(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  if (!id) return BadRequest();
  auto q = store_.CharactersQuery(r.sessionToken, *id);
  if (!q) return Refused();
  return ReadPlan{std::move(*q), [id = *id](const SqlRows& rows) {
                    auto characters = GameStore::CharactersOf(rows);
                    if (!characters) return Refused();
                    // Made an array from the start, so an empty list of characters is written as
                    // [] rather than null.
                    JsonDoc list = JsonDoc::array();
                    for (const auto& c : *characters) {
                      // Four pairs that each start with a string become one JSON object, and
                      // ordered_json keeps the keys in this order. A character with index 4 at
                      // level 7 gives "4-7".
                      list.push_back({{"CharacterID", c.id},
                                      {"Zorvane", std::to_string(c.index) + "-" + std::to_string(c.level)},
                                      {"Perks", c.perks},
                                      {"SelectedPerk", c.selectedPerks}});
                    }
                    WebReply reply = zv::web::Json(list.dump());
                    reply.userId = id;
                    return reply;
                  }};
}

WebReply Endpoints::ChangeUsername(const WebRequest& r) {
  auto name = query::Text(r, "Username");
  auto id = query::Int(r, "UserID", 1, kMaxId);
  if (!name || !id || !ValidUsername(*name, settings_.maxUsernameBytes)) {
    return Text("Please provide Username and UserID");
  }
  // The store call takes no session token, so this check has to come before it; without it the
  // rename would go ahead for whatever UserID the request names.
  if (!ActsFor(r, *id)) return Refused();
  switch (store_.ChangeUsername(*id, *name)) {
    case GameStore::RenameResult::Taken: return Text("Username Already Exists");
    case GameStore::RenameResult::NotEnoughDiamonds: return Text("You dont have enough diamonds");
    // An id with no user is answered like a missing parameter.
    case GameStore::RenameResult::NoUser: return Text("Please provide Username and UserID");
    case GameStore::RenameResult::Renamed: break;
  }
  return Text("Username Updated Successfully");
}

WebReply Endpoints::Support(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto mail = query::Text(r, "Mail");
  auto message = query::Text(r, "Message");
  if (!id || !mail || !message) return Text("Please provide UserID, Mail and Message");
  if (!ActsFor(r, *id)) return Refused();
  if (mail->size() > settings_.maxEmailBytes || message->size() > settings_.maxFeedbackBytes) {
    return Text("Cannot send message. Try again later");
  }
  if (!store_.StoreFeedback(*id, *mail, *message)) return Text("Cannot send message. Try again later");
  return Text("Message Sent Successfully");
}

WebReply Endpoints::CurrentVersion(const WebRequest& r) {
  auto platform = query::Text(r, "Platform");
  // A missing Platform compares unequal to both names and ends in BadRequest, as does "android",
  // since case matters.
  if (platform == "Android") return Text(settings_.androidVersion);
  if (platform == "iOS") return Text(settings_.iosVersion);
  return BadRequest();
}

WebReply Endpoints::CurrentTime(const WebRequest&) { return Text(UtcNowText()); }

}  // namespace zv::web
