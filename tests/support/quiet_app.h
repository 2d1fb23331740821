#pragma once
// Apps for tests: the log goes to its memory record only, so test output stays readable.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/app.h"

namespace zv::test_support {

inline AppOptions QuietApp(std::string profile = "default") {
  AppOptions o;
  o.profile = std::move(profile);
  o.log.console = false;
  return o;
}

// A quiet app whose profiles live in a fresh folder of their own, so what one test
// stores (and the store saves when the app goes) reaches no other test or run.
inline AppOptions QuietAppInFreshFolder(std::string profile = "default") {
  AppOptions o = QuietApp(std::move(profile));
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvanes-test-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) o.dataDir = made;
  return o;
}

}  // namespace zv::test_support
