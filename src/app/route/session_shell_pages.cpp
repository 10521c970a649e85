/*
 * Builds the pages around a session: the two sign-in steps, the sign-out page, the cashbox opening
 * page and the main shell. The install function at the end registers the builders, and each reads
 * the container when it runs. Sign-in pages need ready(), the cashbox page and the shell need
 * sessionReady(), and without it they return null. The shell builder does most of the work: it
 * wraps each service in a callback for MainPage, and an absent optional service leaves its
 * callbacks unset.
 */
#include "app/route/session_shell_pages.h"

#include "app/tovix_diagnostic_export.h"
#include "features/payment/domain/payment_repositories.h"

#include "app/di/injection.h"
#include "app/route/app_router.h"
#include "app/route/debt_pages.h"
#include "app/route/shell_controllers.h"
#include "app/session/local_data_wiper.h"
#include "app/session/unpaid_work_names.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/http/http_client.h"
#include "core/services/analytics_service.h"
#include "core/services/device_info_service.h"
#include "core/services/session_scope_controller.h"
#include "features/auth/auth_pages.h"
#include "features/auth/auth_repositories.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "app/route/arguments/new_sale_page_argument.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/services/connectivity_service.h"
#include "app/di/network_adapters.h"
#include "core/network/interceptors/service_health.h"
#include "core/services/logging/log.h"
#include "core/services/session_events.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "shared/presentation/print/print_receipt_cubit.h"
#include "database/app_db.h"
#include "app/outbound_sync_gateway.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/dashboard/dashboard_bloc.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/main_page/main_repository.h"
#include "features/main_page/profile_sheet.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/shared/confirmation_waiter.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/users/users_api_client.h"
#include "features/app_update/app_update.h"
#include "features/app_update/legacy_version_check.h"
#include "features/desktop_update/desktop_update_setup.h"

#include <QMap>
#include <QPointer>
#include <QTimer>

namespace tovix::app {

namespace {

// The HTTP client is looked up by name, so a client registered under another name does not satisfy
// this check.
bool ready() {
    auto& c = getIt();
    return c.isRegistered<LocalStorage>() && c.isRegistered<net::ApiUrls>() &&
           c.isRegistered<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));
}

// Fetches without a check, so callers test ready() first.
std::shared_ptr<net::HttpClient> publicHttp() {
    return getIt().get<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));
}

// First sign-in step. When the page finishes, its callback pushes the password route with a map of
// texts, and authPasswordPage refuses that map unless it holds the three keys it reads.
QWidget* authDomainPage(AppRouter& router, const std::any&) {
    if (!ready()) return nullptr;
    auto repository = std::make_shared<auth::AuthDomainRepositoryImpl>(publicHttp(), getIt().get<net::ApiUrls>());
    QPointer<AppRouter> navigator(&router);
    auto* page = new auth::AuthDomainPage(repository, getIt().get<LocalStorage>(), [navigator](const QMap<QString, QString>& arguments) {
        if (navigator) navigator->push(routes::authPassword, arguments);
    });
    app_update::attachSignInUpdatePrompt(page, app_update::runningAppUpdateBloc(), app_update::systemUpdateDialogServices());
    return page;
}

