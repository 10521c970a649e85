/*
 * Turns one page of customers into a grid through three cooperating parts: a model that answers
 * text and status roles, a delegate that paints cells, and a widget that owns both. The widget's
 * setContent hands the model the visible columns and keeps the full settings list, hidden ones
 * included, for reordering and for the settings dialog. Header drags and the dialog do not change
 * that list: they emit the wanted list, and the grid follows when setContent is called with it.
 * Sync statuses arrive on a separate path, as snapshots pushed into the model, and decide both the
 * indicator beside a name and whether a row can be deleted.
 */
#include "features/customers_list/presentation/customers_table.h"

#include "core/localization/translator.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/table/table_column_option.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/catalog/presentation/widgets/product_sync_indicator.h"
#include "features/customers_list/domain/customer_display_texts.h"
#include "shared/domain/models/outbound_entity_status.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::customers_list {

namespace {

// Blue stands for an openable name, a balance and a search hit; red for a debt and the delete
// button; grey for the remaining text.
const QColor kCustomersBlue(0x1F, 0x78, 0xFF);
const QColor kCustomersRed(0xEB, 0x57, 0x57);
const QColor kCustomersGrey(0x6F, 0x6F, 0x6F);
constexpr int kBadgeGap = 4;
constexpr int kBadgeHeight = 24;

// Adds 8 pixels of padding on each side, the same inset paintCustomerBadge takes off again: text
// 30 pixels wide gives a badge of 46.
int badgeWidth(const QFontMetrics& fm, const QString& text) {
    return fm.horizontalAdvance(text) + 16;
}

// Phones bypass the general column text and use phonesText; the other columns pass through
// unchanged.
QString cellText(const CustomerListItemEntity& c, CustomersListColumn column, const QString& currency) {
    if (column == CustomersListColumn::phone) return CustomerListItemTexts::phonesText(c);
    return customerColumnText(c, column, currency);
}

// Columns in which paint marks the search words. In the others a matching word is drawn as plain
// text.
bool highlighted(CustomersListColumn column) {
    return column == CustomersListColumn::id || column == CustomersListColumn::fullName || column == CustomersListColumn::phone;
}

// The column settings button sits at the header's right end: the header draws its sections short
// of it, so the button covers no column's name however far the table scrolls.
constexpr int kSettingsRoom = 40 + 8 + 8;
class HeaderBesideSettings : public QHeaderView {
public:
    // The margin takes 56 pixels off the right of the header's viewport: the button's 40 and 8 on
    // either side of it.
    explicit HeaderBesideSettings(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setViewportMargins(0, 0, kSettingsRoom, 0); }
};

}  // namespace

// The size is in pixels, not points. Widths have to be measured with this same font, or the badges
// will not fit their names.
QFont customerBadgeFont() {
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Draws with whatever font the painter carries, so the font must be set before the call. The pen
// is left changed; paintBadges wraps its calls in save and restore for that reason.
void paintCustomerBadge(QPainter* p, const QRect& r, const QString& text, const QColor& fill, const QColor& ink) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 8, 8);
    p->fillPath(path, fill);
    p->setPen(ink);
    // Badges are measured in whole pixels: a name that fits them within a pixel stays whole
    // (eliding against the fractional width cut "Student" to "St…" in its own badge).
    const QFontMetricsF fm(p->font());
    // Undoes the padding from badgeWidth: a badge of 46 leaves 30 for the text.
    const qreal room = r.width() - 16;
    // With a room of 30, a text measuring 30.6 is drawn whole and one of 31.4 is elided.
    const QString shown = fm.horizontalAdvance(text) <= room + 1 ? text : fm.elidedText(text, Qt::ElideRight, room);
    // Without TextDontClip the fraction of a pixel tolerated above would be cut off the last
    // letter.
    p->drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextDontClip, shown);
}

