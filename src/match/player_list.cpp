// The in-match scoreboard: one row per name, refreshed every 0.1 s from the characters'
// identities; rows of departed players stay, struck through.
#include <algorithm>

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "common/team.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/player_list_item.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/score_manager.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {

namespace {

const ui::Color kBlueRow = ui::Color::Bytes(40, 207, 255, 255);
const ui::Color kRedRow = ui::Color::Bytes(250, 159, 32, 255);

// Clamps the skin to the twelve portraits, so -1 shows portrait 0 and 15 shows portrait 11;
// without a ScoreManager the sprite is empty.
ui::Sprite Portrait(int skin) {
  ScoreManager* sm = ScoreManager::Instance();
  return sm ? sm->charSprites[static_cast<size_t>(std::clamp(skin, 0, 11))] : ui::Sprite{};
}

}  // namespace

// Fills the rows in two passes over the same sorted identities, people first and bots second,
// because rank and perks come from player properties for the former and from the room's bot list
// for the latter. Outside a room it does nothing.
void GameController::UpdatePlayerList() {
  if (!RoomLink::InRoom()) return;
  std::vector<PlayerID*> ids = scene().FindObjectsOfType<PlayerID>();
  // Sorting upwards and then reversing puts most goals first and also flips ties: A2, B5, C2 sorts
  // to A2, C2, B5 and ends as B5, C2, A2.
  std::stable_sort(ids.begin(), ids.end(), [](PlayerID* a, PlayerID* b) { return a->goals < b->goals; });
  std::reverse(ids.begin(), ids.end());

  // Finds the row by name, or creates it when there is none or its object is gone. The name is the
  // only key, so two characters with the same name share one row and the later one's values show.
  auto rowFor = [this](const std::string& name) -> PlayerListInGameItem* {
    auto it = playerListItems.find(name);
    if (it != playerListItems.end() && it->second) return it->second.get();
    // A new row starts under the red list whatever its team; place() then moves it if needed.
    GameObject* obj = scene().Instantiate(playerListItem, vec3::zero, kIdentity, redTeamList.get());
    if (!obj) return nullptr;
    obj->SetName(name);
    auto* row = obj->GetComponent<PlayerListInGameItem>();
    playerListItems[name].Reset(row);
    return row;
  };
  // Applies the team's colour to the row's texts and rank badge and hangs it in that team's list.
  auto place = [this](PlayerListInGameItem& row, Team t) {
    const bool blue = t == Team::Blue;
    const ui::Color c = blue ? kBlueRow : kRedRow;
    if (auto* bg = row.playerRankBG.get()) bg->color = c;
    for (auto* label : {row.scoreText.get(), row.playerNameText.get(), row.playerRankText.get()}) {
      if (label) label->color = c;
    }
    GameObject* list = (blue ? blueTeamList : redTeamList).get();
    // Reparents only when the list differs, so a row that is already in place is not attached
    // again on every refresh.
    if (list && row.transform().parent() != &list->transform()) row.transform().SetParent(&list->transform(), false);
    if (blue) {
      ScoreManager* sm = ScoreManager::Instance();
      if (auto* bg = row.background.get(); bg && sm) bg->sprite = sm->bgBlueSprite;
    }
  };

  for (PlayerID* id : ids) {
    // Bots carry a PlayerID too; they are left to the second loop.
    if (!id->GetComponent<PlayerController>()) continue;
    PlayerListInGameItem* row = rowFor(id->playerName);
    if (!row) continue;
    const auto* mod = id->GetComponent<PlayerModification>();
    if (auto* img = row->characterImage.get()) img->sprite = Portrait(mod ? mod->skinIndex : 0);
    const auto* view = id->GetComponent<NetworkView>();
    // With no network view the owner is 0, and the rank lookup passes 0 as its fallback.
    const int owner = view ? view->ownerActorNr() : 0;
    if (auto* t = row->playerRankText.get()) t->text = std::to_string(RoomLink::Player(owner, vocab::player::PlayerRank, 0));
    if (auto* t = row->playerNameText.get()) t->text = id->playerName;
    if (auto* t = row->scoreText.get()) t->text = std::to_string(id->goals);
    for (auto [index, level] : ParsePerks(RoomLink::Player(owner, vocab::player::Perks))) {
      row->perks.push_back(index);
      row->perkLevel.push_back(level);
    }
    place(*row, id->team);
  }
  const auto bots = RoomAIList::aiList();
  for (PlayerID* id : ids) {
    if (!id->GetComponent<AIController>()) continue;
    PlayerListInGameItem* row = rowFor(id->playerName);
    if (!row) continue;
    const auto* mod = id->GetComponent<AIModification>();
    if (auto* img = row->characterImage.get()) img->sprite = Portrait(mod ? mod->skinIndex : 0);
    // A bot is tied to its room entry by nickname alone. If no entry matches, the rank text stays
    // as it was, while name, goals and team are still updated.
    auto bot = std::find_if(bots.begin(), bots.end(), [&](const AIParticipant& b) { return b.nickName == id->playerName; });
    if (bot != bots.end()) {
      if (auto* t = row->playerRankText.get()) t->text = std::to_string(bot->aiRank);
      for (const WeaponData& w : bot->weaponData) {
        row->perks.push_back(static_cast<int>(w.index));
        row->perkLevel.push_back(w.level);
      }
    }
    if (auto* t = row->playerNameText.get()) t->text = id->playerName;
    if (auto* t = row->scoreText.get()) t->text = std::to_string(id->goals);
    row->score = id->totalScore;
    place(*row, id->team);
  }
  // Strikes every row first, then clears the line for names still present. The order matters: what
  // stays struck are the rows whose character is gone, and a returning name gets its old row back
  // unstruck.
  for (auto& [name, row] : playerListItems) {
    if (auto* r = row.get(); r && r->playerNameText) r->playerNameText->SetStrikethrough(true);
  }
  for (PlayerID* id : ids) {
    auto it = playerListItems.find(id->playerName);
    if (it == playerListItems.end()) continue;
    if (auto* r = it->second.get(); r && r->playerNameText) r->playerNameText->SetStrikethrough(false);
  }
}

}  // namespace zv::game
