#pragma once
// The endpoints under "/Zorvanes/WebServices/", independent of the HTTP library: a
// request is its file name, its decoded query values and the caller's session token.
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "shared/match_channel.h"
#include "tickets/room_ticket.h"
#include "web/core/game_store.h"
#include "web/core/rate_limiter.h"

namespace zv::web {

struct WebRequest {
  std::string file;                            // "Login.php"
  std::multimap<std::string, std::string> query;  // decoded; the first of repeated keys counts
  std::string sessionToken;                    // from the session cookie, empty when absent
  std::string clientAddress;                   // the peer's IP address, for per-client limits
  // When the server took the request; a login waiting for parallel checks gives up after a while.
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
  // The address limits were applied by Screen() on the event loop already.
  bool screened = false;
  // Only on the room servers' channel: its body and headers.
  std::string body;
  std::map<std::string, std::string> headers;
};

struct WebReply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::string newSessionToken;  // set by a successful login
  std::optional<std::int64_t> userId;  // who the request acted for, for the access log
  bool endSession = false;  // the reply removes the session cookie
  int retryAfterSeconds = 0;  // set: the Retry-After header of a refusal
  // Set: nothing was answered yet; the server runs the request again after this long
  // (a login waiting for parallel checks of its account), holding no thread meanwhile.
  std::chrono::milliseconds again{0};
};

// Which threads run an endpoint: hashing and the database writes of accounts wait in
// lanes of their own, so that a burst of them leaves reads and other changes alone.
enum class WorkKind { Read, Change, Login, Signup };

// A read endpoint as its one statement and what its rows make of the reply, so that the
// server can run the statement without a thread waiting for it.
struct ReadPlan {
  SqlStatement statement;
  std::function<WebReply(const SqlRows&)> reply;
};
// A reply right away (bad input, no session) or a read to run.
using Planned = std::variant<WebReply, ReadPlan>;

struct EndpointSettings {
  std::string androidVersion = "4.0";  // the newest released build per platform
  std::string iosVersion = "4.0";
  int leaderboardSize = 100;  // a full screen of rows with room to scroll
  // A board a second old looks the same to players and keeps the busiest read cheap.
  std::chrono::milliseconds leaderboardCacheTime{1000};
  int searchLimit = 50;       // more matches than that means the player should type more
  size_t maxUsernameBytes = 32;
  size_t maxPasswordBytes = 128;
  size_t maxEmailBytes = 254;  // the longest address mail systems accept
  size_t maxFeedbackBytes = 4000;
  // Recovery without a way to send the mail would only leave a password nobody receives.
  bool mailEnabled = false;
  // Per client address. A carrier NAT shares an address among many players, so the login
  // budget is far above one player's pace and far below guessing speed.
  int loginsPerMinute = 30;
  int recoveriesPerHour = 10;
  // Per client address, and in all: each registration costs a hash, which a crowd of them
  // must not take from the players logging in.
  int registrationsPerHour = 30;
  int registrationsPerMinute = 120;
  // How long a login waits for parallel checks of its account before it gives up.
  std::chrono::milliseconds loginWait{3000};
  // The room servers' key for match records; without it no match is recorded, so none is paid.
  std::optional<zv::server::MatchChannel> matchChannel;
  // Signs room tickets (RoomTicket.php); without it the endpoint answers 503.
  std::shared_ptr<const tickets::TicketSigner> roomTickets;
  // A ticket is fetched right before connecting: minutes are plenty, and a stolen one soon dies.
  std::int64_t roomTicketSeconds = 300;
  std::function<std::int64_t()> unixNow;  // tests; the system clock otherwise
};

class Endpoints {
 public:
  Endpoints(GameStore& store, EndpointSettings settings);
  bool Has(const std::string& file) const { return routes_.count(file) != 0; }
  std::vector<std::string> Files() const;
  // False for the endpoints that only read: those may answer HEAD.
  bool ChangesData(const std::string& file) const;
  WorkKind KindOf(const std::string& file) const;
  // The limits per client address that need no database, cheap enough for the event
  // loop: a refusal, or nothing when the request may go on.
  std::optional<WebReply> Screen(const WebRequest& request);
  // For the endpoints that are one read statement: the plan (never throws); nothing for
  // the others, which go through Handle().
  std::optional<Planned> Plan(const WebRequest& request);
  // The reply from a plan's rows, or from its failure; never throws.
  WebReply Complete(const WebRequest& request, const ReadPlan& plan, const SqlRows& rows);
  WebReply Failed(const WebRequest& request, std::exception_ptr error);
  // Never throws for bad input; storage failures come back as an HTTP 500 reply.
  WebReply Handle(const WebRequest& request);
  // Runs a statement for the readiness check; throws when the database does not answer.
  void Probe(const SqlStatement& statement) { store_.Run(statement); }
  // A room server's match record (the POST of its channel, not a client's endpoint).
  WebReply MatchRecord(const WebRequest& request);

