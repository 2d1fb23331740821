/*
 * Stores named secrets in a JSON file, each sealed with a device key kept in a file of its own.
 * Nothing is read until the first Set, Get or Delete, which loads the entries and then the key.
 * Secrets stay sealed in `sealed_` and are opened one at a time by Get. Each change rewrites the
 * whole file, and if that fails the change to the entry is undone in memory. `keyState_` decides
 * what is possible: Ready seals and opens, Absent lets Set create a key, and Unusable refuses
 * both.
 */
#include "platform/store/credential_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "platform/store/atomic_file.h"
#include "platform/store/profile_directory.h"

namespace zv {
namespace {

// crypto_secretbox takes the key as a bare pointer without a length, so the two sizes must agree
// at compile time.
static_assert(CredentialStore::kKeyBytes == crypto_secretbox_KEYBYTES);

// LoadEntries sets aside a file with any other number, so raising this without a conversion step
// gives up existing entries.
constexpr int kFormat = 1;
constexpr mode_t kPrivateMode = 0600;

std::string Quoted(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  out.push_back('"');
  out.append(key);
  out.push_back('"');
  return out;
}

std::string ToBase64(const std::vector<unsigned char>& bin) {
  // The length from libsodium counts the closing NUL: 3 bytes need 4 characters plus 1, and the
  // resize below cuts the string back to 4.
  std::string out(sodium_base64_encoded_len(bin.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bin.data(), bin.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
  // Decoded data is never longer than its base64 text, so this size is enough.
  std::vector<unsigned char> bin(text.size());
  std::size_t len = 0;
  // With no end pointer given, libsodium fails on trailing characters it cannot decode, and with
  // no ignore list it rejects spaces and line breaks too.
  if (sodium_base642bin(bin.data(), bin.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bin.resize(len);
  return bin;
}

}  // namespace

CredentialStore::CredentialStore(std::filesystem::path profileDir, Log& log)
    : dir_(std::move(profileDir)), log_(log.Channel("store")) {
  if (!dir_.empty()) {
    file_ = dir_ / kFileName;
    keyFile_ = dir_ / kKeyFileName;
  }
}

// Without a profile folder the path is empty, which EnsureLoaded takes as the store being off.
CredentialStore::CredentialStore(App& app)
    : CredentialStore(ProfileDirectoryOf(app.options()).value_or(std::filesystem::path{}), app.log()) {}

// Unlike a plain memset, sodium_memzero is not optimised away.
CredentialStore::~CredentialStore() { sodium_memzero(key_.data(), key_.size()); }

void CredentialStore::EnsureLoaded() {
  if (loaded_) return;
  // Set before the work, so a failed load is neither repeated nor logged again on later calls.
  loaded_ = true;
  if (dir_.empty()) {
    keyState_ = KeyState::Unusable;
    log_.Error("No usable profile folder: the credential store is off");
    return;
  }
  sodiumReady_ = sodium_init() >= 0;
  if (!sodiumReady_) {
    log_.Error("The credential store is off: libsodium could not start");
    return;
  }
  // Entries come first because LoadKey warns about a missing key only when there is something it
  // should have opened.
  LoadEntries();
  LoadKey();
}

void CredentialStore::LoadEntries() {
  const FileRead read = ReadWholeFile(file_);
  if (read.status == FileRead::Status::Missing) return;
  if (read.status == FileRead::Status::Failed) {
    log_.Error("Saved credentials could not be read: " + read.error);
    return;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(read.contents, nullptr, false);
  std::string reason;
  if (doc.is_discarded()) {
    reason = "not valid JSON";
  } else if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat ||
             !doc.contains("entries") || !doc["entries"].is_object()) {
    reason = "unknown layout";
  } else {
    for (const auto& [key, value] : doc["entries"].items()) {
      if (!value.is_string()) {
        reason = "an entry is not text";
        break;
      }
      sealed_.emplace(key, value.get<std::string>());
    }
  }
  if (reason.empty()) return;

  // One bad entry voids the file, including the good ones read before it. The file is then renamed
  // so that the next save does not overwrite it.
  sealed_.clear();
  std::filesystem::path aside = file_;
  aside += ".corrupt";
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  log_.Error("Saved credentials file " + file_.string() + " is damaged (" + reason + "); starting empty" +
             (ec ? ", and it could not be kept aside" : ", the damaged copy is kept as " + aside.string()));
}

// Ends in one of three states. Absent allows a new key to be written, so it is used only when no
// key file is left at that path. A key that exists but cannot be read gives Unusable, because
// replacing it would lose every entry sealed under it.
void CredentialStore::LoadKey() {
  const int fd = ::open(keyFile_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      keyState_ = KeyState::Absent;
      if (!sealed_.empty()) log_.Warn("Saved credentials cannot be opened: the device key is missing");
    } else {
      keyState_ = KeyState::Unusable;
      log_.Error("The device key " + keyFile_.string() + " cannot be opened: " + std::strerror(errno));
    }
    return;
  }
  struct stat st {};
  // 077 picks the group and other bits: 0640 leaves 040 and is tightened, 0600 leaves 0.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
    ::fchmod(fd, kPrivateMode);
    log_.Warn("The device key was readable by others; its mode is now 0600");
  }
  std::size_t got = 0;
  bool readFailed = false;
  unsigned char extra = 0;
  while (got < key_.size()) {
    const ssize_t n = ::read(fd, key_.data() + got, key_.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Tries for one byte past the end, since a full buffer alone does not show that the file stops
  // there. With a 32-byte key, a 33-byte file is caught here and a 31-byte one by the count.
  const bool longer = !readFailed && got == key_.size() && ::read(fd, &extra, 1) > 0;
  ::close(fd);

  if (readFailed) {
    keyState_ = KeyState::Unusable;
    log_.Error("The device key " + keyFile_.string() + " cannot be read");
  } else if (got != key_.size() || longer) {
    sodium_memzero(key_.data(), key_.size());
    std::filesystem::path aside = keyFile_;
    aside += ".corrupt";
    std::error_code ec;
    std::filesystem::rename(keyFile_, aside, ec);
    // If the damaged key could not be moved away, Unusable keeps CreateKey from writing over it.
    keyState_ = ec ? KeyState::Unusable : KeyState::Absent;
    log_.Error("The device key " + keyFile_.string() + " is damaged (wrong length); saved credentials " +
               "cannot be opened" + (ec ? "" : ", the damaged key is kept as " + aside.string()));
  } else {
    keyState_ = KeyState::Ready;
  }
}

bool CredentialStore::CreateKey() {
  if (std::string err = EnsureDirectory(dir_); !err.empty()) {
    log_.Error("No device key could be made: " + err);
    return false;
  }
  randombytes_buf(key_.data(), key_.size());
  const std::string_view bytes(reinterpret_cast<const char*>(key_.data()), key_.size());
  // The key must be on disk before anything is sealed with it, or the secrets would be lost with
  // the process. On failure the state stays Absent, so the next Set tries again.
  if (std::string err = WriteFileAtomically(keyFile_, bytes, kPrivateMode); !err.empty()) {
    sodium_memzero(key_.data(), key_.size());
    log_.Error("No device key could be made: " + err);
    return false;
  }
  keyState_ = KeyState::Ready;
  if (!sealed_.empty()) {
    // Sealed under a key that is gone; they can never be opened again.
    log_.Warn(std::to_string(sealed_.size()) + " saved credential(s) of a lost device key were dropped");
    // Clears memory only; the WriteEntries later in Set carries it to the file.
    sealed_.clear();
  }
  return true;
}

bool CredentialStore::WriteEntries() {
  nlohmann::json doc = {{"format", kFormat}, {"entries", nlohmann::json::object()}};
  for (const auto& [key, value] : sealed_) doc["entries"][key] = value;
  if (std::string err = EnsureDirectory(dir_); !err.empty()) {
    log_.Error("Saved credentials not written: " + err);
    return false;
  }
  // By default dump throws on text that is not valid UTF-8; this handler writes a replacement
  // character instead.
  const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (std::string err = WriteFileAtomically(file_, text, kPrivateMode); !err.empty()) {
    log_.Error("Saved credentials not written: " + err);
    return false;
  }
  return true;
}

bool CredentialStore::Set(std::string_view key, std::string_view secret) {
  EnsureLoaded();
  if (!sodiumReady_ || keyState_ == KeyState::Unusable) return false;
  if (keyState_ == KeyState::Absent && !CreateKey()) return false;

  // Laid out as nonce, then MAC, then ciphertext: a 5-byte secret takes 24 + 16 + 5 = 45 bytes, or
  // 60 base64 characters.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
  unsigned char* nonce = sealed.data();
  // A fresh nonce for each Set, even of the same name: repeating one under the same key would
  // expose how two secrets relate.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                        secret.size(), nonce, key_.data());

  // Looked up only now because CreateKey may have cleared the map.
  auto it = sealed_.find(key);
  std::optional<std::string> previous;
  if (it != sealed_.end()) {
    previous = std::move(it->second);
    it->second = ToBase64(sealed);
  } else {
    it = sealed_.emplace(std::string(key), ToBase64(sealed)).first;
  }
  if (WriteEntries()) return true;
  // Puts the map back as it was before this entry changed, so a failed Set does not make Get
  // return an unsaved value.
  if (previous) {
    it->second = std::move(*previous);
  } else {
    sealed_.erase(it);
  }
  return false;
}

std::optional<std::string> CredentialStore::Get(std::string_view key) {
  EnsureLoaded();
  auto it = sealed_.find(key);
  if (it == sealed_.end() || keyState_ != KeyState::Ready) return std::nullopt;

  const auto bin = FromBase64(it->second);
  // Guards the unsigned subtractions below, which would wrap on a shorter value. Exactly 40 bytes
  // is valid and holds an empty secret.
  if (!bin || bin->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    log_.Warn("Saved credential " + Quoted(key) + " is damaged");
    return std::nullopt;
  }
  const unsigned char* nonce = bin->data();
  const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
  const std::size_t boxLen = bin->size() - crypto_secretbox_NONCEBYTES;
  std::string plain(boxLen - crypto_secretbox_MACBYTES, '\0');
  // The MAC is checked as part of opening, so an altered entry or one sealed under another key
  // fails here instead of yielding garbage.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxLen, nonce,
                                 key_.data()) != 0) {
    sodium_memzero(plain.data(), plain.size());
    log_.Warn("Saved credential " + Quoted(key) + " cannot be opened with this device's key");
    return std::nullopt;
  }
  return plain;
}

// Needs no key, so entries that can no longer be opened can still be removed. An unknown name
// counts as success and writes nothing.
bool CredentialStore::Delete(std::string_view key) {
  EnsureLoaded();
  auto it = sealed_.find(key);
  if (it == sealed_.end()) return true;
  std::string previous = std::move(it->second);
  sealed_.erase(it);
  if (WriteEntries()) return true;
  // The file still holds the entry, so it goes back into the map.
  sealed_.emplace(std::string(key), std::move(previous));
  return false;
}

}  // namespace zv
