// A walk-through's waits: an object wait gives up after its own limit when it names one,
// and after the usual limit otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/common/ui_script.h"
#include "platform/core/app.h"
#include "support/quiet_app.h"

namespace zv::client {
namespace {

TEST(UiScript, AnObjectWaitGivesUpAfterTheLimitItNames) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  app.RegisterScene("Empty", [](Scene& s) { s.CreateObject("Here"); });
  app.LoadSceneNow("Empty");
  std::string error;
  auto script = UiScript::FromText("wait-active Here 0.2\nwait-active Missing 0.3\n", error);
  ASSERT_NE(script, nullptr) << error;
  const auto start = std::chrono::steady_clock::now();
  while (!script->Step(app)) {
    app.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the named limit was not kept";
  }
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 0.3);
  EXPECT_NE(script->failure().find("never shown"), std::string::npos) << script->failure();
  EXPECT_NE(script->failure().find("line 2"), std::string::npos) << "the object that is there passed";
}

}  // namespace
}  // namespace zv::client
