// The match's end as this client saw it: every participant gathered for the results
// panel, then the podium and the closing shot from what the panel decided.
#include <algorithm>

#include "characters/ai_controller.h"
#include "characters/extention.h"
#include "characters/player_controller.h"
#include "frontend/cosmetics/clip_players.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/player_list_item.h"
#include "platform/input/orbit_camera.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_effect.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "progression/score_manager.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {

namespace {
// Also serves as a test: GatherResults compares a row's name colour with it to tell the team.
const ui::Color kBlueName = ui::Color::Bytes(40, 207, 255, 255);
constexpr const char* kSelectedCharacterKey = "SelectedCharacterIndex";

std::vector<PerkLevel> PerksOf(const std::string& text) {
  std::vector<PerkLevel> out;
  for (auto [index, level] : ParsePerks(text)) out.push_back({index, level});
  return out;
}

// A player without a network view gives 0, which is then used as the actor number in the property
// lookups.
int OwnerOf(const PlayerID& id) {
  const auto* view = id.GetComponent<NetworkView>();
  return view ? view->ownerActorNr() : 0;
}
}  // namespace

// Collects a snapshot without changing the match. Participants, skins and ranks are filled in
// step, so one index means the same player in the three lists, and localParticipant is such an
// index.
ResultsScene GameController::GatherResults() {
  ResultsScene sc;
  sc.end.redScore = RoomLink::Room(vocab::room::RedTeamScore, 0);
  sc.end.blueScore = RoomLink::Room(vocab::room::BlueTeamScore, 0);
  // The local team is held as text; a name that is not recognised becomes Team::None.
  sc.end.localTeam = TeamFromName(team).value_or(Team::None);
  sc.end.localName = PlayerData::Instance().userName;
  sc.end.isQuit = isQuit;
  if (PlayerID* s = winningGoalScorerRedTeam.get()) sc.end.redWinningScorer = s->playerName;
  if (PlayerID* s = winningGoalScorerBlueTeam.get()) sc.end.blueWinningScorer = s->playerName;
  sc.maxPlayers = RoomLink::MaxPlayers();
  sc.matchComplete = isMatchComplete;
  const std::vector<AIParticipant> bots = RoomAIList::aiList();
  for (PlayerID* id : scene().FindObjectsOfType<PlayerID>()) {
    const bool human = id->GetComponent<PlayerController>() != nullptr;
    const bool bot = id->GetComponent<AIController>() != nullptr;
    // A PlayerID with neither controller is not a participant, and skipping it before the pushes
    // keeps the lists aligned.
    if (!human && !bot) continue;
    MatchParticipant p;
    p.name = id->playerName;
    p.team = id->team;
    p.bot = bot;
    p.totalScore = id->totalScore;
    p.goals = id->goals;
    p.firstGoal = id->firstGoal;
    p.fastestGoal = id->fastestGoal;
    p.hatTrick = id->hatTrick;
    p.winningGoal = id->winningGoal;
    p.overTimeGoal = id->overTimeGoal;
    int skin = 0, rank = 0;
    if (human) {
      const int owner = OwnerOf(*id);
      // A human's perks and rank come from the room's player properties, looked up by the actor
      // that owns the object; an unset rank reads as 0.
      p.perks = PerksOf(RoomLink::Player(owner, vocab::player::Perks));
      rank = RoomLink::Player(owner, vocab::player::PlayerRank, 0);
      if (auto* mod = id->GetComponent<PlayerModification>()) skin = mod->skinIndex;
    } else {
      if (auto* mod = id->GetComponent<AIModification>()) skin = mod->skinIndex;
      for (const AIParticipant& record : bots) {
        // Bots have no player properties, so their rank and perks come from the room's bot list,
        // matched by nickname. The first match is used, and a bot without a record keeps rank 0
        // and no perks.
        if (record.nickName != p.name) continue;
        rank = record.aiRank;
        for (const WeaponData& w : record.weaponData) p.perks.push_back({static_cast<int>(w.index), w.level});
        break;
      }
    }
    // Taken before the push, so the size is the index this player is about to get: with three
    // already stored, it is 3.
    if (IsLocalHuman(*id)) sc.localParticipant = static_cast<int>(sc.end.participants.size());
    sc.end.participants.push_back(std::move(p));
    sc.skins.push_back(skin);
    sc.ranks.push_back(rank);
  }
  for (auto& [name, ref] : playerListItems) {
    PlayerListInGameItem* row = ref.get();
    if (!row) continue;
    LeaverRow leaver;
    leaver.name = name;
    if (auto* img = row->characterImage.get()) leaver.portrait = img->sprite;
    if (auto* t = row->scoreText.get()) leaver.goalsText = t->text;
    leaver.score = row->score;
    const ui::Text* label = row->playerNameText.get();
    // The row has no team value read here, so the name colour decides. A missing label or any
    // other colour counts as Red.
    leaver.team = label && label->color == kBlueName ? Team::Blue : Team::Red;
    // Stops at the shorter list: three perks with two levels give two entries.
    for (size_t k = 0; k < row->perks.size() && k < row->perkLevel.size(); ++k) {
      leaver.perks.push_back({row->perks[k], row->perkLevel[k]});
    }
    sc.leavers.push_back(std::move(leaver));
  }
  return sc;
}

