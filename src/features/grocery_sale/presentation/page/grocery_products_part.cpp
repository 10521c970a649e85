/*
 * Shows the products side of the sale screen as a grid of tiles and turns taps into bloc events
 * and callbacks. GrocceryProductsPart::render takes a whole state, builds a fresh tile list for
 * the search results, an opened favourite category or the favourites, and hands it to
 * ProductTilesModel, which tells the view what changed. ProductTileDelegate paints from that model
 * and asks through small functions for the wholesale switch and the search word at paint time. The
 * last state is kept in state_, which painting and taps read between renders.
 */
#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/extensions/format_number.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_search_highlight.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tovix::grocery {

namespace {

// The price line uses all three: accent for a retail price, violet for a wholesale one, orange for
// a free price. Accent also marks search matches and focus.
const QColor kTileAccent{0x1F, 0x78, 0xFF};
const QColor kTileViolet{0x8E, 0x44, 0xAD};
const QColor kTileOrange{0xF2, 0x99, 0x4A};

// The tile's F-key number: its cell for favourites and the drill-down, else its place among
// the favourite products; 13 is none.
int hotKeyOf(std::optional<int> index, const SaleProductEntity& product, const QList<SaleProductEntity>& bookmarked) {
    // Cells count from 0 and keys from 1: cell 0 is F1, cell 11 is F12, and cell 12 onwards gets
    // 13.
    if (index) return *index > 11 ? 13 : *index + 1;
    for (int i = 0; i < bookmarked.size(); ++i) {
        const auto& b = bookmarked[i];
        // Testing b.id first keeps two products without ids from matching each other, and the
        // empty-barcode test does the same for barcodes. The result is not capped at 13: the
        // fourteenth favourite gives 14, so callers have to compare with 12 or 13 as a limit, not
        // test for 13 itself.
        if ((b.id && b.id == product.id) || (product.barcode && b.barcode == product.barcode && !product.barcode->isEmpty())) return i + 1;
    }
    return 13;
}

// The cap is measured with the font set on the painter, so the caller sets the font first. It is
// at least 20 wide: a label 9 wide gives 17 and is widened to 20, one 18 wide gives 26. The grey
// pen stays on the painter afterwards.
void drawKeyCap(QPainter* p, const QPoint& at, int number) {
    const QString label = QStringLiteral("F") + QString::number(number);
    const QRect cap(at.x(), at.y(), std::max(20, p->fontMetrics().horizontalAdvance(label) + 8), 20);
    QPainterPath path;
    path.addRoundedRect(QRectF(cap), 6, 6);
    p->fillPath(path, Qt::white);
    p->setPen(QColor(0xBD, 0xBD, 0xBD));
    p->drawPath(path);
    p->setPen(QColor(0x6F, 0x6F, 0x6F));
    p->drawText(cap, Qt::AlignCenter, label);
}

}  // namespace

// TileRole gives back the row number, not the tile itself; the delegate fetches the tile through
// ProductTilesModel::tile. A row past the end answers with an empty value, and kinds other than
// product take their text from the group.
QVariant ProductTilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= tiles_.size()) return {};
    const auto& t = tiles_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return t.kind == ProductTile::product ? t.item.name.value_or(QString()) : t.group.name;
    }
    if (role == TileRole) return index.row();
    return {};
}

Qt::ItemFlags ProductTilesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    // The empty space after the last tile accepts drops too, so an invalid index still gets the
    // drop flag.
    if (!index.isValid() || index.row() >= tiles_.size()) return f | Qt::ItemIsDropEnabled;
    const auto kind = tiles_[index.row()].kind;
    if (kind == ProductTile::product || kind == ProductTile::category) f |= Qt::ItemIsDragEnabled;
    return f | Qt::ItemIsDropEnabled;
}

