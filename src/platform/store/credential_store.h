#pragma once
// Secrets of one app profile (the remembered password), encrypted with a device key.
//
// "credentials.json" holds each value sealed with XSalsa20-Poly1305 under the 32-byte key in
// "device.key" (mode 0600, made on the first Set). Neither the values nor anything derived from
// them is ever logged. Without the right key a value cannot be read back: Get then gives nothing
// and the app asks the user again.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/app.h"
#include "platform/log/log.h"

namespace zv {

class CredentialStore : public AppService {
 public:
  static constexpr std::string_view kFileName = "credentials.json";
  static constexpr std::string_view kKeyFileName = "device.key";
  static constexpr std::size_t kKeyBytes = 32;

  // An empty folder turns the store off: nothing can be set.
  CredentialStore(std::filesystem::path profileDir, Log& log);
  // As the app's service, in the folder of the app's profile.
  explicit CredentialStore(App& app);
  ~CredentialStore() override;  // wipes the key from memory
  CredentialStore(const CredentialStore&) = delete;
  CredentialStore& operator=(const CredentialStore&) = delete;

  // Seals and writes at once. False when nothing could be written (logged, without the value).
  bool Set(std::string_view key, std::string_view secret);
  // Nothing when the key is absent or its value cannot be opened with this device's key.
  std::optional<std::string> Get(std::string_view key);
  // True when the key is gone from the file afterwards (also when it was never there).
  bool Delete(std::string_view key);

  const std::filesystem::path& filePath() const { return file_; }
  const std::filesystem::path& keyFilePath() const { return keyFile_; }

 private:
  enum class KeyState { NotLoaded, Absent, Ready, Unusable };

  void EnsureLoaded();
  void LoadEntries();
  void LoadKey();
  bool CreateKey();
  bool WriteEntries();

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::filesystem::path keyFile_;
  LogChannel log_;
  bool loaded_ = false;
  bool sodiumReady_ = false;
  KeyState keyState_ = KeyState::NotLoaded;
  std::array<unsigned char, kKeyBytes> key_{};
  std::map<std::string, std::string, std::less<>> sealed_;  // key -> base64(nonce | box)
};

}  // namespace zv
