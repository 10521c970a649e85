/*
 * Lets the user arrange favourite products and categories on a grid of tiles and search for more
 * to add. BookmarkTileGrid turns mouse drags into BookmarkDragData and reports them through hooks,
 * which the two pages fill in. Both pages send events to the shared BookmarkEditBloc and rebuild
 * their tiles in render() when its state changes; they don't edit the tiles directly. The working
 * list is loaded by start() and handed to the GrocceryBloc by apply(), while closeEditor() drops
 * it. A product chosen in the search while no editing is under way goes straight to the
 * GrocceryBloc.
 */
#include "features/grocery_sale/presentation/page/grocery_favorites_editor.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/keyboard/custom_keyboard.h"
#include "core/shared_ui/parts/loaders.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tovix::grocery {

namespace {

const QColor kEditorAccent{0x1F, 0x78, 0xFF};
constexpr QSize kDragImageLimit{186, 195};
constexpr QPoint kDragHotSpot{86, 89};

// The order matters: in QListView, setMovement(Static) switches dragging off, so dragging is
// enabled after it. Static movement keeps tiles in their cells, and a drag then only carries data
// for the drop handlers to act on.
void setupTileGrid(QListView* grid) {
    grid->setViewMode(QListView::IconMode);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    grid->setGridSize(ProductTileDelegate::kTile);
    grid->setSpacing(0);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setMouseTracking(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setDragEnabled(true);
    grid->setDragDropMode(QAbstractItemView::DragDrop);
    grid->setDefaultDropAction(Qt::MoveAction);
}

// Builds the tile for a favourite in the given cell. Cells 0 to 11 get hotKey 1 to 12, and every
// later cell gets 13. A favourite with neither category nor product data still gets its star and
// remove badge, so it can be removed.
ProductTile favoriteTile(const GroceryFavorite& fav, int cell) {
    ProductTile t;
    t.hotKey = cell < 12 ? cell + 1 : 13;
    t.starred = true;
    t.badge = ProductTile::removeBadge;
    if (fav.type == GroceryFavoriteType::category && fav.category) {
        t.kind = ProductTile::category;
        t.group = *fav.category;
    } else if (fav.product) {
        t.item = *fav.product;
        t.available = fav.product->totalActiveMeasurementValue.value_or(0);
    }
    return t;
}

// Uses the same hotKey rule as favoriteTile(), so a cell keeps its number whether it is filled or
// free.
ProductTile freeCell(int cell) {
    ProductTile t;
    t.kind = ProductTile::placeholder;
    t.hotKey = cell < 12 ? cell + 1 : 13;
    return t;
}

// Takes translation keys, not finished text. The translations are escaped because they go into
// markup, and the two-argument arg() fills both places in one pass, so a percent sign in the title
// can't be taken for the second place.
QString editorNotice(const QString& title, const QString& text) {
    return QStringLiteral("<div style='font-size:20px;font-weight:600;color:#333333;'>%1</div><div style='color:#6F6F6F;'>%2</div>")
        .arg(tovix::tr(title).toHtmlEscaped(), tovix::tr(text).toHtmlEscaped());
}

}  // namespace

// The bytes hold only the index and give the mime data a format to offer. The grid's handlers
// recognise the class itself and take the whole struct from data(), so only drags started inside
// this program are accepted.
BookmarkDragMime::BookmarkDragMime(BookmarkDragData data) : data_(std::move(data)) {
    setData(format(), QByteArray::number(data_.index));
}

// ---- grid ----

BookmarkTileGrid::BookmarkTileGrid(ProductTilesModel* model, ProductTileDelegate* delegate, Hooks hooks, QWidget* parent)
    : QListView(parent), model_(model), delegate_(delegate), hooks_(std::move(hooks)) {
    setupTileGrid(this);
    setModel(model_);
    // The delegate repaints this view when a picture arrives.
    delegate_->setParent(this);
    setItemDelegate(delegate_);
    ProductTileDelegate::fitToWidth(this, delegate_);
    // Has to follow setupTileGrid(), whose DragDrop mode turns drops on. A grid without a drop
    // hook, such as the search results, can then only be dragged from.
    setAcceptDrops(bool(hooks_.drop));
    viewport()->setAcceptDrops(bool(hooks_.drop));
}

// Renders the tile at its normal size, but at most 186 by 195. The faded and highlighted marks
// belong to the grid, so they are cleared on a copy of the tile. A row outside the model gives a
// transparent image.
QPixmap BookmarkTileGrid::dragImage(int row) const {
    const QSize size = delegate_->tileSize().boundedTo(kDragImageLimit);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    if (row < 0 || row >= model_->rowCount()) return pixmap;
    QPainter p(&pixmap);
    ProductTile tile = model_->tile(row);
    tile.faded = false;
    tile.highlighted = false;
    delegate_->paintTile(&p, QRect(QPoint(0, 0), size), font(), tile, true);
    return pixmap;
}

// The one place that changes hovered_ and dragged_; -1 stands for no cell. Move events arrive
// constantly during a drag and the hook rebuilds all tiles, so an unchanged pair is dropped here.
void BookmarkTileGrid::setDragState(int hovered, int dragged) {
    if (hovered == hovered_ && dragged == dragged_) return;
    hovered_ = hovered;
    dragged_ = dragged;
    if (hooks_.dragState) hooks_.dragState(hovered_, dragged_);
}

// Drags the current row, provided the dragData hook returns data for it; no data means no drag.
void BookmarkTileGrid::startDrag(Qt::DropActions) {
    const int row = currentIndex().row();
    if (row < 0 || !hooks_.dragData) return;
    const auto data = hooks_.dragData(row);
    if (!data) return;
    // exec() runs its own event loop until the drop, during which this grid may be destroyed, so
    // the pointer is tested before the state is cleared.
    QPointer<BookmarkTileGrid> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(new BookmarkDragMime(*data));
    // Taken before setDragState(), since the hook may replace the dragged tile with a free cell
    // and the image would then show that.
    const QPixmap image = dragImage(row);
    drag->setPixmap(image);
    // Keeps the pointer's grip inside a small image: for one 80 wide, x becomes 79 instead of 86.
    drag->setHotSpot(QPoint(std::min(kDragHotSpot.x(), image.width() - 1), std::min(kDragHotSpot.y(), image.height() - 1)));
    setDragState(-1, row);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (self) setDragState(-1, -1);
}

void BookmarkTileGrid::dragEnterEvent(QDragEnterEvent* e) {
    if (!hooks_.drop || !qobject_cast<const BookmarkDragMime*>(e->mimeData())) {
        e->ignore();
        return;
    }
    // The row is -1 over empty space. dragged_ is passed on unchanged because it is set only in
    // the grid where the drag began; in another grid it stays -1.
    setDragState(indexAt(e->position().toPoint()).row(), dragged_);
    e->acceptProposedAction();
}

void BookmarkTileGrid::dragMoveEvent(QDragMoveEvent* e) {
    if (!hooks_.drop || !qobject_cast<const BookmarkDragMime*>(e->mimeData())) {
        e->ignore();
        return;
    }
    setDragState(indexAt(e->position().toPoint()).row(), dragged_);
    e->acceptProposedAction();
}

// Only the hover ends here. The drag itself goes on and may come back, so its source cell stays
// marked until startDrag() finishes.
void BookmarkTileGrid::dragLeaveEvent(QDragLeaveEvent* e) {
    setDragState(-1, dragged_);
    e->accept();
}

void BookmarkTileGrid::dropEvent(QDropEvent* e) {
    const auto* mime = qobject_cast<const BookmarkDragMime*>(e->mimeData());
    if (!hooks_.drop || !mime) {
        e->ignore();
        return;
    }
    const int row = indexAt(e->position().toPoint()).row();
    // Copied out of the mime object, so the hook works on its own data. The hover is cleared
    // before the hook runs, and the render that follows the drop shows no target cell.
    const BookmarkDragData data = mime->data();
    e->setDropAction(Qt::MoveAction);
    e->accept();
    setDragState(-1, dragged_);
    hooks_.drop(data, row);
}

// ---- editor ----

EditBookmarksScreen::EditBookmarksScreen(GrocceryBloc& bloc, BookmarkEditBloc& edit, QString currency, std::function<void()> close,
                                         QWidget* parent)
    : QWidget(parent), bloc_(bloc), edit_(edit), close_(std::move(close)) {
    setObjectName(QStringLiteral("groceryFavoritesEditor"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);
    groceryPageHeader(root, this, AppIcons::close(kEditorAccent), QStringLiteral("groceryFavoritesEditorClose"),
                      tovix::tr(QStringLiteral("GROCERY_FAVORITES_EDIT_TITLE")), tovix::tr(QStringLiteral("GROCERY_FAVORITES_EDIT_SUBTITLE")),
                      [this] { closeEditor(); });
    model_ = new ProductTilesModel(this);
    auto* delegate = new ProductTileDelegate(
        currency, [this] { return bloc_.state().wholeSaleEnabled; }, [] { return QString(); }, this);
    BookmarkTileGrid::Hooks hooks;
    hooks.dragData = [this](int row) -> std::optional<BookmarkDragData> {
        // Free cells lie past the end of the favourites and can't be dragged.
        if (row < 0 || row >= edit_.state().favorites.size()) return std::nullopt;
        return BookmarkDragData{std::nullopt, row, false};
    };
    hooks.drop = [this](const BookmarkDragData& data, int row) { dropOn(data, row); };
    hooks.dragState = [this](int hovered, int dragged) {
        hovered_ = hovered;
        dragged_ = dragged;
        render();
    };
    grid_ = new BookmarkTileGrid(model_, delegate, std::move(hooks), this);
    grid_->setObjectName(QStringLiteral("groceryFavoritesEditorGrid"));
    // Keys are caught ahead of the grid's own handling; eventFilter() does the same for the Apply
    // button.
    grid_->installEventFilter(this);
    root->addWidget(grid_, 1);
    auto* applyButton = new CustomButton(tovix::tr(QStringLiteral("APPLY")), kEditorAccent, Qt::white, this);
    applyButton->setObjectName(QStringLiteral("groceryFavoritesApply"));
    applyButton->setFixedHeight(64);
    root->addWidget(applyButton);
    connect(applyButton, &QAbstractButton::clicked, this, [this] { apply(); });
    applyButton->installEventFilter(this);
    apply_ = applyButton;
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) removeAt(i.row());
    });
    editSub_ = edit_.listen([this](const BookmarkEditState&) { render(); });
    render();
}

