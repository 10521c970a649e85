/*
 * Shows the products of a document in a table whose cells are edited in place, and turns edits
 * into callbacks instead of changing its own data. Inputs arrive through setInputs, the model
 * reads each row through valuesOf, and the delegate's editors hand typed text to commit and
 * suppliers to chooseSupplier. A cell shows a new value only after the receiver of the callback
 * has fed new inputs back. Beside this runs a second path, syncApplyToAll and applyTyped, which
 * offers the value in the open editor for all lines at once.
 */
#include "features/product_import/presentation/widgets/product_import_draft_table.h"

#include "core/localization/translator.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/decimal.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>

#include <utility>

namespace tovix::product_import {

namespace {

constexpr int kStepWidth = 40;

struct DraftColumnLayout {
    // Empty for the product column, which has no id of its own. That is why it can be neither
    // hidden nor edited.
    std::optional<ProductImportColumn> id;
    int width;
    bool grows;
    const char* titleKey;
};
const DraftColumnLayout kDraftLayout[] = {
    {std::nullopt, 320, true, "PRODUCT_IMPORT_COLUMN_PRODUCT"},
    {ProductImportColumn::quantity, 150, false, "PRODUCT_IMPORT_COLUMN_TO_IMPORT"},
    {ProductImportColumn::supplyPrice, 180, false, "PRODUCT_IMPORT_COLUMN_SUPPLY_PRICE"},
    {ProductImportColumn::markup, 110, false, "PRODUCT_IMPORT_COLUMN_MARKUP"},
    {ProductImportColumn::retailPrice, 180, false, "PRODUCT_IMPORT_COLUMN_RETAIL_PRICE"},
    {ProductImportColumn::supplier, 240, true, "PRODUCT_IMPORT_COLUMN_SUPPLIER"},
};

const DraftColumnLayout& layoutOf(std::optional<ProductImportColumn> id) {
    for (const auto& c : kDraftLayout) {
        if (c.id == id) return c;
    }
    return kDraftLayout[0];
}

// Two missing values are equal, but a missing value and 0 are not, so clearing a price differs
// from setting it to zero.
bool sameValue(const std::optional<double>& a, const std::optional<double>& b) { return a.has_value() == b.has_value() && (!a || *a == *b); }

// Looks for the name in the supplier list first, then takes the name stored with the row, then the
// bare id, so a supplier missing from the list still shows something. No id, or an empty one,
// gives no name.
std::optional<QString> supplierNameOf(const QList<SupplierEntity>& suppliers, const std::optional<QString>& id,
                                      const std::optional<QString>& fallback) {
    if (!id || id->isEmpty()) return std::nullopt;
    for (const auto& s : suppliers) {
        if (s.id == *id) return s.name;
    }
    return fallback ? fallback : id;
}

// Line edits for numbers and a choice of supplier; what they commit goes through the table.
class DraftCellDelegate : public QStyledItemDelegate {
public:
    explicit DraftCellDelegate(ProductImportDraftTable* table) : QStyledItemDelegate(table), table_(table) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* model = table_->draftModel();
        const auto column = model->columnAt(index.column());
        const auto* row = model->rowAt(index.row());
        if (!row) return nullptr;
        if (column == ProductImportColumn::supplier) {
            // The kit's searchable select: typing filters the suppliers, the clear button drops one.
            QList<Option> options;
            for (const auto& s : model->inputs().suppliers) options.append(Option{s.id, s.name, std::nullopt});
            const auto current = valuesOf(*row).supplierId;
            std::optional<Option> chosen;
            // The current supplier may be absent from the list. It is then added as an option of
            // its own, named from the row or by its id, so that opening the cell does not seem to
            // lose it.
            if (current && !current->isEmpty()) {
                for (const auto& o : options) {
                    if (o.key == *current) chosen = o;
                }
                if (!chosen) {
                    chosen = Option{*current, supplierNameOf({}, current, row->supplierName).value_or(*current), std::nullopt};
                    options.append(*chosen);
                }
            }
            SearchOption::Options o;
            o.hint = tovix::tr(QStringLiteral("PRODUCT_IMPORT_SUPPLIER_HINT"));
            o.options = options;
            o.option = chosen;
            o.hasClear = true;
            o.redClearButton = false;
            auto* box = new SearchOption(o, parent);
            box->setObjectName(QStringLiteral("supplier_") + row->productId);
            // The handlers run long after this call, and a plain index must not be stored that
            // long. A persistent one follows the model's rows and becomes invalid on a reset.
            QPersistentModelIndex persistent(index);
            ProductImportDraftTable* table = table_;
            QObject::connect(box, &SearchOption::selected, box, [table, box, persistent](const Option& picked) {
                const QString id = picked.key.value_or(QString());
                table->chooseSupplier(persistent, id.isEmpty() ? std::nullopt : std::optional<QString>(id));
                table->syncApplyToAll(box, persistent, id);
            });
            QObject::connect(box, &SearchOption::cleared, box, [table, box, persistent] {
                table->chooseSupplier(persistent, std::nullopt);
                table->syncApplyToAll(box, persistent, QString());
            });
            table_->syncApplyToAll(box, index, current.value_or(QString()));
            // The view gives focus to the editor it opened; the proxy passes it on to the inner
            // field, so typing starts at once.
            box->setFocusProxy(box->field());
            return box;
        }
        // Grouped by three while typed, one point, never a minus sign.
        auto* edit = FormattedLineEdit::sumField(false, std::nullopt, parent);
        // Indexed by the enum's number, so the order here must match the order of
        // ProductImportColumn. Dereferencing column is sound because the product column is not
        // editable and gets no editor.
        static const QString prefix[] = {QStringLiteral("quantity_"), QStringLiteral("supply_"), QStringLiteral("markup_"),
                                         QStringLiteral("retail_"), QStringLiteral("supplier_")};
        edit->setObjectName(prefix[int(*column)] + row->productId);
        if (column == ProductImportColumn::markup) edit->setPlaceholderText(tovix::tr(QStringLiteral("PRODUCT_IMPORT_MARKUP_HINT")));
        QPersistentModelIndex persistent(index);
        ProductImportDraftTable* table = table_;
        QObject::connect(edit, &QLineEdit::textChanged, edit, [table, edit, persistent](const QString& t) {
            table->syncApplyToAll(edit, persistent, t);
        });
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const auto* model = table_->draftModel();
            // The text comes from textOf, without currency or unit, so that commit can compare it
            // with the same text later. Setting it also raises textChanged, which brings the
            // apply-to-all button up to date as the cell opens.
            edit->setText(model->textOf(model->columnAt(index.column()), model->numberAt(index)));
            edit->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        // Only line edits commit here. A supplier is written as soon as it is picked or cleared,
        // by the handlers in createEditor.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) table_->commit(index, edit->text());
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (table_->draftModel()->columnAt(index.column()) == ProductImportColumn::quantity) {
            // Between the stepper's buttons, as high as the field inside it.
            editor->setGeometry(table_->stepperParts(option.rect, index.column()).number.adjusted(0, 1, 0, -1));
            return;
        }
        // With rows of 72 pixels, taking 12 off the top and bottom leaves a 48 pixel field, as
        // high as the stepper; the 24 on the right is the gap between columns.
        editor->setGeometry(option.rect.adjusted(0, 12, -24, -12));
    }