// Sets one flag per character for all words, then joins neighbours with equal flags into runs.
// Hits of different words merge: "anna" with the words "an" and "nn" gives "ann" marked and "a"
// plain. Joined together, the runs give back the text exactly; an empty text gives no runs.
QList<HighlightRun> highlightRuns(const QString& text, const QList<QString>& words) {
    const QString lower = text.toLower();
    if (lower.size() != text.size()) return {{text, false}};
    QList<bool> marks(text.size(), false);
    for (const auto& w : words) {
        const QString word = w.toLower();
        // An empty word is found at every position and would not move the search forward, so the
        // loop would never end.
        if (word.isEmpty()) continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = lower.indexOf(word, from);
            if (at < 0) break;
            for (qsizetype i = at; i < at + word.size(); ++i) marks[i] = true;
            // The search goes on behind the hit: "aa" in "aaa" matches once, and the third letter
            // stays plain.
            from = at + word.size();
        }
    }
    QList<HighlightRun> runs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A run starts at the first character and wherever the flag flips.
        if (runs.isEmpty() || runs.last().marked != marks[i]) runs.push_back({QString(), marks[i]});
        runs.last().text += text.at(i);
    }
    return runs;
}

// The index must be zero or more. Colours repeat after ten badges, so index 13 gets those of index
// 3.
std::pair<QColor, QColor> customerBadgeColors(int index) {
    // clang-format off
    static const std::pair<QRgb, QRgb> palette[10] = {{0xDBEAFE, 0x1F78FF}, {0xDCFCE7, 0x22C55E}, {0xFEF9C3, 0xEAB308}, {0xFFEDD5, 0xF97316},
                                                       {0xEDE9FE, 0x8B5CF6}, {0xFEE2E2, 0xEB5757}, {0xFCE7F3, 0xEC4899}, {0xE0F2FE, 0x0EA5E9},
                                                       {0xCCFBF1, 0x14B8A6}, {0xE0E7EE, 0x6366F1}};
    // clang-format on
    const auto& [pale, strong] = palette[index % 10];
    // The palette holds no alpha; this QColor constructor ignores it and makes the colour opaque.
    return {QColor(pale), QColor(strong)};
}

// Tries all badges without a counter first, then counts again with the counter's room taken off.
// Widths 60, 50 and 40 need 158 with gaps; in 150, beside a counter of 30, the use grows 34, 94,
// 148 and the third would reach 192, so two are shown.
int customerBadgesShown(const QList<int>& widths, int counterWidth, int available) {
    int sum = 0;
    for (int i = 0; i < widths.size(); ++i) sum += widths[i] + (i > 0 ? kBadgeGap : 0);
    if (sum <= available) return int(widths.size());
    // The counter and the gap before it are reserved up front, so the badges chosen below leave it
    // room.
    int used = counterWidth + kBadgeGap;
    int k = 0;
    for (int i = 0; i < widths.size(); ++i) {
        const int next = used + widths[i] + (i > 0 ? kBadgeGap : 0);
        if (next > available) break;
        used = next;
        ++k;
    }
    // One badge is reported even when none fits; paintBadges then narrows it and its name is
    // elided.
    return std::max(1, k);
}

// A customer not created offline is answered without consulting the snapshot. For the rest, a
// status derived from the confirmation time stands in until there is a snapshot, and is also
// passed to the snapshot's lookup as its fallback.
OutboundEntityStatus customerRowStatus(const CustomerListItemEntity& c, const std::optional<EntityStatusSnapshot>& snapshot) {
    if (!c.createdOffline) return OutboundEntityStatus::notQueued;
    const auto fallback = outboundStatusFromCustomerOrigin(c.createdOffline, c.serverConfirmedAtMs);
    if (!snapshot) return fallback;
    return snapshot->of(c.id, fallback, OutboundEntityKind::customer);
}

// ---- model ----

