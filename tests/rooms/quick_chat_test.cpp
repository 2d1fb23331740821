// Quick chat in a match: team messages reach the own team only, the others everybody,
// a player without a team cannot send, and what the main menu's editor saves is what the
// next match sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/common/match_harness.h"
#include "app/common/ui_script.h"
#include "frontend/scenes/front_end_scenes.h"
#include "frontend/scenes/menu_settings.h"
#include "match/game_controller.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "rooms/menu_screens.h"
#include "rooms/lobby/chat_manager.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

constexpr double kDt = 1.0 / 60.0;

// The chat lines client i shows, oldest first.
std::vector<std::string> Shown(MatchHarness& h, int i) {
  // GameController::Instance() is looked up inside With, so it yields client i's controller and
  // not another client's. The strings are copied out, which leaves the result valid after later
  // messages change the panel.
  return h.With(i, [] {
    std::vector<std::string> out;
    ui::ScrollRect* panel = GameController::Instance()->messagePanel.get();
    Transform& content = panel->content->transform();
    for (int k = 0; k < content.childCount(); ++k) {
      // A child without a Text component adds nothing, so the size of the result counts the texts
      // found and not the panel's children.
      if (auto* t = content.GetChild(k)->gameObject().GetComponentInChildren<ui::Text>(true)) out.push_back(t->text);
    }
    return out;
  });
}

// The pointer is dereferenced unchecked, so the client's match scene must hold a ChatManager: call
// this after Start() has succeeded. The scene keeps ownership.
ChatManager& Chat(MatchHarness& h, int i) {
  return *h.With(i, [] { return App::Current()->scene().FindObjectOfType<ChatManager>(true); });
}

// Client 0 gets a team mate in client 2 and an opponent in client 1, so one team message has both
// a client that must show it and one that must not.
HarnessOptions Three() {
  HarnessOptions o;
  o.humans = 3;  // blue, red, blue
  return o;
}

TEST(QuickChat, TeamMessagesReachTheTeamAndTheRestEverybody) {
  MatchHarness h(Three());
  ASSERT_TRUE(h.Start());
  // The expectations below rest on this line-up, so another team assignment stops the test here
  // and not at a puzzling text difference.
  ASSERT_EQ(h.player(1).team, Team::Red);
  h.With(0, [&] {
    Chat(h, 0).OpenChatPanel();
    return 0;
  });
  EXPECT_TRUE(Chat(h, 0).chatPanel->activeSelf());
  h.With(0, [&] {
    Chat(h, 0).SendQuickMessage(3);  // "Defending." to blue only
    return 0;
  });
  EXPECT_FALSE(Chat(h, 0).chatPanel->activeSelf()) << "sending closes the panel";
  h.With(1, [&] {
    Chat(h, 1).SendQuickMessage(4);  // "Nice Shot!" to everybody
    return 0;
  });
  // Sending and showing are apart in time: the match runs on for half a second before the panels
  // of the other clients are read.
  h.Advance(0.5);
  // The colour follows the sender's team, and the [TEAM] tag marks the team line. Client index 0
  // is shown as Player1, index 1 as Player2.
  const std::string team = "<color=#28CFFF>Player1[TEAM] : </color>Defending.";
  const std::string all = "<color=#FA9F20>Player2 : </color>Nice Shot!";
  // Comparing whole vectors checks the order and the absence of duplicates too; client 0 also sees
  // its own line once.
  EXPECT_EQ(Shown(h, 0), (std::vector<std::string>{team, all}));
  EXPECT_EQ(Shown(h, 2), (std::vector<std::string>{team, all}));
  EXPECT_EQ(Shown(h, 1), (std::vector<std::string>{all})) << "the red player never sees blue's team line";

  // A typed line goes to everybody; an empty one sends nothing.
  h.With(2, [&] {
    // The field is still empty here. Had this call sent a line, client 1 would end with three
    // lines and not the two counted below.
    Chat(h, 2).SendMessage();
    Chat(h, 2).messageInputField->SetText("gg");
    Chat(h, 2).SendMessage();
    return 0;
  });
  EXPECT_EQ(Chat(h, 2).messageInputField->text(), "");
  h.Advance(0.5);
  EXPECT_EQ(Shown(h, 1).back(), "<color=#28CFFF>Player3 : </color>gg");
  EXPECT_EQ(Shown(h, 1).size(), 2u);
}

TEST(QuickChat, APlayerWithoutATeamCannotSendAndThePanelCloses) {
  MatchHarness h(Three());
  ASSERT_TRUE(h.Start());
  h.With(0, [&] {
    // The team is changed after the start and on client 0's controller alone. The panel is opened
    // before sending, otherwise finding it closed would prove nothing.
    GameController::Instance()->team = "none";
    Chat(h, 0).OpenChatPanel();
    Chat(h, 0).SendQuickMessage(5);
    return 0;
  });
  EXPECT_FALSE(Chat(h, 0).chatPanel->activeSelf());
  h.Advance(0.5);
  // The sender is included, so a refused message must not be echoed locally either.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shown(h, i).empty()) << i;
}

