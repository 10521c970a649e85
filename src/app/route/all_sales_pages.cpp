/*
 * Builds the sales list page for its route and opens a single order from it in a side sheet. Both
 * gather their services from the container, where a missing optional service leaves a feature
 * unset and a missing required one means no page or sheet. The list page receives openSalesOrder
 * as a callback; the order page can in turn open an edit sheet above itself, whose saved result
 * closes both. Moving on to the products with sync errors waits until the order sheet has closed.
 */
#include "features/shared/gcc_workarounds.h"

#include "app/route/all_sales_pages.h"

#include "app/di/injection.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "app/route/arguments/catalog_page_argument.h"
#include "app/route/catalog_pages.h"
#include "app/route/customer_pages.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/services/analytics_service.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/all_sales/data/all_sales_repository_impl.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/all_sales/presentation/preview_dialog.h"
#include "features/order_single/presentation/edit_order_page.h"
#include "features/order_single/presentation/order_page.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "shared/presentation/receipt/app_files.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tovix::app {

// The order page in a side sheet; its edit button opens the edit page in a sheet of its own.
QCoro::Task<std::optional<QString>> openSalesOrder(QWidget* context, QString orderId, all_sales::Permissions permissions, QList<UserEntity> users,
                                                   QList<PaymentTypeEntity> paymentTypes, std::function<void()> openSyncErrorProducts) {
    auto& c = getIt();
    auto storage = optionalOf<LocalStorage>(c);
    order_single::OrderPageInputs in;
    in.orderId = orderId;
    in.permissions = permissions;
    in.users = users;
    in.paymentTypes = paymentTypes;
    in.repository = optionalOf<order_single::OrderRepository>(c);
    in.sync = optionalOf<order_single::OrderSyncCommands>(c);
    in.customers = optionalOf<CustomerSearchRepository>(c);
    in.createCustomer = customerRegistration(c);
    in.productDetails = productDetailsFlowOf(c);
    if (auto analytics = optionalOf<AnalyticsService>(c)) in.analytics = [analytics](const QString& e) { analytics->sendEvent(e); };
    // The page closes its sheet first; what replaces the history comes once the sheet is gone.
    auto goToProducts = std::make_shared<bool>(false);
    if (openSyncErrorProducts) in.openSyncErrorProducts = [goToProducts] { *goToProducts = true; };
    // Without the storage the page still opens, with the company, currency and precision that the
    // inputs start with.
    if (storage) {
        in.companyId = storage->companyId();
        in.currency = storage->retailCurrency();
        in.retailPrecision = int(storage->retailPrecision());
        in.internetConnection = [storage] { return storage->store().getBool(QStringLiteral("internetConnection")); };
    }
    auto guard = optionalOf<PrintJobGuard>(c);
    auto resolver = optionalOf<PrinterServiceResolver>(c);
    auto printerSettings = optionalOf<printing::PrinterSettingsRepository>(c);
    // Printing needs all three services; if one is missing the factory stays unset.
    if (guard && resolver && printerSettings) {
        in.createPrintCubit = [guard, resolver, printerSettings] { return std::make_unique<PrintReceiptCubit>(guard, resolver, printerSettings); };
    }
    // Ends before any sheet is shown. The caller gets the same empty answer as from a sheet closed
    // without a result.
    if (!in.repository) co_return std::nullopt;
    QPointer<QWidget> host(context);
    // The sheet opens as wide as the page is (its details or its sync errors) and follows it.
    SheetOptions sheet;
    auto showing = showModalSheet<QString>(
        context, [in]() -> QWidget* {
            auto* page = new order_single::OrderPage(in);
            QObject::connect(page, &order_single::OrderPage::closeRequested, page, [page](std::optional<QString> result) {
                // An invalid QVariant stands for closing without a result.
                closeModal(page, result ? QVariant(*result) : QVariant());
            });
            // The sync errors take a wider page than the details: the sheet keeps its right edge and
            // takes the page's width, again once its slide-in has ended.
            QObject::connect(page, &order_single::OrderPage::widthChanged, page, [page](int width) {
                // This runs twice, at once and from a timer, and by the second time the page may
                // be gone or its sheet closing. The guarded pointer and the two checks make it do
                // nothing then.
                const auto fit = [page = QPointer<QWidget>(page), width] {
                    auto* route = page ? ModalRoute::of(page) : nullptr;
                    if (!route || route->isClosing()) return;
                    QWidget* surface = route->surface();
                    // The sheet is never wider than its route. On a route of 1440, a page of 600
                    // is placed at x = 840, and a page of 1600 is cut to 1440 and placed at x = 0.
                    const int w = std::min(width, route->width());
                    surface->setGeometry(route->width() - w, surface->y(), w, surface->height());
                };
                fit();
                QTimer::singleShot(ModalRoute::kTransitionMs + 20, page, fit);
            });
            // The order to edit comes with the signal; everything else is taken from the copy of
            // the inputs captured here, as the function that filled them may be waiting or
            // finished by then.
            QObject::connect(page, &order_single::OrderPage::editRequested, page, [page, in](OrderEntity order) {
                order_single::EditOrderPageInputs edit;
                edit.order = order;
                edit.permissions = in.permissions;
                edit.users = in.users;
                edit.paymentTypes = in.paymentTypes;
                edit.retailPrecision = in.retailPrecision;
                edit.currency = in.currency;
                edit.repository = in.repository;
                edit.customers = in.customers;
                edit.now = [] { return QDateTime::currentDateTime(); };
                QPointer<order_single::OrderPage> shown(page);
                SheetOptions editSheet;
                editSheet.width = order_single::OrderPage::kDetailsWidth;
                editSheet.isFirstLayer = false;
                auto* route = openSheet(
                    page, [edit]() -> QWidget* {
                        auto* editor = new order_single::EditOrderPage(edit);
                        QObject::connect(editor, &order_single::EditOrderPage::closeRequested, editor,
                                         [editor](bool saved) { closeModal(editor, saved ? QVariant(true) : QVariant()); });
                        return editor;
                    },
                    editSheet);
                // A saved edit travels outwards: the editor closes with true, finished carries a
                // valid value, the order page closes with "edited", and openSalesOrder returns
                // that text. A cancelled edit carries an invalid value and leaves the order page
                // open.
                QObject::connect(route, &ModalRoute::finished, page, [shown](QVariant saved) {
                    if (shown && saved.isValid()) closeModal(shown, QStringLiteral("edited"));
                });
            });
            return page;
        },
        sheet);
    std::optional<QString> result = co_await std::move(showing);
    // The flag can only be set if the callback was given, since the page's handler is installed
    // under that condition; calling it here needs no further check.
    if (*goToProducts) openSyncErrorProducts();
    co_return result;
}

