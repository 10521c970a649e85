#pragma once

// Pieces of statements many DAOs build the same way: an IN list over bound values, a list bound
// in order, and the lower-cased copy of a text kept for case-free search.

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/statement.h"
#include "core/database_sqlite/table.h"

#include <QString>

#include <optional>
#include <string>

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

inline std::optional<QString> lowerOrNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toLower();
}

}  // namespace tovix