// Puts the screen into its starting state each time it is opened. Marks left over from an earlier
// drag are cleared before the list is loaded.
void EditBookmarksScreen::start() {
    hovered_ = -1;
    dragged_ = -1;
    // After the first frame, from whatever the grocery state holds then.
    QPointer<EditBookmarksScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->edit_.add(InitializeBookmarkEditEvent{self->bloc_.state().favorites});
    });
    grid_->setFocus();
}

// Rebuilds every cell from the edit state and the two drag marks. The favourite being dragged is
// drawn as a free cell, so its place looks empty while its image follows the pointer.
void EditBookmarksScreen::render() {
    const auto& favorites = edit_.state().favorites;
    const int n = int(favorites.size());
    QList<ProductTile> tiles;
    const int cells = cellCount(n);
    tiles.reserve(cells);
    for (int i = 0; i < cells; ++i) {
        ProductTile t = i < n && i != dragged_ ? favoriteTile(favorites[i], i) : freeCell(i);
        t.highlighted = i == hovered_;
        tiles << t;
    }
    // A new count of cells resets the grid: the cell the keys were on stays marked.
    const int current = grid_->currentIndex().row();
    model_->setTiles(std::move(tiles));
    if (cells > 0 && !grid_->currentIndex().isValid()) grid_->setCurrentIndex(model_->index(std::clamp(current, 0, cells - 1)));
}