    // The quantity's stepper is drawn where its buttons take clicks.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = table_->draftModel();
        if (model->columnAt(index.column()) != ProductImportColumn::quantity || !model->inputs().isEditable) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem bare(option);
        initStyleOption(&bare, index);
        const QString number = bare.text;
        // The item is drawn first without its text, for the background and selection only. The
        // number is painted later between the two buttons, where the default drawing would not put
        // it.
        bare.text.clear();
        QStyle* style = bare.widget ? bare.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, bare.widget);
        const auto parts = table_->stepperParts(option.rect, index.column());
        const bool empty = model->numberAt(index).value_or(0) <= 0;
        const QColor accent(0x1F, 0x78, 0xFF);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(QRectF(parts.box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const auto glyph = [&](const QRect& at, bool plus) {
            const QPointF c = QRectF(at).center();
            painter->setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
            if (plus) painter->drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
        };
        // An empty quantity turns the whole box into one plus button, the same area in which
        // stepAt accepts the click. Change both together.
        if (empty) {
            glyph(parts.box, true);
        } else {
            painter->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
            painter->drawLine(QPointF(parts.minus.right() + 0.5, parts.box.top() + 8), QPointF(parts.minus.right() + 0.5, parts.box.bottom() - 8));
            painter->drawLine(QPointF(parts.plus.left() - 0.5, parts.box.top() + 8), QPointF(parts.plus.left() - 0.5, parts.box.bottom() - 8));
            glyph(parts.minus, false);
            glyph(parts.plus, true);
            painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
            painter->setFont(bare.font);
            const QRect text = parts.number.adjusted(4, 0, -4, 0);
            painter->drawText(text, Qt::AlignCenter, bare.fontMetrics.elidedText(number, Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

private:
    ProductImportDraftTable* table_;
};

// The columns button sits at the header's right end: the header draws its sections short of it,
// so the button covers no column's name however far the table scrolls (the last column is wider
// by as much, so scrolled to the end its name shows whole).
class HeaderBesideColumnsButton : public QHeaderView {
public:
    explicit HeaderBesideColumnsButton(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setViewportMargins(0, 0, 40 + 16 + 16, 0); }
};

}  // namespace

// Keeps the order of kDraftLayout whatever the set holds. Column numbers in the view are positions
// in this list, so hiding a column shifts those after it.
QList<std::optional<ProductImportColumn>> visibleDraftColumns(const QSet<ProductImportColumn>& hidden) {
    QList<std::optional<ProductImportColumn>> out;
    for (const auto& c : kDraftLayout) {
        if (!c.id || !hidden.contains(*c.id)) out << c.id;
    }
    return out;
}

int draftTableWidthOf(const QList<int>& widths) {
    int sum = 0;
    for (int w : widths) sum += w;
    // Adds a gap of 24 between columns and 96 at the end, the same extras applyWidths gives the
    // sections. All six columns need 1180 + 5 * 24 + 96 = 1396 pixels.
    return sum + 24 * std::max<int>(0, int(widths.size()) - 1) + 64 + 32;
}

QList<int> draftColumnWidths(const QList<std::optional<ProductImportColumn>>& columns, int available) {
    QList<int> base;
    int growing = 0;
    for (const auto& c : columns) {
        base << layoutOf(c).width;
        if (layoutOf(c).grows) ++growing;
    }
    // Space beyond the minimum is shared by the growing columns. At 1600 available and all columns
    // shown, 204 are spare, so product grows from 320 to 422 and supplier from 240 to 342. Too
    // little space gives 0 spare, and the table scrolls instead of shrinking. Whole-number
    // division may leave a pixel unused.
    const int spare = std::max(0, available - draftTableWidthOf(base));
    for (int i = 0; i < columns.size(); ++i) {
        if (layoutOf(columns[i]).grows) base[i] += spare / std::max(1, growing);
    }
    return base;
}

// Whitespace is dropped first, so "1 250" reads as 1250. Exponents are refused even if the parser
// would take them, so "1e5" gives none. Empty and unreadable text both give none; callers that
// must tell them apart look at the text again.
std::optional<double> typedNumber(const QString& text) {
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    if (t.isEmpty()) return std::nullopt;
    const auto parsed = decimal::parseNumber(t);
    if (!parsed || t.contains(QLatin1Char('e')) || t.contains(QLatin1Char('E'))) return std::nullopt;
    return parsed->isInt ? double(parsed->integer) : parsed->real;
}

// A row with a line takes all its values from the line, even missing ones, and never mixes in
// catalogue values. Without a line the catalogue prices and supplier are used and the quantity
// stays empty, which is how the rest of the code knows a product not yet entered.
DraftRowValues valuesOf(const ProductImportDraftRowEntity& row) {
    DraftRowValues v;
    if (row.line) {
        v.quantity = row.line->measurementValue;
        v.supply = row.line->supplyPrice;
        v.retail = row.line->retailPrice;
        v.supplierId = row.line->supplierId;
    } else {
        v.supply = row.supplyPrice;
        v.retail = row.retailPrice;
        v.supplierId = row.supplierId;
    }
    // The markup is worked out on each read and not stored: supply 80 and retail 100 give 25. It
    // stays unrounded here, and stays empty without a supply price above zero.
    if (v.supply && v.retail && *v.supply > 0) v.markup = (*v.retail - *v.supply) / *v.supply * 100.0;
    return v;
}

// The way back from a markup to a retail price. If either part is missing the result is none, so
// clearing the markup clears the retail price.
std::optional<double> priceAt(std::optional<double> supply, std::optional<double> percent, int precision) {
    if (!supply || !percent) return std::nullopt;
    return decimal::markedUp(*supply, *percent, precision);
}

// ---------------------------------------------------------------- model

void ProductImportDraftTableModel::setInputs(ProductImportDraftTableInputs inputs, bool fresh) {
    const auto columns = visibleDraftColumns(inputs.hiddenColumns);
    // Rows count as the same only if the visible columns, the number of rows and the product id at
    // each position all match. Otherwise, or when fresh is set, the model resets, which also drops
    // open editors and the selection.
    bool sameRows = !fresh && columns == columns_ && inputs.rows.size() == in_.rows.size();
    for (int i = 0; sameRows && i < inputs.rows.size(); ++i) sameRows = inputs.rows[i].productId == in_.rows[i].productId;
    if (sameRows) {
        // A scan or an edit changes one line: only its row is painted again.
        auto shared = inputs;
        shared.rows = in_.rows;
        // The new inputs are compared with the old ones after giving both the same rows, so a
        // difference here means something shared, such as the currency or the suppliers, and every
        // cell may look different.
        const bool everyRow = !(shared == in_);
        const QList<ProductImportDraftRowEntity> before = std::exchange(in_, std::move(inputs)).rows;
        if (everyRow && !in_.rows.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        for (int i = 0; !everyRow && i < in_.rows.size(); ++i) {
            if (!(in_.rows[i] == before[i])) Q_EMIT dataChanged(index(i, 0), index(i, columnCount() - 1));
        }
        return;
    }
    beginResetModel();
    in_ = std::move(inputs);
    columns_ = columns;
    endResetModel();
}

bool ProductImportDraftTableModel::isCellEditable(const QModelIndex& index) const {
    const auto column = columnAt(index.column());
    const auto* row = rowAt(index.row());
    if (!in_.isEditable || !column || !row) return false;
    // A markup needs a supply price to be a percentage of; without one there is no retail price to
    // work out from it.
    if (*column == ProductImportColumn::markup) return valuesOf(*row).supply.value_or(0) > 0;
    // An empty quantity is a plus button, not a field. It has to be stepped to 1 before it can be
    // typed over.
    if (*column == ProductImportColumn::quantity) return valuesOf(*row).quantity.value_or(0) > 0;
    return true;
}

std::optional<double> ProductImportDraftTableModel::numberAt(const QModelIndex& index) const {
    const auto* row = rowAt(index.row());
    const auto column = columnAt(index.column());
    if (!row || !column) return std::nullopt;
    const auto v = valuesOf(*row);
    switch (*column) {
    case ProductImportColumn::quantity: return v.quantity;
    case ProductImportColumn::supplyPrice: return v.supply;
    case ProductImportColumn::markup: return v.markup;
    case ProductImportColumn::retailPrice: return v.retail;
    case ProductImportColumn::supplier: break;
    }
    return std::nullopt;
}

// Gives the text an editor starts with: money format for the two prices, plain number format for
// the rest. commit relies on getting the identical text for an untouched cell, so both must go on
// using this method.
QString ProductImportDraftTableModel::textOf(std::optional<ProductImportColumn> column, std::optional<double> value) const {
    if (!value) return {};
    if (column == ProductImportColumn::supplyPrice || column == ProductImportColumn::retailPrice) return formatMoney(value, in_.currency);
    return formatNumber(value);
}

QVariant ProductImportDraftTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size()) return {};
    return tovix::tr(QString::fromLatin1(layoutOf(columns_[section]).titleKey));
}

Qt::ItemFlags ProductImportDraftTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isCellEditable(index)) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ProductImportDraftTableModel::data(const QModelIndex& index, int role) const {
    const auto* row = rowAt(index.row());
    if (!row) return {};
    const auto column = columnAt(index.column());
    const auto v = valuesOf(*row);
    const bool filled = v.quantity.value_or(0) > 0;
    if (role == Qt::BackgroundRole) return index.row() % 2 == 0 ? QColor(0xF9, 0xF9, 0xF9) : QColor(Qt::white);
    if (role == Qt::ForegroundRole) {
        // A catalogue value the document does not hold yet is shown paler.
        if (column && *column != ProductImportColumn::quantity && !filled && in_.isEditable) return QColor(0x8A, 0x8A, 0x8A);
        return QColor(0x22, 0x22, 0x22);
    }
    if (role == Qt::ToolTipRole && !column) return row->name;
    if (role != Qt::DisplayRole) return {};
    const QString dash = QStringLiteral("-");
    auto money = [this, &dash](const std::optional<double>& m) {
        // An empty cell invites typing in an editable table, while a read-only one shows a dash to
        // say that there is no value. The other columns follow the same rule.
        if (!m) return in_.isEditable ? QString() : dash;
        return (formatMoney(m, in_.currency) + QLatin1Char(' ') + in_.currency).trimmed();
    };
    if (!column) {
        QStringList sub;
        // The second line joins SKU, barcode and stock with its unit, leaving out blank parts so
        // that no separator stands alone.
        for (const QString& part : {row->sku, row->barcode,
                                    (formatNumber(row->stock) + QLatin1Char(' ') + row->measurementUnitName.value_or(QString())).trimmed()}) {
            if (!part.isEmpty()) sub << part;
        }
        return (row->name.isEmpty() ? dash : row->name) + QLatin1Char('\n') + sub.join(QStringLiteral(" • "));
    }
    switch (*column) {
    case ProductImportColumn::quantity: {
        if (!filled) return in_.isEditable ? QStringLiteral("+") : dash;
        const QString q = (formatNumber(v.quantity) + QLatin1Char(' ') + row->measurementUnitName.value_or(QString())).trimmed();
        return q;
    }
    case ProductImportColumn::supplyPrice: return money(v.supply);
    case ProductImportColumn::markup:
        if (!v.markup) return in_.isEditable ? QString() : dash;
        // Rounding is for display only; numberAt still returns the full value for editing and
        // comparing.
        return formatNumber(roundUp(v.markup, 2)) + QLatin1Char('%');
    case ProductImportColumn::retailPrice: return money(v.retail);
    case ProductImportColumn::supplier: return supplierNameOf(in_.suppliers, v.supplierId, row->supplierName).value_or(in_.isEditable ? QString() : dash);
    }
    return {};
}

// ---------------------------------------------------------------- view

ProductImportDraftTable::ProductImportDraftTable(ProductImportDraftTableActions actions, QWidget* parent)
    : QTableView(parent), actions_(std::move(actions)), model_(new ProductImportDraftTableModel(this)) {
    setObjectName(QStringLiteral("productImportDraftTable"));
    setHorizontalHeader(new HeaderBesideColumnsButton(this));
    setModel(model_);
    setItemDelegate(new DraftCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing on a selected cell opens its editor too. The table's own key and mouse handlers catch
    // the stepper's input before these triggers see it.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setShowGrid(false);
    setWordWrap(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(72);
    horizontalHeader()->setObjectName(QStringLiteral("product-import-draft-header"));
    horizontalHeader()->setFixedHeight(56);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A child of the table and not of the viewport, so it stays in place over the header while the
    // cells scroll.
    columnsButton_ = new QToolButton(this);
    columnsButton_->setObjectName(QStringLiteral("product-import-columns-button"));
    columnsButton_->setIcon(AppIcon(QStringLiteral("setting.svg"), 20, 20).icon());
    columnsButton_->setFixedSize(40, 40);
    connect(columnsButton_, &QToolButton::clicked, this, [this] {
        if (actions_.onColumnsPressed) actions_.onColumnsPressed();
    });
    // A child of the viewport, so its position uses the same coordinates as the cell editors it is
    // placed under.
    apply_ = new QPushButton(tovix::tr(QStringLiteral("APPLY_TO_ALL")), viewport());
    apply_->setObjectName(QStringLiteral("productImportApplyToAll"));
    apply_->setFixedHeight(36);
    apply_->setFocusPolicy(Qt::NoFocus);
    apply_->hide();
    // On the press, before the cell loses its focus and commits.
    connect(apply_, &QPushButton::pressed, this, [this] { applyTyped(); });
    applyWidths();
}

void ProductImportDraftTable::setInputs(ProductImportDraftTableInputs inputs, bool fresh) {
    // The model goes first: hidden columns may have changed, and the widths are set on the
    // sections that exist after the update.
    model_->setInputs(std::move(inputs), fresh);
    applyWidths();
}

void ProductImportDraftTable::applyWidths() {
    const auto columns = visibleDraftColumns(model_->inputs().hiddenColumns);
    const auto widths = draftColumnWidths(columns, viewport()->width());
    widths_ = widths;
    // Each section is wider than its content by the gap of 24; the last gets 72 more, the width
    // the header keeps free for the columns button. widths_ keeps the content widths without these
    // extras, which stepperParts needs.
    for (int i = 0; i < widths.size(); ++i) setColumnWidth(i, widths[i] + (i + 1 < widths.size() ? 24 : 24 + 40 + 32));
    placeOverlays();
}

void ProductImportDraftTable::placeOverlays() {
    // Centred in the header: (56 - 40) / 2 puts it 8 pixels down. The 56 has to match the fixed
    // header height set in the constructor.
    columnsButton_->move(width() - columnsButton_->width() - 16, (56 - columnsButton_->height()) / 2);
    columnsButton_->raise();
    if (apply_->isVisible() && applyEditor_) {
        const QRect r = applyEditor_->geometry();
        apply_->adjustSize();
        apply_->move(r.left(), r.bottom() + 8);
        apply_->raise();
    }
}

void ProductImportDraftTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    applyWidths();
}

void ProductImportDraftTable::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    placeOverlays();
}

void ProductImportDraftTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Clears the link to the button before the base class disposes of the editor, so that
    // placeOverlays and applyTyped do not use a closed one. Other editors leave the button alone.
    if (editor == applyEditor_) {
        apply_->hide();
        apply_->setFocusProxy(nullptr);
        applyEditor_ = nullptr;
    }
    QTableView::closeEditor(editor, hint);
}

// Returns the text the field should show: the typed text, or the committed value when the input
// cannot be read. An unchanged value calls nothing. Blank text over an existing value is a real
// edit and is passed on as none.
QString ProductImportDraftTable::commit(const QModelIndex& index, const QString& text) {
    const auto* row = model_->rowAt(index.row());
    const auto column = model_->columnAt(index.column());
    if (!row || !column) return text;
    const auto committed = model_->numberAt(index);
    const auto typed = typedNumber(text);
    if (sameValue(typed, committed)) return text;
    // Entering and leaving a cell shown rounded never rewrites the value.
    if (text == model_->textOf(column, committed)) return text;
    if (!typed && !text.trimmed().isEmpty()) return model_->textOf(column, committed);
    // A copy, because a callback may feed new inputs to the model while it runs, and the row
    // pointer should not be relied on past that.
    const ProductImportDraftRowEntity r = *row;
    switch (*column) {
    case ProductImportColumn::quantity:
        if (actions_.onQuantityChanged) actions_.onQuantityChanged(r, typed);
        break;
    case ProductImportColumn::supplyPrice:
        if (actions_.onSupplyPriceChanged) actions_.onSupplyPriceChanged(r, typed);
        break;
    case ProductImportColumn::markup:
        // No markup is stored, so it is sent as the retail price it leads to: supply 80 with 25
        // typed becomes 100. The cell then shows a markup worked out again from that price.
        if (actions_.onRetailPriceChanged) actions_.onRetailPriceChanged(r, priceAt(valuesOf(r).supply, typed, model_->inputs().precision));
        break;
    case ProductImportColumn::retailPrice:
        if (actions_.onRetailPriceChanged) actions_.onRetailPriceChanged(r, typed);
        break;
    case ProductImportColumn::supplier: break;
    }
    return text;
}

// An empty quantity starts at 1. Otherwise delta is added, and a result of zero or less is sent as
// none and not as a number: 2.5 minus 1 gives 1.5, but 0.5 minus 1 empties the quantity.
void ProductImportDraftTable::step(const QModelIndex& index, int delta) {
    const auto* row = model_->rowAt(index.row());
    if (!row || !model_->inputs().isEditable || !actions_.onQuantityChanged) return;
    const double q = valuesOf(*row).quantity.value_or(0);
    if (q <= 0) {
        actions_.onQuantityChanged(*row, 1.0);
        return;
    }
    const double next = q + delta;
    actions_.onQuantityChanged(*row, next <= 0 ? std::nullopt : std::optional<double>(next));
}

void ProductImportDraftTable::chooseSupplier(const QModelIndex& index, std::optional<QString> supplierId) {
    const auto* row = model_->rowAt(index.row());
    // Picking the supplier the row already has sends nothing.
    if (row && actions_.onSupplierChanged && supplierId != valuesOf(*row).supplierId) actions_.onSupplierChanged(*row, supplierId);
}

// Runs when an editor's value changes and decides whether the button is offered. The text must be
// a readable number, or for suppliers a non-empty id with a handler to take it; a markup also
// needs a supply price in this row. The editor, cell and text are remembered for applyTyped.
void ProductImportDraftTable::syncApplyToAll(QWidget* editor, const QModelIndex& index, const QString& text) {
    const auto column = model_->columnAt(index.column());
    bool shown = model_->applyOffered() && column && *column != ProductImportColumn::quantity;
    if (shown && *column == ProductImportColumn::supplier) shown = !text.isEmpty() && bool(actions_.onSupplierAppliedToAll);
    else if (shown) shown = typedNumber(text).has_value();
    if (shown && *column == ProductImportColumn::markup) shown = valuesOf(*model_->rowAt(index.row())).supply.value_or(0) > 0;
    applyEditor_ = shown ? editor : nullptr;
    // A press on the button then leaves the focus in the cell: no commit before the apply.
    apply_->setFocusProxy(shown ? editor : nullptr);
    applyIndex_ = index;
    applyText_ = text;
    // Visibility is set before placing, since placeOverlays moves the button only while it is
    // visible.
    apply_->setVisible(shown);
    placeOverlays();
}

void ProductImportDraftTable::applyTyped() {
    const auto column = model_->columnAt(applyIndex_.column());
    if (!column || !applyEditor_) return;
    const auto typed = typedNumber(applyText_);
    if (*column != ProductImportColumn::supplier && !typed && !applyText_.trimmed().isEmpty()) return;
    // The callback may reset the model and with it destroy the editor. The guarded pointer then
    // turns null, and the close below is skipped.
    QPointer<QWidget> editor = applyEditor_;
    switch (*column) {
    case ProductImportColumn::supplyPrice:
        if (actions_.onSupplyPriceAppliedToAll) actions_.onSupplyPriceAppliedToAll(typed);
        break;
    case ProductImportColumn::retailPrice:
        if (actions_.onRetailPriceAppliedToAll) actions_.onRetailPriceAppliedToAll(typed);
        break;
    case ProductImportColumn::markup:
        // The percentage itself goes out here, unlike in commit, because each line has its own
        // supply price and so its own retail price.
        if (actions_.onMarkupAppliedToAll) actions_.onMarkupAppliedToAll(typed.value_or(0));
        break;
    case ProductImportColumn::supplier:
        if (actions_.onSupplierAppliedToAll) actions_.onSupplierAppliedToAll(applyText_);
        break;
    case ProductImportColumn::quantity: break;
    }
    apply_->hide();
    apply_->setFocusProxy(nullptr);
    // The value went to every line: the cell closes without a single-row write of its own.
    if (editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ProductImportDraftTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    // Leaves keys alone while an editor is open, so they reach the text being typed. Keys not
    // handled here go to the base class, which moves the selection or opens an editor.
    if (state() != QAbstractItemView::EditingState && model_->columnAt(index.column()) == ProductImportColumn::quantity) {
        // The stepper from the keyboard: + and - step, Enter on an empty quantity adds one.
        const auto q = model_->numberAt(index).value_or(0);
        if (event->key() == Qt::Key_Plus || (q <= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))) {
            step(index, 1);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            step(index, -1);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

ProductImportDraftTable::StepperParts ProductImportDraftTable::stepperParts(const QRect& cell, int column) const {
    // The box uses the content width, not the section's, so it stays clear of the column gap. At
    // 150 by 48 pixels each button takes 40, which leaves 70 for the number. Painting, the
    // editor's position and clicks all read these parts, so they cannot drift apart.
    const int width = std::min(widths_.value(column, cell.width()), cell.width());
    StepperParts p;
    p.box = QRect(cell.left(), cell.top() + (cell.height() - 48) / 2, width, 48);
    p.minus = QRect(p.box.left(), p.box.top(), kStepWidth, p.box.height());
    p.plus = QRect(p.box.left() + p.box.width() - kStepWidth, p.box.top(), kStepWidth, p.box.height());
    p.number = p.box.adjusted(kStepWidth, 0, -kStepWidth, 0);
    return p;
}

// Tells which step a point stands for: 1, -1, or none outside the buttons. A click on the number
// itself gives none, so it goes on to the base class and can select or edit the cell. A read-only
// table has no steps.
std::optional<std::pair<QModelIndex, int>> ProductImportDraftTable::stepAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !model_->inputs().isEditable || model_->columnAt(index.column()) != ProductImportColumn::quantity) return std::nullopt;
    const auto parts = stepperParts(index);
    if (model_->numberAt(index).value_or(0) <= 0) {
        if (parts.box.contains(pos)) return std::make_pair(index, 1);
        return std::nullopt;
    }
    if (parts.minus.contains(pos)) return std::make_pair(index, -1);
    if (parts.plus.contains(pos)) return std::make_pair(index, 1);
    return std::nullopt;
}

void ProductImportDraftTable::mousePressEvent(QMouseEvent* event) {
    // Cleared on every press, so a step whose release never arrived cannot swallow the release of
    // a later click.
    stepPressed_ = false;
    if (event->button() == Qt::LeftButton) {
        if (const auto hit = stepAt(event->position().toPoint())) {
            stepPressed_ = true;
            // The clicked cell becomes current before the step, so plus and minus on the keyboard
            // go on from the same cell.
            setCurrentIndex(hit->first);
            step(hit->first, hit->second);
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

// A quick second click on a button is a second step, never the number's editor.
void ProductImportDraftTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Qt sends the second press of a double click here and not to mousePressEvent, so without
        // this branch every other quick click would be lost.
        if (const auto hit = stepAt(event->position().toPoint())) {
            stepPressed_ = true;
            step(hit->first, hit->second);
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(event);
}

// The release of a step's press opens nothing (a click on the selected cell would edit it).
void ProductImportDraftTable::mouseReleaseEvent(QMouseEvent* event) {
    // Reads and clears the flag in one go, so just the one release that belongs to a step is held
    // back from the base class.
    if (std::exchange(stepPressed_, false)) return;
    QTableView::mouseReleaseEvent(event);
}

}  // namespace tovix::product_import
