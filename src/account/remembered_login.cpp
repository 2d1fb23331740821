/*
 * Keeps one login across runs in two stores: the preferences hold the user name, whose presence
 * marks a saved login, and the credential store holds the password. MovePlainPassword has to run
 * before Load, because Load looks for the password in the credential store alone.
 */
#include "account/remembered_login.h"

#include "platform/core/app.h"
#include "platform/store/credential_store.h"
#include "platform/store/preferences_store.h"

namespace zv::game {

namespace {
constexpr const char* kUsernameKey = "Username";
constexpr const char* kPasswordKey = "Password";
}  // namespace

void RememberedLogin::MovePlainPassword(App& app) {
  auto& prefs = app.Service<PreferencesStore>();
  if (!prefs.HasKey(kPasswordKey)) return;
  const std::string plain = prefs.GetString(kPasswordKey);
  // An empty value skips Set, so it is not reported as a failed move; its key is still deleted
  // below.
  if (!plain.empty() && !app.Service<CredentialStore>().Set(kPasswordKey, plain)) {
    app.log().Warn("The remembered password could not be moved to the credential store; it is forgotten");
  }
  // Gone from the plain file even when the move failed: asking again beats keeping it in clear.
  prefs.DeleteKey(kPasswordKey);
  prefs.Save();
}

std::optional<SavedLogin> RememberedLogin::Load(App& app) {
  auto& prefs = app.Service<PreferencesStore>();
  if (!prefs.HasKey(kUsernameKey)) return std::nullopt;
  auto password = app.Service<CredentialStore>().Get(kPasswordKey);
  // A user name can be left without a password, for instance after a failed move, and then counts
  // as no login.
  if (!password) return std::nullopt;
  return SavedLogin{prefs.GetString(kUsernameKey), *password};
}

void RememberedLogin::Store(App& app, const std::string& userName, const std::string& password) {
  auto& prefs = app.Service<PreferencesStore>();
  prefs.SetString(kUsernameKey, userName);
  prefs.Save();
  app.Service<CredentialStore>().Set(kPasswordKey, password);
}

void RememberedLogin::Forget(App& app) {
  auto& prefs = app.Service<PreferencesStore>();
  prefs.DeleteKey(kUsernameKey);
  prefs.Save();
  app.Service<CredentialStore>().Delete(kPasswordKey);
}

}  // namespace zv::game
