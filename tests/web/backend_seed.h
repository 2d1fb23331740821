#pragma once
// What tests do to a running zorvanes-web beside a client's requests: record a match as a
// room server would (signed with the test key), and fund an account straight in its
// database, now that neither a score upload nor a currency update pays on a client's word.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "web/core/catalogue.h"

namespace zv::test {

// The key test servers are started with; 64 hex characters.
inline constexpr const char* kTestServerKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Writes the test key to `dir`/server.key; the argument pair that gives a server that key.
std::vector<std::string> ServerKeyArgs(const std::string& dir);

struct SeedReply {
  int status = 0;  // 0: no answer
  std::string body;
};
// A room server's record posted to `baseUrl`'s channel (`time` 0: now; `nonce` empty: new).
SeedReply PostMatchRecord(const std::string& baseUrl, const std::string& body, std::int64_t time = 0,
                          std::string nonce = "", const std::string& key = kTestServerKey);
// A one-player record of `username`'s match with these figures.
std::string OnePlayerRecord(const std::string& username, const web::MatchFigures& f, const std::string& matchKey);
// The UpdateScore query of that match, as the player's client would send it.
std::vector<std::pair<std::string, std::string>> UploadOf(const std::string& userId, const web::MatchFigures& f);
// Adds to an account's balances in the SQLite database at `path`, with a ledger row.
bool FundAccount(const std::string& path, std::int64_t userId, std::int64_t xp, std::int64_t diamonds);

}  // namespace zv::test
