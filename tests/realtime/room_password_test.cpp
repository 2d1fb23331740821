// Locked rooms: the password lives on the server, joins are checked there, guesses are
// bounded per player, and nothing the server sends carries the password.
#include <gtest/gtest.h>

#include "platform/net/wire/message_codec.h"
#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::testing::ServerFixture;

namespace {

void CreateLocked(ServerFixture& f, uint32_t peer, const std::string& room, const std::string& password) {
  f.Send(peer, CreateRoom{room, ServerFixture::DefaultOptions(), {}, password});
}
void JoinWith(ServerFixture& f, uint32_t peer, const std::string& room, const std::string& password) {
  f.Send(peer, JoinRoom{room, {}, password});
}
size_t Joined(ServerFixture& f, uint32_t peer) { return f.out.All<JoinedRoom>(peer).size(); }

TEST(RoomPassword, AJoinGetsInOnlyWithTheRoomsPasswordAndEveryWrongOneSaysWhy) {
  struct Case {
    const char* name;
    std::vector<std::string> tries;  // the last one decides
    bool joins;
  };
  const Case cases[] = {
      {"right at once", {"hunter2"}, true},
      {"wrong then wrong", {"letmein", "letmein2"}, false},
      {"wrong then empty", {"letmein", ""}, false},
      {"empty", {""}, false},
      {"a prefix", {"hunter"}, false},
      {"longer", {"hunter22"}, false},
      {"wrong then right", {"nope", "hunter2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerFixture f;
    f.Connect(1, "owner");
    f.Connect(2, "guest");
    CreateLocked(f, 1, "den", "hunter2");
    for (const std::string& pw : c.tries) JoinWith(f, 2, "den", pw);
    EXPECT_EQ(Joined(f, 2), c.joins ? 1u : 0u);
    const auto fails = f.out.All<OpFailed>(2);
    EXPECT_EQ(fails.size(), c.tries.size() - (c.joins ? 1 : 0));
    for (const OpFailed& o : fails) {
      EXPECT_EQ(o.op, int32_t(MsgType::JoinRoom));
      EXPECT_EQ(o.code, int32_t(ErrorCode::WrongPassword));
      EXPECT_EQ(o.message, "Wrong password");
    }
  }
}

TEST(RoomPassword, AnOpenRoomTakesAnyJoinAndALockedOneIsNotOpenedByAnOlderClientsJoin) {
  ServerFixture f;
  f.Connect(1, "a");
  f.Connect(2, "b");
  f.Connect(3, "c");
  f.Create(1, "open");
  JoinWith(f, 2, "open", "whatever");
  EXPECT_EQ(Joined(f, 2), 1u) << "a password given to an open room is ignored";
  CreateLocked(f, 1 + 0, "x", "");  // already in a room: refused, but no lock appears
  f.Connect(4, "d");
  CreateLocked(f, 4, "locked", "pw");
  // A join without the password field at all, as clients before the lock sent it.
  Array old{Value(int32_t(MsgType::JoinRoom)), Value("locked"), Value(Map{})};
  Bytes bytes;
  EncodeValue(Value(std::move(old)), bytes);
  f.server.OnReceive(3, Channel::Reliable, bytes, f.now);
  EXPECT_EQ(Joined(f, 3), 0u);
  ASSERT_EQ(f.out.All<OpFailed>(3).size(), 1u);
  EXPECT_EQ(f.out.All<OpFailed>(3)[0].code, int32_t(ErrorCode::WrongPassword));
}

TEST(RoomPassword, GuessesAreBoundedPerPlayerPerMinuteAcrossConnections) {
  ServerFixture f;
  f.Connect(1, "owner");
  CreateLocked(f, 1, "den", "hunter2");
  f.Connect(2, "guesser");
  for (int i = 0; i < 5; ++i) JoinWith(f, 2, "den", "guess" + std::to_string(i));
  // The sixth try is refused before it is checked, even when it is right, and a new
  // connection of the same player does not start over.
  JoinWith(f, 2, "den", "hunter2");
  f.server.OnDisconnect(2, f.now);
  f.Connect(3, "guesser");
  JoinWith(f, 3, "den", "hunter2");
  EXPECT_EQ(Joined(f, 2) + Joined(f, 3), 0u);
  auto fails = f.out.All<OpFailed>(2);
  ASSERT_EQ(fails.size(), 6u);
  EXPECT_EQ(fails.back().message, "Too many wrong passwords; try again in a minute.");
  ASSERT_EQ(f.out.All<OpFailed>(3).size(), 1u);
  EXPECT_EQ(f.out.All<OpFailed>(3)[0].message, "Too many wrong passwords; try again in a minute.");
  // Another player is not held back by the guesser.
  f.Connect(4, "friend");
  JoinWith(f, 4, "den", "hunter2");
  EXPECT_EQ(Joined(f, 4), 1u);
  // A minute on, the guesser may try again.
  f.Advance(60.5);
  JoinWith(f, 3, "den", "hunter2");
  EXPECT_EQ(Joined(f, 3), 1u);
}

TEST(RoomPassword, NoListJoinReplyOrPropertyCarriesThePassword) {
  ServerFixture f;
  f.Connect(1, "owner");
  f.Connect(2, "browser");
  f.Connect(3, "guest");
  const std::string secret = "s3cr3t-Pa55";
  CreateLocked(f, 1, "den", secret);
  f.Advance(1.0);
  JoinWith(f, 3, "den", secret);
  ASSERT_EQ(Joined(f, 3), 1u);
  f.Advance(1.0);
  for (uint32_t p : {1u, 2u, 3u}) {
    for (const Message& m : f.out.Of(p)) {
      const Bytes b = EncodeMessage(m);
      const std::string text(b.begin(), b.end());
      EXPECT_EQ(text.find(secret), std::string::npos) << "peer " << p << " was sent it in message "
                                                      << int(TypeOf(m));
    }
  }
  EXPECT_FALSE(f.out.All<RoomList>(2).empty()) << "the browser was sent the list";
}

TEST(RoomPassword, AnOverlongPasswordIsRefusedAtCreation) {
  ServerFixture f;
  f.Connect(1, "owner");
  CreateLocked(f, 1, "den", std::string(65, 'x'));
  ASSERT_EQ(f.out.All<OpFailed>(1).size(), 1u);
  EXPECT_EQ(f.out.All<OpFailed>(1)[0].message, "room password too long");
  EXPECT_EQ(Joined(f, 1), 0u);
}

}  // namespace
