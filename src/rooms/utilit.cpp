#include "rooms/utilit.h"

#include <algorithm>

#include "rooms/game_random.h"
#include "rooms/notification.h"
#include "rooms/room_link.h"

namespace zv::game {

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), false);
}

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), true);
}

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

int Utilit::GetRandomCharacter(int p) {
  GameRandom& rnd = GameRandom::Current();
  switch (p) {
    case 0: case 3: case 6: case 8: case 9: return rnd.Range(0, 3);
    case 1: case 4: case 7: return rnd.Range(4, 9);
    case 2: case 5: return rnd.Range(10, 11);
    default: return 0;
  }
}

WeaponData Utilit::GetRandomWeapon() {
  GameRandom& rnd = GameRandom::Current();
  WeaponData w;
  w.index = static_cast<Weapons>(rnd.Range(0, static_cast<int>(Weapons::InvertControls)));
  w.level = rnd.Range(kMinWeaponLevel, kMaxWeaponLevel);
  return w;
}

std::vector<WeaponData> Utilit::GetRandomWeapons() {
  const size_t n = static_cast<size_t>(GameRandom::Current().Range(2, 3));
  std::vector<WeaponData> out;
  while (out.size() < n) {
    WeaponData w = GetRandomWeapon();
    const bool taken = std::any_of(out.begin(), out.end(), [&](const WeaponData& o) { return o.index == w.index; });
    if (!taken) out.push_back(w);
  }
  return out;
}

void Utilit::Notification(const std::string& message) { ShowNotification(message); }

}  // namespace zv::game
