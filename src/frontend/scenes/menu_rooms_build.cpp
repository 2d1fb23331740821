#include "frontend/scenes/menu_rooms_build.h"

#include "frontend/menu_kit.h"
#include "frontend/scenes/menu_character.h"
#include "platform/core/transform.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/lobby/menu_panels.h"
#include "rooms/menu_screens.h"

namespace zv::game {

namespace {

// The custom panel and the room browser side by side on one screen, each shrunk to fit.
constexpr float kSideBySideScale = 0.78f;
constexpr float kSideMargin = 40.f;
// Between the profile bar and the navigation, on the right (the rank hint opens on the left).
constexpr Vec2 kRegionRowTopLeft{1100.f, 190.f};
// In the lobby the character stands in the free corner under the chat, right of the
// buttons (about 600 of 1920 columns right of the main menu's spot).
constexpr Vec3 kLobbyCharacterAt{6.2f, -0.3f, 0.f};
constexpr float kLobbyChatRaise = 40.f;

void PlaceScaled(GameObject& panel, Vec2 anchor, Vec2 position) {
  auto* rect = panel.GetComponent<ui::RectTransform>();
  rect->Place(anchor, position, rect->sizeDelta);
  panel.transform().SetLocalScale({kSideBySideScale, kSideBySideScale, 1.f});
}

}  // namespace

void BuildRoomsMenu(Scene& s, GameObject& canvas, GameObject& mainScreen, ConnectionManager& cm) {
  BuildRegionRow(mainScreen, cm, kRegionRowTopLeft);
  // Over everything the main screen holds; entering a room closes them.
  GameObject* quick = menu::Stretched(s, "MatchMakingScreen", &canvas, menu::kShade);
  BuildMatchMakingPanel(*quick, cm);
  cm.matchMakingPanel.Reset(quick);

  GameObject* custom = menu::Stretched(s, "CustomScreen", &canvas, menu::kShade);
  BuildCustomPanel(*custom, cm);
  PlaceScaled(*cm.customPanel, {0.f, 0.5f}, {kSideMargin, 0.f});
  PlaceScaled(BuildRoomBrowser(*custom, cm), {1.f, 0.5f}, {-kSideMargin, 0.f});
  // The panel's close button closes the whole screen, browser included.
  cm.customPanel.Reset(custom);

  BuildLobbyScreen(canvas, cm);
  // The menu's camera clears to the lobby's colour, so the character shows through.
  cm.playerListScreen->GetComponent<ui::Image>()->color = ui::Color::Clear();
  // The chat moves up to leave the character's head clear below it.
  cm.chatMessage->transform().parent()->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition.y -=
      kLobbyChatRaise;
  ShowMenuCharacterOn(s, *cm.playerListScreen, kLobbyCharacterAt);
}

void ShareMenuScreens(const MenuScreens& screens, ConnectionManager& cm) {
  cm.waitingScreen = screens.waitingScreen;
  cm.waitingScreenText = screens.waitingScreenText;
  cm.waitingScreen2 = screens.waitingScreen2;
  cm.waitingScreen2Text = screens.waitingScreen2Text;
  cm.internetErrorPanel = screens.internetErrorPanel;
  cm.mainScreen = screens.mainScreen;
  cm.registrationPanel = screens.registrationPanel;
}

}  // namespace zv::game
