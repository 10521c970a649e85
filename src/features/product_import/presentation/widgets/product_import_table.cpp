/*
 * Shows one page of goods-receipt documents. setRows hands the model its rows together with the
 * shops, currency and sync lookup needed to word them; data() then answers every cell from that
 * state, and two delegates read extra roles from it to paint the sync mark and the status pill.
 * The view turns clicks and keys into onOpen and onDelete with the document of the row, and
 * spreads its columns anew at each resize.
 */
#include "features/product_import/presentation/widgets/product_import_table.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"
#include "features/catalog/presentation/widgets/product_sync_indicator.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/shop_clock.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tovix::product_import {

namespace {

// The values are the model's column numbers, so they must stay in the order of kDocumentColumns; a
// column added to one has to be added to the other at the same place.
enum DocumentColumn { cNumber,
                      cName,
                      cShop,
                      cQuantity,
                      cSums,
                      cStatus,
                      cDate,
                      cCreator,
                      cDelete };

QString statusKeyOf(ProductImportStatus s) {
    switch (s) {
    case ProductImportStatus::draft: return QStringLiteral("PRODUCT_IMPORT_STATUS_DRAFT");
    case ProductImportStatus::accepted: return QStringLiteral("PRODUCT_IMPORT_STATUS_ACCEPTED");
    // Listed instead of a default, so that a compiler can warn when a new status is left out; a
    // value outside the enum also ends at the return below.
    case ProductImportStatus::unknown: break;
    }
    return QStringLiteral("PRODUCT_IMPORT_STATUS_UNKNOWN");
}

QColor statusColourOf(ProductImportStatus s) {
    switch (s) {
    case ProductImportStatus::draft: return QColor(0xBD, 0xBD, 0xBD);
    case ProductImportStatus::accepted: return QColor(0x22, 0xC5, 0x5E);
    case ProductImportStatus::unknown: break;
    }
    return QColor(0xCF, 0xCF, 0xCF);
}

// The document's name on one line, cut with an ellipsis: the table wraps its other cells, and a
// long name would run on under the row's bottom edge. The sync indicator stands in front of it.
class OneLineDelegate : public QStyledItemDelegate {
public:
    explicit OneLineDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), spinners_(new PaintedSpinners(view, this)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto status = OutboundEntityStatus(index.data(ProductImportTableModel::kSyncStatusRole).toInt());
        // With nothing queued there is no mark, and the name starts at the cell's usual edge.
        if (status == OutboundEntityStatus::notQueued) return QStyledItemDelegate::paint(painter, option, index);
        // The whole cell gets its stripe first, because the base paint below covers only the
        // shifted rest and would leave the strip under the indicator unpainted.
        painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
        const int taken = catalog::ProductSyncIndicator::paint(*painter, option.rect.adjusted(4, 0, 0, 0), status, spinners_);
        QStyleOptionViewItem rest(option);
        // The width the indicator reports is counted from the cell's left edge: a cell at 64 with
        // 28 taken has its name laid out from 92, and elided to what remains.
        rest.rect.setLeft(option.rect.left() + taken);
        QStyledItemDelegate::paint(painter, rest, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view has word wrap on for its two-line cells, and that arrives in the option as
        // WrapText; it is cleared after the base call for this column alone.
        option->features &= ~QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideRight;
    }

private:
    PaintedSpinners* spinners_;
};

// The status as a fully rounded pill of 128 by 32 with its text in white on the status colour.
class DocumentStatusPillDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariant colour = index.data(ProductImportTableModel::kPillColourRole);
        // Without a pill colour the cell is drawn as an ordinary one.
        if (!colour.isValid()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The painter is shared with the cells drawn next, so pen, brush, font and render hint are
        // put back at the end.
        p->save();
        p->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
        // A column dragged narrower shrinks the pill with it: a cell 100 wide and 72 high gives
        // 100 by 32.
        const QSize size = ProductImportTableModel::kPillSize.boundedTo(option.rect.size());
        QRect pill(QPoint(0, 0), size);
        pill.moveCenter(option.rect.center());
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(colour.value<QColor>());
        p->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        QFont font = option.font;
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        p->setFont(font);
        p->setPen(Qt::white);
        // Leaves 8 px free at each end, so a full 128 px pill has 112 for its text.
        const QString text = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, pill.width() - 16);
        p->drawText(pill, Qt::AlignCenter, text);
        p->restore();
    }
};

}  // namespace

