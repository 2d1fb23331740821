#include "web/core/schema.h"

#include <string>
#include <vector>

namespace zv::web {
namespace {

// Each migration is a list of statements; %ID% and %INT% stand for the dialect's
// identity column and 64-bit integer type.
const std::vector<std::vector<std::string>>& Migrations() {
  static const std::vector<std::vector<std::string>> kMigrations = {
      {
          R"(CREATE TABLE users (
            id %ID%,
            username TEXT NOT NULL,
            username_key TEXT NOT NULL UNIQUE,
            email TEXT NOT NULL,
            email_key TEXT NOT NULL,
            password_hash TEXT NOT NULL,
            refer_code TEXT NOT NULL UNIQUE,
            referred_by %INT% REFERENCES users(id),
            xp %INT% NOT NULL DEFAULT 0 CHECK (xp >= 0),
            diamonds %INT% NOT NULL DEFAULT 0 CHECK (diamonds >= 0),
            match_played %INT% NOT NULL DEFAULT 0,
            wins %INT% NOT NULL DEFAULT 0,
            goals %INT% NOT NULL DEFAULT 0,
            mvp %INT% NOT NULL DEFAULT 0,
            first_goal %INT% NOT NULL DEFAULT 0,
            fastest_goal %INT% NOT NULL DEFAULT 0,
            hattrick %INT% NOT NULL DEFAULT 0,
            winning_goal %INT% NOT NULL DEFAULT 0,
            overtime_goal %INT% NOT NULL DEFAULT 0,
            failed_logins %INT% NOT NULL DEFAULT 0,
            locked_until %INT% NOT NULL DEFAULT 0,
            created_at %INT% NOT NULL))",
          "CREATE INDEX users_email ON users(email_key)",
          "CREATE INDEX users_wins ON users(wins DESC, id)",
          "CREATE INDEX users_goals ON users(goals DESC, id)",
          "CREATE INDEX users_mvp ON users(mvp DESC, id)",
          "CREATE INDEX users_referred_by ON users(referred_by)",
          R"(CREATE TABLE characters (
            id %ID%,
            user_id %INT% NOT NULL REFERENCES users(id),
            char_index %INT% NOT NULL,
            level %INT% NOT NULL,
            perks TEXT NOT NULL,
            selected_perk TEXT NOT NULL,
            UNIQUE (user_id, char_index)))",
          R"(CREATE TABLE sessions (
            token_hash TEXT PRIMARY KEY,
            user_id %INT% NOT NULL REFERENCES users(id),
            expires_at %INT% NOT NULL))",
          "CREATE INDEX sessions_user ON sessions(user_id)",
          R"(CREATE TABLE friend_requests (
            from_id %INT% NOT NULL REFERENCES users(id),
            to_id %INT% NOT NULL REFERENCES users(id),
            created_at %INT% NOT NULL,
            PRIMARY KEY (from_id, to_id)))",
          "CREATE INDEX friend_requests_to ON friend_requests(to_id)",
          R"(CREATE TABLE friendships (
            user_id %INT% NOT NULL REFERENCES users(id),
            friend_id %INT% NOT NULL REFERENCES users(id),
            created_at %INT% NOT NULL,
            PRIMARY KEY (user_id, friend_id)))",
          R"(CREATE TABLE ledger (
            id %ID%,
            user_id %INT% NOT NULL REFERENCES users(id),
            reason TEXT NOT NULL,
            xp_delta %INT% NOT NULL,
            diamonds_delta %INT% NOT NULL,
            xp_after %INT% NOT NULL,
            diamonds_after %INT% NOT NULL,
            created_at %INT% NOT NULL))",
          "CREATE INDEX ledger_user ON ledger(user_id, id)",
          R"(CREATE TABLE feedback (
            id %ID%,
            user_id %INT% NOT NULL REFERENCES users(id),
            mail TEXT NOT NULL,
            message TEXT NOT NULL,
            created_at %INT% NOT NULL))",
          R"(CREATE TABLE outbox (
            id %ID%,
            to_address TEXT NOT NULL,
            subject TEXT NOT NULL,
            body TEXT NOT NULL,
            created_at %INT% NOT NULL,
            sent_at %INT%))",
      },
      {
          // Delivery state: a mail waits for next_attempt_at after a temporary failure
          // and stops at failed_at after a refusal.
          "ALTER TABLE outbox ADD COLUMN attempts %INT% NOT NULL DEFAULT 0",
          "ALTER TABLE outbox ADD COLUMN next_attempt_at %INT% NOT NULL DEFAULT 0",
          "ALTER TABLE outbox ADD COLUMN failed_at %INT%",
          "ALTER TABLE outbox ADD COLUMN last_error TEXT NOT NULL DEFAULT ''",
          "CREATE INDEX outbox_pending ON outbox(next_attempt_at) WHERE sent_at IS NULL AND failed_at IS NULL",
      },
      {
          // Recovery mails a temporary password (only its hash is kept) beside the old one.
          "ALTER TABLE users ADD COLUMN temp_password_hash TEXT NOT NULL DEFAULT ''",
          "ALTER TABLE users ADD COLUMN temp_password_expires_at %INT% NOT NULL DEFAULT 0",
          "ALTER TABLE users ADD COLUMN recovery_requested_at %INT% NOT NULL DEFAULT 0",
          // Mail queued by the earlier recovery held a password in clear.
          "UPDATE outbox SET body = '', failed_at = created_at, last_error = 'withdrawn: held a password in clear' "
          "WHERE sent_at IS NULL AND failed_at IS NULL",
          // Failed logins per account and client address; `pending` counts checks in progress.
          R"(CREATE TABLE login_attempts (
            user_id %INT% NOT NULL REFERENCES users(id),
            client_address TEXT NOT NULL,
            failures %INT% NOT NULL DEFAULT 0,
            pending %INT% NOT NULL DEFAULT 0,
            pending_since %INT% NOT NULL DEFAULT 0,
            locked_until %INT% NOT NULL DEFAULT 0,
            updated_at %INT% NOT NULL,
            PRIMARY KEY (user_id, client_address)))",
          "CREATE INDEX login_attempts_updated ON login_attempts(updated_at)",
          "CREATE INDEX sessions_expires ON sessions(expires_at)",
      },
      {
          // Experience paid through the currency update and not yet spent on character levels.
          "ALTER TABLE users ADD COLUMN level_credit_xp %INT% NOT NULL DEFAULT 0",
          // The server day (Unix days) of the last mission reward, and the time of the last video reward.
          "ALTER TABLE users ADD COLUMN mission_claim_day %INT% NOT NULL DEFAULT -1",
          "ALTER TABLE users ADD COLUMN video_reward_at %INT% NOT NULL DEFAULT 0",
      },
      {
          // The last correct login per account and address: such an address is known.
          "ALTER TABLE login_attempts ADD COLUMN last_success_at %INT% NOT NULL DEFAULT 0",
          // For the hourly feedback quota.
          "CREATE INDEX feedback_user ON feedback(user_id, created_at)",
      },
      {
          // Diamonds paid through the currency update and not yet spent on learning perks.
          "ALTER TABLE users ADD COLUMN diamond_credit %INT% NOT NULL DEFAULT 0",
          // Video rewards paid on the server day video_day.
          "ALTER TABLE users ADD COLUMN video_day %INT% NOT NULL DEFAULT -1",
          "ALTER TABLE users ADD COLUMN videos_today %INT% NOT NULL DEFAULT 0",
          // Matches as a room server recorded them, and what each player may be paid for one.
          R"(CREATE TABLE matches (
            match_key TEXT PRIMARY KEY,
            red_score %INT% NOT NULL,
            blue_score %INT% NOT NULL,
            flagged %INT% NOT NULL,
            created_at %INT% NOT NULL))",
          R"(CREATE TABLE match_players (
            match_key TEXT NOT NULL REFERENCES matches(match_key),
            user_id %INT% NOT NULL REFERENCES users(id),
            wins %INT% NOT NULL, goals %INT% NOT NULL, mvp %INT% NOT NULL,
            first_goal %INT% NOT NULL, fastest_goal %INT% NOT NULL, hattrick %INT% NOT NULL,
            winning_goal %INT% NOT NULL, overtime_goal %INT% NOT NULL,
            xp %INT% NOT NULL, diamonds %INT% NOT NULL,
            flagged %INT% NOT NULL,
            paid %INT% NOT NULL DEFAULT 0,
            created_at %INT% NOT NULL,
            PRIMARY KEY (match_key, user_id)))",
          "CREATE INDEX match_players_user ON match_players(user_id, created_at)",
          // Nonces of the room servers' records seen within the allowed clock skew.
          R"(CREATE TABLE channel_nonces (
            nonce TEXT PRIMARY KEY,
            seen_at %INT% NOT NULL))",
      },
  };
  return kMigrations;
}

