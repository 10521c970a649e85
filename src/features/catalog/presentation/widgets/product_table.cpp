/*
 * Shows catalog products in a grid and turns clicks, keys and header drags into signals or
 * overlays. ProductTableWidget::render takes a state, derives the columns and a context from it
 * and hands both to the model, which works out the cell texts once; the delegate then paints from
 * the model's roles. Sort clicks and column drags are sent out as requests, and a later render
 * shows the outcome. Sync snapshots come by their own path and refresh just the name column. The
 * moving_ flag must be set around header moves made by the code, or they would be taken for the
 * user's.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/product_table.h"

#include "core/database_sqlite/models/product_type_ids.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "features/catalog/presentation/utils/catalog_table_options.h"
#include "features/catalog/presentation/widgets/additional_barcodes_button.h"
#include "features/catalog/presentation/widgets/additional_barcodes_sheet.h"
#include "features/catalog/presentation/widgets/product_image_container.h"
#include "features/catalog/presentation/widgets/product_image_preview.h"
#include "features/catalog/presentation/widgets/product_sync_indicator.h"
#include "core/shared_ui/parts/loaders.h"

#include <QApplication>
#include <QHash>
#include <QPixmap>
#include <QIcon>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::catalog {

namespace {

using C = CatalogTableColumnTypes;

const QColor kTableNegative{0xEB, 0x57, 0x57};
const QColor kTableCellBorder{0xEA, 0xEA, 0xEA};
constexpr int kTablePhotoSide = 48;

// A cell smaller than the picture shrinks the box, which stays square. QRect::center() rounds
// down, hence the 1: a cell from 0 that is 100 wide has its centre at 49, so the box runs from 50
// - 24 = 26 to 74.
QRectF photoBoxIn(const QRect& cell) {
    const int side = std::min({kTablePhotoSide, cell.width(), cell.height()});
    return QRectF(cell.center().x() + 1 - side / 2, cell.center().y() + 1 - side / 2, side, side);
}

QColor toneColor(ProductCellTone tone) {
    switch (tone) {
    case ProductCellTone::link: return AppIcons::kBrandBlue;
    case ProductCellTone::muted: return AppIcons::kDarkGrey;
    case ProductCellTone::placeholder: return AppIcons::kLightGrey;
    case ProductCellTone::negative: return kTableNegative;
    case ProductCellTone::normal: break;
    }
    return appGridConfiguration(120).cellColor;
}

// The legend marks of a per-shop cell, line by line: stock, supply, retail, wholesale.
struct LegendMark {
    QColor color;
    const char* icon;
    const char* textKey;
};
// The order is tied to the per-shop cell text: line i is painted with mark i. The size of this
// array also limits how many lines are painted and sets the lowest row height for such columns, so
// a new mark needs a matching line in the text.
const LegendMark kLegend[] = {
    {QColor(0x4A, 0xDE, 0x80), "cube.svg", "PRODUCT_QTY"},
    {QColor(0xEA, 0xB3, 0x08), "arrow-down.svg", "SUPPLY_PRICE"},
    {QColor(0x49, 0x93, 0xDD), "money-bill.svg", "RETAIL_PRICE"},
    {QColor(0x8B, 0x5C, 0xF6), "money-bill.svg", "FILTER_WHOLESALE_PRICE"},
};
constexpr int kLegendMarkRadius = 8;
constexpr int kLegendLineGap = 8;

void paintMark(QPainter* painter, const LegendMark& mark, QPointF centre, qreal dpr) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(mark.color);
    painter->drawEllipse(centre, kLegendMarkRadius, kLegendMarkRadius);
    // The white pictograms are drawn once per screen density.
    static QHash<QString, QPixmap> drawn;
    // Both money marks share one entry, because their colour is in the circle and not in the
    // pixmap. The density is part of the key so that a window moved to another screen does not
    // reuse a pixmap made for the first one.
    const QString key = QString::fromLatin1(mark.icon) + QString::number(dpr);
    auto it = drawn.find(key);
    if (it == drawn.end()) {
        const AppIcon icon(QString::fromLatin1(mark.icon), 9, 9, Qt::white);
        it = drawn.insert(key, icon.pixmap(icon.size(), dpr));
    }
    // Measured in logical pixels, so the pictogram stays centred on the circle whatever the
    // density.
    const QSizeF size = it->deviceIndependentSize();
    painter->drawPixmap(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toRect(), *it);
}

QString legendTooltip() {
    QString html = QStringLiteral("<table>");
    for (const auto& mark : kLegend) {
        // Both values go through one arg call, so a percent sign in a translation is not taken for
        // a placeholder, and the escaping keeps characters such as < and & from being read as
        // markup.
        html += QStringLiteral("<tr><td><span style='color:%1'>&#9679;</span></td><td>%2</td></tr>")
                    .arg(mark.color.name(), tovix::tr(QString::fromLatin1(mark.textKey)).toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

// Services and kits carry their mark before the name.
QVariant productTypeIcon(const std::optional<QString>& typeId) {
    // Built on first use and then kept: a QIcon needs the application to exist, and the view asks
    // for this whenever it paints a name. A product without a type id equals neither constant and
    // gets no mark.
    static const QIcon service = AppIcon(QStringLiteral("layers.svg"), 18, 18, AppIcons::kLightGrey).icon();
    static const QIcon kit = AppIcon(QStringLiteral("cubes.svg"), 18, 18, AppIcons::kLightGrey).icon();
    if (typeId == QLatin1String(kProductTypeService)) return service;
    if (typeId == QLatin1String(kProductTypeKit)) return kit;
    return {};
}

// Draws the per-shop cells line by line with their marks and a left border, and the "+N" of a
// barcode cell; every other cell is the grid's own.
class ProductTableDelegate : public QStyledItemDelegate {
public:
    // The model is read directly by column number, so the view must show this very model with no
    // proxy in between. The picture size passed on is 96 by 96, twice the 48 of the box.
    ProductTableDelegate(const ProductTableModel* model, QAbstractItemView* view)
        : QStyledItemDelegate(view),
          model_(model),
          spinners_(new PaintedSpinners(view, this)),
          pictures_(this, QSize(2 * kTablePhotoSide, 2 * kTablePhotoSide), Qt::KeepAspectRatioByExpanding) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const C type = model_->columns().at(index.column()).type;
        if (isPerShopColumn(type)) return paintPerShop(painter, option, index);
        if (type == C::photo) return paintPhoto(painter, option, index);
        if (type == C::name) return paintName(painter, option, index);
        const int extra = index.data(ProductTableModel::kExtraBarcodesRole).toInt();
        if (type != C::barcode || extra == 0) return QStyledItemDelegate::paint(painter, option, index);
        // The same helper gives ProductTableWidget::extraBarcodesRect its rectangle, so the place
        // that is drawn and the place that takes the click agree; change them together. The
        // barcode text ends 8 pixels before it.
        const QRect button = AdditionalBarcodesButton::smallRectIn(option.rect, extra, option.fontMetrics);
        QStyleOptionViewItem text(option);
        text.rect.setRight(button.left() - 8);
        QStyledItemDelegate::paint(painter, text, index);
        AdditionalBarcodesButton::paint(*painter, button, extra, AdditionalBarcodesButton::Form::small, option.font);
    }

private:
    // The cell's ground, then the picture's box in its middle.
    void paintPhoto(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem base(option);
        initStyleOption(&base, index);
        // With the text cleared the style draws the ground and the selection without words, and
        // the picture goes on top.
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        const QString url = index.data(ProductTableModel::kImageUrlRole).toString();
        const QRectF box = photoBoxIn(option.rect);
        const qreal dpr = base.widget ? base.widget->devicePixelRatioF() : 1.0;
        // While there is no image a null QImage is passed, and the phase goes along with it to the
        // painter.
        ProductImageContainer::paint(*painter, box, pictures_.phase(url), pictures_.image(url).value_or(QImage()), dpr);
    }

    // The sync indicator, then the type's mark and the name as the grid draws them.
    void paintName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const auto status = OutboundEntityStatus(index.data(ProductTableModel::kSyncStatusRole).toInt());
        if (status == OutboundEntityStatus::notQueued) return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem base(option);
        initStyleOption(&base, index);
        // The whole cell is drawn first without text and icon, so that the selection also lies
        // under the indicator; the name is drawn afterwards in a narrower rectangle.
        base.text.clear();
        base.icon = QIcon();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        // The same margin that Qt's common style puts before an item's text, so the indicator
        // starts where a plain name would.
        const int padding = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, base.widget) + 1;
        // The width returned leaves out the padding, because the default painting adds its own
        // again. With a padding of 3 the icon covers 3 to 23, taken is 28 and the content starts
        // at 31, which leaves the gap of 8.
        const int taken = ProductSyncIndicator::paint(*painter, option.rect.adjusted(padding, 0, 0, 0), status, spinners_);
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(option.rect.left() + taken);
        // The focus frame already belongs to the full cell; keeping the flag would draw a second
        // one around the narrower part.
        rest.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, rest, index);
    }

    // Splits the model's text at its line breaks and centres the lines as one block, each behind
    // its legend mark. The painter's state is saved and restored because pen, brush and render
    // hint are changed here and the view goes on to paint other cells with the same painter.
    void paintPerShop(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem base(option);
        initStyleOption(&base, index);
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(kTableCellBorder);
        painter->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
        const QStringList lines = index.data().toString().split(QLatin1Char('\n'));
        // A line is at least as tall as its mark, 16 pixels, so that marks do not overlap with a
        // small font.
        const int lineHeight = std::max(option.fontMetrics.height(), 2 * kLegendMarkRadius);
        // Gaps lie between the lines only: four lines of 16 make 64 + 3 * 8 = 88, and a row of 104
        // leaves 8 above and 8 below.
        const int block = int(lines.size()) * lineHeight + int(lines.size() - 1) * kLegendLineGap;
        int y = option.rect.top() + (option.rect.height() - block) / 2;
        const qreal dpr = base.widget ? base.widget->devicePixelRatioF() : 1.0;
        // Bounded by the legend as well, since a line beyond it has no mark to index.
        for (int i = 0; i < lines.size() && i < int(std::size(kLegend)); ++i) {
            const int x = option.rect.left() + 12;
            paintMark(painter, kLegend[i], QPointF(x + kLegendMarkRadius, y + lineHeight / 2.0), dpr);
            // Set anew for each line, because paintMark leaves the painter without a pen and the
            // text would not show.
            painter->setPen(AppIcons::kDarkGrey);
            painter->drawText(QRect(x + 2 * kLegendMarkRadius + 8, y, option.rect.right() - x - 2 * kLegendMarkRadius - 8, lineHeight),
                              Qt::AlignVCenter | Qt::AlignLeft, option.fontMetrics.elidedText(lines.at(i), Qt::ElideRight, option.rect.width()));
            y += lineHeight + kLegendLineGap;
        }
        painter->restore();
    }

    const ProductTableModel* model_;
    PaintedSpinners* spinners_;
    PaintedNetworkImages pictures_;
};

}  // namespace

// A header click on one of the columns excluded here is dropped before any sort request is made.
bool isSortableColumn(CatalogTableColumnTypes type) {
    return type != C::shopsInRetail && type != C::shopsInSupply && type != C::photo && type != C::discountPrice && type != C::plu;
}

// Repeated clicks on one column go ascending, descending, none and then ascending again, while a
// click on another column starts at ascending. The none step still carries the clicked column,
// which is why the first test looks at the sort as well as the column.
CatalogTableSorting nextSorting(const CatalogTableSorting& current, CatalogTableColumnTypes clicked) {
    if (current.columnType != clicked || current.sort == CatalogTableSort::none) return {CatalogTableSort::asc, clicked};
    if (current.sort == CatalogTableSort::asc) return {CatalogTableSort::desc, clicked};
    return {CatalogTableSort::none, clicked};
}

ProductTableModel::ProductTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Takes the new content and picks the lighter of two notifications. A change of columns or of the
// row count resets the model, which makes the view drop its selection and current cell; otherwise
// dataChanged is enough and the user's place in the table is kept.
void ProductTableModel::setRows(QList<CatalogProductEntity> products, QList<ProductTableColumn> columns, ProductTableContext context) {
    // One flat list, row after row, filled before the arguments are moved from. The order of the
    // two loops must match the arithmetic in cellText.
    QList<QString> texts;
    texts.reserve(products.size() * columns.size());
    for (const auto& p : products) {
        for (const auto& column : columns) texts.push_back(productCellText(p, column, context));
    }
    const bool shape = columns != columns_;
    if (shape || products.size() != products_.size()) {
        beginResetModel();
        products_ = std::move(products);
        columns_ = std::move(columns);
        context_ = std::move(context);
        texts_ = std::move(texts);
        endResetModel();
        return;
    }
    // Reached with equal columns and an equal row count, so columns_ can stay and the indexes held
    // by the view remain valid.
    products_ = std::move(products);
    context_ = std::move(context);
    texts_ = std::move(texts);
    // With no rows the last index would be row -1, so nothing is announced.
    if (!products_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The snapshot is kept even when there are no rows or no name column, so rows set later already
// show it. Without a name column the search ends at columns_.size() and no change is announced.
void ProductTableModel::setSnapshot(std::optional<EntityStatusSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    const int name = int(std::find_if(columns_.begin(), columns_.end(), [](const ProductTableColumn& c) { return c.type == C::name; }) - columns_.begin());
    if (!products_.isEmpty() && name < columns_.size()) Q_EMIT dataChanged(index(0, name), index(rowCount() - 1, name));
}

// A row out of range counts as not queued, which paints no indicator and gives no tooltip.
OutboundEntityStatus ProductTableModel::syncStatusOf(int row) const {
    if (row < 0 || row >= products_.size()) return OutboundEntityStatus::notQueued;
    const CatalogProductEntity& p = products_.at(row);
    return ProductSyncIndicator::statusOf(p.id, p.createdOffline.value_or(false), p.serverConfirmedAtMs, snapshot_);
}

// A flat table: a valid parent is a cell, and cells have no children, so both counts are 0 there.
int ProductTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(products_.size()); }
int ProductTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_.at(section).title;
    return {};
}

QString ProductTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= products_.size() || column < 0 || column >= columns_.size()) return {};
    // With 5 columns, row 2 and column 3 give entry 2 * 5 + 3 = 13.
    return texts_.at(row * columns_.size() + column);
}

// Serves the view and the delegate alike. The product id and the picture address are given for
// whichever column is asked, so a caller can use any cell of the row; the barcode count and the
// sync status are tied to their own columns.
QVariant ProductTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= products_.size() || index.column() >= columns_.size()) return {};
    const CatalogProductEntity& p = products_.at(index.row());
    const ProductTableColumn& col = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole: return cellText(index.row(), index.column());
    case kProductIdRole: return p.id;
    case kImageUrlRole: return p.mainImageUrl.value_or(QString());
    case kExtraBarcodesRole: return col.type == C::barcode ? int(p.additionalBarcodes.size()) : 0;
    case kSyncStatusRole: return col.type == C::name ? int(syncStatusOf(index.row())) : int(OutboundEntityStatus::notQueued);
    // The tone is judged from the product and the finished text together, so it goes with what the
    // cell shows.
    case Qt::ForegroundRole: return toneColor(productCellTone(p, col.type, cellText(index.row(), index.column())));
    case Qt::DecorationRole:
        if (col.type == C::name) return productTypeIcon(p.productTypeId);
        return {};
    case Qt::ToolTipRole:
        if (col.type == C::name) return ProductSyncIndicator::statusText(syncStatusOf(index.row()));
        if (isPerShopColumn(col.type)) return legendTooltip();
        return {};
    case Qt::TextAlignmentRole:
        if (col.type == C::name || col.type == C::description || col.type == C::category || col.type == C::suppliers || col.type == C::barcode) {
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return QVariant(Qt::AlignCenter);
    default: return {};
    }
}

ProductTableWidget::ProductTableWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("catalogProductTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page puts the settings button above the table, in its search bar.
    auto* settings = new QPushButton(tovix::tr(QStringLiteral("CATALOG_TABLE_SETTINGS")), this);
    settings->setObjectName(QStringLiteral("catalogTableSettingsButton"));
    settings_ = settings;
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("catalogProductView"));
    model_ = new ProductTableModel(view_);
    view_->setModel(model_);
    appGridConfiguration(kRowHeight).applyTo(view_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The type's mark before a name.
    view_->setIconSize(QSize(18, 18));
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setDefaultSectionSize(160);
    // A heading longer than its column takes a second line rather than being cut.
    view_->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    view_->horizontalHeader()->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | Qt::TextWordWrap));
    // Appended to the sheet the view already has, because setStyleSheet replaces the whole of it.
    view_->setStyleSheet(view_->styleSheet() + QStringLiteral("QHeaderView::section { padding: 2px 8px; }"));
    view_->horizontalHeader()->setFixedHeight(kHeaderHeight);
    layout->addWidget(view_);

    connect(settings, &QPushButton::clicked, this, &ProductTableWidget::settingsRequested);
    // The header gives the logical index, which is the column's place in the model even after a
    // drag. The next sorting is reckoned from the one last rendered, and the rows change when a
    // new state comes back.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical < 0 || logical >= model_->columns().size()) return;
        const CatalogTableColumnTypes type = model_->columns().at(logical).type;
        if (!isSortableColumn(type)) return;
        Q_EMIT sortRequested(nextSorting(sorting_, type));
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, &ProductTableWidget::onSectionMoved);
    view_->setItemDelegate(new ProductTableDelegate(model_, view_));
    // The indicators follow the outbound queue: each snapshot repaints the names.
    if (auto reader = EntityStatusSources::reader()) {
        // Applied at once, so that the names need not wait for the next change in the queue.
        model_->setSnapshot(reader->current());
        // The callback holds a guarded pointer, which turns null when the model is destroyed, so a
        // late snapshot is ignored.
        QPointer<ProductTableModel> model(model_);
        statuses_ = reader->subscribe([model](const EntityStatusSnapshot& s) {
            if (model) model->setSnapshot(s);
        });
    }
    // The viewport, not the view, receives mouse and resize events, so it needs a filter of its
    // own.
    view_->viewport()->installEventFilter(this);
    // A click acts on what it hits; Enter opens the details, Ctrl+B the barcodes and Ctrl+I the
    // pictures of the current row.
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) { activate(index, extraBarcodesRect(index).contains(releasedAt_)); });
    connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) Q_EMIT productActivated(index.data(ProductTableModel::kProductIdRole).toString());
    });
    // Keys of the table itself rather than shortcuts: drawn through a scaled view, the table
    // has the keys while the application's focus is the view, which no shortcut of the table
    // context matches.
    view_->installEventFilter(this);
}

bool ProductTableWidget::eventFilter(QObject* watched, QEvent* event) {
    // The viewport already has its new size when this event arrives, so the rows can be fitted to
    // it here.
    if (watched == view_->viewport() && event->type() == QEvent::Resize) fitRows();
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The filter runs before the view handles the release and emits clicked, so the handler
        // finds the position of this very click. It is in viewport coordinates, as visualRect is.
        releasedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    }
    if (watched == view_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool barcodes = key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_B);
        const bool images = key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_I);
        if (barcodes || images) {
            // Accepting the ShortcutOverride tells Qt that the table wants the key, and it then
            // comes as a KeyPress instead of firing a shortcut. The sheet or preview opens on the
            // KeyPress alone, otherwise one stroke would open it twice.
            event->accept();
            if (event->type() == QEvent::KeyPress && view_->currentIndex().isValid()) {
                if (barcodes) openBarcodes(view_->currentIndex().row());
                else openImages(view_->currentIndex().row());
            }
            // Both combinations are used up here even without a current row, so the view does not
            // handle them too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty rectangle for a cell without additional barcodes contains no point, so a click there is
// never taken for the button.
QRect ProductTableWidget::extraBarcodesRect(const QModelIndex& index) const {
    const int count = index.isValid() ? index.data(ProductTableModel::kExtraBarcodesRole).toInt() : 0;
    if (count == 0) return {};
    return AdditionalBarcodesButton::smallRectIn(view_->visualRect(index), count, view_->fontMetrics());
}

// Decides by column what a click means. A photo cell without a picture, and a barcode cell hit
// beside its button, fall through to the product's details like the other cells.
void ProductTableWidget::activate(const QModelIndex& index, bool onExtraBarcodes) {
    if (!index.isValid() || index.column() >= model_->columns().size()) return;
    const CatalogTableColumnTypes type = model_->columns().at(index.column()).type;
    if (type == C::photo && !index.data(ProductTableModel::kImageUrlRole).toString().isEmpty()) return openImages(index.row());
    if (type == C::barcode && onExtraBarcodes) return openBarcodes(index.row());
    Q_EMIT productActivated(index.data(ProductTableModel::kProductIdRole).toString());
}

// Also reached from the keyboard with whatever row is current, so a product without additional
// barcodes must end quietly here.
void ProductTableWidget::openBarcodes(int row) {
    if (row < 0 || row >= model_->products().size()) return;
    const CatalogProductEntity& p = model_->products().at(row);
    if (p.additionalBarcodes.isEmpty()) return;
    AdditionalBarcodesSheet::showOver(this, p.additionalBarcodes, p.barcode.value_or(QString()), p.name.value_or(QString()),
                                      p.sku.value_or(QString()));
}

void ProductTableWidget::openImages(int row) {
    if (row < 0 || row >= model_->products().size()) return;
    const QString url = model_->products().at(row).mainImageUrl.value_or(QString());
    if (!url.isEmpty()) ProductImagePreview::showOver(this, {url});
}

// Brings the whole table in line with a state. The order matters: the header is put straight, the
// model takes the rows, then widths and sort mark are set on the sections that now exist, and the
// row height comes last because it depends on the new row count.
void ProductTableWidget::render(const CatalogState& state) {
    options_ = state.tableOptions;
    sorting_ = state.filter.sort;
    showByShops_ = state.showByShops;
    ProductTableContext context;
    context.showSupplyPrice = state.isPermitted(catalog_permissions::supplyPrice);
    // Without the product list permission the shops of the state become the permitted ones; those
    // without an id are left out. With the permission the context keeps its default.
    if (!state.isPermitted(catalog_permissions::productList)) {
        QSet<QString> own;
        for (const auto& s : state.shops) {
            if (s.id) own.insert(*s.id);
        }
        context.permittedShops = own;
    }
    context.currencyRate = state.companyCurrency.effectiveRate();
    // The storage is optional, and without it the context keeps its default currencies.
    if (storage_) {
        context.retailCurrency = storage_->retailCurrency();
        context.supplyCurrency = storage_->supplyCurrency();
    }
    context.productsTab = state.productsTab;
    showSupplyPrice_ = context.showSupplyPrice;
    const bool scalesTab = state.productsTab == state.scalesTabIndex();
    // The moves below emit sectionMoved as a drag does; the flag makes onSectionMoved ignore them,
    // so that rendering does not request a change of the options.
    moving_ = true;
    QHeaderView* header = view_->horizontalHeader();
    // The model's order is the layout's order; the header shows it unmoved.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // After each step the places up to this one are right. From the order 2, 0, 1 the first
        // move gives 0, 2, 1 and the second 0, 1, 2.
        if (logical != visual) header->moveSection(header->visualIndex(visual), visual);
    }
    const QList<ProductTableColumn> columns = productTableColumnsOf(state.tableOptions, state.showByShops, context.showSupplyPrice, scalesTab);
    // Compared before setRows, which replaces the model's columns and would make the two equal.
    const bool reshaped = columns != model_->columns();
    model_->setRows(state.products, columns, context);
    for (int i = 0; i < model_->columns().size(); ++i) {
        const auto& col = model_->columns().at(i);
        // Default widths are set only for a new set of columns, so widths the user dragged survive
        // a refresh of the rows.
        if (reshaped) header->resizeSection(i, catalogColumnWidth(col.type));
        const bool sorted = col.type == sorting_.columnType && sorting_.sort != CatalogTableSort::none;
        if (sorted) header->setSortIndicator(i, sorting_.sort == CatalogTableSort::asc ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    header->setSortIndicatorShown(sorting_.sort != CatalogTableSort::none);
    moving_ = false;
    fitRows();
}

// Rows as tall as the grid's rows where the page's rows fit at that height, lower (down to the
// height of two lines of a name) where the window is shorter, so that a page's rows show whole.
void ProductTableWidget::fitRows() {
    const int rows = model_->rowCount();
    const int room = view_->viewport()->height();
    const int lowest = lowestRowHeight();
    // The division rounds down, so the rows together do not exceed the room: 605 pixels for 10
    // rows give 60 each before the limits. The inner min is needed because std::clamp requires its
    // lower limit not to exceed the upper one, and per-shop columns can raise lowest above
    // kRowHeight.
    const int height = rows > 0 ? std::clamp(room / rows, std::min(lowest, kRowHeight), kRowHeight) : kRowHeight;
    QHeaderView* vertical = view_->verticalHeader();
    // Nothing to do at an unchanged height, which also ends the round when a new height shows or
    // hides a scroll bar and the viewport is resized again.
    if (vertical->defaultSectionSize() == height) return;
    // The header keeps its default size within its minimum, so the minimum has to come down before
    // a smaller height can be set. It is raised to the new height only afterwards.
    vertical->setMinimumSectionSize(std::min(height, vertical->minimumSectionSize()));
    vertical->setDefaultSectionSize(height);
    vertical->setMinimumSectionSize(height);
}

int ProductTableWidget::lowestRowHeight() const {
    // A shop's column draws its four lines whole.
    int lowest = kLowestRowHeight;
    for (const auto& column : model_->columns()) {
        if (!isPerShopColumn(column.type)) continue;
        const int line = std::max(view_->fontMetrics().height(), 2 * kLegendMarkRadius);
        // One gap above each line and one below the last: with lines of 16 that is 4 * (16 + 8) +
        // 8 = 104. Callers cap the result at kRowHeight.
        lowest = std::max(lowest, int(std::size(kLegend)) * (line + kLegendLineGap) + kLegendLineGap);
    }
    return lowest;
}

// The height at which fitRows can still give this many rows their lowest height. It must use the
// same lower limit as fitRows. No rows count as one, and room for the horizontal scroll bar is
// included whether or not it is showing.
int ProductTableWidget::heightForRows(int rows) const {
    const QHeaderView* header = view_->horizontalHeader();
    const int headerHeight = std::max(header->height(), header->sizeHint().height());
    return headerHeight + std::max(1, rows) * std::min(lowestRowHeight(), kRowHeight) + view_->horizontalScrollBar()->sizeHint().height() + 2 * view_->frameWidth() + 2;
}

// Turns a dragged header section into a new order of the options. The table does not store that
// order itself: it emits it, and render later lays the columns out from the options of the state.
void ProductTableWidget::onSectionMoved(int logical, int oldVisual, int newVisual) {
    if (moving_ || logical < 0 || logical >= model_->columns().size()) return;
    const ProductTableColumn moved = model_->columns().at(logical);
    // The PLU and the per-shop columns keep their places.
    if (moved.type == C::plu || isPerShopColumn(moved.type)) {
        // Moving the section back emits sectionMoved again, and without the flag this method would
        // call itself over and over.
        moving_ = true;
        view_->horizontalHeader()->moveSection(newVisual, oldVisual);
        moving_ = false;
        return;
    }
    // The target is counted among the columns other than the PLU. With PLU, name, price and
    // barcode, dragging the barcode to place 2 leaves PLU and name before it, so the index is 1.
    int visibleIndex = 0;
    for (int v = 0; v < newVisual; ++v) {
        const int l = view_->horizontalHeader()->logicalIndex(v);
        if (l != logical && model_->columns().at(l).type != C::plu) ++visibleIndex;
    }
    const QList<TableSettingOption> reordered = reorderVisibleTableOption(moved.type, visibleIndex, showByShops_, options_, showSupplyPrice_);
    // A drag that leaves the options as they were sends nothing out.
    if (reordered != options_) Q_EMIT optionsChanged(reordered, showByShops_);
}

}  // namespace tovix::catalog
