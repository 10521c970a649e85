/*
 * Builds the sale screen for two routes out of the services the container holds when the route
 * opens. installSalePages gives the router one builder for both; saleRoutePage then fills a
 * services struct with callbacks and hands it to the new page. Most callbacks capture shared
 * pointers, so they keep the services found at build time, while the return, parked-order and
 * payment-service dialogs ask the container again on each call. An absent service the controller
 * needs becomes an error text on the page; other absent ones leave their hook unset or empty.
 */
#include "app/route/sale_pages.h"

#include "app/di/grocery_registrations.h"
#include "app/di/injection.h"
#include "app/di/product_editor_registrations.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "app/route/customer_pages.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "app/route/arguments/new_sale_page_argument.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "features/main_page/main_repository.h"
#include "features/new_sale/data/cashbox_shift_repository.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/services/analytics_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/logging/log.h"
#include "core/services/feature_flags.h"
#include "core/services/session_events.h"
#include "core/shared_ui/print/receipt_printing.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "features/dashboard/dashboard_bloc.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/pages/sale_page_dialogs.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/payment/data/make_payment_repositories.h"
#include "features/tovix_pay/presentation/fiscalization_warning_dialog.h"
#include "features/tovix_pay/presentation/tovix_pay_qr_view.h"
#include "core/services/remote_config/remote_config_service.h"
#include "features/sale/data/repositories/discount_limit_repository.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sale/domain/repositories/sale_repository.h"
#include "features/shared/confirmation_waiter.h"
#include "features/shared/gcc_workarounds.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "app/route/sale_pages_sync.h"
#include "app/route/session_shell_pages.h"
#include "shared/presentation/receipt/app_files.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "tovix_client/cashbox/cashbox_api_client.h"

#include <QApplication>
#include <QPointer>