// With an unchanged count the rows are updated in place, so the view keeps its current cell and
// scroll position; a different count resets the model. When 1 of 12 tiles has a new stock figure,
// one dataChanged goes out for that row and the other 11 are not repainted for it.
void ProductTilesModel::setTiles(QList<ProductTile> tiles) {
    if (tiles.size() != tiles_.size()) {
        beginResetModel();
        tiles_ = std::move(tiles);
        endResetModel();
        return;
    }
    for (int i = 0; i < tiles.size(); ++i) {
        // Rests on ProductTile's equality: a painted field left out of that comparison would keep
        // its old look until the tile differs in something else.
        if (tiles_[i] == tiles[i]) continue;
        tiles_[i] = tiles[i];
        Q_EMIT dataChanged(index(i), index(i));
    }
}

// The wholesale switch and the search word come in as functions because they change between paints
// while the delegate stays the same. Either may be empty: paintTile tests them and then shows
// retail prices or no highlight.
ProductTileDelegate::ProductTileDelegate(QString currency, std::function<bool()> wholesale, std::function<QString()> highlight,
                                         QObject* parent)
    : QStyledItemDelegate(parent), currency_(std::move(currency)), wholesale_(std::move(wholesale)), highlight_(std::move(highlight)),
      // Filled and cut to a square, as the avatar shows it.
      pictures_(this, QSize(80, 80), Qt::KeepAspectRatioByExpanding) {}

// An empty result makes paintTile draw a letter in place of the picture.
std::optional<QImage> ProductTileDelegate::picture(const QString& path) const { return pictures_.image(path); }

namespace {

// Calls `fit` whenever the watched widget changes size.
class ResizeWatch : public QObject {
public:
    // The watched widget becomes the parent, so the filter and the function it holds are destroyed
    // together with that widget.
    ResizeWatch(QWidget* watched, std::function<void()> fit) : QObject(watched), fit_(std::move(fit)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) fit_();
        // False lets the event travel on, so the widget still handles its own resize.
        return false;
    }

private:
    std::function<void()> fit_;
};

// The name on at most two lines, the second cut with an ellipsis; whole tells whether it fit.
QStringList twoLines(const QString& text, const QFont& font, int width, bool& whole) {
    whole = true;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {text};
    }
    // The line is broken here, so textLength is known from this point on and not before.
    first.setLineWidth(width);
    layout.endLayout();
    // The space at which the line broke belongs to one half or the other; trimming keeps it from
    // shifting the text or being counted in the second line's width.
    const QString head = text.left(first.textLength()).trimmed();
    const QString rest = text.mid(first.textLength()).trimmed();
    if (rest.isEmpty()) return {head};
    const QString second = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    // elidedText returns the text unchanged when it fits, so any difference means that the end was
    // cut.
    whole = second == rest;
    return {head, second};
}

}  // namespace

// A name that needs a third line is drawn a little smaller first: its end (the pack size) is
// what tells products apart. Only a name too long even then is cut.
QStringList ProductTileDelegate::nameLines(const QString& text, QFont& font, int width) {
    QStringList lines;
    // Tries 14, 13 and 12 pixels and stops at the first size that fits. The font is passed by
    // reference and keeps the size of the last try, so the caller can draw with what was measured:
    // a name that fits at 13 leaves it at 13, one that never fits leaves it at 12 with a cut
    // second line.
    for (int size = 14; size >= 12; --size) {
        font.setPixelSize(size);
        bool whole = true;
        lines = twoLines(text, font, width, whole);
        if (whole) break;
    }
    return lines;
}