// Second sign-in step. It returns null unless `extra` holds exactly a QMap of QString to QString,
// which is the type authDomainPage pushes; another map type fails the cast even with the same
// content.
QWidget* authPasswordPage(AppRouter&, const std::any& extra) {
    if (!ready()) return nullptr;
    const auto* texts = std::any_cast<QMap<QString, QString>>(&extra);
    if (!texts) return nullptr;
    // QMap::value would quietly give an empty text for an absent key, so presence is checked
    // before the page is built. A map with "companyId" and "companyName" but no "subdomen" ends
    // here. Only presence counts: an empty value passes.
    for (const char* key : {"companyId", "companyName", "subdomen"}) {
        if (!texts->contains(QLatin1String(key))) return nullptr;
    }
    auto& c = getIt();
    auto storage = c.get<LocalStorage>();
    auth_password::AuthPasswordPage::Services services;
    services.repository = std::make_shared<auth::AuthPasswordRepositoryImpl>(publicHttp(), c.get<net::ApiUrls>());
    services.storage = storage;
    if (c.isRegistered<SecureStorageService>()) services.deviceGuid = c.get<SecureStorageService>()->deviceGuid();
    services.deviceName = storage->computerName();
    services.forgetStoredUser = forgetStoredUserStep(c);
    // The shared pointer is captured, so the controller lives as long as the page's callback does.
    if (c.isRegistered<SessionScopeController>()) {
        std::shared_ptr<SessionScopeController> session = c.get<SessionScopeController>();
        services.beginSession = [session] { return session->begin(); };
    }
    if (c.isRegistered<AnalyticsService>()) {
        std::shared_ptr<AnalyticsService> analytics = c.get<AnalyticsService>();
        services.sendEvent = [analytics](const QString& event) { analytics->sendEvent(event); };
        // User id and company name are read from storage when the callback runs, not while the
        // page is being built, so values stored during the sign-in are the ones sent.
        services.setAnalyticsProfile = [analytics, storage] { analytics->setProfile(storage->userId(), storage->companyName()); };
    }
    return new auth_password::AuthPasswordPage({texts->value(QStringLiteral("companyId")), texts->value(QStringLiteral("companyName")),
                                                texts->value(QStringLiteral("subdomen"))},
                                               std::move(services));
}

// Turns "not registered" into a null pointer, so the builders below can test the result and skip
// the matching callbacks. Only unnamed registrations are found; the public HTTP client needs its
// name.
template <class T>
std::shared_ptr<T> optional(di::Container& c) {
    return c.isRegistered<T>() ? c.get<T>() : nullptr;
}

// Widens ready() with the API clients and the user and shop tables. The cashbox page and the main
// shell test it before they create anything.
bool sessionReady() {
    auto& c = getIt();
    return ready() && c.isRegistered<api::cashbox::CashboxApiClient>() && c.isRegistered<api::users::UsersApiClient>() &&
           c.isRegistered<UserDao>() && c.isRegistered<ShopDao>();
}

// Call it only after sessionReady(), which covers the cashbox client. The EPOS client and the
// cashbox table may be null here.
std::shared_ptr<open_cashbox::OpenCashboxRepository> openCashboxRepository() {
    auto& c = getIt();
    return std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(c.get<api::cashbox::CashboxApiClient>(), optional<net::EposCashboxApiClient>(c),
                                                                     optional<CashboxDao>(c), net::eposAccessToken());
}

// The same storage object goes to the database client and to the repository, so both work on the
// same settings.
std::shared_ptr<main_page::MainRepository> mainRepository() {
    auto& c = getIt();
    auto storage = c.get<LocalStorage>();
    main_page::MainDbClient::Daos daos{c.get<ShopDao>(), c.get<CompanyDao>(), c.get<UserDao>(), c.get<UserPermissionsDao>(),
                                       c.get<CompanyCurrencyDao>()};
    return std::make_shared<main_page::MainRepositoryImpl>(std::make_shared<main_page::MainDbClient>(daos, storage), storage,
                                                           c.get<api::users::UsersApiClient>(), c.get<api::cashbox::CashboxApiClient>());
}

}  // namespace

// Stands outside the unnamed namespace because the sale page uses it too, as its
// createOpenCashboxPage hook. Callers must expect null when the session's services are not
// registered.
QWidget* openCashboxPage(open_cashbox::OpenCashboxPage::Arguments arguments) {
    auto& c = getIt();
    if (!sessionReady()) return nullptr;
    auto storage = c.get<LocalStorage>();
    auto socket = optional<net::WebSocketService>(c);
    auto connectivity = optional<ConnectivityService>(c);
    open_cashbox::OpenCashboxPage::Services pageServices;
    pageServices.repository = openCashboxRepository();
    pageServices.storage = storage;
    // Needed by the page's constructor, so it is created first without a parent and given to the
    // page afterwards; from then on the page deletes it. A return added between these two steps
    // would leak it.
    auto* source = new WebSocketConfirmationSource(socket);
    pageServices.confirmations = source;
    pageServices.deviceName = storage->computerName();
    if (connectivity) {
        pageServices.onConnectivity = [connectivity](std::function<void(bool)> fn) { return connectivity->onChange(std::move(fn)); };
    }
    pageServices.watchService = app::serviceReachabilityWatch(connectivity, optional<net::ServiceHealth>(c));
    auto* page = new open_cashbox::OpenCashboxPage(std::move(arguments), std::move(pageServices));
    source->setParent(page);
    return page;
}

