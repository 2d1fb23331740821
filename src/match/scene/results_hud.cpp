// The results panel of the match scene: a pager with the reward breakdown first and the
// two team tables after it, the leave button below, the closing shot's effects and the
// row template.
#include "match/field/game_scene_layout.h"
#include "match/game_controller.h"
#include "match/scene/game_scene.h"
#include "match/scene_kit.h"
#include "platform/core/app.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/page_view.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "progression/final_score_item.h"
#include "progression/score_manager.h"

namespace zv::game {

namespace {

// The team called Red in code is orange on screen. These two colours repeat the team ring's values
// in match_templates.cpp, so the pairs should change together.
const ui::Color kRedUi = ui::Color::Bytes(250, 159, 32);
const ui::Color kBlueUi = ui::Color::Bytes(40, 207, 255);
const ui::Color kRowBg = ui::Color::Bytes(28, 36, 60, 235);
const ui::Color kGold = ui::Color::Bytes(255, 214, 90);
// Anchors measure y from the top, so kTop has y = 0 and positive offsets on it move down the page.
constexpr Vec2 kTop{0.5f, 0.f}, kCentre{0.5f, 0.5f}, kLeft{0.f, 0.5f}, kRight{1.f, 0.5f};
// Rows: wide enough for a 16-letter name beside four perk tiles.
constexpr Vec2 kRowSize{880.f, 92.f};
constexpr float kListMargin = 40.f;
// The winner banner starts at 170 and is 80 high, so it ends at 250 and leaves 30 clear above the
// lists.
constexpr float kListTop = 280.f;
// The pager's height: the panel less the strip the leave button sits in.
constexpr float kPagesHeight = 940.f;
// The reward labels, in counting order.
const char* const kRewardNames[10] = {"Goals",         "First Goal", "Fastest Goal", "Hattrick",  "Winning Goal",
                                      "Overtime Goal", "MVP",        "Match Complete", "Match Win", "Quitter Bonus"};

// Sets no size or position on the page. The order of the calls decides the order of the children
// under the content, so rewards come before tables.
GameObject* Page(Scene& s, const std::string& name, GameObject* content) {
  GameObject* page = s.CreateObject(name, content);
  page->AddComponent<ui::RectTransform>();
  return page;
}

// A team's column: from its side of the page (anchor and pivot on that side), below the
// score and the banner.
GameObject* TeamList(Scene& s, const std::string& name, GameObject* page, Vec2 anchor, float x) {
  GameObject* list = s.CreateObject(name, page);
  // Room for four rows with their gaps: 4 * (92 + 12) = 416, which puts the bottom at 696, inside
  // the 940 high page. The x offset must be negative for a list on the right edge. Two lists 880
  // wide with margins of 40 leave 80 between them on a 1920 page.
  kit::Rect(*list, anchor, {x, kListTop}, {kRowSize.x, 4 * (kRowSize.y + 12.f)});
  auto* group = list->AddComponent<ui::LayoutGroup>();
  group->spacing = 12.f;
  return list;
}

// A hidden perk badge: its label, then (child 1) the perk background the counter sets by
// the perk's level, and two auras behind it.
GameObject* PerkBadge(Scene& s, const std::string& name, GameObject* page, Vec2 at, const ui::Color& color,
                      const std::string& text, std::array<Ref<ParticleSystem>, 2>& auras) {
  GameObject* badge = kit::Panel(s, name, page, kRight, at, {140.f, 70.f}, color);
  kit::Label(s, "Label", badge, kCentre, {0.f, 0.f}, {140.f, 70.f}, text, 30.f, ui::TextAnchor::MiddleCenter,
             ui::Color::Black());
  GameObject* bg = kit::Panel(s, "PerkBackground", badge, {0.f, 0.5f}, {-40.f, 0.f}, {64.f, 64.f}, ui::Color::White());
  for (size_t i = 0; i < auras.size(); ++i) {
    auras[i].Reset(kit::Particles(*badge, "Aura" + std::to_string(i), Color::White(), 12.f, false));
  }
  badge->SetActive(false);
  return badge;
}

void BuildRewardsPage(Scene& s, ScoreManager& sm, GameObject* page) {
  kit::Label(s, "Title", page, kTop, {0.f, 110.f}, {1200.f, 110.f}, "Rewards", 80.f)->fontStyle = ui::font_style::kBold;
  kit::Label(s, "PointsHeader", page, kTop, {260.f, 190.f}, {260.f, 50.f}, "Points", 34.f, ui::TextAnchor::MiddleRight,
             kGold);
  kit::Label(s, "DiamondsHeader", page, kTop, {500.f, 190.f}, {240.f, 50.f}, "Diamonds", 34.f,
             ui::TextAnchor::MiddleRight, kBlueUi);
  for (size_t i = 0; i < sm.rewardRows.size(); ++i) {
    const float y = 240.f + 58.f * static_cast<float>(i);
    kit::Label(s, std::string("Name") + kRewardNames[i], page, kTop, {-520.f, y}, {360.f, 54.f}, kRewardNames[i], 36.f,
               ui::TextAnchor::MiddleLeft);
    auto& row = sm.rewardRows[i];
    row[0].Reset(kit::Label(s, "Label", page, kTop, {-130.f, y}, {320.f, 54.f}, "", 36.f, ui::TextAnchor::MiddleLeft));
    row[1].Reset(kit::Label(s, "Points", page, kTop, {260.f, y}, {260.f, 54.f}, "0", 36.f, ui::TextAnchor::MiddleRight,
                            kGold));
    row[2].Reset(kit::Label(s, "Diamonds", page, kTop, {500.f, y}, {240.f, 54.f}, "", 36.f,
                            ui::TextAnchor::MiddleRight, kBlueUi));
  }
  const float totalsY = 240.f + 58.f * 10.f + 20.f;
  kit::Label(s, "TotalName", page, kTop, {-520.f, totalsY}, {360.f, 64.f}, "Total", 44.f, ui::TextAnchor::MiddleLeft)
      ->fontStyle = ui::font_style::kBold;
  sm.totalScoreText.Reset(kit::Label(s, "TotalScore", page, kTop, {260.f, totalsY}, {300.f, 64.f}, "0", 48.f,
                                     ui::TextAnchor::MiddleRight, kGold));
  sm.totalDiamondsText.Reset(kit::Label(s, "TotalDiamonds", page, kTop, {500.f, totalsY}, {240.f, 64.f}, "0", 48.f,
                                        ui::TextAnchor::MiddleRight, kBlueUi));
  GameObject* figures = kit::Panel(s, "Figures", page, kRight, {-20.f, -60.f}, {300.f, 260.f}, kRowBg);
  kit::Label(s, "XPName", figures, kTop, {0.f, 20.f}, {280.f, 50.f}, "XP", 34.f);
  sm.xpText.Reset(kit::Label(s, "XP", figures, kTop, {0.f, 95.f}, {340.f, 60.f}, "0", 50.f,
                             ui::TextAnchor::MiddleCenter, kGold));
  kit::Label(s, "DiamondName", figures, kTop, {0.f, 160.f}, {340.f, 50.f}, "Diamonds", 34.f);
  sm.diamondText.Reset(kit::Label(s, "Diamond", figures, kTop, {0.f, 215.f}, {340.f, 60.f}, "0", 50.f,
                                  ui::TextAnchor::MiddleCenter, kBlueUi));
  sm.doubleXP.Reset(PerkBadge(s, "DoubleXP", page, {-170.f, 140.f}, kGold, "2x XP", sm.doubleXPAura));
  sm.doubleDiamond.Reset(PerkBadge(s, "DoubleDiamond", page, {-20.f, 140.f}, kBlueUi, "2x Gems", sm.doubleDiamondAura));
  // The perk levels' colours, as their backgrounds draw them: not learned, 1, 2, 3.
  sm.weaponLevelColors = {Color::Bytes(70, 78, 100), Color::Bytes(56, 194, 81), Color::Bytes(194, 115, 56),
                          Color::Bytes(161, 56, 194)};
}

void BuildTablesPage(Scene& s, ScoreManager& sm, GameObject* page) {
  sm.totalScoreRed.Reset(kit::Label(s, "RedScore", page, kTop, {-180.f, 70.f}, {200.f, 110.f}, "00", 96.f,
                                    ui::TextAnchor::MiddleCenter, kRedUi));
  sm.totalScoreBlue.Reset(kit::Label(s, "BlueScore", page, kTop, {180.f, 70.f}, {200.f, 110.f}, "00", 96.f,
                                     ui::TextAnchor::MiddleCenter, kBlueUi));
  kit::Label(s, "Dash", page, kTop, {0.f, 70.f}, {100.f, 110.f}, "-", 96.f);
  // Both banners occupy the same rectangle and start hidden, so whoever shows one must leave the
  // other off.
  ui::Text* redWins = kit::Label(s, "OrangeTeamWins", page, kTop, {0.f, 170.f}, {900.f, 80.f}, "Orange Team Wins", 60.f,
                                 ui::TextAnchor::MiddleCenter, kRedUi);
  ui::Text* blueWins = kit::Label(s, "BlueTeamWins", page, kTop, {0.f, 170.f}, {900.f, 80.f}, "Blue Team Wins", 60.f,
                                  ui::TextAnchor::MiddleCenter, kBlueUi);
  redWins->fontStyle = blueWins->fontStyle = ui::font_style::kBold;
  redWins->gameObject().SetActive(false);
  blueWins->gameObject().SetActive(false);
  // ScoreManager is given the banner's object, not its text, because the wording is fixed and what
  // changes is whether it is active.
  sm.orangeTeamWinsText.Reset(&redWins->gameObject());
  sm.blueTeamWinsText.Reset(&blueWins->gameObject());
  GameObject* red = TeamList(s, "RedTeamList", page, {0.f, 0.f}, kListMargin);
  GameObject* blue = TeamList(s, "BlueTeamList", page, {1.f, 0.f}, -kListMargin);
  sm.redTeamList.Reset(red);
  sm.blueTeamList.Reset(blue);
}

// Builds one player's row for a team table. Portrait, rank, name and perks are placed from the
// left edge, goals, score and the friend button from the right, so a change to kRowSize shifts the
// two groups apart or together.
void BuildFinalScoreItem(GameObject& root) {
  Scene& s = root.scene();
  kit::Rect(root, {0.f, 0.f}, {0.f, 0.f}, kRowSize);
  auto* row = root.AddComponent<FinalScoreItem>();
  auto* bg = root.AddComponent<ui::Image>();
  bg->color = kRowBg;
  row->background.Reset(bg);
  row->characterImage.Reset(
      kit::Panel(s, "Portrait", &root, kLeft, {10.f, 0.f}, {80.f, 80.f}, ui::Color::White())->GetComponent<ui::Image>());
  GameObject* rank = kit::Panel(s, "RankBG", &root, kLeft, {100.f, 0.f}, {64.f, 64.f}, ui::Color::White());
  row->playerRankBG.Reset(rank->GetComponent<ui::Image>());
  row->playerRankText.Reset(kit::Label(s, "Rank", rank, kCentre, {0.f, 0.f}, {64.f, 64.f}, "", 30.f,
                                       ui::TextAnchor::MiddleCenter, ui::Color::Black()));
  row->playerNameText.Reset(
      kit::Label(s, "Name", &root, kLeft, {180.f, 0.f}, {250.f, 70.f}, "", 34.f, ui::TextAnchor::MiddleLeft));
  for (size_t j = 0; j < row->perks.size(); ++j) {
    // Tiles are 42 wide at a pitch of 46, starting at 440, just past the name box that ends at
    // 430. Tile 2 begins at 532.
    GameObject* tile =
        kit::Panel(s, "Perk" + std::to_string(j), &root, kLeft, {440.f + 46.f * static_cast<float>(j), 0.f},
                   {42.f, 42.f}, ui::Color::White());
    kit::Panel(s, "Icon", tile, kCentre, {0.f, 0.f}, {34.f, 34.f}, ui::Color::White());
    tile->SetActive(false);
    // The stored image is the tile's background. The icon is a separate image on the child named
    // "Icon", so code that sets it has to go through the tile.
    row->perks[j].Reset(tile->GetComponent<ui::Image>());
  }
  row->goalsText.Reset(kit::Label(s, "Goals", &root, kRight, {-220.f, 0.f}, {60.f, 70.f}, "0", 38.f));
  row->scoreText.Reset(kit::Label(s, "Score", &root, kRight, {-90.f, 0.f}, {120.f, 70.f}, "0", 38.f));
  // Anchored to the row's top left corner, so it overlaps the upper right part of the portrait.
  GameObject* mvp = kit::Panel(s, "MVP", &root, {0.f, 0.f}, {40.f, 14.f}, {64.f, 28.f}, kGold);
  kit::Label(s, "Label", mvp, kCentre, {0.f, 0.f}, {64.f, 28.f}, "MVP", 22.f, ui::TextAnchor::MiddleCenter,
             ui::Color::Black())
      ->fontStyle = ui::font_style::kBold;
  mvp->SetActive(false);
  row->mvpIcon.Reset(mvp);
  GameObject* add = kit::Panel(s, "AddFriend", &root, kRight, {-10.f, 0.f}, {70.f, 70.f}, kRedUi);
  kit::Label(s, "Label", add, kCentre, {0.f, 0.f}, {70.f, 70.f}, "+", 52.f)->fontStyle = ui::font_style::kBold;
  auto* button = add->AddComponent<ui::Button>();
  // The lambda keeps a plain pointer to the row. The button is a child of the object that carries
  // the row, so the two are torn down together.
  button->onClick.AddListener([row] { row->AddFriend(); });
  row->addFriendButton.Reset(button);
}

}  // namespace

void BuildResultsPanel(Scene& s, GameController& gc, GameObject* canvas, GameObject* results) {
  ScoreManager* sm = gc.GetComponent<ScoreManager>();
  GameObject* view = s.CreateObject("Pages", results);
  // The pages fill the panel above the leave button.
  kit::Rect(*view, kTop, {0.f, 0.f}, {1920.f, kPagesHeight});
  // Clips the pages to the view, so a page beside the current one does not spill over the panel.
  view->AddComponent<ui::RectMask>();
  auto* pager = view->AddComponent<ui::PageView>();
  GameObject* content = s.CreateObject("Content", view);
  content->AddComponent<ui::RectTransform>();
  pager->content.Reset(content->GetComponent<ui::RectTransform>());
  GameObject* rewards = Page(s, "RewardsPage", content);
  GameObject* tables = Page(s, "TablesPage", content);
  // Without a ScoreManager on the controller, the pager and two blank pages remain, and the
  // labels, closing camera point and confetti are not created.
  if (!sm) return;
  BuildRewardsPage(s, *sm, rewards);
  BuildTablesPage(s, *sm, tables);
  sm->finalScorePanel.Reset(results);
  sm->finalScoreHorizontalScrollSnap.Reset(pager);
  // Takes the waiting screen the controller holds at this moment, so gc.waitingScreen must be set
  // before this function is called.
  sm->waitingScreen.Reset(gc.waitingScreen.get());
  // Sprites are given by name and size: "perk/bg0" to "perk/bg3" here and "weapon/0" to
  // "weapon/23" below. The counts are literal, so perkBgs needs at least 4 slots and perkIcons at
  // least 24.
  for (int l = 0; l < 4; ++l) sm->perkBgs[static_cast<size_t>(l)] = {"perk/bg" + std::to_string(l), {64.f, 64.f}};
  for (int i = 0; i < 24; ++i) sm->perkIcons[static_cast<size_t>(i)] = {"weapon/" + std::to_string(i), {64.f, 64.f}};
  // Has the same size as kRowSize, written out, so a change to the row size has to be repeated
  // here.
  sm->bgBlueSprite = {"ui/row_blue", {880.f, 92.f}};

  // Created without a parent, so the point and the confetti object stand in the world and not
  // under the results panel.
  GameObject* point = s.CreateObject("FinalCamPoint");
  point->transform().SetPosition(layout::kFinalCamPoint);
  gc.finalCamPosition.Reset(point);
  GameObject* fx = s.CreateObject("Confetti");
  // Six units above the closing camera point. The confetti goes to the controller and the firework
  // to ScoreManager, though both hang from this one object.
  fx->transform().SetPosition(layout::kFinalCamPoint + Vec3(0.f, 6.f, 0.f));
  gc.confettiParticles.Reset(kit::Particles(*fx, "Particles", Color::Bytes(255, 210, 80), 120.f, false));
  sm->firework.Reset(kit::Particles(*fx, "Firework", Color::Bytes(255, 120, 60), 80.f, false));
  (void)canvas;
}

// The builder is private to this source file, so this function is how RegisterMatchTemplates
// reaches it.
void RegisterResultsTemplates(App& app) { app.RegisterTemplate("FinalScoreItem", BuildFinalScoreItem); }

}  // namespace zv::game