// Widens the grid cells so that the columns fill the row, once now and again on each resize of the
// viewport. For example, with tiles 150 wide and 640 of room there are 4 columns, and each cell
// grows to 160. Below one tile's width there is still one column of the full tile width.
void ProductTileDelegate::fitToWidth(QListView* view, ProductTileDelegate* delegate) {
    QPointer<QListView> grid(view);
    QPointer<ProductTileDelegate> tiles(delegate);
    auto fit = [grid, tiles] {
        // The function lives as long as the viewport, which may be longer than the delegate, hence
        // both guarded pointers.
        if (!grid || !tiles) return;
        // The view wraps its rows short of the room a scroll bar would take, shown or not.
        const QScrollBar* bar = grid->verticalScrollBar();
        // A visible bar has already been taken off the viewport's width; a hidden one is
        // subtracted here. Both cases give about the same width, so the column count does not jump
        // when the bar appears.
        const int width = grid->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width()) - 1;
        const int columns = std::max(1, width / kTile.width());
        const QSize cell(std::max(kTile.width(), width / columns), kTile.height());
        // setGridSize lays the view out again and may resize the viewport, which calls this
        // function once more. The new cell is stored before that call, so the repeated run finds
        // it equal and ends.
        if (cell == tiles->tile_) return;
        tiles->tile_ = cell;
        grid->setGridSize(cell);
        // The view treats its items as uniform and keeps one size hint, so it has to be told that
        // the hint is out of date.
        Q_EMIT tiles->sizeHintChanged(QModelIndex());
    };
    new ResizeWatch(view->viewport(), fit);
    fit();
}

// Takes the whole tile, not the inset card. For a tile at 0,0 and 160 wide, right() is 159, so the
// square starts at x 127 and y 4.
QRect ProductTileDelegate::badgeRect(const QRect& tile) { return QRect(tile.right() - 4 - 28, tile.top() + 4, 28, 28); }

void ProductTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ProductTilesModel*>(index.model());
    // Tiles are read from ProductTilesModel itself; under another model or a proxy nothing is
    // drawn.
    if (!model) return;
    paintTile(p, option.rect, option.font, model->tile(index.row()), option.state & QStyle::State_MouseOver);
    // The cell the arrows reached, while the grid has the keys.
    if (option.state & QStyle::State_HasFocus) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(kTileAccent, 3));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(option.rect.adjusted(3, 3, -3, -3)), 17, 17);
        p->restore();
    }
}

