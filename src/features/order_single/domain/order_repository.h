#pragma once

// What the order page and the order edit page see of the stored order: the live order with its
// sync errors, the reads around it, and every change the page makes. Each change writes the
// order and its queued operations in one transaction; none of them needs a connection.

#include "core/database_sqlite/stream.h"
#include "core/value/value.h"
#include "features/payment/domain/payment_entities.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/option.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/user_entity.h"
#include "shared/domain/models/skip_fields_entity.h"

#include <QCoroTask>
#include <QDateTime>

#include <optional>
#include <stdexcept>

namespace tovix::order_single {

struct CompanyEntity {
    std::optional<QString> inn;
    std::optional<QString> name;
    bool financesEnabled = false;
    bool operator==(const CompanyEntity&) const = default;
};
TOVIX_VALUE(CompanyEntity, inn, name, financesEnabled)

// What the edit page collects besides the payments.
struct Details {
    std::optional<QDateTime> date;
    CustomerEntity customer;
    Option cashier;
    Option seller;
    std::optional<QString> comment;
    bool operator==(const Details&) const = default;
};
TOVIX_VALUE(Details, date, customer, cashier, seller, comment)

// The customer of a sale that has returns (or of a return) follows that sale.
class OrderCustomerLockedException : public std::runtime_error {
public:
    explicit OrderCustomerLockedException(QString id);
    QString orderId;
    QString toString() const;
};

// The debt as the server knows it: enough to tell whether it was paid in part.
struct OnlineDebtDetails {
    qsizetype payments = 0;
    qsizetype transactions = 0;
};

class OrderRepository {
public:
    virtual ~OrderRepository() = default;

    // The order with its sync errors, at once and after every change of its rows or of its order
    // operations; nothing while it is not stored.
    virtual Stream<OrderEntity> watchOrder(QString orderId) = 0;
    virtual QCoro::Task<CompanyEntity> getCompany(QString companyId) = 0;
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) = 0;
    virtual QCoro::Task<std::optional<CustomerEntity>> getCustomer(QString customerId) = 0;
    // A user that is not stored gives an entity with an empty name.
    virtual QCoro::Task<std::optional<UserEntity>> getUser(std::optional<QString> userId) = 0;

    virtual QCoro::Task<void> editOrder(Details details, bool isReturn, QString orderId, payment::PaymentSelection payments) = 0;
    virtual QCoro::Task<bool> checkCustomerLocked(QString orderId) = 0;

    virtual QCoro::Task<void> deleteOrder(QString orderId) = 0;
    // true: delete the order; false: keep the server's copy.
    virtual QCoro::Task<void> safeDelete(QString orderId, bool answer) = 0;
    virtual QCoro::Task<void> cancelDelete(QString orderId) = 0;
    virtual QCoro::Task<OnlineDebtDetails> getOnlineDebtDetails(QString debtId) = 0;

    virtual QCoro::Task<void> acceptLocalOrder(QString orderId) = 0;
    virtual QCoro::Task<void> acceptWebOrder(OrderEntity webOrder) = 0;
    virtual QCoro::Task<void> markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) = 0;

    virtual QCoro::Task<void> updateOrderCustomer(std::optional<QString> orderId) = 0;
    virtual QCoro::Task<void> removeCustomerFromOrder(QString orderId) = 0;
    // false when the order is not stored: nothing was written.
    virtual QCoro::Task<bool> changeOrderCustomerDebt(CustomerEntity customer, QString newDebtId, QString orderId,
                                                      std::optional<QString> oldDebtId) = 0;
};

// "first last", either part may be missing.
QString displayName(const std::optional<QString>& first, const std::optional<QString>& last);

}  // namespace tovix::order_single
