#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "platform/net/wire/message_codec.h"
#include "platform/net/wire/value_codec.h"

using namespace zv::wire;

namespace {

// A decoding failure is reported as a non-fatal expectation, since a fatal one cannot be used in a
// function that returns a value. The caller then gets a default Value, and its own checks go on
// with that.
Value RoundTrip(const Value& v) {
  auto r = DecodeValue(EncodeValue(v));
  EXPECT_TRUE(r.ok()) << DecodeErrorName(r.error);
  return r.ok() ? *r.value : Value();
}

TEST(WireValue, EveryTypeSurvivesWithItsOwnType) {
  const std::vector<Value> cases = {
      Value(),
      Value(int32_t(0)),
      Value(int32_t(-1)),
      Value(std::numeric_limits<int32_t>::max()),
      Value(std::numeric_limits<int32_t>::min()),
      Value(1.0f),
      Value(0.1f),
      Value(1.0),
      Value(1e300),
      Value(true),
      Value(false),
      Value(""),
      Value("héllo"),
      Value(Byte{0}),
      Value(Byte{255}),
      Value(Vec3(1.5f, -2.f, 3.25f)),
      Value(Quat(0.5f, 0.1f, -0.2f, 0.3f)),
      Value(Array{Value(1), Value(1.f), Value(Byte{1}), Value(1.0)}),
      Value(Map{{"team", Value(Byte{2})}, {"Perks", Value("3-2,14-1")}, {"nested", Value(Array{Value(Map{})})}}),
  };
  for (auto& v : cases) {
    Value back = RoundTrip(v);
    // Compared on its own, so a value that comes back with the right number but another type is
    // reported as a type change.
    EXPECT_EQ(back.type(), v.type()) << Describe(v);
    EXPECT_EQ(back, v) << Describe(v) << " came back as " << Describe(back);
  }
}

TEST(WireValue, NumbersThatLookAlikeStayApart) {
  // 1, 1.0f, 1.0 and byte 1 are four different values on the wire.
  Array a = {Value(int32_t(1)), Value(1.0f), Value(1.0), Value(Byte{1})};
  Value back = RoundTrip(Value(a));
  auto& b = *back.get<Array>();
  EXPECT_EQ(b[0].type(), Type::Int);
  EXPECT_EQ(b[1].type(), Type::Float);
  EXPECT_EQ(b[2].type(), Type::Double);
  EXPECT_EQ(b[3].type(), Type::Byte);
  EXPECT_NE(b[0], b[1]);
  EXPECT_NE(b[0], b[3]);
}

TEST(WireValue, FloatBitsAreExact) {
  // The next float above 1.0 differs from it in the last bit only, so rounding on the way would
  // show.
  float tricky = std::nextafter(1.0f, 2.0f);
  EXPECT_EQ(*RoundTrip(Value(tricky)).get<float>(), tricky);
  Quat q(0.70710677f, 0.f, 0.70710677f, 0.f);
  // Copied out by value, because the temporary that holds the Quat ends with this statement.
  auto back = *RoundTrip(Value(q)).get<Quat>();
  EXPECT_EQ(back.w, q.w);
  EXPECT_EQ(back.x, q.x);
  EXPECT_EQ(back.y, q.y);
  EXPECT_EQ(back.z, q.z);
}

TEST(WireValue, QuaternionTravelsAsXyzw) {
  // The layout is part of the protocol: ext 3, then x, y, z, w as little-endian floats.
  Bytes b = EncodeValue(Value(Quat(4.f, 1.f, 2.f, 3.f)));  // w = 4
  // 2 bytes of header plus 4 floats of 4 bytes make 18. So x starts at index 2 and w at 2 + 3 * 4
  // = 14.
  ASSERT_EQ(b.size(), 18u);
  EXPECT_EQ(b[0], 0xd8);
  EXPECT_EQ(b[1], 3);
  float x;
  std::memcpy(&x, &b[2], 4);
  EXPECT_EQ(x, 1.f);
  float w;
  std::memcpy(&w, &b[14], 4);
  EXPECT_EQ(w, 4.f);
}

struct BadInput {
  const char* name;
  Bytes bytes;
  DecodeError expected;
};

TEST(WireValue, BadInputIsRefusedWithAReason) {
  Bytes deep;
  for (int i = 0; i < 40; ++i) deep.push_back(0x91);  // arrays of one, nested 40 deep
  // The innermost element completes the nest, so depth is the only thing left to refuse.
  deep.push_back(0x01);
  // 70 * 1024 = 71680 bytes. The "trailing" row starts with the same byte, so expecting Oversized
  // here and not TrailingBytes means that size is judged first.
  Bytes big(70 * 1024, 0x01);

  const std::vector<BadInput> cases = {
      {"empty", {}, DecodeError::Empty},
      {"cut string", {0xa5, 'a', 'b'}, DecodeError::Malformed},
      {"cut array", {0x93, 0x01}, DecodeError::Malformed},
      {"reserved byte", {0xc1}, DecodeError::Malformed},
      {"trailing", {0x01, 0x02}, DecodeError::TrailingBytes},
      {"too deep", deep, DecodeError::TooDeep},
      {"oversized", big, DecodeError::Oversized},
      {"bin", {0xc4, 0x01, 0x00}, DecodeError::Unsupported},
      {"unknown ext", {0xd4, 0x09, 0x00}, DecodeError::Unsupported},
      {"vector ext too short", {0xd5, 0x02, 0x00, 0x00}, DecodeError::Malformed},
      {"int64 beyond int32", {0xcf, 0, 0, 0, 1, 0, 0, 0, 0}, DecodeError::Unsupported},
      {"negative beyond int32", {0xd3, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 0}, DecodeError::Unsupported},
      {"int key", {0x81, 0x01, 0x01}, DecodeError::Unsupported},
      {"forged array length", {0xdd, 0xff, 0xff, 0xff, 0xff}, DecodeError::Malformed},
  };
  for (auto& c : cases) {
    auto r = DecodeValue(c.bytes);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error, c.expected) << c.name << ": got " << DecodeErrorName(r.error);
  }
}

