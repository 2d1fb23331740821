#include "rooms/utilit.h"

#include <algorithm>
#include <array>

#include "platform/core/random.h"
#include "rooms/game_random.h"
#include "rooms/lobby_rules.h"
#include "rooms/notification.h"
#include "rooms/room_link.h"

namespace zv::game {

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), false);
}

// The number of arguments picks the overload, so passing false as the third one still selects this
// cached form.
void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), true);
}

namespace {
using Levels = std::array<int, 3>;
// Returns a pointer into static rows, which stays valid after the call, or null for a weapon with
// no timed effect, including values outside the enum. Weapons that share timings share a row:
// Blind at level 2 reads the second entry of kPortalBlind, 15.
const Levels* DurationsOf(int weaponIndex) {
  static constexpr Levels kFreezeVacuum{5, 6, 7}, kRing{5, 7, 10}, kPortalBlind{10, 15, 20}, kTimed{5, 7, 9},
      kInvert{10, 12, 15};
  switch (static_cast<Weapons>(weaponIndex)) {
    case Weapons::FreezePlayer:
    case Weapons::FreezeBall:
    case Weapons::Vacuum: return &kFreezeVacuum;
    case Weapons::RingShield: return &kRing;
    case Weapons::PlayerPortal:
    case Weapons::BallPortal:
    case Weapons::Blind: return &kPortalBlind;
    case Weapons::Powercharge:
    case Weapons::Speed:
    case Weapons::ReverseMagnet: return &kTimed;
    case Weapons::InvertControls: return &kInvert;
    default: return nullptr;
  }
}
// Cooldowns by weapon value 0..21 and level 1..3; the magnet's row is not read.
constexpr std::array<Levels, kLaunchableWeaponCount> kCoolDowns{{
    {25, 20, 15}, {25, 20, 15}, {25, 26, 27}, {25, 26, 27}, {40, 35, 30}, {20, 15, 10}, {20, 15, 10}, {30, 30, 30},
    {25, 27, 30}, {40, 41, 42}, {12, 10, 8},  {45, 40, 35}, {30, 35, 40}, {30, 35, 40}, {20, 22, 24}, {25, 27, 29},
    {30, 25, 20}, {30, 25, 20}, {40, 45, 50}, {35, 37, 39}, {27, 22, 17}, {40, 42, 45},
}};
constexpr int kMagnetCoolDown = 30;
// Guards the `level - 1` subscripts below, so test it before indexing a row.
bool InLevels(int level) { return level >= kMinWeaponLevel && level <= kMaxWeaponLevel; }
}  // namespace

int Utilit::GetWeaponDuration(int weaponIndex, int weaponLevel) {
  const Levels* row = DurationsOf(weaponIndex);
  if (!row || !InLevels(weaponLevel)) return -1;
  return (*row)[static_cast<size_t>(weaponLevel - 1)];
}

// The order of checks matters: the index is tested before it is used as a subscript, and the
// magnet is answered before the level is looked at. Index 4 at level 3 reads the last entry of
// {40, 35, 30}, which is 30.
int Utilit::GetWeaponCoolDown(int weaponIndex, int weaponLevel) {
  if (weaponIndex < 0 || weaponIndex >= kLaunchableWeaponCount) return 0;
  if (weaponIndex == static_cast<int>(Weapons::Magnet)) return kMagnetCoolDown;
  if (!InLevels(weaponLevel)) return 0;
  return kCoolDowns[static_cast<size_t>(weaponIndex)][static_cast<size_t>(weaponLevel - 1)];
}

WeaponData Utilit::GetRandomWeapon(std::mt19937& rng) {
  WeaponData w;
  // Both ends of the distribution are inclusive, hence the count minus one. The index is drawn
  // before the level; swapping them changes what a seeded engine yields.
  w.index = static_cast<Weapons>(std::uniform_int_distribution<int>(0, kLaunchableWeaponCount - 1)(rng));
  w.level = std::uniform_int_distribution<int>(kMinWeaponLevel, kMaxWeaponLevel)(rng);
  return w;
}

WeaponData Utilit::GetRandomWeapon() { return GetRandomWeapon(App::Current()->Service<Random>().engine()); }

// The count is drawn first, then weapons are drawn until that many differ. Only the index is
// compared, so a repeat is dropped together with its level, and the engine has still moved on. The
// loop can end because there are far more launchable weapons than the three it may need.
std::vector<WeaponData> Utilit::GetRandomWeapons(std::mt19937& rng) {
  const size_t n = static_cast<size_t>(std::uniform_int_distribution<int>(2, 3)(rng));
  std::vector<WeaponData> out;
  while (out.size() < n) {
    WeaponData w = GetRandomWeapon(rng);
    const bool known = std::any_of(out.begin(), out.end(), [&](const WeaponData& o) { return o.index == w.index; });
    if (!known) out.push_back(w);
  }
  return out;
}

