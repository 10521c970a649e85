#pragma once

// The order page's way into the local database: the order watched with its people's contact
// data read again from the stores, the reads around it, and every change the page makes, each
// one transaction in which the order intents write the outbound queue too.

#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/company_table.h"
#include "features/order_single/data/order_intent_gateway.h"
#include "features/payment/domain/payment_entities.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/domain/models/skip_fields_entity.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class TovixSqliteDatabase;
class OrderDao;
class CustomerDao;
class ClientDebtDao;
class OrderStockAdjuster;
}  // namespace tovix

namespace tovix::order_single {

// The legacy object store's copies of client debts; unset hooks do nothing.
struct LegacyClientDebts {
    std::function<QCoro::Task<void>(QStringList)> forget;
    std::function<QCoro::Task<bool>(QString oldId, QString newId, ClientDebtCustomerRecord customer)> changeId;
};

struct OrderEditRequest {
    std::optional<QString> comment;
    std::optional<QString> customerId;
    bool isReturn = false;
    QString orderId;
    payment::PaymentSelection payments;
    std::optional<QString> sellerId;
    std::optional<QString> dateTime;  // "yyyy-MM-dd HH:mm:ss"; none keeps the stored time
    std::optional<QString> cashierId;
};

class OrderDbClient {
public:
    struct Deps {
        std::shared_ptr<TovixSqliteDatabase> db;
        std::shared_ptr<OrderDao> orders;
        std::shared_ptr<CustomerDao> customers;
        std::shared_ptr<ClientDebtDao> debts;
        std::shared_ptr<OrderStockAdjuster> stock;
        std::shared_ptr<OrderIntentGateway> intents;
        LegacyClientDebts legacy;
        std::function<qint64()> nowMs;   // milliseconds since the epoch
        std::function<QString()> newId;  // version-4 UUIDs
    };
    explicit OrderDbClient(Deps deps);

    Stream<OrderSnapshot> watchOrder(QString orderId);
    QCoro::Task<std::optional<CompanyTableData>> getCompany(QString companyId);
    QCoro::Task<std::optional<CashboxSnapshot>> getCashbox(QString cashboxId);
    QCoro::Task<std::optional<CustomerEntity>> getCustomer(QString customerId);
    QCoro::Task<std::optional<UserEntity>> getUser(std::optional<QString> userId);

    QCoro::Task<void> editOrder(OrderEditRequest request);
    QCoro::Task<bool> checkCustomerLocked(QString orderId);

    QCoro::Task<void> deleteOrder(QString orderId);
    QCoro::Task<void> safeDelete(QString orderId, bool answer);
    QCoro::Task<void> cancelDelete(QString orderId);

    QCoro::Task<void> acceptLocalOrder(QString orderId);
    QCoro::Task<void> acceptWebOrder(OrderSnapshot webOrder);
    QCoro::Task<void> markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields);

    QCoro::Task<void> updateOrderCustomer(std::optional<QString> orderId);
    QCoro::Task<void> removeCustomerFromOrder(QString orderId);
    QCoro::Task<bool> changeOrderCustomerDebt(CustomerEntity customer, QString newDebtId, QString orderId, std::optional<QString> oldDebtId);

    // Rules the tests reach directly.
    static bool isReceipt(const std::optional<OrderEposInfoRecord>& info);
    static bool isCustomerLocked(sql::Session& s, const OrderSnapshot& order);
    static OrderSnapshot acceptedServerCopy(const OrderSnapshot& server, const std::optional<OrderSnapshot>& local, qint64 nowMs);
    static QList<OrderPaymentRecord> paymentRecords(const payment::PaymentSelection& payments, bool isReturn,
                                                    const std::function<QString()>& newId);

private:
    QCoro::Task<OrderSnapshot> enrich(OrderSnapshot snapshot);
    QCoro::Task<OrderItemRecord> withSellerContacts(OrderItemRecord item);
    QCoro::Task<void> forgetLegacy(QStringList ids);

    Deps d_;
};

}  // namespace tovix::order_single
