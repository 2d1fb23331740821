#pragma once
// A quiet app aimed at a real zorvanes-web, with helpers that step it until a backend
// reply or a routine has arrived, and that sign players up and in.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "account/web_config.h"
#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/http/http_client.h"
#include "support/quiet_app.h"

namespace zv::test_support {

// Steps `app` at 60 Hz in wall time until `done` holds; false after `seconds` of wall time.
inline bool StepUntil(App& app, const std::function<bool()>& done, double seconds = 20.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    app.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One GET through the app's own HTTP client (its session cookie); the trimmed body, or the error.
inline std::string Http(App& app, const std::string& url) {
  AppScope scope(app);
  auto f = app.Service<HttpClient>().Get(url);
  EXPECT_TRUE(StepUntil(app, [&] { return f.ready(); }));
  if (!f.ready()) return {};
  return std::string(game::WebServices::Trim(f.get().ok() ? f.get().text : f.get().error));
}

inline std::string Url(const std::string& base, game::UrlType t,
                       std::initializer_list<std::pair<std::string_view, game::WebServices::Value>> q) {
  return game::WebServices::WithQuery(game::WebServices::FetchUrl(base, static_cast<int>(t)), q);
}

// The same for a query made at run time (plain values, encoded here).
inline std::string Url(const std::string& base, game::UrlType t,
                       const std::vector<std::pair<std::string, std::string>>& q) {
  std::string url = game::WebServices::FetchUrl(base, static_cast<int>(t));
  char sep = '?';
  for (const auto& [k, v] : q) {
    url += sep + k + "=" + game::WebServices::EncodeQueryComponent(v);
    sep = '&';
  }
  return url;
}

// Registers `name` and logs the app in as that player; the user id, or 0.
inline int SignUp(App& app, const std::string& base, const std::string& name, const std::string& password = "secret1") {
  using game::UrlType;
  Http(app, Url(base, UrlType::RegisterUser,
                {{"Username", name}, {"Password", password}, {"Email", name + "@example.org"}, {"ReferCode", ""}}));
  const std::string id = Http(app, Url(base, UrlType::LoginUser, {{"Username", name}, {"Password", password}}));
  auto n = game::WebServices::ParseInt(id);
  return n ? static_cast<int>(*n) : 0;
}

inline void AimAt(App& app, const std::string& base) { app.Service<game::WebConfig>().baseUrl = base; }

}  // namespace zv::test_support
