#pragma once

// The durable outbound queue: operations keyed by deduplication key, with the rows of what each
// waits for, and the goods-receipt twin tables kept in step on every write and delete. The
// static forms run on the database thread inside the caller's transaction (the intents save an
// entity and its operations together); the members run each in a transaction of their own,
// nested in one the caller holds.

#include "core/database_sqlite/models/outbound_operation_record.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tables/product_import_outbound_dependency_table.h"
#include "core/database_sqlite/tables/product_import_outbound_operation_table.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <string>

namespace tovix {

class TovixSqliteDatabase;

using OutboundRecords = QList<OutboundOperationRecord>;
using OutboundStatuses = QList<OutboundOperationStatus>;

class OutboundOperationDao {
public:
    explicit OutboundOperationDao(TovixSqliteDatabase& db) : db_(db) {}

    // pending, running, blocked, retryWait, failedPermanent.
    static const OutboundStatuses& unresolvedStatuses();
    // The same statuses as an SQL list of their names, "('pending', ...)", for queries of other
    // tables that ask whether work is left in the queue.
    static const std::string& unresolvedStatusesSqlList();

    // ---- writes ----
    QCoro::Task<void> appendAll(OutboundRecords records);
    QCoro::Task<OutboundOperationRecord> enqueue(OutboundOperationRecord record);
    QCoro::Task<void> saveAll(OutboundRecords records);
    QCoro::Task<void> save(OutboundOperationRecord record);
    QCoro::Task<void> commitResult(OutboundOperationRecord result);
    QCoro::Task<int> purgeBefore(QString companyId, qint64 cutoffMs);
    QCoro::Task<int> deleteByKeys(QStringList keys);
    QCoro::Task<void> clear();
    QCoro::Task<void> clearExcept(QSet<QString> keep);
    // True when stored (or empty); a failure is logged and answered with false.
    QCoro::Task<bool> importAll(OutboundRecords records);

    // ---- reads ----
    QCoro::Task<OutboundRecords> getByStatuses(QString companyId, OutboundStatuses statuses);
    QCoro::Task<OutboundRecords> getByStatusesInEveryCompany();
    QCoro::Task<OutboundRecords> getByEntityIds(QStringList entityIds, OutboundStatuses statuses,
                                                std::optional<OutboundOperationKind> kind = std::nullopt);
    QCoro::Task<OutboundRecords> getByEntityId(QString entityId);
    QCoro::Task<OutboundRecords> getByOperationIds(QStringList operationIds);
    QCoro::Task<std::optional<OutboundOperationRecord>> getByOperationId(QString operationId);
    QCoro::Task<std::optional<OutboundOperationRecord>> getByDeduplicationKey(QString key);
    QCoro::Task<OutboundRecords> getByDeduplicationKeys(QStringList keys);
    QCoro::Task<QSet<QString>> getEntityIds(QList<OutboundOperationKind> kinds);
    QCoro::Task<QSet<QString>> getKeys();
    QCoro::Task<OutboundRecords> referencing(QString entityId);
    QCoro::Task<QHash<QString, qint64>> historyRootBirths(QString companyId);
    // An empty event after every committed change of the two main queue tables.
    Stream<bool> watch();

    // ---- the same on the database thread ----
    static void appendAll(sql::Session& s, const OutboundRecords& records);
    static OutboundOperationRecord enqueue(sql::Session& s, const OutboundOperationRecord& record);
    static void saveAll(sql::Session& s, const OutboundRecords& records);
    static void commitResult(sql::Session& s, const OutboundOperationRecord& result);
    static int purgeBefore(sql::Session& s, const QString& companyId, qint64 cutoffMs);
    static int deleteByKeys(sql::Session& s, const QStringList& keys);
    static void clear(sql::Session& s);
    static void clearExcept(sql::Session& s, const QSet<QString>& keep);
    static void importAll(sql::Session& s, const OutboundRecords& records);

    static OutboundRecords getByStatuses(sql::Session& s, const QString& companyId, const OutboundStatuses& statuses);
    static OutboundRecords getByStatusesInEveryCompany(sql::Session& s);
    static OutboundRecords getByEntityIds(sql::Session& s, const QStringList& entityIds, const OutboundStatuses& statuses,
                                          std::optional<OutboundOperationKind> kind = std::nullopt);
    static OutboundRecords getByEntityId(sql::Session& s, const QString& entityId);
    static OutboundRecords getByOperationIds(sql::Session& s, const QStringList& operationIds);
    static std::optional<OutboundOperationRecord> getByOperationId(sql::Session& s, const QString& operationId);
    static std::optional<OutboundOperationRecord> getByDeduplicationKey(sql::Session& s, const QString& key);
    static OutboundRecords getByDeduplicationKeys(sql::Session& s, const QStringList& keys);
    static QSet<QString> getEntityIds(sql::Session& s, const QList<OutboundOperationKind>& kinds);
    static QSet<QString> getKeys(sql::Session& s);
    static OutboundRecords referencing(sql::Session& s, const QString& entityId);
    static QHash<QString, qint64> historyRootBirths(sql::Session& s, const QString& companyId);

    // Makes the queue and its twin tables agree on goods-receipt acceptance operations: one
    // missing from the queue is restored from the twins (less the product dependencies that are
    // settled), one missing from the twins is copied there. Runs in one transaction.
    static void restoreProductImportIntents(sql::Session& s);

    // Replaces the twin copies of these operations (those of kind productImportAccept) with
    // their rows as the queue holds them now.
    static void copyProductImportIntents(sql::Session& s, const QStringList& deduplicationKeys);

    // The condition that a row of outbound_operations (alias "o") is one this build can read:
    // known kind, status, failure class and dependency types.
    static const std::string& readableCondition();

    // The row form of a record and back (dependencies passed in).
    static OutboundOperationTableData toRow(const OutboundOperationRecord& record);
    static OutboundOperationRecord toRecord(const OutboundOperationTableData& row, QList<OutboundDependencyRecord> dependencies = {});
    static OutboundOperationDependencyTableData dependencyRow(const QString& operationKey, const OutboundDependencyRecord& dependency);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
