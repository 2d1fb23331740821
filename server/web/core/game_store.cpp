#include "web/core/game_store.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "web/core/catalogue.h"

namespace zv::web {
namespace {
// A referral `u` of `me` that counts: a player who has played a match the room server
// vouched for, under another address than the referrer's own.
constexpr const char* kCountingReferral =
    "u.email_key <> me.email_key AND EXISTS (SELECT 1 FROM match_players mp WHERE mp.user_id = u.id)";

using I = std::int64_t;

// Balances and counters are read by the client as 32-bit integers.
constexpr I kMaxBalance = std::numeric_limits<std::int32_t>::max();
// A match is paid within hours of its end, or never: the client uploads right after it.
constexpr I kClaimWindowSeconds = 6 * 3600;
// Nonces are kept as long as a record's time may be off, so a replay is always caught.
constexpr I kChannelNonceSeconds = 2 * 300 + 60;
// Unambiguous letters and digits; 32^8 codes leave collisions to chance alone.
constexpr const char* kReferAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr size_t kReferCodeLength = 8;
// Fits the client's password rule (6 to 10 letters or digits).
constexpr size_t kRecoveredPasswordLength = 10;
// Outbox rows still to deliver.
constexpr const char* kWaitingMail = "sent_at IS NULL AND failed_at IS NULL";

// Referral codes are stored in capitals, so a typed "abcd2345" is raised to "ABCD2345" before the
// lookup. Bytes outside a to z stay as they are, whatever the locale.
std::string AsciiUpper(std::string s) {
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A column name cannot be bound as a parameter, so it is spliced into the SQL; mapping the enum to
// literals keeps request text out of it. The last return serves a value outside the enum's list.
const char* RankingColumn(Ranking r) {
  switch (r) {
    case Ranking::Wins: return "wins";
    case Ranking::Goals: return "goals";
    case Ranking::Mvp: return "mvp";
  }
  return "wins";
}

// Expects id, username and goals as the first three columns. Further columns are ignored, such as
// the sort key that FriendsQuery() adds.
std::vector<UserSummary> Summaries(const SqlRows& rows) {
  std::vector<UserSummary> out;
  out.reserve(rows.size());
  for (const auto& r : rows) {
    if (!r.IsNull(0)) out.push_back({r.Int(0), r.Text(1), r.Int(2)});  // the NULL row of a session without rows
  }
  return out;
}

}  // namespace

GameStore::GameStore(Database& db, const Secrets& secrets, StoreSettings settings, std::function<I()> clock)
    : db_(db),
      secrets_(secrets),
      settings_(settings),
      clock_(std::move(clock)),
      accountChecks_(settings_.accountChecksBurst,
                     std::chrono::seconds(settings_.accountChecksBurst * settings_.accountCheckSeconds)) {}

// Stored and compared times are whole seconds from here, so an injected clock moves expiries,
// pauses and daily limits together. The wait in Login() runs on the steady clock instead.
I GameStore::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Folds A to Z and nothing else: "Ann" and "ANN" share the key "ann", while accented capitals stay
// distinct from their small letters. The result is stored in username_key and email_key, so a
// changed folding would no longer find existing rows until their keys were rewritten.
std::string GameStore::UsernameKey(const std::string& username) {
  std::string s = username;
  for (auto& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The lock lasts until the transaction ends, so this belongs inside Write(). The clause is
// appended at the very end, and PostgreSQL refuses it on a select with aggregates.
std::string GameStore::RowLocked(std::string select) const {
  // SQLite's write transaction already excludes other writers; PostgreSQL locks the rows.
  if (db_.dialect() == Dialect::Postgres) select += " FOR UPDATE";
  return select;
}

// Callers compute new balances from this result and write them back as absolute values. Without
// the lock, two payments of 50 from 100 could both read 100 and leave 50 instead of 0.
std::optional<Balances> GameStore::LockUser(SqlSession& s, I userId) {
  auto row = s.QueryOne(RowLocked("SELECT xp, diamonds FROM users WHERE id = $1"), {userId});
  if (!row) return std::nullopt;
  return Balances{row->Int(0), row->Int(1)};
}

// Must run in the transaction that changes the balances, so that both are kept or both rolled
// back. `delta` is signed, negative for a payment, and `after` is the balance including it.
void GameStore::AddLedger(SqlSession& s, I userId, const char* reason, Balances delta, Balances after) {
  s.Query(
      "INSERT INTO ledger (user_id, reason, xp_delta, diamonds_delta, xp_after, diamonds_after, created_at) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7)",
      {userId, std::string(reason), delta.xp, delta.diamonds, after.xp, after.diamonds, Now()});
}

// Checks cheaply, hashes, then checks again in the transaction, because the name may be taken
// while the hash is computed. The account and its starter character are written together, so
// neither exists without the other.
GameStore::RegisterResult GameStore::Register(const std::string& username, const std::string& password,
                                              const std::string& email, const std::string& referCode) {
  // A taken name or a wrong code costs no hash; the transaction checks both again.
  if (UsernameExists(username)) return RegisterResult::UsernameTaken;
  // An empty code means no referrer, which is stored as NULL.
  if (!referCode.empty() && !ReferCodeExists(referCode)) return RegisterResult::InvalidReferCode;
  const std::string hash = secrets_.HashPassword(password);  // slow: outside the transaction
  RegisterResult result = RegisterResult::Registered;
  try {
    db_.Write([&](SqlSession& s) {
      if (s.QueryOne("SELECT id FROM users WHERE username_key = $1", {UsernameKey(username)})) {
        result = RegisterResult::UsernameTaken;
        return;
      }
      SqlValue referrer = nullptr;
      if (!referCode.empty()) {
        auto row = s.QueryOne("SELECT id FROM users WHERE refer_code = $1", {AsciiUpper(referCode)});
        if (!row) {
          result = RegisterResult::InvalidReferCode;
          return;
        }
        referrer = row->Int(0);
      }
      std::string code;
      // Draws again while the code already belongs to someone, since a code has to lead to one
      // referrer.
      do {
        code = Secrets::RandomText(kReferCodeLength, kReferAlphabet);
      } while (s.QueryOne("SELECT id FROM users WHERE refer_code = $1", {code}));
      auto row = s.QueryOne(
          "INSERT INTO users (username, username_key, email, email_key, password_hash, refer_code, referred_by, "
          "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
          {username, UsernameKey(username), email, UsernameKey(email), hash, code, referrer, Now()});
      s.Query(
          "INSERT INTO characters (user_id, char_index, level, perks, selected_perk) VALUES ($1, $2, 1, $3, $4)",
          {row->Int(0), I{kStarterCharacter}, StarterPerks(kStarterCharacter),
           StarterSelectedPerks(kStarterCharacter)});
    });
  } catch (const DbError& e) {
    // The failed transaction is rolled back by now, so the name is looked up in a new read to
    // learn which constraint was hit.
    if (e.kind() != DbError::Kind::Constraint) throw;
    // Two registrations of one name at the same moment: the second hits the unique key.
    // Any other constraint is a fault, not a taken name.
    if (!UsernameExists(username)) throw;
    return RegisterResult::UsernameTaken;
  }
  return result;
}

// A snapshot: the name can be taken right after this returns. Register() and ChangeUsername()
// therefore check again inside their transactions.
bool GameStore::UsernameExists(const std::string& username) {
  bool found = false;
  db_.Read([&](SqlSession& s) {
    found = s.QueryOne("SELECT id FROM users WHERE username_key = $1", {UsernameKey(username)}).has_value();
  });
  return found;
}

bool GameStore::ReferCodeExists(const std::string& referCode) {
  bool found = false;
  db_.Read([&](SqlSession& s) {
    found = s.QueryOne("SELECT id FROM users WHERE refer_code = $1", {AsciiUpper(referCode)}).has_value();
  });
  return found;
}

// Claims a place for one password check before it is made. Counters belong to a pair of user and
// client address, so wrong passwords from one address do not lock the user out at another. A
// Reserved result must be followed by FinishLoginAttempt(), or the place stays taken until it
// counts as stale.
GameStore::Attempt GameStore::ReserveLoginAttempt(I userId, const std::string& clientAddress) {
  // A check that never finished (a crash) stops counting after this long.
  constexpr I kStalePendingSeconds = 60;
  Attempt result = Attempt::Reserved;
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    // Makes sure there is a row to lock: the select below locks nothing when the row is missing,
    // and its result is dereferenced without a test. An existing row keeps its counters.
    s.Query("INSERT INTO login_attempts (user_id, client_address, updated_at) VALUES ($1, $2, $3) "
            "ON CONFLICT DO NOTHING",
            {userId, clientAddress, now});
    // The row lock makes the count exact under parallel attempts (SQLite has one writer).
    auto row = s.QueryOne(RowLocked("SELECT failures, pending, pending_since, locked_until FROM login_attempts "
                                    "WHERE user_id = $1 AND client_address = $2"),
                          {userId, clientAddress});
    I failures = row->Int(0), pending = row->Int(1), pendingSince = row->Int(2), lockedUntil = row->Int(3);
    if (lockedUntil > now) {
      result = Attempt::Locked;
      return;
    }
    // A pause ends at its very second: with locked_until 1000 and now 1000 the test above fails,
    // and counting starts again from zero failures.
    if (lockedUntil != 0) failures = lockedUntil = 0;  // the pause is over
    if (pending > 0 && pendingSince < now - kStalePendingSeconds) pending = 0;
    // Running checks count as if they would fail. With a limit of 5, 3 failures and 2 running
    // checks leave no place, as both could prove wrong.
    if (failures + pending >= settings_.maxFailedLogins) {
      result = Attempt::Busy;  // checks in progress may still free the way
      return;
    }
    // The time marks the first of a group of overlapping checks; later ones joining it do not move
    // it, so staleness is measured from that first one.
    if (pending == 0) pendingSince = now;
    s.Query("UPDATE login_attempts SET failures = $3, pending = $4, pending_since = $5, locked_until = $6, "
            "updated_at = $7 WHERE user_id = $1 AND client_address = $2",
            {userId, clientAddress, failures, pending + 1, pendingSince, lockedUntil, now});
  });
  return result;
}

void GameStore::ReleaseLoginAttempt(I userId, const std::string& clientAddress) {
  db_.Write([&](SqlSession& s) {
    s.Query("UPDATE login_attempts SET pending = CASE WHEN pending > 0 THEN pending - 1 ELSE 0 END "
            "WHERE user_id = $1 AND client_address = $2",
            {userId, clientAddress});
  });
}

void GameStore::FinishLoginAttempt(I userId, const std::string& clientAddress, bool correct) {
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    if (correct) {
      s.Query("UPDATE login_attempts SET failures = 0, pending = CASE WHEN pending > 0 THEN pending - 1 ELSE 0 END, "
              "updated_at = $3, last_success_at = $3 WHERE user_id = $1 AND client_address = $2",
              {userId, clientAddress, now});
      return;
    }
    // The last allowed wrong password starts the pause at once.
    s.Query("UPDATE login_attempts SET failures = failures + 1, "
            "pending = CASE WHEN pending > 0 THEN pending - 1 ELSE 0 END, "
            "locked_until = CASE WHEN failures + 1 >= $3 THEN $4 ELSE locked_until END, updated_at = $5 "
            "WHERE user_id = $1 AND client_address = $2",
            {userId, clientAddress, I{settings_.maxFailedLogins}, now + settings_.loginLockSeconds, now});
  });
}

