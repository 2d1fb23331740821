// Characters, currency, score upload, rankings and referrals.
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "web/core/catalogue.h"
#include "web/core/endpoints.h"

namespace zv::web {
namespace {

using I = std::int64_t;
using JsonDoc = nlohmann::ordered_json;
// Both limits are the 32-bit maximum, 2147483647, while the values are held in 64 bits, so adding
// two accepted amounts cannot overflow.
constexpr I kMaxId = std::numeric_limits<std::int32_t>::max();
constexpr I kMaxAmount = std::numeric_limits<std::int32_t>::max();

// Refusals the client shows to the player.
constexpr const char* kLevelNotPaid = "Character level not paid for";
constexpr const char* kNotEnoughReferrals = "Not enough referrals to unlock this character";
constexpr const char* kMissionClaimedToday = "Mission reward already claimed today";
constexpr const char* kVideoTooSoon = "Video reward not available yet";
constexpr const char* kVideoLimitReached = "No more video rewards today";
constexpr const char* kPerkNotPaid = "Perk not paid for";
constexpr const char* kNoRecordedMatch = "No recorded match to upload";
constexpr const char* kMatchAlreadyUploaded = "Match already uploaded";
constexpr const char* kDiffersFromRecord = " differs from the match record";

// Matches exactly and by case: "Goals" is known, "goals" gives nullopt, and each caller turns that
// into its own refusal.
std::optional<Ranking> ParseRanking(const std::string& s) {
  if (s == "Wins") return Ranking::Wins;
  if (s == "Goals") return Ranking::Goals;
  if (s == "MVP") return Ranking::Mvp;
  return std::nullopt;
}

// "Zorvane": a character index and a level in [minLevel, maxLevel].
std::optional<IndexLevel> CharacterParam(const WebRequest& r, int minLevel, int maxLevel) {
  auto text = query::Text(r, "Zorvane");
  if (!text) return std::nullopt;
  auto c = ParseIndexLevel(*text);
  if (!c) return std::nullopt;
  IndexLevel v = *c;
  // The index counts from 0, so kCharacterCount itself is refused, while both level bounds are
  // allowed. UnlockCharacter passes 1 and 1, which leaves level 1 as the one accepted level.
  if (v.index < 0 || v.index >= kCharacterCount || v.level < minLevel || v.level > maxLevel) return std::nullopt;
  return v;
}

}  // namespace

// Keeps one cached JSON text per ranking. The mutex covers only the look at the cache and the
// later store, not the database read, so a slow query does not hold up callers of other boards.
// Callers that find the same entry stale together each run the query, and the last to finish sets
// the entry.
std::string Endpoints::LeaderboardJson(Ranking by) {
  auto& cached = boards_.at(static_cast<size_t>(by));
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(boardMutex_);
    // The text is copied into the return value while the lock is still held, so another thread
    // cannot replace it halfway.
    if (cached.valid && now - cached.madeAt < settings_.leaderboardCacheTime) return cached.json;
  }
  JsonDoc list = JsonDoc::array();
  for (const auto& row : store_.Leaderboard(by, settings_.leaderboardSize)) {
    list.push_back({{"UserID", row.id},
                    {"Username", row.username},
                    {"MatchPlayed", row.matchPlayed},
                    {"Goals", row.goals},
                    {"MVP", row.mvp},
                    {"Wins", row.wins}});
  }
  std::string json = list.dump();
  std::lock_guard lock(boardMutex_);
  // The age counts from before the query ran, so the time the query took is part of the cache time
  // and rows are not presented as newer than they are.
  cached = {json, now, true};
  return json;
}

WebReply Endpoints::UnlockCharacter(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto character = CharacterParam(r, 1, 1);
  auto perks = query::Text(r, "Perks");
  auto selected = query::Text(r, "SelectedPerk");
  auto price = query::Int(r, "Diamonds", 0, kMaxAmount);
  // Perks and SelectedPerk must be present, but their contents are not used further on.
  if (!id || !perks || !selected || !price || !character) return Text("Please provide all data");
  if (!ActsFor(r, *id)) return Refused();
  // The new record gets the server's own starting perks, whatever the request says.
  auto result = store_.UnlockCharacter(*id, character->index, *price);
  using Kind = GameStore::UnlockResult::Kind;
  switch (result.kind) {
    case Kind::PriceTooLow:
    case Kind::NoUser: return Text("Please provide all data");
    case Kind::NotEnoughDiamonds: return Text("You dont have sufficient diamonds to unlock this character");
    case Kind::NotEnoughReferrals: return Text(kNotEnoughReferrals);
    // Owning the character already gets the same kind of reply as a fresh unlock, the character
    // id, so a client that repeats a request after a lost answer does not see an error.
    case Kind::AlreadyOwned:
    case Kind::Unlocked: break;
  }
  WebReply reply = Text(std::to_string(result.characterId));
  reply.userId = *id;
  return reply;
}

