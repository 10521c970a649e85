#pragma once

// The payment service over its API client and the local pending-payment table, and each shop's
// provider settings with a session-wide single-flight cache.

#include "core/async/completer.h"
#include "features/payment/domain/payment_repositories.h"

#include <memory>

namespace tovix {
class LocalStorage;
class OrderDao;
class TovixPayPendingPaymentDao;
namespace api::tovix_pay {
class TovixPayApiClient;
}
namespace api::orders {
class OrdersApiClient;
}
}  // namespace tovix

namespace tovix::tovix_pay {

class TovixPayRepositoryImpl final : public payment::TovixPayRepository {
public:
    // `serverOrders` takes back the server's copy of an abandoned order, which the payment's
    // precheck registered there; without it only the till's copy goes.
    TovixPayRepositoryImpl(std::shared_ptr<OrderDao> orders, std::shared_ptr<api::tovix_pay::TovixPayApiClient> api,
                           std::shared_ptr<TovixPayPendingPaymentDao> pending, std::shared_ptr<LocalStorage> storage,
                           std::shared_ptr<api::orders::OrdersApiClient> serverOrders = nullptr);

    QCoro::Task<void> registerPending(QString orderId) override;
    QCoro::Task<payment::TovixPayInvoiceEntity> createInvoice(double amount, QString orderId, QString shopId, bool withOfd) override;
    QCoro::Task<payment::TovixPayInvoiceEntity> getInvoiceStatus(QString invoiceId) override;
    QCoro::Task<void> attachInvoice(QString invoiceId, QString orderId) override;
    QCoro::Task<void> startSync(QString invoiceId) override;
    QCoro::Task<void> scanPay(QString code, QString invoiceId) override;
    QCoro::Task<std::optional<payment::TovixPayPendingPayment>> findPending(QString orderId) override;
    QCoro::Task<void> unregisterPending(QString orderId) override;
    QCoro::Task<void> reconcile() override;
    QCoro::Task<payment::TovixPayWithdrawal> withdrawInvoices(QString orderId) override;

private:
    enum class Outcome { paid,
                         unpaid,
                         unknown };
    QCoro::Task<Outcome> outcomeOf(payment::TovixPayPendingPayment pending);
    QCoro::Task<void> confirmInvoice(QString invoiceId);
    // Whether the server holds no copy of the order any more (it never had one, or it was deleted).
    QCoro::Task<bool> withdrawFromServer(QString orderId);

    std::shared_ptr<OrderDao> orders_;
    std::shared_ptr<api::tovix_pay::TovixPayApiClient> api_;
    std::shared_ptr<TovixPayPendingPaymentDao> pending_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<api::orders::OrdersApiClient> serverOrders_;
};

// The order's open invoices withdrawn (TovixPayRepository::withdrawInvoices) for a screen that
// lets go of the order: a failure is logged, never raised; the pending payment then stays for
// the payment page or the next start. Not awaited by the screen: `keepAlive` (the database the
// repository's stores run on) lives until the withdrawal is done.
QCoro::Task<void> withdrawInvoicesQuietly(std::shared_ptr<payment::TovixPayRepository> repository, QString orderId,
                                          std::shared_ptr<void> keepAlive = nullptr);

// The refusal code and details of a scan-to-pay error body: the first non-empty "code" and
// "details" texts met walking it depth first, maps in their key order.
struct ScanRefusal {
    QString code;
    QString details;
};
ScanRefusal scanRefusalOf(const Json& body);

class TovixPayOnboardingRepositoryImpl final : public payment::TovixPayOnboardingRepository,
                                               public std::enable_shared_from_this<TovixPayOnboardingRepositoryImpl> {
public:
    explicit TovixPayOnboardingRepositoryImpl(std::shared_ptr<api::tovix_pay::TovixPayApiClient> api);

    QCoro::Task<QList<payment::TovixPayShopConfigEntity>> getTovixPayShops() override;
    void dropCache() override;
    QCoro::Task<void> saveTovixPayOnboarding(QList<payment::TovixPayShopConfigEntity> configs) override;
    QCoro::Task<void> deactivateConfiguredShops() override;

private:
    using Flight = async::Completer<QList<payment::TovixPayShopConfigEntity>>;
    QCoro::Task<void> put(QList<payment::TovixPayShopConfigEntity> configs, std::optional<payment::TovixPayShopStatus> status);

    std::shared_ptr<api::tovix_pay::TovixPayApiClient> api_;
    std::shared_ptr<Flight> cached_;
};

}  // namespace tovix::tovix_pay
