// The room vocabulary as the wire sees it: every registered call is a catalogue entry with
// exactly its parameters, every key has the protocol's type, and the typed forms refuse
// what the catalogue does not allow when the code compiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "match/scene/match_setup.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

using wire::Type;
using Signature = std::pair<std::string, std::vector<Type>>;

// The null pointer is never dereferenced; it exists so that the lambda can deduce the tuple's
// element types as P. Each is mapped to its wire type in order, so a call taking an int and a
// float, such as VacuumRPC, gives {Int, Float}, and an empty tuple gives an empty list.
template <class Tuple>
std::vector<Type> TypesOfTuple() {
  return []<class... P>(std::tuple<P...>*) { return std::vector<Type>{net::WireTypeOf<P>::value...}; }(
      static_cast<Tuple*>(nullptr));
}

// The entries of kAll have different types, so a loop cannot walk them: std::apply unpacks the
// tuple and the comma fold appends one signature per entry, in catalogue order. A name may occur
// twice with different parameters, so callers compare the whole pair.
std::vector<Signature> Catalogue() {
  std::vector<Signature> out;
  std::apply([&](const auto&... call) { (out.emplace_back(call.name, TypesOfTuple<typename std::remove_cvref_t<decltype(call)>::Params>()), ...); },
             vocab::call::kAll);
  return out;
}

// The calls whose handlers belong to the weapons, which are not built yet.
const std::set<std::string> kNotHandledYet = {
    "SwapRPC",        "VacuumRPC",     "GoalpostBlockRPC",   "PowerChargeRPC",    "SpeedRPC",
    "ShockwaveRPC",   "BallShockwaveRPC", "BlindRPC",        "ReverseMagnetRPC",  "PunchRPC",
    "KickRPC",        "FreezeBallRPC", "FreezePlayerRPC",    "InvertRPC",         "SpawnBallPortalRPC",
    "SpawnWallBlockRPC", "ExplosionRPC", "PortalRPC",        "SpringTrapRPC"};

TEST(RoomVocabulary, EveryRegisteredCallIsACatalogueEntryWithExactlyItsParameters) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  // Handlers must be registered before Registered() is read below, since the test compares what
  // this call leaves in the client with the catalogue.
  RegisterMatch(app);
  const auto catalogue = Catalogue();
  const auto registered = app.Service<net::NetClient>().rpcs().Registered();
  // With an empty list the first loop would pass without checking a single call.
  ASSERT_FALSE(registered.empty());
  // The two loops check opposite directions: no handler outside the catalogue, then no catalogue
  // entry without a handler. Either one alone would miss half of the mismatches.
  for (const auto& r : registered) {
    // find compares name and parameter list together, so a known name registered with a wrong
    // parameter type fails here.
    EXPECT_NE(std::find(catalogue.begin(), catalogue.end(), r), catalogue.end())
        << net::Signature(r.first, r.second) << " is registered but is not in the catalogue";
  }
  for (const auto& c : catalogue) {
    const bool handled = std::find(registered.begin(), registered.end(), c) != registered.end();
    // The exemption goes by name alone, so it covers both PortalRPC forms. Remove a name from the
    // set once its handler exists, or a later loss of that handler goes unnoticed.
    if (kNotHandledYet.count(c.first)) continue;
    EXPECT_TRUE(handled) << net::Signature(c.first, c.second) << " has no handler with exactly its parameters";
  }
}

TEST(RoomVocabulary, CallsHaveTheProtocolsParameterListsAndDelivery) {
  struct Case {
    const char* name;
    std::vector<Type> params;
    wire::RpcTarget delivery;
  };
  using enum Type;
  const auto A = wire::RpcTarget::All, AB = wire::RpcTarget::AllBuffered;
  // This table is kept apart from the catalogue, so changing a parameter or a delivery in one
  // place without the other fails the test. AssignTeamRPC, Goal and SwapRPC are the three calls
  // that are not buffered.
  const Case cases[] = {
      {"ApplySkin", {Int}, AB},           {"AssignTeamRPC", {String, String}, A},
      {"ChangeBallOwner", {Int}, AB},     {"Goal", {Int, String}, A},
      {"DashRPC", {Vec3}, AB},            {"DashStopRPC", {}, AB},
      {"MagnetRPC", {Float}, AB},         {"RingShieldRPC", {Float}, AB},
      {"TeleportRPC", {Vec3, Quat}, AB},  {"SwapRPC", {Int}, A},
      {"VacuumRPC", {Int, Float}, AB},    {"GoalpostBlockRPC", {Int}, AB},
      {"PowerChargeRPC", {Float}, AB},    {"SpeedRPC", {Float}, AB},
      {"ShockwaveRPC", {Vec3}, AB},       {"BallShockwaveRPC", {Vec3}, AB},
      {"BlindRPC", {String, Vec3, Float}, AB}, {"ReverseMagnetRPC", {Float}, AB},
      {"PunchRPC", {Vec3}, AB},           {"KickRPC", {Vec3, Int}, AB},
      {"FreezeBallRPC", {Float}, AB},     {"FreezePlayerRPC", {Int, Float}, AB},
      {"InvertRPC", {Int, Float}, AB},    {"SpawnBallPortalRPC", {Int, Float}, AB},
      {"SpawnWallBlockRPC", {Float}, AB}, {"ExplosionRPC", {}, AB},
      {"PortalRPC", {Int, Vec3, Quat}, AB}, {"PortalRPC", {Vec3, Quat}, AB},
      {"SpringTrapRPC", {Vec3}, AB},
  };
  std::vector<std::pair<Signature, wire::RpcTarget>> catalogue;
  // The same unpacking as in Catalogue(), with the delivery kept beside the signature.
  std::apply(
      [&](const auto&... call) {
        (catalogue.push_back(
             {{call.name, TypesOfTuple<typename std::remove_cvref_t<decltype(call)>::Params>()}, call.delivery}),
         ...);
      },
      vocab::call::kAll);
  // The loop below looks up just the expected calls. The equal size is what catches an extra
  // catalogue entry.
  ASSERT_EQ(catalogue.size(), std::size(cases));
  for (const auto& c : cases) {
    // The search goes by full signature because PortalRPC stands twice, as {Int, Vec3, Quat} and
    // as {Vec3, Quat}; a search by name would find the first one for both.
    auto it = std::find_if(catalogue.begin(), catalogue.end(),
                           [&](const auto& e) { return e.first == Signature{c.name, c.params}; });
    ASSERT_NE(it, catalogue.end()) << net::Signature(c.name, c.params) << " is missing";
    EXPECT_EQ(it->second, c.delivery) << c.name;
  }
}

