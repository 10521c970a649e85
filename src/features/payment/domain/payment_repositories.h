#pragma once

// What the payment controller needs of the stores, the fiscal service, the server and the
// payment service. Implementations live in data/; tests give fakes.

#include "core/async/subscription.h"
#include "core/network/epos/epos_records.h"
#include "core/network/error/error_model.h"
#include "features/payment/domain/payment_entities.h"
#include "features/payment/domain/tovix_pay_domain.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/epos_info_entity.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

namespace tovix {
struct OrderSnapshot;
namespace sql {
class Session;
}
}  // namespace tovix

namespace tovix::payment {

// How a debt's creation time is written and read back.
inline const QString kDebtTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// One paid order as the local write takes it.
struct MakePaymentRequest {
    std::optional<QString> chequeId;
    std::optional<QString> comment;
    QString customerId;
    std::optional<EposInfoEntity> eposInfo;
    bool isReturn = false;
    std::optional<CreatedDebtEntity> createdDebt;
    QString orderId;
    QString orderType;
    PaymentSelection payments;
    bool withoutCashback = false;
    // When the payment was taken (epoch milliseconds); now when absent.
    std::optional<qint64> paidAtMs;
};

struct PrecheckRequest {
    std::optional<QString> comment;
    bool isReturn = false;
    QString orderId;
    PaymentSelection payments;
    bool skipOfd = false;
    bool withoutCashback = false;
};

// A fiscal transaction that left the till and got no answer: the fiscal service may have
// registered it.
class FiscalAnswerLost : public net::ServerException {
public:
    explicit FiscalAnswerLost(const net::ServerException& e) : net::ServerException(e) {}
};

// The precheck could not be run.
class OrderPrecheckUnavailable : public std::runtime_error {
public:
    OrderPrecheckUnavailable() : std::runtime_error("OrderPrecheckUnavailable") {}
};

// A sale or return completed at a later start from the record of its fiscal call. Without the
// fiscal service's answer the service may or may not have issued its receipt.
struct InterruptedPaymentCompleted {
    QString orderId;
    QString orderNumber;
    double total = 0;
    bool isReturn = false;
    bool fiscalAnswerMissing = false;
    bool operator==(const InterruptedPaymentCompleted&) const = default;
};

class MakePaymentRepository {
public:
    virtual ~MakePaymentRepository() = default;
    virtual QCoro::Task<void> addDebt(double amount, QString comment, QDateTime createdAt, CustomerEntity customer, QString debtId,
                                      QString orderId, QString repaymentDate) = 0;
    virtual QCoro::Task<void> deleteDebt(QString orderId) = 0;
    virtual QCoro::Task<sale::CustomerDebtEntity> getClientDebt(QString customerId) = 0;
    virtual QCoro::Task<CustomerEntity> getCustomer(QString customerId) = 0;
    virtual QCoro::Task<void> searchGiftCard(QString code) = 0;
    // The stored order's total; 0 when the order, its body or its total is absent.
    virtual QCoro::Task<double> getTotalOrderPrice(QString orderId) = 0;
    virtual QCoro::Task<EposInfoEntity> sendTransaction(net::EposTransactionRequest request) = 0;
    // The fiscal data already issued for the order, when a receipt was fiscalised for it before
    // its local write finished; reused so that no second fiscal receipt is issued.
    virtual QCoro::Task<std::optional<EposInfoEntity>> keptFiscalData(QString orderId) = 0;
    // Writes the fiscal data to the stored order at once.
    virtual QCoro::Task<void> keepFiscalData(QString orderId, EposInfoEntity info) = 0;
    virtual QCoro::Task<void> makePayment(MakePaymentRequest request) = 0;
    // A sale's or a return's fiscal receipt is recorded, with the local write the order needs,
    // before it goes to the fiscal service, and forgotten when the service refuses it; the order's
    // local write removes it. A till stopped in between completes the order from the record.
    virtual QCoro::Task<void> recordFiscalCall(MakePaymentRequest request) = 0;
    virtual QCoro::Task<void> forgetFiscalCall(QString orderId) = 0;
    // Whether a receipt of the order went to the fiscal service in an earlier try whose answer was
    // not kept: the service may have registered it, so it is never sent again.
    virtual QCoro::Task<bool> fiscalCallSentEarlier(QString orderId) = 0;
    // Completes the company's sales and returns whose receipt went to the fiscal service and whose
    // local write never came; answers the orders it completed.
    virtual QCoro::Task<QList<InterruptedPaymentCompleted>> completeInterruptedPayments() = 0;
    // None when the server accepts the order, else its error code.
    virtual QCoro::Task<std::optional<int>> precheckOrder(PrecheckRequest request) = 0;
};

class CompanyPaymentTypesRepository {
public:
    virtual ~CompanyPaymentTypesRepository() = default;
    virtual QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString> cashboxId) = 0;
    virtual QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() = 0;
};

