#pragma once
// The key the tests' servers share, in a file as the servers read it, and tickets
// signed with it as the web backend signs them at login.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tickets/room_ticket.h"

namespace zv::test_support {

// The same key the backend seed signs match records with (tests/web/backend_seed.h).
inline const std::string kTestServerKeyHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Written once per test process, removed when it ends.
inline const std::string& TestServerKeyFile() {
  struct File {
    std::string path = "/tmp/zv-test-server-key-" + std::to_string(getpid());
    File() {
      std::ofstream(path) << kTestServerKeyHex << "\n";
    }
    ~File() { std::remove(path.c_str()); }
  };
  static const File file;
  return file.path;
}

// A ticket for `name`; the account id is derived from the name, as one account per name.
inline std::string TestTicket(const std::string& name, int64_t validFor = 600) {
  std::string error;
  static const tickets::TicketSigner signer(*tickets::ServerKey::FromHex(kTestServerKeyHex, error));
  int64_t id = int64_t(std::hash<std::string>{}(name) & 0x7fffffffffffLL) + 1;
  int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return signer.Sign({id, name, -1, now + validFor});
}

}  // namespace zv::test_support
