/*
 * Loads the top players in the chosen order into a scrolling list and then brings the local
 * player's own row up to date, all behind the waiting screen. Opening the screen or pressing a tab
 * goes through FetchDetails, which stores the order and restarts GetLeaderboardData. That routine
 * parses the reply, reuses or creates a row per user id through RowFor, and removes rows that are
 * no longer listed. It asks for the player's rank separately only when the list did not contain
 * them.
 */
#include "progression/screens/leaderboard_manager.h"

#include <algorithm>

#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "progression/screens/leaderboard_item.h"
#include "rooms/menu_screens.h"

namespace zv::game {

namespace {

// The list stays under the waiting screen this long after it scrolled to the top.
constexpr double kSettleSeconds = 2.0;
// An error reply's message stays readable this long before "Loading my rank" replaces it.
constexpr double kErrorMessageSeconds = 1.5;

const ui::Color kActiveTabBg = ui::Color::White();
const ui::Color kActiveTabText = ui::Color::Bytes(20, 33, 75, 255);
// Alpha 0 makes an inactive tab's background invisible, so the bar behind it shows through.
const ui::Color kInactiveTabBg = ui::Color::Bytes(0, 0, 0, 0);
const ui::Color kInactiveTabText = ui::Color::Bytes(152, 185, 220, 255);

void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}

// A number that does not fit an int counts as unreadable: 3000000000 gives 0 instead of wrapping
// to a negative value.
int IntOr0(const JsonRow& row, std::string_view key) {
  auto v = WebServices::ParseInt(row.Get(key));
  return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : 0;
}

std::string Unquoted(std::string s) {
  // Only a matching outer pair is removed; the size check keeps a single quote character from
  // counting as both ends.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

void ShowWaiting(const std::string& text) {
  if (MenuScreens* screens = MenuScreens::Instance()) screens->ShowWaitingScreen(text);
}

}  // namespace

// If rows were read but none has a usable id, the result is an empty list rather than nullopt, and
// the refresh then removes every row on screen.
std::optional<std::vector<LeaderboardRow>> ReadLeaderboardRows(std::string_view reply) {
  auto rows = WebServices::ReadRows(reply);
  if (!rows) return std::nullopt;
  std::vector<LeaderboardRow> out;
  for (const JsonRow& r : *rows) {
    auto id = WebServices::ParseInt(r.Get("UserID"));
    // The id becomes the key of the row map, so a value outside int is skipped; narrowed, it could
    // land on another player's row.
    if (!id || *id < INT32_MIN || *id > INT32_MAX) continue;
    out.push_back({static_cast<int>(*id), Unquoted(r.Get("Username")), IntOr0(r, "MatchPlayed"), IntOr0(r, "Goals"),
                   IntOr0(r, "MVP"), IntOr0(r, "Wins")});
  }
  return out;
}

LeaderboardManager* LeaderboardManager::Instance() { return SceneInstance<LeaderboardManager>(); }

void LeaderboardManager::OpenLeaderboard() {
  if (GameObject* s = leaderboardScreen.get()) s->SetActive(true);
  FetchDetails(sortString);
}

void LeaderboardManager::CloseLeaderboard() {
  if (GameObject* s = leaderboardScreen.get()) s->SetActive(false);
}

void LeaderboardManager::FetchDetails(const std::string& sort) {
  sortString = sort;
  StyleTabs();
  // Stopping the earlier refresh keeps a late reply for the old order from overwriting the new
  // one. The stopped run may leave the waiting screen up, and the new run hides it at its end.
  StopRoutine(refresh_);
  refresh_ = StartRoutine(GetLeaderboardData());
}

void LeaderboardManager::StyleTabs() {
  // The index follows the order of the two arrays below. An unknown order leaves the tabs as they
  // are.
  const int active = sortString == "Wins" ? 0 : sortString == "Goals" ? 1 : sortString == "MVP" ? 2 : -1;
  if (active < 0) return;
  Ref<ui::Image>* bgs[] = {&winButtonBG, &goalsButtonBG, &mvpButtonBG};
  Ref<ui::Text>* texts[] = {&winButtonText, &goalsButtonText, &mvpButtonText};
  for (int i = 0; i < 3; ++i) {
    if (ui::Image* bg = bgs[i]->get()) bg->color = i == active ? kActiveTabBg : kInactiveTabBg;
    if (ui::Text* t = texts[i]->get()) t->color = i == active ? kActiveTabText : kInactiveTabText;
  }
}

LeaderboardItem* LeaderboardManager::RowFor(const LeaderboardRow& row) {
  if (auto it = leaderboardItems.find(row.userID); it != leaderboardItems.end()) {
    if (LeaderboardItem* item = it->second.get()) return item;
    // The row object is gone although its entry remained, so the entry is dropped and a new row is
    // made below.
    leaderboardItems.erase(it);
  }
  ui::ScrollRect* list = leaderboardList.get();
  // New rows are created under the list's content; without it there is nowhere to put them and the
  // caller skips the row.
  GameObject* content = list && list->content ? &list->content->gameObject() : nullptr;
  if (!content) return nullptr;
  GameObject* obj = scene().Instantiate(leaderboardItemTemplate, vec3::zero, kIdentity, content);
  LeaderboardItem* item = obj ? obj->GetComponent<LeaderboardItem>() : nullptr;
  if (!item) return nullptr;
  obj->SetName(row.username);
  leaderboardItems[row.userID].Reset(item);
  return item;
}

Routine LeaderboardManager::GetLeaderboardData() {
  PlayerData& profile = app().Service<PlayerData>();
  ShowWaiting("Sorting by " + sortString);
  const std::string url = WebServices::Query(UrlType::Leaderboard, {{"OrderBy", sortString}});
  HttpResult r = co_await WebServices::Get(url);
  bool found = false;
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "LeaderboardManager_GetLeaderboardData", r.error);
  } else if (int status = WebServices::MatchStatus(r.text, {"Please provide sorting detail", "Invalid Input"});
             status >= 0) {
    // The status is the position of the matched text in the list above: 0 is the missing sort
    // detail, 1 the invalid input.
    ShowWaiting(status == 0 ? "Please provide sort string." : "Invalid Input. Try Again");
    co_await Wait(kErrorMessageSeconds);
  } else if (auto rows = ReadLeaderboardRows(r.text)) {
    std::vector<int> listed;
    int place = 0;
    for (const LeaderboardRow& row : *rows) {
      // Counted before a row can be skipped, so a row that could not be created does not shift the
      // places after it.
      ++place;
      listed.push_back(row.userID);
      if (row.userID == profile.userID) {
        if (LeaderboardItem* mine = myLeaderboardItem.get()) mine->Ranks(place);
        found = true;
      }
      LeaderboardItem* item = RowFor(row);
      if (!item) continue;
      // Moving each row to the end in reply order leaves the list sorted, even when reused rows
      // stood elsewhere under the previous order.
      item->transform().SetAsLastSibling();
      item->Ranks(place);
      SetText(item->nameText, row.username);
      SetText(item->levelText, std::to_string(profile.CalculateLevel(row.goals, false)));
      SetText(item->matchesText, std::to_string(row.matchPlayed));
      SetText(item->goalsText, std::to_string(row.goals));
      SetText(item->mvpText, std::to_string(row.mvp));
      SetText(item->winsText, std::to_string(row.wins));
    }
    // Reached only with a parsed reply, so a failed request keeps the old rows. Erasing returns
    // the next entry, which is why the loop header does not advance.
    for (auto it = leaderboardItems.begin(); it != leaderboardItems.end();) {
      if (std::find(listed.begin(), listed.end(), it->first) != listed.end()) {
        ++it;
        continue;
      }
      if (LeaderboardItem* gone = it->second.get()) scene().Destroy(&gone->gameObject());
      it = leaderboardItems.erase(it);
    }
  }

  ShowWaiting("Loading my rank");
  LeaderboardItem* mine = myLeaderboardItem.get();
  if (!found && mine) {
    const std::string rankUrl =
        WebServices::Query(UrlType::MyRank, {{"UserID", std::int64_t{profile.userID}}, {"OrderBy", sortString}});
    HttpResult rank = co_await WebServices::Get(rankUrl);
    // Looked up again because the row may have been destroyed while the request was running.
    mine = myLeaderboardItem.get();
    if (!rank.ok()) {
      WebServices::LogRequestError(app().log(), "LeaderboardManager_GetMyRank", rank.error);
    } else if (mine) {
      // The reply is shown as text, without outer blanks and quotes: "57" in quotes appears as 57.
      // A failed request leaves the earlier place.
      mine->ShowPlaceText(Unquoted(std::string(WebServices::Trim(rank.text))));
    }
  }
  // These figures come from the local profile, so they are refreshed even when both requests
  // failed.
  if (mine) {
    SetText(mine->levelText, std::to_string(profile.CalculateLevel(profile.goals, false)));
    SetText(mine->nameText, profile.userName);
    SetText(mine->goalsText, std::to_string(profile.goals));
    SetText(mine->mvpText, std::to_string(profile.mvps));
    SetText(mine->winsText, std::to_string(profile.matchWins));
  }

  co_await EndOfFrame();
  if (ui::ScrollRect* list = leaderboardList.get()) {
    auto* root = list->gameObject().GetComponent<ui::RectTransform>();
    // The scroll position is a fraction of the content's height, with 1 at the top, so the layout
    // has to be current before it is set.
    if (root) ui::ForceRebuildLayoutImmediate(*root);
    list->SetVerticalNormalizedPosition(1.f);
    if (root) ui::ForceRebuildLayoutImmediate(*root);
  }
  co_await Wait(kSettleSeconds);
  // The error branches fall through to here instead of returning, so a failed refresh also takes
  // the waiting screen down.
  if (MenuScreens* screens = MenuScreens::Instance()) screens->HideWaitingScreen();
}

}  // namespace zv::game
