#pragma once
// Build settings of the web backend.
#include <string_view>

namespace zv::game {

// The local launcher's zorvanes-web; a release build points this at its HTTPS host.
inline constexpr std::string_view kWebServicesBaseUrl = "http://127.0.0.1:8470";

}  // namespace zv::game
