// Quick chat in a match: team messages reach the own team only, the others everybody,
// a player without a team cannot send, stored texts replace the defaults, and the
// settings' editor stores what it saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/common/match_harness.h"
#include "match/game_controller.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "rooms/lobby/chat_manager.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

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

TEST(QuickChat, StoredTextsReplaceTheDefaultsFromTheNextMatchOn) {
  // mkdtemp overwrites the six X in place, which is why the path is a writable string and dir
  // holds the real folder name afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "zorvanes-chat-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  AppOptions options = test_support::QuietApp();
  options.dataDir = dir;
  {
  // The app lives in an inner block so that it is gone, with whatever its stores write on closing,
  // before the folder is removed.
  App app(options);
  AppScope scope(app);
  auto& prefs = app.Service<PreferencesStore>();
  EXPECT_EQ(QuickChat::Load(prefs, 0), "I Got it!");
  EXPECT_EQ(QuickChat::Load(prefs, 12), "$#@%!");
  EXPECT_EQ(QuickChat::Load(prefs, 15), "Sorry!");
  EXPECT_EQ(QuickChat::Key(12), "QuickChatMsg12");

  // The settings' editor: edit 12, type, save.
  app.RegisterScene("Settings", [](Scene& s) {
    GameObject* root = s.CreateObject("Settings");
    BuildQuickMessageEditor(*root, *root->AddComponent<MenuSettings>());
  });
  app.LoadSceneNow("Settings");
  app.Step(1.0 / 60);
  MenuSettings* settings = app.scene().FindObjectOfType<MenuSettings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->msgText[12]->text, "$#@%!");
  // EditMessage comes before SaveMessage: it shows the input field filled with the present text,
  // and saving takes the field's text and hides it again.
  settings->EditMessage(12);
  ASSERT_TRUE(settings->msgTextInputField[12]->gameObject().activeSelf());
  EXPECT_EQ(settings->msgTextInputField[12]->text(), "$#@%!");
  settings->msgTextInputField[12]->SetText("Unlucky!");
  settings->SaveMessage(12);
  EXPECT_EQ(settings->msgText[12]->text, "Unlucky!");
  EXPECT_FALSE(settings->msgTextInputField[12]->gameObject().activeSelf());
  EXPECT_EQ(prefs.GetString("QuickChatMsg12"), "Unlucky!");
  EXPECT_EQ(QuickChat::Load(prefs, 12), "Unlucky!");

  // A chat manager that starts afterwards shows it on its button.
  app.RegisterScene("Match", [](Scene& s) {
    GameObject* hud = s.CreateObject("HUD");
    BuildChatPanel(*hud, *s.CreateObject("ChatManager")->AddComponent<ChatManager>());
  });
  app.LoadSceneNow("Match");
  app.Step(1.0 / 60);
  ChatManager* chat = app.scene().FindObjectOfType<ChatManager>();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->msgText[12]->text, "Unlucky!");
  // Text 0 was not edited and keeps its default, so replacement works per index.
  EXPECT_EQ(chat->msgText[0]->text, "I Got it!");
  }
  // With an error_code remove_all reports failure without throwing, so a failed clean-up does not
  // fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace zv::game
