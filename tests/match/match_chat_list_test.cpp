// The in-match chat lines with their audience and fade, and the in-match player list:
// rows per name, team colours, rank and loadout, goals, departures and shared names.
#include <gtest/gtest.h>

#include <algorithm>

#include "characters/ai_controller.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/player_list_item.h"
#include "match_fixture.h"
#include "platform/net/net_client.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"

namespace zv::game {
namespace {

using namespace test;

// Texts of the rows under client i's message panel, in order.
std::vector<std::string> ChatRows(MatchHarness& h, int i) {
  std::vector<std::string> out;
  ui::ScrollRect* panel = Gc(h, i).messagePanel.get();
  // A missing panel or content reads as no rows, so a comparison fails instead of the test
  // crashing.
  if (!panel || !panel->content) return out;
  Transform& content = panel->content->transform();
  for (int c = 0; c < content.childCount(); ++c) {
    // A row without a label still takes its place in the list, so the count and order always match
    // the panel's children.
    auto* label = content.GetChild(c)->gameObject().GetComponentInChildren<ui::Text>(true);
    out.push_back(label ? label->text : "<no text>");
  }
  return out;
}

// Returns -1 when the panel has no CanvasGroup, a value no expected alpha between 0 and 1 can
// match.
float ChatAlpha(MatchHarness& h, int i) {
  auto* group = Gc(h, i).messagePanel->GetComponent<ui::CanvasGroup>();
  return group ? group->alpha : -1.f;
}

// The text goes out as given, so a prefix such as "Player1 (Team) : " is the caller's to write.
// The audience travels as the second value of the event.
void Say(MatchHarness& h, int from, const std::string& text, const std::string& audience) {
  h.With(from, [&] {
    Utilit::RaiseEvent(Utilit::inGameMessage, {wire::Value(text), wire::Value(audience)}, false);
    return 0;
  });
}

TEST(MatchChat, LinesReachTheirAudienceOnly) {
  // Players 0 and 2 are blue, player 1 red.
  struct Case {
    const char* text;
    const char* audience;
    int from;
    std::array<bool, 3> shownOn;
  };
  // Audiences match by exact case: "ALL" reaches all three clients, while "all" reaches none, just
  // like "green", a team nobody is in. The "blue" line shows on clients 0 and 2, so the sender
  // sees its own line as well.
  const Case cases[] = {
      {"Player2 : Hello all", "ALL", 1, {true, true, true}},
      {"Player1 (Team) : cover me", "blue", 0, {true, false, true}},
      {"Player2 (Team) : go left", "red", 1, {false, true, false}},
      {"Player1 : to nobody", "green", 0, {false, false, false}},
      {"Player3 : lower case all", "all", 2, {false, false, false}},
  };
  MatchHarness h(Options(3));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  // One match serves every case, so rows pile up and the expected list of each client grows with
  // them.
  std::array<std::vector<std::string>, 3> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + c.audience);
    Say(h, c.from, c.text, c.audience);
    h.Advance(0.3);
    // Comparing whole lists catches a line that reached the wrong client, and also an earlier line
    // that was lost or moved.
    for (int i = 0; i < 3; ++i) {
      if (c.shownOn[static_cast<size_t>(i)]) expected[static_cast<size_t>(i)].push_back(c.text);
      EXPECT_EQ(ChatRows(h, i), expected[static_cast<size_t>(i)]) << "client " << i;
    }
  }
}

