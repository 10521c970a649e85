#pragma once

// The company's receipt templates with their option lines. The DAO keeps the logo's local path
// as text; it never opens or deletes files.

#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/cheque_tables.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class ChequeDao {
public:
    explicit ChequeDao(TovixSqliteDatabase& db) : db_(db) {}

    // Nothing for an absent id without a query; a failure is logged and reads as nothing.
    QCoro::Task<std::optional<ChequeSnapshot>> get(std::optional<QString> id);
    // Templates in stored order, each with its lines in stored order.
    QCoro::Task<QList<ChequeSnapshot>> getAll();
    Stream<QList<ChequeSnapshot>> watchAll();
    // Every template goes and the list is stored; false (logged) when that failed.
    QCoro::Task<bool> replaceAll(QList<ChequeSnapshot> cheques);
    // Writes these templates, their lines replaced; other templates stay.
    QCoro::Task<void> putAll(QList<ChequeSnapshot> cheques);
    QCoro::Task<void> clear();
    // Templates only; lines are not counted.
    QCoro::Task<qint64> count();

    static QList<ChequeSnapshot> getAll(sql::Session& s);
    static void putAll(sql::Session& s, const QList<ChequeSnapshot>& cheques);
    static void deleteAll(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
