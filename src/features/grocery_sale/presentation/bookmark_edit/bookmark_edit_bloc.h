#pragma once

// The favourites editor's private copy of the grid: nothing reaches the store until the editor
// applies the whole list through the grocery controller. Duplicates are refused per type and id.

#include "core/bloc/controller.h"
#include "features/grocery_sale/domain/grocery_entities.h"

#include <QSet>

namespace tovix::grocery {

struct BookmarkEditState {
    QList<GroceryFavorite> favorites;
    QSet<QString> initialKeys;  // the favourites the editor was opened with
    bool isEditing = false;
    bool operator==(const BookmarkEditState&) const = default;
};

struct InitializeBookmarkEditEvent {
    QList<GroceryFavorite> initialFavorites;
};
struct AddBookmarkEditProductEvent {
    SaleProductEntity product;
};
struct ReplaceBookmarkEditProductEvent {
    int index = 0;
    SaleProductEntity product;
};
struct AddBookmarkEditCategoryEvent {
    GroceryCategoryEntity category;
};
struct RemoveBookmarkEditFavoriteEvent {
    GroceryFavoriteType entityType = GroceryFavoriteType::product;
    QString entityId;
};
struct ReorderBookmarkEditFavoritesEvent {
    QList<GroceryFavorite> favorites;
};
struct ClearBookmarkEditEvent {};

class BookmarkEditBloc : public bloc::Bloc<BookmarkEditState> {
public:
    BookmarkEditBloc();
};

}  // namespace tovix::grocery
