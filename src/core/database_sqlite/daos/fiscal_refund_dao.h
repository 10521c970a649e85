#pragma once

// Returns whose fiscal refund was sent before their local write (fiscal_refunds). Statements join
// the caller's open transaction; nothing is caught here.

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tables/fiscal_refund_table.h"

#include <QSet>

namespace tovix {

class FiscalRefundDao {
public:
    // ---- on the database thread ----
    static void record(sql::Session& s, const FiscalRefundTableData& row);
    static std::optional<FiscalRefundTableData> find(sql::Session& s, const QString& orderId);
    static void forget(sql::Session& s, const QString& orderId);
    // The return written without the fiscal service's answer: the row stays as the mark of it.
    static void markWrittenWithoutAnswer(sql::Session& s, const QString& orderId, qint64 atMs);
    // The company's rows whose return is still to be written, oldest first.
    static QList<FiscalRefundTableData> ofCompany(sql::Session& s, const QString& companyId);
    // Of the ids, the returns written without their fiscal data.
    static QSet<QString> withoutFiscalAnswer(sql::Session& s, const QStringList& orderIds);
    // Every company's.
    static QSet<QString> orderIds(sql::Session& s);
};

}  // namespace tovix
