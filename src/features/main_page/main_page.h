#pragma once

#include "core/bloc/owned.h"

// The shell around every page after sign-in: the side navigation, the routed content, the
// key forwarding, the overlay layer, the online check, the closed-shift handling and the profile
// flow with its sign-out.

#include "features/main_page/profile_sheet.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "shared/domain/entities/closed_history_data.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace tovix {
class ConfirmationSource;
class LocalStorage;
class Subscription;
}  // namespace tovix

namespace tovix::main_page {

class MainBloc;
class MainRepository;
struct MainState;

// Keys put on the process-wide key stream by the shell, and the overlay layer any page may fill.
class ShellStreams : public QObject {
    Q_OBJECT
public:
    static ShellStreams& instance();
    // Shows `part` above the shell (the shell takes it); null removes the layer.
    void showLayer(QWidget* part) { Q_EMIT layer(part); }

Q_SIGNALS:
    void key(int key, Qt::KeyboardModifiers modifiers);
    void layer(QWidget* part);
};

// A sale or return that a later start completed from the record of its fiscal call, without the
// fiscal service's answer: the service may have issued its receipt, so it is not sold again.
struct InterruptedSale {
    QString orderId;
    QString orderNumber;
    double total = 0;
    bool isReturn = false;
};

class MainPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<MainRepository> repository;
        std::shared_ptr<LocalStorage> storage;
        // The session's websocket as a confirmation source; the page does not own it.
        ConfirmationSource* confirmations = nullptr;
        // Settles the payments left in flight; answers the sales and returns it completed without
        // their fiscal answer, which the page names to the cashier.
        std::function<QCoro::Task<QList<InterruptedSale>>()> reconcilePayments;
        // Prints the receipt of a stored order; false when the printer did not take it.
        std::function<QCoro::Task<bool>(QString orderId)> printReceipt;
        // Connectivity: the current value, its changes, and the debug switch of test servers.
        std::function<bool()> isOnline;
        std::function<Subscription(std::function<void(bool)>)> onConnectivity;
        std::function<void(bool)> setDebugNetworkEnabled;
        std::function<bool()> isDebugNetworkEnabled;
        // Whether the retail service can be reached and answers (now, then on every change).
        std::function<Subscription(std::function<void(bool)>)> watchService;
        // Whether the outbound queue holds work to send (now, then on every change).
        std::function<Subscription(std::function<void(bool)>)> watchQueueSending;
        // The sync progress of the dashboard's figures.
        std::function<Subscription(std::function<void(const SyncCounts&)>)> onSyncCounts;
        // Closed shifts (the outbound gateway).
        std::function<Subscription(std::function<void(const ClosedHistoryData&)>)> onClosedShift;
        std::function<QCoro::Task<std::optional<ClosedHistoryData>>()> refusedClosedShift;
        std::function<QCoro::Task<void>(QString cashboxId, QString newHistoryId, QString oldHistoryId)> changeHistoryIds;
        std::function<void()> notifyCashboxHistoryChanged;
        std::function<bool()> sessionActive;
        // The open-cashbox page of the closed-shift dialog.
        std::function<QWidget*(open_cashbox::OpenCashboxPage::Arguments)> openCashboxPage;
        // Sign-out.
        std::function<QCoro::Task<OutboundExitSummary>()> exitSummary;
        // The summary again on every change of the queue, while the warning is shown.
        std::function<Subscription(std::function<void(const OutboundExitSummary&)>)> watchExitSummary;
        // Sends the queue at once, for a cashier who waits before signing out.
        std::function<void()> sendNow;
        // The unpaid drafts a sign-out deletes, each as "number (total)".
        std::function<QCoro::Task<QStringList>()> draftsThatGo;
        // The goods-receipt drafts with lines a sign-out deletes, by their names.
        std::function<QCoro::Task<QStringList>()> receiptDraftsThatGo;
        // The quick sale's open cheques with lines that a shop change drops, by number and total.
        std::function<QStringList()> chequesAShopChangeDrops;
        // Ends the session; unsent work stays queued for the company's next sign-in.
        std::function<QCoro::Task<void>()> endSession;
        std::function<void(const QString& event, const QString& subEvent)> sendEvent;
        // Navigation inside the shell, and the router's current path.
        std::function<void(const QString& location, std::any argument)> go;
        std::function<QString()> currentPath;
        // Every location the router shows, whatever started the navigation.
        std::function<Subscription(std::function<void(const QString&)>)> watchLocation;
        // The footer's update button (may be empty).
        std::function<QWidget*(QWidget* parent, bool expanded)> updateButton;
        // The route argument of a page (the sale pages' and the sales history's); may be empty.
        std::function<std::any(AppPagesEnum page, const MainState& state, bool shopHasWebKassa, bool getUserFromApi)> routeArgument;
        QString appVersion;
        // Asks for the sources and runs the diagnostic export; may be empty.
        DiagnosticLogDownload downloadLogs;
        QString supportPhone;
        QString telegramUrl;
        QString whatsappUrl;
        std::function<QCoro::Task<std::pair<QString, bool>>()> copyDatabases;
        // The pause of a reload through "/emptyPage".
        std::chrono::milliseconds reloadPause{100};
        std::chrono::milliseconds onlineCheckInterval{5000};
    };

    MainPage(QWidget* content, Services services, QWidget* parent = nullptr);
    ~MainPage() override;

    // The shell holding `inside`, or null.
    static MainPage* of(QWidget* inside);

    MainBloc* bloc() const { return bloc_.get(); }
    SideNavigationBar* navigation() const { return navigation_; }
    QWidget* content() const { return content_; }
    AppPagesEnum currentPage() const { return currentPage_; }
    const std::optional<QString>& currentRoute() const { return currentRoute_; }
    QWidget* profileButton() const { return profileButton_; }
    QWidget* internetSwitch() const { return internetSwitch_; }
    ProgressBar* progressBar() const { return progressBar_; }
    bool isOfflineDialogOpen() const { return offlineDialogOpen_; }
    bool isClosedShiftDialogShown() const { return closedShiftDialogShown_; }
    static bool menuExpanded();
    // A page that rules its own focus: the shell leaves the keys where they are when it shows it.
    static void leaveFocusToPage(QWidget* page);

    // A controller created on first use and closed with the shell.
    QObject* provided(const QString& name, const std::function<QObject*()>& create);

    QCoro::Task<void> changePage(AppPagesEnum page, bool afterShopChange = false, bool replaceSame = false);
    void checkOnline();
    bool internetRequired() const;
    void checkRefusedClosedShiftOnArrival();
    // Marks the page of `location` in the menu; a location that is no page of the menu keeps the mark.
    void followLocation(const QString& location);
    QCoro::Task<bool> offerClosedShiftTransfer();
    QCoro::Task<bool> showClosedShiftDialog(ClosedHistoryData data);
    QCoro::Task<void> reconnectToShift(QString cashboxId, QString oldCashboxHistoryId, QString newCashboxHistoryId);
    QCoro::Task<void> onTapProfile();
    // Names each sale or return completed without its fiscal answer, one notice after another,
    // each offering its receipt.
    QCoro::Task<void> tellInterruptedSales(QList<InterruptedSale> sales);
    // Signs out as the profile sheet's sign-out does: unsent work is shown and confirmed first
    // unless `force`.
    QCoro::Task<void> leave(bool force = false);
    QCoro::Task<void> signOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const MainState& state);
    void react(const MainState& state);
    void rebuildFooter();
    void beOnline();
    void toggleExpanded();
    void queueKeysFor(QWidget* page);
    void giveThePageTheKeys(QPointer<QWidget> page);
    bool keysHeldElsewhere(QWidget* page) const;

    Services services_;
    bloc::Owned<MainBloc> bloc_;
    QWidget* content_ = nullptr;
    SideNavigationBar* navigation_ = nullptr;
    QWidget* layer_ = nullptr;
    QPointer<QWidget> profileButton_;
    QPointer<QWidget> internetSwitch_;
    QPointer<ProgressBar> progressBar_;
    std::unique_ptr<Subscription> stateSubscription_;
    std::vector<Subscription> subscriptions_;
    QTimer* onlineTimer_ = nullptr;
    AppPagesEnum currentPage_ = AppPagesEnum::dashboardPage;
    std::optional<QString> currentRoute_;
    bool offlineDialogOpen_ = false;
    bool closedShiftDialogShown_ = false;
    bool reconnected_ = false;
    bool internetSwitchAllowed_ = false;
    bool online_ = true;
    SyncCounts counts_;
    QString footerKey_;
    std::map<QString, QPointer<QObject>> provided_;
    // The page shown while a dialog held the keys: it gets them once the dialog is gone.
    QPointer<QWidget> pageOwedTheKeys_;
};

}  // namespace tovix::main_page
