#pragma once
// The endpoint table and the request and reply conventions every web caller follows:
// the address, the query string, the trimmed status comparison, the JSON reading and
// the debug-log line of a failed request.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/url_type.h"
#include "platform/http/http_client.h"
#include "platform/http/json_rows.h"

namespace zv {
class Log;
}

namespace zv::game {

class WebServices {
 public:
  // The endpoint's address for a value 0 to 23 on the backend of the app being stepped
  // (its WebConfig; the build setting outside an app); empty for any other value (and 20).
  static std::string FetchUrl(int urltype);
  static std::string FetchUrl(UrlType urltype) { return FetchUrl(static_cast<int>(urltype)); }
  // The backend clock, which has no UrlType.
  static std::string CurrentTimeUrl();
  // Tests and tools may aim at another server; the game uses the build setting.
  static std::string FetchUrl(std::string_view baseUrl, int urltype);
  static std::string CurrentTimeUrl(std::string_view baseUrl);
  // The room ticket of the session's player.
  static std::string RoomTicketUrl();
  // Ends the session on the backend.
  static std::string LogOutUrl();
  static std::string LogOutUrl(std::string_view baseUrl);
  // Forgets the backend's session cookie in the current app's HTTP client.
  static void ForgetSession();

  // One query value: text, or a number written in invariant form.
  using Value = std::variant<std::string_view, std::int64_t, double>;
  // address + "?" + key=value pairs joined by "&", in the given order, each value
  // percent-encoded as a query component.
  static std::string WithQuery(std::string address,
                               std::initializer_list<std::pair<std::string_view, Value>> pairs);
  static std::string EncodeQueryComponent(std::string_view value);
  static std::string Invariant(std::int64_t n);
  static std::string Invariant(double d);

  // GET of the endpoint with the pairs, through the current app's HTTP client (which
  // keeps the backend's session cookie).
  // Routines build the address first (Query) and await Get(address): a brace list inside a
  // co_await expression does not compile with GCC 12.
  static Future<HttpResult> Get(std::string address);
  // Get, but an address too long for a request line goes as a POST with its query as the
  // form body (the backend takes both for the endpoints that change data).
  static Future<HttpResult> Submit(std::string address);
  static constexpr size_t kLongestGetAddress = 2000;
  static std::string Query(UrlType urltype, std::initializer_list<std::pair<std::string_view, Value>> pairs) {
    return WithQuery(FetchUrl(urltype), pairs);
  }

  static std::string_view Trim(std::string_view reply);
  // The index of the first status equal to the trimmed reply, or -1 (the payload).
  static int MatchStatus(std::string_view reply, std::initializer_list<std::string_view> statuses,
                         bool trim = true);

  // JSON payloads: arrays of objects, values as text without their quotes.
  static std::optional<std::vector<JsonRow>> ReadRows(std::string_view reply);
  // Invariant integers and decimals (point as separator) of the whole trimmed text.
  static std::optional<std::int64_t> ParseInt(std::string_view text);
  static std::optional<double> ParseDecimal(std::string_view text);

  // "UserLogin_LoginUser Error : Cannot connect" on the debug log.
  static void LogRequestError(Log& log, std::string_view label, std::string_view error);
};

}  // namespace zv::game
