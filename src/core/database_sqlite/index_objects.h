#pragma once

// Checks shared by the indexes kept beside the declared tables, over their lists of objects
// (anything with `name`, `type` and `sql` as this build writes them).

#include "core/database_sqlite/session.h"

#include <cstddef>
#include <string>

namespace tovix::sql {

// One object such an index keeps: a table, index or trigger, with its SQL as this build writes it.
struct SchemaObject {
    std::string name;
    std::string type;
    std::string sql;
};

// The objects' names as a quoted SQL list, for `name IN (...)`.
template <class Objects>
std::string quotedNamesOf(const Objects& objects) {
    std::string names;
    for (const auto& o : objects) names.append(names.empty() ? "'" : ", '").append(o.name).append("'");
    return names;
}

// Whether every object stands in the schema exactly as this build writes it.
template <class Objects>
bool standAsWritten(Session& s, const Objects& objects) {
    auto stmt = s.prepare("SELECT name, type, sql FROM sqlite_master WHERE name IN (" + quotedNamesOf(objects) + ")");
    std::size_t matching = 0;
    while (stmt->step()) {
        for (const auto& o : objects) {
            if (stmt->utf8(0) == o.name && stmt->utf8(1) == o.type && stmt->utf8(2) == o.sql) ++matching;
        }
    }
    return matching == objects.size();
}

}  // namespace tovix::sql