GameStore::LoginResult GameStore::Login(const std::string& username, const std::string& password,
                                        const std::string& clientAddress) {
  using Kind = LoginResult::Kind;
  std::optional<SqlRow> user;
  db_.Read([&](SqlSession& s) {
    user = s.QueryOne(
        "SELECT u.id, u.password_hash, u.temp_password_hash, u.temp_password_expires_at, "
        "(SELECT a.last_success_at FROM login_attempts a WHERE a.user_id = u.id AND a.client_address = $2) "
        "FROM users u WHERE u.username_key = $1",
        {UsernameKey(username), clientAddress});
  });
  if (!user) return {Kind::Wrong, 0, {}};
  const I userId = user->Int(0);
  const std::string hash = user->Text(1), tempHash = user->Text(2);
  const I tempExpires = user->Int(3);
  const bool knownAddress = !user->IsNull(4) && user->Int(4) > Now() - settings_.knownAddressSeconds;
  if (!knownAddress && !accountChecks_.Allow(std::to_string(userId))) return {Kind::Ceiling, 0, {}};

  // The attempt counts before the (slow) check, so parallel guesses count too; a correct
  // login behind checks in progress is told to come back when they may have ended.
  switch (ReserveLoginAttempt(userId, clientAddress)) {
    case Attempt::Reserved: break;
    case Attempt::Busy: return {Kind::Busy, 0, {}};
    case Attempt::Locked: return {Kind::Locked, 0, {}};
  }
  bool correct = false, temporary = false;
  try {
    correct = secrets_.VerifyPassword(hash, password);
    if (!correct && !tempHash.empty() && tempExpires > Now()) correct = temporary = secrets_.VerifyPassword(tempHash, password);
  } catch (...) {
    ReleaseLoginAttempt(userId, clientAddress);  // not a wrong password: free the place
    throw;
  }
  FinishLoginAttempt(userId, clientAddress, correct);
  if (!correct) return {Kind::Wrong, 0, {}};
  if (!knownAddress) accountChecks_.Refund(std::to_string(userId));  // the player, not a guess

  const std::string& used = temporary ? tempHash : hash;
  std::string rehash = secrets_.NeedsRehash(used) ? secrets_.HashPassword(password) : std::string();
  std::string token = Secrets::NewSessionToken();
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    if (temporary) {
      // The temporary password becomes the password; sessions made with the old one end.
      auto taken = s.QueryOne(
          "UPDATE users SET password_hash = temp_password_hash, temp_password_hash = '', temp_password_expires_at = 0 "
          "WHERE id = $1 AND temp_password_hash = $2 RETURNING id",
          {userId, tempHash});
      // Nothing when a parallel login used it a moment ago; that one ended the sessions.
      if (taken) s.Query("DELETE FROM sessions WHERE user_id = $1", {userId});
    }
    if (!rehash.empty()) s.Query("UPDATE users SET password_hash = $2 WHERE id = $1", {userId, rehash});
    s.Query("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES ($1, $2, $3)",
            {Secrets::TokenDigest(token), userId, now + settings_.sessionSeconds});
    // The new session stays; of the others the latest to expire fill the remaining places.
    const std::string digest = Secrets::TokenDigest(token);
    s.Query("DELETE FROM sessions WHERE user_id = $1 AND token_hash <> $4 AND (expires_at <= $2 OR token_hash NOT IN "
            "(SELECT token_hash FROM sessions WHERE user_id = $1 AND token_hash <> $4 "
            "ORDER BY expires_at DESC, token_hash LIMIT $3))",
            {userId, now, I{settings_.maxSessionsPerUser - 1}, digest});
  });
  return {Kind::Ok, userId, std::move(token)};
}