// The main menu's settings, as a player's pointer goes through them: Settings, Quick
// Messages, Edit on a row, type, Save.
class MenuEditor {
 public:
  explicit MenuEditor(App& app) : app_(app) {
    RegisterFrontEnd(app);
    app.LoadSceneNow("MainMenu");
    app.Step(kDt);
    MenuScreens* screens = MenuScreens::Instance();
    screens->registrationPanel->SetActive(false);
    screens->mainScreen->SetActive(true);
    app.Step(kDt);
  }
  ui::UiSystem& Ui() { return app_.scene().System<ui::UiSystem>(); }
  // False when nothing shown is there to click.
  bool Click(const std::string& path) {
    GameObject* o = client::UiScript::FindPath(app_, path);
    if (!o || !o->activeInHierarchy()) return false;
    Ui().UpdateLayout();
    const Vec2 at = Ui().CanvasToScreen(o->GetComponent<ui::RectTransform>()->worldRect().center());
    Ui().PointerDown(at);
    Ui().PointerUp(at);
    app_.Step(kDt);
    return true;
  }
  MenuSettings& settings() { return *MenuSettings::Instance(); }

 private:
  App& app_;
};

TEST(QuickChat, TheMenuEditorStoresAMessageAndTheNextMatchSendsIt) {
  std::string dir = (std::filesystem::temp_directory_path() / "zorvanes-chat-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    AppOptions options = test_support::QuietApp();
    options.dataDir = dir;
    options.profile = "Player1";  // the harness's first player
    App app(options);
    AppScope scope(app);
    auto& prefs = app.Service<PreferencesStore>();
    EXPECT_EQ(QuickChat::Load(prefs, 15), "Sorry!");
    EXPECT_EQ(QuickChat::Key(12), "QuickChatMsg12");

    MenuEditor menu(app);
    MenuSettings& settings = menu.settings();
    for (int i = 0; i < kQuickMessageCount; ++i) {
      EXPECT_EQ(settings.msgText[static_cast<size_t>(i)]->text, QuickChat::kDefaults[static_cast<size_t>(i)]) << i;
    }
    ASSERT_TRUE(menu.Click("MainScreen/SettingsButton"));
    ASSERT_TRUE(menu.Click("SettingsScreen/QuickMessagesButton"));
    EXPECT_TRUE(settings.quickMessagesPanel->activeSelf());
    EXPECT_FALSE(settings.settingsScreen->activeSelf());
    ASSERT_TRUE(menu.Click("QuickMessagesScreen/QuickMessage12/Edit"));
    ui::InputField* field = settings.msgTextInputField[12].get();
    ASSERT_TRUE(field->gameObject().activeInHierarchy());
    EXPECT_TRUE(field->isFocused()) << "the field takes the keys at once";
    EXPECT_EQ(field->text(), "$#@%!");
    EXPECT_EQ(settings.msgEditButtonText[12]->text, "Save");
    field->SetText("");
    field->InsertText("Unlucky!");
    ASSERT_TRUE(menu.Click("QuickMessagesScreen/QuickMessage12/Edit"));
    EXPECT_EQ(settings.msgText[12]->text, "Unlucky!");
    EXPECT_FALSE(field->gameObject().activeSelf());
    EXPECT_EQ(settings.msgEditButtonText[12]->text, "Edit");
    EXPECT_EQ(prefs.GetString("QuickChatMsg12"), "Unlucky!");
    EXPECT_FALSE(prefs.HasKey("QuickChatMsg11")) << "only the saved message is stored";

    // Back with a row still open keeps what it holds.
    ASSERT_TRUE(menu.Click("QuickMessagesScreen/QuickMessage0/Edit"));
    settings.msgTextInputField[0]->SetText("Mine!");
    ASSERT_TRUE(menu.Click("QuickMessagesScreen/BackButton"));
    EXPECT_TRUE(settings.settingsScreen->activeSelf());
    EXPECT_EQ(prefs.GetString("QuickChatMsg0"), "Mine!");
  }
  {
    HarnessOptions o = Three();
    o.dataDir = dir;
    MatchHarness h(o);
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(Chat(h, 0).msgText[12]->text, "Unlucky!");
    EXPECT_EQ(Chat(h, 1).msgText[12]->text, "$#@%!") << "another player keeps his own";
    h.With(0, [&] {
      Chat(h, 0).SendQuickMessage(12);
      Chat(h, 0).SendQuickMessage(0);
      return 0;
    });
    h.Advance(0.5);
    EXPECT_EQ(Shown(h, 1), (std::vector<std::string>{"<color=#28CFFF>Player1 : </color>Unlucky!"}));
    EXPECT_EQ(Shown(h, 2), (std::vector<std::string>{"<color=#28CFFF>Player1 : </color>Unlucky!",
                                                     "<color=#28CFFF>Player1[TEAM] : </color>Mine!"}));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace zv::game
