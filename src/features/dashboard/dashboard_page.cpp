/*
 * Builds the dashboard page and keeps it in step with the controller's state. Data flows one way:
 * the page adds events to the bloc, the bloc publishes a DashboardState, and render writes it into
 * the cards. On opening, resolveFirstLoad decides between loading at once and showing the download
 * dialog first, and a timer then repeats the refresh. The shop menu is an overlay whose choice,
 * kept in selectedShop_, decides which orders are requested. The coroutines hold the page through
 * a QPointer and check it after each wait, because the page can be destroyed meanwhile.
 */
#include "features/dashboard/dashboard_page.h"
#include "core/shared_ui/motion.h"
#include "features/shared/gcc_workarounds.h"

#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/shared/service_status_notice.h"
#include "core/utils/functions/shop_clock.h"
#include "features/dashboard/dashboard_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <algorithm>

namespace tovix::dashboard {

namespace {

// Covers the page while the shop menu is open; a press on it closes the menu.
class Backdrop : public QWidget {
public:
    Backdrop(QWidget* parent, std::function<void()> onPress) : QWidget(parent), onPress_(std::move(onPress)) {
        setObjectName(QStringLiteral("shopMenuBackdrop"));
        setGeometry(parent->rect());
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Accepting the press keeps it from travelling on to the page underneath. The callback
        // runs from the event loop, after this handler has returned, and is dropped if the
        // backdrop is destroyed first.
        e->accept();
        if (onPress_) QTimer::singleShot(0, this, onPress_);
    }

private:
    std::function<void()> onPress_;
};

// The two forms are "75 %" when spaced and "75%" when not; the transactions and settings cards use
// the first, products and customers the second.
QString pieces(int percent, bool spaced) { return QString::number(percent) + (spaced ? QStringLiteral(" %") : QStringLiteral("%")); }

}  // namespace

// The order matters: the cards must exist before their rows are connected, before the permission
// callback can touch them and before the first render.
DashboardPage::DashboardPage(DashboardBloc* bloc, Services services, QWidget* parent)
    : QWidget(parent), bloc_(bloc), services_(std::move(services)) {
    setObjectName(QStringLiteral("dashboardPage"));
    stack_ = new QStackedLayout(this);
    // The loader says what it waits for, once the wait has lasted.
    loader_ = new QWidget(this);
    auto* loaderColumn = new QVBoxLayout(loader_);
    loaderColumn->addStretch(1);
    loaderColumn->addWidget(new MainLoader(loader_), 0, Qt::AlignCenter);
    loaderNote_ = new WaitNote(loader_);
    loaderColumn->addWidget(loaderNote_);
    loaderColumn->addStretch(1);
    // The first widget added to a QStackedLayout becomes the current one, so the loader is in
    // front until render chooses.
    stack_->addWidget(loader_);
    content_ = new QScrollArea(this);
    content_->setWidgetResizable(true);
    content_->setFrameShape(QFrame::NoFrame);
    stack_->addWidget(content_);
    auto* inner = new QWidget(content_);
    content_->setWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(24);

    heading_ = new QToolButton(inner);
    heading_->setObjectName(QStringLiteral("dashboardHeading"));
    heading_->setText(tovix::tr(QStringLiteral("REPORT_ALL_SHOPS")));
    heading_->setIcon(AppIcon(QStringLiteral("chevron_down.svg"), 16, 16).icon());
    heading_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left direction puts the chevron to the right of the text. It applies to this button
    // only, and AlignAbsolute below keeps the heading on the left without mirroring.
    heading_->setLayoutDirection(Qt::RightToLeft);
    heading_->setAutoRaise(true);
    heading_->setCursor(Qt::PointingHandCursor);
    QFont hf = heading_->font();
    hf.setPixelSize(24);
    hf.setBold(true);
    heading_->setFont(hf);
    column->addWidget(heading_, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    if (services_.watchService) column->addWidget(new ServiceStatusNotice(services_.watchService, services_.watchQueueSending, ServiceStatusNotice::Form::banner, inner));

    const QStringList offlineRows{QStringLiteral("OFFLINE_SYNC_OFFLINE"), QStringLiteral("OFFLINE_SYNC_SYNCED"),
                                  QStringLiteral("OFFLINE_SYNC_IN_PROGRESS"), QStringLiteral("OFFLINE_SYNC_ERROR")};
    transactions_ = new StatsCard(AppIcons::stats(),
                                  {QStringLiteral("TRANSACTIONS"),
                                   {QStringLiteral("TRANSACTIONS_OFFLINE"), QStringLiteral("TRANSACTIONS_SYNCED"),
                                    QStringLiteral("TRANSACTIONS_IN_PROGRESS"), QStringLiteral("TRANSACTIONS_SYNC_ERROR")},
                                   QStringLiteral("TRANSACTIONS_PIECES"),
                                   QStringLiteral("TRANSACTIONS_LAST_SYNC")},
                                  inner);
    transactions_->setObjectName(QStringLiteral("transactionsCard"));
    products_ = new StatsCard(AppIcons::boxOpen(),
                              {QStringLiteral("PRODUCTS"), offlineRows, QStringLiteral("OFFLINE_SYNC_PIECES"),
                               QStringLiteral("OFFLINE_SYNC_LAST_SYNC")},
                              inner);
    products_->setObjectName(QStringLiteral("productsCard"));
    customers_ = new StatsCard(AppIcons::people(),
                               {QStringLiteral("MENU_CLIENTS"), offlineRows, QStringLiteral("OFFLINE_SYNC_PIECES"),
                                QStringLiteral("OFFLINE_SYNC_LAST_SYNC")},
                               inner);
    customers_->setObjectName(QStringLiteral("customersCard"));
    // This card is given no row titles. The row loops here and the fills in render therefore leave
    // it out and use only its bar, last sync and warning.
    settings_ = new StatsCard(AppIcons::wrench(), {QStringLiteral("SETTINGS"), {}, QString(), QStringLiteral("PRODUCTS_LAST_SYNC")}, inner);
    settings_->setObjectName(QStringLiteral("settingsCard"));
    for (auto* card : {transactions_, products_, customers_, settings_}) card->setMinimumHeight(280);

    auto* top = new QHBoxLayout;
    top->setSpacing(24);
    top->addWidget(transactions_, 1);
    top->addWidget(products_, 1);
    column->addLayout(top);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(24);
    bottom->addWidget(customers_, 1);
    bottom->addWidget(settings_, 1);
    column->addLayout(bottom);
    column->addStretch(1);

    // Only the transactions' error row leads anywhere; every products row does.
    transactions_->row(OfflineSyncHeading::failed)->setTappable(true);
    for (auto h : {OfflineSyncHeading::offline, OfflineSyncHeading::synced, OfflineSyncHeading::inProgress, OfflineSyncHeading::failed}) {
        products_->row(h)->setTappable(true);
        for (auto* card : {transactions_, products_, customers_}) {
            // Rows of all three cards are connected, tappable or not; onRowTapped decides again
            // what a tap may do.
            connect(card->row(h), &SyncRow::tapped, this, [this, card](OfflineSyncHeading heading) { onRowTapped(card, heading); });
        }
    }
    connect(heading_, &QToolButton::clicked, this, [this] { showSelectShopDialog(); });

    if (services_.watchClientsPermission) {
        QPointer<DashboardPage> self(this);
        // The callback goes through a QPointer because the permission watcher may outlive the
        // page. The flag is stored as well as shown on the rows, since onRowTapped checks it too.
        permission_ = services_.watchClientsPermission([self](bool allowed) {
            if (!self) return;
            self->clientsAllowed_ = allowed;
            for (auto h : {OfflineSyncHeading::offline, OfflineSyncHeading::synced, OfflineSyncHeading::inProgress,
                           OfflineSyncHeading::failed}) {
                self->customers_->row(h)->setTappable(allowed);
            }
        });
    }

    if (bloc_) {
        subscription_ = bloc_->listen([this](const DashboardState& s) { render(s); });
        // Draws the present state directly, so the page does not have to wait for the next change
        // to show figures.
        render(bloc_->state());
    }

    // Opening: the first-load check without waiting, the sync dates, then the refresh timer.
    resolveFirstLoad(QPointer<DashboardPage>(this));
    refreshSyncDates();
    timer_ = new QTimer(this);
    timer_->setInterval(services_.refreshInterval);
    // Each tick draws the current state again and asks for the sync dates and the product and
    // customer splits. Server totals and order figures are not requested here.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (bloc_) render(bloc_->state());
        refreshSyncDates();
        refreshOfflineSyncCounts();
    });
    timer_->start();
}

