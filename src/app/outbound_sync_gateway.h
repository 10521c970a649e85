#pragma once

// The application's face of the outbound queue: starts the outbound side of a session, tells the
// main page what a sign-out would leave unsent and which shift refused sales, and carries the
// order, customer and product commands of the screens.

#include "shared/domain/entities/closed_history_data.h"
#include "core/async/subscription.h"
#include "shared/domain/entities/closed_history_data.h"
#include "features/sync_engine/domain/legacy_store_facades.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tovix {

class LocalStorage;

struct OutboundExitSummary {
    int pendingCount = 0;
    bool hasFailedOperations = false;
    bool legacyUncounted = false;
    // What those operations are about as a cashier counts it (a sale and its fiscal log are one
    // sale), with the legacy backlog; and of them, what failed for good, which waiting does not send.
    int unsentItems = 0;
    int failedItems = 0;
    bool operator==(const OutboundExitSummary&) const = default;
};

struct OutboundEntityRef {
    QString id;
    OutboundEntityKind kind = OutboundEntityKind::order;
};

// The settings the gateway reads: "companyId", "currentShopId", "historyId" and the previous
// history id.
struct OutboundGatewaySettings {
    std::function<QString()> companyId;
    std::function<std::optional<QString>()> currentShopId;
    std::function<std::optional<QString>()> historyId;
    std::function<std::optional<QString>()> previousHistoryId;
    static OutboundGatewaySettings over(std::shared_ptr<LocalStorage> storage);
};

class OutboundSyncGateway {
public:
    // The one-time move of the legacy store's unsent work, by company id; answers the intents queued.
    using LegacyMigration = std::function<QCoro::Task<int>(QString companyId)>;

    OutboundSyncGateway(std::shared_ptr<OutboundStatusReader> reader, LegacyMigration migration, std::shared_ptr<OutboundSyncEngine> engine,
                        std::shared_ptr<OutboundQueueRepository> queue, std::shared_ptr<OrderOutboundRepository> orders,
                        std::shared_ptr<CustomerOutboundRepository> customers, std::shared_ptr<ProductOutboundRepository> products,
                        std::shared_ptr<LegacyIsarStore> legacy, OutboundGatewaySettings settings);

    QCoro::Task<void> start();
    QCoro::Task<OutboundExitSummary> exitSummary();
    // The summary now and again after every change of the queue, until the subscription ends.
    [[nodiscard]] Subscription watchExitSummary(std::function<void(const OutboundExitSummary&)> fn);
    // Whether the queue holds work it will send (anything but what failed for good), as often.
    [[nodiscard]] Subscription watchSending(std::function<void(bool)> fn);
    // Sends what is queued now rather than at the engine's next pass.
    void sendNow(QString reason);
    QCoro::Task<std::optional<ClosedHistoryData>> refusedClosedShift();
    QCoro::Task<std::optional<ClosedHistoryData>> strandedClosedShift();
    [[nodiscard]] Subscription closedShifts(std::function<void(const ClosedHistoryData&)> fn);
    QCoro::Task<void> changeHistoryIds(QString cashboxId, QString newCashboxHistoryId, std::optional<QString> oldCashboxHistoryId);

    // Customer commands.
    [[nodiscard]] Subscription statusOf(QString customerId, std::function<void(OutboundEntityStatus)> fn);
    const OutboundStatusSnapshot& getStatusSnapshot() const { return reader_->read(); }
    QCoro::Task<std::optional<CustomerConflictOffer>> customerConflictOf(QString customerId);
    QCoro::Task<void> resolveCustomerConflict(QString customerId, CustomerConflictResolution resolution);

    // Product commands.
    QCoro::Task<QList<ProductConflictOffer>> getProductConflicts(QString orderId);
    QCoro::Task<int> retryProductConflicts(QString orderId);
    [[nodiscard]] Subscription watchStatuses(QList<OutboundEntityRef> refs, std::function<void(const QList<OutboundEntityStatus>&)> fn);

    // Order commands.
    QCoro::Task<QSet<OutboundOperationKind>> retryOrder(QString orderId);

private:
    QCoro::Task<std::optional<ClosedHistoryData>> findClosedShift(bool strandedOnly);
    bool isOwnShift(const std::optional<QString>& historyId) const;
    bool isActiveShop(const std::optional<QString>& shopId) const;

    std::shared_ptr<OutboundStatusReader> reader_;
    LegacyMigration migration_;
    std::shared_ptr<OutboundSyncEngine> engine_;
    std::shared_ptr<OutboundQueueRepository> queue_;
    std::shared_ptr<OrderOutboundRepository> orders_;
    std::shared_ptr<CustomerOutboundRepository> customers_;
    std::shared_ptr<ProductOutboundRepository> products_;
    std::shared_ptr<LegacyIsarStore> legacy_;
    OutboundGatewaySettings settings_;
};

}  // namespace tovix
