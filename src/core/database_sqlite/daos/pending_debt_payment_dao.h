#pragma once

// The debt writes sent to the server and their outcome (pending_debt_payments). Statements join
// the caller's open transaction; nothing is caught here.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/pending_debt_payment_table.h"

namespace tovix {

class PendingDebtPaymentDao {
public:
    static inline const QString kPending = QStringLiteral("pending");

    // ---- on the database thread ----
    static void insert(sql::Session& s, const PendingDebtPaymentTableData& row);
    // A pending row (or one already in `state`) takes the outcome; answers whether one did.
    static bool settle(sql::Session& s, const QString& id, const QString& state, qint64 atMs, bool noticeShown);
    // The company's rows still pending and those settled with a notice not shown yet, oldest first.
    static QList<PendingDebtPaymentTableData> unsettledOrUnseen(sql::Session& s, const QString& companyId);
    // Settled rows older than `beforeMs` go; pending ones always stay.
    static int pruneSettledBefore(sql::Session& s, qint64 beforeMs);
};

}  // namespace tovix