namespace tovix::app {

namespace {

using di::Container;

// Adds the name to `missing` and goes on instead of stopping, so one pass over several services
// reports every gap together. The lookup goes by the type T; `name` is just the label shown in the
// message or log.
template <class T>
std::shared_ptr<T> requiredOf(Container& c, QStringList& missing, const char* name) {
    if (c.isRegistered<T>()) return c.get<T>();
    missing << QString::fromLatin1(name);
    return nullptr;
}

// The parameters are taken by value because the coroutine can outlive the call that started it:
// its frame then owns the file service and the order id until the PDF is ready.
QCoro::Task<std::optional<QByteArray>> receiptOf(std::shared_ptr<AppFiles> files, int paperWidthMm, QString orderId) {
    auto making = files->orderReceipt(paperWidthMm, nullptr, orderId);
    auto pdf = co_await std::move(making);
    co_return pdf;
}

// The sale controller as the container builds it; `missing` names what the container lacks.
std::function<std::unique_ptr<sale::SaleBloc>(bool, bool)> blocFactory(Container& c, QStringList& missing) {
    // The returned pointers are dropped on purpose: these calls only collect names. The controller
    // itself is made later by createSaleBloc, which reads the container at that moment.
    requiredOf<sale::SaleRepository>(c, missing, "SaleRepository");
    requiredOf<sale::SaleLookupRepository>(c, missing, "SaleLookupRepository");
    requiredOf<sale::SaleReferenceRepository>(c, missing, "SaleReferenceRepository");
    requiredOf<sale::DiscountLimitRepositoryImpl>(c, missing, "DiscountLimitRepositoryImpl");
    requiredOf<payment::CompanyPaymentTypesRepository>(c, missing, "CompanyPaymentTypesRepository");
    requiredOf<api::cashbox::CashboxApiClient>(c, missing, "CashboxApiClient");
    requiredOf<LocalStorage>(c, missing, "LocalStorage");
    // Tests the whole list, so the caller must pass in an empty one; a name left from an earlier
    // check would also yield an empty factory.
    if (!missing.isEmpty()) return {};
    return [](bool financeEnabled, bool isGrocerySale) { return createSaleBloc(getIt(), financeEnabled, isGrocerySale); };
}

// The return search sheet: its answer as the sale panel takes it.
QCoro::Task<std::optional<new_sale::ReturnChoice>> openReturnSheet(QWidget* parent, std::optional<QString> shopId) {
    auto& c = getIt();
    // Without the repository the caller gets the same answer as when the sheet closes without a
    // choice, so it needs no separate case for it.
    if (!c.isRegistered<return_exchange::ReturnExchangeRepository>()) co_return std::nullopt;
    return_exchange::ReturnExchangePageInputs inputs;
    inputs.repository = c.get<return_exchange::ReturnExchangeRepository>();
    inputs.customers = optionalOf<CustomerSearchRepository>(c);
    inputs.shopId = std::move(shopId);
    // Without storage the sheet still opens, with the currency and company id left at the defaults
    // of the inputs struct.
    if (auto storage = optionalOf<LocalStorage>(c)) {
        inputs.currency = storage->retailCurrency();
        inputs.companyId = storage->companyId();
    }
    auto opening = return_exchange::ReturnExchangePage::open(parent, std::move(inputs));
    const auto answer = co_await std::move(opening);
    if (!answer) co_return std::nullopt;
    co_return new_sale::ReturnChoice{answer->order, answer->items};
}

// Opens the sheet of drafts and postponed orders and translates its result for the sale panel.
// Without the repository the outcome is a default one: nothing deleted, nothing taken over.
QCoro::Task<new_sale::ParkedOutcome> openParkedSheet(QWidget* parent, QString shopId, sale::PermissionMap permissions, QStringList openOrderIds) {
    auto& c = getIt();
    if (!c.isRegistered<draft_postpone::DraftPostponeRepository>()) co_return new_sale::ParkedOutcome{};
    draft_postpone::DraftPostponePageInputs inputs;
    inputs.repository = c.get<draft_postpone::DraftPostponeRepository>();
    inputs.customers = optionalOf<CustomerSearchRepository>(c);
    inputs.shopId = std::move(shopId);
    inputs.permissions = std::move(permissions);
    // The set folds repeated ids into one entry, so the caller may pass the same open order twice.
    inputs.openOrderIds = QSet<QString>(openOrderIds.begin(), openOrderIds.end());
    if (auto storage = optionalOf<LocalStorage>(c)) inputs.currency = storage->retailCurrency();
    auto opening = draft_postpone::DraftPostponePage::open(parent, std::move(inputs));
    const auto result = co_await std::move(opening);
    new_sale::ParkedOutcome out;
    // The two parts are copied independently, so one outcome can carry a deleted order id, an
    // order to take over, both or neither. The id is passed on only when `deleted` is set.
    if (result.deleted) out.deletedOrderId = result.deletedOrderId;
    if (result.takeOver) out.takeOver = new_sale::ParkedChoice{result.takeOver->order, result.takeOver->customer, result.takeOver->isPostpone};
    co_return out;
}

// The payment service's dialog for one order; a closed dialog pays nothing.
QCoro::Task<std::optional<payment::TovixPayResult>> openTovixPayInvoice(payment::TovixPayPaymentNeedsCollection need) {
    auto& c = getIt();
    tovix_pay::TovixPayQrViewArgs args;
    args.orderId = need.orderId;
    args.shopId = need.shopId;
    args.amount = need.amount;
    args.withOfd = need.withOfd;
    // Both are fetched without a check of their own because paymentPageFactory sets this hook only
    // when the first is registered, and makes no payment page without the second.
    args.repository = c.get<payment::TovixPayRepository>();
    args.onboarding = c.get<payment::TovixPayOnboardingRepository>();
    if (auto storage = optionalOf<LocalStorage>(c)) {
        const QString server = storage->serverType();
        // Every server type other than these three counts as QA. The comparison is case-sensitive:
        // "PROD" gives false, while "prod" or "TEST" gives true. Without storage the flag keeps
        // its default.
        args.qaEnvironment = server != QLatin1String("PROD") && server != QLatin1String("STAGING") && server != QLatin1String("DEV");
    }
    auto opening = tovix_pay::TovixPayQrView::open(QApplication::activeWindow(), std::move(args));
    const payment::TovixPayResult result = co_await std::move(opening);
    co_return result;
}

// Checks the needed services first, then returns a function that makes a new payment page per call
// from the same captured services and hooks. When one is absent it logs the names and returns an
// empty function, which the caller must be ready to find in createPaymentPage.
std::function<payment::MakePaymentPage*(payment::MakePaymentPageInputs)> paymentPageFactory(Container& c) {
    // The QR payment's own service is optional: without it the page offers every other payment.
    QStringList missing;
    // This list is separate from the one in saleRoutePage, so a gap here takes away payments but
    // does not become the page's setup error.
    requiredOf<payment::MakePaymentRepository>(c, missing, "MakePaymentRepository");
    requiredOf<payment::CompanyPaymentTypesRepository>(c, missing, "CompanyPaymentTypesRepository");
    requiredOf<payment::TovixPayOnboardingRepository>(c, missing, "TovixPayOnboardingRepository");
    requiredOf<open_cashbox::OpenCashboxRepository>(c, missing, "OpenCashboxRepository");
    requiredOf<payment::PaymentConnectivity>(c, missing, "PaymentConnectivity");
    requiredOf<LocalStorage>(c, missing, "LocalStorage");
    if (!missing.isEmpty()) {
        Log::w(QStringLiteral("sale page: payments unavailable, missing ") + missing.join(QStringLiteral(", ")));
        return {};
    }
    payment::MakePaymentServices services = makePaymentServices(c);
    payment::MakePaymentPageHooks hooks;
    if (c.isRegistered<payment::TovixPayRepository>()) {
        hooks.openTovixPayInvoice = [](payment::TovixPayPaymentNeedsCollection need) { return openTovixPayInvoice(std::move(need)); };
    }
    auto config = optionalOf<ConfigValuesService>(c);
    hooks.showFiscalizationWarning = [config](payment::FiscalizationWarning warning) {
        return tovix_pay::FiscalizationWarningDialog::open(QApplication::activeWindow(), warning, config);
    };
    return [services, hooks](payment::MakePaymentPageInputs inputs) {
        return new payment::MakePaymentPage(std::move(inputs), services, hooks);
    };
}

// Route builder shared by both sale routes. The pointer form of any_cast gives null, not an
// exception, when `extra` is empty or holds another type, so a route opened without a
// NewSalePageArgument ends at the first check.
QWidget* saleRoutePage(AppRouter& router, const std::any& extra) {
    const auto* argument = std::any_cast<NewSalePageArgument>(&extra);
    auto& c = getIt();
    // Without a signed-in session's settings the route keeps its stand-in page.
    if (!argument || !c.isRegistered<LocalStorage>()) return nullptr;
    // Leaves before any service is resolved, so a shop with this flag gets no sale controller,
    // printing or payments behind the blocking page.
    if (argument->shopHasWebKassa) return new new_sale::BlockUiPage;

    QStringList missing;
    QObject* sourceToAdopt = nullptr;
    new_sale::NewSalePageServices services;
    services.createBloc = blocFactory(c, missing);
    // A gap does not end the build: the page is still made and shows the text. With just
    // SaleRepository absent it reads "The sale cannot start: the session lacks SaleRepository."
    if (!missing.isEmpty()) {
        services.setupError = QStringLiteral("The sale cannot start: the session lacks ") + missing.join(QStringLiteral(", ")) +
                              QLatin1Char('.');
    }
    services.storage = optionalOf<LocalStorage>(c);
    auto guard = optionalOf<PrintJobGuard>(c);
    auto resolver = optionalOf<PrinterServiceResolver>(c);
    auto printerSettings = optionalOf<printing::PrinterSettingsRepository>(c);
    // Printing needs all three services; with one absent the hook stays unset. Each call makes a
    // new cubit, but all of them share the one guard.
    if (guard && resolver && printerSettings) {
        services.createPrintCubit = [guard, resolver, printerSettings] {
            return std::make_unique<PrintReceiptCubit>(guard, resolver, printerSettings);
        };
    }
    if (auto analytics = optionalOf<AnalyticsService>(c)) {
        services.sendAnalytics = [analytics](const QString& name) { analytics->sendEvent(name); };
    }
    if (auto events = optionalOf<SessionEvents>(c)) services.sessionEvents = events.get();
    // The callbacks may run after the router is destroyed; QPointer then turns null, which they
    // test before use.
    QPointer<AppRouter> navigator(&router);
    // Asks the main page's state on every call, so a change of the company's setting is seen while
    // the sale page is open. The route argument's value is used only when the router is gone, its
    // shell is not a MainPage or that page has no controller.
    services.companyFinancesEnabled = [navigator, fallback = argument->financeEnabled] {
        auto* main = navigator ? qobject_cast<main_page::MainPage*>(navigator->shell()) : nullptr;
        return main && main->bloc() ? main->bloc()->state().company.financesEnabled : fallback;
    };
    services.createOpenCashboxPage = &openCashboxPage;
    services.gateMemory = optionalOf<new_sale::SaleGateMemory>(c);
    addStrandedSalesMove(c, services);
    services.createPaymentPage = paymentPageFactory(c);
    if (auto files = optionalOf<AppFiles>(c)) {
        services.receiptPdf = [files](int paperWidthMm, QString orderId) { return receiptOf(files, paperWidthMm, std::move(orderId)); };
    }

    // A reference into `services`, so what is set here travels with it. It must not be used after
    // the struct is moved into the page.
    auto& panels = services.panels;
    panels.productSearch = optionalOf<sale::SaleSearchRepository>(c);
    if (auto lookup = optionalOf<sale::SaleLookupRepository>(c)) {
        panels.isProductBarcode = [lookup](QString code) { return lookup->isProductBarcode(std::move(code)); };
    }
    panels.customerSearch = optionalOf<CustomerSearchRepository>(c);
    // These two copy values set above, so they have to stay below the lines that fill
    // services.storage and services.sendAnalytics.
    panels.storage = services.storage;
    panels.sendAnalytics = services.sendAnalytics;
    panels.createCustomer = customerRegistration(c);
    panels.openReturnExchange = &openReturnSheet;
    panels.openParkedOrders = &openParkedSheet;
    if (services.storage) {
        panels.currency = services.storage->retailCurrency();
        panels.retailPrecision = static_cast<int>(services.storage->retailPrecision());
    }
    services.cashBoxPicker = makeCashboxShiftRepository(c);
    if (services.cashBoxPicker) {
        // The page that will own this object does not exist yet, so it starts without a parent and
        // sourceToAdopt carries it to the end of the function. There the page becomes its parent
        // and deletes it with itself.
        auto* source = new WebSocketConfirmationSource(optionalOf<net::WebSocketService>(c));
        services.cashBoxSocket = source;
        sourceToAdopt = source;
    }
    if (auto connectivity = optionalOf<ConnectivityService>(c)) {
        services.isOnline = [connectivity] { return connectivity->isOnline(); };
        services.onConnectivity = [connectivity](std::function<void(bool)> fn) { return connectivity->onChange(std::move(fn)); };
    }
    // The shop id is read once, while the page is being built, and is empty when there is no
    // storage or no current shop.
    services.goToSyncErrors = [navigator, shopId = services.storage ? services.storage->currentShopId().value_or(QString()) : QString()] {
        if (!navigator) return;
        AllSalesPageArgument errors;
        errors.userShopId = shopId;
        errors.tab = 5;
        navigator->go(routes::allSales, errors);
    };
    services.createGroceryModule = groceryModuleFactory(c);
    new_sale::fillSaleScreenDialogs(services);
    // Has to follow fillSaleScreenDialogs, since nothing earlier in this function sets
    // scanMarkingCodes. The lambda holds its own copy, which stays valid after `services` is moved
    // away.
    if (auto scan = services.panels.scanMarkingCodes) {
        services.showUnknownBarcodeFlow = unknownBarcodeFlowOf(c, [scan](QWidget* parent, sale::SaleProductEntity product) {
            return scan(parent, QStringList{}, std::move(product), false, QStringList{});
        });
    }

    new_sale::NewSalePageOptions options;
    options.financeEnabled = argument->financeEnabled;
    options.getUserFromApi = argument->getUserFromApi;
    options.isGrocerySale = argument->isGrocerySale;
    auto* page = new new_sale::NewSalePage(options, std::move(services));
    if (sourceToAdopt) sourceToAdopt->setParent(page);
    return page;
}

}  // namespace

// The builder is not told which route it serves: whether the sale is a grocery one comes from
// isGrocerySale in the argument, so whoever navigates must set it to match the route.
void installSalePages() {
    AppRouter::setPageBuilder(routes::newSale, &saleRoutePage);
    AppRouter::setPageBuilder(routes::grocerySale, &saleRoutePage);
}

}  // namespace tovix::app