WebReply Endpoints::UpdateCharacters(const WebRequest& r) {
  auto characterId = query::Int(r, "CharacterID", 1, std::numeric_limits<I>::max());
  auto character = CharacterParam(r, 1, kMaxCharacterLevel);
  auto perks = query::Text(r, "Perks");
  auto selected = query::Text(r, "SelectedPerk");
  if (!characterId || !perks || !selected || !character || !ValidPerkList(*perks) ||
      !ValidSelectedPerks(*selected)) {
    return Text("Please provide all data");
  }
  auto owner = store_.CharacterOwner(*characterId);
  if (!owner || !ActsFor(r, *owner)) return Refused();
  switch (store_.UpdateCharacter(*owner, *characterId, character->index, character->level, *perks, *selected)) {
    case GameStore::UpdateResult::NotFound: return Text("Please provide all data");
    case GameStore::UpdateResult::NotPaid: return Text(kLevelNotPaid);
    case GameStore::UpdateResult::PerkNotPaid: return Text(kPerkNotPaid);
    case GameStore::UpdateResult::Updated: break;
  }
  WebReply reply = Text("Character updated successfully");
  reply.userId = *owner;
  return reply;
}

WebReply Endpoints::UpdateCurrency(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto xp = query::Int(r, "XP", 0, kMaxAmount);
  auto diamonds = query::Int(r, "Diamonds", 0, kMaxAmount);
  auto op = query::Text(r, "Operation");
  if (!id || !xp || !diamonds || !op || (*op != "Add" && *op != "Sub")) return Text("Please provide all data");
  if (!ActsFor(r, *id)) return Refused();
  auto result = store_.ChangeCurrency(*id, *xp, *diamonds, *op == "Add");
  using Kind = GameStore::CurrencyResult::Kind;
  switch (result.kind) {
    case Kind::Refused: return Text("Error Inserting Data");
    case Kind::MissionClaimedToday: return Text(kMissionClaimedToday);
    case Kind::VideoTooSoon: return Text(kVideoTooSoon);
    case Kind::VideoLimitReached: return Text(kVideoLimitReached);
    case Kind::Changed: break;
  }
  JsonDoc row = JsonDoc::object();
  row["XP"] = result.balances.xp;
  row["Diamonds"] = result.balances.diamonds;
  WebReply reply = zv::web::Json(JsonDoc::array({row}).dump());
  reply.userId = *id;
  return reply;
}

WebReply Endpoints::UpdateScore(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto count = [&](const char* key) { return query::Int(r, key, 0, kMaxAmount); };
  auto flag = [&](const char* key) { return query::Int(r, key, 0, 1); };
  auto wins = flag("Wins"), mvp = flag("MVP");
  auto goals = count("Goals"), xp = count("XP"), diamonds = count("Diamonds"), first = count("FirstGoal"),
       fastest = count("FastestGoal"), hattrick = count("Hattrick"), winning = count("WinningGoal"),
       overtime = count("OvertimeGoal");
  if (!id || !wins || !mvp || !goals || !xp || !diamonds || !first || !fastest || !hattrick || !winning ||
      !overtime) {
    return Text("Please provide all data");
  }
  if (!ActsFor(r, *id)) return Refused();
  MatchResult m{*wins, *goals, *mvp, *xp, *diamonds, *first, *fastest, *hattrick, *winning, *overtime};
  // Only what a room server recorded is paid: the upload must be the record's own figures.
  auto claim = store_.ClaimMatch(*id, m);
  using Kind = GameStore::ClaimResult::Kind;
  switch (claim.kind) {
    case Kind::NoMatch: return Text(kNoRecordedMatch);
    case Kind::AlreadyPaid: return Text(kMatchAlreadyUploaded);
    case Kind::Differs: return Text(claim.field + kDiffersFromRecord);
    case Kind::Refused: return Text("Please provide all data");
    case Kind::Paid: break;
  }
  WebReply reply = Text("Data Updated Successfully");
  reply.userId = *id;
  return reply;
}

namespace {
// Bounds of one record: a room holds at most 8 humans, a match a few dozen goals.
constexpr size_t kMaxRecordPlayers = 16;
constexpr std::int64_t kMaxFigure = 1000;
constexpr size_t kMaxRecordText = 64;

std::optional<std::int64_t> Figure(const JsonDoc& j, const char* key, std::int64_t high = kMaxFigure) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<std::int64_t>();
  if (v < 0 || v > high) return std::nullopt;
  return v;
}

std::optional<std::string> ShortText(const JsonDoc& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  std::string v = it->get<std::string>();
  if (v.empty() || v.size() > kMaxRecordText) return std::nullopt;
  return v;
}

