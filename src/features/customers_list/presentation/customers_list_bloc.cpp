/*
 * Turns page events into new states of the customers list and talks to the store, the shops and
 * the exporter through coroutines. Row loads go through load(), which numbers its calls so that an
 * older answer cannot overwrite a newer one. Store changes come in through a subscription and a
 * timer, and end up as one quiet refresh. Handlers copy what they need before the first wait and
 * afterwards check both the bloc and the emitter, since either may have ended meanwhile. Messages
 * for the page travel in the state too, set and cleared again by notify().
 */
#include "features/shared/gcc_workarounds.h"

#include "features/customers_list/presentation/customers_list_bloc.h"

#include <QPointer>

#include <algorithm>

namespace tovix::customers_list {

namespace {

using ListEmitter = CustomersListBloc::Emitter;

// Copies the current state, lets `fill` change the copy and emits it, so fields that `fill` leaves
// alone keep their newest value even after a long wait. Once the emitter is done nothing happens
// and `fill` is not run. It runs before this returns, so callers may capture their locals by
// reference.
template <class Fill>
void emitCustomersList(const ListEmitter& emit, Fill fill) {
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

// Without stored settings the export takes the full column set; otherwise the visible columns, in
// the order of the settings.
QList<CustomersListColumn> exportedColumns(const QList<CustomersListColumnSettingEntity>& settings) {
    if (settings.isEmpty()) return allCustomersListColumns();
    QList<CustomersListColumn> out;
    for (const auto& s : settings) {
        if (s.isVisible) out.push_back(s.column);
    }
    return out;
}

}  // namespace

CustomersListBloc::CustomersListBloc(std::shared_ptr<CustomersListRepository> repository, std::shared_ptr<ShopRepository> shops,
                                     std::shared_ptr<const CustomersXlsxExporter> exporter, std::function<bool()> mayDelete, QObject* parent)
    : Bloc(QStringLiteral("CustomersListBloc"), CustomersListState{}, parent),
      repository_(std::move(repository)),
      shops_(std::move(shops)),
      exporter_(std::move(exporter)),
      mayDelete_(std::move(mayDelete)) {
    // Single-shot, and start() on a running timer begins the wait anew, so a burst of changes
    // gives one refresh: with changes at 0, 500 and 1000 ms it comes at 1800 ms.
    changeTimer_.setSingleShot(true);
    changeTimer_.setInterval(kChangeDebounce);
    connect(&changeTimer_, &QTimer::timeout, this, [this] {
        if (!isClosed()) add(CustomersListRefreshed{true});
    });

    on<CustomersListStarted>(
        [this](CustomersListStarted, Emitter emit) -> QCoro::Task<void> {
            // A repeated start must not subscribe twice, or every store change would be reported
            // twice.
            if (!changes_) {
                changes_.emplace(repository_->watchChanges().listen([this](const bool&) { onStoreChanged(); },
                                                                    [this](std::exception_ptr e) { reportError(e); }));
            }
            // The layout is awaited before the rows are asked for, so the table has its columns by
            // the time the first page arrives.
            auto columns = loadColumns(emit);
            co_await std::move(columns);
            if (emit.isDone()) co_return;
            auto all = refreshAll(emit, 1, false);
            co_await std::move(all);
        },
        bloc::EventMode::Droppable);

    on<CustomersListRefreshed>(
        [this](CustomersListRefreshed event, Emitter emit) -> QCoro::Task<void> {
            // Stays on the current page; if that page no longer exists, load() moves to the last
            // one.
            auto all = refreshAll(emit, emit.state().page, event.quiet);
            co_await std::move(all);
        },
        bloc::EventMode::Restartable);

    on<CustomersListSearchChanged>(
        [this](CustomersListSearchChanged event, Emitter emit) -> QCoro::Task<void> {
            const auto& s = emit.state();
            // Typing a character and deleting it again ends at the text already applied, which
            // needs no new load.
            if (event.search == s.filter.search) co_return;
            auto loading = load(emit, s.filter.withSearch(event.search), s.limit, 1, false);
            co_await std::move(loading);
        },
        bloc::EventMode::Restartable, kSearchDebounce);

    on<CustomersListFilterApplied>([this](CustomersListFilterApplied event, Emitter emit) -> QCoro::Task<void> {
        if (event.closePanel) emitCustomersList(emit, [](CustomersListState& s) { s.isFilterOpen = false; });
        if (emit.isDone()) co_return;
        // The state is read after the panel was closed, and the search text comes from it rather
        // than from the event: the panel's filter carries the text from when it was opened, which
        // may have changed since.
        const auto& s = emit.state();
        auto loading = load(emit, event.filter.withSearch(s.filter.search), s.limit, 1, false);
        co_await std::move(loading);
    });

    on<CustomersListPageChanged>([this](CustomersListPageChanged event, Emitter emit) -> QCoro::Task<void> {
        const auto& s = emit.state();
        auto loading = load(emit, s.filter, s.limit, event.page, false);
        co_await std::move(loading);
    });

    on<CustomersListLimitChanged>([this](CustomersListLimitChanged event, Emitter emit) -> QCoro::Task<void> {
        // Back to page 1, because a page number means other rows under another limit: page 5 is
        // rows 41 to 50 at 10 a page, but 201 to 250 at 50.
        auto loading = load(emit, emit.state().filter, event.limit, 1, false);
        co_await std::move(loading);
    });

    on<CustomersListStatisticsToggled>([](CustomersListStatisticsToggled, Emitter emit) -> QCoro::Task<void> {
        emitCustomersList(emit, [](CustomersListState& s) { s.showStatistics = !s.showStatistics; });
        co_return;
    });

    on<CustomersListFilterToggled>([](CustomersListFilterToggled, Emitter emit) -> QCoro::Task<void> {
        emitCustomersList(emit, [](CustomersListState& s) { s.isFilterOpen = !s.isFilterOpen; });
        co_return;
    });

    on<CustomersListColumnsChanged>(
        [this](CustomersListColumnsChanged event, Emitter emit) -> QCoro::Task<void> {
            emitCustomersList(emit, [&](CustomersListState& s) { s.columns = event.columns; });
            // The bloc may be destroyed while the coroutine waits. The QPointer then turns null,
            // which is why `self` is tested after a wait instead of using `this`.
            QPointer<CustomersListBloc> self(this);
            std::exception_ptr failure;
            try {
                auto saving = repository_->saveColumns(event.columns);
                co_await std::move(saving);
            } catch (...) {
                failure = std::current_exception();
            }
            // The layout on screen stays; it is lost at the next start.
            if (failure && self) self->reportError(failure);
        },
        bloc::EventMode::Sequential);

    on<CustomersListExportRequested>([this](CustomersListExportRequested, Emitter emit) -> QCoro::Task<void> {
        // The flag in the state is the lock: a second request while a file is being written gets a
        // notice and starts nothing.
        if (emit.state().isExporting) {
            notify(emit, {CustomersListNoticeKind::exportInProgress});
            co_return;
        }
        if (emit.state().total == 0) {
            notify(emit, {CustomersListNoticeKind::nothingToExport});
            co_return;
        }
        emitCustomersList(emit, [](CustomersListState& s) { s.isExporting = true; });
        QPointer<CustomersListBloc> self(this);
        // Repository, exporter, filter and columns are held locally, so the export does not reach
        // into the bloc after a wait, and a filter changed meanwhile does not mix two selections
        // in one file.
        auto repo = repository_;
        auto exporter = exporter_;
        const auto filter = emit.state().filter;
        const auto columns = exportedColumns(emit.state().columns);
        std::exception_ptr failure;
        std::optional<QString> path;
        try {
            // Each slice is written into the file on a pool thread while the store reads the next;
            // the file is finished once the user chose where.
            std::shared_ptr<CustomersXlsxSheet> sheet = exporter->openSheet(columns);
            auto writing = writeCustomersExport(repo, filter, sheet);
            co_await std::move(writing);
            // Runs only after all rows were written; an exception while writing skips it, so the
            // user is not asked where to put a broken file.
            auto saving = exporter->saveSheet(std::move(sheet));
            path = co_await std::move(saving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self) self->reportError(failure);
        if (emit.isDone() || !self) co_return;
        // Cleared on success, failure and a missing path alike, before any notice. If it stayed
        // set, each later request would be answered with exportInProgress.
        emitCustomersList(emit, [](CustomersListState& s) { s.isExporting = false; });
        if (failure) {
            self->notify(emit, {CustomersListNoticeKind::exportFailed});
        } else if (path) {
            // Without a path and without a failure no notice is sent; the export just ends.
            self->notify(emit, {CustomersListNoticeKind::exported, *path});
        }
    });

    // First half of a deletion: it only reads the customer's offline order count and hands it to
    // the page with the id. Nothing is deleted until CustomersListDeletionConfirmed arrives. A
    // failed count ends in deletionFailed, so the question is never asked with a wrong number.
    on<CustomersListDeletionRequested>(
        [this](CustomersListDeletionRequested event, Emitter emit) -> QCoro::Task<void> {
            QPointer<CustomersListBloc> self(this);
            auto repo = repository_;
            std::exception_ptr failure;
            int count = 0;
            try {
                auto asking = repo->getOfflineOrderCount(event.customerId);
                count = co_await std::move(asking);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && self) self->reportError(failure);
            if (emit.isDone() || !self) co_return;
            if (failure) {
                self->notify(emit, {CustomersListNoticeKind::deletionFailed});
            } else {
                self->notify(emit, {CustomersListNoticeKind::deletionAsked, {}, event.customerId, count});
            }
        },
        bloc::EventMode::Droppable);

    on<CustomersListDeletionConfirmed>(
        [this](CustomersListDeletionConfirmed event, Emitter emit) -> QCoro::Task<void> {
            // The page hides the button without the right; a right withdrawn since holds too.
            if (mayDelete_ && !mayDelete_()) {
                notify(emit, {CustomersListNoticeKind::deletionLocked});
                co_return;
            }
            // An empty `mayDelete_` counts as permission; only a function that answers false stops
            // the deletion above.
            QPointer<CustomersListBloc> self(this);
            auto repo = repository_;
            std::exception_ptr failure;
            std::optional<CustomerDeletionResult> result;
            try {
                auto deleting = repo->deleteCustomer(event.customerId);
                result = co_await std::move(deleting);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && self) self->reportError(failure);
            if (emit.isDone() || !self) co_return;
            if (failure) {
                self->notify(emit, {CustomersListNoticeKind::deletionFailed});
            } else if (result == CustomerDeletionResult::deleted) {
                self->notify(emit, {CustomersListNoticeKind::customerDeleted});
                // Quiet, so the rows stay without a loading sign. If the deleted customer was the
                // only row of the last page, load() falls back to the page before it.
                self->add(CustomersListRefreshed{true});
            } else if (result == CustomerDeletionResult::locked) {
                self->notify(emit, {CustomersListNoticeKind::deletionLocked});
            }
        },
        bloc::EventMode::Droppable);
}

// Closing has to happen here: in the base destructor a virtual call no longer reaches this class's
// onClosing(), and the timer and the subscription would already be destroyed.
CustomersListBloc::~CustomersListBloc() {
    close();
}

// Both the timer and the subscription call back into this object, so they end together: a stopped
// timer could otherwise be started again by a late store change.
void CustomersListBloc::onClosing() {
    changeTimer_.stop();
    changes_.reset();
}

void CustomersListBloc::onStoreChanged() {
    if (!isClosed()) changeTimer_.start();
}

// Emits the state twice, with the notice and then without it. The page sees the notice once, later
// states do not carry it along, and the same notice sent again still counts as a change.
void CustomersListBloc::notify(const Emitter& emit, CustomersListNotice notice) {
    emitCustomersList(emit, [&](CustomersListState& s) { s.notice = std::move(notice); });
    emitCustomersList(emit, [](CustomersListState& s) { s.notice.reset(); });
}

// Loads one page of rows and writes it into the state. `quiet` leaves the loading flag unset and
// keeps the status if the load fails. The filter is taken by value, because the coroutine still
// reads it after the caller's state has moved on.
QCoro::Task<void> CustomersListBloc::load(Emitter emit, CustomersListFilterEntity filter, int limit, int page, bool quiet) {
    QPointer<CustomersListBloc> self(this);
    auto repo = repository_;
    // The newest load holds the highest number. If load 1 is slow and load 2 starts, `loads_` is 2
    // when the answer to load 1 arrives, so its rows are dropped.
    const int mine = ++loads_;
    // Filter, page and limit go into the state before the answer, so an event handled during the
    // wait builds on the new values.
    emitCustomersList(emit, [&](CustomersListState& s) {
        s.filter = filter;
        s.page = page;
        s.limit = limit;
        if (!quiet) s.isLoading = true;
    });
    std::exception_ptr failure;
    CustomersPageEntity answer;
    try {
        auto asking = repo->getCustomers(filter, limit, page);
        answer = co_await std::move(asking);
        // Rows may have vanished since the page was chosen. With 20 customers left, 10 a page and
        // page 3 asked, `last` is (20 + 9) / 10 = 2, so page 2 is read instead. The limit check
        // also keeps the division from dividing by zero.
        if (answer.customers.isEmpty() && answer.total >= 1 && limit > 0) {
            const int last = int((answer.total + limit - 1) / limit);
            if (last < page) {
                auto again = repo->getCustomers(filter, limit, last);
                answer = co_await std::move(again);
                page = last;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Reported before the check for a newer load, so the error of an outdated load is not lost.
    if (failure) self->reportError(failure);
    if (emit.isDone() || self->loads_ != mine) co_return;
    emitCustomersList(emit, [&](CustomersListState& s) {
        s.isLoading = false;
        if (failure) {
            // The rows already shown stay in the state after any failure; only a load that is not
            // quiet marks the list as failed.
            if (!quiet) s.status = CustomersListStatus::failed;
            return;
        }
        s.page = page;
        s.total = answer.total;
        s.customers = std::move(answer.customers);
        s.status = CustomersListStatus::loaded;
    });
}

// Reads the lists the filter panel offers. They are written together at the end, so a failure in
// either read leaves both old lists in place. Without a shop repository the shop list is empty.
QCoro::Task<void> CustomersListBloc::loadOptions(Emitter emit) {
    QPointer<CustomersListBloc> self(this);
    auto repo = repository_;
    auto shopsRepo = shops_;
    std::exception_ptr failure;
    QList<CustomerGroupEntity> groups;
    QList<ShopEntity> shops;
    try {
        auto readingGroups = repo->getGroups();
        groups = co_await std::move(readingGroups);
        if (shopsRepo) {
            auto readingShops = shopsRepo->getShops();
            shops = co_await std::move(readingShops);
        }
        // Sorted without regard to case; a shop without a name compares as an empty text and comes
        // first.
        std::stable_sort(shops.begin(), shops.end(),
                         [](const ShopEntity& a, const ShopEntity& b) { return a.name.value_or(QString()).toLower() < b.name.value_or(QString()).toLower(); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) self->reportError(failure);
        co_return;
    }
    emitCustomersList(emit, [&](CustomersListState& s) {
        s.groups = std::move(groups);
        s.shops = std::move(shops);
    });
}

// A failure is only reported: the counters from an earlier read stay, and the rows are not
// affected.
QCoro::Task<void> CustomersListBloc::loadStatistics(Emitter emit) {
    QPointer<CustomersListBloc> self(this);
    auto repo = repository_;
    try {
        auto reading = repo->getStatistics();
        const auto statistics = co_await std::move(reading);
        emitCustomersList(emit, [&](CustomersListState& s) { s.statistics = statistics; });
    } catch (...) {
        if (self) self->reportError(std::current_exception());
    }
}

QCoro::Task<void> CustomersListBloc::loadColumns(Emitter emit) {
    QPointer<CustomersListBloc> self(this);
    auto repo = repository_;
    std::exception_ptr failure;
    QList<CustomersListColumnSettingEntity> columns;
    try {
        auto reading = repo->getColumns();
        columns = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
        // The table needs columns even if the stored layout cannot be read, so the defaults are
        // shown and the error is still reported.
        columns = defaultCustomersListColumns();
    }
    if (failure && self) self->reportError(failure);
    emitCustomersList(emit, [&](CustomersListState& s) { s.columns = std::move(columns); });
}

QCoro::Task<void> CustomersListBloc::refreshAll(Emitter emit, int page, bool quiet) {
    const auto& s = emit.state();
    // Started together: each runs up to its first wait before the next starts.
    auto loading = load(emit, s.filter, s.limit, page, quiet);
    auto statistics = loadStatistics(emit);
    auto options = loadOptions(emit);
    // All three are already running here, so the waits overlap rather than add up. Each catches
    // the errors of its own reads, so one failed read does not keep the others from being awaited.
    co_await std::move(loading);
    co_await std::move(statistics);
    co_await std::move(options);
}

}  // namespace tovix::customers_list