CustomersTableModel::CustomersTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Rows, columns and words change together, so the model is reset as a whole; views lose their
// selection and current row with it. The snapshot and the delete right are kept.
void CustomersTableModel::setContent(QList<CustomerListItemEntity> customers, QList<CustomersListColumn> columns, QList<QString> words,
                                     QString currency) {
    beginResetModel();
    customers_ = std::move(customers);
    columns_ = std::move(columns);
    words_ = std::move(words);
    currency_ = std::move(currency);
    endResetModel();
}

void CustomersTableModel::setSnapshot(std::optional<EntityStatusSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    // A status shows in the name cell, its tooltip and the actions cell, so the whole grid is
    // announced as changed. Without rows or columns there is no valid corner index to announce.
    if (!customers_.isEmpty() && !columns_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Needs the delete right, a row in range and a failed sync. The status is worked out on each call,
// so a new snapshot makes the button come or go without new content. Callers may pass a row of -1.
bool CustomersTableModel::isDeletable(int row) const {
    if (!canDelete_ || row < 0 || row >= customers_.size()) return false;
    return isSyncError(customerRowStatus(customers_.at(row), snapshot_));
}

// A table has no child rows, so a valid parent has to answer zero.
int CustomersTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(customers_.size());
}

int CustomersTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant CustomersTableModel::data(const QModelIndex& index, int role) const {
    // Columns here are logical ones, in the order given to setContent, whatever place the header
    // shows them in.
    if (!index.isValid() || index.row() >= customers_.size() || index.column() >= columns_.size()) return {};
    const auto& c = customers_.at(index.row());
    const auto column = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The delegate draws badges and the delete button without this text; it is there for
        // accessibility and other readers of the display role.
        if (column == CustomersListColumn::groups || column == CustomersListColumn::tags || column == CustomersListColumn::actions) {
            return customerColumnText(c, column, currency_);
        }
        return cellText(c, column, currency_);
    case Qt::ToolTipRole:
        // The name cell carries the sync indicator, so its tooltip explains the status. A status
        // without a text ends in no tooltip.
        if (column == CustomersListColumn::fullName) {
            const QString text = catalog::ProductSyncIndicator::statusText(customerRowStatus(c, snapshot_));
            if (!text.isEmpty()) return text;
        }
        // Badges may be elided or folded into the counter, so the tooltip gives the column's text.
        if (column == CustomersListColumn::groups || column == CustomersListColumn::tags) return customerColumnText(c, column, currency_);
        return {};
    // This is the row number, not the entity; customerAt turns it into the customer.
    case CustomerRole: return QVariant::fromValue(index.row());
    // Passed as an int, which paint and sizeHint cast back to the enum.
    case ColumnRole: return int(column);
    case StatusRole: return int(customerRowStatus(c, snapshot_));
    case DeletableRole: return isDeletable(index.row());
    default: return {};
    }
}

QVariant CustomersTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return CustomersListColumnTitle::title(columns_.at(section));
    // A title longer than its fixed column goes onto a second line rather than being cut.
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
    return {};
}

// ---- delegate ----

CustomersTableDelegate::CustomersTableDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), spinners_(new PaintedSpinners(view, this)) {}

