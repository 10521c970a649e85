#pragma once

// The schema of the main database in its fixed order: creation, upgrade and self-repair walk
// the table slots 1..100 and then the index slots 100..152 (numbered apart). A slot whose table this build does
// not declare yet holds only its number and name and is skipped, as are the indexes on it.

#include "core/database_sqlite/table.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovix::sql {

struct TableSlot {
    int number;
    const char* name;
    const TableInfo& (*info)();  // null while the table is not declared
};

struct IndexInfo {
    int number;
    const char* name;
    const char* table;
    const char* columns;  // "id, company_id"
    bool unique;
    // "CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON table (columns)"
    std::string createSql(bool ifNotExists = false) const;
};

class SchemaCatalogue {
public:
    SchemaCatalogue(std::vector<TableSlot> tables, std::vector<IndexInfo> indexes);

    // The main database's catalogue.
    static const SchemaCatalogue& main();

    const std::vector<TableSlot>& tableSlots() const { return tables_; }
    const std::vector<IndexInfo>& indexSlots() const { return indexes_; }
    // The declared tables in catalogue order.
    const std::vector<const TableInfo*>& allTables() const { return declared_; }
    // The indexes whose table is declared, in catalogue order.
    const std::vector<const IndexInfo*>& allIndexes() const { return declaredIndexes_; }

    const TableInfo* table(std::string_view name) const;
    const IndexInfo* index(std::string_view name) const;
    // Tables that a delete or replace on `table` reaches through ON DELETE actions, transitively.
    const std::vector<std::string>& cascadeChildren(std::string_view table) const;

private:
    std::vector<TableSlot> tables_;
    std::vector<IndexInfo> indexes_;
    std::vector<const TableInfo*> declared_;
    std::vector<const IndexInfo*> declaredIndexes_;
    std::map<std::string, std::vector<std::string>, std::less<>> children_;
};

}  // namespace tovix::sql
