/*
 * Answers the return and exchange screens from the local database. A search first collects
 * matching order ids, drops those whose sending failed, cuts out the asked page and only then
 * loads full orders; its failures are logged and rethrown as DbException. Opening one order
 * combines it with its returns to work out the returned quantities, and the remaining calls pass
 * on to a DAO, the storage or the catalogue refresh.
 */
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "features/return_exchange/data/data_source/order_catalogue_refresh.h"
#include "features/return_exchange/domain/returnable_items.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

namespace tovix::return_exchange {

namespace {

// Rethrows the stored exception to reach its text; anything not derived from std::exception gets a
// fixed one. The pointer must not be null.
QString failureTextOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QCoro::Task<ReturnSearchPage> ReturnExchangeDbClient::getOrders(ReturnSearchQuery query) {
    std::exception_ptr failure;
    try {
        // The search goes out both as typed and as remapped from the Cyrillic layout; the second
        // is empty when the remapping gives nothing.
        const QString remapped = latinFromCyrillicLayout(query.search).value_or(QString());
        ReturnExchangeWindow window;
        if (!query.startDate.isEmpty()) window.startDay = query.startDate;
        if (!query.endDate.isEmpty()) window.endDay = query.endDate;
        if (query.shopId) window.shopId = query.shopId;
        auto reading = d_.orders->returnExchangeIds(query.customerId, remapped, query.search, window);
        const QStringList found = co_await std::move(reading);
        QStringList ids;
        ids.reserve(found.size());
        const OutboundStatusSnapshot none;
        // Read once before the loop, so one snapshot judges all ids; without an outbound reader
        // the empty one stands in.
        const OutboundStatusSnapshot& statuses = d_.outbound ? d_.outbound->read() : none;
        for (const auto& id : found) {
            // Failed orders go before the count is taken, so the page count and the page slices
            // describe the same list.
            if (statuses.of(id, OutboundEntityKind::order) == OutboundEntityStatus::failed) continue;
            ids.push_back(id);
        }
        ReturnSearchPage page;
        page.count = ids.size();
        // A limit of 0 or less becomes 1.
        const qint64 limit = std::max(1, query.limit);
        if (limit < page.count) {
            // Both ends are clamped to the list: with 45 ids and a limit of 20, page 3 covers 40
            // to 45, and page 4 starts and ends at 45 and is empty.
            const qint64 start = std::clamp<qint64>(limit * (query.page - 1), 0, page.count);
            const qint64 end = std::clamp<qint64>(qint64(query.page) * limit, start, page.count);
            ids = ids.mid(start, end - start);
        }
        if (!ids.isEmpty()) {
            auto hydrating = d_.orders->hydrateIds(ids);
            page.orders = co_await std::move(hydrating);
        }
        co_return page;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, since the successful path has already returned its page.
    Log::e(QStringLiteral("search order error"), failure);
    throw net::DbException(QStringLiteral("search order error: ") + failureTextOf(failure));
}

QString ReturnExchangeDbClient::getOrderPrefix() const { return d_.storage ? d_.storage->orderPrefix() : QString(); }

QCoro::Task<OrderSnapshot> ReturnExchangeDbClient::getOrder(QString orderId) {
    auto reading = d_.orders->get(orderId);
    const std::optional<OrderSnapshot> order = co_await std::move(reading);
    // An unknown id is no error here: the caller gets a default-constructed order and has to
    // recognise it.
    if (!order) co_return OrderSnapshot{};
    // Every standing return counts, the server's copies (which carry no paid flag) with those
    // made here: the sale's own lines miss a return made here until the server has taken it.
    auto children = d_.orders->getLiveReturnsByParentId(orderId);
    const QList<OrderSnapshot> returns = co_await std::move(children);
    co_return withReturnedQuantities(*order, returns);
}

QCoro::Task<std::optional<CashboxSnapshot>> ReturnExchangeDbClient::getCashbox(QString cashboxId) {
    auto reading = d_.db->cashboxDao().get(cashboxId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<CompanyTableData>> ReturnExchangeDbClient::getCompany(QString companyId) {
    auto reading = d_.db->companyDao().get(companyId);
    co_return co_await std::move(reading);
}

QCoro::Task<OrderSnapshot> ReturnExchangeDbClient::withCatalogueData(OrderSnapshot order) {
    // The qualified name picks the namespace's per-line function, not this method of the same
    // name; it becomes the `refresh` callback. The products DAO is dereferenced here and must be
    // set.
    auto refreshing = withCatalogueLines(*d_.products, std::move(order), &return_exchange::withCatalogueData);
    co_return co_await std::move(refreshing);
}

}  // namespace tovix::return_exchange
