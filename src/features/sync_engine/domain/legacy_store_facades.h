#pragma once

// The legacy object store and the legacy settings as the sync engines see them. Without a
// legacy store the process registers the empty store below.

#include "core/database_sqlite/models/client_debt_snapshot.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <optional>

namespace tovix {

struct LegacyUnsentOrder {
    QString orderId;
    std::optional<QString> syncStatus;
    std::optional<QString> editStatus;
    std::optional<QString> deleteStatus;
};

class LegacyIsarStore {
public:
    virtual ~LegacyIsarStore() = default;
    virtual QCoro::Task<QList<LegacyUnsentOrder>> getLegacyUnsentOrders(QString companyId) = 0;
    virtual QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString companyId) = 0;
    virtual QCoro::Task<void> markLegacyOrdersQueued(QSet<QString> orderIds) = 0;
    virtual QCoro::Task<void> markLegacyCustomersQueued(QSet<QString> customerIds) = 0;
    virtual QCoro::Task<bool> hasLegacyBacklog() = 0;
    // Legacy queue rows plus unsent product, order and customer ids, while the start-up
    // migration has not finished; 0 after it.
    virtual QCoro::Task<int> legacyBacklogCount() = 0;
    // Keep the legacy copies in step with SQLite's deletions and re-keys. They never throw:
    // false (logged) when the legacy store was left unchanged.
    virtual QCoro::Task<bool> forgetLegacyClientDebts(QStringList ids) = 0;
    virtual QCoro::Task<bool> forgetLegacyCustomers(QStringList ids) = 0;
    virtual QCoro::Task<bool> changeLegacyClientDebtId(QString oldId, QString newId, ClientDebtCustomerRecord customer) = 0;
};

// For the callers that log nothing more and go on whatever the legacy store answered.
inline QCoro::Task<void> ignoringLegacyResult(QCoro::Task<bool> call) { co_await std::move(call); }

// The settings an earlier release kept for its sync: cursors, attempt counts and markers.
struct LegacyCursorSnapshot {
    std::optional<QString> lastUpdateDateProduct;
    std::optional<QString> lastUpdateDateOrder;
    std::optional<QString> lastUpdateDateCustomer;
    std::optional<QString> lastUpdateClientDebts;
    bool initialDownload = false;
    std::optional<qint64> serverUtcTimeDifference;
    bool operator==(const LegacyCursorSnapshot&) const = default;
};

class LegacySyncState {
public:
    virtual ~LegacySyncState() = default;
    virtual LegacyCursorSnapshot readCursors() const = 0;
    // A boolean settings key; false when unset.
    virtual bool isMarked(const QString& key) const = 0;
    virtual QCoro::Task<void> mark(QString key) = 0;
    // The count the old engine kept for the order; 0 when none or unreadable.
    virtual qint64 orderSyncAttemptsOf(const QString& orderId) const = 0;
};

// An installation without a legacy store: nothing unsent, no backlog.
class EmptyLegacyIsarStore : public LegacyIsarStore {
public:
    QCoro::Task<QList<LegacyUnsentOrder>> getLegacyUnsentOrders(QString) override { co_return QList<LegacyUnsentOrder>{}; }
    QCoro::Task<QStringList> getLegacyUnsentCustomerIds(QString) override { co_return QStringList{}; }
    QCoro::Task<void> markLegacyOrdersQueued(QSet<QString>) override { co_return; }
    QCoro::Task<void> markLegacyCustomersQueued(QSet<QString>) override { co_return; }
    QCoro::Task<bool> hasLegacyBacklog() override { co_return false; }
    QCoro::Task<int> legacyBacklogCount() override { co_return 0; }
    QCoro::Task<bool> forgetLegacyClientDebts(QStringList) override { co_return true; }
    QCoro::Task<bool> forgetLegacyCustomers(QStringList) override { co_return true; }
    QCoro::Task<bool> changeLegacyClientDebtId(QString, QString, ClientDebtCustomerRecord) override { co_return true; }
};

}  // namespace tovix