// Handles drops from the search as well as moves within the grid, including those made by
// moveTile(). Any cell without a favourite, or a drop outside the cells (-1), counts as the end of
// the list, so favourites never have gaps.
void EditBookmarksScreen::dropOn(const BookmarkDragData& data, int cell) {
    const auto& favorites = edit_.state().favorites;
    const int n = int(favorites.size());
    const int target = cell < 0 || cell >= n ? n : cell;
    if (data.fromSearch) {
        if (!data.product) return;
        // A product dropped on a favourite takes its place; dropped anywhere else it is added.
        if (target < n) {
            edit_.add(ReplaceBookmarkEditProductEvent{target, *data.product});
        } else {
            edit_.add(AddBookmarkEditProductEvent{*data.product});
        }
        return;
    }
    const int source = data.index;
    if (target == source || source < 0 || source >= n) return;
    // Works on a copy and sends the whole new order as one event. With A B C D E, moving cell 1 to
    // cell 3 gives A C D E after the take and A C D B E after the insert, so the tile lands on the
    // cell it was dropped on. Dropping on a free cell gives target 5, which is clamped to 4, the
    // end of the shortened list.
    auto list = favorites;
    const GroceryFavorite moved = list.takeAt(source);
    list.insert(std::clamp(target, 0, int(list.size())), moved);
    edit_.add(ReorderBookmarkEditFavoritesEvent{std::move(list)});
}

