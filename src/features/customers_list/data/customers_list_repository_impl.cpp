/*
 * Serves the customers page from the local store: each call turns its input into DAO or gateway
 * calls and maps the stored answer to the page's entities. The full export first fetches the
 * matching keys, then reads the rows in slices, maps them on pool threads and gives them to a sink
 * in order. Two chains of completers keep that order, one for mapping and one for handing on, so
 * neighbouring slices can overlap without overtaking each other. A failure travels down the
 * handing chain and is rethrown to the caller once every started slice has ended.
 */
#include "features/customers_list/data/customers_list_repository_impl.h"
#include "core/utils/functions/shop_clock.h"

#include "core/async/slices_ahead.h"
#include "core/async/async.h"
#include "core/async/completer.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/local_source/local_storage.h"
#include "features/customers_list/data/customers_list_mappers.h"

#include <algorithm>

namespace tovix::customers_list {

CustomersListRepositoryImpl::CustomersListRepositoryImpl(std::shared_ptr<CustomerListDao> customers, std::shared_ptr<CustomerListColumnDao> columns,
                                                         std::shared_ptr<CustomerDeletionGateway> deletion, CompanyIdSource companyId,
                                                         Clock clock)
    : customers_(std::move(customers)), columns_(std::move(columns)), deletion_(std::move(deletion)), companyId_(std::move(companyId)),
      clock_(std::move(clock)) {}

std::shared_ptr<CustomersListRepositoryImpl> CustomersListRepositoryImpl::ofSession(std::shared_ptr<CustomerListDao> customers,
                                                                                    std::shared_ptr<CustomerListColumnDao> columns,
                                                                                    std::shared_ptr<CustomerDeletionGateway> deletion,
                                                                                    std::shared_ptr<LocalStorage> storage) {
    // The lambda holds the storage by shared pointer, so the settings live as long as the
    // repository does, and a changed company id is seen by the next call.
    return std::make_shared<CustomersListRepositoryImpl>(
        std::move(customers), std::move(columns), std::move(deletion), [storage] { return storage->companyId(); },
        [] { return ShopClock::now(); });
}

QCoro::Task<CustomersPageEntity> CustomersListRepositoryImpl::getCustomers(CustomersListFilterEntity filter, int limit, int page) {
    const auto query = CustomersListQueryMapper::toQuery(filter, companyId_(), clock_());
    // Pages count from 1: with limit 50, page 3 starts at 50 * 2 = 100. Page 0 or below would give
    // a negative offset and is read as the first page.
    const int offset = std::max(0, limit * (page - 1));
    const auto stored = co_await customers_->searchPage(query, limit, offset);
    CustomersPageEntity out;
    out.total = stored.total;
    for (const auto& c : stored.customers) out.customers.push_back(CustomerListItemMapper::toListItemEntity(c));
    co_return out;
}

QCoro::Task<QList<CustomerListItemEntity>> CustomersListRepositoryImpl::getAllCustomers(CustomersListFilterEntity filter) {
    // Shared because the sink is copied into every slice's turn; all the copies must append to
    // this one list.
    auto out = std::make_shared<QList<CustomerListItemEntity>>();
    auto reading = getAllCustomersSlices(std::move(filter), [out](QList<CustomerListItemEntity> slice) -> QCoro::Task<void> {
        out->append(std::move(slice));
        co_return;
    });
    co_await std::move(reading);
    // Moving the list out is sound here, since the awaited reading returns only after every turn
    // has ended and nothing appends any more.
    co_return QList<CustomerListItemEntity>(std::move(*out));
}

namespace {

// One slice's turn once read: mapped after the slice before is mapped (the readings are kept
// across slices and used one slice at a time), then handed on after the slice before is handed
// on; so the next slice is mapped while this one is handed on. Never throws: a failure, its own
// or one before it, comes out of `handed`.
QCoro::Task<void> mapThenHand(CustomerExportRows slice, std::shared_ptr<CustomerExportReadings> readings,
                              std::shared_ptr<async::Completer<void>> mappedBefore, std::shared_ptr<async::Completer<void>> mapped,
                              std::shared_ptr<async::Completer<void>> handedBefore, std::shared_ptr<async::Completer<void>> handed,
                              CustomersListRepository::ExportSliceSink onSlice) {
    try {
        // Null for the first slice, which has nothing to wait for. The readings have no lock of
        // their own, so this wait is what keeps two pool threads out of them.
        if (mappedBefore) co_await mappedBefore->wait();
        auto mapping = async::runInPool([slice = std::move(slice), readings]() mutable {
            QList<CustomerListItemEntity> out = CustomerListItemMapper::ofExportRows(slice, *readings);
            // Frees the stored rows on the pool thread, before the mapped list goes back to the
            // caller's thread.
            slice = {};
            return out;
        });
        QList<CustomerListItemEntity> list = co_await std::move(mapping);
        // Completed before the handing starts, which lets the next slice map while a slow sink
        // still works on this one.
        mapped->complete();
        // Rethrows the failure of an earlier slice, so the sink is not called for any slice after
        // one that failed.
        if (handedBefore) co_await handedBefore->wait();
        // The sink is this coroutine's own copy, so a sink that is itself a capturing coroutine
        // keeps its captures until it finishes.
        auto handing = onSlice(std::move(list));
        co_await std::move(handing);
        handed->complete();
    } catch (...) {
        // Also needed on failure: the next turn waits on this completer and would otherwise never
        // resume. That turn may still map its rows, but then stops at the handing wait.
        mapped->complete();
        handed->completeError(std::current_exception());
    }
}

// The tail of both chains, that is the completers of the newest slice, and the tasks of all slices
// started so far. Both completers are null until the first slice arrives.
struct SliceTurns {
    std::shared_ptr<async::Completer<void>> mapped;
    std::shared_ptr<async::Completer<void>> handed;
    std::vector<QCoro::Task<void>> running;
};

}  // namespace

QCoro::Task<void> CustomersListRepositoryImpl::getAllCustomersSlices(CustomersListFilterEntity filter, ExportSliceSink onSlice) {
    // The company id and the time are read once, before the first suspension, so the whole export
    // is filtered by one moment however long it runs.
    auto query = CustomersListQueryMapper::toQuery(filter, companyId_(), clock_());
    // A local owner for the coroutine: from here on the export no longer touches the repository's
    // members, only this pointer.
    const std::shared_ptr<CustomerListDao> customers = customers_;
    const CustomerExportKeys keys = co_await customers->searchExportKeys(std::move(query));
    // With no match the sink is never called, so a caller can't count on at least one slice.
    if (keys.ids.isEmpty()) co_return;
    // Kept across the slices, which are mapped one after another.
    auto readings = std::make_shared<CustomerExportReadings>();
    // Only what the sheet shows, a slice at a time, as stored: the texts and rows are made on a
    // pool thread, while the store reads the next slice.
    constexpr qsizetype kSlice = 500;
    // Ids and row ids are cut at the same positions and must stay parallel. For 1200 customers the
    // slices start at 0, 500 and 1000, and the last ends at min(1500, 1200) = 1200. The keys are
    // captured by reference, which holds because this coroutine's frame outlives the awaited
    // streaming.
    auto read = [customers, &keys](qsizetype at) {
        const auto from = keys.rowids.begin() + std::ptrdiff_t(at);
        const auto to = keys.rowids.begin() + std::ptrdiff_t(std::min(at + kSlice, qsizetype(keys.rowids.size())));
        return customers->readExportRows(keys.ids.mid(at, kSlice), std::vector<qint64>(from, to));
    };
    // The next slice is read once the slice before the last is handed on.
    auto turns = std::make_shared<SliceTurns>();
    auto hand = [turns, readings, &onSlice](CustomerExportRows slice) -> QCoro::Task<void> {
        auto mapped = std::make_shared<async::Completer<void>>();
        auto handed = std::make_shared<async::Completer<void>>();
        // Puts this slice at the tail of the chain and takes the former tail as its predecessor.
        // Both exchanges must happen once per slice and in slice order, or a turn would wait on
        // the wrong one.
        auto handedBefore = std::exchange(turns->handed, handed);
        turns->running.push_back(mapThenHand(std::move(slice), readings, std::exchange(turns->mapped, mapped), mapped, handedBefore, handed, onSlice));
        // Waits for the slice before, not for this one, so at most two slices are mapped or handed
        // on at a time. This is also where an earlier slice's failure stops the reading.
        if (handedBefore) co_await handedBefore->wait();
    };
    std::exception_ptr failure;
    try {
        auto streaming = async::readSlicesAhead<CustomerExportRows>(keys.ids.size(), kSlice, std::move(read), std::move(hand));
        co_await std::move(streaming);
    } catch (...) {
        // Kept rather than thrown at once, because turns already started may still be calling the
        // sink.
        failure = std::current_exception();
    }
    for (auto& turn : turns->running) co_await std::move(turn);
    // The reading only sees failures of slices that had a successor. The last slice's failure
    // shows up here; an earlier failure, if there is one, is kept instead.
    if (!failure && turns->handed) {
        try {
            co_await turns->handed->wait();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// The default for repositories that read everything at once.
QCoro::Task<void> CustomersListRepository::getAllCustomersSlices(CustomersListFilterEntity filter, ExportSliceSink onSlice) {
    auto reading = getAllCustomers(std::move(filter));
    QList<CustomerListItemEntity> all = co_await std::move(reading);
    // Matches the sliced export above: an empty result means no call of the sink.
    if (all.isEmpty()) co_return;
    auto handing = onSlice(std::move(all));
    co_await std::move(handing);
}

QCoro::Task<CustomersStatisticsEntity> CustomersListRepositoryImpl::getStatistics() {
    // Read once so that all three counters refer to the same moment. The last argument goes back
    // 604800 seconds, which is 7 * 24 * 3600, or seven days.
    const QDateTime now = clock_();
    const auto counters = co_await customers_->readCounters(formatCustomerMonthDay(now), companyId_(), formatCustomerTimestamp(monthsBefore(now, 6)),
                                                            formatCustomerTimestamp(now.addSecs(-604800)));
    co_return CustomersStatisticsEntity{counters.registeredRecently, counters.notReturned, counters.birthdays};
}

QCoro::Task<QList<CustomerGroupEntity>> CustomersListRepositoryImpl::getGroups() {
    const auto records = co_await customers_->readGroups(companyId_());
    QList<CustomerGroupEntity> out;
    for (const auto& r : records) out.push_back(CustomerGroupRecordMapper::toEntity(r));
    // Sorted by lower-cased name, not by the locale's alphabet. Names that differ only in case,
    // such as "VIP" and "vip", compare equal and keep the store's order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name.toLower() < b.name.toLower(); });
    co_return out;
}

QCoro::Task<QList<CustomersListColumnSettingEntity>> CustomersListRepositoryImpl::getColumns() {
    const auto rows = co_await columns_->read(companyId_());
    co_return customersListColumnsOf(rows);
}

// Rows are written in the order of the given list, without dropping repeats or adding missing
// columns; that is done on reading, in getColumns.
QCoro::Task<void> CustomersListRepositoryImpl::saveColumns(QList<CustomersListColumnSettingEntity> columns) {
    QList<CustomerListColumnRecord> rows;
    for (const auto& c : columns) rows.push_back(CustomersListColumnSettingRowMapper::toRow(c));
    co_await columns_->replaceAll(companyId_(), rows);
}

QCoro::Task<int> CustomersListRepositoryImpl::getOfflineOrderCount(QString customerId) {
    co_return co_await deletion_->getOfflineCustomerOrderCount(std::move(customerId));
}

QCoro::Task<std::optional<CustomerDeletionResult>> CustomersListRepositoryImpl::deleteCustomer(QString customerId) {
    const auto answer = co_await deletion_->deleteOfflineCustomer(std::move(customerId));
    switch (answer) {
    case OfflineCustomerDeletionAnswer::deleted: co_return CustomerDeletionResult::deleted;
    case OfflineCustomerDeletionAnswer::locked:
    // Both answers mean the customer stays, and the page gets the same result for them. Any other
    // answer becomes an empty optional, while an exception from the gateway passes through.
    case OfflineCustomerDeletionAnswer::heldByBackend: co_return CustomerDeletionResult::locked;
    case OfflineCustomerDeletionAnswer::other: break;
    }
    co_return std::nullopt;
}

Stream<bool> CustomersListRepositoryImpl::watchChanges() {
    // The changed ids are dropped: an event only says that something changed, so the value is
    // always true and listeners have to read again.
    return customers_->watchChanges().map([](const QSet<QString>&) { return true; });
}

}  // namespace tovix::customers_list
