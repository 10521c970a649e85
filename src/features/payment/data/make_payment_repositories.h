/*
 * Declares the payment's two repositories: one takes a payment through the local store, the fiscal
 * service and the server, the other lists the company's payment types. The first leaves its
 * database work to MakePaymentDbClient, while the second reads the database directly. Both share
 * ownership of what they are given, so those objects live at least as long as the repository.
 */
#pragma once

// The payment's repositories over the local stores, the fiscal service and the server.

#include "features/payment/data/make_payment_db_client.h"

#include <chrono>
#include <memory>

namespace tovix {
// Only pointers and references to these types appear below, so declaring them is enough here; code
// that calls into them needs their full headers.
class TovixSqliteDatabase;
struct CompanyPaymentTypeSnapshot;
class LocalStorage;
namespace net {
class EposTransactionsApiClient;
}
namespace api::orders {
class OrdersApiClient;
}
namespace sale {
class OrderSequence;
}
}  // namespace tovix

namespace tovix::payment {

// The order's registration and its precheck each wait this long at most, whatever the HTTP
// client's own time-outs.
inline constexpr std::chrono::milliseconds kPrecheckTimeLimit{8000};

class MakePaymentRepositoryImpl final : public MakePaymentRepository {
public:
    // The sequence may be null, and sales then advance nothing. The other pointers are used
    // without a check and must be set.
    MakePaymentRepositoryImpl(std::shared_ptr<MakePaymentDbClient> db, std::shared_ptr<net::EposTransactionsApiClient> epos,
                              std::shared_ptr<api::orders::OrdersApiClient> orders, std::shared_ptr<LocalStorage> settings,
                              std::shared_ptr<sale::OrderSequence> sequence,
                              std::chrono::milliseconds precheckTimeLimit = kPrecheckTimeLimit);

    QCoro::Task<void> addDebt(double amount, QString comment, QDateTime createdAt, CustomerEntity customer, QString debtId,
                              QString orderId, QString repaymentDate) override;
    QCoro::Task<void> deleteDebt(QString orderId) override;
    QCoro::Task<sale::CustomerDebtEntity> getClientDebt(QString customerId) override;
    QCoro::Task<CustomerEntity> getCustomer(QString customerId) override;
    QCoro::Task<void> searchGiftCard(QString code) override;
    QCoro::Task<double> getTotalOrderPrice(QString orderId) override;
    QCoro::Task<EposInfoEntity> sendTransaction(net::EposTransactionRequest request) override;
    QCoro::Task<std::optional<EposInfoEntity>> keptFiscalData(QString orderId) override;
    QCoro::Task<void> keepFiscalData(QString orderId, EposInfoEntity info) override;
    // Safe to repeat for an order already paid: the store reports it and the follow-up steps are
    // skipped.
    QCoro::Task<void> makePayment(MakePaymentRequest request) override;
    QCoro::Task<void> recordFiscalCall(MakePaymentRequest request) override;
    QCoro::Task<void> forgetFiscalCall(QString orderId) override;
    QCoro::Task<bool> fiscalCallSentEarlier(QString orderId) override;
    // Needs the records left by recordFiscalCall, and passes over receipts that may still be
    // answered.
    QCoro::Task<QList<InterruptedPaymentCompleted>> completeInterruptedPayments() override;
    QCoro::Task<std::optional<int>> precheckOrder(PrecheckRequest request) override;

private:
    std::shared_ptr<MakePaymentDbClient> db_;
    std::shared_ptr<net::EposTransactionsApiClient> epos_;
    std::shared_ptr<api::orders::OrdersApiClient> orders_;
    std::shared_ptr<LocalStorage> settings_;
    std::shared_ptr<sale::OrderSequence> sequence_;
    // Applied separately to the registration and to the precheck, not to their sum.
    std::chrono::milliseconds precheckTimeLimit_;
};

// A stored company payment type as the payment screens see it, before any cash box rule.
PaymentTypeEntity paymentTypeEntityOf(const CompanyPaymentTypeSnapshot& stored);

class CompanyPaymentTypesRepositoryImpl final : public CompanyPaymentTypesRepository {
public:
    // The database is dereferenced on each read, so it must not be null.
    explicit CompanyPaymentTypesRepositoryImpl(std::shared_ptr<TovixSqliteDatabase> db) : db_(std::move(db)) {}
    QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString> cashboxId) override;
    QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() override;

private:
    std::shared_ptr<TovixSqliteDatabase> db_;
};

}  // namespace tovix::payment
