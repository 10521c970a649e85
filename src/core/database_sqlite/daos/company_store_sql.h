#pragma once

// Statements the company-store DAOs share: reads and deletes over an IN list of ids, row counts,
// an upsert that keeps stored values where the new row has none, and one logged-failure wrapper.

#include "core/database_sqlite/daos/dao_sql_helpers.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/table.h"
#include "core/debugging/log.h"

#include <QStringList>

namespace tovix::company_store {

// Rows whose `column` is one of `ids`, or every row when `ids` is absent; `order` follows.
template <class T>
QList<typename T::Row> selectIn(sql::Session& s, const char* column, const std::optional<QStringList>& ids,
                                std::string_view order = "ORDER BY rowid") {
    QList<typename T::Row> rows;
    if (ids && ids->isEmpty()) return rows;
    std::string text = T::selectSql();
    if (ids) text.append(" WHERE ").append(sqlInList(column, ids->size()));
    if (!order.empty()) text.append(" ").append(order);
    auto stmt = s.prepare(text);
    if (ids) {
        int i = 1;
        for (const auto& id : *ids) stmt->bind(i++, id);
    }
    while (stmt->step()) rows.push_back(T::read(*stmt));
    return rows;
}

template <class T>
int deleteIn(sql::Session& s, const char* column, const QStringList& ids) {
    if (ids.isEmpty()) return 0;
    auto stmt = s.prepare("DELETE FROM " + sql::quoteIdent(T::kName) + " WHERE " + sqlInList(column, ids.size()));
    int i = 1;
    for (const auto& id : ids) stmt->bind(i++, id);
    const int changed = stmt->run();
    s.noteWrite(T::kName, true);
    return changed;
}

template <class T>
qint64 countRows(sql::Session& s) {
    const auto v = s.scalar("SELECT COUNT(*) FROM " + sql::quoteIdent(T::kName));
    if (!v || !std::holds_alternative<qint64>(*v)) return 0;
    return std::get<qint64>(*v);
}

// INSERT of the whole row; on a key conflict only the columns the new row has a value for
// change, each other column keeps what is stored, and the row keeps its rowid.
template <class T>
void upsertKeepingStored(sql::Session& s, const typename T::Row& row) {
    static const std::string text = [] {
        const auto& t = T::info();
        std::string columns, values, sets, key;
        for (const auto& c : t.columns) {
            if (!columns.empty()) {
                columns += ", ";
                values += ", ";
            }
            columns += sql::quoteIdent(c.name);
            values += "?";
            if (c.primaryKey) continue;
            if (!sets.empty()) sets += ", ";
            sets += sql::quoteIdent(c.name) + " = coalesce(excluded." + sql::quoteIdent(c.name) + ", " + sql::quoteIdent(t.name) + "." +
                    sql::quoteIdent(c.name) + ")";
        }
        for (const auto& k : t.primaryKey()) key += (key.empty() ? "" : ", ") + sql::quoteIdent(k);
        return "INSERT INTO " + sql::quoteIdent(t.name) + " (" + columns + ") VALUES (" + values + ") ON CONFLICT (" + key + ") DO " +
               (sets.empty() ? std::string("NOTHING") : "UPDATE SET " + sets);
    }();
    auto stmt = s.prepare(text);
    T::bindRow(*stmt, row);
    stmt->run();
    s.noteWrite(T::kName);
}

inline std::optional<QString> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

inline bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace tovix::company_store
