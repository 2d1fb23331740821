/*
 * Sends one balance change and waits for the answer. Each reply ends as a transport error, a known
 * refusal, new balances or an unreadable reply, and only new balances touch the profile. The
 * callbacks are taken by value, so they live in the coroutine across the wait.
 */
#include "progression/currency_update.h"

#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/http/http_client.h"
#include "progression/notification.h"
#include "progression/player_data.h"

namespace zv::game {

Routine UpdateMoney(int xp, int diamonds, bool isAdd, std::function<void(const CurrencyReply&)> done,
                    std::function<void(bool)> busy) {
  App& app = *App::Current();
  PlayerData& profile = app.Service<PlayerData>();
  if (busy) busy(true);
  const std::string url = WebServices::WithQuery(
      WebServices::FetchUrl(UrlType::UpdateMoney),
      {{"UserID", std::int64_t(profile.userID)}, {"XP", std::int64_t(xp)}, {"Diamonds", std::int64_t(diamonds)},
       {"Operation", std::string_view(isAdd ? "Add" : "Sub")}});
  HttpResult r = co_await app.Service<HttpClient>().Get(url);
  CurrencyReply reply;
  if (!r.error.empty()) {
    WebServices::LogRequestError(app.log(), "CharacterSelection_UpdateMoney", r.error);
    // A refusal text is set on each failure, which lets the last check tell an unreadable reply
    // from one already explained.
    reply.refusal = r.error;
  } else if (int status = WebServices::MatchStatus(
                 r.text, {"Please provide all data", "Error Inserting Data", kMissionClaimedTodayText, kVideoTooSoonText});
             status >= 0) {
    reply.refusal = std::string(WebServices::Trim(r.text));
    app.log().Warn("CharacterSelection_UpdateMoney: " + reply.refusal);
    // Statuses count from 0 in the list above: the first two are only logged, the two reward
    // refusals are also shown to the player.
    if (status >= 2) ShowNotification(app, reply.refusal);
  } else if (auto rows = WebServices::ReadRows(r.text); rows && !rows->empty()) {
    auto newXp = WebServices::ParseInt(rows->front().Get("XP"));
    auto newDiamonds = WebServices::ParseInt(rows->front().Get("Diamonds"));
    // Both balances must parse, or neither is changed.
    if (newXp && newDiamonds) {
      profile.xp = static_cast<int>(*newXp);
      profile.diamonds = static_cast<int>(*newDiamonds);
      reply = {true, profile.xp, profile.diamonds, {}};
    }
  }
  if (!reply.applied && reply.refusal.empty()) {
    reply.refusal = "unreadable reply";
    app.log().Warn("CharacterSelection_UpdateMoney: a reply without balances");
  }
  // Reached from every branch, and before `done`, so the waiting screen is gone when the caller
  // reacts.
  if (busy) busy(false);
  if (done) done(reply);
}

}  // namespace zv::game
