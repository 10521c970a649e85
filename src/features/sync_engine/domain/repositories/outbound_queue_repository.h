#pragma once

// The engine's one road to the durable queue: lookups, writes, the claim under a lease, lease
// release, the status selections, retention, history-root births, entity confirmations and a
// change signal.

#include "core/async/subscription.h"
#include "features/sync_engine/domain/models/outbound_operation.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>

namespace tovix {

// How far the server knows an entity that operations wait on.
enum class OutboundEntityConfirmation { confirmed,
                                        pending,
                                        conflict,
                                        missing };
// "OutboundEntityConfirmation.confirmed".
QString outboundEntityConfirmationText(OutboundEntityConfirmation c);

using OutboundConfirmations = QHash<QString, OutboundEntityConfirmation>;

class OutboundQueueRepository {
public:
    virtual ~OutboundQueueRepository() = default;

    virtual QCoro::Task<std::optional<OutboundOperation>> byId(QString operationId) = 0;
    virtual QCoro::Task<std::optional<OutboundOperation>> byDeduplicationKey(QString key) = 0;
    virtual QCoro::Task<QList<OutboundOperation>> loadByIds(QSet<QString> operationIds) = 0;
    // A finished attempt or manual change goes through the store's result commit.
    virtual QCoro::Task<void> save(OutboundOperation operation) = 0;
    virtual QCoro::Task<void> saveAll(QList<OutboundOperation> operations) = 0;
    virtual QCoro::Task<std::optional<OutboundOperation>> claim(std::chrono::milliseconds lease, QDateTime now, QString operationId,
                                                                QString owner) = 0;
    virtual QCoro::Task<int> releaseExpiredLeases(QString companyId, QDateTime now, bool releaseActive = false) = 0;
    // Puts back the running operations of the company leased by one of `owners`, their lease
    // run out or not, with one more attempt counted.
    virtual QCoro::Task<int> releaseLeasesOf(QString companyId, QDateTime now, QSet<QString> owners) = 0;
    virtual QCoro::Task<QList<OutboundOperation>> loadSchedulable(QString companyId) = 0;
    virtual QCoro::Task<QList<OutboundOperation>> loadUnresolved(QString companyId) = 0;
    virtual QCoro::Task<QList<OutboundOperation>> loadTerminal(QString companyId) = 0;
    virtual QCoro::Task<int> purgeTerminalBefore(QString companyId, QDateTime before) = 0;
    virtual QCoro::Task<QHash<QString, QDateTime>> historyRootBirths(QString companyId) = 0;
    virtual QCoro::Task<OutboundConfirmations> entityConfirmations(QList<EntityExistsDependency> dependencies) = 0;
    // One call after every committed change of the queue tables.
    [[nodiscard]] virtual Subscription changes(std::function<void()> onChange, std::function<void(std::exception_ptr)> onError = {}) = 0;
};

// Which local rows still have outbound work in flight, for the inbound merge.
enum class PendingMutationKind { product,
                                 customer,
                                 order };

class PendingMutationReader {
public:
    virtual ~PendingMutationReader() = default;
    virtual QCoro::Task<QSet<QString>> pendingAmong(PendingMutationKind kind, QStringList entityIds) = 0;
};

}  // namespace tovix