namespace {

// Shell builder for the signed-in part of the application. `navigator` is the widget passed on to
// MainPage, while `navigatorOf` below is the guarded pointer to the router, so the two must not be
// confused.
QWidget* mainPage(AppRouter& router, QWidget* navigator) {
    if (!sessionReady()) return nullptr;
    auto& c = getIt();
    auto storage = c.get<LocalStorage>();
    auto socket = optional<net::WebSocketService>(c);
    auto connectivity = optional<ConnectivityService>(c);
    auto session = optional<SessionScopeController>(c);
    auto analytics = optional<AnalyticsService>(c);
    auto events = optional<SessionEvents>(c);
    QPointer<AppRouter> navigatorOf(&router);

    main_page::MainPage::Services services;
    services.repository = mainRepository();
    services.downloadLogs = diagnosticLogDownload();
    services.storage = storage;
    // Has no parent until the page exists; setParent near the end of this function hands it over.
    auto* confirmations = new WebSocketConfirmationSource(socket);
    services.confirmations = confirmations;
    if (connectivity) {
        services.isOnline = [connectivity] { return connectivity->isOnline(); };
        services.onConnectivity = [connectivity](std::function<void(bool)> fn) { return connectivity->onChange(std::move(fn)); };
        services.setDebugNetworkEnabled = [connectivity](bool on) { connectivity->setDebugNetworkEnabled(on); };
        services.isDebugNetworkEnabled = [connectivity] { return connectivity->isDebugNetworkEnabled(); };
    }
    services.watchService = app::serviceReachabilityWatch(connectivity, optional<net::ServiceHealth>(c));
    if (auto gateway = optional<OutboundSyncGateway>(c)) {
        services.watchQueueSending = [gateway](std::function<void(bool)> fn) { return gateway->watchSending(std::move(fn)); };
    }
    if (events) services.notifyCashboxHistoryChanged = [events] { events->notifyCashboxHistoryChanged(); };
    if (session) {
        services.sessionActive = [session] { return session->state() == SessionState::active; };
        // Unsent work stays queued for the company's next sign-in: a sale paid and fiscalised here
        // is never thrown away by a sign-out.
        services.endSession = [session]() -> QCoro::Task<void> {
            // The generation is read when the sign-out runs, so the request names the session
            // current at that moment and not the one in which the page was built.
            auto ending = session->end(session->generation(), true);
            co_await std::move(ending);
        };
    }
    if (analytics) {
        services.sendEvent = [analytics](const QString& event, const QString& sub) {
            // An empty `sub` becomes nullopt, so the event goes out without a second value instead
            // of with a blank one.
            analytics->sendEvent(event, sub.isEmpty() ? std::nullopt : std::optional<QString>(sub));
        };
    }
    services.go = [navigatorOf](const QString& location, std::any argument) {
        if (navigatorOf) navigatorOf->go(location, std::move(argument));
    };
    // Once the router is destroyed the path is an empty string, which callers have to accept as
    // "no location".
    services.currentPath = [navigatorOf] { return navigatorOf ? navigatorOf->location() : QString(); };
    services.watchLocation = [navigatorOf](std::function<void(const QString&)> fn) {
        if (!navigatorOf) return Subscription();
        // The router is both sender and context, so the connection ends with it. The handle is
        // captured by value, and disconnecting it removes just this listener while others on the
        // same signal stay.
        const auto connection = QObject::connect(navigatorOf, &AppRouter::locationChanged, navigatorOf, std::move(fn));
        return Subscription([connection] { QObject::disconnect(connection); });
    };
    // Chooses the argument type by page, and it must be exactly the type that the page's builder
    // casts to: the sale builder rejects everything but NewSalePageArgument. For grocerySale the
    // sale argument is the same except that isGrocerySale is true. Pages not named here get an
    // empty value.
    services.routeArgument = [](main_page::AppPagesEnum page, const main_page::MainState& state, bool webKassa, bool fromServer) -> std::any {
        using P = main_page::AppPagesEnum;
        if (page == P::allSales) {
            AllSalesPageArgument argument;
            argument.userShopId = state.user.currentShopId.value_or(QString());
            return argument;
        }
        if (page == P::newSale || page == P::grocerySale) {
            NewSalePageArgument argument;
            argument.financeEnabled = state.company.financesEnabled;
            argument.shopHasWebKassa = webKassa;
            argument.getUserFromApi = fromServer;
            argument.isGrocerySale = page == P::grocerySale;
            return argument;
        }
        return {};
    };
    services.openCashboxPage = &openCashboxPage;
    // Sales and returns whose receipt went to the fiscal service before the till stopped, leftover
    // payment-service payments, and debt payments whose answer was lost (or whose till stopped),
    // are settled once each time the main page is made.
    std::shared_ptr<payment::TovixPayRepository> tovixPay;
    if (c.isRegistered<payment::TovixPayRepository>()) tovixPay = c.get<payment::TovixPayRepository>();
    std::shared_ptr<payment::MakePaymentRepository> payments;
    if (c.isRegistered<payment::MakePaymentRepository>()) payments = c.get<payment::MakePaymentRepository>();
    std::shared_ptr<clients_debt::ClientDebtRepository> debts = clientDebtRepositoryOf(c);
    // One of the three is enough to set the callback; each step inside tests its own service
    // again.
    if (tovixPay || debts || payments) {
        // Runs the steps one after another, each awaited before the next starts: interrupted
        // payments, then debt payments, then the payment service. The returned list comes from the
        // first step alone and is empty when there is no payment repository.
        services.reconcilePayments = [tovixPay, debts, payments]() -> QCoro::Task<QList<main_page::InterruptedSale>> {
            QList<main_page::InterruptedSale> withoutAnswer;
            if (payments) {
                // A failure in this step is logged and swallowed here so that the debt and
                // payment-service steps still run.
                try {
                    auto completing = payments->completeInterruptedPayments();
                    for (const auto& done : co_await std::move(completing)) {
                        // Only payments completed without a fiscal answer are reported. If three
                        // were completed and one has fiscalAnswerMissing set, the page receives a
                        // list of one.
                        if (done.fiscalAnswerMissing) withoutAnswer.push_back({done.orderId, done.orderNumber, done.total, done.isReturn});
                    }
                } catch (...) {
                    Log::e(QStringLiteral("main page: the interrupted payments could not be read"), LogError(std::current_exception()));
                }
            }
            if (debts) {
                // A local of the coroutine, so it lives in the frame until settleAll has finished.
                clients_debt::PendingDebtPayments writes(debts);
                auto checking = writes.settleAll();
                co_await std::move(checking);
            }
            if (tovixPay) {
                auto settling = tovixPay->reconcile();
                co_await std::move(settling);
            }
            co_return QList<main_page::InterruptedSale>(withoutAnswer);
        };
    }
    auto guard = optional<PrintJobGuard>(c);
    auto printers = optional<PrinterServiceResolver>(c);
    auto printerSettings = optional<printing::PrinterSettingsRepository>(c);
    if (guard && printers && printerSettings) {
        // Through the guard as every receipt: a receipt already printing is not sent again.
        services.printReceipt = [guard, printers, printerSettings](QString orderId) -> QCoro::Task<bool> {
            try {
                auto printing = PrintReceiptCubit::printGuarded(guard, printers, printerSettings, orderId, nullptr);
                const std::optional<bool> printed = co_await std::move(printing);
                // A result without a value counts as success; only an explicit false or an
                // exception makes the callback answer false.
                co_return printed.value_or(true);
            } catch (...) {
                Log::e(QStringLiteral("main page: the receipt could not be printed"), LogError(std::current_exception()));
            }
            co_return false;
        };
    }
    // The sync progress follows the dashboard's figures of the shared controllers.
    if (c.isRegistered<ShellControllers>()) {
        std::shared_ptr<ShellControllers> controllers = c.get<ShellControllers>();
        // Gives the listener the current figures at once, then asks the controller for fresh ones
        // and passes on every later state. Without a dashboard controller the listener is never
        // called and the subscription is empty.
        services.onSyncCounts = [controllers](std::function<void(const main_page::SyncCounts&)> fn) -> Subscription {
            dashboard::DashboardBloc* bloc = controllers->dashboardBloc();
            if (!bloc) return {};
            // The transactions of every shop as the queue has them, whichever shop the dashboard
            // shows; the controller reads them again on every change of the queue.
            auto countsOf = [](const dashboard::DashboardState& s) {
                const dashboard::SplitFigures orders = dashboard::figuresOf(s.allShopsOrders);
                // The fields are filled by position, so this list must keep the order in which
                // SyncCounts declares them.
                main_page::SyncCounts counts{orders.success, orders.offline, s.dbProductsCount, s.apiProductsCount,
                                             s.dbCustomersCount, s.apiCustomersCount, s.settingsCount};
                // Failing resources are counted once each, however often they failed, while
                // skipped records are summed. Cursors with failures 0, 2 and 1 and skipped records
                // 4, 0 and 3 add 2 to failingResources and 7 to skippedRecords.
                for (const auto& cursor : s.syncCursors) {
                    if (cursor.consecutiveFailures > 0) ++counts.failingResources;
                    counts.skippedRecords += cursor.lastSkippedRecords;
                }
                return counts;
            };
            fn(countsOf(bloc->state()));
            bloc->add(dashboard::GetAllShopsOrders{});
            bloc->add(dashboard::RefreshSyncDates{});
            // The inner subscription is kept alive by the cancel step of the one returned, and
            // cancelling the outer one stops the controller's listener.
            auto listening = std::make_shared<Subscription>(bloc->listen([fn, countsOf](const dashboard::DashboardState& s) { fn(countsOf(s)); }));
            return Subscription([listening] { listening->cancel(); });
        };
    }
    // Closed shifts, the refused sales of a closed shift and the unsent-work summary of sign-out
    // come from the outbound gateway, when the session built one.
    if (auto gateway = optional<OutboundSyncGateway>(c)) {
        services.onClosedShift = [gateway](std::function<void(const ClosedHistoryData&)> fn) { return gateway->closedShifts(std::move(fn)); };
        services.refusedClosedShift = [gateway] { return gateway->refusedClosedShift(); };
        // The page passes plain strings, the gateway wants an optional old id, so an empty one is
        // turned into nullopt here.
        services.changeHistoryIds = [gateway](QString cashboxId, QString newHistoryId, QString oldHistoryId) {
            return gateway->changeHistoryIds(std::move(cashboxId), std::move(newHistoryId),
                                             oldHistoryId.isEmpty() ? std::nullopt : std::optional<QString>(oldHistoryId));
        };
        // Two types share the name OutboundExitSummary, the gateway's and the main page's. This
        // copies one into the other by position, so a change to the field order of the page's type
        // has to be repeated here. Both the single read and the watch below go through it.
        auto forPage = [](const OutboundExitSummary& s) {
            return main_page::OutboundExitSummary{s.unsentItems, s.hasFailedOperations, s.legacyUncounted, s.failedItems};
        };
        services.exitSummary = [gateway, forPage]() -> QCoro::Task<main_page::OutboundExitSummary> {
            auto reading = gateway->exitSummary();
            const OutboundExitSummary summary = co_await std::move(reading);
            co_return forPage(summary);
        };
        services.watchExitSummary = [gateway, forPage](std::function<void(const main_page::OutboundExitSummary&)> fn) {
            // The page's listener is wrapped, so it receives the page's own type on every change;
            // the gateway's subscription is returned as it is.
            return gateway->watchExitSummary([fn, forPage](const OutboundExitSummary& s) { fn(forPage(s)); });
        };
        services.sendNow = [gateway] { gateway->sendNow(QStringLiteral("sign-out")); };
    }
    if (c.isRegistered<legacy::AppDB>()) {
        std::shared_ptr<legacy::AppDB> stores = c.get<legacy::AppDB>();
        // Names the unpaid work a clear would delete: the drafts from the database together with
        // the persisted grocery state. The captured pointer keeps the database object alive while
        // the listing is awaited, and the currency is read only after that.
        services.draftsThatGo = [stores, storage]() -> QCoro::Task<QStringList> {
            auto listing = stores->draftsAClearDeletes();
            const QList<legacy::UnpaidDraft> drafts = co_await std::move(listing);
            const QString currency = storage ? storage->retailCurrency() : QStringLiteral("UZS");
            co_return unpaidWorkNames(drafts, persistedGroceryState(), storage && storage->wholesale(), currency);
        };
        services.receiptDraftsThatGo = [stores]() -> QCoro::Task<QStringList> {
            auto listing = stores->receiptDraftsAClearDeletes();
            const QList<legacy::ReceiptDraft> drafts = co_await std::move(listing);
            co_return receiptDraftNames(drafts);
        };
    }
    // Passes an empty draft list, so only the persisted grocery state is named. It needs no
    // database, which is why it is set outside the check above and answers directly instead of
    // through a task.
    services.chequesAShopChangeDrops = [storage] {
        const QString currency = storage ? storage->retailCurrency() : QStringLiteral("UZS");
        return unpaidWorkNames({}, persistedGroceryState(), storage && storage->wholesale(), currency);
    };
    if (auto device = optional<DeviceInfoService>(c)) {
        services.appVersion = device->package().version + QLatin1Char('+') + device->package().buildNumber;
    }
    // The side menu's update button follows the running desktop updater.
    if (QPointer<desktop_update::DesktopUpdateCubit> updater = desktop_update::runningDesktopUpdater()) {
        services.updateButton = [updater](QWidget* parent, bool expanded) -> QWidget* {
            // The updater can be destroyed after the page was built, so it is tested again each
            // time a button is asked for; null means no button.
            if (!updater) return nullptr;
            return new app_update::DesktopUpdateButton(std::make_shared<desktop_update::DesktopUpdaterView>(updater), expanded, parent);
        };
    } else if (QPointer<app_update::AppUpdateBloc> check = app_update::runningAppUpdateBloc()) {
        // Without the desktop updater, the legacy check's offer has the button.
        services.updateButton = [check](QWidget* parent, bool expanded) -> QWidget* {
            if (!check) return nullptr;
            return new app_update::LegacyUpdateButton(check, expanded, app_update::systemUpdateDialogServices(), parent);
        };
    }
    // `services` is moved away here, so callbacks must be set before this line. `confirmations`
    // stays usable as a plain pointer and gets its parent next.
    auto* page = new main_page::MainPage(navigator, std::move(services));
    confirmations->setParent(page);
    app_update::attachMainPageUpdatePrompt(page, app_update::runningAppUpdateBloc(), app_update::systemUpdateDialogServices());
    return page;
}

}  // namespace

