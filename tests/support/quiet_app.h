#pragma once
// Apps for tests: the log goes to its memory record only, so test output stays readable.
#include <string>

#include "platform/core/app.h"

namespace zv::test_support {

inline AppOptions QuietApp(std::string profile = "default") {
  AppOptions o;
  o.profile = std::move(profile);
  o.log.console = false;
  return o;
}

}  // namespace zv::test_support
