/*
 * Stands in for the order page's store and its outbound queue, with no database and no network. A
 * watch keeps the caller's callback in a listener field; the test pushes values through it, and
 * cancelling the subscription clears the field. Reads take their answers from public fields at the
 * moment they run, so a test sets those beforehand. Most commands append a short text such as
 * "delete:o1" to a calls list, while edits are kept whole in a list of their own. Tests compare
 * these texts literally, so changing a format breaks them.
 */
#pragma once

// A scripted order store and outbound queue for the order page's controllers: reads answer
// what the test set (or wait on a completer the test holds), and every command is recorded.

#include "core/async/completer.h"
#include "features/order_single/domain/order_repository.h"
#include "features/order_single/domain/order_sync_commands.h"

#include <QMap>

#include <memory>

namespace tovix::order_single::test {

class FakeOrderRepository final : public OrderRepository {
public:
    // The id is ignored and one listener is held, so the fake serves one watch at a time. Nothing
    // is sent on subscribing. Both lambdas hold a raw pointer to the fake, which must therefore
    // outlive the subscription.
    Stream<OrderEntity> watchOrder(QString) override {
        return Stream<OrderEntity>([this](StreamHandlers<OrderEntity> h) {
            orderListener = h.onValue;
            return Subscription([this] { orderListener = nullptr; });
        });
    }
    QCoro::Task<CompanyEntity> getCompany(QString) override { co_return CompanyEntity(company); }
    QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString) override { co_return std::optional<CashboxEntity>(cashbox); }
    QCoro::Task<std::optional<CustomerEntity>> getCustomer(QString id) override {
        // Noted before the failure check, so a read that fails is counted too. The exception is
        // raised inside the coroutine and reaches the caller when it awaits the task.
        customerReads.push_back(id);
        if (customerFails) throw std::runtime_error("customer read failed");
        co_return customers.contains(id) ? std::optional(customers.value(id)) : std::nullopt;
    }
    QCoro::Task<std::optional<UserEntity>> getUser(std::optional<QString> id) override {
        if (!id) co_return std::nullopt;
        // An id without a gate yields a null pointer and is answered at once. A gated id waits
        // until the test completes it, which lets a later read finish first.
        if (auto gate = userGates.value(*id)) co_await gate->wait();
        UserEntity u;
        u.id = id;
        // An unknown id still gives a user, with a null name; nullopt comes back just for a
        // missing id.
        u.name = users.value(*id);
        co_return u;
    }
    QCoro::Task<void> editOrder(Details details, bool isReturn, QString, payment::PaymentSelection payments) override {
        // Recorded before the error is raised, so a test can inspect what a failed save carried.
        edits.push_back({details, isReturn, payments});
        if (editError) std::rethrow_exception(editError);
        co_return;
    }
    QCoro::Task<bool> checkCustomerLocked(QString) override { co_return bool(locked); }
    QCoro::Task<void> deleteOrder(QString id) override {
        calls.push_back(QStringLiteral("delete:") + id);
        co_return;
    }
    QCoro::Task<void> safeDelete(QString id, bool answer) override {
        // The answer is written as a number, so agreeing to delete o1 reads "safeDelete:o1:1".
        calls.push_back(QStringLiteral("safeDelete:%1:%2").arg(id).arg(answer));
        co_return;
    }
    QCoro::Task<void> cancelDelete(QString id) override {
        calls.push_back(QStringLiteral("cancelDelete:") + id);
        if (failCommands) throw std::runtime_error("An order request is still awaiting a server verdict");
        co_return;
    }
    QCoro::Task<OnlineDebtDetails> getOnlineDebtDetails(QString id) override {
        // Written down ahead of the failure, so a test can also prove that the server was not
        // asked at all.
        calls.push_back(QStringLiteral("debt:") + id);
        if (debtFails) throw std::runtime_error("offline");
        co_return OnlineDebtDetails(debtDetails);
    }
    QCoro::Task<void> acceptLocalOrder(QString id) override {
        calls.push_back(QStringLiteral("acceptLocal:") + id);
        co_return;
    }
    QCoro::Task<void> acceptWebOrder(OrderEntity web) override {
        calls.push_back(QStringLiteral("acceptWeb:") + web.id.value_or(QString()));
        co_return;
    }
    QCoro::Task<void> markChanged(QString id, std::optional<SkipFieldsEntity>) override {
        calls.push_back(QStringLiteral("markChanged:") + id);
        co_return;
    }
    QCoro::Task<void> updateOrderCustomer(std::optional<QString> id) override {
        calls.push_back(QStringLiteral("updateCustomer:") + id.value_or(QString()));
        co_return;
    }
    QCoro::Task<void> removeCustomerFromOrder(QString id) override {
        calls.push_back(QStringLiteral("removeCustomer:") + id);
        co_return;
    }
    QCoro::Task<bool> changeOrderCustomerDebt(CustomerEntity customer, QString newDebtId, QString orderId, std::optional<QString> oldDebtId) override {
        // The order id is moved to the front, unlike in the parameters. A missing old debt leaves
        // an empty last part, as in "changeCustomer:o1:c2:new-debt:".
        calls.push_back(QStringLiteral("changeCustomer:%1:%2:%3:%4").arg(orderId, customer.id.value_or(QString()), newDebtId, oldDebtId.value_or(QString())));
        co_return bool(orderStored);
    }