// Looks the token up by its digest. A session is dead at its expiry second: with expires_at 100 it
// no longer answers at 100, the same boundary that PurgeExpired() uses.
std::optional<I> GameStore::SessionUser(const std::string& token) {
  SqlRows rows = db_.ReadStatement("SELECT user_id FROM sessions WHERE token_hash = $1 AND expires_at > $2",
                                   {Secrets::TokenDigest(token), Now()});
  if (rows.empty()) return std::nullopt;
  return rows.front().Int(0);
}

bool GameStore::EndSession(const std::string& token) {
  bool ended = false;
  db_.Write([&](SqlSession& s) {
    ended = s.QueryOne("DELETE FROM sessions WHERE token_hash = $1 AND expires_at > $2 RETURNING user_id",
                       {Secrets::TokenDigest(token), Now()})
                .has_value();
  });
  return ended;
}

// Reads without a lock, so the owner is a snapshot; UpdateCharacter() matches the owner again in
// its own transaction.
std::optional<I> GameStore::CharacterOwner(I characterId) {
  std::optional<I> owner;
  db_.Read([&](SqlSession& s) {
    if (auto row = s.QueryOne("SELECT user_id FROM characters WHERE id = $1", {characterId})) owner = row->Int(0);
  });
  return owner;
}

GameStore::RecoverResult GameStore::RecoverPassword(const std::string& email) {
  const std::string key = UsernameKey(email);
  const auto tooSoon = [&](const SqlRows& rows, I now) {
    for (const auto& r : rows) {
      if (r.Int(1) > now - settings_.recoveryIntervalSeconds) return true;
    }
    return false;
  };
  SqlRows accounts;
  db_.Read([&](SqlSession& s) {
    accounts = s.Query("SELECT username, recovery_requested_at FROM users WHERE email_key = $1 ORDER BY id", {key});
  });
  if (accounts.empty()) return RecoverResult::NotRegistered;
  if (tooSoon(accounts, Now())) return RecoverResult::TooSoon;  // before paying for a hash

  // One password and one hash for every account of the address, one mail naming them all.
  const std::string password = Secrets::NewPassword(kRecoveredPasswordLength);
  const std::string hash = secrets_.HashPassword(password);
  RecoverResult result = RecoverResult::Queued;
  db_.Write([&](SqlSession& s) {
    const I now = Now();
    SqlRows rows = s.Query(
        RowLocked("SELECT username, recovery_requested_at, email FROM users WHERE email_key = $1 ORDER BY id"), {key});
    if (rows.empty()) {
      result = RecoverResult::NotRegistered;
      return;
    }
    if (tooSoon(rows, now)) {
      result = RecoverResult::TooSoon;
      return;
    }
    s.Query("UPDATE users SET temp_password_hash = $2, temp_password_expires_at = $3, recovery_requested_at = $4 "
            "WHERE email_key = $1",
            {key, hash, now + settings_.temporaryPasswordSeconds, now});
    // The typed address only finds the accounts; each mail goes where its accounts said.
    std::vector<std::pair<std::string, std::string>> mails;  // stored address, names
    for (const auto& r : rows) {
      auto it = std::find_if(mails.begin(), mails.end(), [&](const auto& m) { return m.first == r.Text(2); });
      if (it == mails.end()) it = mails.insert(mails.end(), {r.Text(2), {}});
      it->second += (it->second.empty() ? "" : ", ") + r.Text(0);
    }
    for (const auto& [to, names] : mails) {
      const std::string body =
          "Hello " + names + ",\n\nyour temporary Zorvanes password is: " + password + "\n\nIt works once, within " +
          std::to_string(settings_.temporaryPasswordSeconds / 60) +
          " minutes, and then becomes your password. Your old password keeps working; if you did not ask for this "
          "mail, ignore it.\n";
      s.Query("INSERT INTO outbox (to_address, subject, body, created_at) VALUES ($1, $2, $3, $4)",
              {to, std::string("Your temporary Zorvanes password"), body, now});
    }
  });
  if (result == RecoverResult::Queued && mailQueued_) mailQueued_();
  return result;
}

