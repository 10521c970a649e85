/*
 * Assembles the debts page from the session's stores, the debts API and the live state of the main
 * page. The repository is built first because the page cannot exist without it; storage and the
 * payment types are required as well, while customers, rights, outbound statuses and the socket
 * are added only when registered. Values that can change during a session, such as the connection,
 * the currencies and the right to repay, are passed as functions and read at the time of use.
 * Opening a debt's sale leaves the page through the router.
 */
#include "app/route/debt_pages.h"

#include "app/di/injection.h"
#include "app/route/app_router.h"
#include "app/di/sale_bloc_factory.h"
#include "app/route/arguments/all_sales_page_argument.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/network/websocket/web_socket_service.h"
#include "features/clients_debt_module/data/client_debt_repository_impl.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/data/customer_search/customer_search_repository.h"
#include "tovix_client/debts/debts_api_client.h"

#include <QPointer>

namespace tovix::app {

std::shared_ptr<clients_debt::ClientDebtRepository> clientDebtRepositoryOf(di::Container& c) {
    auto storage = optionalOf<LocalStorage>(c);
    auto db = optionalOf<TovixSqliteDatabase>(c);
    auto debts = optionalOf<ClientDebtDao>(c);
    auto orders = optionalOf<OrderDao>(c);
    auto shops = optionalOf<ShopDao>(c);
    auto users = optionalOf<UserDao>(c);
    auto api = optionalOf<api::debts::DebtsApiClient>(c);
    // All seven are needed, so one missing registration means no repository. The header's other
    // callers have to check for null just as the page does.
    if (!storage || !db || !debts || !orders || !shops || !users || !api) return nullptr;
    clients_debt::ClientDebtsLocalSource local;
    local.db = db;
    local.debts = debts;
    local.orders = orders;
    local.shops = shops;
    local.users = users;
    // The payment-type DAO belongs to the database object. This pointer shares ownership of the
    // database but points at the DAO, so the database stays alive as long as the DAO is held and
    // the DAO is never deleted on its own.
    local.paymentTypes = std::shared_ptr<CompanyPaymentTypeDao>(db, &db->companyPaymentTypeDao());
    local.companyId = [storage] { return storage->companyId(); };
    return std::make_shared<clients_debt::ClientDebtRepositoryImpl>(local, api);
}

namespace {

QWidget* clientsDebtPage(AppRouter& router, const std::any&) {
    auto& c = getIt();
    auto storage = optionalOf<LocalStorage>(c);
    auto repository = clientDebtRepositoryOf(c);
    auto paymentTypes = optionalOf<payment::CompanyPaymentTypesRepository>(c);
    if (!storage || !repository || !paymentTypes) return nullptr;
    clients_debt::DebtScreenServices services;
    services.debts = repository;
    services.paymentTypes = paymentTypes;
    services.online = [storage] { return storage->internetConnection(); };
    services.currency = [storage] { return storage->retailCurrency(); };
    services.defaultCurrency = [storage] { return storage->defaultCurrency(); };
    services.userId = [storage] { return storage->userId(); };
    services.customers = optionalOf<CustomerSearchRepository>(c);
    // Turns a debt into a sales-page search: the first tab, the order number as search text and
    // the debt's creation time as the start of the period, with the end left open. A debt without
    // a shop, or whose shop has no id, gives an empty shop id.
    services.openSale = [navigator = QPointer<AppRouter>(&router)](const clients_debt::ClientDebtEntity& debt) {
        if (!navigator) return;
        AllSalesPageArgument argument;
        argument.userShopId = debt.shop ? debt.shop->id.value_or(QString()) : QString();
        argument.tab = 0;
        argument.search = debt.orderNumber;
        argument.startDate = parseDateTime(debt.createdAt);
        navigator->go(routes::allSales, argument);
    };
    QPointer<AppRouter> navigator(&router);
    // The right is looked up on each call, so a change in the main page's permissions counts at
    // once. With no main page or bloc, repaying is refused.
    services.mayRepay = [navigator] {
        auto* main = navigator ? qobject_cast<main_page::MainPage*>(navigator->shell()) : nullptr;
        // The company's one debt right.
        return main && main->bloc() && main->bloc()->state().permissions.isActive(QStringLiteral("order-debt"));
    };
    // The debts come down only for the rights their download is gated on; the page reads the
    // same rights through the same gate to say so.
    if (auto permissions = optionalOf<UserPermissionsDao>(c)) {
        auto rights = std::make_shared<sync::SyncPermissionRepositoryImpl>(permissions, std::make_shared<sync::SyncSessionContext>(storage));
        // Reads a new snapshot on each call and negates the registry's answer: when the registry
        // says client debts are downloaded, the result is false. The shared pointer sits in the
        // closure, so the closure has to outlive the task it returned. Without the permissions DAO
        // the function stays empty.
        services.debtsWithheld = [rights]() -> QCoro::Task<bool> {
            auto reading = rights->readSnapshot();
            const sync::SyncPermissionSnapshot snapshot = co_await std::move(reading);
            co_return !sync::InboundSyncResourceRegistry::downloads(sync::SyncResource::clientDebts, snapshot);
        };
    }
    if (auto outbound = optionalOf<OutboundStatusSnapshots>(c)) {
        // Hands out the address of what read() refers to, without copying the snapshot; the
        // captured pointer keeps its owner alive.
        services.outbound = [outbound]() -> const OutboundStatusSnapshot* { return &outbound->read(); };
    }
    auto* page = new clients_debt::ClientsDebtPage(services);
    // The source needs the page as its parent, so it can only be made once the page exists and is
    // handed over through setAnswers rather than the constructor. Without a socket service the
    // page gets no answers source.
    if (auto socket = optionalOf<net::WebSocketService>(c)) {
        // The page owns the answers source; its sheets live inside the page's window meanwhile.
        auto* source = new WebSocketConfirmationSource(socket, page);
        services.answers = source;
        page->setAnswers(source);
    }
    return page;
}

}  // namespace

void installDebtPages() {
    AppRouter::setPageBuilder(routes::clientsDebt, &clientsDebtPage);
}

}  // namespace tovix::app
