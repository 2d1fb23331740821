#pragma once
// The lobby's and the quick search's rules as plain functions: team counts and the
// balance check, a bot's team, spawn indexes, ping figures and colours, the bot-join
// payload, room sizes and weathers, and which listed rooms a search keeps.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ai_participant.h"
#include "common/match_making_type.h"
#include "common/team.h"
#include "platform/net/wire/messages.h"
#include "platform/ui/color.h"

namespace zv::game::lobby {

struct TeamCounts {
  int red = 0;
  int blue = 0;
};
TeamCounts CountTeams(const std::vector<Team>& players, const std::vector<AIParticipant>& bots);
// Red when red has fewer members than blue, otherwise blue.
Team BotTeam(const TeamCounts& counts);
// Both teams hold exactly half of the places.
bool Balanced(const TeamCounts& counts, int maxPlayers);

struct SpawnIndexes {
  std::vector<std::optional<int>> players;  // none for a player without a team
  std::vector<int> bots;
};
// Blue players in order 0, 2, 4, ..., red 1, 3, 5, ...; bots continue both sequences.
SpawnIndexes AssignSpawnIndexes(const std::vector<Team>& players, const std::vector<Team>& bots);

// The mean of the players' pings, integer division; 0 without players.
int RoomPing(const std::vector<int>& pings);

// Lobby rows: green 1 to 99 ms, yellow 100 to 149, red otherwise (0 too).
Color RowPingColor(int ms);
// The number, or "999+" above 999.
std::string RowPingText(int ms);
// The ping indicator's picture and colour entry: 3 best (1 to 99) ... 0 worst (300 on);
// nothing for 0 or less, which keeps the entry it had.
std::optional<int> PingEntry(int ms);
std::string PingIndicatorText(int ms);

// Bot names must be unique in a room: draws again on a clash (from `draw`, which
// yields an index into the names) and gives up after a bounded number of tries.
std::string UniqueBotName(const std::vector<std::string>& taken, const std::function<int()>& draw);

// The `addAI` payload: name, rank, level, character, the unused extra, then "index-level".
wire::Array AddAIContent(const AIParticipant& bot, int extra);
// Nothing when the payload is not the catalogue's shape (a protocol violation).
std::optional<AIParticipant> ParseAddAI(const wire::Value& content);
// "3-2,14-1" style weapon lists, and one "index-level" entry.
std::optional<WeaponData> ParseWeapon(const std::string& text);

// The master's record of the bots' teams, in the order they joined; entries that are
// not a team end the record.
wire::Array BotTeamsContent(const std::vector<Team>& teams);
std::vector<Team> ParseBotTeams(const wire::Array& record);

// The chat line of the lobby.
std::string LobbyLine(const std::string& nick, const std::string& text);
// The countdown's lines, first to last.
const std::vector<std::string>& CountdownLines();

// Custom room sizes 4 -> 6 -> 8 -> 4 (and back), weathers Morning -> Evening -> Night.
int NextMaxPlayers(int current, bool isNext);
std::string NextWeather(const std::string& current, bool isNext);
// A draw 0 to 9: 0 to 4 "Morning", 5 to 7 "Night", 8 and 9 "Evening".
std::string WeatherForDraw(int draw);

// The search's first cut: rooms of the type's size (Custom: any), open ones only.
std::vector<wire::RoomInfo> SearchCandidates(const std::vector<wire::RoomInfo>& list, MatchMakingType type);
// A room qualifies when it carries the lock flag and is not locked.
bool QualifiesForQuickJoin(const wire::RoomInfo& room);

}  // namespace zv::game::lobby