I GameStore::PurgeExpired() {
  constexpr I kLoginCountKeepSeconds = 24 * 3600;  // long past any pause
  I removed = 0;
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    removed += static_cast<I>(s.Query("DELETE FROM sessions WHERE expires_at <= $1 RETURNING user_id", {now}).size());
    // An address the account logged in from stays known for a while.
    removed += static_cast<I>(s.Query("DELETE FROM login_attempts WHERE updated_at < $1 AND pending = 0 "
                                      "AND last_success_at < $2 RETURNING user_id",
                                      {now - kLoginCountKeepSeconds, now - settings_.knownAddressSeconds})
                                  .size());
    s.Query("UPDATE users SET temp_password_hash = '', temp_password_expires_at = 0 "
            "WHERE temp_password_expires_at > 0 AND temp_password_expires_at <= $1",
            {now});
    // Mail still waiting after its password expired carries a secret for nothing.
    s.Query(std::string("UPDATE outbox SET body = '', failed_at = $1, last_error = 'expired before delivery' WHERE ") +
                kWaitingMail + " AND created_at <= $2",
            {now, now - settings_.temporaryPasswordSeconds});
  });
  return removed;
}

// Puts digest, user id and time in front as $1 to $3, so a statement's own parameters start at $4.
// Nothing comes back for an empty token alone; an expired or foreign session still yields a
// statement, which then returns no rows.
std::optional<SqlStatement> GameStore::ForSession(std::string sql, const std::string& token, I userId,
                                                 std::vector<SqlValue> params) const {
  if (token.empty()) return std::nullopt;  // no cookie: nothing to look up
  // The time is fixed when the statement is built, not when it runs, so a plan should be run soon.
  params.insert(params.begin(), {Secrets::TokenDigest(token), userId, Now()});
  return SqlStatement{std::move(sql), std::move(params)};
}

SqlRows GameStore::Run(const SqlStatement& statement) { return db_.ReadStatement(statement.sql, statement.params); }

// Every read below starts from the caller's live session ("sessions s" with $1..$3); a
// list LEFT JOINs its rows to it, so a session without rows still yields one row of NULLs.
std::optional<SqlStatement> GameStore::ProfileQuery(const std::string& token, I userId) const {
  // The user id must match the session's owner as well as the token, so a valid session cannot
  // read another player's profile.
  return ForSession(
      "SELECT u.username, u.refer_code, u.email, u.xp, u.diamonds, u.match_played, u.wins, u.goals, u.mvp, "
      "u.first_goal, u.fastest_goal, u.hattrick, u.winning_goal, u.overtime_goal "
      "FROM sessions s JOIN users u ON u.id = s.user_id "
      "WHERE s.token_hash = $1 AND s.user_id = $2 AND s.expires_at > $3",
      token, userId);
}

// Fields are filled by position: a column added to or moved in ProfileQuery() must be changed here
// too.
std::optional<UserProfile> GameStore::ProfileOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  const SqlRow& r = rows.front();
  return UserProfile{r.Text(0), r.Text(1), r.Text(2), r.Int(3),  r.Int(4),  r.Int(5),  r.Int(6),
                     r.Int(7),  r.Int(8),  r.Int(9),  r.Int(10), r.Int(11), r.Int(12), r.Int(13)};
}

std::optional<SqlStatement> GameStore::CharactersQuery(const std::string& token, I userId) const {
  return ForSession(
      "SELECT c.id, c.char_index, c.level, c.perks, c.selected_perk "
      "FROM sessions s LEFT JOIN characters c ON c.user_id = s.user_id "
      "WHERE s.token_hash = $1 AND s.user_id = $2 AND s.expires_at > $3 ORDER BY c.id",
      token, userId);
}

// Nothing means no live session, an empty list a live one without characters. The single row of
// NULLs makes that difference and is skipped here.
std::optional<std::vector<CharacterRecord>> GameStore::CharactersOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  std::vector<CharacterRecord> out;
  for (const auto& r : rows) {
    if (r.IsNull(0)) continue;
    out.push_back({r.Int(0), static_cast<int>(r.Int(1)), static_cast<int>(r.Int(2)), r.Text(3), r.Text(4)});
  }
  return out;
}

GameStore::UnlockResult GameStore::UnlockCharacter(I userId, int characterIndex, I offeredPrice) {
  using Kind = UnlockResult::Kind;
  const I price = kCharacters.at(characterIndex).unlockPrice;
  if (offeredPrice < price) return {Kind::PriceTooLow};
  UnlockResult result{Kind::Unlocked};
  db_.Write([&](SqlSession& s) {
    auto balances = LockUser(s, userId);
    if (!balances) {
      result = {Kind::NoUser};
      return;
    }
    if (auto owned = s.QueryOne("SELECT id FROM characters WHERE user_id = $1 AND char_index = $2",
                                {userId, I{characterIndex}})) {
      result = {Kind::AlreadyOwned, owned->Int(0)};
      return;
    }
    if (balances->diamonds < price) {
      result = {Kind::NotEnoughDiamonds};
      return;
    }
    if (characterIndex == kReferralCharacter &&
        s.QueryOne(std::string("SELECT COUNT(*) FROM users u JOIN users me ON u.referred_by = me.id WHERE me.id = $1 "
                               "AND ") + kCountingReferral,
                   {userId})
                ->Int(0) < kReferralsToUnlock) {
      result = {Kind::NotEnoughReferrals};
      return;
    }
    auto row = s.QueryOne(
        "INSERT INTO characters (user_id, char_index, level, perks, selected_perk) VALUES ($1, $2, 1, $3, $4) "
        "RETURNING id",
        {userId, I{characterIndex}, StarterPerks(characterIndex), StarterSelectedPerks(characterIndex)});
    result.characterId = row->Int(0);
    if (price > 0) {
      Balances after{balances->xp, balances->diamonds - price};
      s.Query("UPDATE users SET diamonds = $2 WHERE id = $1", {userId, after.diamonds});
      AddLedger(s, userId, "unlock", {0, -price}, after);
    }
  });
  return result;
}