// Placeholder and edit tiles return early, each after its own restore, while products and
// categories share the rest of the layout. A new early return needs a restore as well, or its
// opacity, font and pen would carry over to the next tile.
void ProductTileDelegate::paintTile(QPainter* p, const QRect& rect, const QFont& font, const ProductTile& t, bool hovered) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = rect.adjusted(4, 4, -4, -4);
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 16, 16);
    QFont f = font;
    if (t.kind == ProductTile::placeholder) {
        // A free cell: a dashed frame with its F-key number.
        if (t.highlighted) p->fillPath(path, QColor(0xF5, 0xF5, 0xF5));
        QPen pen(t.highlighted ? kTileAccent : QColor(0xBD, 0xBD, 0xBD), 2, Qt::DashLine);
        p->setPen(pen);
        p->drawPath(path);
        if (t.hotKey <= 12) {
            f.setPixelSize(28);
            f.setBold(true);
            p->setFont(f);
            p->setPen(QColor(0xBD, 0xBD, 0xBD));
            p->drawText(card, Qt::AlignCenter, QStringLiteral("F") + QString::number(t.hotKey));
        }
        p->restore();
        return;
    }
    p->fillPath(path, hovered ? QColor(0xE8, 0xF1, 0xFF) : QColor(0xF5, 0xF5, 0xF5));
    if (t.kind == ProductTile::edit) {
        p->drawPixmap(QRect(card.center() - QPoint(16, 16), QSize(32, 32)), AppIcons::pen(kTileAccent, 32).pixmap(QSizeF(32, 32), 1.0));
        p->restore();
        return;
    }
    // Set after the card background was filled, so that stays solid, while all that follows, badge
    // and highlight included, is drawn at half strength.
    if (t.faded) p->setOpacity(0.5);
    const QRect inner = card.adjusted(12, 10, -12, -10);
    const QString needle = highlight_ ? highlight_() : QString();
    const QRect avatar(inner.left(), inner.top(), 40, 40);
    QPainterPath avatarPath;
    avatarPath.addRoundedRect(QRectF(avatar), 12, 12);
    const auto image = picture(t.kind == ProductTile::category ? t.group.image.value_or(QString()) : t.item.image.value_or(QString()));
    if (image) {
        // The inner save and restore confine the clip to the picture; without them the name, price
        // and badge would be cut to the avatar as well.
        p->save();
        p->setClipPath(avatarPath);
        p->drawImage(avatar, *image);
        p->restore();
    } else if (t.kind == ProductTile::category) {
        p->fillPath(avatarPath, QColor::fromRgb(categoryColor(t.group.id)));
        f.setPixelSize(18);
        f.setBold(true);
        p->setFont(f);
        p->setPen(Qt::white);
        p->drawText(avatar, Qt::AlignCenter, categoryLetter(t.group.name));
    } else {
        p->fillPath(avatarPath, QColor(0xE0, 0xE0, 0xE0));
        f.setPixelSize(18);
        f.setBold(true);
        p->setFont(f);
        p->setPen(QColor(0x6F, 0x6F, 0x6F));
        p->drawText(avatar, Qt::AlignCenter, t.item.name.value_or(QString()).left(1).toUpper());
    }
    // The key cap is sized by the painter's font, so the small font goes on before it.
    f.setPixelSize(11);
    f.setBold(false);
    p->setFont(f);
    if (t.hotKey <= 12) drawKeyCap(p, QPoint(avatar.right() - 6, avatar.top() - 4), t.hotKey);

    f.setPixelSize(13);
    p->setFont(f);
    if (t.kind == ProductTile::product && !isServiceType(t.item.productTypeId)) {
        // The stock pill; a kit below zero shows 0.
        double q = t.available;
        // A kit at -2 shows 0 in black, an ordinary product at -2 shows -2 in red. Services have
        // no pill at all.
        if (t.item.productTypeId == kKitProductTypeId && q < 0) q = 0;
        QString stock = formatNumber(q);
        if (t.item.measurementUnit && t.item.measurementUnit->shortName) stock += QLatin1Char(' ') + *t.item.measurementUnit->shortName;
        const int w = p->fontMetrics().horizontalAdvance(stock) + 16;
        const QRect pill(inner.right() - w, inner.top() + 8, w, 24);
        QPainterPath pp;
        pp.addRoundedRect(QRectF(pill), 12, 12);
        p->fillPath(pp, Qt::white);
        p->setPen(q < 0 ? QColor(0xEB, 0x57, 0x57) : Qt::black);
        p->drawText(pill, Qt::AlignCenter, stock);
    }

    f.setBold(true);
    const QString name = t.kind == ProductTile::product ? t.item.name.value_or(QString()) : t.group.name;
    // nameLines may shrink f, so the painter gets the font after this call; set earlier, it would
    // draw at a size that was not measured.
    const QStringList lines = nameLines(name, f, inner.width());
    p->setFont(f);
    QRect nameRect(inner.left(), avatar.bottom() + 6, inner.width(), 18);
    for (const QString& line : lines) {
        highlightSearchText(*p, nameRect, line, needle, Qt::black, kTileAccent, 1);
        nameRect.translate(0, 18);
    }
    f.setBold(false);
    f.setPixelSize(12);
    p->setFont(f);
    // The offset counts two name lines of 18 even when the name takes one, so barcodes line up
    // across a row of tiles.
    const QRect second(inner.left(), avatar.bottom() + 6 + 2 * 18 + 2, inner.width(), 16);
    QString priceLine;
    QColor priceColor = kTileAccent;
    if (t.kind == ProductTile::product) {
        highlightSearchText(*p, second, t.item.barcode.value_or(QString()), needle, QColor(0x6F, 0x6F, 0x6F), kTileAccent, 1);
        // The wholesale price needs both the mode switched on and a price above 0. With the mode
        // on, a retail price of 500 and a wholesale price of 0, the tile shows 500 in the accent
        // colour.
        const bool wholesale = wholesale_ && wholesale_() && t.item.wholesalePrice.value_or(0) > 0;
        const double price = wholesale ? *t.item.wholesalePrice : t.item.retailPrice.value_or(0);
        priceLine = formatNumber(price) + QLatin1Char(' ') + currency_;
        // A free price wins over wholesale: such a product stays orange in wholesale mode,
        // although the wholesale figure is shown.
        priceColor = t.item.freePrice.value_or(false) ? kTileOrange : wholesale ? kTileViolet
                                                                                : kTileAccent;
    } else {
        priceLine = Translator::instance().plural(QStringLiteral("GROCERY_CATEGORY_PRODUCTS_COUNT"), double(t.group.productCount),
                                                  {{QStringLiteral("count"), QString::number(t.group.productCount)}});
    }
    f.setPixelSize(14);
    f.setBold(true);
    p->setFont(f);
    p->setPen(priceColor);
    const QRect priceRect(inner.left(), inner.bottom() - 18, inner.width(), 18);
    p->drawText(priceRect, Qt::AlignLeft | Qt::AlignVCenter, priceLine);
    // The star shares the price's rectangle, font and colour, aligned to the other end of the
    // line.
    if (t.starred) p->drawText(priceRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("★"));
    if (t.badge != ProductTile::noBadge) {
        const QRect badge = badgeRect(rect);
        QPainterPath round;
        round.addEllipse(QRectF(badge));
        const bool add = t.badge == ProductTile::plusBadge;
        p->fillPath(round, add ? kTileAccent : t.badge == ProductTile::minusBadge ? QColor(0xBD, 0xBD, 0xBD)
                                                                                  : QColor(0xEB, 0x57, 0x57));
        QPen mark(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap);
        p->setPen(mark);
        const QPointF c = QRectF(badge).center();
        // The arms reach 7 to either side of the centre, 14 in all within the 28 square; the
        // upright stroke turns the minus into a plus.
        p->drawLine(c - QPointF(7, 0), c + QPointF(7, 0));
        if (add) p->drawLine(c - QPointF(0, 7), c + QPointF(0, 7));
    }
    // Laid over the finished tile, translucent so that the text under it stays readable.
    if (t.highlighted) p->fillPath(path, QColor(0x1F, 0x78, 0xFF, 60));
    p->restore();
}

