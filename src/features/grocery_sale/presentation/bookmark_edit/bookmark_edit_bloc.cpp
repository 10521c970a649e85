/*
 * Keeps the draft of the favourites grid while it is edited. The handlers copy or build a state,
 * change it and emit it whole; a rejected add or replace ends without emitting. Initialising
 * records the keys of the starting tiles, and later edits leave that set alone, so the draft can
 * be compared with its start.
 */
#include "features/grocery_sale/presentation/bookmark_edit/bookmark_edit_bloc.h"

namespace tovix::grocery {

namespace {

// Type and id are matched together, so a product and a category with the same id are different
// tiles.
int favoriteIndexOf(const QList<GroceryFavorite>& list, GroceryFavoriteType type, const QString& id) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].type == type && list[i].entityId == id) return i;
    }
    return -1;
}

}  // namespace

BookmarkEditBloc::BookmarkEditBloc() : bloc::Bloc<BookmarkEditState>(QStringLiteral("BookmarkEditBloc"), BookmarkEditState{}) {
    on<InitializeBookmarkEditEvent>([](InitializeBookmarkEditEvent e, Emitter emit) -> QCoro::Task<void> {
        BookmarkEditState s;
        // The keys are read before the next line moves the list out of the event.
        for (const auto& f : e.initialFavorites) s.initialKeys.insert(f.key());
        s.favorites = std::move(e.initialFavorites);
        s.isEditing = true;
        emit(std::move(s));
        // With no co_await in the body, this co_return is what makes the lambda a coroutine that
        // yields its Task.
        co_return;
    });
    on<AddBookmarkEditProductEvent>([](AddBookmarkEditProductEvent e, Emitter emit) -> QCoro::Task<void> {
        const QString id = e.product.id.value_or(QString());
        auto s = emit.state();
        if (id.isEmpty() || favoriteIndexOf(s.favorites, GroceryFavoriteType::product, id) >= 0) co_return;
        // The id was copied above because the product is moved here. The length before the push is
        // the new position: after three tiles the fourth gets 3.
        s.favorites.push_back(GroceryFavorite::ofProduct(std::move(e.product), id, s.favorites.size()));
        emit(std::move(s));
    });
    on<ReplaceBookmarkEditProductEvent>([](ReplaceBookmarkEditProductEvent e, Emitter emit) -> QCoro::Task<void> {
        const QString id = e.product.id.value_or(QString());
        auto s = emit.state();
        if (id.isEmpty() || e.index < 0 || e.index >= s.favorites.size()) co_return;
        // Looked up before the overwrite, since afterwards the search could stop at the new tile
        // and miss the old one. With A, B, C and C put at index 0 this gives 2; the list becomes
        // C, B, C and then C, B.
        const int elsewhere = favoriteIndexOf(s.favorites, GroceryFavoriteType::product, id);
        s.favorites[e.index] = GroceryFavorite::ofProduct(std::move(e.product), id, e.index);
        // The product moves here from its old tile.
        if (elsewhere >= 0 && elsewhere != e.index) s.favorites.removeAt(elsewhere);
        emit(std::move(s));
    });
    on<AddBookmarkEditCategoryEvent>([](AddBookmarkEditCategoryEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        const QString id = e.category.id;
        if (id.isEmpty() || favoriteIndexOf(s.favorites, GroceryFavoriteType::category, id) >= 0) co_return;
        s.favorites.push_back(GroceryFavorite::ofCategory(std::move(e.category), id, s.favorites.size()));
        emit(std::move(s));
    });
    on<RemoveBookmarkEditFavoriteEvent>([](RemoveBookmarkEditFavoriteEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.favorites.removeIf([&](const GroceryFavorite& f) { return f.type == e.entityType && f.entityId == e.entityId; });
        emit(std::move(s));
        co_return;
    });
    on<ReorderBookmarkEditFavoritesEvent>([](ReorderBookmarkEditFavoritesEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        // The event's list replaces the draft whole, so it has to carry each tile that is to stay.
        s.favorites = std::move(e.favorites);
        emit(std::move(s));
        co_return;
    });
    on<ClearBookmarkEditEvent>([](ClearBookmarkEditEvent, Emitter emit) -> QCoro::Task<void> {
        // Back to the state the bloc was constructed with, so the recorded starting keys go too.
        emit(BookmarkEditState{});
        co_return;
    });
}

}  // namespace tovix::grocery