GameStore::UpdateResult GameStore::UpdateCharacter(I ownerId, I characterId, int characterIndex, int level,
                                                   const std::string& perks, const std::string& selectedPerks) {
  UpdateResult result = UpdateResult::NotFound;
  db_.Write([&](SqlSession& s) {
    // The owner's row first, as every change of balances locks it: parallel updates of
    // two characters paid once are served one after the other.
    auto owner = s.QueryOne(RowLocked("SELECT level_credit_xp, diamond_credit FROM users WHERE id = $1"), {ownerId});
    auto stored = s.QueryOne("SELECT level, perks FROM characters WHERE id = $1 AND char_index = $2 AND user_id = $3",
                             {characterId, I{characterIndex}, ownerId});
    if (!owner || !stored) return;
    const I xpCredit = owner->Int(0), diamondCredit = owner->Int(1);
    const I levelCost = LevelUpCost(static_cast<int>(stored->Int(0)), level);
    if (levelCost > xpCredit) {
      result = UpdateResult::NotPaid;
      return;
    }
    // What the account may teach, with this character at its new level.
    std::vector<IndexLevel> roster;
    for (const auto& r : s.Query("SELECT char_index, level FROM characters WHERE user_id = $1", {ownerId})) {
      const int index = static_cast<int>(r.Int(0));
      roster.push_back({index, index == characterIndex ? level : static_cast<int>(r.Int(1))});
    }
    const PerkChange perkCost = PerkChangeCost(stored->Text(1), perks, TeachablePerks(roster));
    if (!perkCost.allowed || levelCost + perkCost.xp > xpCredit || perkCost.diamonds > diamondCredit) {
      result = UpdateResult::PerkNotPaid;
      return;
    }
    if (levelCost + perkCost.xp > 0 || perkCost.diamonds > 0) {
      s.Query("UPDATE users SET level_credit_xp = level_credit_xp - $2, diamond_credit = diamond_credit - $3 "
              "WHERE id = $1",
              {ownerId, levelCost + perkCost.xp, perkCost.diamonds});
    }
    s.Query("UPDATE characters SET level = $2, perks = $3, selected_perk = $4 WHERE id = $1",
            {characterId, I{level}, perks, selectedPerks});
    result = UpdateResult::Updated;
  });
  return result;
}

GameStore::CurrencyResult GameStore::ChangeCurrency(I userId, I xp, I diamonds, bool add) {
  using Kind = CurrencyResult::Kind;
  constexpr I kSecondsPerDay = 24 * 3600;
  const bool video = (xp == kVideoXP && diamonds == 0) || (xp == 0 && diamonds == kVideoDiamonds);
  const bool nothing = xp == 0 && diamonds == 0;
  if (add && !nothing && !video && !IsMissionReward(xp, diamonds)) return {};
  CurrencyResult result;
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    auto row = s.QueryOne(
        RowLocked("SELECT xp, diamonds, mission_claim_day, video_reward_at, video_day, videos_today FROM users "
                  "WHERE id = $1"),
        {userId});
    if (!row) return;
    const I today = now / kSecondsPerDay;  // the day of the backend clock, which is UTC
    const Balances b{row->Int(0), row->Int(1)};
    Balances after = add ? Balances{b.xp + xp, b.diamonds + diamonds} : Balances{b.xp - xp, b.diamonds - diamonds};
    if (after.xp < 0 || after.diamonds < 0 || after.xp > kMaxBalance || after.diamonds > kMaxBalance) return;
    const char* reason = add ? "add" : "sub";
    if (add && video) {
      if (now - row->Int(3) < kVideoRewardIntervalSeconds) {
        result.kind = Kind::VideoTooSoon;
        return;
      }
      const I paidToday = row->Int(4) == today ? row->Int(5) : 0;
      if (paidToday >= settings_.videosPerDay) {
        result.kind = Kind::VideoLimitReached;
        return;
      }
      s.Query("UPDATE users SET video_reward_at = $2, video_day = $3, videos_today = $4 WHERE id = $1",
              {userId, now, today, paidToday + 1});
      reason = "video";
    } else if (add && !nothing) {
      if (row->Int(2) == today) {
        result.kind = Kind::MissionClaimedToday;
        return;
      }
      s.Query("UPDATE users SET mission_claim_day = $2 WHERE id = $1", {userId, today});
      reason = "mission";
    }
    s.Query("UPDATE users SET xp = $2, diamonds = $3 WHERE id = $1", {userId, after.xp, after.diamonds});
    if (!add && (xp > 0 || diamonds > 0)) {
      s.Query("UPDATE users SET level_credit_xp = level_credit_xp + $2, diamond_credit = diamond_credit + $3 "
              "WHERE id = $1",
              {userId, xp, diamonds});
    }
    if (!nothing) AddLedger(s, userId, reason, add ? Balances{xp, diamonds} : Balances{-xp, -diamonds}, after);
    result = {Kind::Changed, after};
  });
  return result;
}

bool GameStore::CarriesDoubleXP(SqlSession& s, I userId, int character, int level) {
  auto row = s.QueryOne("SELECT perks, selected_perk FROM characters WHERE user_id = $1 AND char_index = $2",
                        {userId, I{character}});
  if (!row) return false;
  const std::string perk = std::to_string(kDoubleXPPerk);
  const std::string perks = "," + row->Text(0) + ",", selected = "," + row->Text(1) + ",";
  if (selected.find("," + perk + ",") == std::string::npos) return false;
  for (int l = level; l <= kMaxPerkLevel; ++l) {
    if (perks.find("," + perk + "-" + std::to_string(l) + ",") != std::string::npos) return true;
  }
  return false;
}

GameStore::RecordResult GameStore::RecordMatch(const VouchedMatch& m, const std::string& nonce) {
  RecordResult result = RecordResult::Recorded;
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    s.Query("DELETE FROM channel_nonces WHERE seen_at < $1", {now - kChannelNonceSeconds});
    if (s.QueryOne("SELECT 1 FROM channel_nonces WHERE nonce = $1", {nonce})) {
      result = RecordResult::NonceSeen;
      return;
    }
    s.Query("INSERT INTO channel_nonces (nonce, seen_at) VALUES ($1, $2)", {nonce, now});
    if (s.QueryOne("SELECT 1 FROM matches WHERE match_key = $1", {m.key})) {
      result = RecordResult::AlreadyRecorded;
      return;
    }
    s.Query("INSERT INTO matches (match_key, red_score, blue_score, flagged, created_at) VALUES ($1, $2, $3, $4, $5)",
            {m.key, m.redScore, m.blueScore, I{m.flagged ? 1 : 0}, now});
    for (const VouchedPlayer& p : m.players) {
      // The room server names a player by the identity it keeps for the peer: the user name,
      // or the account's number once tickets carry it.
      auto user = s.QueryOne("SELECT id FROM users WHERE username_key = $1", {UsernameKey(p.username)});
      if (!user && !p.username.empty() && p.username.size() < 19 &&
          std::all_of(p.username.begin(), p.username.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        user = s.QueryOne("SELECT id FROM users WHERE id = $1", {I{std::stoll(p.username)}});
      }
      if (!user) continue;  // a guest or a renamed player: nothing to pay
      const I id = user->Int(0);
      MatchFigures f = p.figures;
      if (f.doubleXPLevel > 0 && !CarriesDoubleXP(s, id, p.character, f.doubleXPLevel)) f.doubleXPLevel = 0;
      const Reward pay = MatchReward(f);
      s.Query("INSERT INTO match_players (match_key, user_id, wins, goals, mvp, first_goal, fastest_goal, hattrick, "
              "winning_goal, overtime_goal, xp, diamonds, flagged, created_at) "
              "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) ON CONFLICT DO NOTHING",
              {m.key, id, f.wins, f.goals, f.mvp, f.firstGoal, f.fastestGoal, f.hattrick, f.winningGoal,
               f.overtimeGoal, I{pay.xp}, I{pay.diamonds}, I{p.flagged || m.flagged ? 1 : 0}, now});
    }
  });
  return result;
}