// Sends the favourite's type and id rather than its cell. Free cells and -1 are ignored, so clicks
// and keys can pass their row unchecked.
void EditBookmarksScreen::removeAt(int cell) {
    const auto& favorites = edit_.state().favorites;
    if (cell < 0 || cell >= favorites.size()) return;
    edit_.add(RemoveBookmarkEditFavoriteEvent{favorites[cell].type, favorites[cell].entityId});
}

// Both ends must be favourites, so a step left from the first tile or right from the last does
// nothing. The current cell moves along with the tile, which lets repeated presses carry it
// further.
void EditBookmarksScreen::moveTile(int from, int to) {
    const int n = int(edit_.state().favorites.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return;
    dropOn(BookmarkDragData{std::nullopt, from, false}, to);
    grid_->setCurrentIndex(model_->index(to));
}

// Returning true stops the key from reaching the widget; other keys continue to their usual
// handling.
bool EditBookmarksScreen::eventFilter(QObject* watched, QEvent* e) {
    if (watched == apply_ && e->type() == QEvent::KeyPress) {
        // The arrows are the cells' keys: from "Apply" they go back to the grid, never on to the
        // search beside it.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            grid_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key == Qt::Key_Escape) {
            closeEditor();
            return true;
        }
    }
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int row = grid_->currentIndex().row();
        if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) {
            removeAt(row);
            return true;
        }
        // Needs Ctrl: plain arrows pass through to the grid and move the current cell.
        if ((k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) && (k->modifiers() & Qt::ControlModifier)) {
            moveTile(row, row + (k->key() == Qt::Key_Left ? -1 : 1));
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            closeEditor();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Takes a copy of the state first, so clearing the edit can't touch what is sent. The changes go
// out before the clear, and the screen is closed last.
void EditBookmarksScreen::apply() {
    const auto s = edit_.state();
    bloc_.add(ApplyBookmarkEditChangesEvent{s.favorites, s.initialKeys});
    edit_.add(ClearBookmarkEditEvent{});
    if (close_) close_();
}

// Leaves without sending anything to bloc_, so the changes made since start() are dropped.
void EditBookmarksScreen::closeEditor() {
    edit_.add(ClearBookmarkEditEvent{});
    if (close_) close_();
}

// ---- search page ----

SearchBookmarkProductsPage::SearchBookmarkProductsPage(GrocceryBloc& bloc, BookmarkEditBloc& edit, QString currency, QString keyboardLayout,
                                                       QWidget* parent)
    : QWidget(parent), bloc_(bloc), edit_(edit) {
    setObjectName(QStringLiteral("groceryFavoritesSearch"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#groceryFavoritesSearch{background:white;border-radius:24px;}"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    bar_ = new GrocerySearchBar(bloc_,
                                {QStringLiteral("groceryFavoritesSearchField"), QStringLiteral("groceryFavoritesSearchClear"),
                                 QStringLiteral("groceryFavoritesKeyboardToggle")},
                                this);
    field_ = bar_->input();
    root->addWidget(bar_);

    auto* pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("groceryFavoritesTabs"));
    pill->setAttribute(Qt::WA_StyledBackground, true);
    pill->setStyleSheet(QStringLiteral("#groceryFavoritesTabs{background:#F5F5F5;border-radius:24px;}"
                                       "QPushButton{border:none;border-radius:20px;color:#6F6F6F;font-size:15px;background:transparent;}"
                                       "QPushButton:checked{background:white;color:#333333;}"));
    auto* tabs = new QHBoxLayout(pill);
    tabs->setContentsMargins(4, 4, 4, 4);
    const QString labels[2] = {QStringLiteral("GROCERY_FAVORITES_TAB_PRODUCTS"), QStringLiteral("GROCERY_FAVORITES_TAB_CATEGORIES")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(tovix::tr(labels[i]), pill);
        b->setObjectName(i == 0 ? QStringLiteral("groceryFavoritesTabProducts") : QStringLiteral("groceryFavoritesTabCategories"));
        // The two buttons are not exclusive by themselves; selectTab() keeps exactly one checked.
        b->setCheckable(true);
        b->setChecked(i == tab_);
        b->setFixedHeight(40);
        tabs->addWidget(b, 1);
        connect(b, &QAbstractButton::clicked, this, [this, i] { selectTab(i); });
        tabButtons_[i] = b;
    }
    root->addWidget(pill);

    model_ = new ProductTilesModel(this);
    auto* delegate = new ProductTileDelegate(
        std::move(currency), [this] { return bloc_.state().wholeSaleEnabled; }, [this] { return field_->text(); }, this);
    BookmarkTileGrid::Hooks hooks;
    hooks.dragData = [this](int row) -> std::optional<BookmarkDragData> {
        // Only products can be dragged out. The drag carries a copy of the product, so it doesn't
        // depend on the results staying the same until the drop.
        if (tab_ != productsTab || row < 0 || row >= model_->rowCount()) return std::nullopt;
        return BookmarkDragData{model_->tile(row).item, row, true};
    };
    // No drop hook is given, so this grid refuses drops and the hovered cell is of no interest;
    // only the dragged row is kept, to fade it.
    hooks.dragState = [this](int, int dragged) {
        dragged_ = dragged;
        render();
    };
    grid_ = new BookmarkTileGrid(model_, delegate, std::move(hooks), this);
    grid_->setObjectName(QStringLiteral("groceryFavoritesResults"));
    root->addWidget(grid_, 1);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("groceryFavoritesSearchNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::RichText);
    root->addWidget(notice_, 1);
    loader_ = new MainLoader(this);
    loader_->hide();
    root->addWidget(loader_, 1);
    keyboard_ = new CustomKeyboard(keyboardLayout.isEmpty() ? QStringLiteral("cyrillic") : keyboardLayout, this);
    keyboard_->setObjectName(QStringLiteral("groceryFavoritesKeyboard"));
    keyboard_->setFixedHeight(256);
    keyboard_->hide();
    root->addWidget(keyboard_);

    connect(bar_, &GrocerySearchBar::changed, this, [this] {
        field_->setCursorPosition(int(field_->text().size()));
        search();
    });
    // Render at once on each text change, so the hint, the loader or the results match the text in
    // the field.
    connect(field_, &QLineEdit::textChanged, this, [this] { render(); });
    connect(bar_, &GrocerySearchBar::keyboardToggled, this, [this] {
        keyboard_->setVisible(!keyboard_->isVisible());
        // Passes on the keyboard's real state after the change, so the toggle follows what is on
        // screen.
        bar_->setKeyboardShown(keyboard_->isVisible());
    });
    connect(keyboard_, &CustomKeyboard::keyPressed, this, [this](const QString& k) { onScreenKey(k); });
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) choose(i.row());
    });
    // Enter on a result; a style that activates on a single click already chose it by the click.
    connect(grid_, &QAbstractItemView::activated, this, [this](const QModelIndex& i) {
        if (!i.isValid() || style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, grid_)) return;
        choose(i.row());
    });
    // Down from the field moves into the results.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // Without results there is nothing to move to, so the focus stays in the field.
        if (model_->rowCount() == 0) return;
        grid_->setFocus();
        grid_->setCurrentIndex(model_->index(0));
    });
    // Hidden behind the cart most of the time: it catches up when it comes into view.
    stateSub_ = bloc_.listen([this](const GrocceryState&) {
        if (isVisible()) render();
    });
    // Adding or removing a favourite changes the stars and badges on the results, so the edit
    // state redraws them too.
    editSub_ = edit_.listen([this](const BookmarkEditState&) { render(); });
    render();
}

