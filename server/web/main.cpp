// zorvanes-web: the game's web backend.
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <thread>

#include "common/config/toml_config.h"
#include "common/logging/json_log_formatter.h"
#include "web/core/database.h"
#include "web/core/endpoints.h"
#include "web/core/game_store.h"
#include "web/core/mail_message.h"
#include "web/core/mail_sender.h"
#include "web/core/periodic_task.h"
#include "web/core/schema.h"
#include "web/core/secrets.h"
#include "web/core/smtp_client.h"
#include "web/core/web_server.h"

namespace {

// The local launcher's address; the client's default base address points here.
constexpr const char* kDefaultListen = "127.0.0.1:8470";
// A relative path, so the file lands under the working directory; main() strips the "sqlite:"
// prefix and creates the "var" directory before opening it.
constexpr const char* kDefaultDb = "sqlite:var/zorvanes.db";

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  // std::stoi throws on an empty or non-numeric port and on one too large for int; the catch turns
  // each of these into a plain false.
  try {
    size_t used = 0;
    port = std::stoi(text.substr(colon + 1), &used);
    // stoi stops quietly at the first non-digit, so the consumed length must match the text: "80x"
    // parses as 80 with used = 2, but three characters follow the colon, and it is refused.
    return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
  } catch (...) {
    return false;
  }
}

// Checks the mail settings and reads the SMTP password from the environment. Returns
// an error text, empty when the settings are usable.
std::string CompleteSmtpSettings(zv::web::SmtpSettings& smtp, const std::string& passwordEnv) {
  if (!zv::web::ValidMailAddress(smtp.from)) return "--smtp-from wants a plain address such as noreply@example.org";
  if (smtp.port < 1 || smtp.port > 65535) return "--smtp-port wants 1 to 65535";
  if (smtp.timeout.count() < 1) return "--smtp-timeout-seconds wants at least 1";
  // Passes when both are given or both are missing; one without the other is an error.
  if (smtp.user.empty() != passwordEnv.empty()) return "--smtp-user and --smtp-password-env go together";
  // Without AUTH there is no password to protect, so the STARTTLS requirement further down applies
  // only when a user is set.
  if (smtp.user.empty()) return {};
  // The option carries the variable's name, which keeps the password itself out of the process's
  // argument list. An empty value counts as not set.
  const char* password = std::getenv(passwordEnv.c_str());
  if (!password || !*password) return "the environment variable named by --smtp-password-env is not set";
  smtp.password = password;
  // The loop variable is unsigned so that UTF-8 bytes from 0x80 up are accepted; as a signed char
  // they would be negative and fail the < 0x20 test. A CR or LF would break the line-based SMTP
  // dialogue.
  for (unsigned char c : smtp.user + smtp.password) {
    if (c < 0x20 || c == 0x7f) return "the SMTP user name and password must not contain control characters";
  }
  // Loopback never leaves the machine; anywhere else the password would travel in the clear.
  if (!smtp.startTls && !zv::web::IsLoopbackHost(smtp.host)) return "--smtp-user needs --smtp-starttls";
  return {};
}