GameStore::ClaimResult GameStore::ClaimMatch(I userId, const MatchResult& u) {
  using Kind = ClaimResult::Kind;
  ClaimResult result;
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    auto b = LockUser(s, userId);
    if (!b) return;
    auto row = s.QueryOne(
        "SELECT match_key, paid, wins, goals, mvp, xp, diamonds, first_goal, fastest_goal, hattrick, winning_goal, "
        "overtime_goal FROM match_players WHERE user_id = $1 AND created_at >= $2 ORDER BY created_at DESC, paid ASC "
        "LIMIT 1",
        {userId, now - kClaimWindowSeconds});
    if (!row) {
      result.kind = Kind::NoMatch;
      return;
    }
    if (row->Int(1) != 0) {
      result.kind = Kind::AlreadyPaid;
      return;
    }
    // In the order of the upload's query.
    const std::pair<const char*, std::pair<I, I>> fields[] = {
        {"Wins", {u.wins, row->Int(2)}},          {"Goals", {u.goals, row->Int(3)}},
        {"MVP", {u.mvp, row->Int(4)}},            {"XP", {u.xp, row->Int(5)}},
        {"Diamonds", {u.diamonds, row->Int(6)}},  {"FirstGoal", {u.firstGoal, row->Int(7)}},
        {"FastestGoal", {u.fastestGoal, row->Int(8)}}, {"Hattrick", {u.hattrick, row->Int(9)}},
        {"WinningGoal", {u.winningGoal, row->Int(10)}}, {"OvertimeGoal", {u.overtimeGoal, row->Int(11)}},
    };
    for (const auto& [name, values] : fields) {
      if (values.first != values.second) {
        result = {Kind::Differs, name};
        return;
      }
    }
    Balances after{b->xp + u.xp, b->diamonds + u.diamonds};
    if (after.xp > kMaxBalance || after.diamonds > kMaxBalance) return;
    // Statistics stop at the client's 32-bit range instead of refusing the match.
    static const std::string sql = [] {
      const char* columns[] = {"match_played", "wins", "goals", "mvp", "first_goal", "fastest_goal",
                               "hattrick", "winning_goal", "overtime_goal"};
      std::string q = "UPDATE users SET xp = $2, diamonds = $3";
      int param = 4;
      for (const char* c : columns) {
        const std::string p = "$" + std::to_string(param++), col(c);
        q += ", " + col + " = CASE WHEN " + col + " > $13 - " + p + " THEN $13 ELSE " + col + " + " + p + " END";
      }
      return q + " WHERE id = $1";
    }();
    s.Query(sql, {userId, after.xp, after.diamonds, I{1}, u.wins, u.goals, u.mvp, u.firstGoal, u.fastestGoal,
                  u.hattrick, u.winningGoal, u.overtimeGoal, kMaxBalance});
    s.Query("UPDATE match_players SET paid = 1 WHERE match_key = $1 AND user_id = $2", {row->Text(0), userId});
    AddLedger(s, userId, "match", {u.xp, u.diamonds}, after);
    result.kind = Kind::Paid;
  });
  return result;
}

// Equal scores are ordered by id, which keeps the board stable between calls and in step with
// PlaceQuery().
std::vector<LeaderRow> GameStore::Leaderboard(Ranking by, int limit) {
  // The column comes from the fixed list above, never from the request.
  const std::string sql = std::string("SELECT id, username, match_played, goals, mvp, wins FROM users ORDER BY ") +
                          RankingColumn(by) + " DESC, id ASC LIMIT $1";
  std::vector<LeaderRow> out;
  db_.Read([&](SqlSession& s) {
    for (const auto& r : s.Query(sql, {I{limit}})) {
      out.push_back({r.Int(0), r.Text(1), r.Int(2), r.Int(3), r.Int(4), r.Int(5)});
    }
  });
  return out;
}

std::optional<SqlStatement> GameStore::PlaceQuery(const std::string& token, I userId, Ranking by) const {
  // The column comes from the fixed list above, never from the request.
  const std::string col = RankingColumn(by);
  // Counts the players ahead and adds 1. With scores 9, 7, 7 for ids 1, 2, 3, player 3 has id 1
  // ahead by score and id 2 by the tie rule, so the place is 3.
  return ForSession("SELECT (SELECT COUNT(*) FROM users o WHERE o." + col + " > u." + col + " OR (o." + col +
                        " = u." + col + " AND o.id < u.id)) + 1 "
                        "FROM sessions s JOIN users u ON u.id = s.user_id "
                        "WHERE s.token_hash = $1 AND s.user_id = $2 AND s.expires_at > $3",
                    token, userId);
}

std::optional<I> GameStore::PlaceOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  return rows.front().Int(0);
}

std::optional<SqlStatement> GameStore::SearchQuery(const std::string& token, I userId, const std::string& text,
                                                  int limit) const {
  // Substring match on the folded name; the search text's own % and _ match literally.
  std::string pattern = "%";
  // The backslash is escaped too, as it is the escape character of the LIKE. Searching "a_b" gives
  // the pattern %a\_b%, which does not match "axb".
  for (char c : UsernameKey(text)) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  // The name condition stands in the join and not in WHERE. In WHERE it would drop the row of
  // NULLs, and a search without matches would look like a dead session.
  return ForSession(
      "SELECT u.id, u.username, u.goals FROM sessions s "
      "LEFT JOIN users u ON u.username_key LIKE $4 ESCAPE '\\' AND u.id <> s.user_id "
      "WHERE s.token_hash = $1 AND s.user_id = $2 AND s.expires_at > $3 ORDER BY u.username_key, u.id LIMIT $5",
      token, userId, {pattern, I{limit}});
}

// Passes on the difference between no rows, a dead session, and a row of NULLs, which becomes an
// empty list.
std::optional<std::vector<UserSummary>> GameStore::SummariesOf(const SqlRows& rows) {
  if (rows.empty()) return std::nullopt;
  return Summaries(rows);
}

