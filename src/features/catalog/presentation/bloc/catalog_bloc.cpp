/*
 * Runs the catalogue page: events are handled by coroutines that read the repository and emit a
 * changed copy of CatalogState. Filter, tab, shop and permission changes and the store's change
 * notices end in a LoadCatalogPageEvent, and the statistics are counted after the page unless the
 * store has them ready. Since the state can move on during an await, handlers remember what they
 * asked for and compare it with the current state before showing an answer. Layout writes go
 * through a shared queue, notices through timers that gather bursts, and the subscriptions start
 * only after the handlers are registered.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/bloc/catalog_bloc.h"

#include "core/async/async.h"
#include "core/async/completer.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/catalog/presentation/utils/catalog_table_options.h"

#include <QPointer>

#include <deque>

namespace tovix::catalog {

// The layout writes in event order: one at a time, a failed one does not stop the next.
struct CatalogWriteChain {
    // True while a write runs, and also between waking a waiter and its resumption, so a writer
    // arriving in that gap queues up instead of overtaking.
    bool busy = false;
    // Oldest first; the front one is woken when the running write ends, whether it succeeded or
    // failed.
    std::deque<async::Completer<void>> waiting;
};

namespace {

using Emitter = CatalogBloc::Emitter;

// Copies the current state, lets `fill` change the copy and emits it. Once the emitter is done
// this silently does nothing, so callers that go on to read the state or add events test isDone()
// themselves.
template <class Fill>
void emitCatalog(const Emitter& emit, Fill fill) {
    if (emit.isDone()) return;
    CatalogState next = emit.state();
    fill(next);
    emit(std::move(next));
}

// A message shown once: set, then at once back to the empty text.
void flashError(const Emitter& emit, const QString& text) {
    emitCatalog(emit, [&](CatalogState& s) { s.errorMessage = text; });
    // Without this second emit the text would stay in the state, and the same error happening
    // again would not change the field.
    emitCatalog(emit, [](CatalogState& s) { s.errorMessage.clear(); });
}

void flashSuccess(const Emitter& emit, const QString& text) {
    emitCatalog(emit, [&](CatalogState& s) { s.successMessage = text; });
    emitCatalog(emit, [](CatalogState& s) { s.successMessage.clear(); });
}

// A set drops order and duplicates, so the selections [b, a, a] and [a, b] are equal. Options
// without a key all fall together into one empty string.
QSet<QString> keySetOf(const QList<Option>& options) {
    QSet<QString> out;
    for (const auto& o : options) out.insert(o.key.value_or(QString()));
    return out;
}

}  // namespace

// Reduces the state to what the statistics depend on. Page, limit, sorting, quantity tab and
// isScalable are left out on purpose of the comparison: moving to another tab or page gives an
// equal key, and the figures already shown stay valid.
CatalogStatisticsKey catalogStatisticsKeyOf(const CatalogState& state) {
    const CatalogSearchFilter& f = state.filter;
    CatalogStatisticsKey k;
    k.companyId = state.tableSettingsCompanyId;
    k.shopId = state.tableSettingsShopId;
    // "Milk" and "milk" give the same key, and an absent query the same as an empty one, so such
    // edits neither restart paging nor drop the figures.
    k.search = f.query.value_or(QString()).toLower();
    k.shopIds = keySetOf(f.shopIds);
    if (f.supplyPriceFilter) {
        k.supplyMinPrice = f.supplyPriceFilter->minPrice;
        k.supplyMaxPrice = f.supplyPriceFilter->maxPrice;
    }
    if (f.retailPriceFilter) {
        k.retailMinPrice = f.retailPriceFilter->minPrice;
        k.retailMaxPrice = f.retailPriceFilter->maxPrice;
    }
    if (f.wholesalePriceFilter) {
        k.wholesaleMinPrice = f.wholesalePriceFilter->minPrice;
        k.wholesaleMaxPrice = f.wholesalePriceFilter->maxPrice;
    }
    k.brandIds = keySetOf(f.brands);
    k.categoryIds = keySetOf(f.categories);
    k.supplierIds = keySetOf(f.suppliers);
    k.customFieldIds = keySetOf(f.customFields);
    k.skuIds = keySetOf(f.skus);
    k.measurementUnitIds = keySetOf(f.mesurmentUnitIds);
    k.showFreePrice = f.showFreePrice;
    for (CatalogSyncStatus s : f.syncStatuses) k.syncStatuses.insert(int(s));
    // A constant, so the filter's own rate takes no part: two filters that differ only in
    // currencyRate have equal keys.
    k.currencyRate = 1;
    // Permissions belong to the key, so figures obtained under other permissions are not taken for
    // current ones.
    k.permissions = state.permissions;
    return k;
}

// Tells whether a new filter makes the old page number meaningless. Going from page 4 to page 5
// with nothing else changed gives false and the page stands; raising the limit from 5 to 10 gives
// true, since page 4 would then start at another row.
bool catalogRestartsPaging(const CatalogState& state, const CatalogSearchFilter& oldFilter, const CatalogSearchFilter& newFilter) {
    if (oldFilter.limit != newFilter.limit || oldFilter.sort != newFilter.sort || oldFilter.productQuantityTab != newFilter.productQuantityTab ||
        oldFilter.isScalable != newFilter.isScalable) {
        return true;
    }
    // Both copies come from the same state and differ in the filter alone, so company, shop and
    // permissions cannot make the keys unequal here.
    CatalogState before = state;
    before.filter = oldFilter;
    CatalogState after = state;
    after.filter = newFilter;
    return catalogStatisticsKeyOf(before) != catalogStatisticsKeyOf(after);
}

// Maps a tab position to its quantity tab; an empty result means the scales tab, which has no
// quantity tab of its own.
std::optional<ProductQuantityTab> quantityTabOfIndex(int index, const CatalogState& state) {
    // Tested before the range check, because a scales index outside 0 to 5 would otherwise come
    // out as `all`.
    if (index == state.scalesTabIndex()) return std::nullopt;
    // Has to keep the enum's order: the page handler goes the other way with
    // int(productQuantityTab). Index 3 gives smallReminded, whose number is 3 again.
    static const ProductQuantityTab tabs[] = {ProductQuantityTab::all, ProductQuantityTab::active, ProductQuantityTab::noneActive,
                                              ProductQuantityTab::smallReminded, ProductQuantityTab::zero, ProductQuantityTab::negative};
    if (index < 0 || index > 5) return ProductQuantityTab::all;
    return tabs[index];
}

CatalogBloc::CatalogBloc(std::shared_ptr<GenerateXlsxForCatalogTable> xlsx, QString companyId, CatalogSearchFilter filter, QString shopId,
                         bool showByShopsDefault, std::shared_ptr<LocalStorage> storage, std::shared_ptr<CatalogRepository> repository,
                         std::shared_ptr<ShtrihScalesRepository> scales, Timings timings, QObject* parent)
    : Bloc(
          QStringLiteral("CatalogBloc"),
          [&] {
              // The ids are in the state before any event runs, so the first
              // LoadTableSettingsEvent already reads the layout of the right company and shop.
              CatalogState s;
              s.tableSettingsCompanyId = companyId;
              s.tableSettingsShopId = shopId;
              s.showByShops = showByShopsDefault;
              s.filter = filter;
              return s;
          }(),
          parent),
      xlsx_(std::move(xlsx)),
      storage_(std::move(storage)),
      repository_(std::move(repository)),
      scales_(std::move(scales)),
      showByShopsDefault_(showByShopsDefault),
      timings_(timings),
      writes_(std::make_shared<CatalogWriteChain>()) {
    // Single shot, so a burst of notices ends in one timeout and the timers stay quiet until the
    // next notice.
    for (QTimer* t : {&scalesDataTimer_, &scalesIntegrationTimer_, &dataChangeDebounce_, &dataChangeDeadline_}) t->setSingleShot(true);
    scalesDataTimer_.setInterval(timings_.scalesDebounce);
    scalesIntegrationTimer_.setInterval(timings_.scalesDebounce);
    dataChangeDebounce_.setInterval(timings_.dataChangeDebounce);
    dataChangeDeadline_.setInterval(timings_.dataChangeDeadline);
    connect(&scalesDataTimer_, &QTimer::timeout, this, [this] {
        // The integration is looked at when the timer fires, not when it was started, so a removal
        // in between cancels the check.
        if (!isClosed() && state().isScalesIntegrationInstalled) add(CheckScalesDataChangedEvent{});
    });
    connect(&scalesIntegrationTimer_, &QTimer::timeout, this, [this] {
        if (!isClosed()) add(CheckScalesIntegrationEvent{});
    });
    // Shared by the debounce and the deadline timer. Whichever fires first stops the other, as
    // otherwise one burst of changes would reload the page twice.
    const auto fire = [this] {
        dataChangeDebounce_.stop();
        dataChangeDeadline_.stop();
        if (!isClosed()) add(CatalogDataChangedEvent{});
    };
    connect(&dataChangeDebounce_, &QTimer::timeout, this, fire);
    connect(&dataChangeDeadline_, &QTimer::timeout, this, fire);

    // Only queues the loads and returns, so none of them waits for another here. It asks for no
    // products; those come with the events that carry or change a filter.
    on<CatalogInitialEvent>([this](CatalogInitialEvent, Emitter) -> QCoro::Task<void> {
        add(GetBrandsEvent{});
        add(GetCategoriesEvent{});
        add(GetSuppliersEvent{});
        add(GetCustomFieldsEvent{});
        add(GetProductSkusEvent{});
        add(GetProductMeasurmentUnitsEvent{});
        add(GetCompanyCurrencyEvent{});
        add(GetUserSelfCatalogEvent{});
        add(CheckScalesIntegrationEvent{});
        add(LoadTableSettingsEvent{});
        co_return;
    });
    on<OpenCatalogFilterEvent>([](OpenCatalogFilterEvent, Emitter emit) -> QCoro::Task<void> {
        emitCatalog(emit, [](CatalogState& s) { s.isFilterOpen = !s.isFilterOpen; });
        co_return;
    });
    on<GetUserSelfCatalogEvent>(
        [this](GetUserSelfCatalogEvent, Emitter emit) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                auto reading = repository_->getUserSelf();
                UserEntity user = co_await emit.await(std::move(reading));
                emitCatalog(emit, [&](CatalogState& s) { s.user = user; });
                co_return;
            } catch (const bloc::HandlerCancelled&) {
                // A cancelled handler is no failure: it must leave without an error report or a
                // message. The handlers below that catch everything else make the same exception.
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            reportError(failure);
            if (emit.isDone()) co_return;
            flashError(emit, net::errorMessage(failure));
        },
        bloc::EventMode::Droppable);
    // There is no catch because the repository promises an empty currency instead of an error.
    on<GetCompanyCurrencyEvent>(
        [this](GetCompanyCurrencyEvent, Emitter emit) -> QCoro::Task<void> {
            auto reading = repository_->getCompanyCurrency();
            const CompanyCurrencyEntity currency = co_await emit.await(std::move(reading));
            emitCatalog(emit, [&](CatalogState& s) { s.companyCurrency = currency; });
            if (emit.isDone()) co_return;
            const CatalogState& s = emit.state();
            // Sends the current shops and ids back unchanged. SetShopEvent then takes its short
            // branch and rebuilds the table options with the new rate, without reloading the page.
            add(SetShopEvent{s.shops, s.tableSettingsCompanyId, s.tableSettingsShopId});
        },
        bloc::EventMode::Droppable);

    registerPageHandlers();
    registerStatisticsHandlers();
    registerShopHandlers();
    registerReferenceHandlers();
    registerTableHandlers();
    registerExportHandler();
    registerScalesHandlers();
    // Last, because a subscription may deliver at once and the events it adds need their handlers
    // in place.
    watchdb();
}

// Closing here, while the members still exist, lets the subscriptions and timers be shut down
// before they are destroyed.
CatalogBloc::~CatalogBloc() { close(); }

// Ends the sources of new events: an empty Subscription replaces each live one, and stopping the
// timers keeps a pending timeout from adding an event afterwards.
void CatalogBloc::onClosing() {
    userSubscription_ = Subscription();
    permissionsSubscription_ = Subscription();
    negativeBalanceSubscription_ = Subscription();
    productsSubscription_ = Subscription();
    scalesDataTimer_.stop();
    applicationsSubscription_ = Subscription();
    scalesIntegrationTimer_.stop();
    catalogSubscription_ = Subscription();
    syncStatusSubscription_ = Subscription();
    dataChangeDebounce_.stop();
    dataChangeDeadline_.stop();
}

void CatalogBloc::watchdb() {
    const auto toHook = [this](std::exception_ptr error) { reportError(error); };
    userSubscription_ = repository_->listenUserSelf().listen(
        [this](const UserEntity& user) {
            // Missing ids become empty strings, which are compared with the state like any other
            // id. A user record that changed without a move to another company or shop therefore
            // refreshes the shops but not the page.
            add(SetShopEvent{user.shops, user.companyId.value_or(QString()), user.currentShopId.value_or(QString())});
        },
        toHook);
    permissionsSubscription_ = repository_->getUserPermissions().listen(
        [this](const CatalogPermissions& permissions) { add(SetCatalogPermissionEvent{permissions}); });
    negativeBalanceSubscription_ =
        repository_->watchAllowNegativeBalance().listen([this](bool allow) { add(SetAllowNegativeBalanceCatalogEvent{allow}); });
    // Starting a running timer begins its interval anew, so the scales check runs after the
    // products have been quiet for the whole debounce time.
    productsSubscription_ = repository_->watchProducts().listen([this](bool) { scalesDataTimer_.start(); });
    applicationsSubscription_ = repository_->watchScalesIntegration().listen([this](bool) { scalesIntegrationTimer_.start(); });
    catalogSubscription_ = repository_->watchCatalogChanges().listen([this](bool) { dataChangeNotice(); }, toHook);
    syncStatusSubscription_ = repository_->watchProductSyncStatuses().listen(
        [this](const ProductSyncStatuses&) {
            // A status change can move a product in or out of the page only while the filter
            // selects by status; without such a selection a reload would bring nothing new.
            if (!state().filter.syncStatuses.isEmpty()) dataChangeNotice();
        },
        toHook);
}

// Gathers notices into one reload. The debounce restarts with each notice but the deadline does
// not, so a steady stream cannot put the reload off for ever. With a debounce of 300 ms and a
// deadline of 2000 ms, notices every 100 ms still give a reload after about 2000 ms.
void CatalogBloc::dataChangeNotice() {
    if (isClosed()) return;
    dataChangeDebounce_.start();
    if (!dataChangeDeadline_.isActive()) dataChangeDeadline_.start();
}

QString CatalogBloc::supplyCurrency() const { return storage_ ? storage_->supplyCurrency() : QStringLiteral("USD"); }

// The one place where options are built, so the shop, currency and layout handlers combine the
// same inputs. An empty `saved` stands for no stored layout.
QList<TableSettingOption> CatalogBloc::tableOptionsFor(const QList<ShopEntity>& shops, const std::optional<CatalogTableSettingsEntity>& saved,
                                                       const CompanyCurrencyEntity& currency) const {
    return buildTableOptions(shops, saved, currency.currencyRate, supplyCurrency());
}

// The loading status is set right here because the page event is debounced; without it the old
// rows would look final during that delay. The filter must already be in the state, since the kept
// figures are asked for from there.
void CatalogBloc::askForPage(const Emitter& emit, const CatalogSearchFilter& filter) {
    emitCatalog(emit, [](CatalogState& s) { s.productsStatus = SubmissionStatus::inProgress; });
    if (emit.isDone()) return;
    askForKeptStatistics();
    add(LoadCatalogPageEvent{filter, false});
}

// ---- pages ----

void CatalogBloc::registerPageHandlers() {
    on<GetCatalogProductsEvent>([this](GetCatalogProductsEvent event, Emitter emit) -> QCoro::Task<void> {
        CatalogSearchFilter filter = event.filter;
        // Has to be decided before the next line stores the new filter, as afterwards old and new
        // would be equal and the page would never go back to 1.
        if (catalogRestartsPaging(emit.state(), emit.state().filter, filter)) filter.page = 1;
        emitCatalog(emit, [&](CatalogState& s) { s.filter = filter; });
        // Reads the request from the state, so it comes after the filter is stored.
        followStatistics(emit);
        askForPage(emit, filter);
        co_return;
    });
    // Restartable with a debounce: a newer event takes the place of the one under way, so quick
    // filter changes end in the rows of the last one.
    on<LoadCatalogPageEvent>(
        [this](LoadCatalogPageEvent event, Emitter emit) -> QCoro::Task<void> {
            // A background load, started by a data change, leaves the status alone, so the table
            // is refreshed without going through the loading state.
            if (!event.background) emitCatalog(emit, [](CatalogState& s) { s.productsStatus = SubmissionStatus::inProgress; });
            std::exception_ptr failure;
            try {
                auto reading = repository_->getProductsPage(event.filter);
                const CatalogProductsPageEntity page = co_await emit.await(std::move(reading));
                emitCatalog(emit, [&](CatalogState& s) {
                    // Taken from the filter that was loaded, not from currentTab: it tells which
                    // tab the rows belong to, and the two differ while another tab is still
                    // loading.
                    s.productsTab = event.filter.isScalable ? s.scalesTabIndex() : int(event.filter.productQuantityTab);
                    // The store may answer with another page than asked for, say 3 instead of 7.
                    // The filter follows only if it is still the one asked with; otherwise the
                    // newer filter would get a page number that was not meant for it.
                    if (s.filter == event.filter) s.filter.page = page.page;
                    s.products = page.products;
                    s.totalItems = page.totalItems;
                    s.page = page.page;
                    s.limit = page.limit;
                    s.productsStatus = SubmissionStatus::success;
                });
                // The count starts after the rows are in the state, so it does not hold them up.
                ensureStatistics();
                co_return;
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            reportError(failure);
            if (emit.isDone()) co_return;
            // Rows and totals of the last good load stay in the state; the status alone tells of
            // the failure.
            emitCatalog(emit, [](CatalogState& s) { s.productsStatus = SubmissionStatus::failure; });
            flashError(emit, tovix::tr(QStringLiteral("CATALOG_PRODUCTS_LOAD_FAILED")));
            // The figures do not depend on the page, so they are still asked for when its read
            // failed.
            ensureStatistics();
        },
        bloc::EventMode::Restartable, timings_.pageDebounce);
    on<CatalogDataChangedEvent>([this](CatalogDataChangedEvent, Emitter emit) -> QCoro::Task<void> {
        // Raised first, so that the request built from the state no longer equals the one shown
        // and the figures count as outdated even though the filter is the same.
        ++dataVersion_;
        followStatistics(emit);
        if (emit.isDone()) co_return;
        askForKeptStatistics();
        // Keeps the current page and loads in the background, so a write elsewhere neither moves
        // the user nor shows the loading state.
        add(LoadCatalogPageEvent{emit.state().filter, true});
        co_return;
    });
}

// ---- statistics ----

void CatalogBloc::followStatistics(const Emitter& emit) {
    if (emit.isDone()) return;
    const CatalogStatisticsRequest request = requestOf(emit.state());
    if (shownStatisticsRequest_ == request) return;
    // The same question over changed data: the old figures stay visible but are marked as not up
    // to date. The shown request is kept too, and being unequal to the current one it still lets
    // ensureStatistics() start a new count.
    if (shownStatisticsRequest_ && shownStatisticsRequest_->key == request.key) {
        if (!emit.state().statisticsUpToDate) return;
        emitCatalog(emit, [](CatalogState& s) { s.statisticsUpToDate = false; });
        return;
    }
    // Another key means the figures answer another question, so they are taken away instead of
    // marked.
    shownStatisticsRequest_.reset();
    // With no figures and no failure on show there is nothing to clear, and the status is left as
    // it is.
    if (!emit.state().statistics && emit.state().statisticsStatus != SubmissionStatus::failure) return;
    const bool loading = statisticsLoading_;
    emitCatalog(emit, [loading](CatalogState& s) {
        s.statistics.reset();
        s.statisticsError.reset();
        s.statisticsUpToDate = false;
        // With a count under way the status goes to inProgress, since that handler runs again for
        // the new request; otherwise it goes back to initial until a count is asked for.
        s.statisticsStatus = loading ? SubmissionStatus::inProgress : SubmissionStatus::initial;
    });
}

void CatalogBloc::ensureStatistics(bool retry) {
    if (isClosed()) return;
    const CatalogStatisticsRequest request = requestOf(state());
    if (shownStatisticsRequest_ == request) return;
    // A request that failed is not repeated by itself, or each page load would run into the same
    // error again. A changed filter or changed data makes another request, and a retry by the user
    // skips this test.
    if (!retry && failedStatisticsRequest_ == request) return;
    if (statisticsLoading_) {
        // The running count is told to go round again only if it works on something else. If it
        // has not started yet there is no request in flight, and nothing need be noted because it
        // reads the state when it starts.
        if (inFlightStatisticsRequest_ && *inFlightStatisticsRequest_ != request) statisticsRerun_ = true;
        return;
    }
    // Set before the event is added, so a second call before the handler starts does not ask
    // again.
    statisticsLoading_ = true;
    add(LoadCatalogStatisticsEvent{});
}

// Both the kept and the counted figures are shown through here, so the shown request and the state
// change together and an earlier failure is forgotten.
void CatalogBloc::showStatistics(const Emitter& emit, const CatalogStatisticsRequest& request, const CatalogStatistics& figures) {
    shownStatisticsRequest_ = request;
    failedStatisticsRequest_.reset();
    emitCatalog(emit, [&](CatalogState& s) {
        s.statistics = figures;
        s.statisticsStatus = SubmissionStatus::success;
        s.statisticsError.reset();
        s.statisticsUpToDate = true;
    });
}

// Kept figures are asked for before the page, so that they are read ahead of it on the database
// thread instead of waiting for its rows; figures the store must count still follow the page.
void CatalogBloc::askForKeptStatistics() {
    if (isClosed() || shownStatisticsRequest_ == requestOf(state())) return;
    add(LoadKeptCatalogStatisticsEvent{});
}

void CatalogBloc::registerStatisticsHandlers() {
    on<LoadKeptCatalogStatisticsEvent>(
        [this](LoadKeptCatalogStatisticsEvent, Emitter emit) -> QCoro::Task<void> {
            const CatalogStatisticsRequest request = requestOf(emit.state());
            if (shownStatisticsRequest_ == request) co_return;
            std::optional<CatalogStatistics> figures;
            try {
                auto reading = repository_->getKeptStatistics(emit.state().filter);
                figures = co_await emit.await(std::move(reading));
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                // The full read after the page reports it.
                Log::w(QStringLiteral("catalog kept figures unreadable, counting them after the page"), std::current_exception());
                co_return;
            }
            // Checked again after the wait: the filter may have moved on, or the full count may
            // have shown its figures first. Without kept figures nothing changes, and the count
            // after the page supplies them.
            if (!figures || emit.isDone() || requestOf(emit.state()) != request || shownStatisticsRequest_ == request) co_return;
            showStatistics(emit, request, *figures);
        },
        bloc::EventMode::Restartable);
    on<LoadCatalogStatisticsEvent>(
        [this](LoadCatalogStatisticsEvent, Emitter emit) -> QCoro::Task<void> {
            // Cleared on every way out; the controller may be gone by then.
            struct Leaving {
                QPointer<CatalogBloc> bloc;
                ~Leaving() {
                    if (!bloc) return;
                    bloc->inFlightStatisticsRequest_.reset();
                    // If this stayed true, ensureStatistics() would turn back at its loading test
                    // and no figures would be counted again.
                    bloc->statisticsLoading_ = false;
                }
            } leaving{this};
            // Repeats while a newer request came in during the count. If filter A is being counted
            // when the page of filter B arrives, the rerun flag is set, the result for A is
            // dropped because the requests differ, and the next round counts B.
            do {
                // Cleared before the state is read, so a change noticed during the following read
                // sets it anew and is not lost.
                statisticsRerun_ = false;
                const CatalogStatisticsRequest request = requestOf(emit.state());
                // The kept figures may have come meanwhile.
                if (shownStatisticsRequest_ == request) break;
                const CatalogSearchFilter filter = emit.state().filter;
                inFlightStatisticsRequest_ = request;
                emitCatalog(emit, [](CatalogState& s) {
                    s.statisticsStatus = SubmissionStatus::inProgress;
                    s.statisticsError.reset();
                });
                std::exception_ptr failure;
                try {
                    auto reading = repository_->getStatistics(filter);
                    const CatalogStatistics figures = co_await emit.await(std::move(reading));
                    if (requestOf(emit.state()) == request) showStatistics(emit, request, figures);
                } catch (const bloc::HandlerCancelled&) {
                    throw;
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure) {
                    reportError(failure);
                    if (emit.isDone()) co_return;
                    if (requestOf(emit.state()) == request) {
                        // Remembered only if it is still the current request; a failure for a
                        // filter the user has left is reported but does not show in the state.
                        failedStatisticsRequest_ = request;
                        emitCatalog(emit, [](CatalogState& s) {
                            s.statisticsStatus = SubmissionStatus::failure;
                            s.statisticsError = QStringLiteral("CATALOG_STATS_LOAD_FAILED");
                        });
                    }
                }
            } while (statisticsRerun_ && !emit.isDone());
        },
        bloc::EventMode::Droppable);
    on<RetryCatalogStatisticsEvent>([this](RetryCatalogStatisticsEvent, Emitter) -> QCoro::Task<void> {
        ensureStatistics(true);
        co_return;
    });
    on<OpenCatalogStatsEvent>([this](OpenCatalogStatsEvent, Emitter emit) -> QCoro::Task<void> {
        emitCatalog(emit, [](CatalogState& s) { s.showStats = !s.showStats; });
        if (emit.isDone()) co_return;
        const CatalogState& s = emit.state();
        // While a page is loading nothing is asked for, as the end of that load calls
        // ensureStatistics() itself, on success and on failure alike.
        if (s.showStats && !s.statistics && s.productsStatus != SubmissionStatus::inProgress) ensureStatistics();
    });
}

// ---- shop, tabs, permissions ----

void CatalogBloc::registerShopHandlers() {
    on<SetShopEvent>(
        [this](SetShopEvent event, Emitter emit) -> QCoro::Task<void> {
            // Same company and shop: only the shop list and the options built from it are renewed.
            // The saved layout and showByShops stay, and neither the page nor the layout is read
            // again.
            if (event.companyId == emit.state().tableSettingsCompanyId && event.shopId == emit.state().tableSettingsShopId) {
                emitCatalog(emit, [&](CatalogState& s) {
                    s.shops = event.shops;
                    s.tableOptions = tableOptionsFor(event.shops, s.savedTableSettings, s.companyCurrency);
                });
                co_return;
            }
            // The layout goes back to the defaults before the new one is read, so the previous
            // shop's columns are not shown for the new shop in the meantime.
            emitCatalog(emit, [&](CatalogState& s) {
                s.shops = event.shops;
                s.tableOptions = tableOptionsFor(event.shops, std::nullopt, s.companyCurrency);
                s.showByShops = showByShopsDefault_;
                s.savedTableSettings.reset();
                s.tableSettingsCompanyId = event.companyId;
                s.tableSettingsShopId = event.shopId;
            });
            followStatistics(emit);
            if (emit.isDone()) co_return;
            // Asked for before the layout is read, so the rows do not wait for the column
            // settings.
            askForPage(emit, emit.state().filter);
            std::optional<CatalogTableSettingsEntity> saved;
            try {
                auto reading = repository_->getTableSettings(event.companyId, event.shopId);
                saved = co_await emit.await(std::move(reading));
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                Log::w(QStringLiteral("catalog table settings unreadable, using the default columns"), std::current_exception());
                reportError(std::current_exception());
            }
            if (emit.isDone()) co_return;
            // The layout belongs to the ids of this event, and applying it after a move to another
            // shop would show the wrong columns.
            if (emit.state().tableSettingsCompanyId != event.companyId || emit.state().tableSettingsShopId != event.shopId) co_return;
            emitCatalog(emit, [&](CatalogState& s) {
                s.savedTableSettings = saved;
                s.showByShops = saved ? saved->showByShops : showByShopsDefault_;
                s.tableOptions = tableOptionsFor(event.shops, saved, s.companyCurrency);
            });
        },
        bloc::EventMode::Sequential);
    on<ChangeCatalogTabEvent>([this](ChangeCatalogTabEvent event, Emitter emit) -> QCoro::Task<void> {
        const std::optional<ProductQuantityTab> tab = quantityTabOfIndex(event.tab, emit.state());
        CatalogSearchFilter filter = emit.state().filter;
        filter.page = 1;
        filter.productQuantityTab = tab.value_or(ProductQuantityTab::all);
        // The scales tab is told by this flag alone, with the quantity tab at `all`. For index 3
        // the filter gets smallReminded and false; for the scales index it gets `all` and true.
        filter.isScalable = !tab.has_value();
        emitCatalog(emit, [&](CatalogState& s) {
            s.currentTab = event.tab;
            // The filter is stored here already, so GetCatalogProductsEvent finds no difference
            // from the state; the page has to be set to 1 above, not left to that handler.
            s.filter = filter;
        });
        if (emit.isDone()) co_return;
        add(GetCatalogProductsEvent{filter});
        // Opening the scales tab also compares the products with the last upload.
        if (!tab) add(CheckScalesDataChangedEvent{});
    });
    on<SetCatalogPermissionEvent>([this](SetCatalogPermissionEvent event, Emitter emit) -> QCoro::Task<void> {
        // The stream may repeat equal permissions; without this test each repeat would reload the
        // page.
        if (event.permissions == emit.state().permissions) co_return;
        emitCatalog(emit, [&](CatalogState& s) { s.permissions = event.permissions; });
        followStatistics(emit);
        if (!emit.isDone()) askForPage(emit, emit.state().filter);
    });
    on<SetAllowNegativeBalanceCatalogEvent>([](SetAllowNegativeBalanceCatalogEvent event, Emitter emit) -> QCoro::Task<void> {
        emitCatalog(emit, [&](CatalogState& s) { s.allowNegativeBalance = event.allowNegativeBalance; });
        co_return;
    });
}

// ---- reference lists ----

void CatalogBloc::registerReferenceHandlers() {
    // Builds a handler out of a state member and a repository read; the list read replaces the old
    // one as a whole. Errors are not caught here, and after one the field keeps its former list.
    const auto loadInto = [this](auto field, auto read) {
        return [this, field, read](auto, Emitter emit) -> QCoro::Task<void> {
            auto reading = read(*repository_);
            auto list = co_await emit.await(std::move(reading));
            emitCatalog(emit, [&](CatalogState& s) { s.*field = list; });
        };
    };
    on<GetBrandsEvent>(loadInto(&CatalogState::brands, [](CatalogRepository& r) { return r.getBrands(); }), bloc::EventMode::Droppable);
    on<GetCategoriesEvent>(loadInto(&CatalogState::categories, [](CatalogRepository& r) { return r.getCategories(); }),
                           bloc::EventMode::Droppable);
    on<GetSuppliersEvent>(loadInto(&CatalogState::suppliers, [](CatalogRepository& r) { return r.getSuppliers(); }),
                          bloc::EventMode::Droppable);
    on<GetCustomFieldsEvent>(loadInto(&CatalogState::customFields, [](CatalogRepository& r) { return r.getCustomFields(); }),
                             bloc::EventMode::Droppable);
    on<GetProductSkusEvent>(loadInto(&CatalogState::skus, [](CatalogRepository& r) { return r.getProductSkus(); }),
                            bloc::EventMode::Droppable);
    on<GetProductMeasurmentUnitsEvent>(
        loadInto(&CatalogState::measurmentUnits, [](CatalogRepository& r) { return r.getMeasurmentUnits(); }), bloc::EventMode::Droppable);
}

// ---- table settings ----

QCoro::Task<void> CatalogBloc::saveTableSettingsInOrder(CatalogTableSettingsEntity settings, QString companyId, QString shopId) {
    // Chain and repository are held by local shared pointers and `this` is not touched after the
    // waits, so a queued write can finish and wake the next one even if the bloc is gone by then.
    std::shared_ptr<CatalogWriteChain> chain = writes_;
    std::shared_ptr<CatalogRepository> repository = repository_;
    if (chain->busy) {
        async::Completer<void> turn;
        // The queue holds a copy of the completer, and completing that copy wakes the wait below.
        chain->waiting.push_back(turn);
        co_await turn.wait();
    }
    chain->busy = true;
    std::exception_ptr failure;
    try {
        auto writing = repository->saveTableSettings(std::move(settings), std::move(companyId), std::move(shopId));
        co_await std::move(writing);
    } catch (...) {
        // Kept until the queue has been served. Thrown from here, it would leave `busy` set and
        // the waiting writers asleep.
        failure = std::current_exception();
    }
    chain->busy = false;
    if (!chain->waiting.empty()) {
        async::Completer<void> next = chain->waiting.front();
        // Removed before it is completed, because completing may resume the waiter at once and
        // that writer works on the same queue. With A running and B and C waiting, the end of A
        // wakes B, and the end of B wakes C.
        chain->waiting.pop_front();
        chain->busy = true;  // held for the next writer until it resumes
        next.complete();
    }
    // The error reaches the caller of this very write; the writers behind it do not see it.
    if (failure) std::rethrow_exception(failure);
}

void CatalogBloc::registerTableHandlers() {
    on<LoadTableSettingsEvent>(
        [this](LoadTableSettingsEvent, Emitter emit) -> QCoro::Task<void> {
            const QString companyId = emit.state().tableSettingsCompanyId;
            const QString shopId = emit.state().tableSettingsShopId;
            std::optional<CatalogTableSettingsEntity> saved;
            try {
                auto reading = repository_->getTableSettings(companyId, shopId);
                saved = co_await emit.await(std::move(reading));
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                Log::w(QStringLiteral("catalog table settings unreadable, using the default columns"), std::current_exception());
                reportError(std::current_exception());
            }
            if (emit.isDone()) co_return;
            // The user may have changed shop during the read, and a layout read for the former ids
            // must not replace the present one.
            if (emit.state().tableSettingsCompanyId != companyId || emit.state().tableSettingsShopId != shopId) co_return;
            emitCatalog(emit, [&](CatalogState& s) {
                s.tableOptions = tableOptionsFor(s.shops, saved, s.companyCurrency);
                s.savedTableSettings = saved;
                s.showByShops = saved ? saved->showByShops : showByShopsDefault_;
            });
        },
        bloc::EventMode::Restartable);
    on<UpdateTableOptionsEvent>([this](UpdateTableOptionsEvent event, Emitter emit) -> QCoro::Task<void> {
        // An edit made for a company or shop that is no longer current is dropped, neither shown
        // nor saved.
        if (event.companyId != emit.state().tableSettingsCompanyId || event.shopId != emit.state().tableSettingsShopId) co_return;
        CatalogTableSettingsEntity layout;
        layout.showByShops = event.showByShops;
        for (const auto& o : event.tableOptions) layout.columns.push_back(toColumnSetting(o));
        // Shown before it is saved, so the table changes at once. The layout is also kept as the
        // saved one, because a later SetShopEvent for the same shop rebuilds the options from it.
        // A failed save does not undo this; it gives a message.
        emitCatalog(emit, [&](CatalogState& s) {
            s.tableOptions = event.tableOptions;
            s.showByShops = event.showByShops;
            s.savedTableSettings = layout;
        });
        std::exception_ptr failure;
        try {
            auto writing = saveTableSettingsInOrder(layout, event.companyId, event.shopId);
            co_await emit.await(std::move(writing));
            co_return;
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        reportError(failure);
        if (emit.isDone()) co_return;
        flashError(emit, tovix::tr(QStringLiteral("CATALOG_TABLE_SETTINGS_SAVE_FAILED")));
    });
}

// ---- export ----

void CatalogBloc::registerExportHandler() {
    on<DownloadTableEvent>(
        [this](DownloadTableEvent, Emitter emit) -> QCoro::Task<void> {
            emitCatalog(emit, [](CatalogState& s) { s.exportStatus = SubmissionStatus::inProgress; });
            std::exception_ptr failure;
            try {
                // A copy of the state at the start: filter, shops and columns all come from it, so
                // changes made while the file is written do not mix into it.
                const CatalogState start = emit.state();
                CatalogExportContext context;
                context.rate = start.companyCurrency.effectiveRate();
                context.quantityTab = start.filter.productQuantityTab;
                // Without this permission the export is bound to the shops in the state. The set
                // is given even when it is empty, which is not the same as leaving permittedShops
                // unset, as happens with the permission.
                if (!start.isPermitted(catalog_permissions::productList)) {
                    QSet<QString> own;
                    for (const auto& shop : start.shops) {
                        if (shop.id) own.insert(*shop.id);
                    }
                    context.permittedShops = own;
                }
                QList<CatalogShopSelection> selections;
                // No table options means there is no shop choice to follow, so each shop that has
                // an id is taken.
                if (start.showByShops && start.tableOptions.isEmpty()) {
                    for (const auto& shop : start.shops) {
                        if (shop.id) selections.push_back({true, *shop.id, true});
                    }
                } else if (start.showByShops) {
                    selections = xlsxShopSelectionsOf(start.tableOptions);
                }
                // Follows the selections and not showByShops: with the switch on but no shop
                // chosen the sheet is laid out without shop columns.
                const bool perShop = !selections.isEmpty();
                const QList<CatalogXlsxColumn> columns = xlsxColumnsOf(start.tableOptions, context.rate, perShop);
                if (start.tableOptions.isEmpty()) {
                    for (CatalogTableColumnTypes t : defaultExportColumnTypes()) {
                        // Per-shop columns are governed by the selections, and a currency column
                        // is left out when the rate does not allow it.
                        if (isPerShopColumn(t) || !isCatalogXlsxCurrencyColumnAvailable(t, context.rate)) continue;
                        context.valueColumns.insert(int(t));
                    }
                } else {
                    for (const auto& o : start.tableOptions) {
                        if (o.isSelected && !isPerShopColumn(o.type)) context.valueColumns.insert(int(o.type));
                    }
                }
                // The rows of each slice are made and written into the file on a pool thread while
                // the store reads the next slice; the file is finished once the user chose where.
                std::shared_ptr<CatalogXlsxSheet> sheet = xlsx_->openSheet(columns, perShop);
                auto writing = writeCatalogExport(repository_, start.filter, CatalogRowShape{selections, start.shops, context}, sheet);
                // All rows are written before the user is asked for a place, so a failed read ends
                // the export without opening that question.
                co_await emit.await(std::move(writing));
                auto saving = xlsx_->saveSheet(std::move(sheet));
                const std::optional<QString> path = co_await emit.await(std::move(saving));
                if (!path) {
                    // Cancelled: nothing was written, so nothing is reported either.
                    emitCatalog(emit, [](CatalogState& st) { st.exportStatus = SubmissionStatus::initial; });
                    co_return;
                }
                emitCatalog(emit, [](CatalogState& st) { st.exportStatus = SubmissionStatus::success; });
                flashSuccess(emit, tovix::tr(QStringLiteral("CATALOG_EXPORT_SUCCESS")));
                co_return;
            } catch (const bloc::HandlerCancelled&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            reportError(failure);
            if (emit.isDone()) co_return;
            emitCatalog(emit, [](CatalogState& s) { s.exportStatus = SubmissionStatus::failure; });
            // A save that failed (a folder that cannot be written) is said, not left silent.
            flashError(emit, tovix::tr(QStringLiteral("CATALOG_EXPORT_FAILED")));
        },
        bloc::EventMode::Droppable);
}

// ---- label scales ----

void CatalogBloc::registerScalesHandlers() {
    on<CheckScalesIntegrationEvent>(
        [this](CheckScalesIntegrationEvent, Emitter emit) -> QCoro::Task<void> {
            auto checking = repository_->isScalesInstalled();
            const bool installed = co_await emit.await(std::move(checking));
            const bool changed = installed != emit.state().isScalesIntegrationInstalled;
            // 0 when not installed, the known count when nothing changed. After a new installation
            // the count is read below, and if that read fails the known one stays.
            int count = installed ? emit.state().scalableCount : 0;
            if (installed && changed) {
                try {
                    auto reading = repository_->getScalableProducts();
                    count = int((co_await emit.await(std::move(reading))).size());
                } catch (const bloc::HandlerCancelled&) {
                    throw;
                } catch (...) {
                    reportError(std::current_exception());
                }
            }
            if (emit.isDone()) co_return;
            // Worked out before the emit, which changes both the installed flag and the current
            // tab this looks at.
            const bool leaveScalesTab = !installed && emit.state().currentTab == emit.state().scalesTabIndex();
            emitCatalog(emit, [&](CatalogState& s) {
                s.isScalesIntegrationInstalled = installed;
                s.scalableCount = count;
                if (leaveScalesTab) s.currentTab = 0;
            });
            if (emit.isDone()) co_return;
            if (leaveScalesTab) {
                // The stored filter may still ask for scale products, so a fresh one is sent along
                // with the move to the first tab. GetCatalogProductsEvent stores it and loads the
                // page.
                CatalogSearchFilter filter = emit.state().filter;
                filter.page = 1;
                filter.productQuantityTab = ProductQuantityTab::all;
                filter.isScalable = false;
                filter.customFields.clear();
                filter.currencyRate = 1;
                add(GetCatalogProductsEvent{filter});
            } else if (installed && changed) {
                // Only for a new installation; with an unchanged one the products timer already
                // brings these checks about.
                add(CheckScalesDataChangedEvent{});
            }
        },
        bloc::EventMode::Restartable);
    on<CheckScalesDataChangedEvent>(
        [this](CheckScalesDataChangedEvent, Emitter emit) -> QCoro::Task<void> {
            auto reading = repository_->getScalableProducts();
            const QList<ScalableProductEntity> products = co_await emit.await(std::move(reading));
            const QString hash = scalesSnapshotHashOf(products);
            // Without a scales repository both stay empty, which means no change flag and no
            // message about new products.
            std::optional<QString> storedHash;
            std::optional<qint64> storedCount;
            if (scales_) {
                auto snapshot = scales_->getSnapshot();
                storedHash = co_await emit.await(std::move(snapshot));
                auto counting = scales_->getCount();
                storedCount = co_await emit.await(std::move(counting));
            }
            // With no hash from an earlier upload there is nothing to differ from, so the data
            // does not count as changed.
            const bool changed = storedHash && *storedHash != hash;
            // Read before it is overwritten below, as the message needs the count of the check
            // before this one.
            const std::optional<int> previous = previousScalableCount_;
            const int length = int(products.size());
            previousScalableCount_ = length;
            emitCatalog(emit, [&](CatalogState& s) {
                s.scalableCount = length;
                s.scalesDataChanged = changed;
                // Once the products match the upload again the dismissal is lifted, so the next
                // difference can show the banner. While the difference lasts, a dismissed banner
                // stays dismissed.
                if (!changed) s.scalesBannerDismissed = false;
            });
            // Said when there are more products than were uploaded and the count moved since the
            // last check. With 10 uploaded, going from 11 to 12 gives the message, and a further
            // check at 12 does not. On the first check `previous` is empty and so unequal to any
            // count.
            if (storedCount && length > *storedCount && previous != length) flashSuccess(emit, tovix::tr(QStringLiteral("SCALES_NEW_PRODUCT_ADDED")));
        },
        bloc::EventMode::Restartable);
    on<DismissScalesBannerEvent>([](DismissScalesBannerEvent, Emitter emit) -> QCoro::Task<void> {
        emitCatalog(emit, [](CatalogState& s) { s.scalesBannerDismissed = true; });
        co_return;
    });
}

}  // namespace tovix::catalog
