#pragma once

// The local store side of a payment: the paid-order write (payments, fiscal data, sale times,
// the queued order, stock, set components and the returned-from order) in one transaction, the
// order's debt, the debtor's debt summary and record, and the client-debt row of a sale on
// credit.

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/payment/domain/payment_repositories.h"

#include <functional>
#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
namespace sale {
class SaleClock;
}
}  // namespace tovix

namespace tovix::payment {

// What the paid-order write reads of the settings, taken before it runs.
struct PaidOrderContext {
    QString companyId;
    QString shopTime;
    QString utcTime;
    int retailPrecision = 0;
    std::function<QString()> newId;
    qint64 nowMs = 0;
};

class MakePaymentDbClient {
public:
    MakePaymentDbClient(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> settings,
                        std::shared_ptr<PaymentIntentGateway> intents, std::shared_ptr<sale::SaleClock> clock);

    // True when the order was paid now; false when it had been paid already (nothing written).
    // Any failure leaves the store as it was and is raised as "make payment error: ...".
    QCoro::Task<bool> makePayment(MakePaymentRequest request);
    // Steps of the write on the database thread, inside the caller's transaction.
    static bool writePaidOrder(sql::Session& s, const MakePaymentRequest& request, const PaidOrderContext& context,
                               PaymentIntentGateway& intents);

    QCoro::Task<OrderDebtRecord> addDebt(double amount, QString comment, QDateTime createdAt, CustomerEntity customer, QString debtId,
                                         QString orderId, QString repaymentDate);
    QCoro::Task<void> deleteDebt(QString orderId);
    QCoro::Task<sale::CustomerDebtEntity> getCustomerDebtDetails(QString customerId);
    QCoro::Task<CustomerEntity> getCustomer(QString customerId);
    QCoro::Task<double> getTotalOrderPrice(QString orderId);
    QCoro::Task<std::optional<OrderSnapshot>> getOrder(QString orderId);
    // The server took the order's copy (as `copy` holds it) for the precheck of its QR payment and
    // counts it.
    QCoro::Task<void> serverCopyRegistered(OrderSnapshot copy);
    QCoro::Task<std::optional<EposInfoEntity>> keptFiscalData(QString orderId);
    QCoro::Task<void> keepFiscalData(QString orderId, EposInfoEntity info);
    // The fiscal receipt of a sale or a return, recorded before it goes to the fiscal service (see
    // MakePaymentRepository::recordFiscalCall); the paid-order write removes it, or keeps it as the
    // mark of an order written without its fiscal answer.
    QCoro::Task<void> recordFiscalCall(MakePaymentRequest request);
    QCoro::Task<void> forgetFiscalCall(QString orderId);
    QCoro::Task<bool> fiscalCallRecorded(QString orderId);
    // The company's recorded receipts whose orders are still to be written, oldest first, each
    // paid at the time it was sent.
    QCoro::Task<QList<MakePaymentRequest>> recordedFiscalCalls();
    // The debt taken on credit as a client-debt row; false (logged) when it could not be written.
    QCoro::Task<bool> addClientDebt(CreatedDebtEntity debt);

private:
    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<LocalStorage> settings_;
    std::shared_ptr<PaymentIntentGateway> intents_;
    std::shared_ptr<sale::SaleClock> clock_;
};

}  // namespace tovix::payment