GameStore::FriendRequestResult GameStore::SendFriendRequest(I userId, const std::string& friendName) {
  FriendRequestResult result = FriendRequestResult::Sent;
  try {
    db_.Write([&](SqlSession& s) {
      auto other = s.QueryOne("SELECT id FROM users WHERE username_key = $1", {UsernameKey(friendName)});
      if (!other) {
        result = FriendRequestResult::NoSuchUser;
        return;
      }
      const I friendId = other->Int(0);
      if (friendId == userId) {
        result = FriendRequestResult::Self;
        return;
      }
      // Two players asking each other at once: the second waits and sees the first request.
      if (db_.dialect() == Dialect::Postgres) {
        s.Query("SELECT id FROM users WHERE id IN ($1, $2) ORDER BY id FOR UPDATE", {userId, friendId});
      }
      if (s.QueryOne("SELECT user_id FROM friendships WHERE user_id = $1 AND friend_id = $2", {userId, friendId})) {
        result = FriendRequestResult::AlreadySent;
        return;
      }
      // The other player already asked: asking back makes the friendship.
      if (s.QueryOne("DELETE FROM friend_requests WHERE from_id = $2 AND to_id = $1 RETURNING from_id",
                     {userId, friendId})) {
        s.Query("INSERT INTO friendships (user_id, friend_id, created_at) VALUES ($1, $2, $3), ($2, $1, $3) "
                "ON CONFLICT DO NOTHING",
                {userId, friendId, Now()});
        return;
      }
      // Bounded both ways: no one fills another player's list, nor sends without end.
      const I max = settings_.maxPendingFriendRequests;
      if (s.QueryOne("SELECT COUNT(*) FROM friend_requests WHERE from_id = $1", {userId})->Int(0) >= max ||
          s.QueryOne("SELECT COUNT(*) FROM friend_requests WHERE to_id = $1", {friendId})->Int(0) >= max) {
        result = FriendRequestResult::TooMany;
        return;
      }
      if (!s.QueryOne("INSERT INTO friend_requests (from_id, to_id, created_at) VALUES ($1, $2, $3) "
                      "ON CONFLICT DO NOTHING RETURNING from_id",
                      {userId, friendId, Now()})) {
        result = FriendRequestResult::AlreadySent;
      }
    });
  } catch (const DbError& e) {
    if (e.kind() != DbError::Kind::Constraint) throw;
    return FriendRequestResult::AlreadySent;
  }
  return result;
}

// Turns a request from friendId to userId into a friendship. The direction matters: the sender of
// a request cannot accept it.
bool GameStore::AcceptFriendRequest(I userId, I friendId) {
  bool ok = false;
  db_.Write([&](SqlSession& s) {
    // The delete is also the check: of two parallel accepts one gets the row and the other finds
    // nothing and returns false.
    if (!s.QueryOne("DELETE FROM friend_requests WHERE from_id = $2 AND to_id = $1 RETURNING from_id",
                    {userId, friendId})) {
      return;
    }
    // Removes a request in the opposite direction too, so the new friends do not stay in each
    // other's pending list.
    s.Query("DELETE FROM friend_requests WHERE from_id = $1 AND to_id = $2", {userId, friendId});
    s.Query("INSERT INTO friendships (user_id, friend_id, created_at) VALUES ($1, $2, $3), ($2, $1, $3) "
            "ON CONFLICT DO NOTHING",
            {userId, friendId, Now()});
    ok = true;
  });
  return ok;
}

// Deletes the request friendId sent to userId and leaves one in the other direction alone. False
// means there was none.
bool GameStore::RejectFriendRequest(I userId, I friendId) {
  bool ok = false;
  db_.Write([&](SqlSession& s) {
    ok = s.QueryOne("DELETE FROM friend_requests WHERE from_id = $2 AND to_id = $1 RETURNING from_id",
                    {userId, friendId})
             .has_value();
  });
  return ok;
}

// The players whose ids `idColumn` lists, as "u". PostgreSQL would rather hash a small
// users table whole than look up a handful of ids; the LIMIT keeps it to one primary-key
// lookup per id.
std::string GameStore::PlayersById(const char* idColumn) const {
  // "ON true" keeps the session's row when the subselect finds nobody, which the row of NULLs
  // depends on. Callers use the alias u and append WHERE directly, hence the trailing space.
  if (db_.dialect() == Dialect::Postgres) {
    return std::string("LEFT JOIN LATERAL (SELECT id, username, goals, username_key FROM users WHERE id = ") +
           idColumn + " LIMIT 1) u ON true ";
  }
  return std::string("LEFT JOIN users u ON u.id = ") + idColumn + " ";
}

// Unordered: a sort of a few rows costs PostgreSQL a good part of the read, FriendsOf()
// almost nothing.
std::optional<SqlStatement> GameStore::FriendsQuery(const std::string& token, I userId) const {
  // username_key is fetched as the fourth column just for the sort in FriendsOf().
  return ForSession(
      "SELECT u.id, u.username, u.goals, u.username_key FROM sessions s "
      "LEFT JOIN friendships f ON f.user_id = s.user_id " +
          PlayersById("f.friend_id") + "WHERE s.token_hash = $1 AND s.user_id = $2 AND s.expires_at > $3",
      token, userId);
}

// Takes the rows by value, since sorting changes their order.
std::optional<std::vector<UserSummary>> GameStore::FriendsOf(SqlRows rows) {
  // By the folded name's bytes, as SQLite and a C-collated PostgreSQL order it.
  std::sort(rows.begin(), rows.end(), [](const SqlRow& a, const SqlRow& b) {
    // Rows of NULLs go last. Two of them compare as equal, with false both ways, as std::sort
    // requires a consistent order.
    if (a.IsNull(0) || b.IsNull(0)) return !a.IsNull(0) && b.IsNull(0);
    const std::string ka = a.Text(3), kb = b.Text(3);
    return ka != kb ? ka < kb : a.Int(0) < b.Int(0);
  });
  return SummariesOf(rows);
}

// Joins on to_id, so it lists incoming requests; u is the player who asked. The id settles
// requests made in the same second.
std::optional<SqlStatement> GameStore::PendingQuery(const std::string& token, I userId) const {
  return ForSession(
      "SELECT u.id, u.username, u.goals FROM sessions s LEFT JOIN friend_requests r ON r.to_id = s.user_id " +
          PlayersById("r.from_id") +
          "WHERE s.token_hash = $1 AND s.user_id = $2 AND s.expires_at > $3 ORDER BY r.created_at, u.id",
      token, userId);
}

