#include "rooms/lobby_rules.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "rooms/room_vocabulary.h"
#include "rooms/utilit.h"

namespace zv::game::lobby {

// Members on neither Red nor Blue are not counted, so the two counts can add up to less than the
// number of participants.
TeamCounts CountTeams(const std::vector<Team>& players, const std::vector<AIParticipant>& bots) {
  TeamCounts c;
  auto add = [&c](Team t) {
    if (t == Team::Red) ++c.red;
    if (t == Team::Blue) ++c.blue;
  };
  for (Team t : players) add(t);
  for (const AIParticipant& b : bots) add(b.team);
  return c;
}

// A tie goes to Blue: 2-2 gives Blue, and the resulting 2-3 then gives Red.
Team BotTeam(const TeamCounts& counts) { return counts.red < counts.blue ? Team::Red : Team::Blue; }

bool Balanced(const TeamCounts& counts, int maxPlayers) {
  // Doubling the counts avoids a rounded half: with 5 places, 2-2 fails here, while comparing with
  // 5 / 2 would accept it.
  return counts.red * 2 == maxPlayers && counts.blue * 2 == maxPlayers;
}

SpawnIndexes AssignSpawnIndexes(const std::vector<Team>& players, const std::vector<Team>& bots) {
  SpawnIndexes out;
  int blue = 0, red = 1;
  auto next = [&](Team t) -> std::optional<int> {
    // Hands out the current index and moves the counter on by two, so blue stays even and red odd.
    if (t == Team::Blue) return std::exchange(blue, blue + 2);
    if (t == Team::Red) return std::exchange(red, red + 2);
    return std::nullopt;
  };
  for (Team t : players) out.players.push_back(next(t));
  // Must run after the players' loop because it continues the same counters: players Blue, Red,
  // Blue take 0, 1, 2, then a Red bot gets 3.
  for (Team t : bots) out.bots.push_back(next(t).value_or(0));
  return out;
}

int RoomPing(const std::vector<int>& pings) {
  // Keeps the division below from dividing by zero.
  if (pings.empty()) return 0;
  long sum = 0;
  for (int p : pings) sum += p;
  // The cast keeps the division signed; dividing by the unsigned size would turn a negative sum
  // into a huge number.
  return static_cast<int>(sum / static_cast<long>(pings.size()));
}

Color RowPingColor(int ms) {
  if (ms >= 1 && ms <= 99) return Color::Bytes(0, 255, 0);
  if (ms >= 100 && ms <= 149) return Color::Bytes(255, 235, 4);
  return Color::Bytes(255, 0, 0);
}

std::string RowPingText(int ms) { return ms > 999 ? "999+" : std::to_string(ms); }

// An empty result differs from 0, which is the worst entry, so callers must test for presence
// first. For example, 250 gives 1.
std::optional<int> PingEntry(int ms) {
  if (ms <= 0) return std::nullopt;
  if (ms <= 99) return 3;
  if (ms <= 199) return 2;
  if (ms <= 299) return 1;
  return 0;
}

std::string PingIndicatorText(int ms) { return ms >= 1000 ? "999+" : std::to_string(ms); }

std::string UniqueBotName(const std::vector<std::string>& taken, const std::function<int()>& draw) {
  // Far more tries than a full 8-place room needs (at most 7 names are taken of 78).
  constexpr int kTries = 64;
  std::string name;
  for (int i = 0; i < kTries; ++i) {
    // Clamping keeps an out-of-range draw inside the name table: 90 becomes 77.
    const int k = std::clamp(draw(), 0, 77);
    name = Utilit::aiNames[static_cast<size_t>(k)];
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  }
  // Reached when all the tries clashed; the last drawn name is returned although it is taken.
  return name;
}

wire::Array AddAIContent(const AIParticipant& bot, int extra) {
  // The int32_t casts fix the stored type, which ParseAddAI asks for exactly.
  wire::Array a{wire::Value(bot.nickName), wire::Value(int32_t(bot.aiRank)), wire::Value(int32_t(bot.characterLevel)),
                wire::Value(int32_t(bot.characterIndex)), wire::Value(int32_t(extra))};
  for (const WeaponData& w : bot.weaponData) {
    a.emplace_back(std::to_string(static_cast<int>(w.index)) + "-" + std::to_string(w.level));
  }
  return a;
}

std::optional<WeaponData> ParseWeapon(const std::string& text) {
  const size_t dash = text.find('-');
  // A dash in front means there is no index, which also turns away negative ones such as "-1-2".
  if (dash == std::string::npos || dash == 0) return std::nullopt;
  int index = 0, level = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto r1 = std::from_chars(b, b + dash, index);
  auto r2 = std::from_chars(b + dash + 1, e, level);
  // Both numbers must use up their whole part, so "3x-2" and "3-2x" are refused.
  if (r1.ec != std::errc() || r1.ptr != b + dash || r2.ec != std::errc() || r2.ptr != e) return std::nullopt;
  // The range is checked before the cast to Weapons.
  if (index < 0 || index > static_cast<int>(Weapons::DoubleDiamonds)) return std::nullopt;
  WeaponData w;
  w.index = static_cast<Weapons>(index);
  w.level = level;
  return w;
}

std::optional<AIParticipant> ParseAddAI(const wire::Value& content) {
  const wire::Array* a = content.get<wire::Array>();
  // The first five values are required; a bot without weapons has exactly five.
  if (!a || a->size() < 5) return std::nullopt;
  const std::string* name = (*a)[0].get<std::string>();
  const int32_t* rank = (*a)[1].get<int32_t>();
  const int32_t* level = (*a)[2].get<int32_t>();
  const int32_t* character = (*a)[3].get<int32_t>();
  // The fifth value must be an int32_t but is not stored.
  if (!name || !rank || !level || !character || !(*a)[4].get<int32_t>()) return std::nullopt;
  AIParticipant bot;
  bot.nickName = *name;
  bot.aiRank = *rank;
  bot.characterLevel = *level;
  bot.characterIndex = *character;
  for (size_t i = 5; i < a->size(); ++i) {
    const std::string* s = (*a)[i].get<std::string>();
    auto w = s ? ParseWeapon(*s) : std::nullopt;
    // One malformed weapon entry rejects the whole bot.
    if (!w) return std::nullopt;
    bot.weaponData.push_back(*w);
  }
  return bot;
}

wire::Array BotTeamsContent(const std::vector<Team>& teams) {
  wire::Array a;
  for (Team t : teams) a.emplace_back(int32_t(t));
  return a;
}

std::vector<Team> ParseBotTeams(const wire::Array& record) {
  std::vector<Team> out;
  for (const wire::Value& v : record) {
    const int32_t* t = v.get<int32_t>();
    if (!t || (*t != int32_t(Team::Red) && *t != int32_t(Team::Blue))) break;
    out.push_back(static_cast<Team>(*t));
  }
  return out;
}

std::string LobbyLine(const std::string& nick, const std::string& text) {
  return "<color=#98B9DC>" + nick + " : </color><color=#7089A8>" + text + "</color>";
}

const std::vector<std::string>& CountdownLines() {
  static const std::vector<std::string> lines = {
      "<color=#00FF00>5</color>", "<color=#00FF00>4</color>", "<color=#00FF00>3</color>",
      "<color=#00FF00>2</color>", "<color=#00FF00>1</color>", "<color=#00FF00>Lets Play...!!!</color>"};
  return lines;
}

// A size other than 4, 6 or 8 leads to 4 in either direction.
int NextMaxPlayers(int current, bool isNext) {
  if (isNext) return current == 4 ? 6 : current == 6 ? 8 : 4;
  return current == 4 ? 8 : current == 8 ? 6 : 4;
}

std::string NextWeather(const std::string& current, bool isNext) {
  using namespace vocab::room;
  const std::string m = kMorning, e = kEvening, n = kNight;
  if (current == m) return isNext ? e : n;
  if (current == e) return isNext ? n : m;
  if (current == n) return isNext ? m : e;
  // An unknown weather is left as it is.
  return current;
}

std::string WeatherForDraw(int draw) {
  using namespace vocab::room;
  if (draw <= 4) return kMorning;
  if (draw <= 7) return kNight;
  return kEvening;
}

std::vector<wire::RoomInfo> SearchCandidates(const std::vector<wire::RoomInfo>& list, MatchMakingType type) {
  // No place count means no size filter.
  const std::optional<int> places = PlaceCount(type);
  std::vector<wire::RoomInfo> out;
  for (const wire::RoomInfo& r : list) {
    if (r.removed || !r.isOpen) continue;
    if (places && r.maxPlayers.value != *places) continue;
    out.push_back(r);
  }
  return out;
}

bool QualifiesForQuickJoin(const wire::RoomInfo& room) {
  auto it = room.properties.find(vocab::room::Locked.name);
  if (it == room.properties.end()) return false;
  const bool* locked = it->second.get<bool>();
  return locked && !*locked;
}

}  // namespace zv::game::lobby
