#pragma once

// The first page inside the main shell: the dashboard's four cards, the shop menu, the first
// data download on a fresh device and the 30-second refresh.

#include "core/async/subscription.h"
#include "core/shared_ui/status/outbound_entity_status.h"
#include "features/dashboard/dashboard_widgets.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace tovix {
class WaitNote;
}

#include <chrono>
#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace tovix::dashboard {

class DashboardBloc;
struct DashboardState;

// Where a card row leads; the shell turns it into its route and argument.
struct DashboardLink {
    enum class Target { catalog,
                        customersList,
                        allSales };
    Target target = Target::catalog;
    QList<OutboundSyncGroup> catalogStatuses;  // catalog: the sync-status filter
    QString userShopId;                        // allSales
    int tab = 0;                               // allSales
    bool operator==(const DashboardLink&) const = default;
};

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshInterval{30000};
    static constexpr std::chrono::milliseconds kDialogDelay{500};

    struct Services {
        std::function<void(const DashboardLink&)> navigate;
        // Opens the first data download dialog over the page; completes when it has closed.
        std::function<QCoro::Task<void>(QWidget* page)> showDownloadDataDialog;
        // Calls back with whether the "clients" permission is active, now and on every change.
        std::function<Subscription(std::function<void(bool)>)> watchClientsPermission;
        // Whether the retail service can be reached and answers (now, then on every change).
        std::function<Subscription(std::function<void(bool)>)> watchService;
        // Whether the outbound queue holds work to send (now, then on every change).
        std::function<Subscription(std::function<void(bool)>)> watchQueueSending;
        std::chrono::milliseconds dialogDelay = kDialogDelay;
        std::chrono::milliseconds refreshInterval = kRefreshInterval;
    };

    // The controller belongs to the main page and outlives this page.
    DashboardPage(DashboardBloc* bloc, Services services, QWidget* parent = nullptr);
    ~DashboardPage() override;

    QToolButton* heading() const { return heading_; }
    QWidget* shopMenu() const { return menu_; }
    QWidget* shopMenuBackdrop() const { return backdrop_; }
    QToolButton* shopEntry(int index) const;
    int selectedShopIndex() const { return selectedShop_; }
    bool isShopMenuOpen() const { return menuOpen_; }
    StatsCard* transactionsCard() const { return transactions_; }
    StatsCard* productsCard() const { return products_; }
    StatsCard* customersCard() const { return customers_; }
    StatsCard* settingsCard() const { return settings_; }
    bool showsLoader() const;
    // The words under the loader, once it has lasted; empty otherwise.
    QString loaderText() const;
    QTimer* refreshTimer() const { return timer_; }

    // The last-sync text of a resource: empty without a finished cursor.
    static QString syncedAt(const DashboardState& state, const QString& resource,
                            const QString& pattern = QStringLiteral("dd.MM.yyyy HH:mm"));
    // The last time transactions went to or came from the server: the newest confirmation of a
    // sale of this till, or the newest finished download of orders; empty when neither happened.
    static QString ordersSyncedAt(const DashboardState& state, const QString& pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss"));

private:
    static QCoro::Task<void> resolveFirstLoad(QPointer<DashboardPage> self);
    static QCoro::Task<void> showDownloadDataDialog(QPointer<DashboardPage> self);
    void loadDashboard();
    void refreshSyncDates();
    void refreshOfflineSyncCounts();
    void showSelectShopDialog();
    void closeShopMenu(std::optional<int> chosen);
    void render(const DashboardState& state);
    void onRowTapped(StatsCard* card, OfflineSyncHeading heading);

    QPointer<DashboardBloc> bloc_;
    Services services_;
    Subscription subscription_;
    Subscription permission_;
    bool clientsAllowed_ = false;
    QTimer* timer_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* loader_ = nullptr;
    WaitNote* loaderNote_ = nullptr;
    QScrollArea* content_ = nullptr;
    QToolButton* heading_ = nullptr;
    StatsCard* transactions_ = nullptr;
    StatsCard* products_ = nullptr;
    StatsCard* customers_ = nullptr;
    StatsCard* settings_ = nullptr;
    QPointer<QWidget> backdrop_;
    QPointer<QWidget> menu_;
    bool menuOpen_ = false;
    int selectedShop_ = 0;
};

}  // namespace tovix::dashboard