// The size is repeated in the header. A list shorter than that size still compiles and leaves null
// pointers at its end.
const std::array<const char*, 78> Utilit::aiNames = {
    "Rudolph",     "Cassandra",        "AntiGone",    "Ariel",           "Tiresias",      "Tristan",
    "Belle",       "Caliban",          "Snow White",  "Henry",           "Creonte",       "Prospero",
    "Haemon",      "Viola",            "Malvolio",    "Duke",            "Olivia",        "Andrew",
    "Torvald",     "Mr. Twit",         "Miranda",     "Sebastian",       "Ferdinand",     "Alonso",
    "Anthony",     "Brian",            "Chris",       "Daniel",          "David",         "George",
    "James",       "Jeff",             "John",        "Mark",            "Robert",        "Steven",
    "Thomas",      "^_^CharConceite",  "CharGillette", "Costarican_XD",  "CharLice_XP",   "Paragon",
    "PassnidgeChar<3", "Charinter",    "XX-CharPituitary-XX", "??Pillock??", "OpticianChar?", "-_-CharIce-_-",
    "CharLolcat",  "BrutusChar",       "CharAmelio",  "CharEleazar",     "{_CharDefiance_}", "Xx_Galileo_xX",
    "Mutterhar",   "CharDray",         "Mor@$$",      "Irked(h4r",       "Char0!ly",      "Wh!sper!ng",
    "Accurate",    "CharIkea",         "G()()s@ndEr", "PetowkerCha",     "Finch",         "WoOdCoUrTcHaR_xX",
    "CharNect!",   "PleasedChar",      "PEpperC#ar",  "CMedial",         "Wazzack",       "Artist",
    "Sandc",       "Cha&^_^Scout",     "Churchill",   "IvanChar",        "CharJazzibelle", "ChaRert",
};

namespace {
// Maps a priority to one of three bands, 0 to 4, 5 to 7, and 8 or 9, then draws between that
// band's limits. For a rank, p = 6 falls in the middle band and calls Range(11, 20). A priority
// outside the bands returns 0 without drawing.
int ByPriority(int p, int lowLo, int lowHi, int midLo, int midHi, int highLo, int highHi) {
  GameRandom& rnd = GameRandom::Current();
  if (p >= 0 && p <= 4) return rnd.Range(lowLo, lowHi);
  if (p >= 5 && p <= 7) return rnd.Range(midLo, midHi);
  if (p == 8 || p == 9) return rnd.Range(highLo, highHi);
  return 0;
}
}  // namespace

int Utilit::GetRandomPlayerRank(int p) { return ByPriority(p, 0, 10, 11, 20, 21, 25); }
int Utilit::GetRandomCharacterLevel(int p) { return ByPriority(p, 0, 15, 16, 25, 26, 30); }

// The groups interleave here instead of rising with p: 7 draws with Range(4, 9), while 8 and 9 go
// back to Range(0, 3).
int Utilit::GetRandomCharacter(int p) {
  GameRandom& rnd = GameRandom::Current();
  switch (p) {
    case 0: case 3: case 6: case 8: case 9: return rnd.Range(0, 3);
    case 1: case 4: case 7: return rnd.Range(4, 9);
    case 2: case 5: return rnd.Range(10, 11);
    default: return 0;
  }
}

std::string Utilit::RaiseAddAI(const std::vector<std::string>& taken) {
  GameRandom& rnd = GameRandom::Current();
  AIParticipant bot;
  bot.nickName = lobby::UniqueBotName(taken, [&rnd] { return rnd.Range(0, static_cast<int>(aiNames.size()) - 1); });
  bot.aiRank = GetRandomPlayerRank(rnd.Range(0, 8));
  bot.characterLevel = GetRandomCharacterLevel(rnd.Range(0, 8));
  bot.characterIndex = GetRandomCharacter(rnd.Range(0, 8));
  const int extra = rnd.Range(0, 8);
  bot.weaponData = GetRandomWeapons();
  RaiseEvent(addAI, lobby::AddAIContent(bot, extra), true);
  return bot.nickName;
}

std::vector<WeaponData> Utilit::GetRandomWeapons() { return GetRandomWeapons(App::Current()->Service<Random>().engine()); }
void Utilit::Notification(const std::string& message) { ShowNotification(message); }

}  // namespace zv::game
