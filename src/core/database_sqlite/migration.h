#pragma once

// The opening sequence of the main database: version check, creation or upgrade, the
// before-open step (foreign keys, self-repair, backfills) and the version write.

#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/session.h"

namespace tovix::sql {

struct MigrationHooks;

struct OpeningResult {
    bool createdByThisOpen = false;
};

OpeningResult runOpening(Session& s, const SchemaCatalogue& catalogue, const MigrationHooks& hooks, int targetVersion);

// Creates the table unless the file has a table of that name.
void createTableIfNotExists(Session& s, const TableInfo& table);
// Adds the column unless the table has a column of that exact name.
void addColumnIfNotExists(Session& s, const TableInfo& table, const ColumnInfo& column);
// Compares the file's catalogue with the declared schema and creates what is missing.
void createMissingSchemaEntities(Session& s, const SchemaCatalogue& catalogue);

}  // namespace tovix::sql
