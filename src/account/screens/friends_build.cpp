/*
 * Builds the friends screen in code and wires it to a Friends component.
 * RegisterFriendRowTemplates registers three row templates, which Friends later instantiates by
 * name for each user; BuildFriendsScreen registers them first, then creates the heading, tabs and
 * three panels and stores references to them in the component. Clicks run the other way, from the
 * buttons into Friends or the row component. The screen and its panels start inactive, and
 * Friends::OpenFriendsScreen brings them up.
 */
#include "account/screens/friends_build.h"

#include "account/screens/friend_rows.h"
#include "account/screens/friends.h"
#include "frontend/menu_kit.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace zv::game {

using namespace menu;

namespace {

// Columns in a row 1720 wide: level 30 to 190, name 210 to 910, status 930 to 1350, buttons 1230
// to 1450 and 1470 to 1690. The first button overlaps the status column, so a row can have one or
// the other, not both.
constexpr float kListWidth = 1720.f;
constexpr float kRowHeight = 90.f;
constexpr Vec2 kRowButton{220.f, 70.f};
constexpr float kLevelX = 30.f, kLevelW = 160.f;
constexpr float kNameX = 210.f, kNameW = 700.f;
constexpr float kStatusX = 930.f, kStatusW = 420.f;
constexpr float kFirstButtonX = 1230.f, kSecondButtonX = 1470.f;

struct RowParts {
  ui::Text* level;
  ui::Text* name;
};

// Builds what the three row kinds share and returns the two labels, which the caller must hand to
// its own component. The texts start empty and are filled when Friends loads a list.
RowParts Row(GameObject& root) {
  Scene& s = root.scene();
  root.AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, {0.f, 0.f}, {kListWidth, kRowHeight});
  root.AddComponent<ui::Image>()->color = kCard;
  RowParts p;
  p.level = Label(s, "LevelText", &root, {kLevelX, 0.f}, {kLevelW, kRowHeight}, "", kHeadingSize,
                  ui::TextAnchor::MiddleCenter, kOrange);
  p.name = Label(s, "NameText", &root, {kNameX, 0.f}, {kNameW, kRowHeight}, "", kHeadingSize);
  return p;
}

ui::Button* RowButton(GameObject& root, const std::string& name, float x, const std::string& text, const ui::Color& c) {
  // Centres the button vertically: (90 - 70) / 2 leaves 10 above and below.
  return Button(root.scene(), name, &root, {x, (kRowHeight - kRowButton.y) / 2}, kRowButton, text, c);
}

// Builds a masked view with a content object inside it, to which Friends::MakeRow attaches the
// rows; without scroll->content set, no row would ever be made.
ui::ScrollRect* List(Scene& s, GameObject* panel, const std::string& name, Vec2 topLeft, float height) {
  GameObject* view = Node(s, name, panel, topLeft, {kListWidth, height});
  view->AddComponent<ui::RectMask>();
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  GameObject* content = s.CreateObject("Content", view);
  auto* rect = content->AddComponent<ui::RectTransform>();
  // The content is placed with zero height and relies on the layout group's fitContent for its
  // size as rows come and go.
  rect->Place({0.f, 0.f}, {0.f, 0.f}, {kListWidth, 0.f});
  auto* rows = content->AddComponent<ui::LayoutGroup>();
  rows->spacing = 10.f;
  rows->fitContent = true;
  scroll->content.Reset(rect);
  scroll->viewport.Reset(view->GetComponent<ui::RectTransform>());
  return scroll;
}

// Uses the same column constants as the rows, so captions and cells line up. A null `third` leaves
// out the status caption for lists whose rows have no status.
void Captions(Scene& s, GameObject* panel, float y, const char* third) {
  GameObject* header = Node(s, "Header", panel, {0.f, y}, {kListWidth, 50.f});
  Label(s, "LevelCaption", header, {kLevelX, 0.f}, {kLevelW, 50.f}, "Level", kSmallSize, ui::TextAnchor::MiddleCenter,
        kHint);
  Label(s, "NameCaption", header, {kNameX, 0.f}, {kNameW, 50.f}, "Name", kSmallSize, ui::TextAnchor::MiddleLeft, kHint);
  if (third) {
    Label(s, "StatusCaption", header, {kStatusX, 0.f}, {kStatusW, 50.f}, third, kSmallSize, ui::TextAnchor::MiddleLeft,
          kHint);
  }
}

}  // namespace

