// RoomTicket.php: what the room server will believe about a signed-in player.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tickets/room_ticket.h"
#include "web/web_fixture.h"

namespace zv::test {
namespace {

const std::string kKeyHex(64, '3');

class RoomTicketTest : public WebTest {
 protected:
  void StartWithKey() {
    keyFile_ = tmp_.path() + "/server.key";
    std::ofstream(keyFile_) << kKeyHex << "\n";
    StartServer({"--server-key-file", keyFile_});
  }
  static tickets::TicketSigner Signer() {
    std::string error;
    return tickets::TicketSigner(*tickets::ServerKey::FromHex(kKeyHex, error));
  }
  static int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  std::string keyFile_;
};

TEST_P(RoomTicketTest, ASignedInPlayerGetsATicketOfItsOwnAccountForAFewMinutes) {
  StartWithKey();
  auto ann = NewClient();
  int64_t id = ann->SignUp("Ann Zoë");
  Reply r = ann->Get("RoomTicket.php", {{"Region", "1"}});
  ASSERT_EQ(r.status, 200) << r.body;
  tickets::RoomTicket t;
  ASSERT_EQ(Signer().Verify(r.body, UnixNow(), t), tickets::TicketCheck::Ok) << r.body;
  EXPECT_EQ(t.userId, id);
  EXPECT_EQ(t.userName, "Ann Zoë");
  EXPECT_EQ(t.region, 1);
  EXPECT_GT(t.expiresAt, UnixNow() + 60);
  EXPECT_LE(t.expiresAt, UnixNow() + 600);
  // Another key does not take it.
  std::string error;
  tickets::TicketSigner other(*tickets::ServerKey::FromHex(std::string(64, '4'), error));
  EXPECT_EQ(other.Verify(r.body, UnixNow(), t), tickets::TicketCheck::Forged);
}

TEST_P(RoomTicketTest, NoSessionNoTicket) {
  StartWithKey();
  auto anonymous = NewClient();
  EXPECT_EQ(anonymous->Get("RoomTicket.php").status, 403);
  auto forged = NewClient();
  forged->cookie = "ZvSession=" + std::string(64, 'a');
  EXPECT_EQ(forged->Get("RoomTicket.php").status, 403);
}

TEST_P(RoomTicketTest, AServerWithoutTheKeyIssuesNone) {
  StartServer({"--server-key-file", ""});
  auto ann = NewClient();
  ann->SignUp("Ann");
  Reply r = ann->Get("RoomTicket.php");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body.find("zt1."), std::string::npos);
}

ZV_WEB_BACKENDS(RoomTicketTest);

}  // namespace
}  // namespace zv::test
