#pragma once

// Statement helpers shared by the product store's translation units (not a public header).

#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/table.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tovix::product_sql {

// `SELECT <all columns> FROM t WHERE "column" IN (ids) <tail>` for one chunk.
template <class T>
QList<typename T::Row> selectIn(sql::Session& s, const char* column, const QStringList& ids, const char* tail = " ORDER BY rowid") {
    QList<typename T::Row> rows;
    if (ids.isEmpty()) return rows;
    rows.reserve(ids.size());
    const QStringList padded = paddedForInList(ids);
    auto stmt = s.prepare(T::selectSql() + " WHERE \"" + column + "\" IN (" + sqlPlaceholders(padded.size()) + ")" + tail);
    int i = 1;
    for (const auto& id : padded) stmt->bind(i++, id);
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

// `INSERT ... VALUES (?, ...), (?, ...)` of `rows` rows of every column.
template <class T, sql::InsertMode mode>
std::string manyRowsSql(std::size_t rows) {
    const std::string& one = insertAllSql<T, mode>();
    const std::string values = one.substr(one.rfind(" VALUES (") + 8);
    std::string sql = one;
    sql.reserve(one.size() + (rows - 1) * (values.size() + 2));
    for (std::size_t i = 1; i < rows; ++i) sql.append(", ").append(values);
    return sql;
}

// The rows of one table gathered and written by statements of many rows each: a first load
// writes hundreds of thousands of child rows, and a statement of one row pays its start, its
// cursors and its reset for each. Rows keep their order.
template <class T, sql::InsertMode mode>
class Gatherer {
public:
    // As many rows as 999 parameters hold (the least limit of any build), at most 64.
    static constexpr std::size_t kRows = std::max<std::size_t>(1, std::min<std::size_t>(64, 999 / T::columnCount()));

    explicit Gatherer(sql::Session& s) : s_(s) { rows_.reserve(kRows); }

    // A full statement's worth is written at once; should it fail, it has written nothing and
    // its rows stay gathered.
    void add(typename T::Row row) {
        rows_.push_back(std::move(row));
        if (rows_.size() == kRows) writeAll();
    }
    // The rows not written yet (fewer than a statement holds), for the caller to write one by one.
    std::vector<typename T::Row> take() {
        std::vector<typename T::Row> out;
        out.swap(rows_);
        rows_.reserve(kRows);
        return out;
    }
    // The statement of kRows rows.
    static const std::string& sql() {
        static const std::string text = manyRowsSql<T, mode>(kRows);
        return text;
    }

private:
    void writeAll() {
        // Prepared once a writer: the cache's look-up hashes the statement's long text.
        if (!stmt_) stmt_.emplace(s_.prepare(sql()));
        sql::Statement& stmt = **stmt_;
        int first = 1;
        for (const auto& row : rows_) {
            T::bindRow(stmt, row, first);
            first += int(T::columnCount());
        }
        stmt.run();
        // Every parameter is bound again by the next statement's rows.
        stmt.rewind();
        rows_.clear();
    }

    sql::Session& s_;
    std::optional<sql::Session::Use> stmt_;
    std::vector<typename T::Row> rows_;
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
