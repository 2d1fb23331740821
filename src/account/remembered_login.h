#pragma once
// The login the app replays at start: the user name in the preferences ("Username"),
// the password only in the credential store ("Password").
#include <optional>
#include <string>

namespace zv {
class App;
}

namespace zv::game {

struct SavedLogin {
  std::string userName;
  std::string password;
};

struct RememberedLogin {
  // A "Password" an earlier installation left in the plain preferences is moved into the
  // credential store and deleted from the preferences, once.
  static void MovePlainPassword(App& app);
  // Both parts, or nothing.
  static std::optional<SavedLogin> Load(App& app);
  static void Store(App& app, const std::string& userName, const std::string& password);
  static void Forget(App& app);
};

}  // namespace zv::game
