#pragma once

// The local side of customer conflicts: the server customer that holds a phone, the unsent
// orders of a customer, and the rewrites of taking over the server customer or detaching the
// local one. Each rewrite runs in one database transaction.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/outbound_operation_record.h"

#include <QCoroTask>

namespace tovix {

class TovixSqliteDatabase;
class CustomerDao;
namespace sql {
class Session;
}

class CustomerOutboundLocalDataSource {
public:
    CustomerOutboundLocalDataSource(TovixSqliteDatabase& db, CustomerDao& customers);
    virtual ~CustomerOutboundLocalDataSource() = default;

    QCoro::Task<std::optional<CustomerSnapshot>> get(QString customerId);
    QCoro::Task<std::optional<CustomerSnapshot>> serverCustomerByPhone(QString localCustomerId, std::optional<QList<QString>> phones);
    QCoro::Task<QList<OrderSnapshot>> unsentOrdersOf(QString customerId);
    QCoro::Task<void> acceptServerCustomer(OutboundOperationRecord accepted, QString localId, QString serverId);
    QCoro::Task<void> detachFromOrders(QString customerId);

    // On the database thread.
    static QList<OrderSnapshot> rewritableOrders(sql::Session& s);
    static QList<OrderSnapshot> unsentOrdersOf(sql::Session& s, const QString& customerId);
    static void detachFromOrders(sql::Session& s, const QString& customerId);
    // The order's unresolved create, edit and delete take its new revision.
    static void restampOrderOperations(sql::Session& s, const QString& orderId, qint64 revision);

private:
    TovixSqliteDatabase& db_;
    CustomerDao& customers_;
};

}  // namespace tovix