// The bloc listener captures a plain this, so it has to be cancelled before the page's members go
// away.
DashboardPage::~DashboardPage() {
    if (timer_) timer_->stop();
    subscription_.cancel();
    permission_.cancel();
}

// Index 0 is the entry for all shops and index n the n-th shop. Gives null while the menu is
// closed or when no entry has that index.
QToolButton* DashboardPage::shopEntry(int index) const {
    if (!menu_) return nullptr;
    return menu_->findChild<QToolButton*>(QStringLiteral("shopEntry_%1").arg(index));
}

bool DashboardPage::showsLoader() const { return stack_->currentWidget() == loader_; }

QString DashboardPage::loaderText() const { return loaderNote_->shownText(); }

// Gives an empty string for a resource without a cursor or one that has never finished a run;
// otherwise the time is shown by the shop's clock.
QString DashboardPage::syncedAt(const DashboardState& state, const QString& resource, const QString& pattern) {
    const auto it = state.syncCursors.find(resource);
    if (it == state.syncCursors.end() || !it->lastFinishedAt) return QString();
    return ShopClock::wallClock(*it->lastFinishedAt).toString(pattern);
}

// Takes the newest of up to three times: the last order the server confirmed, the last delta run
// and the last bootstrap run. With 10:05, 10:00 and 08:00 it shows 10:05; with none of them it
// gives an empty string. The confirmed time is that of all shops, so choosing a shop in the menu
// does not change it.
QString DashboardPage::ordersSyncedAt(const DashboardState& state, const QString& pattern) {
    std::optional<QDateTime> newest;
    const auto take = [&newest](const QDateTime& at) {
        if (at.isValid() && (!newest || at > *newest)) newest = at;
    };
    // The stored value is in milliseconds since the epoch, so it is read as UTC and turned into
    // shop time only once the newest is known.
    if (state.allShopsOrders.lastConfirmedAtMs) take(QDateTime::fromMSecsSinceEpoch(*state.allShopsOrders.lastConfirmedAtMs, Qt::UTC));
    for (const QString& resource : {sync_resources::ordersDelta, sync_resources::ordersBootstrap}) {
        const auto it = state.syncCursors.find(resource);
        if (it != state.syncCursors.end() && it->lastFinishedAt) take(*it->lastFinishedAt);
    }
    return newest ? ShopClock::wallClock(*newest).toString(pattern) : QString();
}