 private:
  struct Route {
    WebReply (Endpoints::*handler)(const WebRequest&);
    bool changesData;
    Planned (Endpoints::*plan)(const WebRequest&) = nullptr;  // instead of `handler`
    WorkKind kind = WorkKind::Change;
  };
  WebReply Dispatch(const Route& route, const WebRequest& request);

  // Accounts, profile, feedback, clock, version (account_endpoints.cpp).
  WebReply Register(const WebRequest& r);
  WebReply Login(const WebRequest& r);
  WebReply CheckUsernameAvailability(const WebRequest& r);
  WebReply ValidateReferCode(const WebRequest& r);
  WebReply ForgotPassword(const WebRequest& r);
  WebReply LogOut(const WebRequest& r);
  Planned UserDetails(const WebRequest& r);
  Planned CharacterDetails(const WebRequest& r);
  WebReply ChangeUsername(const WebRequest& r);
  WebReply Support(const WebRequest& r);
  WebReply CurrentVersion(const WebRequest& r);
  WebReply CurrentTime(const WebRequest& r);
  // Characters, currency, scores, rankings, referrals (progression_endpoints.cpp).
  WebReply UnlockCharacter(const WebRequest& r);
  WebReply UpdateCharacters(const WebRequest& r);
  WebReply UpdateCurrency(const WebRequest& r);
  WebReply UpdateScore(const WebRequest& r);
  WebReply TopPlayers(const WebRequest& r);
  Planned MyRank(const WebRequest& r);
  WebReply MyReferrals(const WebRequest& r);
  // Friends (friend_endpoints.cpp).
  Planned SearchFriends(const WebRequest& r);
  WebReply SendFriendRequest(const WebRequest& r);
  WebReply AcceptFriendRequest(const WebRequest& r);
  WebReply RejectFriendRequest(const WebRequest& r);
  Planned GetFriends(const WebRequest& r);
  Planned GetPendingRequest(const WebRequest& r);
  // The signed-in player's room ticket (ticket_endpoint.cpp).
  WebReply RoomTicket(const WebRequest& r);

  // The request's session belongs to `userId`.
  bool ActsFor(const WebRequest& r, std::int64_t userId);

  std::string LeaderboardJson(Ranking by);

  GameStore& store_;
  EndpointSettings settings_;
  struct CachedBoard {
    std::string json;
    std::chrono::steady_clock::time_point madeAt;
    bool valid = false;
  };
  std::mutex boardMutex_;
  std::array<CachedBoard, 3> boards_;
  std::unordered_map<std::string, Route> routes_;
  RateLimiter loginLimiter_;
  RateLimiter recoveryLimiter_;
  RateLimiter signupLimiter_;       // per address
  RateLimiter signupTotalLimiter_;  // one bucket for everyone
};

// Query helpers shared by the endpoint files.
namespace query {
// The value of `key`, or nothing when it is missing, empty, not UTF-8 or holds a control
// character other than a tab or a line break.
std::optional<std::string> Text(const WebRequest& r, const std::string& key);
// An integer in [min, max] written in plain decimal, or nothing.
std::optional<std::int64_t> Int(const WebRequest& r, const std::string& key, std::int64_t min, std::int64_t max);
}  // namespace query

// A player name: UTF-8 of 1 to `maxBytes` bytes without controls or invisible format
// characters, not starting or ending with a space, its letters of one script.
bool ValidUsername(const std::string& name, size_t maxBytes);
// One line of text (an address): no control characters.
bool ValidLine(const std::string& s, size_t maxBytes);

WebReply Text(std::string body);
WebReply Json(std::string body);
WebReply Refused();     // 403: no valid session of the user the request acts for
WebReply BadRequest();  // 400: a value that does not parse
// 429 with the text and a Retry-After.
WebReply TooMany(std::string text, int retryAfterSeconds);

}  // namespace zv::web