    // Runs the listener in place. An order delivered while nobody watches is dropped and not
    // replayed to a later watcher.
    void deliver(const OrderEntity& order) {
        if (orderListener) orderListener(order);
    }

    struct Edit {
        Details details;
        bool isReturn = false;
        payment::PaymentSelection payments;
    };
    std::function<void(const OrderEntity&)> orderListener;
    CompanyEntity company;
    std::optional<CashboxEntity> cashbox;
    QMap<QString, CustomerEntity> customers;
    bool customerFails = false;
    QStringList customerReads;
    QMap<QString, QString> users;
    // Lookups held back by user id. A test that puts a gate here must complete it for that lookup
    // to go on.
    QMap<QString, std::shared_ptr<async::Completer<void>>> userGates;
    QList<Edit> edits;
    // Null means the save succeeds; otherwise this exception is raised again for each save.
    std::exception_ptr editError;
    bool locked = false;
    bool failCommands = false;
    bool debtFails = false;
    OnlineDebtDetails debtDetails;
    // What a change of customer answers: false plays an order the store no longer has.
    bool orderStored = true;
    QStringList calls;
};

class FakeOrderSync final : public OrderSyncCommands {
public:
    // An id the test did not set counts as not queued, which is also how an order without any
    // outbound work looks.
    OutboundEntityStatus orderStatus(const QString& id) const override { return statuses.value(id, OutboundEntityStatus::notQueued); }
    Subscription customerStatus(QString id, std::function<void(OutboundEntityStatus)> fn) override {
        customerWatches.push_back(id);
        // The callback runs once before the subscription is returned, so the caller must be ready
        // for it during the call. No later change follows.
        fn(OutboundEntityStatus::notQueued);
        return Subscription([] {});
    }
    Subscription watchStatuses(QList<WatchedEntity> entities, std::function<void(const QList<OutboundEntityStatus>&)> fn) override {
        // Each request is kept as a whole list, so a test can count how often the watch was
        // renewed and see what it covered.
        statusWatches.push_back(entities);
        statusListener = fn;
        // The first answer is an empty list and arrives before this method returns. Later answers
        // come from the test calling statusListener.
        fn({});
        return Subscription([this] { statusListener = nullptr; });
    }
    QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOf(QString) override {
        co_return std::optional<CustomerConflictOffer>(conflict);
    }
    QCoro::Task<void> resolveCustomerConflict(QString id, CustomerConflictResolution r) override {
        // The resolution is recorded by its numeric value, so reordering that enum changes the
        // texts the tests expect.
        calls.push_back(QStringLiteral("resolve:%1:%2").arg(id).arg(int(r)));
        co_return;
    }
    QCoro::Task<QList<ProductConflictOffer>> getProductConflicts(QString) override {
        // Lets a test tell a fresh read from an old answer even when the conflicts themselves have
        // not changed.
        ++conflictReads;
        co_return QList<ProductConflictOffer>(productConflicts);
    }
    QCoro::Task<int> retryProductConflicts(QString id) override {
        calls.push_back(QStringLiteral("retryProducts:") + id);
        co_return int(productConflicts.size());
    }
    QCoro::Task<QSet<OutboundOperationKind>> retryOrder(QString id) override {
        calls.push_back(QStringLiteral("retryOrder:") + id);
        co_return QSet<OutboundOperationKind>{};
    }

    QMap<QString, OutboundEntityStatus> statuses;
    QStringList customerWatches;
    QList<QList<WatchedEntity>> statusWatches;
    std::function<void(const QList<OutboundEntityStatus>&)> statusListener;
    std::optional<CustomerConflictOffer> conflict;
    QList<ProductConflictOffer> productConflicts;
    int conflictReads = 0;
    QStringList calls;
};

}  // namespace tovix::order_single::test