TEST(MatchChat, PanelHoldsThreeSecondsThenFadesAndANewLineRestartsIt) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int listener = 1;
  // Waits up to 1 s for exactly n rows in total, old ones included. The times below therefore
  // count from the line's arrival, not from when it was sent.
  auto arrived = [&](size_t n) { return h.StepUntil([&] { return ChatRows(h, listener).size() == n; }, 1.0); };

  Say(h, 0, "first", "ALL");
  ASSERT_TRUE(arrived(1));
  // One more frame lets the panel respond to the new row before its alpha is read.
  h.Step();
  EXPECT_FLOAT_EQ(ChatAlpha(h, listener), 1.f);
  h.Advance(2.8);
  EXPECT_FLOAT_EQ(ChatAlpha(h, listener), 1.f) << "still in the 3 s hold";
  h.Advance(0.7);  // 3.5 s: half way through the fade
  // The fade lasts 1 s, so a frame of 1/60 s changes alpha by about 0.017. The tolerance of 0.06
  // thus allows for some three frames of drift.
  EXPECT_NEAR(ChatAlpha(h, listener), 0.5f, 0.06f);
  // Now 3.75 s after arrival: 0.75 s into the fade leaves 0.25.
  h.Advance(0.25);
  EXPECT_NEAR(ChatAlpha(h, listener), 0.25f, 0.06f) << "linear";

  // A line during the fade: full opacity again and a fresh 3 s hold.
  Say(h, 0, "second", "ALL");
  ASSERT_TRUE(arrived(2));
  h.Step();
  EXPECT_FLOAT_EQ(ChatAlpha(h, listener), 1.f);
  // Had the second line not restarted the hold, the old fade would have finished by now and alpha
  // would be 0.
  h.Advance(2.8);
  EXPECT_FLOAT_EQ(ChatAlpha(h, listener), 1.f);
  h.Advance(1.4);  // past 3 + 1 s
  EXPECT_FLOAT_EQ(ChatAlpha(h, listener), 0.f);
  h.Advance(1.0);
  EXPECT_FLOAT_EQ(ChatAlpha(h, listener), 0.f) << "stays hidden";
  EXPECT_EQ(ChatRows(h, listener), (std::vector<std::string>{"first", "second"}));
  // More lines than the panel holds: it shows the newest (scrolled to the bottom).
  for (int n = 0; n < 12; ++n) Say(h, 0, "line " + std::to_string(n), "ALL");
  // The two earlier lines and these twelve make 14.
  ASSERT_TRUE(arrived(14));
  h.Step(2);
  EXPECT_NEAR(Gc(h, listener).messagePanel->verticalNormalizedPosition(), 0.f, 1e-3f);
}

// --- player list ---

PlayerListInGameItem* Row(MatchHarness& h, int i, const std::string& name) {
  // The rows are keyed by player name. Using find means that asking for an unknown name gives null
  // and does not add an empty row to the controller's map.
  auto& rows = Gc(h, i).playerListItems;
  auto it = rows.find(name);
  return it == rows.end() ? nullptr : it->second.get();
}

// True only for a direct child of the list; a missing list gives false.
bool Under(const PlayerListInGameItem& row, const Ref<GameObject>& list) {
  return list && row.transform().parent() == &list->transform();
}

// Head and Tail copy at most n entries from the front or the back. A shorter vector comes back
// whole, so a missing entry shows as a failed comparison and not as a read past the end.
std::vector<int> Head(const std::vector<int>& v, size_t n) {
  return {v.begin(), v.begin() + std::min(n, v.size())};
}
std::vector<int> Tail(const std::vector<int>& v, size_t n) {
  return {v.end() - std::min(n, v.size()), v.end()};
}

