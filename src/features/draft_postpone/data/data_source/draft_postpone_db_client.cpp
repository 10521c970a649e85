/*
 * Serves the lists of drafts and parked orders from the local database. Each parked order's status
 * is derived from its payment flag and its future time, and a page request first brings the stored
 * statuses up to date, since its query filters by them. Changes of the order store feed a stream
 * that re-reads the orders of the page on show. Failures of the search, update and delete calls
 * are rethrown as DbException with a prefix naming the operation.
 */
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/draft_postpone/data/data_source/coalesced_reads.h"
#include "features/return_exchange/data/data_source/order_catalogue_refresh.h"
#include "features/return_exchange/domain/returnable_items.h"

namespace tovix::draft_postpone {

namespace {

// Rethrows the stored exception to find its type; DbException comes first so that its own message
// is used, and anything not derived from std::exception gets a fixed text.
QString parkFailureText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const net::DbException& x) {
        return x.message;
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

[[noreturn]] void raiseDb(const QString& prefix, std::exception_ptr e) { throw net::DbException(prefix + parkFailureText(e)); }

}  // namespace

// A paid order is completed whatever its time says. Otherwise the time decides, and an empty or
// unreadable one gives no status. The comparison is strict: a time equal to now is still active.
std::optional<QString> parkStatusOf(const OrderSnapshot& order, const QDateTime& nowUtc, const QDateTime& shopNow) {
    if (order.isPaid == true) return kParkCompleted;
    const QString text = order.futureTime.value_or(QString());
    // A T or Z in the text marks a point in time, compared in UTC; text without either is taken as
    // the shop's local time.
    const bool instant = text.contains(QLatin1Char('T')) || text.contains(QLatin1Char('Z'));
    const auto parsed = getDateTime(text);
    if (!parsed || !parsed->isValid()) return std::nullopt;
    if (instant) return parsed->toUTC() < nowUtc.toUTC() ? kParkExpired : kParkActive;
    // Shop time against the shop's wall clock, both read as the same naive time.
    const QDateTime future(parsed->date(), parsed->time(), Qt::UTC);
    // Labelling both as UTC leaves the computer's own zone and clock changes out of it: 14:00 is
    // active while the shop's clock shows 13:59 and expired at 14:01.
    const QDateTime now(shopNow.date(), shopNow.time(), Qt::UTC);
    return future < now ? kParkExpired : kParkActive;
}

// pageIds is asked anew at every read, so the stream follows the page shown at that time. The
// catch below covers setting the stream up; a failed read arrives as an error event of the stream.
Stream<QList<OrderSnapshot>> DraftPostponeDbClient::watchOrders(std::function<QStringList()> pageIds) {
    try {
        auto orders = d_.orders;
        std::function<QCoro::Task<QList<OrderSnapshot>>()> read = [orders, pageIds]() -> QCoro::Task<QList<OrderSnapshot>> {
            const QStringList ids = pageIds ? pageIds() : QStringList();
            // With no page or an empty one the result is an empty list, without a database call.
            if (ids.isEmpty()) co_return QList<OrderSnapshot>{};
            auto hydrating = orders->hydrateIds(ids);
            co_return co_await std::move(hydrating);
        };
        return readAfterChanges<QList<OrderSnapshot>>(d_.orders->watchChanges(), std::move(read));
    } catch (...) {
        raiseDb(QStringLiteral("watch orders error: "), std::current_exception());
    }
}

QCoro::Task<void> DraftPostponeDbClient::changeParkStatuses() {
    auto running = refresh_.run([this] { return refreshParkStatuses(); });
    co_await std::move(running);
}

QCoro::Task<void> DraftPostponeDbClient::refreshParkStatuses() {
    auto reading = d_.orders->getParkStatusCandidates();
    const QList<OrderDao::ParkStatusRow> candidates = co_await std::move(reading);
    // Both clocks are read once, after the candidates have arrived, so every row of the pass is
    // judged against the same moment.
    const QDateTime nowUtc = d_.nowUtc ? d_.nowUtc() : QDateTime::currentDateTimeUtc();
    const QDateTime shopNow = d_.shopNow ? d_.shopNow() : QDateTime::currentDateTime();
    QList<std::pair<QString, QString>> changed;
    for (const auto& row : candidates) {
        // Just the two fields that parkStatusOf() reads are filled in; this snapshot is never
        // stored.
        OrderSnapshot order;
        order.isPaid = row.isPaid;
        order.futureTime = row.futureTime;
        const auto status = parkStatusOf(order, nowUtc, shopNow);
        // A time that does not read keeps the stored status; the other rows go on.
        if (!status || row.parkStatus == status) continue;
        // Rows whose status is unchanged were skipped above, so the write carries real changes and
        // a row with no stored status yet.
        changed.push_back({row.id, *status});
    }
    auto writing = d_.orders->setParkStatuses(changed);
    co_await std::move(writing);
}

QCoro::Task<ParkedOrdersPage> DraftPostponeDbClient::getOrders(DraftPostponeQuery query) {
    // Must finish before the search, or an order that has just expired would still be found as
    // active. It stands outside the try, so its failure reaches the caller without the search
    // prefix.
    auto refreshing = changeParkStatuses();
    co_await std::move(refreshing);
    std::exception_ptr failure;
    try {
        // Drafts are searched across all shops; the shop filter applies to parked orders.
        const std::optional<QString> shop = query.drafts ? std::nullopt : query.shopId;
        auto reading = d_.orders->draftPostponeIds(query.customerId, query.drafts, query.parkStatuses, QString(), shop);
        const QStringList found = co_await std::move(reading);
        ParkedOrdersPage page;
        page.count = found.size();
        // Pages count from 1. With 45 found and a limit of 20, page 3 takes 40 to 45, five orders;
        // page 4 is clamped to 45 to 45 and is empty. If everything fits within the limit, the
        // page number is ignored and all are returned. A limit below 1 counts as 1.
        const qint64 limit = std::max(1, query.limit);
        qint64 start = 0, end = page.count;
        if (limit < page.count) {
            start = std::clamp<qint64>(limit * (query.page - 1), 0, page.count);
            end = std::clamp<qint64>(qint64(query.page) * limit, start, page.count);
        }
        // Only the ids of this page are loaded as full orders, while count keeps the total found.
        const QStringList ids = found.mid(start, end - start);
        if (!ids.isEmpty()) {
            auto hydrating = d_.orders->hydrateIds(ids);
            page.orders = co_await std::move(hydrating);
        }
        co_return page;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("search order error"), failure);
    raiseDb(QStringLiteral("search order error: "), failure);
}

QCoro::Task<std::optional<OrderSnapshot>> DraftPostponeDbClient::getOrder(QString orderId) {
    auto reading = d_.orders->get(orderId);
    co_return co_await std::move(reading);
}

// No order means nothing to write, and the call ends without an error.
QCoro::Task<void> DraftPostponeDbClient::updateOrder(std::optional<OrderSnapshot> order) {
    if (!order) co_return;
    std::exception_ptr failure;
    try {
        auto writing = d_.orders->addUpdate(std::move(order));
        co_await std::move(writing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    raiseDb(QStringLiteral("update order error: "), failure);
}

QCoro::Task<void> DraftPostponeDbClient::deleteOrder(QString orderId) {
    std::exception_ptr failure;
    try {
        auto deleting = d_.orders->deleteOrder(orderId);
        co_await std::move(deleting);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    raiseDb(QStringLiteral("delete order error: "), failure);
}

// A missing customer is an error here, whereas getOrder() hands its caller an empty value.
QCoro::Task<CustomerSnapshot> DraftPostponeDbClient::getCustomer(QString customerId) {
    auto reading = d_.customers->get(customerId);
    const auto customer = co_await std::move(reading);
    if (!customer) throw net::DbException(QStringLiteral("get customer error: no customer ") + customerId);
    co_return *customer;
}

QCoro::Task<OrderSnapshot> DraftPostponeDbClient::withCatalogueCustomFields(OrderSnapshot order) {
    auto refreshing = return_exchange::withCatalogueLines(*d_.products, std::move(order), &return_exchange::withCatalogueCustomFields);
    co_return co_await std::move(refreshing);
}

}  // namespace tovix::draft_postpone
