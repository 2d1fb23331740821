/*
 * Feeds the room server broken, mistyped, misplaced and excessive input, then checks which counter
 * moved and that an unrelated room still relays. Raw passes bytes straight into OnReceive, so a
 * test can send what no encoder would produce, while Send covers requests that are well formed but
 * not allowed. The clock is moved by hand: a loop that leaves it standing drains the flood
 * allowance, and one that steps it does not.
 */
#include <random>

#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::testing::ServerFixture;

namespace {

// Two honest players share a room; a third peer sends garbage of every kind.
struct BadInputFixture : ServerFixture {
  BadInputFixture() {
    Connect(1, "ann");
    Connect(2, "bob");
    Create(1, "r");
    Join(2, "r");
    Connect(9, "mallory");
    Create(9, "m");
  }
  void Raw(uint32_t peer, const Bytes& b) { server.OnReceive(peer, zv::wire::Channel::Reliable, b, now); }
  // The honest room still relays an event both ways.
  void ExpectRoomWorks() {
    size_t before = out.All<Event>(2).size();
    // The event is uncached and goes to the others only, so bob's inbox must grow by exactly one;
    // a lost and a doubled relay both fail.
    Send(1, RaiseEvent{Byte{4}, Value(Array{Value("hi"), Value("ALL")}), int32_t(ReceiverGroup::Others), 0});
    ASSERT_EQ(out.All<Event>(2).size(), before + 1);
  }
};

TEST(ServerBadInput, EachKindIsDroppedAndCountedUnderItsName) {
  BadInputFixture f;
  Bytes truncated = EncodeMessage(Rpc{1001, "DashRPC", {Value(Vec3(1, 2, 3))}, 3});
  truncated.resize(truncated.size() - 5);
  // The type is a valid Ping; the 20000 characters alone take it past the inbound size limit of
  // the default configuration.
  Bytes oversized = EncodeValue(Value(Array{Value(int32_t(MsgType::Ping)), Value(std::string(20000, 'x'))}));
  // This decodes as a value, but a float stands where Rpc carries its int32 view id.
  Bytes mistyped = EncodeValue(Value(Array{Value(int32_t(MsgType::Rpc)), Value(1.5f), Value("x"), Value(Array{}), Value(0)}));
  Bytes unknown = EncodeValue(Value(Array{Value(777)}));
  Bytes serverOnly = EncodeMessage(Welcome{});

  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t zv::realtime::Counters::*counter;
  };
  const std::vector<Case> cases = {
      {"garbage", {0xc1, 0xff, 0x00}, &zv::realtime::Counters::malformed},
      {"truncated", truncated, &zv::realtime::Counters::malformed},
      {"empty", {}, &zv::realtime::Counters::malformed},
      {"oversized", oversized, &zv::realtime::Counters::oversized},
      {"mistyped", mistyped, &zv::realtime::Counters::mistyped},
      {"unknown code", unknown, &zv::realtime::Counters::unknown},
      {"server message", serverOnly, &zv::realtime::Counters::unknown},
  };
  for (auto& c : cases) {
    uint64_t before = f.server.counters().*c.counter;
    f.Raw(9, c.bytes);
    EXPECT_EQ(f.server.counters().*c.counter, before + 1) << c.name;
    f.now += 0.01;
  }
  f.ExpectRoomWorks();
}

TEST(ServerBadInput, RequestsOutOfStateOrRightAreRefused) {
  BadInputFixture f;
  auto refusedBefore = f.server.counters().refused;
  f.server.OnConnect(10, f.now);
  f.Send(10, CreateRoom{"early", {}, {}});         // before Hello
  f.Send(9, Hello{kProtocolVersion, "v", "x", "x", 0});  // second Hello
  f.Send(9, Rpc{1001, "ApplySkin", {Value(1)}, 3});   // no such view in its room
  f.Send(9, Rpc{9001, "ApplySkin", {Value(1)}, 99});  // bad target
  f.Send(9, RaiseEvent{Byte{1}, Value(), 7, 0});     // bad receivers
  f.Send(9, TransferOwnership{1001, 1});
  f.Send(1, Stream{{StreamRecord{9999, {}}}}, zv::wire::Channel::Stream);  // no such view
  // Seven requests went out and the counter rises by six, so a case added here has to be checked
  // against the counter it really moves.
  EXPECT_EQ(f.server.counters().refused, refusedBefore + 6);
  EXPECT_EQ(f.server.FindRoom("Tormivale_v4.0", "early"), nullptr);
  f.ExpectRoomWorks();
}