namespace {

QWidget* allSalesRoutePage(AppRouter& router, const std::any& extra) {
    auto& c = getIt();
    auto db = optionalOf<TovixSqliteDatabase>(c);
    auto storage = optionalOf<LocalStorage>(c);
    auto orders = optionalOf<OrderDao>(c);
    // Missing services are checked before the argument, so in that case the answer is no page,
    // even with a wrong argument. With the services present a wrong argument throws.
    if (!db || !storage || !orders) return nullptr;
    // Given a pointer, any_cast answers null for another type or an empty value instead of
    // throwing, which leaves the message to the next line.
    const auto* argument = std::any_cast<AllSalesPageArgument>(&extra);
    if (!argument) throw std::invalid_argument("the route /allSales needs an AllSalesPageArgument");
    auto statuses = optionalOf<OutboundStatusSnapshots>(c);
    all_sales::AllSalesPage::Services services;
    services.repository =
        std::make_shared<all_sales::AllSalesRepositoryImpl>(std::make_shared<all_sales::AllSalesDbClient>(db, orders, statuses, storage));
    services.exporter = std::make_shared<all_sales::AllSalesExporter>(
        all_sales::AllSalesExporter::Deps{nullptr, std::make_shared<all_sales::DesktopFolderOpener>(), nullptr});
    if (auto analytics = optionalOf<AnalyticsService>(c)) services.analytics = [analytics](const QString& e) { analytics->sendEvent(e); };
    services.currency = [storage] { return storage->retailCurrency(); };
    if (statuses) {
        services.watchSyncStatuses = [statuses](std::function<void()> fn) {
            // The snapshot at hand comes at once; the page has just read with it.
            auto first = std::make_shared<bool>(true);
            return statuses->snapshots([fn, first](const OutboundStatusSnapshot&) {
                // The shared flag swallows the first snapshot of each subscription: of three
                // snapshots, the second and third call fn. Without it the page would read its list
                // twice on opening.
                if (std::exchange(*first, false)) return;
                fn();
            });
        };
    }
    // The callbacks may run long after this function has returned, so the router is held by a
    // guarded pointer and checked before it is used.
    QPointer<AppRouter> navigator(&router);
    services.openOrder = [navigator](QWidget* context, QString orderId, all_sales::Permissions permissions, QList<UserEntity> users,
                                     QList<PaymentTypeEntity> paymentTypes) {
        return openSalesOrder(context, std::move(orderId), std::move(permissions), std::move(users), std::move(paymentTypes), [navigator] {
            // Opens the catalog already filtered to the products with a sync error.
            if (navigator) navigator->go(routes::catalog, CatalogPageArgument{.syncStatuses = {CatalogSyncStatus::syncError}});
        });
    };
    // Without the file service openReport stays unset. The system printing is looked up as
    // optional and handed on even if it is missing.
    if (auto files = optionalOf<AppFiles>(c)) {
        // The printers every print uses, the folder printer of the development environment included.
        auto printing = optionalOf<SystemPrinting>(c);
        services.openReport = [files, storage, printing](QWidget* context, OrdersStatsEntity stats, QDateTime start, QDateTime end) {
            all_sales::PreviewDialog::open(context, all_sales::ReceiptPreviewCubit::Deps{start, end, files, storage, stats, printing, nullptr});
        };
    }
    all_sales::AllSalesPageInputs inputs;
    inputs.userShopId = argument->userShopId;
    inputs.tab = argument->tab;
    inputs.search = argument->search;
    inputs.startDate = argument->startDate;
    return new all_sales::AllSalesPage(std::move(inputs), std::move(services));
}

}  // namespace

// Has to run before the route is opened, because the router knows this builder only from here on.
void installAllSalesPages() { AppRouter::setPageBuilder(routes::allSales, &allSalesRoutePage); }

}  // namespace tovix::app