TEST(MatchPlayerList, RowsShowRankLoadoutGoalsAndTeamColour) {
  // Three humans (blue, red, blue) and a red bot from the room's AI list.
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Rook", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  // Player 2 gets a rank and loadout of its own.
  h.player(1).net->SetLocalPlayerProperties({{"PlayerRank", wire::Value(7)}, {"Perks", wire::Value("3-2,14-1")}});
  // Gives the new properties time to reach the other clients before the rows are checked there.
  h.Advance(0.3);
  for (int i = 0; i < h.size(); ++i) {
    h.With(i, [&] {
      // Goals and scores are written on each client's own copy of the character, because each
      // client's list is checked against its own copies.
      Character(h, i, 1)->goals = 2;  // as the goal handler counts them
      for (AIController* bot : App::Current()->scene().FindObjectsOfType<AIController>()) {
        bot->GetComponent<PlayerID>()->goals = 1;
        bot->GetComponent<PlayerID>()->totalScore = 1500;
      }
      return 0;
    });
  }
  h.Advance(0.15);  // one refresh
  const ui::Color blue = ui::Color::Bytes(40, 207, 255, 255);
  const ui::Color red = ui::Color::Bytes(250, 159, 32, 255);
  struct Expect {
    const char* name;
    bool blueTeam;
    const char* rank;
    const char* goals;
    std::vector<int> perks, levels;          // the loadout read at the first refresh
    std::vector<int> lastPerks, lastLevels;  // and at the latest
  };
  // "3-2,14-1" reads as perk 3 at level 2 and perk 14 at level 1, giving {3, 14} and {2, 1}.
  // Player2's row was first filled before that change, so its first entries are still {0, 1} and
  // {1, 1}. Rook's values come from the Bot helper.
  const Expect rows[] = {
      {"Player1", true, "1", "0", {0, 1}, {1, 1}, {0, 1}, {1, 1}},
      {"Player2", false, "7", "2", {0, 1}, {1, 1}, {3, 14}, {2, 1}},
      {"Player3", true, "1", "0", {0, 1}, {1, 1}, {0, 1}, {1, 1}},
      {"Rook", false, "3", "1", {0, 7}, {1, 2}, {0, 7}, {1, 2}},
  };
  for (int i = 0; i < h.size(); ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    GameController& gc = Gc(h, i);
    EXPECT_EQ(gc.playerListItems.size(), 4u);
    for (const Expect& e : rows) {
      SCOPED_TRACE(e.name);
      PlayerListInGameItem* row = Row(h, i, e.name);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->gameObject().name(), e.name);
      EXPECT_EQ(row->playerNameText->text, e.name);
      EXPECT_EQ(row->playerRankText->text, e.rank);
      EXPECT_EQ(row->scoreText->text, e.goals);
      EXPECT_FALSE(row->playerNameText->strikethrough());
      const ui::Color c = e.blueTeam ? blue : red;
      EXPECT_EQ(row->playerNameText->color, c);
      EXPECT_EQ(row->scoreText->color, c);
      EXPECT_EQ(row->playerRankText->color, c);
      EXPECT_EQ(row->playerRankBG->color, c);
      EXPECT_TRUE(Under(*row, e.blueTeam ? gc.blueTeamList : gc.redTeamList));
      // Every refresh appends the loadout again; readers take the first entries.
      ASSERT_GE(row->perks.size(), e.perks.size());
      EXPECT_EQ(Head(row->perks, e.perks.size()), e.perks);
      EXPECT_EQ(Head(row->perkLevel, e.levels.size()), e.levels);
      EXPECT_EQ(Tail(row->perks, e.lastPerks.size()), e.lastPerks);
      EXPECT_EQ(Tail(row->perkLevel, e.lastLevels.size()), e.lastLevels);
      // Each loadout here has two perks, so an odd size would mean that a refresh added only part
      // of one.
      EXPECT_EQ(row->perks.size() % e.perks.size(), 0u);
      EXPECT_EQ(row->perks.size(), row->perkLevel.size());
    }
    // The row's score follows totalScore, while its score text shows the goals.
    EXPECT_EQ(Row(h, i, "Rook")->score, 1500);
  }
}