class TovixPayOnboardingRepository {
public:
    virtual ~TovixPayOnboardingRepository() = default;
    // Shared by every reader until the cache is dropped; a failed read leaves no cache.
    virtual QCoro::Task<QList<TovixPayShopConfigEntity>> getTovixPayShops() = 0;
    // The next getTovixPayShops fetches again.
    virtual void dropCache() = 0;
    // One PUT of every given shop with its own status; the cache is dropped afterwards.
    virtual QCoro::Task<void> saveTovixPayOnboarding(QList<TovixPayShopConfigEntity> configs) = 0;
    // Every configured shop, read afresh, saved as inactive.
    virtual QCoro::Task<void> deactivateConfiguredShops() = 0;
};

enum class TovixPayWithdrawal { none,         // no invoice was open
                                withdrawn,    // the open invoices were withdrawn
                                paid,         // an invoice was paid: the order must be finished with it
                                undecided };  // the outcome could not be read, or the withdrawal failed

// Invoices and the local pending payments. HTTP failures reach the caller as the HTTP client's
// error, so that its status (a 404 for an invoice the server no longer holds) can be read.
class TovixPayRepository {
public:
    virtual ~TovixPayRepository() = default;
    virtual QCoro::Task<void> registerPending(QString orderId) = 0;
    virtual QCoro::Task<TovixPayInvoiceEntity> createInvoice(double amount, QString orderId, QString shopId, bool withOfd) = 0;
    virtual QCoro::Task<TovixPayInvoiceEntity> getInvoiceStatus(QString invoiceId) = 0;
    virtual QCoro::Task<void> attachInvoice(QString invoiceId, QString orderId) = 0;
    virtual QCoro::Task<void> startSync(QString invoiceId) = 0;
    // Returns when the payment went through; throws a TovixPayException otherwise.
    virtual QCoro::Task<void> scanPay(QString code, QString invoiceId) = 0;
    virtual QCoro::Task<std::optional<TovixPayPendingPayment>> findPending(QString orderId) = 0;
    virtual QCoro::Task<void> unregisterPending(QString orderId) = 0;
    // Settles every pending payment it can; throws the first problem met after trying them all.
    virtual QCoro::Task<void> reconcile() = 0;
    // Before an unpaid order is settled another way or left (parked, taken over, cleared,
    // deleted): an open invoice goes with the server's copy of the order, which takes every
    // unpaid invoice of the order along, and the pending payment is forgotten; a paid invoice,
    // or one whose outcome cannot be read now, stays.
    virtual QCoro::Task<TovixPayWithdrawal> withdrawInvoices(QString orderId) = 0;
};

// The online flag the payment reads at each check, and its changes.
class PaymentConnectivity {
public:
    virtual ~PaymentConnectivity() = default;
    virtual bool isOnline() const = 0;
    [[nodiscard]] virtual Subscription onChange(std::function<void(bool)> fn) = 0;
};

// Queues a paid order for the server: the order-create operation (and the fiscal log upload of a
// fiscalised order) saved together with the order row. Runs inside the caller's transaction on
// the database thread, so that the paid-order write fails or lands as a whole.
class PaymentIntentGateway {
public:
    virtual ~PaymentIntentGateway() = default;
    virtual void completeOrder(sql::Session& s, const QString& companyId, const OrderSnapshot& order) = 0;
};

}  // namespace tovix::payment