// NaN and infinity are refused wherever they sit: alone, in a vector or rotation, deep in
// a call's arguments. Finite extremes still pass.
TEST(WireValue, NonFiniteNumbersAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Value v;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"float NaN", Value(nan), true},
      {"float infinity", Value(-inf), true},
      {"double NaN", Value(std::numeric_limits<double>::quiet_NaN()), true},
      {"double infinity", Value(std::numeric_limits<double>::infinity()), true},
      {"vector with a NaN", Value(Vec3(0.f, nan, 0.f)), true},
      {"rotation with infinity", Value(Quat(1.f, 0.f, 0.f, inf)), true},
      {"NaN in a nested array", Value(Array{Value(1), Value(Array{Value("a"), Value(Vec3(nan))})}), true},
      {"NaN in a map", Value(Map{{"k", Value(nan)}}), true},
      {"largest float", Value(std::numeric_limits<float>::max()), false},
      {"smallest subnormal", Value(std::numeric_limits<float>::denorm_min()), false},
      {"plain vector", Value(Vec3(1.f, -2.f, 3.f)), false},
  };
  for (const auto& c : cases) {
    auto r = DecodeValue(EncodeValue(c.v));
    EXPECT_EQ(!r.ok(), c.refused) << c.name;
    EXPECT_EQ(IsFinite(c.v), !c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(r.error, DecodeError::NonFinite) << c.name << ": got " << DecodeErrorName(r.error);
    }
  }
  // a whole message with a NaN in a call's arguments goes nowhere
  auto rpc = DecodeMessage(EncodeMessage(Rpc{2001, "DashRPC", {Value(Vec3(nan, 0.f, 0.f))}, 0}));
  EXPECT_EQ(rpc.error, DecodeError::NonFinite);
}