std::optional<VouchedMatch> ParseRecord(const std::string& body) {
  JsonDoc j = JsonDoc::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  VouchedMatch m;
  auto key = ShortText(j, "match");
  auto red = Figure(j, "redScore"), blue = Figure(j, "blueScore");
  auto players = j.find("players");
  if (!key || !red || !blue || players == j.end() || !players->is_array() || players->size() > kMaxRecordPlayers) {
    return std::nullopt;
  }
  m.key = *key;
  m.redScore = *red;
  m.blueScore = *blue;
  m.flagged = j.value("flagged", false);
  const bool complete = j.value("complete", true), quit = j.value("quit", false);
  for (const JsonDoc& p : *players) {
    if (!p.is_object()) return std::nullopt;
    auto user = ShortText(p, "user");
    auto wins = Figure(p, "wins", 1), goals = Figure(p, "goals"), mvp = Figure(p, "mvp", 1),
         first = Figure(p, "firstGoal"), fastest = Figure(p, "fastestGoal"), hattrick = Figure(p, "hattrick"),
         winning = Figure(p, "winningGoal"), overtime = Figure(p, "overtimeGoal"),
         doubleXP = Figure(p, "doubleXP", kMaxPerkLevel), character = Figure(p, "character", kCharacterCount - 1);
    if (!user || !wins || !goals || !mvp || !first || !fastest || !hattrick || !winning || !overtime || !doubleXP) {
      return std::nullopt;
    }
    VouchedPlayer v;
    v.username = *user;
    v.figures = {*wins, *goals, *mvp, *first, *fastest, *hattrick, *winning, *overtime, complete, quit,
                 static_cast<int>(*doubleXP)};
    v.character = character ? static_cast<int>(*character) : -1;
    v.flagged = p.value("flagged", false);
    m.players.push_back(std::move(v));
  }
  return m;
}

WebReply Status(int status, const char* body) {
  WebReply r = Text(body);
  r.status = status;
  return r;
}
}  // namespace

WebReply Endpoints::MatchRecord(const WebRequest& r) {
  if (!settings_.matchChannel) return Status(503, "No server key");
  auto header = [&](const char* name) -> std::string {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string() : it->second;
  };
  const std::string nonce = header(server::MatchChannel::kNonceHeader);
  const std::string mac = header(server::MatchChannel::kMacHeader);
  std::int64_t time = 0;
  try {
    time = std::stoll(header(server::MatchChannel::kTimeHeader));
  } catch (const std::exception&) {
    return Status(401, "Unauthorized");
  }
  if (nonce.empty() || nonce.size() > kMaxRecordText || std::llabs(time - store_.Now()) > server::MatchChannel::kMaxClockSkewSeconds ||
      !settings_.matchChannel->Verify(time, nonce, r.body, mac)) {
    return Status(401, "Unauthorized");
  }
  auto record = ParseRecord(r.body);
  if (!record) return BadRequest();
  switch (store_.RecordMatch(*record, nonce)) {
    case GameStore::RecordResult::NonceSeen: return Status(401, "Unauthorized");
    case GameStore::RecordResult::AlreadyRecorded: return Text("Already recorded");
    case GameStore::RecordResult::Recorded: break;
  }
  return Text("Recorded");
}

WebReply Endpoints::TopPlayers(const WebRequest& r) {
  auto order = query::Text(r, "OrderBy");
  if (!order) return Text("Please provide sorting detail");
  auto by = ParseRanking(*order);
  if (!by) return Text("Invalid Input");
  return zv::web::Json(LeaderboardJson(*by));
}

// Returns either a finished refusal or a plan: a statement to run, plus the function that turns
// its rows into the reply.
Planned Endpoints::MyRank(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto order = query::Text(r, "OrderBy");
  auto by = order ? ParseRanking(*order) : std::nullopt;
  if (!id || !by) return BadRequest();
  auto q = store_.PlaceQuery(r.sessionToken, *id, *by);
  if (!q) return Refused();
  // The lambda captures nothing, so it does not depend on the request still existing when the rows
  // arrive. Rows without a place give the same refusal as a query that could not be built.
  return ReadPlan{std::move(*q), [](const SqlRows& rows) {
                    auto place = GameStore::PlaceOf(rows);
                    if (!place) return Refused();
                    return Text(std::to_string(*place));
                  }};
}

WebReply Endpoints::MyReferrals(const WebRequest& r) {
  auto code = query::Text(r, "ReferCode");
  if (!code) return Text("Please provide ReferCode");
  auto names = store_.Referrals(*code);
  if (names.empty()) return Text("No Referrals Yet");
  JsonDoc list = JsonDoc::array();
  // The double braces make an object rather than a two-element array: names a and b become
  // [{"Username":"a"},{"Username":"b"}].
  for (const auto& n : names) list.push_back({{"Username", n}});
  return zv::web::Json(list.dump());
}

}  // namespace zv::web