// Makes up for the changes to bloc_ that the listener skipped while the page was hidden.
void SearchBookmarkProductsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    render();
}

// Clears the text and the product search, then returns to the products tab if the other one is
// open. The field is emptied first, so the search started by selectTab() is an empty one too.
void SearchBookmarkProductsPage::reset() {
    field_->clear();
    bloc_.add(SearchGrocceryProductEvent{QString()});
    if (tab_ != productsTab) selectTab(productsTab);
}

void SearchBookmarkProductsPage::selectTab(int tab) {
    if (tab == tab_ || tab < 0 || tab > 1) {
        // Clicking the tab that is already open unchecks its button, as it is checkable, so the
        // check is put back. Numbers other than 0 and 1 are ignored.
        if (tab >= 0 && tab <= 1) tabButtons_[tab]->setChecked(true);
        return;
    }
    // Set before search() and render(), which both read it. The search is run again because the
    // text may not have been looked up in this tab yet.
    tab_ = tab;
    for (int i = 0; i < 2; ++i) tabButtons_[i]->setChecked(i == tab_);
    search();
    render();
}

// Applies one key of the on-screen keyboard at the end of the text, wherever the cursor stood.
// Backspace removes the last character, Enter adds nothing, and any other key is appended as it
// is. All of them start a search, so Enter can repeat the current one.
void SearchBookmarkProductsPage::onScreenKey(const QString& key) {
    QString text = field_->text();
    if (key == QStringLiteral("\b")) {
        if (!text.isEmpty()) text.chop(1);
    } else if (key != QStringLiteral("\n")) {
        text += key;
    }
    if (text != field_->text()) field_->setText(text);
    field_->setCursorPosition(int(text.size()));
    search();
}