// Renames and takes the price in one update under the user's lock, so a name is not changed
// without payment or paid for without the change.
GameStore::RenameResult GameStore::ChangeUsername(I userId, const std::string& username) {
  RenameResult result = RenameResult::Renamed;
  try {
    db_.Write([&](SqlSession& s) {
      auto b = LockUser(s, userId);
      if (!b) {
        result = RenameResult::NoUser;
        return;
      }
      // Leaving out the user's own row allows a change of case: "ann" to "Ann" keeps the key "ann"
      // and would otherwise collide with itself.
      if (s.QueryOne("SELECT id FROM users WHERE username_key = $1 AND id <> $2", {UsernameKey(username), userId})) {
        result = RenameResult::Taken;
        return;
      }
      if (b->diamonds < kUsernameChangeCost) {
        result = RenameResult::NotEnoughDiamonds;
        return;
      }
      Balances after{b->xp, b->diamonds - kUsernameChangeCost};
      s.Query("UPDATE users SET username = $2, username_key = $3, diamonds = $4 WHERE id = $1",
              {userId, username, UsernameKey(username), after.diamonds});
      AddLedger(s, userId, "rename", {0, -I{kUsernameChangeCost}}, after);
    });
  } catch (const DbError& e) {
    // The payment was rolled back with the rename, so this read looks at committed data to see
    // whether another player now holds the name.
    if (e.kind() != DbError::Kind::Constraint) throw;
    // Only the unique name makes a constraint error a taken name.
    bool taken = false;
    db_.Read([&](SqlSession& s) {
      taken = s.QueryOne("SELECT id FROM users WHERE username_key = $1 AND id <> $2", {UsernameKey(username), userId})
                  .has_value();
    });
    if (!taken) throw;
    return RenameResult::Taken;
  }
  return result;
}

bool GameStore::StoreFeedback(I userId, const std::string& mail, const std::string& message) {
  bool stored = false;
  const I now = Now();
  db_.Write([&](SqlSession& s) {
    // The player's row lock orders two messages of one player on PostgreSQL.
    if (!LockUser(s, userId)) return;
    if (s.QueryOne("SELECT COUNT(*) FROM feedback WHERE user_id = $1 AND created_at > $2", {userId, now - 3600})
            ->Int(0) >= settings_.feedbackPerHour) {
      return;
    }
    s.Query("INSERT INTO feedback (user_id, mail, message, created_at) VALUES ($1, $2, $3, $4)",
            {userId, mail, message, now});
    stored = true;
  });
  return stored;
}

std::vector<std::string> GameStore::Referrals(const std::string& referCode) {
  std::vector<std::string> out;
  db_.Read([&](SqlSession& s) {
    for (const auto& r : s.Query(
             std::string("SELECT u.username FROM users u JOIN users me ON u.referred_by = me.id WHERE me.refer_code = "
                         "$1 AND ") + kCountingReferral + " ORDER BY u.id",
             {AsciiUpper(referCode)})) {
      out.push_back(r.Text(0));
    }
  });
  return out;
}

// Lists waiting mail without claiming it and whatever its next attempt time, so mail that another
// sender has claimed appears as well. ClaimDueMail() is the way to take one for sending.
std::vector<MailItem> GameStore::UnsentMail(int limit) {
  std::vector<MailItem> out;
  db_.Read([&](SqlSession& s) {
    for (const auto& r : s.Query(std::string("SELECT id, to_address, subject, body, created_at, attempts FROM outbox "
                                             "WHERE ") +
                                     kWaitingMail + " ORDER BY id LIMIT $1",
                                 {I{limit}})) {
      out.push_back({r.Int(0), r.Text(1), r.Text(2), r.Text(3), r.Int(4), r.Int(5)});
    }
  });
  return out;
}

// MIN over no rows still returns one row, holding NULL, so the NULL test is what detects an empty
// queue. The time may lie in the past, which means mail is due now.
std::optional<I> GameStore::NextMailDue() {
  std::optional<I> due;
  db_.Read([&](SqlSession& s) {
    auto r = s.QueryOne(std::string("SELECT MIN(next_attempt_at) FROM outbox WHERE ") + kWaitingMail);
    if (r && !r->IsNull(0)) due = r->Int(0);
  });
  return due;
}

// Claims a mail by moving its next attempt forward instead of marking it taken. With a lease of 60
// at 1000 it is due again at 1060, so a sender that dies loses no mail. Sending must end within
// the lease, or another sender may deliver it twice.
std::optional<MailItem> GameStore::ClaimDueMail(I leaseSeconds) {
  std::optional<MailItem> out;
  const I now = Now();
  std::string sql = std::string("SELECT id, to_address, subject, body, created_at, attempts FROM outbox WHERE ") +
                    kWaitingMail + " AND next_attempt_at <= $1 ORDER BY id LIMIT 1";
  // Lets parallel senders pass over a row that is being claimed and take the next one instead of
  // waiting.
  if (db_.dialect() == Dialect::Postgres) sql += " FOR UPDATE SKIP LOCKED";
  db_.Write([&](SqlSession& s) {
    auto r = s.QueryOne(sql, {now});
    if (!r) return;
    s.Query("UPDATE outbox SET next_attempt_at = $2 WHERE id = $1", {r->Int(0), now + leaseSeconds});
    out = MailItem{r->Int(0), r->Text(1), r->Text(2), r->Text(3), r->Int(4), r->Int(5)};
  });
  return out;
}

// Setting sent_at takes the row out of the waiting mail, so the lease from ClaimDueMail() no
// longer matters.
void GameStore::MarkMailSent(I id) {
  // The body holds a password: it is not kept once the mail has left.
  db_.Write([&](SqlSession& s) {
    s.Query("UPDATE outbox SET sent_at = $2, body = '', last_error = '' WHERE id = $1", {id, Now()});
  });
}

// Keeps the body, which the next attempt needs, and replaces the lease with retryAt. The attempt
// is counted here and not when the mail is claimed, so a sender that died adds none.
void GameStore::DeferMail(I id, I retryAt, const std::string& reason) {
  db_.Write([&](SqlSession& s) {
    s.Query("UPDATE outbox SET attempts = attempts + 1, next_attempt_at = $2, last_error = $3 WHERE id = $1",
            {id, retryAt, reason});
  });
}

// Final: failed_at removes the mail from the queue, and the body with its password is blanked as
// it is after sending.
void GameStore::MarkMailFailed(I id, const std::string& reason) {
  db_.Write([&](SqlSession& s) {
    s.Query("UPDATE outbox SET attempts = attempts + 1, failed_at = $2, body = '', last_error = $3 WHERE id = $1",
            {id, Now(), reason});
  });
}

I GameStore::LedgerRows(I userId) {
  I n = 0;
  db_.Read([&](SqlSession& s) { n = s.QueryOne("SELECT COUNT(*) FROM ledger WHERE user_id = $1", {userId})->Int(0); });
  return n;
}

}  // namespace zv::web
