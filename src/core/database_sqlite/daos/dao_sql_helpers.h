#pragma once

// Pieces of statements many DAOs build the same way: an IN list over bound values, a list bound
// in order, the lower-cased copy of a text kept for case-free search, and the secondary indexes
// a first load builds once at its end.

#include "core/database_sqlite/build_parts.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/statement.h"
#include "core/database_sqlite/table.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovix {

// `"column" IN (?, ?, ...)` for `count` bound values.
inline std::string sqlInList(const char* column, qsizetype count) {
    return sql::quoteIdent(column) + " IN (" + sqlPlaceholders(count) + ")";
}

// Binds every value in order, the first at index `first`.
template <class List>
void bindEach(sql::Statement& stmt, const List& values, int first = 1) {
    for (const auto& v : values) stmt.bind(first++, v);
}

// The catalogue's indexes on `tables` that are not unique (the unique ones keep rows one a key
// while they are written). Dropped, they come back when the file is next opened.
inline std::vector<const sql::IndexInfo*> secondaryIndexesOf(const std::vector<std::string_view>& tables) {
    std::vector<const sql::IndexInfo*> out;
    for (const auto* i : sql::SchemaCatalogue::main().allIndexes()) {
        if (!i->unique && std::find(tables.begin(), tables.end(), std::string_view(i->table)) != tables.end()) out.push_back(i);
    }
    return out;
}

inline void dropIndexes(sql::Session& s, const std::vector<const sql::IndexInfo*>& indexes) {
    for (const auto* i : indexes) s.exec("DROP INDEX IF EXISTS " + sql::quoteIdent(i->name) + ";");
}

// Each index one part of `parts`, when given.
inline void createIndexes(sql::Session& s, const std::vector<const sql::IndexInfo*>& indexes, sql::BuildParts* parts = nullptr) {
    for (const auto* i : indexes) {
        s.exec(i->createSql(true) + ";");
        if (parts) parts->done();
    }
}

inline std::optional<QString> lowerOrNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toLower();
}

}  // namespace tovix
