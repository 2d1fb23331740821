#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::PeerId;
using zv::realtime::Refusal;
using zv::realtime::testing::kTestUnixNow;
using zv::realtime::testing::ServerFixture;
using zv::realtime::testing::TestSigner;
namespace tk = zv::tickets;

namespace {

constexpr const char* kVersion = "Tormivale_v4.0";

tk::TicketSigner OtherSigner() {
  std::string error;
  return tk::TicketSigner(*tk::ServerKey::FromHex(std::string(64, 'a'), error));
}

TEST(RoomTicket, WhatIsSignedComesBackAndAnyChangedByteIsForged) {
  tk::RoomTicket t{42, "Zoë.dot", 1, kTestUnixNow + 300};
  std::string text = TestSigner()->Sign(t);
  tk::RoomTicket back;
  ASSERT_EQ(TestSigner()->Verify(text, kTestUnixNow, back), tk::TicketCheck::Ok);
  EXPECT_EQ(back.userId, 42);
  EXPECT_EQ(back.userName, "Zoë.dot");
  EXPECT_EQ(back.region, 1);
  EXPECT_EQ(back.expiresAt, kTestUnixNow + 300);
  EXPECT_LE(text.size(), tk::TicketSigner::MaxTextBytes(t.userName.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    std::string bent = text;
    bent[i] = bent[i] == '1' ? '2' : '1';
    auto check = TestSigner()->Verify(bent, kTestUnixNow, back);
    EXPECT_TRUE(check == tk::TicketCheck::Forged || check == tk::TicketCheck::Malformed) << i;
  }
  EXPECT_EQ(OtherSigner().Verify(text, kTestUnixNow, back), tk::TicketCheck::Forged);
  EXPECT_EQ(TestSigner()->Verify(text, kTestUnixNow + 300, back), tk::TicketCheck::Expired);
  EXPECT_EQ(TestSigner()->Verify("", kTestUnixNow, back), tk::TicketCheck::Missing);
}

TEST(RoomTicket, AServerKeyIsSixtyFourHexCharacters) {
  std::string error;
  EXPECT_TRUE(tk::ServerKey::FromHex(std::string(64, 'f') + "\n", error));
  for (std::string bad : {std::string(63, 'f'), std::string(65, 'f'), std::string(62, 'f') + "zz", std::string()}) {
    EXPECT_FALSE(tk::ServerKey::FromHex(bad, error)) << bad;
  }
  // Subkeys of one key differ by their context.
  auto key = *tk::ServerKey::FromHex(std::string(64, '7'), error);
  EXPECT_NE(key.Derive("ticket__"), key.Derive("matchrec"));
}

TEST(RoomTicket, AHelloWithoutAValidTicketOfItsOwnPlayerIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::function<std::string(ServerFixture&)> ticket;
    Refusal kind;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"no ticket", [](ServerFixture&) { return std::string(); }, Refusal::NoTicket,
       tk::TicketCheckReason(tk::TicketCheck::Missing)},
      {"an expired ticket", [](ServerFixture& f) { return f.Ticket("ann", -1); }, Refusal::ExpiredTicket,
       tk::TicketCheckReason(tk::TicketCheck::Expired)},
      {"another player's ticket", [](ServerFixture& f) { return f.Ticket("bob"); }, Refusal::OthersTicket,
       "The room ticket belongs to another player."},
      {"a ticket signed with another key",
       [](ServerFixture& f) { return OtherSigner().Sign({f.AccountOf("ann"), "ann", -1, f.unixNow + 300}); },
       Refusal::ForgedTicket, tk::TicketCheckReason(tk::TicketCheck::Forged)},
      {"a ticket with its name changed",
       [](ServerFixture& f) {
         std::string t = f.Ticket("bob");
         return t.replace(t.find(".626f62."), 8, ".616e6e.");  // "bob" -> "ann"
       },
       Refusal::ForgedTicket, tk::TicketCheckReason(tk::TicketCheck::Forged)},
      {"garbage", [](ServerFixture&) { return std::string("zt1.1.2.3"); }, Refusal::MalformedTicket,
       tk::TicketCheckReason(tk::TicketCheck::Malformed)},
  };
  for (auto& c : cases) {
    ServerFixture f;
    f.server.OnConnect(1, f.now, 1);
    f.Send(1, Hello{kProtocolVersion, kVersion, "ann", "ann", 0, c.ticket(f)});
    auto refused = f.out.All<Refused>(1);
    ASSERT_EQ(refused.size(), 1u) << c.what;
    EXPECT_EQ(refused[0].code, int32_t(ErrorCode::BadTicket)) << c.what;
    EXPECT_EQ(refused[0].message, c.reason) << c.what;
    EXPECT_TRUE(f.out.All<Welcome>(1).empty()) << c.what;
    EXPECT_EQ(f.out.reasons[1], DisconnectReason::Refused) << c.what;
    EXPECT_EQ(f.server.counters().refusedFor(c.kind), 1u) << c.what;
    // Nothing it sends afterwards is taken.
    f.Create(1, "r");
    EXPECT_EQ(f.server.roomCount(), 0u) << c.what;
  }
}