TEST(MatchPlayerList, DeparturesStayStruckThroughAndNamesShareRows) {
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Rook", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int leaver = 2, watcher = 0;
  for (int i = 0; i < h.size(); ++i) {
    h.With(i, [&] {
      // A goal count other than zero shows later that the departed player's row kept its last
      // values.
      Character(h, i, leaver)->goals = 3;
      return 0;
    });
  }
  h.Advance(0.15);
  ASSERT_NE(Row(h, watcher, "Player3"), nullptr);
  ASSERT_EQ(Row(h, watcher, "Player3")->scoreText->text, "3");
  // Must be read before Quit: ViewOf goes through the leaver's own match controller, which is gone
  // once that client is in the menu.
  const int leaverView = ViewOf(h, leaver);
  h.With(leaver, [&] {
    Gc(h, leaver).Quit();
    return 0;
  });
  ASSERT_TRUE(
      h.StepUntil([&] { return h.With(watcher, [&] { return RoomLink::FindView(leaverView) == nullptr; }); }, 5.0))
      << "the leaver's character is still on the watcher";
  // Longer than the 0.1 s refresh period, so at least one refresh has seen that the character is
  // gone.
  h.Advance(0.15);
  PlayerListInGameItem* gone = Row(h, watcher, "Player3");
  ASSERT_NE(gone, nullptr) << "the leaver's row was removed";
  EXPECT_TRUE(gone->playerNameText->strikethrough());
  EXPECT_EQ(gone->scoreText->text, "3");
  EXPECT_TRUE(Under(*gone, Gc(h, watcher).blueTeamList));
  EXPECT_FALSE(Row(h, watcher, "Player1")->playerNameText->strikethrough());
  EXPECT_FALSE(Row(h, watcher, "Rook")->playerNameText->strikethrough());

  // The bot now goes by a name the AI list does not know, and player 2 takes player 1's.
  PlayerID* bot = h.With(
      watcher, [] { return App::Current()->scene().FindObjectOfType<AIController>()->GetComponent<PlayerID>(); });
  // Only the watcher's copies are renamed, so only its list is looked at from here on.
  bot->playerName = "Stranger";
  bot->goals = 4;
  Character(h, watcher, 1)->playerName = "Player1";
  h.Advance(0.15);
  GameController& gc = Gc(h, watcher);
  // Rows are never dropped here: the four old names stay and "Stranger" adds a fifth. The renamed
  // player 2 adds none, as "Player1" already has a row.
  EXPECT_EQ(gc.playerListItems.size(), 5u);  // Player1, Player2, Player3, Rook, Stranger
  PlayerListInGameItem* stranger = Row(h, watcher, "Stranger");
  ASSERT_NE(stranger, nullptr);
  EXPECT_EQ(stranger->playerNameText->text, "Stranger");
  EXPECT_EQ(stranger->scoreText->text, "4");
  // Rank and loadout are looked up by name in the AI list, so an unknown name leaves them empty.
  // Goals and team come from the character and still show.
  EXPECT_EQ(stranger->playerRankText->text, "");
  EXPECT_TRUE(stranger->perks.empty());
  EXPECT_TRUE(stranger->perkLevel.empty());
  EXPECT_EQ(stranger->playerNameText->color, ui::Color::Bytes(250, 159, 32, 255));
  EXPECT_TRUE(Under(*stranger, gc.redTeamList));
  // Names without a character any more are struck through; the shared name is not.
  EXPECT_TRUE(Row(h, watcher, "Rook")->playerNameText->strikethrough());
  EXPECT_TRUE(Row(h, watcher, "Player2")->playerNameText->strikethrough());
  EXPECT_FALSE(Row(h, watcher, "Player1")->playerNameText->strikethrough());
  EXPECT_FALSE(stranger->playerNameText->strikethrough());
}

TEST(MatchPlayerList, RefreshesEveryTenthOfASecond) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  PlayerID* me = Character(h, 0, 0);
  // The pointer is kept across refreshes, which works because a refresh updates the existing row.
  PlayerListInGameItem* row = Row(h, 0, "Player1");
  ASSERT_NE(row, nullptr);
  // Find a refresh: the goals change shows up within 0.1 s and not much sooner.
  me->goals = 5;
  int frames = 0;
  // Stops on the very frame a refresh shows the new value, so the steps below count from a known
  // refresh. The limit of 30 frames, half a second, keeps a broken refresh from looping forever.
  while (row->scoreText->text != "5" && frames < 30) {
    h.Step();
    ++frames;
  }
  ASSERT_EQ(row->scoreText->text, "5");
  me->goals = 6;
  // At 60 frames a second the next refresh is due after about 6 frames. Looking after 4 and after
  // 7 brackets it.
  h.Step(4);  // 0.067 s after a refresh: none yet
  EXPECT_EQ(row->scoreText->text, "5");
  h.Step(3);  // 0.117 s
  EXPECT_EQ(row->scoreText->text, "6");
}

}  // namespace
}  // namespace zv::game
