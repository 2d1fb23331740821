#pragma once
#include <memory>
#include <string>

#include "web/core/database.h"

namespace zv::web {

// A pool of libpq connections; statements are prepared once per connection.
std::unique_ptr<Database> OpenPostgresDatabase(const std::string& url, const DatabaseOptions& options);

}  // namespace zv::web
