#pragma once

// The controller of the diagnostics queue dialog: the company's queued operations with why each
// waits, the kind filter, the terminal switch and the search, refreshed on every summary or
// graph the engine publishes; retry, cancel and product-conflict commands go to the engine.

#include "core/bloc/controller.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {

struct OutboundQueueItem {
    OutboundOperation operation;
    QString title;
    QList<OutboundBlockReason> blockReasons;
    bool needsAttention = false;
    bool hasDependents = false;
    bool heldByProductImport = false;

    // Operations compare by identity; an item also changes with the operation's progress.
    bool operator==(const OutboundQueueItem& o) const;
    QString text() const;
};

struct OutboundSyncState {
    QList<OutboundQueueItem> items;
    OutboundQueueSummary summary;
    OutboundDependencyGraphSnapshot graph;
    QSet<OutboundOperationKind> kinds;  // empty: every kind
    QString query;
    bool showTerminal = false;

    QList<OutboundQueueItem> visibleItems() const;
    bool operator==(const OutboundSyncState&) const = default;
    QString text() const;
};

struct OutboundSyncStarted {
    QString text() const { return QStringLiteral("OutboundSyncEvent.started()"); }
};
struct OutboundSyncRefreshRequested {
    QString text() const { return QStringLiteral("OutboundSyncEvent.refreshRequested()"); }
};
struct OutboundSyncFilterChanged {
    std::optional<QSet<OutboundOperationKind>> kinds;
    std::optional<bool> showTerminal;
    QString text() const;
};
struct OutboundSyncSearchChanged {
    QString query;
    QString text() const { return QStringLiteral("OutboundSyncEvent.searchChanged(query: ") + query + QLatin1Char(')'); }
};
struct OutboundSyncRetryRequested {
    QString operationId;
    QString text() const { return QStringLiteral("OutboundSyncEvent.retryRequested(operationId: ") + operationId + QLatin1Char(')'); }
};
struct OutboundSyncCancelRequested {
    QString operationId;
    QString text() const { return QStringLiteral("OutboundSyncEvent.cancelRequested(operationId: ") + operationId + QLatin1Char(')'); }
};
struct OutboundSyncConflictResolved {
    QString operationId;
    ProductConflictResolution resolution = ProductConflictResolution::retryUnchanged;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    bool cancelDependentTransactions = false;
    QString text() const;
};

class OutboundSyncBloc : public bloc::Bloc<OutboundSyncState> {
public:
    using CompanyIdProvider = std::function<QString()>;

    OutboundSyncBloc(std::shared_ptr<OutboundSyncEngine> engine, std::shared_ptr<OutboundQueueRepository> queue, CompanyIdProvider companyId,
                     QObject* parent = nullptr);
    ~OutboundSyncBloc() override;

    // The items of the operations, from the graph: title, reasons, attention, dependents and
    // whether a goods-receipt acceptance waits on the product.
    static QList<OutboundQueueItem> buildItems(const QList<OutboundOperation>& operations, const OutboundDependencyGraphSnapshot& graph);

protected:
    void onClosing() override;

private:
    QCoro::Task<void> reload(Emitter emit);
    void subscribe();

    std::shared_ptr<OutboundSyncEngine> engine_;
    std::shared_ptr<OutboundQueueRepository> queue_;
    CompanyIdProvider companyId_;
    std::optional<Subscription> summarySubscription_;
    std::optional<Subscription> graphSubscription_;
    quint64 reloads_ = 0;
};

}  // namespace tovix
