#pragma once
// Everything the endpoints do to the stored game data, on any Database. Every change
// of currency or statistics runs in one transaction with a ledger row.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "web/core/catalogue.h"
#include "web/core/database.h"
#include "web/core/rate_limiter.h"
#include "web/core/secrets.h"

namespace zv::web {

struct Balances {
  std::int64_t xp = 0;
  std::int64_t diamonds = 0;
};

struct UserProfile {
  std::string username, referCode, email;
  std::int64_t xp, diamonds, matchPlayed, wins, goals, mvp, firstGoal, fastestGoal, hattrick, winningGoal,
      overtimeGoal;
};

struct CharacterRecord {
  std::int64_t id;
  int index;
  int level;
  std::string perks;
  std::string selectedPerks;
};

struct UserSummary {
  std::int64_t id;
  std::string username;
  std::int64_t goals;
};

struct LeaderRow {
  std::int64_t id;
  std::string username;
  std::int64_t matchPlayed, goals, mvp, wins;
};

struct MatchResult {
  std::int64_t wins, goals, mvp, xp, diamonds, firstGoal, fastestGoal, hattrick, winningGoal, overtimeGoal;
};

// A match as a room server recorded it: the humans' vouched figures, by user name.
struct VouchedPlayer {
  std::string username;
  MatchFigures figures;
  int character = -1;  // the character played, for the DoubleXP check
  bool flagged = false;  // the clients disagreed on this player's figures
};
struct VouchedMatch {
  std::string key;  // the room server's id of the match
  std::int64_t redScore = 0, blueScore = 0;
  bool flagged = false;
  std::vector<VouchedPlayer> players;
};

struct MailItem {
  std::int64_t id;
  std::string to, subject, body;
  std::int64_t createdAt = 0;
  std::int64_t attempts = 0;  // temporary failures so far
};

enum class Ranking { Wins, Goals, Mvp };

struct StoreSettings {
  int maxFailedLogins = 5;          // wrong passwords in a row (per client address) before a pause
  std::int64_t loginLockSeconds = 60;  // long enough to stop guessing, short enough for a typo-prone player
  std::int64_t sessionSeconds = 30LL * 24 * 3600;  // a phone stays logged in for a month
  // A player has a phone, a tablet and a few reinstalls; older sessions beyond this end.
  int maxSessionsPerUser = 20;
  std::int64_t temporaryPasswordSeconds = 30 * 60;  // time to open the mail and log in
  // One recovery mail per address in this time: enough for a lost mail, useless for flooding.
  std::int64_t recoveryIntervalSeconds = 5 * 60;
  // Password checks of one account from addresses it never logged in from, across all of
  // them: a burst for a player trying a few old passwords, then one a minute, so that a
  // guesser with many addresses gets no further than with one. Logins from an address the
  // account logged in from before are not counted.
  int accountChecksBurst = 10;
  std::int64_t accountCheckSeconds = 60;
  // An address stays known to an account this long after its last login there.
  std::int64_t knownAddressSeconds = 90LL * 24 * 3600;
  // Feedback messages per player in an hour.
  int feedbackPerHour = 10;
  // Friend requests waiting, per sender and per receiver.
  int maxPendingFriendRequests = 100;
  // Rewarded videos paid per player and server day.
  std::int64_t videosPerDay = 20;
};

class GameStore {
 public:
  GameStore(Database& db, const Secrets& secrets, StoreSettings settings = {},
            std::function<std::int64_t()> clock = {});

  enum class RegisterResult { Registered, UsernameTaken, InvalidReferCode };
  RegisterResult Register(const std::string& username, const std::string& password, const std::string& email,
                          const std::string& referCode);
  bool UsernameExists(const std::string& username);
  bool ReferCodeExists(const std::string& referCode);