TEST(RoomTicket, ThePlayerIsWhoTheTicketSaysNotWhatTheClientTyped) {
  ServerFixture f;
  f.server.OnConnect(1, f.now, 1);
  f.Send(1, Hello{kProtocolVersion, kVersion, "", "Admin", 0, f.Ticket("ann")});
  ASSERT_EQ(f.out.All<Welcome>(1).size(), 1u);
  f.Create(1, "r");
  auto joined = f.out.All<JoinedRoom>(1);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].players.at(0).userId, "ann");
  EXPECT_EQ(joined[0].players.at(0).nickName, "ann");
  f.Connect(2, "bob");
  f.Send(2, FindFriends{{"ann", "Admin"}});
  auto found = f.out.All<FriendList>(2);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0].friends.size(), 2u);
  EXPECT_TRUE(found[0].friends[0].online);
  EXPECT_EQ(found[0].friends[0].room, "r");
  EXPECT_FALSE(found[0].friends[1].online);
}

TEST(RoomTicket, ASecondLoginOfOnePlayerTakesOverAndLeavesOneConnection) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  f.Create(1, "r");
  f.Join(2, "r");
  f.Connect(3, "ann", kVersion, 0, 99);  // the same account from a phone
  EXPECT_EQ(f.out.reasons[1], DisconnectReason::TakenOver);
  EXPECT_EQ(f.out.All<Welcome>(3).size(), 1u);
  EXPECT_EQ(f.server.peerCount(), 2u);
  EXPECT_EQ(f.server.counters().takenOver, 1u);
  // The old connection left its room at once; the new one can go back in.
  auto* room = f.server.FindRoom(kVersion, "r");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->playerCount(), 1);
  ASSERT_EQ(f.out.All<PlayerLeft>(2).size(), 1u);
  f.Join(3, "r");
  EXPECT_EQ(room->playerCount(), 2);
  // What the old one still sends goes nowhere.
  f.Send(1, RaiseEvent{Byte{0}, Value(1), int32_t(ReceiverGroup::All), 0});
  EXPECT_TRUE(f.out.All<Event>(2).empty());
  // Friends see one ann, in the room.
  f.Send(2, FindFriends{{"ann"}});
  EXPECT_EQ(f.out.All<FriendList>(2).back().friends.at(0).room, "r");
}

TEST(RoomTicket, OnlyConfiguredGameVersionsGetALobby) {
  ServerFixture f;
  for (PeerId p = 1; p <= 50; ++p) f.Connect(p, "u" + std::to_string(p), "junk-" + std::to_string(p));
  EXPECT_EQ(f.server.counters().refusedFor(Refusal::UnservedVersion), 50u);
  EXPECT_EQ(f.out.All<Refused>(7).at(0).code, int32_t(ErrorCode::BadHello));
  f.Connect(60, "ann");
  EXPECT_EQ(f.out.All<Welcome>(60).size(), 1u);
}

}  // namespace
