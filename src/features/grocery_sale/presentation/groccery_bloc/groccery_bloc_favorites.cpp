// The favourites grid: loaded from the device first, then from the server (which also drains
// the unsent changes), added to and edited, a category tile's products and the category search.

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"

namespace tovix::grocery {

namespace {
// The quiet time of the category search alone; the other events here are registered without one.
constexpr auto kCategoryQuietTime = std::chrono::milliseconds(300);
}  // namespace

// Restartable is set where only the newest event counts (loading the favourites, refreshing the
// categories, searching): a newer event cancels the run that is still waiting. Adding, editing,
// opening and closing keep the default mode.
void GrocceryBloc::registerFavoriteHandlers() {
    on<GetBookmarkedProdcutsEvent>([this](GetBookmarkedProdcutsEvent e, Emitter emit) { return onGetBookmarked(e, emit); },
                                   bloc::EventMode::Restartable);
    on<RefreshGroceryCategoriesEvent>(
        [this](RefreshGroceryCategoriesEvent, Emitter emit) -> QCoro::Task<void> {
            // Without runResource the sync is skipped, but an open search is still repeated below.
            if (deps_.runResource) {
                auto running = deps_.runResource(sync::SyncResource::categories);
                co_await emit.await(std::move(running));
            }
            // Read after the sync, so it is the query the state holds now. With "milk" the search
            // runs again over the refreshed categories; with an empty query there is nothing to
            // repeat. It goes through add(), so the search keeps its own mode and quiet time.
            const QString query = emit.state().categorySearchedQuery;
            if (!query.isEmpty()) add(SearchGroceryCategoryEvent{query});
        },
        bloc::EventMode::Restartable);
    // The write is awaited first because emitFavorites reads the cached list back: the grid shows
    // what was stored, not the event's product. If the write throws, neither the analytics nor the
    // new grid follows.
    on<AddBookmarkedProductEvent>([this](AddBookmarkedProductEvent e, Emitter emit) -> QCoro::Task<void> {
        if (!deps_.bookmarks) co_return;
        auto adding = deps_.bookmarks->addFavorite(e.product.id.value_or(QString()), e.product.image, e.product.name);
        co_await emit.await(std::move(adding));
        if (deps_.sendAnalytics) deps_.sendAnalytics(QStringLiteral("clear_bookmarked_products"), QStringLiteral("add"));
        auto emitting = emitFavorites(emit);
        co_await std::move(emitting);
    });
    // Follows the same order as adding, but hands over the whole edited list with the keys to
    // delete. The event is the handler's own copy, so both can be moved out of it.
    on<ApplyBookmarkEditChangesEvent>([this](ApplyBookmarkEditChangesEvent e, Emitter emit) -> QCoro::Task<void> {
        if (!deps_.bookmarks) co_return;
        auto replacing = deps_.bookmarks->replaceFavorites(std::move(e.favorites), std::move(e.deletableKeys));
        co_await emit.await(std::move(replacing));
        if (deps_.sendAnalytics) deps_.sendAnalytics(QStringLiteral("clear_bookmarked_products"), QStringLiteral("change"));
        auto emitting = emitFavorites(emit);
        co_await std::move(emitting);
    });
    on<OpenFavoriteCategoryEvent>([this](OpenFavoriteCategoryEvent e, Emitter emit) { return onOpenFavoriteCategory(std::move(e), emit); });
    on<CloseFavoriteCategoryEvent>([](CloseFavoriteCategoryEvent, Emitter emit) -> QCoro::Task<void> {
        emit(emit.state().copyWithTransients({.categoryProducts = QList<SaleProductEntity>{},
                                              .categoryProductsStatus = SubmissionStatus::initial,
                                              .clearSelectedFavoriteCategory = true}));
        co_return;
    });
    on<SearchGroceryCategoryEvent>([this](SearchGroceryCategoryEvent e, Emitter emit) { return onSearchCategory(std::move(e), emit); },
                                   bloc::EventMode::Restartable, kCategoryQuietTime);
}

// Emits up to twice: the cached list first, while favoritesLoaded is still false, then the
// server's. Once loaded, a later event skips the cache and the grid changes only when the server
// answers.
QCoro::Task<void> GrocceryBloc::onGetBookmarked(GetBookmarkedProdcutsEvent, Emitter emit) {
    if (!deps_.bookmarks) co_return;
    try {
        if (!emit.state().favoritesLoaded) {
            auto cached = deps_.bookmarks->getFavorites(FavoritesSource::cache);
            auto favorites = co_await emit.await(std::move(cached));
            // Worked out before favorites is moved into the state, since a moved-from list can no
            // longer be relied on.
            auto products = productsOf(favorites);
            emit(emit.state().copyWithTransients(
                {.bookmarkedProducts = std::move(products), .favorites = std::move(favorites), .favoritesLoaded = true}));
        }
        auto remote = deps_.bookmarks->getFavorites(FavoritesSource::remote);
        auto favorites = co_await emit.await(std::move(remote));
        auto products = productsOf(favorites);
        emit(emit.state().copyWithTransients({.bookmarkedProducts = std::move(products),
                                              .favorites = std::move(favorites),
                                              .favoritesLoaded = true,
                                              .favoritesReadError = QString()}));
    } catch (const bloc::HandlerCancelled&) {
        // Cancellation has to leave before the general catch, or a run replaced by a newer event
        // would be logged and reported as a failed load.
        throw;
    } catch (...) {
        Log::e(QStringLiteral("getBookmarkedProducts failed"), std::current_exception());
        reportError(std::current_exception());
        // The read error is put in the state only when there are no favourites: with five cached
        // ones and no network, the five stay and nothing is emitted.
        if (!emit.isDone() && emit.state().favorites.isEmpty()) {
            emit(emit.state().copyWithTransients({.favoritesLoaded = true, .favoritesReadError = net::errorMessage(std::current_exception())}));
        }
    }
}

// Needs deps_.bookmarks to be set; the add and edit handlers check it before calling.
QCoro::Task<void> GrocceryBloc::emitFavorites(Emitter emit) {
    auto cached = deps_.bookmarks->getFavorites(FavoritesSource::cache);
    auto favorites = co_await emit.await(std::move(cached));
    auto products = productsOf(favorites);
    emit(emit.state().copyWithTransients({.bookmarkedProducts = std::move(products), .favorites = std::move(favorites), .favoritesLoaded = true}));
    // favoritesLoaded is true by now, so the queued load goes straight to the server. Being
    // Restartable, it also replaces a load that is still waiting.
    add(GetBookmarkedProdcutsEvent{});
}

QCoro::Task<void> GrocceryBloc::onOpenFavoriteCategory(OpenFavoriteCategoryEvent event, Emitter emit) {
    // Emitted before the read, so the chosen category and its progress are in the state while the
    // store answers.
    emit(emit.state().copyWithTransients({.categoryProductsStatus = SubmissionStatus::inProgress, .selectedFavoriteCategory = event.category}));
    QList<SaleProductEntity> products;
    if (deps_.bookmarks) {
        try {
            auto reading = deps_.bookmarks->getCategoryProducts(event.category.id);
            products = co_await emit.await(std::move(reading));
        } catch (const bloc::HandlerCancelled&) {
            throw;
        } catch (...) {
            reportError(std::current_exception());
        }
    }
    emit(emit.state().copyWithTransients({.categoryProducts = std::move(products), .categoryProductsStatus = SubmissionStatus::success}));
}

QCoro::Task<void> GrocceryBloc::onSearchCategory(SearchGroceryCategoryEvent event, Emitter emit) {
    // An empty query ends the search. Clearing the stored query also keeps a category refresh from
    // repeating the old one.
    if (event.query.isEmpty()) {
        emit(emit.state().copyWithTransients({.categorySearchResults = QList<GroceryCategoryEntity>{},
                                              .categorySearchStatus = SubmissionStatus::initial,
                                              .categorySearchedQuery = QString()}));
        co_return;
    }
    // The query is stored before the wait, so a category refresh in the meantime can find it.
    emit(emit.state().copyWithTransients({.categorySearchStatus = SubmissionStatus::inProgress, .categorySearchedQuery = event.query}));
    if (!deps_.bookmarks) co_return;
    try {
        auto searching = deps_.bookmarks->searchCategories(event.query);
        auto found = co_await emit.await(std::move(searching));
        emit(emit.state().copyWithTransients(
            {.categorySearchResults = std::move(found), .categorySearchStatus = SubmissionStatus::success, .categorySearchedQuery = event.query}));
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("searchGroceryCategory failed"), std::current_exception());
        reportError(std::current_exception());
        // The failed query stays in the state, so the next category refresh tries it again.
        emit(emit.state().copyWithTransients({.categorySearchStatus = SubmissionStatus::failure, .categorySearchedQuery = event.query}));
    }
}

}  // namespace tovix::grocery