  struct LoginResult {
    // Busy: checks of this account from this address are in progress and may free the way;
    // ask again in a moment. Ceiling: the account's checks from unknown addresses ran out.
    enum class Kind { Ok, Wrong, Locked, Busy, Ceiling } kind;
    std::int64_t userId = 0;
    std::string token;
  };
  // Wrong passwords count per account and client address, so a guesser elsewhere cannot
  // lock a player out; a check in progress counts too, so parallel guesses get no more.
  LoginResult Login(const std::string& username, const std::string& password, const std::string& clientAddress);
  std::optional<std::int64_t> SessionUser(const std::string& token);
  // Ends the session of `token`; false when it was not a live session.
  bool EndSession(const std::string& token);
  std::optional<std::int64_t> CharacterOwner(std::int64_t characterId);

  // Gives every account with this address one temporary password (hashed once; valid for
  // a while, replacing the password when used) and queues one mail to each address as the
  // accounts stored it, never as typed. The old password stays.
  enum class RecoverResult { Queued, NotRegistered, TooSoon };
  RecoverResult RecoverPassword(const std::string& email);
  // Ends expired sessions, temporary passwords and stale login counts; returns rows removed.
  std::int64_t PurgeExpired();

  // Reads for a request acting as `userId` with session `token`, each one statement and
  // the parse of its rows, so that the server may run the statement on its event loop.
  // The session check is part of the statement: a revoked or expired session is refused by
  // the very query that would read the data. No statement when there is no token; no
  // result from the parse when `token` is not a live session of `userId`.
  std::optional<SqlStatement> ProfileQuery(const std::string& token, std::int64_t userId) const;
  std::optional<SqlStatement> CharactersQuery(const std::string& token, std::int64_t userId) const;
  std::optional<SqlStatement> FriendsQuery(const std::string& token, std::int64_t userId) const;
  std::optional<SqlStatement> PendingQuery(const std::string& token, std::int64_t userId) const;
  std::optional<SqlStatement> SearchQuery(const std::string& token, std::int64_t userId, const std::string& text,
                                          int limit) const;
  std::optional<SqlStatement> PlaceQuery(const std::string& token, std::int64_t userId, Ranking by) const;
  static std::optional<UserProfile> ProfileOf(const SqlRows& rows);
  static std::optional<std::vector<CharacterRecord>> CharactersOf(const SqlRows& rows);
  static std::optional<std::vector<UserSummary>> SummariesOf(const SqlRows& rows);
  // The rows of FriendsQuery, in the order of the names.
  static std::optional<std::vector<UserSummary>> FriendsOf(SqlRows rows);
  static std::optional<std::int64_t> PlaceOf(const SqlRows& rows);
  // Runs one read statement here and now.
  SqlRows Run(const SqlStatement& statement);

  struct UnlockResult {
    enum class Kind { Unlocked, AlreadyOwned, PriceTooLow, NotEnoughDiamonds, NotEnoughReferrals, NoUser } kind;
    std::int64_t characterId = 0;
  };
  UnlockResult UnlockCharacter(std::int64_t userId, int characterIndex, std::int64_t offeredPrice);
  // A level or perk rise is paid from the experience the owner subtracted through
  // ChangeCurrency and has not spent yet, a learned perk from the diamonds likewise, at
  // the server's prices; a perk the account cannot teach is never paid for.
  enum class UpdateResult { Updated, NotFound, NotPaid, PerkNotPaid };
  UpdateResult UpdateCharacter(std::int64_t ownerId, std::int64_t characterId, int characterIndex, int level,
                               const std::string& perks, const std::string& selectedPerks);

  // A subtraction pays for what the client changes next (levels, perks). An addition is a
  // reward and must be one: a video's pay, at most once per video length, or a daily
  // mission's, at most once per server day; videos at most `videosPerDay` a day.
  struct CurrencyResult {
    // Refused: no such user, below zero, past the client's 32-bit range, or not a reward.
    enum class Kind { Changed, Refused, MissionClaimedToday, VideoTooSoon, VideoLimitReached } kind = Kind::Refused;
    Balances balances;
  };
  CurrencyResult ChangeCurrency(std::int64_t userId, std::int64_t xp, std::int64_t diamonds, bool add);
  // A room server's record, once per match key and once per nonce. A DoubleXP bonus is kept
  // only when the player's character carries the perk at that level, equipped.
  enum class RecordResult { Recorded, AlreadyRecorded, NonceSeen };
  RecordResult RecordMatch(const VouchedMatch& match, const std::string& nonce);
  // Pays the player's latest recorded match of the last hours, once, when the upload equals
  // the record; `field` names the first upload value that differs. An older match left
  // unpaid is not paid once a newer one is recorded.
  struct ClaimResult {
    enum class Kind { Paid, NoMatch, AlreadyPaid, Differs, Refused } kind = Kind::Refused;
    std::string field;
  };
  ClaimResult ClaimMatch(std::int64_t userId, const MatchResult& upload);

