// ZV_CHECK as a release build compiles it: the failure is logged with the object and
// component names and the function returns (with the given value).
#define ZV_CHECKS_FATAL 0
#include "platform/core/check.h"

#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

struct Launcher : Component {
  Ref<GameObject> target;
  int launched = 0;
  int Launch() {
    // The fourth argument is what the failed check returns: without a target, Launch gives -1 and
    // leaves `launched` alone.
    ZV_CHECK(target, this, "no target to launch at", -1);
    return ++launched;
  }
  void Aim() {
    // Handing over the object instead of the component leaves the component out of the log line.
    // With no value given, a failed check simply returns, as a void function needs.
    ZV_CHECK(target, &gameObject(), "no target to aim at");
    ++launched;
  }
};

class CheckLoggingTest : public ::testing::Test {
 protected:
  CheckLoggingTest() : app(test_support::QuietApp()), scope(app) {
    // The launcher starts without a target, so both of its checks fail until a test sets one.
    launcher = app.scene().CreateObject("Cannon")->AddComponent<Launcher>();
  }
  App app;
  AppScope scope;
  Launcher* launcher;
};

TEST_F(CheckLoggingTest, FailedCheckLogsSubjectAndReturnsTheValue) {
  EXPECT_EQ(launcher->Launch(), -1);
  EXPECT_EQ(launcher->launched, 0) << "the code after a failed check must not run";
  const auto records = app.log().Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().level, LogLevel::Error);
  EXPECT_NE(records.back().text.find("object 'Cannon', component zv::(anonymous namespace)::Launcher: no target to launch at"),
            std::string::npos)
      << records.back().text;
  EXPECT_NE(records.back().text.find("check_logging_test.cpp"), std::string::npos) << "names where it failed";
}

TEST_F(CheckLoggingTest, VoidFunctionReturnsAndAPassingCheckIsSilent) {
  launcher->Aim();
  EXPECT_EQ(launcher->launched, 0);
  EXPECT_TRUE(app.log().Contains("object 'Cannon': no target to aim at"));
  // Aim's failure above is on record and has to go first, or the empty log expected at the end
  // could not be reached.
  app.log().ClearRecords();
  launcher->target = app.scene().CreateObject("Goal");
  EXPECT_EQ(launcher->Launch(), 1);
  launcher->Aim();
  // Launch made it 1, and Aim, now past its check, makes it 2.
  EXPECT_EQ(launcher->launched, 2);
  EXPECT_TRUE(app.log().Records().empty());
}

}  // namespace
}  // namespace zv
