#pragma once

// The favourites editor: the left column shows the editor's grid of tiles, which are dragged to
// other cells, dropped in from the search page or removed; the right column shows the search
// page over products and categories. The working list lives in BookmarkEditBloc and reaches the
// store only when the editor applies it. Keys: arrows move between cells, Delete removes the
// current tile, Ctrl+Left and Ctrl+Right move it one cell, Enter on a search result adds it.

#include "core/async/subscription.h"
#include "features/grocery_sale/presentation/bookmark_edit/bookmark_edit_bloc.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include <QListView>
#include <QMimeData>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QAbstractButton;

namespace tovix {
class CustomKeyboard;
}

namespace tovix::grocery {

// What a dragged tile carries: the product when it comes from the search page, and the index of
// its cell (editor) or of its result (search page).
struct BookmarkDragData {
    std::optional<SaleProductEntity> product;
    int index = 0;
    bool fromSearch = false;
};

class BookmarkDragMime : public QMimeData {
    Q_OBJECT
public:
    static QString format() { return QStringLiteral("application/x-tovix-bookmark"); }
    explicit BookmarkDragMime(BookmarkDragData data);
    const BookmarkDragData& data() const { return data_; }

private:
    BookmarkDragData data_;
};

// A grid of tiles that drags its tiles with their BookmarkDragData and takes drops by cell.
class BookmarkTileGrid : public QListView {
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::optional<BookmarkDragData>(int row)> dragData;  // none: the tile stays put
        std::function<void(const BookmarkDragData&, int row)> drop;        // row -1: below the cells
        std::function<void(int hoveredRow, int draggedRow)> dragState;     // -1 for none
    };
    BookmarkTileGrid(ProductTilesModel* model, ProductTileDelegate* delegate, Hooks hooks, QWidget* parent = nullptr);
    ProductTilesModel* tiles() const { return model_; }
    // The tile as the drag shows it, at most 186 by 195.
    QPixmap dragImage(int row) const;

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void setDragState(int hovered, int dragged);

    ProductTilesModel* model_;
    ProductTileDelegate* delegate_;
    Hooks hooks_;
    int hovered_ = -1;
    int dragged_ = -1;
};

class EditBookmarksScreen : public QWidget {
    Q_OBJECT
public:
    EditBookmarksScreen(GrocceryBloc& bloc, BookmarkEditBloc& edit, QString currency, std::function<void()> close, QWidget* parent = nullptr);

    // The grid's cells for a working list of that many favourites: 30, or one free cell more
    // once the list has 30.
    static int cellCount(int favorites) { return favorites < 30 ? 30 : favorites + 1; }
    // Each opening starts from the grocery state's favourites.
    void start();
    // A drop of that payload on that cell (a free cell counts as the one after the last tile).
    void dropOn(const BookmarkDragData& data, int cell);
    void removeAt(int cell);
    void apply();
    void closeEditor();
    BookmarkTileGrid* grid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void render();
    void moveTile(int from, int to);

    GrocceryBloc& bloc_;
    BookmarkEditBloc& edit_;
    std::function<void()> close_;
    Subscription editSub_;
    Subscription gridSub_;
    BookmarkTileGrid* grid_ = nullptr;
    QAbstractButton* apply_ = nullptr;
    ProductTilesModel* model_ = nullptr;
    int hovered_ = -1;
    int dragged_ = -1;
};

class SearchBookmarkProductsPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { productsTab = 0,
               categoriesTab = 1 };
    SearchBookmarkProductsPage(GrocceryBloc& bloc, BookmarkEditBloc& edit, QString currency, QString keyboardLayout, QWidget* parent = nullptr);

    void selectTab(int tab);
    int tab() const { return tab_; }
    void onScreenKey(const QString& key);
    QLineEdit* field() const { return field_; }
    GrocerySearchBar* searchBar() const { return bar_; }
    BookmarkTileGrid* results() const { return grid_; }
    QLabel* notice() const { return notice_; }
    // Stands in the results' place while a search for the typed text runs.
    QWidget* loader() const { return loader_; }
    CustomKeyboard* keyboard() const { return keyboard_; }
    void reset();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void render();
    void search();
    void choose(int row);
    QList<QString> favoriteProductIds() const;

    GrocceryBloc& bloc_;
    BookmarkEditBloc& edit_;
    Subscription stateSub_;
    Subscription editSub_;
    GrocerySearchBar* bar_ = nullptr;
    QLineEdit* field_ = nullptr;
    QAbstractButton* tabButtons_[2] = {nullptr, nullptr};
    BookmarkTileGrid* grid_ = nullptr;
    ProductTilesModel* model_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* loader_ = nullptr;
    CustomKeyboard* keyboard_ = nullptr;
    int tab_ = productsTab;
    int dragged_ = -1;
};

}  // namespace tovix::grocery
