/*
 * Creates the daily mission and leaderboard screens in code and connects them to their managers.
 * Each build function makes the widgets, stores them in the manager's references, adds the button
 * listeners, and hides the finished screen until the manager opens it. The listeners hold the
 * manager by reference, so it must live as long as the buttons. FillRow gives the list rows, made
 * from a template, and the player's own row the same parts and columns.
 */
#include "progression/screens/mission_leaderboard_build.h"

#include "frontend/menu_kit.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "progression/screens/daily_mission_manager.h"
#include "progression/screens/leaderboard_item.h"
#include "progression/screens/leaderboard_manager.h"

namespace zv::game {

using namespace menu;

namespace {

constexpr Vec2 kBackTopLeft{1620.f, 40.f};
constexpr Vec2 kBackSize{260.f, 90.f};
constexpr float kRowHeight = 84.f;
constexpr float kBoardWidth = 1720.f;
const ui::Color kGold = ui::Color::Bytes(250, 200, 40);
const ui::Color kSilver = ui::Color::Bytes(200, 208, 222);
const ui::Color kBronze = ui::Color::Bytes(205, 127, 50);
const ui::Color kDark = ui::Color::Bytes(14, 18, 34);

// Column left edges and widths of a leaderboard row: place, level, name, matches, wins, goals, MVP.
struct Column {
  float x, w;
};
// Each column starts 20 after the one before it ends: the first covers 20 to 140 and the next
// begins at 160. The last ends at 1700, which leaves the same margin inside the board's 1720.
// Widening one means moving all those to its right.
constexpr Column kColumns[] = {{20.f, 120.f},  {160.f, 150.f},  {330.f, 620.f}, {970.f, 180.f},
                               {1170.f, 170.f}, {1360.f, 170.f}, {1550.f, 150.f}};

// The screen is returned still active; the callers fill it first and hide it as their last step.
GameObject* Screen(Scene& s, GameObject& canvas, const std::string& name, const std::string& heading) {
  GameObject* screen = Stretched(s, name, &canvas, kBackground);
  Label(s, "Heading", screen, {100.f, 40.f}, {1000.f, 90.f}, heading, kTitleSize)->fontStyle = ui::font_style::kBold;
  return screen;
}

ui::Text* Cell(Scene& s, GameObject* row, const std::string& name, int column, const std::string& text,
               const ui::Color& color = ui::Color::White()) {
  // The column is not checked and must be 0 to 6. Header captions and row values both take their
  // position from here, which keeps them aligned.
  const Column& c = kColumns[column];
  return Label(s, name, row, {c.x, 0.f}, {c.w, kRowHeight}, text, kBodySize,
               column == 2 ? ui::TextAnchor::MiddleLeft : ui::TextAnchor::MiddleCenter, color);
}

GameObject* Badge(Scene& s, GameObject* row, const std::string& name, const ui::Color& color, const char* place) {
  // Centred in the place column: (120 - 70) / 2 = 25 across and (84 - 60) / 2 = 12 down.
  GameObject* b = Panel(s, name, row, {kColumns[0].x + 25.f, 12.f}, {70.f, 60.f}, color);
  Label(s, "Text", b, {0.f, 0.f}, {70.f, 60.f}, place, kBodySize, ui::TextAnchor::MiddleCenter, kDark)->fontStyle =
      ui::font_style::kBold;
  // Hidden until LeaderboardItem::Ranks picks one, since all three badges lie on top of each
  // other.
  b->SetActive(false);
  return b;
}

// The parts of a row, on a panel `row` of the row's full size.
void FillRow(Scene& s, GameObject* row, LeaderboardItem& item) {
  item.rank1.Reset(Badge(s, row, "Rank1", kGold, "1"));
  item.rank2.Reset(Badge(s, row, "Rank2", kSilver, "2"));
  item.rank3.Reset(Badge(s, row, "Rank3", kBronze, "3"));
  // Shares column 0 with the badges, so Ranks must hide it whenever a badge is shown.
  item.rankText.Reset(Cell(s, row, "RankText", 0, ""));
  item.levelText.Reset(Cell(s, row, "LevelText", 1, "", kOrange));
  item.nameText.Reset(Cell(s, row, "NameText", 2, ""));
  item.matchesText.Reset(Cell(s, row, "MatchesText", 3, ""));
  item.winsText.Reset(Cell(s, row, "WinsText", 4, ""));
  item.goalsText.Reset(Cell(s, row, "GoalsText", 5, ""));
  item.mvpText.Reset(Cell(s, row, "MvpText", 6, ""));
}

}  // namespace

void BuildDailyMissionScreen(Scene& s, GameObject& canvas, DailyMissionManager& missions) {
  GameObject* screen = Screen(s, canvas, "DailyMissionScreen", "Daily Missions");
  Button(s, "BackButton", screen, kBackTopLeft, kBackSize, "Back", kBlue)
      ->onClick.AddListener([&missions] { missions.CloseDailyMissionPanel(); });
  GameObject* card = Panel(s, "MissionCard", screen, {260.f, 190.f}, {1400.f, 780.f}, kCard);
  Label(s, "TodayCaption", card, {60.f, 30.f}, {800.f, 50.f}, "Today's mission", kBodySize, ui::TextAnchor::MiddleLeft,
        kOrange);
  // The title, description, amounts and progress text start empty;
  // DailyMissionManager::ShowMission fills them when the panel opens.
  ui::Text* title = Label(s, "Title", card, {60.f, 90.f}, {1280.f, 90.f}, "", kTitleSize);
  title->fontStyle = ui::font_style::kBold;
  missions.titleText.Reset(title);
  ui::Text* description = Label(s, "Description", card, {60.f, 190.f}, {1280.f, 110.f}, "", kHeadingSize);
  description->wrap = true;
  missions.descriptionText.Reset(description);

  Label(s, "RewardCaption", card, {60.f, 330.f}, {400.f, 60.f}, "Reward", kBodySize, ui::TextAnchor::MiddleLeft,
        kOrange);
  Label(s, "XPCaption", card, {60.f, 400.f}, {120.f, 70.f}, "XP", kHeadingSize, ui::TextAnchor::MiddleLeft, kBlue);
  missions.xpAmountText.Reset(Label(s, "XPAmount", card, {190.f, 400.f}, {260.f, 70.f}, "", kHeadingSize));
  Label(s, "DiamondsCaption", card, {500.f, 400.f}, {240.f, 70.f}, "Diamonds", kHeadingSize, ui::TextAnchor::MiddleLeft,
        kBlue);
  missions.diamondAmountText.Reset(Label(s, "DiamondAmount", card, {760.f, 400.f}, {260.f, 70.f}, "", kHeadingSize));

  // The bar gets its range and value from ShowMission too, because the goal differs from mission
  // to mission.
  missions.progressSlider.Reset(Bar(s, "ProgressBar", card, {60.f, 520.f}, {900.f, 44.f}, kOrange));
  missions.progressText.Reset(Label(s, "ProgressText", card, {1000.f, 505.f}, {340.f, 74.f}, "", kHeadingSize));

  ui::Button* claim = Button(s, "ClaimButton", card, {60.f, 640.f}, {420.f, 100.f}, "Claim", kOrange, kHeadingSize);
  claim->onClick.AddListener([&missions] { missions.ClaimRewards(); });
  // The manager keeps the button so that it can disable it while a claim runs and once the reward
  // is taken.
  missions.claimRewardsButton.Reset(claim);
  GameObject* banner = Panel(s, "MissionComplete", card, {540.f, 640.f}, {800.f, 100.f}, ui::Color::Bytes(60, 170, 90));
  Label(s, "Text", banner, {0.f, 0.f}, {800.f, 100.f}, "Mission Completed", kHeadingSize, ui::TextAnchor::MiddleCenter)
      ->fontStyle = ui::font_style::kBold;
  // Shown by the manager once the mission is complete or its reward has been claimed.
  banner->SetActive(false);
  missions.missionComplete.Reset(banner);
  screen->SetActive(false);
  missions.dailyMissionPanel.Reset(screen);
}

void RegisterLeaderboardItemTemplate(Scene& s) {
  App& app = s.app();
  // Templates belong to the app, not to one scene, so building the screen again finds this one
  // already registered.
  if (app.HasTemplate("LeaderboardItem")) return;
  app.RegisterTemplate("LeaderboardItem", [](GameObject& root) {
    // The scene is taken from the new object and not captured from outside, because the template
    // can be used after the scene that registered it is gone.
    Scene& sc = root.scene();
    // Only the size matters here; the list's layout group sets the position of each row.
    root.AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, {0.f, 0.f}, {kBoardWidth, kRowHeight});
    root.AddComponent<ui::Image>()->color = kCard;
    FillRow(sc, &root, *root.AddComponent<LeaderboardItem>());
  });
}

