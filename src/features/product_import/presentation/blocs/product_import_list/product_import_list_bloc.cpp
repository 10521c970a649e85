/*
 * Runs the document list by turning user events and repository streams into new states. Stream
 * callbacks do not touch the state themselves: they add events, and the handlers registered in the
 * constructor copy the current state, change it and emit it. Changes to the query end in
 * watchImports, which drops the old page subscription and opens a new one under a higher
 * generation number. Creating and deleting are coroutines that wait for the repository and then
 * read the state again before changing it.
 */
#include "features/product_import/presentation/blocs/product_import_list/product_import_list_bloc.h"

#include <QPointer>

namespace tovix::product_import {

// Rounds up: 20 rows at 10 a page give 29 / 10 = 2, and 21 give 30 / 10 = 3. A total of zero or a
// limit of zero or less gives 1, which also keeps the division from meeting a zero.
int pageCountOf(qint64 total, int limit) {
    if (total <= 0 || limit <= 0) return 1;
    return int((total + limit - 1) / limit);
}

ProductImportListBloc::ProductImportListBloc(std::shared_ptr<ProductImportRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("ProductImportListBloc"), ProductImportListState{}, parent), repository_(std::move(repository)) {
    on<ProductImportListStarted>([this](ProductImportListStarted, Emitter emit) -> QCoro::Task<void> {
        // Without the permission no stream is opened. The state starts with isLoading true, so it
        // is lowered here or the list would seem to load for good.
        if (!repository_->mayOperate()) {
            auto refused = emit.state();
            refused.isLoading = false;
            emit(refused);
            emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NO_PERMISSION"));
            co_return;
        }
        auto s = emit.state();
        s.isLoading = true;
        emit(s);
        watchImports(emit.state());
        // The streams may deliver after this object is gone, so the callbacks hold a guarded
        // pointer and test it.
        QPointer<ProductImportListBloc> self(this);
        // Dropping the old subscription first keeps two from running side by side while the new
        // one is opened, should the start event come again.
        shopSubscription_.reset();
        shopSubscription_ = repository_->watchShops().listen(
            [self](const QList<ShopEntity>& shops) {
                if (self) self->add(ProductImportListShopsLoaded{shops});
            },
            [self](std::exception_ptr e) {
                if (self) self->add(ProductImportListFailed{e, QStringLiteral("PRODUCT_IMPORT_SHOPS_LOAD_FAILED")});
            });
        tillShopSubscription_.reset();
        tillShopSubscription_ = repository_->watchCurrentShopId().listen([self](const QString& id) {
            if (self) self->add(ProductImportListTillShopLoaded{id});
        });
        co_return;
    });
    on<ProductImportListLoaded>([this](ProductImportListLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.isLoading = false;
        s.imports = std::move(e.imports);
        s.totalCount = e.total;
        emit(s);
        const int pages = pageCountOf(e.total, emit.state().limit);
        // The list can shrink under an open page: on page 3 with 20 rows left at 10 a page there
        // are 2 pages, so a move to page 2 follows. That query then satisfies the test, and the
        // correction stops.
        if (emit.state().page > pages) add(ProductImportListPageChanged{pages});
        co_return;
    });
    on<ProductImportListShopsLoaded>([this](ProductImportListShopsLoaded e, Emitter emit) -> QCoro::Task<void> {
        // The matching ids are part of the page query, so they are taken before the shops are
        // replaced and compared afterwards. With an empty search both sets are empty and the query
        // is left running.
        const auto before = shopsMatching(emit.state());
        auto s = emit.state();
        s.shops = std::move(e.shops);
        emit(s);
        if (shopsMatching(emit.state()) != before) watchImports(emit.state());
        co_return;
    });
    on<ProductImportListTillShopLoaded>([](ProductImportListTillShopLoaded e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.tillShopId = e.shopId;
        emit(s);
        co_return;
    });
    on<ProductImportListSearchChanged>([this](ProductImportListSearchChanged e, Emitter emit) -> QCoro::Task<void> {
        if (e.search == emit.state().search) co_return;
        auto s = emit.state();
        s.search = e.search;
        // The old page number may lie past the end of the new result, so the search, the filter
        // and the page size go back to the first page.
        s.page = 1;
        emit(s);
        watchImports(emit.state());
    });
    on<ProductImportListFilterApplied>([this](ProductImportListFilterApplied e, Emitter emit) -> QCoro::Task<void> {
        if (e.filter == emit.state().filter) co_return;
        auto s = emit.state();
        s.filter = e.filter;
        s.page = 1;
        s.isLoading = true;
        emit(s);
        watchImports(emit.state());
    });
    on<ProductImportListPageChanged>([this](ProductImportListPageChanged e, Emitter emit) -> QCoro::Task<void> {
        if (e.page == emit.state().page) co_return;
        auto s = emit.state();
        s.page = e.page;
        emit(s);
        watchImports(emit.state());
    });
    on<ProductImportListLimitChanged>([this](ProductImportListLimitChanged e, Emitter emit) -> QCoro::Task<void> {
        if (e.limit == emit.state().limit) co_return;
        auto s = emit.state();
        s.limit = e.limit;
        s.page = 1;
        emit(s);
        watchImports(emit.state());
    });
    on<ProductImportListCreateDraftRequested>([this](ProductImportListCreateDraftRequested e, Emitter emit) { return onCreateDraft(e, emit); });
    on<ProductImportListDeleteDraftRequested>([this](ProductImportListDeleteDraftRequested e, Emitter emit) { return onDeleteDraft(e, emit); });
    on<ProductImportListFailed>([this](ProductImportListFailed e, Emitter emit) -> QCoro::Task<void> {
        // The exception pointer may be null, in which case just the message key is shown.
        if (e.error) reportError(e.error);
        auto s = emit.state();
        s.isLoading = false;
        emit(s);
        emitFailure(emit, e.failureKey);
        co_return;
    });
}

// The call resolves to this class's own version, as virtual calls in a destructor do. Resetting a
// slot that is already empty does nothing, so closing earlier does no harm.
ProductImportListBloc::~ProductImportListBloc() { onClosing(); }

void ProductImportListBloc::onClosing() {
    pageSubscription_.reset();
    shopSubscription_.reset();
    tillShopSubscription_.reset();
}

// An empty search gives an empty set, not all the shops. A search of " Mar " becomes "mar" and
// matches a shop named "Market"; shops without an id are skipped, and one without a name counts as
// having an empty name.
QSet<QString> ProductImportListBloc::shopsMatching(const ProductImportListState& state) {
    QSet<QString> out;
    const QString needle = state.search.trimmed().toLower();
    if (needle.isEmpty()) return out;
    for (const auto& shop : state.shops) {
        if (!shop.id || shop.id->isEmpty()) continue;
        if (shop.name.value_or(QString()).toLower().contains(needle)) out.insert(*shop.id);
    }
    return out;
}

void ProductImportListBloc::watchImports(const ProductImportListState& state) {
    pageSubscription_.reset();
    // Each query takes the next number and its callbacks remember it: once query 5 is open, a
    // delivery from query 4 fails the comparison and adds no event.
    const int generation = ++generation_;
    QPointer<ProductImportListBloc> self(this);
    // A page of a replaced query never reaches the list, whatever the store still delivers.
    auto current = [self, generation] { return self && self->generation_ == generation; };
    pageSubscription_ = repository_->watchImportPage(state.filter, state.limit, state.page, state.search, shopsMatching(state))
                            .listen(
                                [self, current](const ProductImportPageEntity& page) {
                                    if (current()) self->add(ProductImportListLoaded{page.imports, page.total});
                                },
                                [self, current](std::exception_ptr e) {
                                    if (current()) self->add(ProductImportListFailed{e, QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED")});
                                });
}

// Emits the key and then the same state without it, so later states do not carry an old failure.
// The state is read again in between because listeners of the first emission may have led to a
// change.
void ProductImportListBloc::emitFailure(const Emitter& emit, const QString& key) {
    auto s = emit.state();
    s.failureKey = key;
    emit(s);
    if (emit.isDone()) return;
    s = emit.state();
    s.failureKey.clear();
    emit(s);
}

QCoro::Task<void> ProductImportListBloc::onCreateDraft(ProductImportListCreateDraftRequested e, Emitter emit) {
    if (e.shopId.isEmpty()) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NO_SHOP"));
        co_return;
    }
    if (e.name.trimmed().isEmpty()) {
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_NO_NAME"));
        co_return;
    }
    // A second request while one is running is dropped without a message, so a double click makes
    // one draft.
    if (emit.state().isCreating) co_return;
    auto s = emit.state();
    s.isCreating = true;
    emit(s);
    std::optional<ProductImportEntity> created;
    try {
        auto creating = emit.await(repository_->createDraft(e.name.trimmed(), e.shopId));
        // Cancellation is passed on because it is not a failed creation; other exceptions are
        // reported and leave created empty, which becomes the failure message below.
        created = co_await std::move(creating);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    // Other handlers may have emitted during the wait, so writing back the copy made before it
    // would undo their changes.
    s = emit.state();
    s.isCreating = false;
    if (!created) {
        emit(s);
        emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_CREATE_FAILED"));
        co_return;
    }
    s.createdDraft = created;
    emit(s);
    if (emit.isDone()) co_return;
    s = emit.state();
    // The new draft stands in one emission and is cleared in the next, so it is not announced
    // again with later states.
    s.createdDraft.reset();
    emit(s);
}

QCoro::Task<void> ProductImportListBloc::onDeleteDraft(ProductImportListDeleteDraftRequested e, Emitter emit) {
    // Three outcomes: empty means the call threw, false means the repository refused, and true
    // needs no message. The first two get different keys.
    std::optional<bool> deleted;
    try {
        auto deleting = emit.await(repository_->deleteDraft(e.id));
        deleted = co_await std::move(deleting);
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
    }
    if (emit.isDone()) co_return;
    if (!deleted) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_FAILED"));
    else if (!*deleted) emitFailure(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_REFUSED"));
}

}  // namespace tovix::product_import