// Adds up the base widths, the gaps and the margin, then splits what is left evenly among the
// growing columns. For kDocumentColumns with gap 24 and margin 32 the base is 1032 + 192 + 32 =
// 1256; at 1656 available the spare 400 gives each of the four growing columns 100 more. The
// division is whole, so a remainder of a few pixels stays unused. The returned widths do not
// include the gaps.
QList<int> columnWidthsFor(const QList<ProductImportTableColumn>& columns, int available, int gap, int margin) {
    int base = margin;
    int growing = 0;
    for (const auto& c : columns) {
        base += c.width;
        if (c.grows) ++growing;
    }
    base += gap * std::max<int>(0, int(columns.size()) - 1);
    // Below the base width the spare is 0, not negative: columns keep their base widths and the
    // table scrolls sideways.
    const int spare = std::max(0, available - base);
    QList<int> out;
    for (const auto& c : columns) out << c.width + (c.grows && growing > 0 ? spare / growing : 0);
    return out;
}

// A draft counts as not queued and so gets no mark; any other document is synced once it has a
// server confirmation time, and sending until then.
OutboundEntityStatus documentSyncFallback(const ProductImportEntity& d) {
    if (d.status == ProductImportStatus::draft) return OutboundEntityStatus::notQueued;
    return d.serverConfirmedAtMs ? OutboundEntityStatus::synced : OutboundEntityStatus::sending;
}

QString shopDisplayName(const QList<ShopEntity>& shops, const QString& shopId) {
    for (const auto& s : shops) {
        // The first shop with this id decides: if its name is missing or empty, the id is shown.
        if (s.id == shopId) return s.name && !s.name->isEmpty() ? *s.name : shopId;
    }
    return shopId;
}

void ProductImportTableModel::setRows(QList<ProductImportSummaryEntity> rows, QList<ShopEntity> shops, QString currency,
                                      std::function<OutboundEntityStatus(const ProductImportEntity&)> syncOf) {
    // Rows, shops, currency and lookup change inside one reset, so the view does not see new rows
    // with old shops. The reset also drops the view's current cell and selection, and pointers got
    // earlier from rowAt are no longer valid.
    beginResetModel();
    rows_ = std::move(rows);
    shops_ = std::move(shops);
    currency_ = std::move(currency);
    syncOf_ = std::move(syncOf);
    endResetModel();
}

QVariant ProductImportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(std::size(kDocumentColumns))) return {};
    const QString key = QString::fromLatin1(kDocumentColumns[section].titleKey);
    // The delete column has an empty key, and its header stays blank without a translation lookup.
    return key.isEmpty() ? QString() : tovix::tr(key);
}

