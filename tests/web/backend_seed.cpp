#include "web/backend_seed.h"

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>

#include "shared/match_channel.h"

namespace zv::test {

std::vector<std::string> ServerKeyArgs(const std::string& dir) {
  const std::string path = dir + "/server.key";
  std::ofstream(path) << kTestServerKey << "\n";
  return {"--server-key-file", path};
}

SeedReply PostMatchRecord(const std::string& baseUrl, const std::string& body, std::int64_t time, std::string nonce,
                          const std::string& key) {
  auto channel = server::MatchChannel::FromHexKey(key);
  if (!channel) return {};
  if (time == 0) {
    time = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  if (nonce.empty()) nonce = server::MatchChannel::NewNonce();
  httplib::Client http(baseUrl);
  httplib::Headers headers = {{server::MatchChannel::kTimeHeader, std::to_string(time)},
                              {server::MatchChannel::kNonceHeader, nonce},
                              {server::MatchChannel::kMacHeader, channel->Sign(time, nonce, body)}};
  auto r = http.Post(server::MatchChannel::kPath, headers, body, "application/json");
  if (!r) return {};
  return {r->status, r->body};
}

std::string OnePlayerRecord(const std::string& username, const web::MatchFigures& f, const std::string& matchKey) {
  auto n = [](std::int64_t v) { return std::to_string(v); };
  return R"({"match":")" + matchKey + R"(","redScore":1,"blueScore":0,"complete":)" + (f.complete ? "true" : "false") +
         R"(,"quit":)" + (f.quit ? "true" : "false") + R"(,"players":[{"user":")" + username + R"(","wins":)" +
         n(f.wins) + R"(,"goals":)" + n(f.goals) + R"(,"mvp":)" + n(f.mvp) + R"(,"firstGoal":)" + n(f.firstGoal) +
         R"(,"fastestGoal":)" + n(f.fastestGoal) + R"(,"hattrick":)" + n(f.hattrick) + R"(,"winningGoal":)" +
         n(f.winningGoal) + R"(,"overtimeGoal":)" + n(f.overtimeGoal) + R"(,"doubleXP":0}]})";
}

std::vector<std::pair<std::string, std::string>> UploadOf(const std::string& userId, const web::MatchFigures& f) {
  auto n = [](std::int64_t v) { return std::to_string(v); };
  const web::Reward pay = web::MatchReward(f);
  return {{"UserID", userId},       {"Wins", n(f.wins)},
          {"Goals", n(f.goals)},    {"MVP", n(f.mvp)},
          {"XP", n(pay.xp)},        {"Diamonds", n(pay.diamonds)},
          {"FirstGoal", n(f.firstGoal)}, {"FastestGoal", n(f.fastestGoal)},
          {"Hattrick", n(f.hattrick)},   {"WinningGoal", n(f.winningGoal)},
          {"OvertimeGoal", n(f.overtimeGoal)}};
}

bool FundAccount(const std::string& path, std::int64_t userId, std::int64_t xp, std::int64_t diamonds) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  const std::string sql =
      "UPDATE users SET xp = xp + " + std::to_string(xp) + ", diamonds = diamonds + " + std::to_string(diamonds) +
      " WHERE id = " + std::to_string(userId) + ";" +
      "INSERT INTO ledger (user_id, reason, xp_delta, diamonds_delta, xp_after, diamonds_after, created_at) "
      "SELECT id, 'test', " + std::to_string(xp) + ", " + std::to_string(diamonds) + ", xp, diamonds, 0 FROM users "
      "WHERE id = " + std::to_string(userId) + ";";
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok;
}

}  // namespace zv::test
