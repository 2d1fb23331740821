#include "platform/net/wire/message_codec.h"

#include <type_traits>
#include <utility>

namespace zv::wire {

const char* MsgTypeName(MsgType t) {
  switch (t) {
// A message type without a line in this list gets the name "?".
#define ZV_CASE(n) \
  case MsgType::n: return #n;
    ZV_CASE(Hello) ZV_CASE(Ping) ZV_CASE(CreateRoom) ZV_CASE(JoinRoom) ZV_CASE(LeaveRoom) ZV_CASE(SetProperties)
    ZV_CASE(SetRoomFlags) ZV_CASE(RaiseEvent) ZV_CASE(Rpc) ZV_CASE(Instantiate) ZV_CASE(Destroy)
    ZV_CASE(TransferOwnership) ZV_CASE(Stream) ZV_CASE(FindFriends) ZV_CASE(StatsRequest) ZV_CASE(Welcome)
    ZV_CASE(Refused) ZV_CASE(Pong) ZV_CASE(OpFailed) ZV_CASE(RoomList) ZV_CASE(JoinedRoom) ZV_CASE(LeftRoom)
    ZV_CASE(PlayerJoined) ZV_CASE(PlayerLeft) ZV_CASE(MasterChanged) ZV_CASE(PropertiesChanged)
    ZV_CASE(RoomFlags) ZV_CASE(Event) ZV_CASE(RpcCall) ZV_CASE(Spawned) ZV_CASE(Destroyed)
    ZV_CASE(OwnerChanged) ZV_CASE(StreamRelay) ZV_CASE(FriendList) ZV_CASE(Stats)
#undef ZV_CASE
  }
  return "?";
}

namespace {

template <class T>
concept Record = requires(T t) { t.Fields(); };

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- to Value ----
template <class T>
Value ToValue(const T& field);

// A nested record carries no type code: a RegionInfo with code "eu" and number 3 becomes ["eu",
// 3].
template <Record T>
Value RecordToValue(const T& r) {
  Array a;
  auto fields = const_cast<T&>(r).Fields();  // Fields() only hands out references
  a.reserve(std::tuple_size_v<decltype(fields)>);
  // The comma fold runs left to right, which keeps the values in Fields() order.
  std::apply([&](auto&... f) { (a.push_back(ToValue(f)), ...); }, fields);
  return Value(std::move(a));
}

template <class T>
Value ToValue(const T& field) {
  if constexpr (std::is_same_v<T, Value>) {
    return field;
  } else if constexpr (std::is_same_v<T, Array> || std::is_same_v<T, Map> || std::is_same_v<T, std::string> ||
                       std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                       std::is_same_v<T, bool> || std::is_same_v<T, Byte> || std::is_same_v<T, Vec3> ||
                       std::is_same_v<T, Quat>) {
    return Value(field);
  } else if constexpr (IsVector<T>::value) {
    Array a;
    a.reserve(field.size());
    for (auto& e : field) a.push_back(ToValue(e));
    return Value(std::move(a));
  } else {
    // A plain uint8_t field stops the build here; small numbers have to be declared as Byte.
    static_assert(Record<T>, "no wire form for this field type");
    return RecordToValue(field);
  }
}

// ---- from Value ----
template <class T>
bool FromValue(Value& v, T& out);

template <Record T>
bool RecordFromValue(Value& v, T& r) {
  auto* a = v.get<Array>();
  auto fields = r.Fields();
  constexpr size_t n = std::tuple_size_v<decltype(fields)>;
  // The exact count also keeps every index used below in range.
  if (!a || a->size() != n) return false;
  return [&]<size_t... I>(std::index_sequence<I...>) {
    // Stops at the first field that does not fit. Earlier fields have been moved out by then, so
    // after false neither the array nor the record may be used.
    return (FromValue((*a)[I], std::get<I>(fields)) && ...);
  }(std::make_index_sequence<n>{});
}

template <class T>
bool FromValue(Value& v, T& out) {
  if constexpr (std::is_same_v<T, Value>) {
    out = std::move(v);
    return true;
  } else if constexpr (std::is_same_v<T, Array> || std::is_same_v<T, Map> || std::is_same_v<T, std::string> ||
                       std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                       std::is_same_v<T, bool> || std::is_same_v<T, Byte> || std::is_same_v<T, Vec3> ||
                       std::is_same_v<T, Quat>) {
    // Nothing is converted: an Int value in the place of a float field fails the decode.
    auto* p = v.get<T>();
    if (!p) return false;
    out = std::move(*p);
    return true;
  } else if constexpr (IsVector<T>::value) {
    auto* a = v.get<Array>();
    if (!a) return false;
    out.clear();
    out.resize(a->size());
    for (size_t i = 0; i < a->size(); ++i) {
      if (!FromValue((*a)[i], out[i])) return false;
    }
    return true;
  } else {
    return RecordFromValue(v, out);
  }
}

template <class M>
Value MessageToValue(const M& m) {
  Array a;
  auto fields = const_cast<M&>(m).Fields();
  a.reserve(1 + std::tuple_size_v<decltype(fields)>);
  a.push_back(Value(static_cast<int32_t>(M::kType)));
  std::apply([&](auto&... f) { (a.push_back(ToValue(f)), ...); }, fields);
  return Value(std::move(a));
}

template <class M>
bool MessageFromArray(Array& a, Message& out) {
  M m;
  auto fields = m.Fields();
  constexpr size_t n = std::tuple_size_v<decltype(fields)>;
  // Fields added at the end of a message may be left out; they keep their defaults.
  size_t optional = 0;
  if constexpr (requires { M::kOptionalTail; }) optional = M::kOptionalTail;
  if (a.size() > n + 1 || a.size() + optional < n + 1) return false;
  bool ok = [&]<size_t... I>(std::index_sequence<I...>) {
    return ((I + 1 >= a.size() || FromValue(a[I + 1], std::get<I>(fields))) && ...);
  }(std::make_index_sequence<n>{});
  if (!ok) return false;
  out = std::move(m);
  return true;
}

// Finds the alternative whose kType matches the code; false when none does.
template <size_t I = 0>
bool DecodeAlternative(int32_t code, Array& a, Message& out, bool& known) {
  if constexpr (I == std::variant_size_v<Message>) {
    known = false;
    return false;
  } else {
    using M = std::variant_alternative_t<I, Message>;
    // The first match wins, so two messages sharing a kType would both decode as the earlier one
    // in the variant.
    if (static_cast<int32_t>(M::kType) == code) {
      // Set before the fields are read, so that a failure in them is told apart from an unknown
      // code.
      known = true;
      return MessageFromArray<M>(a, out);
    }
    return DecodeAlternative<I + 1>(code, a, out, known);
  }
}

}  // namespace

MsgType TypeOf(const Message& m) {
  return std::visit([](const auto& x) { return std::decay_t<decltype(x)>::kType; }, m);
}

void EncodeMessage(const Message& m, Bytes& out) {
  std::visit([&](const auto& x) { EncodeValue(MessageToValue(x), out); }, m);
}

Bytes EncodeMessage(const Message& m) {
  Bytes out;
  EncodeMessage(m, out);
  return out;
}

Result<Message> DecodeMessage(std::span<const uint8_t> data, const DecodeLimits& limits) {
  auto v = DecodeValue(data, limits);
  if (!v) return Result<Message>::Fail(v.error);
  // Points into v, whose contents are moved into the message below, so v has to stay alive until
  // then.
  auto* a = v.value->get<Array>();
  if (!a || a->empty()) return Result<Message>::Fail(DecodeError::Mistyped);
  auto* code = (*a)[0].get<int32_t>();
  if (!code) return Result<Message>::Fail(DecodeError::Mistyped);
  // Starts as a default Hello, the first alternative, and must not be returned unless decoding
  // succeeds.
  Message out;
  bool known = false;
  if (!DecodeAlternative(*code, *a, out, known)) {
    // For example, [57] is Mistyped because PlayerJoined lacks its field, while [99] is
    // UnknownMessage because no alternative has that code.
    return Result<Message>::Fail(known ? DecodeError::Mistyped : DecodeError::UnknownMessage);
  }
  return Result<Message>{std::move(out), DecodeError::None};
}

}  // namespace zv::wire