// Raises the open-file limit to what the system allows; returns how many connections that
// leaves room for beside the database, log and mail descriptors.
size_t RaiseDescriptorLimit() {
  constexpr rlim_t kReserved = 256;
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
  if (lim.rlim_cur < lim.rlim_max) {
    // A process may raise its soft limit up to the hard limit without privileges.
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    // Read back because setrlimit may have failed; the result below then rests on the limit really
    // in force.
    getrlimit(RLIMIT_NOFILE, &lim);
  }
  // A limit of 1024 gives 768 connections. At 512 or less the answer is a flat 256, which also
  // keeps the subtraction from going below zero.
  return lim.rlim_cur > 2 * kReserved ? static_cast<size_t>(lim.rlim_cur - kReserved) : kReserved;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Zorvanes web backend"};
  std::string listen = kDefaultListen, dbUrl = kDefaultDb, cost = "interactive", logLevel = "info";
  std::string sqliteSync = "full";
  zv::web::ServerOptions server;
  zv::web::EndpointSettings endpoints;
  zv::web::DatabaseOptions dbOptions;
  cli.add_option("--listen", listen, "address to listen on, HOST:PORT (port 0: any free port)")
      ->capture_default_str();
  cli.add_option("--db", dbUrl, "sqlite:PATH or postgresql://USER@HOST:PORT/DB")->capture_default_str();
  cli.add_option("--tls-cert", server.tlsCert, "PEM certificate; with --tls-key serves HTTPS");
  cli.add_option("--tls-key", server.tlsKey, "PEM private key");
  cli.add_option("--pwhash-cost", cost, "Argon2id cost: interactive, moderate, or min (tests only)")
      ->check(CLI::IsMember({"min", "interactive", "moderate"}))
      ->capture_default_str();
  zv::web::StoreSettings storeSettings;
  cli.add_option("--threads", server.workers, "threads of the changes (requests waiting on the database)")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  cli.add_option("--read-threads", server.readThreads, "threads of the reads not sent from the event loop")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  cli.add_option("--pg-read-connections", server.postgresReadConnections,
                 "PostgreSQL connections of the single-statement reads (default: half the usable cores, 2 to 16)")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  cli.add_option("--io-threads", server.ioThreads, "event-loop threads carrying the connections")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  cli.add_flag("--reads-on-event-loop", server.readsOnEventLoop,
               "run the reads on the event-loop threads instead of handing them to a worker");
  cli.add_option("--max-connections", server.maxConnections, "open connections in all")->capture_default_str();
  cli.add_option("--max-connections-per-address", server.maxConnectionsPerAddress,
                 "open connections per client address")
      ->capture_default_str();
  int headerMs = static_cast<int>(server.headerTimeout.count()), idleMs = static_cast<int>(server.idleTimeout.count());
  cli.add_option("--header-timeout-ms", headerMs, "the whole request header must arrive within this")
      ->check(CLI::Range(100, 600000))
      ->capture_default_str();
  cli.add_option("--idle-timeout-ms", idleMs, "a keep-alive connection silent this long is closed")
      ->check(CLI::Range(100, 3600000))
      ->capture_default_str();
  auto* poolOption = cli.add_option("--db-pool", dbOptions.poolSize,
                                    "database connections (default: one per endpoint and event-loop thread)");
  cli.add_option("--sqlite-sync", sqliteSync, "full: every commit on disk; normal: faster, safe against crashes")
      ->check(CLI::IsMember({"full", "normal"}))
      ->capture_default_str();
  cli.add_option("--version-android", endpoints.androidVersion, "newest app version on Android")
      ->capture_default_str();
  cli.add_option("--version-ios", endpoints.iosVersion, "newest app version on iOS")->capture_default_str();
  cli.add_option("--videos-per-day", storeSettings.videosPerDay, "rewarded videos paid per player and day")
      ->check(CLI::Range(std::int64_t{0}, std::int64_t{1000}))
      ->capture_default_str();
  std::string serverKeyFile;
  cli.add_option("--server-key-file", serverKeyFile,
                 "file of 64 hex characters shared with zorvanes-realtime: signs room tickets, checks match records");
  cli.add_option("--leaderboard-size", endpoints.leaderboardSize, "rows of TopPlayers")->capture_default_str();
  int boardCacheMs = static_cast<int>(endpoints.leaderboardCacheTime.count());
  cli.add_option("--leaderboard-cache-ms", boardCacheMs, "how long a TopPlayers reply is reused")
      ->capture_default_str();
  cli.add_option("--logins-per-minute", endpoints.loginsPerMinute, "login attempts per client address and minute")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  cli.add_option("--registrations-per-hour", endpoints.registrationsPerHour, "registrations per client address and hour")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  cli.add_option("--registrations-per-minute", endpoints.registrationsPerMinute, "registrations per minute in all")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  cli.add_option("--account-checks", storeSettings.accountChecksBurst,
                 "password checks of one account from unknown addresses before they slow to one a minute")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  cli.add_option("--feedback-per-hour", storeSettings.feedbackPerHour, "feedback messages per player and hour")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  cli.add_option("--max-pending-friend-requests", storeSettings.maxPendingFriendRequests,
                 "friend requests waiting per sender and per receiver")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  int purgeSeconds = 600;
  cli.add_option("--purge-seconds", purgeSeconds, "how often expired sessions and recovery codes are removed")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error")->capture_default_str();
  bool logJson = false;
  cli.add_flag("--log-json", logJson, "write the log as one JSON object a line");
  zv::web::SmtpSettings smtp;
  zv::web::MailSenderOptions mailOptions;
  std::string smtpPasswordEnv;
  int smtpTimeout = static_cast<int>(smtp.timeout.count());
  int smtpRetry = static_cast<int>(mailOptions.retryDelay.count());
  auto* smtpHost = cli.add_option("--smtp-host", smtp.host, "mail server; without it recovery mails stay queued");
  cli.add_option("--smtp-port", smtp.port, "mail server port")->capture_default_str()->needs(smtpHost);
  cli.add_option("--smtp-from", smtp.from, "sender address of the recovery mails")->needs(smtpHost);
  cli.add_option("--smtp-user", smtp.user, "AUTH user name")->needs(smtpHost);
  cli.add_option("--smtp-password-env", smtpPasswordEnv, "name of the environment variable holding the AUTH password")
      ->needs(smtpHost);
  cli.add_flag("--smtp-starttls", smtp.startTls, "require STARTTLS before AUTH and the mail")->needs(smtpHost);
  cli.add_option("--smtp-ca-file", smtp.caFile, "PEM roots for the mail server's certificate (default: the system's)")
      ->needs(smtpHost);
  cli.add_option("--smtp-timeout-seconds", smtpTimeout, "longest wait for one reply of the mail server")
      ->capture_default_str()
      ->needs(smtpHost);
  cli.add_option("--smtp-retry-seconds", smtpRetry, "first wait after a temporary failure (doubles, up to an hour)")
      ->capture_default_str()
      ->needs(smtpHost);
  zv::server::AddConfigFile(cli);
  if (int code = zv::server::ParseCommandLine(cli, argc, argv); code >= 0) return code;
  if (!serverKeyFile.empty()) {
    std::string keyError;
    auto key = zv::tickets::ServerKey::LoadFile(serverKeyFile, keyError);
    if (!key) {
      std::fprintf(stderr, "zorvanes-web: %s\n", keyError.c_str());
      return 2;
    }
    endpoints.roomTickets = std::make_shared<zv::tickets::TicketSigner>(*key);
  }

  spdlog::set_level(spdlog::level::from_str(logLevel));
  // Only the "listening on" line goes to stdout; the log goes to stderr.
  spdlog::default_logger()->sinks().clear();
  spdlog::default_logger()->sinks().push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>(
      logJson ? spdlog::color_mode::never : spdlog::color_mode::automatic));
  if (logJson) spdlog::set_formatter(std::make_unique<zv::server::JsonLogFormatter>());

  const std::regex version(R"(\d+(\.\d+)?)");
  if (!std::regex_match(endpoints.androidVersion, version) || !std::regex_match(endpoints.iosVersion, version)) {
    std::cerr << "zorvanes-web: app versions must be decimal numbers such as 4.0\n";
    return 2;
  }
  if (server.tlsCert.empty() != server.tlsKey.empty()) {
    std::cerr << "zorvanes-web: --tls-cert and --tls-key go together\n";
    return 2;
  }
  if (!SplitHostPort(listen, server.host, server.port)) {
    std::cerr << "zorvanes-web: --listen wants HOST:PORT\n";
    return 2;
  }
  dbOptions.sqliteFullSync = sqliteSync == "full";
  if (dbUrl.rfind("postgres", 0) == 0) server.postgresReadUrl = dbUrl;
  // A thread never waits for a connection while another thread holds two.
  if (poolOption->count() == 0) {
    dbOptions.poolSize =
        server.workers + server.ioThreads + server.readThreads + server.loginThreads + server.signupThreads;
  }
  dbOptions.postgresReadConnections = server.postgresReadConnections;
  server.headerTimeout = std::chrono::milliseconds(headerMs);
  server.idleTimeout = std::chrono::milliseconds(idleMs);
  server.maxConnections = std::min(server.maxConnections, RaiseDescriptorLimit());
  smtp.timeout = std::chrono::seconds(smtpTimeout);
  mailOptions.retryDelay = std::chrono::seconds(std::max(1, smtpRetry));
  if (!smtp.host.empty()) {
    if (auto error = CompleteSmtpSettings(smtp, smtpPasswordEnv); !error.empty()) {
      std::cerr << "zorvanes-web: " << error << "\n";
      return 2;
    }
  }
  endpoints.leaderboardCacheTime = std::chrono::milliseconds(std::max(0, boardCacheMs));

  // Blocked before any thread starts, so only the waiter below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    if (dbUrl.rfind("sqlite:", 0) == 0) {
      auto parent = std::filesystem::path(dbUrl.substr(7)).parent_path();
      if (!parent.empty()) std::filesystem::create_directories(parent);
    }
    auto db = zv::web::OpenDatabase(dbUrl, dbOptions);
    zv::web::MigrateSchema(*db);
    zv::web::Secrets secrets(zv::web::ParseHashCost(cost));
    if (!serverKeyFile.empty()) {
      std::string error;
      endpoints.matchChannel = zv::server::MatchChannel::FromKeyFile(serverKeyFile, &error);
      if (!endpoints.matchChannel) {
        std::cerr << "zorvanes-web: " << error << "\n";
        return 1;
      }
    }
    server.sessionSeconds = storeSettings.sessionSeconds;
    zv::web::GameStore store(*db, secrets, storeSettings);
    std::unique_ptr<zv::web::MailSender> mail;
    endpoints.mailEnabled = !smtp.host.empty();
    mailOptions.giveUpAfter = std::chrono::seconds(storeSettings.temporaryPasswordSeconds);
    if (!smtp.host.empty()) {
      mail = std::make_unique<zv::web::MailSender>(store, zv::web::SmtpClient(smtp), mailOptions);
      store.SetMailQueuedListener([sender = mail.get()] { sender->Notify(); });
    }
    zv::web::PeriodicTask purge("purge", std::chrono::seconds(purgeSeconds), [&store] {
      if (auto n = store.PurgeExpired()) spdlog::info("purged {} expired rows", n);
    });
    zv::web::Endpoints handlers(store, endpoints);
    zv::web::WebServer web(handlers, server);
    if (web.Bind() < 0) {
      std::cerr << "zorvanes-web: cannot listen on " << listen << "\n";
      return 1;
    }
    std::printf("listening on %s\n", web.url().c_str());
    std::fflush(stdout);
    spdlog::info("serving {} on {}", db->dialect() == zv::web::Dialect::Sqlite ? "sqlite" : "postgresql", web.url());

    if (mail) mail->Start();

    std::thread waiter([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      spdlog::info("stopping on signal {}", sig);
      web.Stop();
    });
    bool ok = web.Run();
    if (waiter.joinable()) {
      // Run() also ends on its own (listen failure); wake the waiter.
      pthread_kill(waiter.native_handle(), SIGTERM);
      waiter.join();
    }
    if (mail) mail->Stop();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "zorvanes-web: " << e.what() << "\n";
    return 1;
  }
}
