#pragma once

// The company's till cash boxes with their payment configuration; replaced as a whole.

#include "core/database_sqlite/models/cashbox_snapshot.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;

class CashboxDao {
public:
    explicit CashboxDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<std::optional<CashboxSnapshot>> get(QString id);
    // The cash boxes of one shop (any company), or all of them without a shop id.
    QCoro::Task<QList<CashboxSnapshot>> getCashBoxes(std::optional<QString> shopId);
    QCoro::Task<QList<CashboxSnapshot>> getAll();
    // Refuses (StateError, nothing written) a cash box without cash box, company or shop id, or a
    // configuration row of another cash box; otherwise every stored cash box of every company goes
    // and the given ones are inserted, in one transaction.
    QCoro::Task<void> replaceAll(QList<CashboxSnapshot> cashboxes);
    // Deletes every cash box (their configuration rows go with them); the number deleted.
    QCoro::Task<int> clear();

    static QList<CashboxSnapshot> getCashBoxes(sql::Session& s, const std::optional<QString>& shopId);
    static void validate(const CashboxSnapshot& cashbox);
    static int clear(sql::Session& s);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