// Measures every badge first, asks customerBadgesShown how many fit on the one line, and draws the
// counter for the rest. An empty list is drawn as a single grey dash.
void CustomersTableDelegate::paintBadges(QPainter* p, const QRect& rect, const QList<CustomerGroupEntity>& groups) {
    p->save();
    p->setFont(customerBadgeFont());
    const QFontMetrics fm(p->font());
    // In a row 64 pixels high starting at 0 the centre is 31, so the badge covers 19 to 42.
    const int y = rect.center().y() - kBadgeHeight / 2;
    if (groups.isEmpty()) {
        paintCustomerBadge(p, QRect(rect.left(), y, badgeWidth(fm, QStringLiteral("-")), kBadgeHeight), QStringLiteral("-"), QColor(0xEE, 0xEE, 0xEE),
                           kCustomersGrey);
        p->restore();
        return;
    }
    QList<int> widths;
    for (const auto& g : groups) widths.push_back(badgeWidth(fm, g.name));
    // How many are left over is not known before the fit, so the total is measured instead: it
    // never has fewer digits than the number finally drawn.
    const QString counter = QStringLiteral("+") + QString::number(groups.size());
    const int shown = customerBadgesShown(widths, badgeWidth(fm, counter), rect.width());
    int x = rect.left();
    for (int i = 0; i < shown; ++i) {
        const auto [pale, strong] = customerBadgeColors(i);
        const bool isTag = groups[i].type == CustomerGroupType::tag;
        int w = widths[i];
        if (shown < groups.size()) {
            // What remains for this badge once the counter and its gap are taken off. In a rect of
            // 150 with the badge at 64 and a counter of 30 that is 149 - 64 - 30 - 4 = 51.
            const int left = rect.right() - x - badgeWidth(fm, QStringLiteral("+") + QString::number(groups.size() - shown)) - kBadgeGap;
            // The last badge shown is the one that gives way, but not below 24 pixels, which
            // leaves 8 for its name.
            if (i == shown - 1) w = std::min(w, std::max(24, left));
        } else {
            // right() is the last pixel inside the rect, so a badge filling it exactly loses one
            // pixel. The tolerance in paintCustomerBadge still draws a name of whole-pixel width
            // in full.
            w = std::min(w, rect.right() - x);
        }
        // Tags are pale with strong ink, groups strong with white ink. The colour follows the
        // place in the list, so one group may look different in two rows.
        paintCustomerBadge(p, QRect(x, y, w, kBadgeHeight), groups[i].name, isTag ? pale : strong, isTag ? strong : Qt::white);
        // Uses the narrowed width, so the counter follows directly after the last badge.
        x += w + kBadgeGap;
    }
    if (shown < groups.size()) {
        const QString rest = QStringLiteral("+") + QString::number(groups.size() - shown);
        paintCustomerBadge(p, QRect(x, y, badgeWidth(fm, rest), kBadgeHeight), rest, QColor(0xEE, 0xEE, 0xEE), kCustomersGrey);
    }
    p->restore();
}

void CustomersTableDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const CustomersTableModel*>(index.model());
    // The code below reads customers, words and the delete rule from the concrete model. With any
    // other model, a proxy included, the cell gets the standard painting.
    if (!model) return QStyledItemDelegate::paint(p, option, index);
    const auto& c = model->customerAt(index.row());
    const auto column = CustomersListColumn(index.data(CustomersTableModel::ColumnRole).toInt());
    // The view uses the same painter for its other cells, so each way out below has to restore it.
    p->save();
    // The standard painting is not called, so the selection has to be filled here.
    if (option.state & QStyle::State_Selected) p->fillRect(option.rect, QColor(0xE8, 0xF1, 0xFF));
    // The 16 pixels on the left match the header's side padding and line the cells up with their
    // titles.
    QRect r = option.rect.adjusted(16, 0, -12, 0);
    QFont font = option.font;
    font.setPixelSize(16);
    p->setFont(font);

    switch (column) {
    case CustomersListColumn::groups:
    case CustomersListColumn::tags:
        paintBadges(p, r, column == CustomersListColumn::groups ? CustomerListItemTexts::groupsOnly(c) : CustomerListItemTexts::tagsOnly(c));
        p->restore();
        return;
    case CustomersListColumn::actions:
        // The same test guards the click, the hand cursor and the Delete key, so the button
        // appears exactly where it works.
        if (model->isDeletable(index.row())) {
            const QRect b(r.left(), r.center().y() - 20, 40, 40);
            QPainterPath path;
            path.addRoundedRect(QRectF(b), 12, 12);
            p->fillPath(path, kCustomersRed);
            // Rendered at the device's pixel ratio, then drawn into 20 logical pixels, so it stays
            // sharp on a scaled screen.
            const QPixmap trash = AppIcon(QStringLiteral("ic_trash.svg"), 20, 20, QColor(Qt::white)).pixmap(p->device()->devicePixelRatioF());
            p->drawPixmap(QRect(b.center().x() - 9, b.center().y() - 9, 20, 20), trash);
        }
        p->restore();
        return;
    default: break;
    }

    QColor ink = kCustomersGrey;
    if (column == CustomersListColumn::fullName) {
        const auto status = OutboundEntityStatus(index.data(CustomersTableModel::StatusRole).toInt());
        // The indicator's return value shifts the left edge, so the name starts after it and is
        // elided against the room that is left.
        r.setLeft(r.left() + catalog::ProductSyncIndicator::paint(*p, r, status, spinners_));
        // The widget sets this flag and its own together in setContent; a blue name is therefore
        // one that opens on a click.
        ink = canOpen_ ? kCustomersBlue : kCustomersGrey;
    } else if (column == CustomersListColumn::balance) {
        ink = kCustomersBlue;
    } else if (column == CustomersListColumn::debt) {
        ink = kCustomersRed;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics fm(font);
    // Elided before the search words are looked up, so the runs describe what is really drawn. A
    // hit that loses letters to the ellipsis is no longer found and stays plain.
    const QString shown = fm.elidedText(text, Qt::ElideRight, r.width());
    if (!highlighted(column) || model->words().isEmpty()) {
        p->setPen(ink);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, shown);
        p->restore();
        return;
    }
    int x = r.left();
    // Runs are laid side by side, each starting where the measured width of the one before ends.
    for (const auto& run : highlightRuns(shown, model->words())) {
        const int w = fm.horizontalAdvance(run.text);
        const QRect box(x, r.center().y() - fm.height() / 2 - 1, w, fm.height() + 2);
        if (run.marked) {
            QPainterPath chip;
            // The chip reaches one pixel past its text on both sides; the text itself does not
            // move.
            chip.addRoundedRect(QRectF(box.adjusted(-1, 0, 1, 0)), 4, 4);
            p->fillPath(chip, kCustomersBlue);
            p->setPen(Qt::white);
        } else {
            p->setPen(ink);
        }
        p->drawText(box, Qt::AlignVCenter | Qt::AlignLeft, run.text);
        x += w;
        // Nothing past the cell's right edge is worth drawing.
        if (x > r.right()) break;
    }
    p->restore();
}

// Depends on the column alone and never on the text, so all rows are equally high.
QSize CustomersTableDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {CustomersTable::columnWidth(CustomersListColumn(index.data(CustomersTableModel::ColumnRole).toInt())), CustomersTable::kRowHeight};
}

// ---- table ----