// Asks whether the first full download has finished. If so the figures are loaded at once,
// otherwise the download dialog comes first.
QCoro::Task<void> DashboardPage::resolveFirstLoad(QPointer<DashboardPage> self) {
    if (!self || !self->bloc_) co_return;
    QPointer<DashboardBloc> bloc = self->bloc_;
    bool completed = false;
    try {
        auto reading = bloc->readInitialSyncCompleted();
        completed = co_await std::move(reading);
    } catch (...) {
        Log::e(QStringLiteral("DashboardPage: reading the first-load flag failed"), std::current_exception());
        // When the flag cannot be read, neither the dialog nor the load is started; an unknown
        // answer is not treated as an unfinished download.
        co_return;
    }
    if (!self) co_return;
    if (completed) {
        self->loadDashboard();
        co_return;
    }
    co_await showDownloadDataDialog(self);
}

// Waits a moment, shows the dialog and loads the figures when it has ended. If no dialog function
// was supplied, it goes straight on to the load.
QCoro::Task<void> DashboardPage::showDownloadDataDialog(QPointer<DashboardPage> self) {
    if (!self) co_return;
    // The timer lives in the coroutine's frame, not in the page, so the wait ends normally even if
    // the page is destroyed; the check after it then stops the work.
    QTimer delay;
    delay.setSingleShot(true);
    delay.start(screenPause(self->services_.dialogDelay));
    co_await delay;
    if (!self) co_return;
    if (self->services_.showDownloadDataDialog) {
        auto showing = self->services_.showDownloadDataDialog(self.data());
        co_await std::move(showing);
    }
    if (!self) co_return;
    // The dates read on opening predate the download that has just ended.
    self->refreshSyncDates();
    self->loadDashboard();
}

void DashboardPage::loadDashboard() {
    if (!bloc_) return;
    bloc_->add(GetProducts{});
    bloc_->add(GetDbProducts{});
    bloc_->add(GetCustomers{});
    bloc_->add(GetDbCustomers{});
    bloc_->add(GetSettingsData{});
    // Carries no shop, so the first order figures cover all shops, in line with entry 0 of the
    // menu.
    bloc_->add(GetOrders{});
    bloc_->add(GetProductSyncCounts{});
    bloc_->add(GetCustomerSyncCounts{});
}

void DashboardPage::refreshSyncDates() {
    if (bloc_) bloc_->add(RefreshSyncDates{});
}