// Builds the widgets once and wires them; what is visible is decided by render. The callbacks are
// tested before each call, so an empty one is simply skipped.
GrocceryProductsPart::GrocceryProductsPart(GrocceryBloc& bloc, QString currency, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), bloc_(bloc), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("groceryProductsPart"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    searchBar_ = new GrocerySearchBar(
        bloc_, {QStringLiteral("grocery_search_field"), QStringLiteral("grocerySearchClear"), QStringLiteral("grocery_keyboard_toggle")}, this);
    root->addWidget(searchBar_);
    connect(searchBar_, &GrocerySearchBar::changed, this, [this](const QString& text) {
        bloc_.add(SearchGrocceryProductEvent{text});
        searchField()->setFocus();
        if (callbacks_.searchChanged) callbacks_.searchChanged(text);
    });
    // The delegate reads the word while painting, so a repaint is enough to move the highlight
    // with each typed letter. grid_ is created further down, so the field's text must not change
    // before then.
    connect(searchField(), &QLineEdit::textChanged, this, [this] { grid_->viewport()->update(); });
    connect(searchBar_, &GrocerySearchBar::cleared, this, [this] {
        if (callbacks_.searchChanged) callbacks_.searchChanged(QString());
    });
    connect(searchBar_, &GrocerySearchBar::keyboardToggled, this, [this] { bloc_.add(ScreenKeyboardToggleEvent{}); });

    wholesaleBanner_ = new CustomButton(tovix::tr(QStringLiteral("GROCERY_WHOLESALE_PRICES_ENABLED")), QColor(0x8E, 0x44, 0xAD), Qt::white, this);
    wholesaleBanner_->setObjectName(QStringLiteral("groceryWholesaleBanner"));
    wholesaleBanner_->setFixedHeight(48);
    root->addWidget(wholesaleBanner_);
    connect(wholesaleBanner_, &QAbstractButton::clicked, this, [this] { bloc_.add(WholeSaleToggleEvent{}); });

    drillHeader_ = new QWidget(this);
    auto* drill = new QHBoxLayout(drillHeader_);
    drill->setContentsMargins(0, 0, 0, 0);
    auto* back = new CircularButton(AppIcons::arrowBack(), drillHeader_);
    back->setObjectName(QStringLiteral("groceryDrilldownBack"));
    back->setFixedSize(48, 48);
    drill->addWidget(back);
    drillTitle_ = new QLabel(drillHeader_);
    drillTitle_->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    drill->addWidget(drillTitle_, 1);
    root->addWidget(drillHeader_);
    connect(back, &QAbstractButton::clicked, this, [this] { bloc_.add(CloseFavoriteCategoryEvent{}); });

    model_ = new ProductTilesModel(this);
    grid_ = new QListView(this);
    grid_->setObjectName(QStringLiteral("groceryProductGrid"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    grid_->setGridSize(ProductTileDelegate::kTile);
    grid_->setSpacing(0);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setMouseTracking(true);
    // Tapping a tile leaves the caret in the search field, ready for typing or a scan.
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setModel(model_);
    // Both functions read this part at paint time: the switch from state_, the word from the
    // field. The grid is a child of the part, so they do not outlive it.
    auto* tiles = new ProductTileDelegate(
        currency, [this] { return state_.wholeSaleEnabled; }, [this] { return searchField()->text(); }, grid_);
    grid_->setItemDelegate(tiles);
    // Runs after the delegate is installed, so that the view already listens to its
    // sizeHintChanged.
    ProductTileDelegate::fitToWidth(grid_, tiles);
    root->addWidget(grid_, 1);
    connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { onActivated(index); });

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("groceryProductsNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    // Rich text is parsed as markup, so render escapes each text it puts in.
    notice_->setTextFormat(Qt::RichText);
    root->addWidget(notice_, 1);
    setup_ = new CustomButton(tovix::tr(QStringLiteral("GROCERY_FAVORITES_SETUP")), QColor(0xF5, 0xF5, 0xF5), kTileAccent, this);
    setup_->setObjectName(QStringLiteral("groceryFavoritesSetup"));
    setup_->setFixedSize(320, 56);
    root->addWidget(setup_, 0, Qt::AlignHCenter);
    root->addStretch();
    connect(setup_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.openEditor) callbacks_.openEditor();
    });
    setup_->hide();
}

