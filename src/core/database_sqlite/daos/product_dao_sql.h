#pragma once

// Statement helpers shared by the product store's translation units (not a public header).

#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/table.h"

#include <QStringList>

#include <string>

namespace tovix::product_sql {

// `SELECT <all columns> FROM t WHERE "column" IN (ids) <tail>` for one chunk.
template <class T>
QList<typename T::Row> selectIn(sql::Session& s, const char* column, const QStringList& ids, const char* tail = " ORDER BY rowid") {
    QList<typename T::Row> rows;
    if (ids.isEmpty()) return rows;
    auto stmt = s.prepare(T::selectSql() + " WHERE \"" + column + "\" IN (" + sqlPlaceholders(ids.size()) + ")" + tail);
    int i = 1;
    for (const auto& id : ids) stmt->bind(i++, id);
    while (stmt->step()) rows.push_back(T::read(*stmt));
    return rows;
}

template <class T, sql::InsertMode mode>
const std::string& insertAllSql() {
    static const std::string sql = [] {
        std::vector<std::size_t> all(T::columnCount());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        return sql::table_detail::insertSql(T::info(), mode, all);
    }();
    return sql;
}

template <class T>
const std::string& replaceSql() {
    return insertAllSql<T, sql::InsertMode::InsertOrReplace>();
}

template <class T>
const std::string& plainInsertSql() {
    return insertAllSql<T, sql::InsertMode::Insert>();
}

// One prepared INSERT OR REPLACE, bound and run per row.
template <class T>
class Replacer {
public:
    explicit Replacer(sql::Session& s) : stmt_(s.prepare(replaceSql<T>())) {}
    void operator()(const typename T::Row& row) {
        T::bindRow(*stmt_, row);
        stmt_->run();
        stmt_->reset();
    }

private:
    sql::Session::Use stmt_;
};

template <class T>
int deleteIn(sql::Session& s, const char* column, const QStringList& ids) {
    // Appended piece by piece: GCC 12 warns falsely on a long chain of string additions.
    std::string sql = "DELETE FROM \"";
    sql.append(T::kName).append("\" WHERE \"").append(column).append("\" IN (").append(sqlPlaceholders(ids.size())).append(")");
    auto stmt = s.prepare(sql);
    int i = 1;
    for (const auto& id : ids) stmt->bind(i++, id);
    return stmt->run();
}

}  // namespace tovix::product_sql
