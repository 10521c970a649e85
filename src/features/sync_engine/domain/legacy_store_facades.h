#pragma once

// The legacy object store and the legacy settings as the sync engines see them. The store
// itself comes later; until then the process registers the empty store below.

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
    virtual QCoro::Task<void> forgetLegacyClientDebts(QStringList ids) = 0;
    virtual QCoro::Task<void> forgetLegacyCustomers(QStringList ids) = 0;
};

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
    QCoro::Task<void> forgetLegacyClientDebts(QStringList) override { co_return; }
    QCoro::Task<void> forgetLegacyCustomers(QStringList) override { co_return; }
};

}  // namespace tovix