// Works on its own copy, so the shared template stays unchanged. On PostgreSQL "level %INT% NOT
// NULL" becomes "level BIGINT NOT NULL".
std::string ForDialect(std::string sql, Dialect d) {
  auto replace = [&](const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so every marker in a statement is replaced and
    // the replacement itself is not scanned again.
    for (size_t p = sql.find(from); p != std::string::npos; p = sql.find(from, p + to.size())) {
      sql.replace(p, from.size(), to);
    }
  };
  if (d == Dialect::Sqlite) {
    // The marker includes PRIMARY KEY, so a table that uses it cannot declare another one.
    // AUTOINCREMENT keeps SQLite from reusing the ids of deleted rows.
    replace("%ID%", "INTEGER PRIMARY KEY AUTOINCREMENT");
    replace("%INT%", "INTEGER");
  } else {
    // BY DEFAULT accepts an insert that brings its own id, which ALWAYS would reject.
    replace("%ID%", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    // INTEGER has only 32 bits in PostgreSQL, whereas SQLite stores up to 64 bits under that name.
    replace("%INT%", "BIGINT");
  }
  return sql;
}

}  // namespace

// Returns 0 when no version is recorded. It does not create schema_version, so MigrateSchema has
// to have run on the database before.
int SchemaVersion(Database& db) {
  int version = 0;
  db.Read([&](SqlSession& s) {
    // MAX over an empty table still gives one row, holding NULL, so checking for a row alone is
    // not enough.
    if (auto row = s.QueryOne("SELECT MAX(version) FROM schema_version"); row && !row->IsNull(0)) {
      version = static_cast<int>(row->Int(0));
    }
  });
  return version;
}