// The builders registered here look up their services when they run, not at installation, so they
// follow whatever the container holds at that time.
void installSessionShellPages() {
    AppRouter::setPageBuilder(routes::authDomain, &authDomainPage);
    AppRouter::setPageBuilder(routes::authPassword, &authPasswordPage);
    AppRouter::setPageBuilder(routes::signingOut, [](AppRouter&, const std::any&) -> QWidget* {
        // The page says what the wipe does, which at a large shop's size takes seconds.
        main_page::SigningOutPage::StepWatch watch;
        // Unlike the other builders, this one makes its page even when the services are absent;
        // the page then simply has no steps to follow.
        if (ready() && getIt().isRegistered<LocalDataWiper>()) {
            std::shared_ptr<LocalDataWiper> wiper = getIt().get<LocalDataWiper>();
            watch = [wiper](std::function<void(const QString&)> fn) {
                // The wipe may already be under way when the page starts to watch, so the current
                // step is reported first; otherwise nothing would show until the next one. This
                // must come before `fn` is moved into watchStep.
                if (!wiper->currentStep().isEmpty()) fn(wiper->currentStep());
                return wiper->watchStep(std::move(fn));
            };
        }
        return new main_page::SigningOutPage(nullptr, std::move(watch));
    });
    AppRouter::setShellBuilder(&mainPage);
    installShellContentPages();
}

}  // namespace tovix::app