QLineEdit* GrocceryProductsPart::searchField() const { return searchBar_->input(); }

QAbstractButton* GrocceryProductsPart::keyboardToggle() const { return searchBar_->keyboardToggle(); }

void GrocceryProductsPart::clearSearch() { searchBar_->clear(); }

// Rebuilds the tiles from scratch for one of three views: an opened category goes before a typed
// word, and a typed word before the favourites. Until the favourites are loaded the last view is
// an empty grid without a notice.
void GrocceryProductsPart::render(const GrocceryState& s) {
    state_ = s;
    const bool drilldown = s.selectedFavoriteCategory.has_value();
    searchBar_->setVisible(!drilldown);
    drillHeader_->setVisible(drilldown);
    wholesaleBanner_->setVisible(s.wholeSaleEnabled);
    searchBar_->setKeyboardShown(s.showScreenKeyboard);

    QList<ProductTile> tiles;
    QString notice;
    const QString query = searchField()->text();
    if (!query.isEmpty() && !drilldown) {
        if (s.searchItems.isEmpty()) {
            // While this word is still being searched the grid stays empty, so "nothing found"
            // does not flash up before the answer.
            if (!s.searchInProgress(query)) {
                notice = QStringLiteral("<div style='font-size:18px;font-weight:600;'>%1</div><div style='color:#6F6F6F;'>%2</div>")
                             .arg(tovix::tr(QStringLiteral("GROCERY_SEARCH_NOTHING_FOUND")).toHtmlEscaped(),
                                  tovix::tr(QStringLiteral("GROCERY_SEARCH_TRY_OTHER_VALUES")).toHtmlEscaped());
            }
        }
        for (const auto& p : s.searchItems) {
            ProductTile t;
            t.item = p;
            t.available = p.totalActiveMeasurementValue.value_or(0);
            // The number serves for the star alone and is not stored in the tile; F-keys follow
            // the favourites' cells, not the order of the results.
            const int key = hotKeyOf(std::nullopt, p, s.bookmarkedProducts);
            t.starred = key < 13;
            tiles << t;
        }
    } else if (drilldown) {
        drillTitle_->setText(s.selectedFavoriteCategory->name);
        for (int i = 0; i < s.categoryProducts.size(); ++i) {
            ProductTile t;
            t.item = s.categoryProducts[i];
            t.available = availableAfterCartItem(s, t.item);
            // The index decides the key here, so no list of favourites is needed.
            t.hotKey = hotKeyOf(i, t.item, {});
            t.starred = t.hotKey < 13;
            tiles << t;
        }
    } else if (s.favoritesLoaded) {
        if (s.favorites.isEmpty()) {
            // Not read from the server and none stored: that, and why, rather than "none yet".
            const bool unread = !s.favoritesReadError.isEmpty();
            const QString title = tovix::tr(unread ? QStringLiteral("GROCERY_FAVORITES_READ_FAILED_TITLE") : QStringLiteral("GROCERY_FAVORITES_EMPTY_TITLE"));
            const QString text = unread ? joinSentences({s.favoritesReadError, tovix::tr(QStringLiteral("GROCERY_FAVORITES_READ_FAILED_TEXT"))})
                                        : tovix::tr(QStringLiteral("GROCERY_FAVORITES_EMPTY_SUBTITLE"));
            notice = QStringLiteral("<div style='font-size:20px;font-weight:600;'>%1</div><div style='color:#6F6F6F;'>%2</div>")
                         .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
        }
        for (int i = 0; i < s.favorites.size(); ++i) {
            const auto& fav = s.favorites[i];
            ProductTile t;
            if (fav.type == GroceryFavoriteType::category && fav.category) {
                t.kind = ProductTile::category;
                t.group = *fav.category;
                t.hotKey = i < 12 ? i + 1 : 13;
                t.starred = true;
            } else if (fav.product) {
                t.item = *fav.product;
                t.available = availableAfterCartItem(s, t.item);
                t.hotKey = hotKeyOf(i, t.item, s.bookmarkedProducts);
                t.starred = t.hotKey < 13;
            } else {
                // A favourite with neither product nor category gets no tile, but i still counts
                // it: with cell 2 skipped, the next tile is F4 and not F3.
                continue;
            }
            tiles << t;
        }
        // The edit tile closes a list that has entries; for an empty one the setup button below
        // offers the same editor.
        if (!s.favorites.isEmpty()) {
            ProductTile edit;
            edit.kind = ProductTile::edit;
            tiles << edit;
        }
    }
    const bool emptyFavorites = query.isEmpty() && !drilldown && s.favoritesLoaded && s.favorites.isEmpty();
    model_->setTiles(std::move(tiles));
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
    // Setting up is offered when the list is known to be empty, not when reading it failed.
    setup_->setVisible(emptyFavorites && s.favoritesReadError.isEmpty());
    grid_->setVisible(notice.isEmpty());
}

void GrocceryProductsPart::onActivated(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Copied out of the model, because the callbacks below can lead to a render that replaces the
    // tiles.
    const ProductTile t = model_->tile(index.row());
    if (t.kind == ProductTile::edit) {
        if (callbacks_.openEditor) callbacks_.openEditor();
        return;
    }
    if (t.kind == ProductTile::category) {
        bloc_.add(OpenFavoriteCategoryEvent{t.group});
        return;
    }
    // Read before the tap is passed on, since handling the tap may change state_. After a pick
    // inside a category the grid goes back to the favourites.
    const bool drilldown = state_.selectedFavoriteCategory.has_value();
    if (callbacks_.tapProduct) callbacks_.tapProduct(t.item, drilldown);
    if (drilldown) bloc_.add(CloseFavoriteCategoryEvent{});
}

}  // namespace tovix::grocery