QVariant ProductImportTableModel::data(const QModelIndex& index, int role) const {
    const auto* row = rowAt(index.row());
    if (!row) return {};
    const auto& d = row->document;
    const bool inProgress = d.status == ProductImportStatus::draft;
    const QString pending = tovix::tr(QStringLiteral("PRODUCT_IMPORT_IN_PROGRESS"));
    // This runs for every role asked of every cell, so syncOf_ is called many times in one repaint
    // and should stay cheap.
    const auto sync = syncOf_ ? syncOf_(d) : documentSyncFallback(d);
    if (role == Qt::BackgroundRole) return index.row() % 2 == 0 ? QColor(0xF9, 0xF9, 0xF9) : QColor(Qt::white);
    // An invalid value outside the status column is what sends the pill delegate to its ordinary
    // painting.
    if (role == kPillColourRole) return index.column() == cStatus ? QVariant(statusColourOf(d.status)) : QVariant();
    if (role == Qt::ForegroundRole) {
        if (index.column() == cName) return QColor(0x1F, 0x78, 0xFF);
        if (index.column() == cStatus) return QColor(Qt::white);
        if (index.column() == cDelete) return QColor(0xEF, 0x44, 0x44);
        return QColor(0x22, 0x22, 0x22);
    }
    if (role == Qt::TextAlignmentRole) return index.column() == cStatus || index.column() == cDelete ? Qt::AlignCenter : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Other columns answer notQueued, so the sync mark can appear in the name column only.
    if (role == kSyncStatusRole) return int(index.column() == cName ? sync : OutboundEntityStatus::notQueued);
    if (role == Qt::ToolTipRole && index.column() == cName) return catalog::ProductSyncIndicator::statusText(sync);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case cNumber: return d.number < 1 ? QStringLiteral("-") : QString::number(d.number);
    case cName: return d.name.isEmpty() ? QStringLiteral("-") : d.name;
    case cShop: return shopDisplayName(shops_, d.shopId);
    // Two lines in one cell: a draft of 12 reads "↓ 12" above the in-progress text, while any
    // other status repeats 12 after the tick.
    case cQuantity: {
        const QString q = formatNumber(row->totalQuantity);
        return QStringLiteral("↓ ") + q + QStringLiteral("\n✓ ") + (inProgress ? pending : q);
    }
    case cSums:
        if (inProgress) return pending + QLatin1Char('\n') + pending;
        return QStringLiteral("↓ ") + formatMoneyWithCurrency(row->totalSupplySum, currency_) + QStringLiteral("\n↑ ") +
               formatMoneyWithCurrency(row->totalRetailSum, currency_);
    case cStatus: return tovix::tr(statusKeyOf(d.status));
    case cDate: {
        const QDateTime at = ShopClock::wallClock(d.createdAt);
        return at.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\n') + at.toString(QStringLiteral("HH:mm:ss"));
    }
    case cCreator: return d.createdByName.isEmpty() ? QStringLiteral("-") : d.createdByName;
    // The cross appears for drafts only, but the empty cell of another document can still be
    // clicked, so the click handler tests the status again.
    case cDelete: return inProgress ? QStringLiteral("×") : QString();
    default: break;
    }
    return {};
}

ProductImportTable::ProductImportTable(QWidget* parent) : QTableView(parent), model_(new ProductImportTableModel(this)) {
    setObjectName(QStringLiteral("productImportTable"));
    setModel(model_);
    setItemDelegateForColumn(cStatus, new DocumentStatusPillDelegate(this));
    setItemDelegateForColumn(cName, new OneLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(72);
    horizontalHeader()->setFixedHeight(56);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The size hint follows the contents, which goes with the vertical scroll bar being off: the
    // table asks for the height of its rows.
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The callbacks get a reference into the model's rows; a handler that needs the document after
    // the next setRows must keep a copy.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
        const auto* row = model_->rowAt(i.row());
        if (!row) return;
        if (i.column() == cName && onOpen) onOpen(row->document);
        if (i.column() == cDelete && row->document.status == ProductImportStatus::draft && onDelete) onDelete(row->document);
    });
    applyWidths();
}

void ProductImportTable::applyWidths() {
    // Gaps between cells are part of the columns here: each but the last carries its 24.
    const QList<ProductImportTableColumn> columns(std::begin(kDocumentColumns), std::end(kDocumentColumns));
    // At a viewport of 1656 the name column comes to 144 + 100 + 24 = 268 and the last stays at
    // 40; together the sections take 1624, which leaves the margin of 32.
    const auto widths = columnWidthsFor(columns, viewport()->width(), 24, 32);
    for (int i = 0; i < widths.size(); ++i) setColumnWidth(i, widths[i] + (i + 1 < widths.size() ? 24 : 0));
}

void ProductImportTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    applyWidths();
}

void ProductImportTable::keyPressEvent(QKeyEvent* event) {
    // With no current cell the row is -1 and rowAt gives null, so the key goes to the base class.
    const auto* row = model_->rowAt(currentIndex().row());
    // Enter opens from whichever column is current, unlike a click, and is consumed even when
    // onOpen is not set.
    if (row && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (onOpen) onOpen(row->document);
        return;
    }
    // On a document that is no draft the key falls through to the base class.
    if (row && event->key() == Qt::Key_Delete && row->document.status == ProductImportStatus::draft) {
        if (onDelete) onDelete(row->document);
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace tovix::product_import
