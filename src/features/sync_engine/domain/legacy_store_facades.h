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