TEST(RoomVocabulary, KeysHaveTheProtocolsTypes) {
  struct Case {
    const char* key;
    Type type;
  };
  using enum Type;
  const Case room[] = {{"Locked", Bool},      {"Status", String},        {"RoomPing", Int},     {"AICount", Int},
                       {"Weather", String},   {"BlueTeamScore", Int},    {"RedTeamScore", Int}, {"StartTime", Double},
                       {"StartPlan", Array},  {"BotTeams", Array}};
  const Case player[] = {{"PlayerPing", Int},      {"ReadyStatus", Bool}, {"PlayerRank", Int}, {"PlayerSkinIndex", Int},
                         {"CharLevel", Int},       {"Perks", String},     {"SpawnIndex", Int}, {"team", Byte}};
  auto walk = [](const auto& keys) {
    std::vector<std::pair<std::string, Type>> out;
    std::apply([&](const auto&... k) {
      (out.emplace_back(k.name, net::WireTypeOf<typename std::remove_cvref_t<decltype(k)>::Value>::value), ...);
    }, keys);
    return out;
  };
  auto check = [](const auto& expected, const std::vector<std::pair<std::string, Type>>& actual) {
    ASSERT_EQ(actual.size(), std::size(expected));
    for (const auto& c : expected) {
      auto it = std::find_if(actual.begin(), actual.end(), [&](const auto& a) { return a.first == c.key; });
      ASSERT_NE(it, actual.end()) << c.key << " is missing";
      EXPECT_EQ(it->second, c.type) << c.key;
    }
  };
  check(room, walk(vocab::kRoomKeys));
  check(player, walk(vocab::kPlayerKeys));
}

// What the typed forms refuse, checked when this file compiles.
using detail::ArgsFit;
// The match is on exact types. C++ would convert an int or a double to float silently, but here
// the argument's type decides what is accepted, so the caller has to convert explicitly.
static_assert(ArgsFit<std::tuple<float>, float>::value);
static_assert(!ArgsFit<std::tuple<float>, int>::value, "an int where the handler takes a float");
static_assert(!ArgsFit<std::tuple<float>, double>::value, "a double where the handler takes a float");
static_assert(!ArgsFit<std::tuple<int32_t>, bool>::value);
static_assert(!ArgsFit<std::tuple<int32_t, float>, int32_t>::value, "too few arguments");
static_assert(!ArgsFit<std::tuple<>, int32_t>::value, "too many arguments");
// Text is the looser case: a string parameter accepts a character pointer as well as a
// std::string. A single char is refused below.
static_assert(ArgsFit<std::tuple<std::string, std::string>, const char*, std::string&>::value);
static_assert(!ArgsFit<std::tuple<std::string>, char>::value);
// The trailing MessageInfo is not an argument the sender passes, so it is dropped, and const and
// reference are stripped from the rest. The result can be compared with a catalogue entry's
// Params.
static_assert(std::is_same_v<detail::WithoutInfo<const wire::Vec3&, const net::MessageInfo&>::type, std::tuple<wire::Vec3>>);
static_assert(std::is_same_v<detail::WithoutInfo<>::type, std::tuple<>>);

TEST(RoomVocabulary, EventSendersFollowTheCatalogue) {
  struct Case {
    uint8_t code;
    vocab::Sender sender;
  };
  const Case cases[] = {{vocab::event::lobbyMessage, vocab::Sender::Anyone},
                        {vocab::event::addPlayerScore, vocab::Sender::Master},
                        {vocab::event::startGame, vocab::Sender::Master},
                        {vocab::event::addAI, vocab::Sender::Master},
                        {vocab::event::inGameMessage, vocab::Sender::Anyone}};
  // The code is a uint8_t, which a stream would print as a character; int() makes the failure
  // message show the number.
  for (const auto& c : cases) EXPECT_EQ(vocab::event::SenderOf(c.code), c.sender) << int(c.code);
}

}  // namespace
}  // namespace zv::game
