#pragma once

// The figures of the dashboard: how much of what this device holds has reached the server.
// One controller serves the dashboard page and the side menu's sync progress bar.

#include "core/bloc/controller.h"
#include "core/database_sqlite/stream.h"
#include "features/shared/submission_status.h"
#include "shared/domain/entities/user_entity.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

namespace tovix::dashboard {

// The outbound split of one group of entities.
struct SyncSplit {
    int beingSent = 0;
    int needsAttention = 0;
    int onItsWay = 0;
    int synced = 0;
    // The last time the server confirmed one of them; none when it never did.
    std::optional<qint64> lastConfirmedAtMs;
    bool operator==(const SyncSplit&) const = default;
};

// What the dashboard reads of one inbound sync cursor.
struct SyncCursorInfo {
    std::optional<QDateTime> lastFinishedAt;
    // Runs failed in a row since the last success; 0 after a success.
    qint64 consecutiveFailures = 0;
    std::optional<QString> lastError;
    // Records of the last successful run that could not be read.
    qint64 lastSkippedRecords = 0;
    bool operator==(const SyncCursorInfo&) const = default;
};

// Inbound resource names the dashboard shows the last sync of.
namespace sync_resources {
inline const QString productsDelta = QStringLiteral("productsDelta");
inline const QString customersDelta = QStringLiteral("customersDelta");
inline const QString productSettings = QStringLiteral("productSettings");
inline const QString productsBootstrap = QStringLiteral("productsBootstrap");
inline const QString customersBootstrap = QStringLiteral("customersBootstrap");
inline const QString ordersBootstrap = QStringLiteral("ordersBootstrap");
inline const QString ordersDelta = QStringLiteral("ordersDelta");
}  // namespace sync_resources

// What the cursors of `resources` say is wrong with them, as one line for the dashboard; empty
// when their last runs went well. A failing run is named before unreadable records; of these the
// largest count of one resource is given.
QString syncWarningOf(const QMap<QString, SyncCursorInfo>& cursors, const QStringList& resources);

// The signed-in user before the store has answered: no cash box and no shops.
UserEntity emptyUser();

struct DashboardState {
    SubmissionStatus getProductsStatus = SubmissionStatus::initial;
    int apiProductsCount = 0;
    int dbProductsCount = 0;
    int apiCustomersCount = 0;
    int dbCustomersCount = 0;
    int settingsCount = 0;
    int offlineOrders = 0;
    int successOrders = 0;
    int processOrders = 0;
    int failedOrders = 0;
    int offlineProducts = 0;
    int successProducts = 0;
    int processProducts = 0;
    int failedProducts = 0;
    int offlineCustomers = 0;
    int successCustomers = 0;
    int processCustomers = 0;
    int failedCustomers = 0;
    QList<ShopEntity> shops;
    UserEntity user = emptyUser();
    // By resource name.
    QMap<QString, SyncCursorInfo> syncCursors;
    // The transactions of every shop, as the outbound queue has them now (the side menu's sync
    // progress, whichever shop the dashboard shows), and when one last reached the server.
    SyncSplit allShopsOrders;
    bool operator==(const DashboardState&) const = default;
};

// Events.
struct GetProducts {};
struct GetDbProducts {};
struct GetCustomers {};
struct GetDbCustomers {};
struct GetSettingsData {};
struct GetOrders {
    std::optional<QString> shopId;  // all shops when absent
};
struct GetProductSyncCounts {};
struct GetCustomerSyncCounts {};
struct Clear {};
struct SetShops {
    QList<ShopEntity> shops;
};
struct SetUser {
    UserEntity user;
};
struct RefreshSyncDates {};
struct ResetLocalData {};
// The transactions of every shop, for the side menu's sync progress.
struct GetAllShopsOrders {};
// The outbound queue published new statuses: every sync split is read again.
struct OutboundQueueChanged {};

class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;
    virtual Stream<UserEntity> watchUserSelf() = 0;
    virtual Stream<QList<ShopEntity>> watchShops() = 0;
    virtual QCoro::Task<SyncSplit> getProductSyncCounts() = 0;
    virtual QCoro::Task<SyncSplit> getCustomerSyncCounts() = 0;
    virtual QCoro::Task<SyncSplit> getOrderSyncCounts(std::optional<QString> shopId) = 0;
    virtual QCoro::Task<int> getSettings() = 0;
    virtual QCoro::Task<int> getDbProductCount() = 0;
    virtual QCoro::Task<int> getDbCustomerCount() = 0;
    // Server totals; fail with ServerException for a failed request.
    virtual QCoro::Task<int> getProducts(int page, int limit) = 0;
    virtual QCoro::Task<int> getCustomerCount() = 0;
};

// What the dashboard needs of the inbound sync: the first-load flag and the cursors.
class DashboardSyncSource {
public:
    virtual ~DashboardSyncSource() = default;
    // Whether the first full download has finished (false when the flag cannot be read).
    virtual QCoro::Task<bool> readInitialSyncCompleted() = 0;
    // Every stored cursor by resource name; none when nothing could be read.
    virtual QCoro::Task<std::optional<QMap<QString, SyncCursorInfo>>> readCursors() = 0;
};

class DashboardBloc : public bloc::Bloc<DashboardState> {
public:
    // Analytics event and optional sub-event.
    using SendEvent = std::function<void(const QString& name, const std::optional<QString>& subEventName)>;
    // Wipes every local datum, unsent outbound work included, and ends the process.
    using ResetAction = std::function<QCoro::Task<void>()>;

    DashboardBloc(std::shared_ptr<DashboardRepository> repository, SendEvent sendEvent, std::shared_ptr<DashboardSyncSource> sync,
                  ResetAction reset, QObject* parent = nullptr);
    ~DashboardBloc() override;

    QCoro::Task<bool> readInitialSyncCompleted();

    // Reads the sync splits again each time `watch` calls back (the outbound queue's statuses),
    // and the cursors each time `watchCursors` does; until the controller closes.
    using Watch = std::function<Subscription(std::function<void()>)>;
    void follow(Watch watch, Watch watchCursors);

    // Clears the figures and stops following the store, then closes.
    void closeDashboard();

private:
    void onClosing() override;

    std::shared_ptr<DashboardRepository> repository_;
    SendEvent sendEvent_;
    std::shared_ptr<DashboardSyncSource> sync_;
    ResetAction reset_;
    Subscription shopsSubscription_;
    Subscription userSubscription_;
    Subscription queueSubscription_;
    Subscription cursorsSubscription_;
    bool cursorsPending_ = false;
    // The shop of the dashboard's order figures; none for all shops.
    std::optional<QString> ordersShop_;
};

// The four figures of a group, as (offline, success, process, failed).
struct SplitFigures {
    int offline = 0;
    int success = 0;
    int process = 0;
    int failed = 0;
};
SplitFigures figuresOf(const SyncSplit& split);

}  // namespace tovix::dashboard
