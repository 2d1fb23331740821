#include "account/web_services.h"

#include <charconv>
#include <cstdio>

#include "account/web_config.h"
#include "platform/log/log.h"

namespace zv::game {

// Returns an empty string for a number outside the UrlType range or an endpoint without a path, so
// a bare base address is not mistaken for an endpoint.
std::string WebServices::FetchUrl(std::string_view baseUrl, int urltype) {
  if (urltype < 0 || urltype >= kUrlTypeCount) return {};
  std::string path = EndpointPath(static_cast<UrlType>(urltype));
  if (path.empty()) return {};
  return std::string(baseUrl) + path;
}

namespace {
// The backend of the app being stepped; the build setting outside an app.
std::string BaseUrl() {
  App* app = App::Current();
  return app ? app->Service<WebConfig>().baseUrl : std::string(kWebServicesBaseUrl);
}
}  // namespace

std::string WebServices::FetchUrl(int urltype) { return FetchUrl(BaseUrl(), urltype); }

// Needs a current app: there is no fallback here as there is in BaseUrl.
Future<HttpResult> WebServices::Get(std::string address) {
  return App::Current()->Service<HttpClient>().Get(std::move(address));
}

Future<HttpResult> WebServices::Submit(std::string address) {
  const size_t query = address.find('?');
  if (address.size() <= kLongestGetAddress || query == std::string::npos) return Get(std::move(address));
  std::string form = address.substr(query + 1);
  address.resize(query);
  return App::Current()->Service<HttpClient>().Post(std::move(address), std::move(form));
}

std::string WebServices::CurrentTimeUrl(std::string_view baseUrl) {
  return std::string(baseUrl) + std::string(kWebServicesPath) + std::string(kCurrentTimeFile);
}

std::string WebServices::CurrentTimeUrl() { return CurrentTimeUrl(BaseUrl()); }

std::string WebServices::RoomTicketUrl() {
  return BaseUrl() + std::string(kWebServicesPath) + std::string(kRoomTicketFile);
}

std::string WebServices::LogOutUrl(std::string_view baseUrl) {
  return std::string(baseUrl) + std::string(kWebServicesPath) + std::string(kLogOutFile);
}

std::string WebServices::LogOutUrl() { return LogOutUrl(BaseUrl()); }

void WebServices::ForgetSession() { App::Current()->Service<HttpClient>().cookies().Clear(); }

// Works byte by byte, so "a b&c" becomes "a%20b%26c" and a two-byte UTF-8 letter becomes two
// escapes.
std::string WebServices::EncodeQueryComponent(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Unsigned, so bytes from 0x80 up stay positive and c >> 4 remains a valid index into kHex.
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string WebServices::Invariant(std::int64_t n) { return std::to_string(n); }

std::string WebServices::Invariant(double d) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::string WebServices::WithQuery(std::string address,
                                   std::initializer_list<std::pair<std::string_view, Value>> pairs) {
  // The first pair follows '?', later ones '&', so the address must not carry a query yet. Keys
  // are added unencoded; values are encoded.
  char sep = '?';
  for (const auto& [key, value] : pairs) {
    address += sep;
    address.append(key);
    address += '=';
    if (auto* s = std::get_if<std::string_view>(&value)) {
      address += EncodeQueryComponent(*s);
    } else if (auto* n = std::get_if<std::int64_t>(&value)) {
      address += EncodeQueryComponent(Invariant(*n));
    } else {
      address += EncodeQueryComponent(Invariant(std::get<double>(value)));
    }
    sep = '&';
  }
  return address;
}

std::string_view WebServices::Trim(std::string_view reply) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  size_t b = reply.find_first_not_of(kSpace);
  // Text of nothing but whitespace gives an empty view. The result points into the caller's text
  // and must not outlive it.
  if (b == std::string_view::npos) return {};
  size_t e = reply.find_last_not_of(kSpace);
  return reply.substr(b, e - b + 1);
}

// Compares whole text, case included, and returns the position in the list, so callers' case
// numbers depend on the order they pass. No match gives -1.
int WebServices::MatchStatus(std::string_view reply, std::initializer_list<std::string_view> statuses, bool trim) {
  const std::string_view r = trim ? Trim(reply) : reply;
  int i = 0;
  for (auto s : statuses) {
    if (r == s) return i;
    ++i;
  }
  return -1;
}

std::optional<std::vector<JsonRow>> WebServices::ReadRows(std::string_view reply) {
  return ReadJsonRows(Trim(reply));
}

std::optional<std::int64_t> WebServices::ParseInt(std::string_view text) {
  text = Trim(text);
  // std::from_chars does not accept a leading plus, so it is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed: "12" parses, while "12a", empty text and values beyond 64
  // bits are refused.
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> WebServices::ParseDecimal(std::string_view text) {
  text = Trim(text);
  double v = 0;
  // The fixed format stops at an exponent, so "1.5" parses but "1e3" leaves text over and is
  // refused.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

void WebServices::LogRequestError(Log& log, std::string_view label, std::string_view error) {
  std::string line(label);
  line += " Error : ";
  line.append(error);
  log.Warn(line);
}

}  // namespace zv::game