// Leaves the orders out: their figures depend on the chosen shop, and this method sends none.
void DashboardPage::refreshOfflineSyncCounts() {
    if (!bloc_) return;
    bloc_->add(GetProductSyncCounts{});
    bloc_->add(GetCustomerSyncCounts{});
}

// Opens the menu once; further clicks on the heading are ignored until closeShopMenu resets
// menuOpen_.
void DashboardPage::showSelectShopDialog() {
    if (menuOpen_ || !bloc_) return;
    menuOpen_ = true;
    heading_->setIcon(AppIcon(QStringLiteral("chevron_down.svg"), 16, 16).icon().pixmap(16, 16).transformed(QTransform().rotate(180)));
    backdrop_ = new Backdrop(this, [this] { closeShopMenu(std::nullopt); });
    backdrop_->show();
    // The backdrop is raised first and the menu after it, so the menu ends up on top. In the
    // reverse order the backdrop would take the presses meant for the entries.
    backdrop_->raise();
    auto* menu = new QFrame(this);
    menu->setObjectName(QStringLiteral("shopMenu"));
    menu->setStyleSheet(QStringLiteral("#shopMenu{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    menu->setGeometry(288, 96, 320, 224);
    auto* outer = new QVBoxLayout(menu);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(menu);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QList<ShopEntity> shops = bloc_->state().shops;
    // Runs one step past the number of shops because entry 0 stands for all of them. Two shops
    // give entries 0, 1 and 2, and entry 2 shows shops[1].
    for (int i = 0; i <= shops.size(); ++i) {
        auto* entry = new QToolButton(list);
        entry->setObjectName(QStringLiteral("shopEntry_%1").arg(i));
        entry->setText(i == 0 ? tovix::tr(QStringLiteral("REPORT_ALL_SHOPS")) : shops[i - 1].name.value_or(QString()));
        entry->setFixedSize(296, 40);
        entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        entry->setLayoutDirection(Qt::RightToLeft);
        entry->setAutoRaise(true);
        entry->setCheckable(true);
        entry->setChecked(i == selectedShop_);
        if (i == selectedShop_) entry->setIcon(AppIcons::checkMark().icon());
        // The index is captured by value, so each entry reports its own number after the loop has
        // ended.
        connect(entry, &QToolButton::clicked, this, [this, i] { closeShopMenu(i); });
        rows->addWidget(entry);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    menu->show();
    menu->raise();
    menu_ = menu;
}

// An absent choice means a press beside the menu and keeps the earlier selection. Clearing
// menuOpen_ makes a second call do nothing, so one opening leads to one reload.
void DashboardPage::closeShopMenu(std::optional<int> chosen) {
    if (!menuOpen_) return;
    if (chosen) selectedShop_ = *chosen;
    menuOpen_ = false;
    heading_->setIcon(AppIcon(QStringLiteral("chevron_down.svg"), 16, 16).icon());
    // This can run inside the click of an entry that belongs to the menu, so the widgets are
    // deleted later; deleting them here would destroy the button while it is still emitting. The
    // pointers are cleared at once, and shopEntry finds nothing from then on.
    if (menu_) menu_->deleteLater();
    if (backdrop_) backdrop_->deleteLater();
    menu_ = nullptr;
    backdrop_ = nullptr;
    if (!bloc_) return;
    // Every close, by a choice or beside the menu, reloads the orders of the selected shop.
    const auto& shops = bloc_->state().shops;
    std::optional<QString> shopId;
    // Turns the menu index back into a list index: entry 2 is shops[1]. Entry 0 leaves the id
    // absent, which requests all shops, and so does an index beyond the present list: with 3
    // selected and only 2 shops left, the bound fails.
    if (selectedShop_ > 0 && selectedShop_ <= shops.size()) shopId = shops[selectedShop_ - 1].id;
    bloc_->add(GetOrders{shopId});
}

// Turns a tapped row into a link by comparing the card's address with the page's own cards. Any
// other card, or a page without a navigate function, leads nowhere.
void DashboardPage::onRowTapped(StatsCard* card, OfflineSyncHeading heading) {
    if (!services_.navigate || !bloc_) return;
    DashboardLink link;
    if (card == transactions_) {
        if (heading != OfflineSyncHeading::failed) return;
        link.target = DashboardLink::Target::allSales;
        link.userShopId = bloc_->state().user.currentShopId.value_or(QString());
        link.tab = 5;
    } else if (card == products_) {
        using S = OutboundSyncGroup;
        link.target = DashboardLink::Target::catalog;
        switch (heading) {
        case OfflineSyncHeading::offline:
            // The first row counts everything created offline, whatever became of it, so its link
            // carries all the groups that the other three rows open one at a time.
            link.catalogStatuses = {S::synced, S::notSynced, S::syncError};
            break;
        case OfflineSyncHeading::synced:
            link.catalogStatuses = {S::synced};
            break;
        case OfflineSyncHeading::inProgress:
            link.catalogStatuses = {S::notSynced};
            break;
        case OfflineSyncHeading::failed:
            link.catalogStatuses = {S::syncError};
            break;
        }
    } else if (card == customers_) {
        // Checked here as well as through setTappable, so a tap cannot open the list without the
        // permission. The row itself makes no difference: all four lead to the same list.
        if (!clientsAllowed_) return;
        link.target = DashboardLink::Target::customersList;
    } else {
        return;
    }
    services_.navigate(link);
}

// Can be repeated at will, as it only copies the state into the widgets. The cards are filled
// behind the loader too, so they are up to date when it gives way.
void DashboardPage::render(const DashboardState& state) {
    const bool loading = state.getProductsStatus == SubmissionStatus::inProgress;
    stack_->setCurrentWidget(loading ? loader_ : static_cast<QWidget*>(content_));
    loaderNote_->setWait(loading ? tovix::tr(QStringLiteral("DASHBOARD_WAIT_FIGURES")) : QString());

    const double ordersFraction = state.offlineOrders == 0 ? 1.0 : double(state.successOrders) / state.offlineOrders;
    // With no offline orders nothing is outstanding, so the bar is full, which also avoids
    // dividing by zero. The cast cuts off the fraction: 199 of 200 is 99.5 and shows as 99 %, so
    // an almost finished sync does not read as complete.
    const int ordersPercent = state.offlineOrders == 0 ? 100 : int(double(state.successOrders) / state.offlineOrders * 100);
    transactions_->setBar(ordersFraction, pieces(ordersPercent, true));
    transactions_->row(OfflineSyncHeading::offline)->setCount(state.offlineOrders, false);
    transactions_->row(OfflineSyncHeading::synced)->setCount(state.successOrders, false);
    transactions_->row(OfflineSyncHeading::inProgress)->setCount(state.processOrders, false);
    transactions_->row(OfflineSyncHeading::failed)->setCount(state.failedOrders, state.failedOrders >= 1);
    transactions_->setLastSync(ordersSyncedAt(state));

    const auto fillOffline = [](StatsCard* card, int offline, int synced, int process, int failed, const QString& lastSync) {
        const int percent = syncedPercent(synced, offline);
        // The bar is set from the whole percent, so it agrees with its label; the transactions bar
        // uses the exact fraction instead.
        card->setBar(percent / 100.0, pieces(percent, false));
        card->row(OfflineSyncHeading::offline)->setCount(offline, false);
        card->row(OfflineSyncHeading::synced)->setCount(synced, false);
        card->row(OfflineSyncHeading::inProgress)->setCount(process, false);
        card->row(OfflineSyncHeading::failed)->setCount(failed, failed > 0);
        card->setLastSync(lastSync);
    };
    const QString fullPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    fillOffline(products_, state.offlineProducts, state.successProducts, state.processProducts, state.failedProducts,
                syncedAt(state, sync_resources::productsDelta, fullPattern));
    fillOffline(customers_, state.offlineCustomers, state.successCustomers, state.processCustomers, state.failedCustomers,
                syncedAt(state, sync_resources::customersDelta, fullPattern));

    // Ten matches the number of checks in DashboardDbClient::getSettings. A count of 4 gives 0.4
    // and "40 %"; the bounds hold the bar between 0 and 1 for any other count.
    const double progress = std::min(1.0, std::max(0, state.settingsCount) / 10.0);
    settings_->setBar(progress, pieces(int(progress * 100), true));
    settings_->setLastSync(syncedAt(state, sync_resources::productSettings));

    namespace r = sync_resources;
    // Both the bootstrap and the delta cursor are examined, so trouble in the full download is
    // shown even when the delta runs are going well. The products and customers cards take their
    // date from the delta cursor alone.
    transactions_->setWarning(syncWarningOf(state.syncCursors, {r::ordersBootstrap, r::ordersDelta}));
    products_->setWarning(syncWarningOf(state.syncCursors, {r::productsBootstrap, r::productsDelta}));
    customers_->setWarning(syncWarningOf(state.syncCursors, {r::customersBootstrap, r::customersDelta}));
    settings_->setWarning(syncWarningOf(state.syncCursors, {r::productSettings}));
}

}  // namespace tovix::dashboard
