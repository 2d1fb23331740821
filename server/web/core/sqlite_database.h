#pragma once
#include <memory>
#include <string>

#include "web/core/database.h"

namespace zv::web {

// WAL mode; one writer connection (writes are serialised in the process and, across
// processes, by BEGIN IMMEDIATE) and a pool of reader connections.
std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, const DatabaseOptions& options);

}  // namespace zv::web