// The profile and the two callbacks are set before ShowFinalScore runs, so they are ready for
// whatever the panel needs. Its result then drives the winning-goal credit and the podium. Without
// a ScoreManager nothing happens, the podium included.
void GameController::ShowResults() {
  ScoreManager* sm = ScoreManager::Instance();
  if (!sm) return;
  PlayerData& pd = PlayerData::Instance();
  sm->profile.userID = pd.userID;
  sm->profile.xp = pd.xp;
  sm->profile.diamonds = pd.diamonds;
  sm->profile.selectedCharacter = app().Service<PreferencesStore>().GetInt(kSelectedCharacterKey, 0);
  sm->profile.selectedPerks.clear();
  if (const CharacterData* selected = pd.FindCharacter(sm->profile.selectedCharacter)) {
    for (int perk : selected->selectedPerks) {
      // A negative perk marks an empty choice and is left out; the others are paired with the
      // player's current level.
      if (perk >= 0) sm->profile.selectedPerks.push_back({perk, pd.GetWeaponLevel(perk)});
    }
  }
  // Both callbacks capture this controller and look up the button or camera when called, so a
  // missing one at that moment is passed over. They must not be called after the controller is
  // gone.
  sm->setLeaveEnabled = [this](bool on) {
    if (GameObject* leave = leaveGameButton.get()) {
      if (auto* b = leave->GetComponent<ui::Button>()) {
        if (on) {
          Extention::Enable(*b);
        } else {
          Extention::Disable(*b);
        }
      }
    }
  };
  sm->freezeCamera = [this] {
    if (OrbitCamera* rig = orbitCamera()) rig->SetEnabled(false);
  };
  ResultsScene sc = GatherResults();
  // sc is moved away in the next statement, so the match data needed afterwards is copied first.
  const MatchEnd before = sc.end;
  const MatchResults r = sm->ShowFinalScore(std::move(sc));
  isMatchWin = r.localWon;
  if (r.localWon) {
    const std::string& scorer = r.winner == Team::Red ? before.redWinningScorer : before.blueWinningScorer;
    for (PlayerID* id : scene().FindObjectsOfType<PlayerID>()) {
      // The scorer is known by name alone, so an empty name credits nobody and the first match
      // takes the goal. This comes after GatherResults, so the snapshot handed to the panel does
      // not include it.
      if (!scorer.empty() && id->playerName == scorer) {
        id->winningGoal += 1;
        break;
      }
    }
    WinningGoal(r.winner);
  }
  StandPodium(before, r);
}

// The winners and podium in r are indices into end.participants, so both arguments must come from
// the same gathering. Names lead from there back to scene objects.
void GameController::StandPodium(const MatchEnd& end, const MatchResults& r) {
  // Looked up once, before losers are deactivated, so the later podium search works on the same
  // set of players.
  std::vector<PlayerID*> ids = scene().FindObjectsOfType<PlayerID>();
  auto idOf = [&](const std::string& name) -> PlayerID* {
    for (PlayerID* id : ids) {
      if (id->playerName == name) return id;
    }
    return nullptr;
  };
  // With four participants and winners 0 and 2, players 1 and 3 are switched off. A name with no
  // object in the scene is passed over.
  for (size_t i = 0; i < end.participants.size(); ++i) {
    const bool winner = std::find(r.winners.begin(), r.winners.end(), static_cast<int>(i)) != r.winners.end();
    if (PlayerID* id = idOf(end.participants[i].name); id && !winner) id->gameObject().SetActive(false);
  }
  size_t place = 0;
  for (int i : r.podium) {
    PlayerID* id = idOf(end.participants[static_cast<size_t>(i)].name);
    // The place advances only when somebody is put on it, so a missing player leaves no gap: for
    // podium 4, 1, 2 with 1 missing, 4 takes the first place and 2 the second. Once the positions
    // run out, the rest stay where they are.
    if (!id || place >= layout::kFinalStandingPositions.size()) continue;
    // Physics, colliders and control are switched off before the move; otherwise gravity, contacts
    // or input could shift the figure from its place. With its colliders off, a falling body would
    // also have nothing to land on.
    if (auto* body = id->GetComponent<Rigidbody>()) {
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
    }
    for (Collider* c : id->gameObject().GetComponents<Collider>()) c->SetEnabled(false);
    if (auto* pc = id->GetComponent<PlayerController>()) pc->Disable();
    if (auto* ai = id->GetComponent<AIController>()) ai->Disable();
    const Vec3 at = layout::kFinalStandingPositions[place++];
    // The figure is turned towards a point 6 units along z from the final camera point, so those
    // at different places turn by different angles.
    Extention::PosRot(id->transform(), at, LookRotation(layout::kFinalCamPoint + Vec3(0.f, 0.f, 6.f) - at));
  }
  // The closing shot.
  if (ParticleSystem* confetti = confettiParticles.get()) confetti->Play();
  if (GameObject* ball = ballHolder.ballID ? &ballHolder.ballID->gameObject() : nullptr) ball->SetActive(false);
  if (OrbitCamera* rig = orbitCamera()) {
    // Without a final camera point the rig keeps its current target, but the second target is
    // still cleared and the closing angles are still set.
    if (GameObject* point = finalCamPosition.get()) rig->SetTarget(point);
    rig->ClearSecondTarget();
    rig->SetAngles(layout::kFinalCamYaw, layout::kFinalCamTilt);
  }
  if (GameObject* rig = cam.get()) {
    for (PostEffect* fx : rig->GetComponents<PostEffect>()) fx->SetEnabled(false);
  }
  // Comes last, when the winners stand in place and the losers are hidden.
  for (FinalAnims* anims : scene().FindObjectsOfType<FinalAnims>(true)) anims->PlayFinalAnimation();
}

}  // namespace zv::game