TEST(WireMessage, MessagesRoundTrip) {
  ObjectInfo obj;
  obj.viewId = 2001;
  obj.owner = 2;
  obj.templateName = "Player";
  obj.position = Vec3(1, 2, 3);
  obj.group = Byte{4};
  obj.data = {Value(7), Value("x")};
  RoomOptions opts;
  opts.maxPlayers = Byte{8};
  opts.lobbyProperties = {"RoomPing", "Password", "Status", "AICount"};
  opts.customProperties = {{"Password", Value("")}, {"RoomPing", Value(0)}};

  std::vector<Message> cases = {
      Hello{kProtocolVersion, "Tormivale_v4.0", "ann", "ann", 1},
      CreateRoom{"r1", opts, {{"ReadyStatus", Value(false)}}},
      Rpc{2001, "PortalRPC", {Value(3), Value(Vec3(1, 2, 3)), Value(Quat(1, 0, 0, 0))}, int32_t(RpcTarget::AllBuffered)},
      Spawned{obj},
      Stream{{StreamRecord{2001, {Value(Vec3(1, 0, 0)), Value(Quat(1, 0, 0, 0))}}}},
      RoomList{true, {RoomInfo{"r1", false, 3, Byte{8}, true, {{"AICount", Value(1)}}}}},
      LeaveRoom{},
  };
  // Messages are compared through their encoded bytes, so a field the decoder drops or changes
  // shows up in the second encoding. A field the encoder itself left out would not; the Rpc checks
  // after the loop look at the fields themselves.
  for (auto& m : cases) {
    Bytes b = EncodeMessage(m);
    auto r = DecodeMessage(b);
    ASSERT_TRUE(r.ok()) << MsgTypeName(TypeOf(m)) << ": " << DecodeErrorName(r.error);
    EXPECT_EQ(TypeOf(*r.value), TypeOf(m));
    EXPECT_EQ(EncodeMessage(*r.value), b) << MsgTypeName(TypeOf(m));
  }
  // Index 2 is the Rpc row, so this depends on the order of the table.
  auto rpc = DecodeMessage(EncodeMessage(cases[2]));
  auto& back = std::get<Rpc>(*rpc.value);
  EXPECT_EQ(back.method, "PortalRPC");
  EXPECT_EQ(back.args[0].type(), Type::Int);
  EXPECT_EQ(back.args[1].type(), Type::Vec3);
  EXPECT_EQ(back.args[2].type(), Type::Quat);
}

TEST(WireMessage, WrongShapesAreMistypedOrUnknown) {
  struct Case {
    const char* name;
    Value v;
    DecodeError expected;
  };
  // Each row is a valid Value, so the byte layer accepts it and the refusal comes from the message
  // layer. The Ping rows show that field types and count must match exactly: one double, not a
  // float, not none, not two.
  const std::vector<Case> cases = {
      {"not an array", Value(3), DecodeError::Mistyped},
      {"empty array", Value(Array{}), DecodeError::Mistyped},
      {"code as string", Value(Array{Value("Ping"), Value(1.0)}), DecodeError::Mistyped},
      {"unknown code", Value(Array{Value(999)}), DecodeError::UnknownMessage},
      {"ping with a float", Value(Array{Value(int32_t(MsgType::Ping)), Value(1.0f)}), DecodeError::Mistyped},
      {"ping missing field", Value(Array{Value(int32_t(MsgType::Ping))}), DecodeError::Mistyped},
      {"ping extra field", Value(Array{Value(int32_t(MsgType::Ping)), Value(1.0), Value(1.0)}), DecodeError::Mistyped},
      {"destroy with a byte id", Value(Array{Value(int32_t(MsgType::Destroy)), Value(Byte{3})}), DecodeError::Mistyped},
      {"stream record not a record",
       Value(Array{Value(int32_t(MsgType::Stream)), Value(Array{Value(5)})}), DecodeError::Mistyped},
  };
  for (auto& c : cases) {
    auto r = DecodeMessage(EncodeValue(c.v));
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error, c.expected) << c.name << ": got " << DecodeErrorName(r.error);
  }
}

}  // namespace