namespace {
// Any fixed number names the lock; this one spells "zvschema" in ASCII.
constexpr long long kMigrationLock = 0x7a76736368656d61;
}  // namespace

void MigrateSchema(Database& db) {
  // Web nodes starting together on one PostgreSQL take turns: even CREATE TABLE IF NOT EXISTS
  // fails in the second of two sessions that run it at once. The lock ends with each transaction.
  auto takeTurns = [&](SqlSession& s) {
    if (db.dialect() == Dialect::Postgres) s.Query("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
  };
  db.Write([&](SqlSession& s) {
    takeTurns(s);
    s.Query("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
  });
  const auto& migrations = Migrations();
  for (size_t i = 0; i < migrations.size(); ++i) {
    const int version = static_cast<int>(i) + 1;
    db.Write([&](SqlSession& s) {
      // The second node waits here, then sees the version.
      takeTurns(s);
      auto row = s.QueryOne("SELECT COUNT(*) FROM schema_version WHERE version = $1", {std::int64_t{version}});
      if (row && row->Int(0) > 0) return;
      for (const auto& sql : migrations[i]) s.Query(ForDialect(sql, db.dialect()));
      s.Query("INSERT INTO schema_version (version) VALUES ($1)", {std::int64_t{version}});
    });
  }
}

}  // namespace zv::web