CustomersTable::CustomersTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customersTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("customersTableView"));
    // Comes before the other header calls: the view deletes its former header, and settings or
    // connections made on that one would be lost.
    view_->setHorizontalHeader(new HeaderBesideSettings(view_));
    model_ = new CustomersTableModel(this);
    // setItemDelegate does not take ownership; the delegate lives as a child of the view.
    delegate_ = new CustomersTableDelegate(view_);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    // The settings that follow come after the shared configuration so that they win over it.
    appGridConfiguration(kRowHeight).applyTo(view_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hover.
    view_->setMouseTracking(true);
    view_->verticalHeader()->setVisible(false);
    view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view_->horizontalHeader()->setFixedHeight(kHeaderHeight);
    // Less room above and below the titles than beside them: a title wrapped onto two lines
    // keeps both within the header's height.
    view_->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 4px 16px; }"));
    view_->horizontalHeader()->setSectionsMovable(true);
    // The user can move columns but not resize them; widths come from setContent.
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setSortIndicatorShown(false);
    // Both are watched because mouse moves go to the viewport while key presses go to the view.
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    layout->addWidget(view_);
    connect(view_, &QTableView::clicked, this, &CustomersTable::activate);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, &CustomersTable::onSectionMoved);

    // A child of the table rather than of the view, so it lies over the header and does not scroll
    // with the columns.
    settings_ = new QToolButton(this);
    settings_->setObjectName(QStringLiteral("customersColumnSettings"));
    settings_->setIcon(AppIcon(QStringLiteral("setting.svg"), 20, 20).icon());
    settings_->setFixedSize(40, 40);
    settings_->setToolTip(tovix::tr(QStringLiteral("CUSTOMERS_LIST_TABLE_SETTINGS")));
    settings_->setStyleSheet(QStringLiteral("QToolButton{background:white;border:1px solid #E0E0E0;border-radius:20px;}"));
    connect(settings_, &QToolButton::clicked, this, &CustomersTable::openColumnSettings);

    // Without a reader the model has no snapshot, and the statuses are the fallbacks of
    // customerRowStatus. With one, the current snapshot is shown at once instead of waiting for
    // the next change.
    if (auto reader = EntityStatusSources::reader()) {
        model_->setSnapshot(reader->current());
        // Becomes null when the model is destroyed, so a late notification does nothing.
        QPointer<CustomersTableModel> model(model_);
        statuses_ = reader->subscribe([model](const EntityStatusSnapshot& s) {
            if (model) model->setSnapshot(s);
        });
    }
}

// The plain width of a column. The extra room the last visible column gets is added in setContent,
// not here.
int CustomersTable::columnWidth(CustomersListColumn column) {
    switch (column) {
    case CustomersListColumn::id: return 150;
    case CustomersListColumn::fullName: return 240;
    case CustomersListColumn::phone: return 220;
    case CustomersListColumn::groups:
    case CustomersListColumn::tags: return 240;
    case CustomersListColumn::gender: return 130;
    case CustomersListColumn::registrationShop: return 220;
    case CustomersListColumn::actions: return 130;
    default: return 180;
    }
}

// Replaces everything the grid shows. The rights go to the delegate and the model before the
// content, so the first painting after the reset already follows them.
void CustomersTable::setContent(QList<CustomerListItemEntity> customers, QList<CustomersListColumnSettingEntity> columns, QList<QString> words,
                                bool canOpen, bool canDelete, QString currency) {
    settingsList_ = std::move(columns);
    canOpen_ = canOpen;
    canDelete_ = canDelete;
    QList<CustomersListColumn> visible;
    for (const auto& s : settingsList_) {
        if (s.isVisible) visible.push_back(s.column);
    }
    delegate_->setCanOpen(canOpen);
    model_->setCanDelete(canDelete);
    // Taken now because customers is moved away on the next line.
    const int rows = int(customers.size());
    model_->setContent(std::move(customers), visible, std::move(words), std::move(currency));
    auto* header = view_->horizontalHeader();
    {
        // A drag leaves the header with its own order, while the model's columns already come in
        // the wanted one. If A, B, C was dragged to B, C, A and came back so, keeping the header's
        // order would show C, A, B. The signals are blocked because these moves would otherwise
        // reach onSectionMoved as if the user had made them.
        const QSignalBlocker quiet(header);
        for (int logical = 0; logical < header->count(); ++logical) header->moveSection(header->visualIndex(logical), logical);
    }
    // The last column as wide again as the room kept for the settings button, so scrolled to the
    // end its name shows whole beside the button.
    for (int i = 0; i < visible.size(); ++i) view_->setColumnWidth(i, columnWidth(visible[i]) + (i + 1 == visible.size() ? kSettingsRoom : 0));
    // Every row of the page shows; the page scrolls, not the grid.
    setFixedHeight(rows * (kRowHeight + 1) + 79);
    // The button and the view are overlapping siblings; the button has to stay on top to be seen
    // and clicked.
    settings_->raise();
}

void CustomersTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps 8 pixels to the right edge and centres the button in the header: (56 - 40) / 2 = 8
    // from the top.
    settings_->move(width() - settings_->width() - 8, (kHeaderHeight - settings_->height()) / 2);
}

// The target index counts visible columns while the list holds hidden ones too; the two predicates
// tell the shared helper which entry moves and which ones count. The given list is not changed.
QList<CustomersListColumnSettingEntity> CustomersTable::movedColumn(const QList<CustomersListColumnSettingEntity>& settings, CustomersListColumn column,
                                                                    int toVisibleIndex) {
    return moveVisibleOption<CustomersListColumnSettingEntity>(
        settings, [column](const CustomersListColumnSettingEntity& s) { return s.column == column; },
        [](const CustomersListColumnSettingEntity& s) { return s.isVisible; }, toVisibleIndex);
}

// The logical index names the column, since the model's columns are in logical order. The new
// visual index is a place among visible columns, because the header has no sections for hidden
// ones.
void CustomersTable::onSectionMoved(int logical, int, int newVisual) {
    if (logical < 0 || logical >= model_->columns().size()) return;
    const auto next = movedColumn(settingsList_, model_->columns().at(logical), newVisual);
    Q_EMIT columnsChanged(next);
}

void CustomersTable::openColumnSettings() {
    QList<TableColumnOption> options;
    for (const auto& s : settingsList_) {
        // The column's name is the key that finds it again when the dialog answers; the title is
        // for display.
        options.push_back({QVariant(customersListColumnName(s.column)), CustomersListColumnTitle::title(s.column), s.isVisible});
    }
    auto* dialog = new TableColumnsSettingsDialog(tovix::tr(QStringLiteral("CUSTOMERS_LIST_TABLE_SETTINGS")), options);
    dialog->setMaximumHeight(784);
    // The answer keeps the dialog's order and the hidden columns. Keys that name no column are
    // dropped. With the table as context, the connection ends when the table does.
    connect(dialog, &TableColumnsSettingsDialog::applied, this, [this, dialog](const QList<TableColumnOption>& chosen) {
        QList<CustomersListColumnSettingEntity> next;
        for (const auto& o : chosen) {
            if (const auto column = customersListColumnNamed(o.key.toString())) next.push_back({*column, o.isSelected});
        }
        dialog->accept();
        Q_EMIT columnsChanged(next);
    });
    showDialogCustom<bool>(this, dialog);
}

// Only two cells react to a click: the name opens and the actions cell deletes, each under its own
// condition. The signal passes a reference into the model's list, which holds until the content is
// next replaced.
void CustomersTable::activate(const QModelIndex& index) {
    if (!index.isValid()) return;
    const auto column = model_->columns().value(index.column());
    const auto& customer = model_->customerAt(index.row());
    if (column == CustomersListColumn::fullName && canOpen_) Q_EMIT openRequested(customer);
    if (column == CustomersListColumn::actions && model_->isDeletable(index.row())) Q_EMIT deleteRequested(customer);
}

bool CustomersTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex at = view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Over empty space the column is -1 and value() gives a default column, so the validity
        // test below must stay.
        const auto column = model_->columns().value(at.column());
        const bool pointing = at.isValid() && ((column == CustomersListColumn::fullName && canOpen_) ||
                                               (column == CustomersListColumn::actions && model_->isDeletable(at.row())));
        view_->viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The row is -1 while there is no current cell.
        const int row = view_->currentIndex().row();
        // Enter opens the current row from any column, unlike a click, which has to hit the name.
        if (row >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && canOpen_) {
            Q_EMIT openRequested(model_->customerAt(row));
            // Reporting the key as handled keeps the view from acting on it too.
            return true;
        }
        if (row >= 0 && key->key() == Qt::Key_Delete && model_->isDeletable(row)) {
            Q_EMIT deleteRequested(model_->customerAt(row));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovix::customers_list
