#pragma once
#include "web/core/database.h"

namespace zv::web {

// Creates the tables on an empty database and applies the migrations it lacks.
// Safe to run from several server processes at once.
void MigrateSchema(Database& db);
int SchemaVersion(Database& db);

}  // namespace zv::web
