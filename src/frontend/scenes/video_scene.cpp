#include "frontend/scenes/video_scene.h"

#include "account/remembered_login.h"
#include "account/web_config.h"
#include "account/web_services.h"
#include "frontend/level_manager.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "platform/ui/text.h"

namespace zv::game {

VideoScene* VideoScene::Instance() { return SceneInstance<VideoScene>(); }

void VideoScene::Start() {
  if (appVersion <= 0.0) appVersion = kAppVersion;
  if (updateAndroidURL.empty()) updateAndroidURL = kUpdateAndroidUrl;
  if (updateIOSURL.empty()) updateIOSURL = kUpdateIosUrl;
  RememberedLogin::MovePlainPassword(app());
  Retry();
}

void VideoScene::Retry() {
  if (GameObject* p = unreachablePanel.get()) p->SetActive(false);
  if (ui::Text* t = statusText.get()) t->text = kCheckingVersionText;
  StopRoutine(check_);
  check_ = StartRoutine(CheckVersion());
}

Routine VideoScene::CheckVersion() {
  const bool android = app().Service<Device>().IsAndroid();
  const std::string url = WebServices::Query(UrlType::CurrentVersion, {{"Platform", android ? "Android" : "iOS"}});
  HttpResult r = co_await WebServices::Get(url);
  auto serverVersion = r.ok() ? WebServices::ParseDecimal(r.text) : std::nullopt;
  if (!serverVersion) {
    app().log().Warn(r.ok() ? "VideoScene_CheckVersion Error : the reply is not a version number" : r.error);
    if (ui::Text* t = statusText.get()) t->text = "";
    if (GameObject* p = unreachablePanel.get()) p->SetActive(true);
    co_return;
  }
  app().log().Info("Server Returns : " + WebServices::Invariant(*serverVersion));
  app().log().Info("Game Version : " + WebServices::Invariant(appVersion));
  if (*serverVersion <= appVersion) {
    co_await Wait(kVersionPassedPause);
    LevelManager::Load(kMainMenuSceneName, false);
    if (GameObject* p = updatePopUp.get()) p->SetActive(false);
  } else {
    if (ui::Text* t = statusText.get()) t->text = "";
    if (GameObject* p = updatePopUp.get()) p->SetActive(true);
  }
}

void VideoScene::UpdateVersion() {
  Device& d = app().Service<Device>();
  d.OpenURL(d.IsAndroid() ? updateAndroidURL : updateIOSURL);
}

}  // namespace zv::game
