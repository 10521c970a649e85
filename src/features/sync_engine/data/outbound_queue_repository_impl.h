#pragma once

#include "features/sync_engine/domain/repositories/outbound_queue_repository.h"

#include <memory>

namespace tovix {

class TovixSqliteDatabase;
class OutboundOperationDao;
class ProductDao;
class CustomerDao;
struct OutboundOperationRecord;
class OutboundDependencyRecord;

// The store side: the DAOs, with the claim, the lease release and the confirmations each in
// one transaction.
class OutboundLocalDataSource {
public:
    OutboundLocalDataSource(TovixSqliteDatabase& db, std::shared_ptr<OutboundOperationDao> operations, std::shared_ptr<ProductDao> products,
                            std::shared_ptr<CustomerDao> customers);

    std::shared_ptr<OutboundOperationDao> operations() const { return operations_; }
    QCoro::Task<std::optional<OutboundOperationRecord>> claim(QString operationId, QString owner, qint64 nowMs, qint64 leaseUntilMs);
    QCoro::Task<int> releaseExpiredLeases(QString companyId, qint64 nowMs, bool releaseActive);
    // Every running operation of the company leased by one of `owners`, whether or not its lease
    // still runs.
    QCoro::Task<int> releaseLeasesOf(QString companyId, qint64 nowMs, QSet<QString> owners);
    QCoro::Task<OutboundConfirmations> entityConfirmations(QList<EntityExistsDependency> dependencies);

private:
    QCoro::Task<int> releaseLeases(QString companyId, qint64 nowMs, std::function<bool(const OutboundOperationRecord&)> take);

    TovixSqliteDatabase& db_;
    std::shared_ptr<OutboundOperationDao> operations_;
    std::shared_ptr<ProductDao> products_;
    std::shared_ptr<CustomerDao> customers_;
};

class OutboundQueueRepositoryImpl : public OutboundQueueRepository {
public:
    explicit OutboundQueueRepositoryImpl(std::shared_ptr<OutboundLocalDataSource> local);

    QCoro::Task<std::optional<OutboundOperation>> byId(QString operationId) override;
    QCoro::Task<std::optional<OutboundOperation>> byDeduplicationKey(QString key) override;
    QCoro::Task<QList<OutboundOperation>> loadByIds(QSet<QString> operationIds) override;
    QCoro::Task<void> save(OutboundOperation operation) override;
    QCoro::Task<void> saveAll(QList<OutboundOperation> operations) override;
    QCoro::Task<std::optional<OutboundOperation>> claim(std::chrono::milliseconds lease, QDateTime now, QString operationId, QString owner) override;
    QCoro::Task<int> releaseExpiredLeases(QString companyId, QDateTime now, bool releaseActive = false) override;
    QCoro::Task<int> releaseLeasesOf(QString companyId, QDateTime now, QSet<QString> owners) override;
    QCoro::Task<QList<OutboundOperation>> loadSchedulable(QString companyId) override;
    QCoro::Task<QList<OutboundOperation>> loadUnresolved(QString companyId) override;
    QCoro::Task<QList<OutboundOperation>> loadTerminal(QString companyId) override;
    QCoro::Task<int> purgeTerminalBefore(QString companyId, QDateTime before) override;
    QCoro::Task<QHash<QString, QDateTime>> historyRootBirths(QString companyId) override;
    QCoro::Task<OutboundConfirmations> entityConfirmations(QList<EntityExistsDependency> dependencies) override;
    Subscription changes(std::function<void()> onChange, std::function<void(std::exception_ptr)> onError = {}) override;

    // The stored form and back; none for a record without a status. Dependency rows that do not
    // make a dependency fail the read with a FormatException.
    static OutboundOperationRecord toRecord(const OutboundOperation& operation);
    static std::optional<OutboundOperation> toOperation(const OutboundOperationRecord& record);
    // Floor division: instants before 1970 round down.
    static qint64 toMs(const QDateTime& instant);

private:
    std::shared_ptr<OutboundLocalDataSource> local_;
};

// Entity ids among the given ones with unresolved operations of the kind's operation kinds.
class QueuePendingMutationReader : public PendingMutationReader {
public:
    explicit QueuePendingMutationReader(std::shared_ptr<OutboundOperationDao> dao) : dao_(std::move(dao)) {}
    QCoro::Task<QSet<QString>> pendingAmong(PendingMutationKind kind, QStringList entityIds) override;

private:
    std::shared_ptr<OutboundOperationDao> dao_;
};

}  // namespace tovix