  std::vector<LeaderRow> Leaderboard(Ranking by, int limit);

  enum class FriendRequestResult { Sent, AlreadySent, NoSuchUser, Self, TooMany };
  FriendRequestResult SendFriendRequest(std::int64_t userId, const std::string& friendName);
  bool AcceptFriendRequest(std::int64_t userId, std::int64_t friendId);
  bool RejectFriendRequest(std::int64_t userId, std::int64_t friendId);

  enum class RenameResult { Renamed, Taken, NotEnoughDiamonds, NoUser };
  RenameResult ChangeUsername(std::int64_t userId, const std::string& username);
  // False when the player sent feedbackPerHour messages in the last hour.
  bool StoreFeedback(std::int64_t userId, const std::string& mail, const std::string& message);
  std::vector<std::string> Referrals(const std::string& referCode);

  // Mail waiting for delivery (neither sent nor refused), oldest first.
  std::vector<MailItem> UnsentMail(int limit);
  // The earliest time a waiting mail is due, if any waits.
  std::optional<std::int64_t> NextMailDue();
  // Takes the oldest due mail and holds it for `leaseSeconds`, so that another server on
  // the same database (or this one after a crash) leaves it alone meanwhile.
  std::optional<MailItem> ClaimDueMail(std::int64_t leaseSeconds);
  void MarkMailSent(std::int64_t id);
  // A temporary failure: the mail is due again at `retryAt`.
  void DeferMail(std::int64_t id, std::int64_t retryAt, const std::string& reason);
  // Refused for good; like a sent mail it loses its body, which holds a password.
  void MarkMailFailed(std::int64_t id, const std::string& reason);
  // Called after a mail is queued (from a request thread). Set before serving.
  void SetMailQueuedListener(std::function<void()> listener) { mailQueued_ = std::move(listener); }

  // Ledger and balances, for checks and tools.
  std::int64_t LedgerRows(std::int64_t userId);

  static std::string UsernameKey(const std::string& username);
  std::int64_t Now() const;  // Unix seconds, or the injected clock

 private:
  // `sql` with the session parameters $1 (token digest), $2 (user id), $3 (now) followed
  // by `params`; nothing without a token.
  std::optional<SqlStatement> ForSession(std::string sql, const std::string& token, std::int64_t userId,
                                         std::vector<SqlValue> params = {}) const;
  std::string PlayersById(const char* idColumn) const;
  // `select` with a lock on the rows it reads, in this store's dialect.
  std::string RowLocked(std::string select) const;
  std::optional<Balances> LockUser(SqlSession& s, std::int64_t userId);
  enum class Attempt { Reserved, Busy, Locked };
  Attempt ReserveLoginAttempt(std::int64_t userId, const std::string& clientAddress);
  void FinishLoginAttempt(std::int64_t userId, const std::string& clientAddress, bool correct);
  void ReleaseLoginAttempt(std::int64_t userId, const std::string& clientAddress);
  void AddLedger(SqlSession& s, std::int64_t userId, const char* reason, Balances delta, Balances after);
  bool CarriesDoubleXP(SqlSession& s, std::int64_t userId, int character, int level);

  Database& db_;
  const Secrets& secrets_;
  StoreSettings settings_;
  std::function<std::int64_t()> clock_;
  std::function<void()> mailQueued_;
  RateLimiter accountChecks_;  // by user id, for checks from unknown addresses
};

}  // namespace zv::web