void RegisterFriendRowTemplates(Scene& s) {
  App& app = s.app();
  // The check lets this function run again for the same app without registering a name twice. The
  // names must match the template defaults in Friends, and each template must put its row
  // component on the root, where MakeRow looks for it.
  if (!app.HasTemplate("FriendListItem")) {
    app.RegisterTemplate("FriendListItem", [](GameObject& root) {
      RowParts p = Row(root);
      auto* item = root.AddComponent<FriendListItem>();
      item->levelText.Reset(p.level);
      item->nameText.Reset(p.name);
      item->statusText.Reset(Label(root.scene(), "StatusText", &root, {kStatusX, 0.f}, {kStatusW, kRowHeight}, "Offline",
                                   kBodySize, ui::TextAnchor::MiddleLeft, kBlue));
      ui::Button* join = RowButton(root, "JoinButton", kSecondButtonX, "Join", kOrange);
      join->onClick.AddListener([item] { item->JoinRoom(); });
      // Hidden, with "Offline" as status, until a lookup answer reports a joinable room; before
      // that the row has no room name to join.
      join->gameObject().SetActive(false);
      item->joinButton.Reset(join);
    });
  }
  if (!app.HasTemplate("FriendRequestItem")) {
    app.RegisterTemplate("FriendRequestItem", [](GameObject& root) {
      RowParts p = Row(root);
      auto* item = root.AddComponent<FriendRequestItem>();
      item->levelText.Reset(p.level);
      item->nameText.Reset(p.name);
      ui::Button* accept = RowButton(root, "AcceptButton", kFirstButtonX, "Accept", kBlue);
      accept->onClick.AddListener([item] { item->AcceptFriendRequest(); });
      item->acceptButton.Reset(accept);
      ui::Button* reject = RowButton(root, "RejectButton", kSecondButtonX, "Reject", kOrange);
      reject->onClick.AddListener([item] { item->RejectFriendRequest(); });
      item->rejectButton.Reset(reject);
    });
  }
  if (!app.HasTemplate("SearchFriendListItem")) {
    app.RegisterTemplate("SearchFriendListItem", [](GameObject& root) {
      RowParts p = Row(root);
      auto* item = root.AddComponent<SearchFriendListItem>();
      item->levelText.Reset(p.level);
      item->nameText.Reset(p.name);
      ui::Button* add = RowButton(root, "AddFriendButton", kSecondButtonX, "Add", kBlue);
      add->onClick.AddListener([item] { item->AddFriend(); });
      item->addFriendButton.Reset(add);
    });
  }
}

// `friends` is captured by reference in the button listeners, so it must outlive the screen's
// buttons.
void BuildFriendsScreen(Scene& s, GameObject& canvas, Friends& friends) {
  RegisterFriendRowTemplates(s);
  GameObject* screen = Stretched(s, "FriendsScreen", &canvas, kBackground);
  Label(s, "Heading", screen, {100.f, 40.f}, {1000.f, 90.f}, "Friends", kTitleSize)->fontStyle = ui::font_style::kBold;
  Button(s, "BackButton", screen, {1620.f, 40.f}, {260.f, 90.f}, "Back", kBlue)
      ->onClick.AddListener([&friends] { friends.CloseFriendsScreen(); });
  const char* tabs[] = {"Friends", "Requests", "Search"};
  const char* tabNames[] = {"FriendListTab", "RequestsTab", "SearchTab"};
  for (int i = 0; i < 3; ++i) {
    // Tabs are 300 wide and 320 apart, at x 100, 420 and 740. The index goes straight to ShowList,
    // so the captions must keep its order: friends, requests, search.
    Button(s, tabNames[i], screen, {100.f + static_cast<float>(i) * 320.f, 160.f}, {300.f, 80.f}, tabs[i], kOrange,
           kHeadingSize)
        ->onClick.AddListener([&friends, i] { friends.ShowList(i); });
  }

  auto panel = [&](const std::string& name) {
    GameObject* p = Node(s, name, screen, {100.f, 270.f}, {kListWidth, 780.f});
    p->SetActive(false);
    return p;
  };
  GameObject* list = panel("FriendListPanel");
  Captions(s, list, 0.f, "Status");
  // Captions take 50 and the list starts at 60, so 60 + 720 fills the panel's height of 780.
  friends.friendList.Reset(List(s, list, "FriendList", {0.f, 60.f}, 720.f));
  friends.friendListPanel.Reset(list);

  GameObject* requests = panel("FriendRequestPanel");
  Captions(s, requests, 0.f, nullptr);
  friends.friendRequestList.Reset(List(s, requests, "FriendRequestList", {0.f, 60.f}, 720.f));
  friends.friendRequestPanel.Reset(requests);

  GameObject* search = panel("SearchFriendPanel");
  friends.searchFriendInputField.Reset(Input(s, "SearchInput", search, {0.f, 0.f}, {900.f, 80.f}, "User name"));
  Button(s, "SearchButton", search, {930.f, 0.f}, {300.f, 80.f}, "Search", kBlue)
      ->onClick.AddListener([&friends] { friends.SearchFriend(); });
  Captions(s, search, 100.f, nullptr);
  // The input row pushes the captions down to 100 and the list to 160; the list is shorter in
  // turn, and 160 + 620 again gives 780.
  friends.searchFriendList.Reset(List(s, search, "SearchFriendList", {0.f, 160.f}, 620.f));
  friends.searchFriendPanel.Reset(search);

  screen->SetActive(false);
  friends.friendsScreen.Reset(screen);
}

}  // namespace zv::game