void SearchBookmarkProductsPage::search() {
    const QString text = field_->text();
    if (tab_ == productsTab) {
        bloc_.add(SearchGrocceryProductEvent{text});
    } else {
        bloc_.add(SearchGroceryCategoryEvent{text});
    }
}

// The ids that mark a search result as already a favourite. During editing they come from the
// working list, so unsaved additions and removals count; otherwise they come from the saved
// bookmarks in bloc_.
QList<QString> SearchBookmarkProductsPage::favoriteProductIds() const {
    QList<QString> ids;
    if (edit_.state().isEditing) {
        for (const auto& f : edit_.state().favorites) {
            if (f.type == GroceryFavoriteType::product) ids << f.entityId;
        }
    } else {
        for (const auto& p : bloc_.state().bookmarkedProducts) ids << p.id.value_or(QString());
    }
    return ids;
}

// Rebuilds the results from both blocs. The cases are tested in order: no text gives a hint, a
// search still running gives the loader, an empty answer gives a notice, and anything else gives
// tiles. Testing for a running search before empty results keeps "nothing found" from flashing up
// while the answer is on its way.
void SearchBookmarkProductsPage::render() {
    const auto& s = bloc_.state();
    const QString text = field_->text();
    QString notice;
    QList<ProductTile> tiles;
    const bool products = tab_ == productsTab;
    const bool searching = !text.isEmpty() && (products ? s.searchInProgress(text) : s.categorySearchInProgress(text));
    if (text.isEmpty()) {
        notice = editorNotice(products ? QStringLiteral("GROCERY_SEARCH_PRODUCTS_HINT") : QStringLiteral("GROCERY_SEARCH_CATEGORIES_HINT"),
                              products ? QStringLiteral("GROCERY_FAVORITES_ADD_PRODUCT_HINT") : QStringLiteral("GROCERY_FAVORITES_ADD_CATEGORY_HINT"));
    } else if (searching) {
        // The loader alone, until the answer for this text comes.
    } else if (products ? s.searchItems.isEmpty() : s.categorySearchResults.isEmpty()) {
        notice = editorNotice(QStringLiteral("GROCERY_SEARCH_NOTHING_FOUND"), QStringLiteral("GROCERY_SEARCH_TRY_OTHER_VALUES"));
    } else if (products) {
        const auto ids = favoriteProductIds();
        for (int i = 0; i < s.searchItems.size(); ++i) {
            ProductTile t;
            t.item = s.searchItems[i];
            t.available = t.item.totalActiveMeasurementValue.value_or(0);
            t.starred = ids.contains(t.item.id.value_or(QString()));
            // A starred product gets no badge, which matches choose() ignoring it.
            t.badge = t.starred ? ProductTile::noBadge : ProductTile::plusBadge;
            t.faded = i == dragged_;
            tiles << t;
        }
    } else {
        const auto& working = edit_.state().favorites;
        for (const auto& c : s.categorySearchResults) {
            ProductTile t;
            t.kind = ProductTile::category;
            t.group = c;
            // Categories are matched against the working list only. The minus badge set here is
            // also what choose() reads to decide between removing and adding.
            const bool chosen = std::any_of(working.begin(), working.end(), [&](const GroceryFavorite& f) {
                return f.type == GroceryFavoriteType::category && f.entityId == c.id;
            });
            t.badge = chosen ? ProductTile::minusBadge : ProductTile::plusBadge;
            tiles << t;
        }
    }
    model_->setTiles(std::move(tiles));
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
    loader_->setVisible(searching);
    // The running-search case leaves the notice empty, so exactly one of the notice, the loader
    // and the grid is visible.
    grid_->setVisible(notice.isEmpty() && !searching);
}

void SearchBookmarkProductsPage::choose(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // A copy, because the events sent below can lead to render(), which replaces the model's
    // tiles.
    const ProductTile t = model_->tile(row);
    if (t.kind == ProductTile::category) {
        // Clicking a category switches it: one already among the favourites is removed, another is
        // added.
        if (t.badge == ProductTile::minusBadge) {
            edit_.add(RemoveBookmarkEditFavoriteEvent{GroceryFavoriteType::category, t.group.id});
        } else {
            edit_.add(AddBookmarkEditCategoryEvent{t.group});
        }
        return;
    }
    if (t.starred) return;  // already a favourite
    // While editing, the product joins the working list and waits for apply(); otherwise it is
    // bookmarked straight away.
    if (edit_.state().isEditing) {
        edit_.add(AddBookmarkEditProductEvent{t.item});
    } else {
        bloc_.add(AddBookmarkedProductEvent{t.item});
    }
}

}  // namespace tovix::grocery