void BuildLeaderboardScreen(Scene& s, GameObject& canvas, LeaderboardManager& board) {
  // The rows are instantiated by this template's name during a refresh, so it has to exist before
  // the board is first opened.
  RegisterLeaderboardItemTemplate(s);
  GameObject* screen = Screen(s, canvas, "LeaderboardScreen", "Leaderboard");
  Button(s, "BackButton", screen, kBackTopLeft, kBackSize, "Back", kBlue)
      ->onClick.AddListener([&board] { board.CloseLeaderboard(); });

  struct Tab {
    const char* name;
    const char* text;
    Ref<ui::Image>* bg;
    Ref<ui::Text>* label;
  };
  // The caption is also the sort order passed to FetchDetails, sent to the backend and compared in
  // StyleTabs. Changing or translating "Wins", "Goals" or "MVP" here would break both uses.
  const Tab tabs[] = {{"WinsTab", "Wins", &board.winButtonBG, &board.winButtonText},
                      {"GoalsTab", "Goals", &board.goalsButtonBG, &board.goalsButtonText},
                      {"MvpTab", "MVP", &board.mvpButtonBG, &board.mvpButtonText}};
  GameObject* tabBar = Panel(s, "Tabs", screen, {100.f, 150.f}, {900.f, 80.f}, kCard);
  for (int i = 0; i < 3; ++i) {
    // Three tabs of 300 fill the 900 wide bar exactly, starting at 0, 300 and 600.
    ui::Button* b = Button(s, tabs[i].name, tabBar, {static_cast<float>(i) * 300.f, 0.f}, {300.f, 80.f}, tabs[i].text,
                           ui::Color::Clear(), kHeadingSize);
    b->transition = ui::Transition::None;  // the tab colours show the order
    tabs[i].bg->Reset(b->gameObject().GetComponent<ui::Image>());
    tabs[i].label->Reset(b->gameObject().GetComponentInChildren<ui::Text>());
    // Copied into the listener by value, as the tabs array ends with this function while the
    // button lives on.
    const std::string sort = tabs[i].text;
    b->onClick.AddListener([&board, sort] { board.FetchDetails(sort); });
  }

  GameObject* header = Node(s, "Header", screen, {100.f, 250.f}, {kBoardWidth, 60.f});
  // Must stay in the order of kColumns, since the index picks both the caption and its column.
  const char* captions[] = {"#", "Level", "Name", "Matches", "Wins", "Goals", "MVP"};
  for (int i = 0; i < 7; ++i) Cell(s, header, std::string("Caption") + captions[i], i, captions[i], kHint)->fontSize = kSmallSize;

  GameObject* view = Node(s, "LeaderboardList", screen, {100.f, 320.f}, {kBoardWidth, 580.f});
  // Clips the rows that are scrolled outside the list's area, which would otherwise cover the
  // header and the player's own row.
  view->AddComponent<ui::RectMask>();
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  GameObject* content = s.CreateObject("Content", view);
  auto* contentRect = content->AddComponent<ui::RectTransform>();
  // The height starts at 0 and grows with the rows through fitContent. Ten rows need 10 x 84 + 9 x
  // 8 = 912, more than the view's 580, so the list scrolls.
  contentRect->Place({0.f, 0.f}, {0.f, 0.f}, {kBoardWidth, 0.f});
  auto* rows = content->AddComponent<ui::LayoutGroup>();
  rows->spacing = 8.f;
  rows->fitContent = true;
  scroll->content.Reset(contentRect);
  scroll->viewport.Reset(view->GetComponent<ui::RectTransform>());
  board.leaderboardList.Reset(scroll);

  // This row sits beside the list and is not in leaderboardItems, so it stays in view while
  // scrolling and a refresh never removes it.
  GameObject* mine = Panel(s, "MyLeaderboardItem", screen, {100.f, 930.f}, {kBoardWidth, kRowHeight},
                           ui::Color::Bytes(40, 70, 130, 250));
  auto* item = mine->AddComponent<LeaderboardItem>();
  FillRow(s, mine, *item);
  board.myLeaderboardItem.Reset(item);
  screen->SetActive(false);
  board.leaderboardScreen.Reset(screen);
}

}  // namespace zv::game