TEST(ServerBadInput, WrongProtocolVersionIsRefusedAndDisconnected) {
  ServerFixture f;
  f.server.OnConnect(5, f.now);
  f.Send(5, Hello{kProtocolVersion + 1, "Tormivale_v4.0", "a", "a", 0});
  auto refused = f.out.All<Refused>(5);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].code, int32_t(ErrorCode::ProtocolMismatch));
  EXPECT_EQ(f.out.disconnected, std::vector<uint32_t>{5});
  // The fixture still hands over bytes for a peer the server has disconnected, and they must not
  // create a room.
  f.Send(5, CreateRoom{"r", {}, {}});
  EXPECT_EQ(f.server.roomCount(), 0u);
}

TEST(ServerBadInput, AFloodingPeerIsCutOffWhileOthersGoOn) {
  BadInputFixture f;
  Bytes ping = EncodeMessage(Ping{1.0});
  for (int i = 0; i < 5000; ++i) f.Raw(9, ping);  // all in the same instant
  auto flooded = f.server.counters().flooded;
  EXPECT_GT(flooded, 4000u);
  EXPECT_LT(f.out.All<Pong>(9).size(), 1000u);
  f.ExpectRoomWorks();
  // The bucket refills: after a quiet second the peer is served again.
  f.Advance(1.0);
  size_t pongs = f.out.All<Pong>(9).size();
  f.Raw(9, ping);
  EXPECT_EQ(f.out.All<Pong>(9).size(), pongs + 1);
}

TEST(ServerBadInput, RandomBytesAndMutatedMessagesNeverBreakTheServer) {
  BadInputFixture f;
  // The fixed seed and the plain use of % repeat the same inputs on each run; the standard
  // distributions may differ between library implementations.
  std::mt19937 rng(1234);
  std::vector<Bytes> seeds = {
      EncodeMessage(Rpc{9001, "PortalRPC", {Value(3), Value(Vec3(1, 2, 3)), Value(Quat(1, 0, 0, 0))}, 3}),
      EncodeMessage(SetProperties{0, {{"team", Value(Byte{1})}, {"n", Value(Array{Value(1.0)})}}}),
      EncodeMessage(Stream{{StreamRecord{9001, {Value(Vec3(1, 0, 0))}}}}),
      EncodeMessage(CreateRoom{"x", {}, {}}),
  };
  for (int i = 0; i < 20000; ++i) {
    Bytes b;
    if (i % 2 == 0) {
      b.resize(rng() % 64);
      for (auto& x : b) x = uint8_t(rng());
    } else {
      b = seeds[rng() % seeds.size()];
      int flips = 1 + rng() % 4;
      for (int k = 0; k < flips && !b.empty(); ++k) b[rng() % b.size()] = uint8_t(rng());
      if (rng() % 3 == 0) b.resize(rng() % (b.size() + 1));
    }
    // Parity picks the kind of input and the remainder by 3 the channel, so both kinds reach both
    // channels: i = 0 sends random bytes on Stream, i = 3 a mutated message on Stream, i = 1 one
    // on Reliable.
    f.server.OnReceive(9, (i % 3) ? zv::wire::Channel::Reliable : zv::wire::Channel::Stream, b, f.now);
    f.now += 0.01;  // under the flood limit, so every message reaches the decoder
  }
  EXPECT_EQ(f.server.counters().flooded, 0u);
  // A lower bound, since a flipped byte can leave a message that still decodes.
  EXPECT_GT(f.server.counters().malformed, 1000u);
  f.ExpectRoomWorks();
}

}  // namespace
