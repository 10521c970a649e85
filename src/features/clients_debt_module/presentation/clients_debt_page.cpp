/*
 * Draws the debts page and turns clicks, keys and field changes into load events for its bloc. The
 * bloc answers with a new state, and render rewrites the widgets from that state together with the
 * page's own tab and status selection. The model flattens debts or repayments by day into rows,
 * and the delegate paints those rows from the text lines and roles the model gives. The filter
 * panel works on its own copy of the filter and hands it over only on apply or reset. Payment and
 * details sheets are awaited, and the list is read again afterwards.
 */
#include "features/shared/gcc_workarounds.h"
#include "core/utils/functions/shop_clock.h"

#include "features/clients_debt_module/presentation/clients_debt_page.h"

#include "features/clients_debt_module/presentation/client_debt_stat_tiles.h"

#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/all_sales/presentation/all_sales_filter_panel.h"
#include "features/all_sales/presentation/select_date_range.h"
#include "features/new_sale/presentation/widgets/customer_section.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace tovix::clients_debt {

namespace {

// Runs parallel to the key list below: tab i shows key i and filters by status i. chooseStatus
// indexes this array directly and the Ctrl+1 to Ctrl+5 shortcuts count five entries, so both
// arrays and that loop have to change together.
const ClientDebtStatus kStatusTabs[] = {ClientDebtStatus::all, ClientDebtStatus::overdue, ClientDebtStatus::notPaid, ClientDebtStatus::fullyPaid,
                                        ClientDebtStatus::partialPaid};
const char* const kStatusTabKeys[] = {"DEBT_TAB_ALL", "DEBT_OVERDUE", "DEBT_NOT_REPAID", "DEBT_REPAID", "DEBT_PARTIALLY_REPAID"};
// A debt's card in the list.
constexpr int kDebtCardHeight = 84;

// Colour of the dot on a debt's card. Partly paid and unpaid debts share the red; "all" is a
// filter choice and falls through to the grey.
QColor debtStatusColor(ClientDebtStatus status) {
    switch (status) {
    case ClientDebtStatus::fullyPaid: return QColor(0x2E, 0xB8, 0x5C);
    case ClientDebtStatus::partialPaid:
    case ClientDebtStatus::notPaid: return QColor(0xE5, 0x39, 0x35);
    case ClientDebtStatus::overdue: return QColor(0xF5, 0xA6, 0x23);
    case ClientDebtStatus::all: break;
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

// Where a card of the item rectangle `item` draws its action ("DEBT_REPAY"), the one part of a
// card a click does not open the details with.
QRect debtCardActionRect(const QRect& item) {
    // The same inset paint gives the card. For an item at 0,0 of 600 by 84, the card's right edge
    // is 595 and its top 4, so the action starts at x 395, y 12 and is 190 wide and 42 high.
    // Painting and the click test both call this function, which keeps the text and its active
    // area together.
    const QRect r = item.adjusted(0, 4, -4, -4);
    return QRect(r.right() - 200, r.top() + 8, 190, 42);
}

// A repayment group's header: dashed lines either side of the day's label and the round toggle,
// whose arrow points up while the group is unfolded.
void paintGroupHeader(QPainter* p, const QRect& row, const QString& day, bool expanded, bool current) {
    // The toggle's place comes from the function the click test uses, and the label is laid out
    // leftwards from it, so the circle drawn is the circle that reacts.
    const QRect toggle = ClientsDebtPage::groupToggleRect(row);
    const QRect label(toggle.left() - 8 - 160, toggle.top(), 160, 32);
    // The kit's dashed line either side, as a DottedLine draws it.
    const DashedLinePainter dashes{8, 6, QColor(0xCF, 0xCF, 0xCF)};
    // Draws dashes from left up to but not including right. The clip cuts off a dash that would
    // run into the label or the toggle, and a row too narrow to leave room draws none.
    const auto dashed = [&](int left, int right) {
        if (right <= left) return;
        p->save();
        p->setClipRect(QRect(left, row.top(), right - left, row.height()));
        p->translate(left, row.center().y());
        dashes.paint(*p, QSizeF(right - left, 2));
        p->restore();
    };
    dashed(row.left(), label.left() - 8);
    // QRect::right() is the last pixel inside the rectangle, so 9 more leaves a gap of 8 as on the
    // label's side, and row.right() + 1 is the edge just past the row.
    dashed(toggle.right() + 9, row.right() + 1);
    p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(label).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p->setPen(QColor(0x33, 0x33, 0x33));
    p->drawText(label, Qt::AlignCenter, day);
    p->setPen(current ? QPen(QColor(0x1F, 0x78, 0xFF), 2) : QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p->setBrush(QColor(0xF5, 0xF5, 0xF5));
    p->drawEllipse(QRectF(toggle).adjusted(1, 1, -1, -1));
    QPen arrow(QColor(0x1F, 0x78, 0xFF), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p->setPen(arrow);
    p->setBrush(Qt::NoBrush);
    const QPointF c = QRectF(toggle).center();
    // y grows downwards. Unfolded, dy is -2.5, so the ends lie 2.5 below the centre and the tip
    // 2.5 above it, which points the arrow up; folded, the signs swap and it points down.
    const double dy = expanded ? -2.5 : 2.5;
    QPainterPath chevron;
    chevron.moveTo(c.x() - 5, c.y() - dy);
    chevron.lineTo(c.x(), c.y() + dy);
    chevron.lineTo(c.x() + 5, c.y() - dy);
    p->drawPath(chevron);
}

}  // namespace

OutboundEntityStatus ClientDebtCardDelegate::syncStatusAt(const QModelIndex& index) const {
    // Only debt rows answer this role. Headers, placeholders and repayments give an invalid value,
    // which ends here as notQueued, so neither a strip nor a caption appears for them.
    const QVariant recorded = index.data(ClientDebtsModel::RecordedSyncRole);
    if (!recorded.isValid()) return OutboundEntityStatus::notQueued;
    const QString orderId = index.data(ClientDebtsModel::OrderIdRole).toString();
    // An empty order id is passed on as no id at all, with the status recorded on the debt beside
    // it.
    return statusOf(orderId.isEmpty() ? std::nullopt : std::optional<QString>(orderId), OutboundEntityStatus(recorded.toInt()));
}

QString ClientDebtCardDelegate::syncCaptionAt(const QModelIndex& index) const {
    const OutboundEntityStatus sync = syncStatusAt(index);
    return sync == OutboundEntityStatus::notQueued ? QString() : tovix::tr(outboundCaptionKey(sync));
}

QSize ClientDebtCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Rows with a face are measured and painted by the base card; here the placeholders are the
    // rows that supply a card. The others have fixed heights, 44 for a day's header and 84 for a
    // debt or repayment, and paint places its texts by those numbers.
    if (faceAt(index)) return OrderItemWidget::sizeHint(option, index);
    return QSize(600, index.data(ClientDebtsModel::KindRole).toInt() == ClientDebtsModel::headerKind ? 44 : kDebtCardHeight);
}

bool ClientDebtCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Folds or unfolds a day when the left button is released inside the round toggle. A release
    // elsewhere on the header, and events on other rows, go to the base class.
    if (index.data(ClientDebtsModel::KindRole).toInt() == ClientDebtsModel::headerKind && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && ClientsDebtPage::groupToggleRect(option.rect).contains(mouse->position().toPoint())) {
            // After the view has done with this click: the rows below the header change.
            QPointer<QAbstractItemModel> target(model);
            // Only the row number is carried into the queued call, and toggleGroup checks again
            // that a header stands there. The guarded pointer covers a model deleted in between.
            // The cast needs the view to use ClientDebtsModel directly, without a proxy model in
            // front.
            const int row = index.row();
            QMetaObject::invokeMethod(
                model, [target, row] {
                    if (target) static_cast<ClientDebtsModel*>(target.data())->toggleGroup(row);
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return OrderItemWidget::editorEvent(event, model, option, index);
}

void ClientDebtCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (faceAt(index)) {
        OrderItemWidget::paint(p, option, index);
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(0, 4, -4, -4);
    const bool current = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
    // The model packs a card's texts into one string, and their positions are the contract with
    // ClientDebtsModel::data: 0 amount, 1 day, 2 customer, 3 shop, 4 action text, 5 "1" when the
    // action can be used. A header has the day alone; value() gives an empty string for a position
    // that is not there.
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    // A header leaves before the card frame is drawn, and restores the painter itself on the way
    // out.
    if (index.data(ClientDebtsModel::KindRole).toInt() == ClientDebtsModel::headerKind) {
        paintGroupHeader(p, option.rect, lines.value(0), index.data(ClientDebtsModel::ExpandedRole).toBool(), option.state & QStyle::State_HasFocus);
        p->restore();
        return;
    }
    p->setPen(QPen(current ? QColor(0x1F, 0x78, 0xFF) : QColor(0xE0, 0xE0, 0xE0), current ? 2 : 1));
    p->setBrush(QColor(0xFA, 0xFA, 0xFA));
    p->drawRoundedRect(r, 12, 12);
    p->setPen(Qt::NoPen);
    p->setBrush(index.data(Qt::DecorationRole).value<QColor>());
    p->drawEllipse(QRect(r.left() + 14, r.top() + 18, 10, 10));
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(QColor(0x1F, 0x78, 0xFF));
    p->drawText(QRect(r.left() + 34, r.top() + 8, r.width() / 3, 22), Qt::AlignLeft | Qt::AlignVCenter, lines.value(0));
    p->setFont(option.font);
    p->setPen(QColor(0x6F, 0x6F, 0x6F));
    p->drawText(QRect(r.left() + 34, r.top() + 30, r.width() / 3, 20), Qt::AlignLeft | Qt::AlignVCenter, lines.value(1));
    p->setPen(QColor(0x22, 0x22, 0x22));
    p->drawText(QRect(r.left() + r.width() / 3 + 40, r.top() + 8, r.width() / 3, 22), Qt::AlignLeft | Qt::AlignVCenter, lines.value(2));
    p->setPen(QColor(0x6F, 0x6F, 0x6F));
    p->drawText(QRect(r.left() + r.width() / 3 + 40, r.top() + 30, r.width() / 3, 20), Qt::AlignLeft | Qt::AlignVCenter, lines.value(3));
    p->setPen(lines.value(5) == QStringLiteral("1") ? QColor(0x1F, 0x78, 0xFF) : QColor(0xBD, 0xBD, 0xBD));
    p->drawText(debtCardActionRect(option.rect), Qt::AlignRight | Qt::AlignVCenter, lines.value(4));
    const OutboundEntityStatus sync = syncStatusAt(index);
    // The strip fits under the second text line with little to spare. In a row 84 high starting at
    // 0, that line ends at 53 and the strip covers 55 to 74, so a lower card height would make
    // them overlap.
    if (sync != OutboundEntityStatus::notQueued) paintStatusStrip(p, QRect(r.left() + 34, r.bottom() - 24, r.width() - 48, 20), sync, syncCaptionAt(index), option.font);
    p->restore();
}

QString debtCardAmount(const ClientDebtEntity& debt, const QString& currency) {
    const double amount = debt.amount.value_or(0);
    // With an amount of 100 and 40 paid the card reads 60 left of 100. With 0, 100 or 120 paid it
    // shows plain 100, so what is left is never shown as zero or below.
    const double paid = debt.paidAmount.value_or(0);
    // What is still owed, once part of it came back; a debt repaid in full keeps its amount.
    if (paid <= 0 || paid >= amount) return debtMoney(amount, currency);
    return Translator::instance().tr(QStringLiteral("DEBT_LEFT_OF_AMOUNT"), {},
                                     {{QStringLiteral("left"), debtMoney(amount - paid, currency)}, {QStringLiteral("amount"), debtMoney(amount, currency)}});
}

QString debtStatusName(ClientDebtStatus status) {
    switch (status) {
    case ClientDebtStatus::fullyPaid: return tovix::tr(QStringLiteral("DEBT_STATUS_REPAID"));
    case ClientDebtStatus::partialPaid: return tovix::tr(QStringLiteral("DEBT_STATUS_PARTIALLY_REPAID"));
    case ClientDebtStatus::notPaid: return tovix::tr(QStringLiteral("DEBT_STATUS_TO_REPAY"));
    case ClientDebtStatus::overdue: return tovix::tr(QStringLiteral("DEBT_STATUS_OVERDUE"));
    case ClientDebtStatus::all: break;
    }
    return {};
}

// Replaces the rows by one card for each debt. Clearing days_ and collapsed_ means that folded
// days are forgotten once the debts have been shown. The reset also drops the view's current row,
// which the page's render marks again by debt id.
void ClientDebtsModel::showDebts(const QList<ClientDebtEntity>& debts) {
    beginResetModel();
    rows_.clear();
    days_.clear();
    collapsed_.clear();
    for (const auto& d : debts) {
        Row r;
        r.debt = d;
        rows_.push_back(std::move(r));
    }
    endResetModel();
}

void ClientDebtsModel::showPlaceholders() {
    beginResetModel();
    rows_.clear();
    days_.clear();
    collapsed_.clear();
    // Placeholder rows carry no debt, so they have no id, no action and no details to open; they
    // only hold the room while the debts load.
    for (int i = 0; i < kPlaceholderRows; ++i) {
        Row r;
        r.placeholder = true;
        rows_.push_back(std::move(r));
    }
    endResetModel();
}

// Builds the rows below one day's header, one for each repayment and in the day's order. Both the
// full listing and setGroupExpanded use it, so the number of rows folded away equals the number
// listed. A repayment without its debt gets a row with an empty debt.
QList<ClientDebtsModel::Row> ClientDebtsModel::repaymentRows(const DebtPaymentsDay& day) {
    QList<Row> out;
    for (const auto& t : day.transactions) {
        Row r;
        r.day = day.day;
        r.repayment = t;
        if (t.debt) r.debt = *t.debt;
        out.push_back(std::move(r));
    }
    return out;
}

void ClientDebtsModel::showRepayments(const QList<DebtPaymentsDay>& days) {
    beginResetModel();
    rows_.clear();
    QSet<QString> shown;
    for (const auto& day : days) shown.insert(day.day);
    // Keeps the folds of days that are still listed, so a reload leaves a folded day folded. Days
    // that have gone are dropped and would come back unfolded.
    collapsed_.intersect(shown);
    // The days are kept whole, the folded ones included, because unfolding builds its rows from
    // here and not from a new read.
    days_ = days;
    for (const auto& day : days) {
        Row header;
        header.header = true;
        header.day = day.day;
        rows_.push_back(std::move(header));
        if (!collapsed_.contains(day.day)) rows_.append(repaymentRows(day));
    }
    endResetModel();
}

bool ClientDebtsModel::toggleGroup(int row) {
    const Row* r = rowAt(row);
    // Answers false for a row that is missing or is no header, so a call that arrives late or with
    // a wrong row changes nothing.
    if (!r || !r->header) return false;
    setGroupExpanded(row, !isExpanded(r->day));
    return true;
}

void ClientDebtsModel::setGroupExpanded(int row, bool expanded) {
    const Row* r = rowAt(row);
    if (!r || !r->header || isExpanded(r->day) == expanded) return;
    // r points into rows_, which the insert or remove below changes, so the day is copied out
    // first.
    const QString day = r->day;
    const auto it = std::find_if(days_.cbegin(), days_.cend(), [&](const DebtPaymentsDay& d) { return d.day == day; });
    const QList<Row> members = it == days_.cend() ? QList<Row>{} : repaymentRows(*it);
    if (expanded) {
        collapsed_.remove(day);
        if (!members.isEmpty()) {
            // The range has to name exactly the rows that change. A header at row 2 with 3
            // repayments announces rows 3 to 5, and the loop then inserts them there in order.
            // Because rows are inserted and removed without a reset, the view keeps its current
            // row and scroll position.
            beginInsertRows({}, row + 1, row + int(members.size()));
            for (qsizetype i = 0; i < members.size(); ++i) rows_.insert(row + 1 + i, members[i]);
            endInsertRows();
        }
    } else {
        collapsed_.insert(day);
        if (!members.isEmpty()) {
            beginRemoveRows({}, row + 1, row + int(members.size()));
            // Takes away as many rows as the day has repayments, which relies on an unfolded
            // header having exactly those rows right below it.
            rows_.remove(row + 1, members.size());
            endRemoveRows();
        }
    }
    const QModelIndex header = index(row);
    // The header's own row has not moved, but its arrow has to be drawn again in the other
    // direction.
    Q_EMIT dataChanged(header, header, {ExpandedRole});
}

Qt::ItemFlags ClientDebtsModel::flags(const QModelIndex& index) const {
    const auto* r = rowAt(index.row());
    // Headers and placeholders are enabled but cannot be selected. A header can still become the
    // current row, which the fold keys in the page's event filter need.
    if (!r || r->header || r->placeholder) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ClientDebtsModel::data(const QModelIndex& index, int role) const {
    // The order of the tests below matters. The kind is answered for rows of each sort,
    // placeholders then leave with nothing but an empty card, and headers leave after the fold
    // state and the debt id, so the code further down deals with debts and repayments only.
    const auto* r = rowAt(index.row());
    if (!r) return {};
    if (role == KindRole) return r->placeholder ? placeholderKind : r->header  ? headerKind
                                                                : r->repayment ? repaymentKind
                                                                               : debtKind;
    if (r->placeholder) return role == OrderItemWidget::CardRole ? QVariant::fromValue(OrderCard{}) : QVariant();
    if (role == ExpandedRole) return r->header ? QVariant(isExpanded(r->day)) : QVariant();
    // Answered before the header's exit, so a header gives an empty id and render never takes it
    // for the marked debt.
    if (role == DebtIdRole) return r->debt ? r->debt->id.value_or(QString()) : QString();
    if (r->header) return role == Qt::DisplayRole ? QVariant(r->day) : QVariant();
    const ClientDebtEntity debt = r->debt.value_or(ClientDebtEntity{});
    if (role == Qt::DecorationRole) return r->repayment ? QColor(0x1F, 0x78, 0xFF) : debtStatusColor(debt.getStatus());
    if (role == StatusRole) return int(debt.getStatus());
    // A repayment gives an invalid value here and for the recorded status, which the delegate
    // reads as nothing queued.
    if (role == OrderIdRole) return r->repayment ? QVariant() : QVariant(debt.orderId.value_or(QString()));
    if (role == RecordedSyncRole) return r->repayment ? QVariant() : QVariant(int(debt.recordedOutboundStatus()));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    // Both branches write six lines in the order paint reads them, so a line added or left out in
    // one of them would shift the texts after it. The accessible text is the same string.
    QStringList lines;
    if (r->repayment) {
        const auto& t = *r->repayment;
        // A repayment made here has no number until the server's copy arrives.
        const QString number = t.externalId.value_or(QString()).trimmed();
        // With number 15 the second line starts with "#15" and two spaces; without a number it is
        // the day alone. The last two lines stay empty because a repayment has no action.
        lines << debtMoney(t.amount, currency_) << (number.isEmpty() ? QString() : QStringLiteral("#") + number + QStringLiteral("  ")) + debtDayText(t.createdAt)
              << debt.customerName() << (t.shop ? t.shop->name.value_or(QString()) : QString()) << QString() << QString();
    } else {
        // Three cases for the action: a repaid debt shows its status with "0", a debt that can be
        // repaid shows the repay text with "1", and where repayment is not offered the text is
        // empty with "0".
        const bool repaid = debt.getStatus() == ClientDebtStatus::fullyPaid;
        const QString action = repaid ? tovix::tr(QStringLiteral("DEBT_STATUS_REPAID")) : repayOffered_ ? tovix::tr(QStringLiteral("DEBT_REPAY"))
                                                                                                        : QString();
        lines << debtCardAmount(debt, currency_) << trArg(QStringLiteral("DEBT_UNTIL_DATE"), QStringLiteral("date"), debtDayText(debt.repaymentDate))
              << debt.customerName() << (debt.shop ? debt.shop->name.value_or(QString()) : QString())
              << action << (repaid || !repayOffered_ ? QStringLiteral("0") : QStringLiteral("1"));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- filter panel ----

namespace {

QLabel* debtFilterHeading(const QString& key, QWidget* parent) {
    auto* l = new QLabel(tovix::tr(key), parent);
    // The panel's style sheet selects its headings by this name.
    l->setObjectName(QStringLiteral("debtFilterHeading"));
    return l;
}

// Reads the filter's stored day in the form working() writes it. Blank or unreadable text counts
// as no day, so such a text neither fills the date field nor makes the panel look changed.
std::optional<QDate> debtFilterDay(const std::optional<QString>& stored) {
    if (!stored || stored->trimmed().isEmpty()) return std::nullopt;
    const QDate d = QDate::fromString(stored->trimmed(), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Builds a field that writes straight into the panel's list behind target, so the list must live
// as long as the field. It starts as the list passed in chosen, grows with each pick, and changed
// runs after each edit to update the buttons.
MultiSelectableSearch* debtMultiField(const QString& labelKey, const QString& hintKey, QList<Option> options, QList<Option> chosen,
                                      QList<Option>* target, std::function<void()> changed, QWidget* parent) {
    MultiSelectableSearch::Options o;
    o.label = tovix::tr(labelKey);
    o.hint = tovix::tr(hintKey);
    o.options = std::move(options);
    o.selected = std::move(chosen);
    auto* field = new MultiSelectableSearch(o, parent);
    QObject::connect(field, &MultiSelectableSearch::selected, field, [target, changed](const Option& picked) {
        target->push_back(picked);
        changed();
    });
    QObject::connect(field, &MultiSelectableSearch::removed, field, [target, changed](int index) {
        // The position is taken as one in target; one outside the list removes nothing.
        if (index >= 0 && index < target->size()) target->removeAt(index);
        changed();
    });
    QObject::connect(field, &MultiSelectableSearch::cleared, field, [target, changed] {
        target->clear();
        changed();
    });
    return field;
}

}  // namespace

namespace {

// A scroll area as tall as what it holds, until the room runs short.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        // Asks for the full height of the fields plus the frame on both sides, so a scroll bar is
        // needed only when the layout gives it less.
        const QSize held = widget() ? widget()->sizeHint() : QSize();
        return held + QSize(2 * frameWidth(), 2 * frameWidth());
    }
    // A row of fields at least.
    QSize minimumSizeHint() const override { return QSize(QScrollArea::minimumSizeHint().width(), 80); }
};

}  // namespace

// given_ takes over the filter and the working choices are then copied from it. Members are
// initialised in the order of their declaration, so given_ has to stay declared ahead of them. The
// fields write to the working choices, while given_ remains as the state isChanged compares with.
ClientDebtFilter::ClientDebtFilter(QList<PaymentTypeEntity> paymentTypes, QList<UserEntity> users, QList<ShopEntity> shops,
                                   ClientDebtsFilterEntity filter, std::shared_ptr<CustomerSearchRepository> customers,
                                   std::function<void(ClientDebtsFilterEntity)> onApply, QWidget* parent)
    : QFrame(parent),
      given_(std::move(filter)),
      shopsChosen_(given_.selectedShops),
      paymentsChosen_(given_.selectedPayments),
      sellerChosen_(given_.selectedSeller),
      customer_(given_.selectedClient),
      sumFrom_(given_.sumFrom),
      sumTo_(given_.sumTo),
      day_(debtFilterDay(given_.redumptionDate)),
      onApply_(std::move(onApply)),
      customers_(std::move(customers)) {
    setObjectName(QStringLiteral("debtFilterPanel"));
    setStyleSheet(QStringLiteral("#debtFilterPanel{border:1px solid #E0E0E0;border-radius:16px;background:white;}"
                                 "QLabel#debtFilterHeading{color:#6F6F6F;font-size:14px;}"));
    // Two columns, so the panel stays short enough to leave room for the list. Where the window
    // is too short even so (1366x768), the fields scroll inside the panel and the buttons stay
    // in view under them: the panel never pushes the page, its pager and the side menu past the
    // window's edge.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    auto* fieldsArea = new FittingScrollArea(this);
    fieldsArea->setObjectName(QStringLiteral("debtFilterFields"));
    // Lets the fields follow the width of the panel; as the horizontal bar is switched off,
    // anything wider would be cut off.
    fieldsArea->setWidgetResizable(true);
    fieldsArea->setFrameShape(QFrame::NoFrame);
    fieldsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldsArea->setStyleSheet(QStringLiteral("QScrollArea#debtFilterFields,QWidget#debtFilterFieldsBody{background:white;}"));
    auto* fields = new QWidget(fieldsArea);
    fields->setObjectName(QStringLiteral("debtFilterFieldsBody"));
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(24);
    // The fields exist before the buttons do. refresh returns while apply_ is not set, so an early
    // change does no harm.
    const auto changed = [this] { refresh(); };

    QList<Option> shopOptions;
    for (const auto& shop : shops) shopOptions.push_back(Option{shop.id.value_or(QString()), shop.name.value_or(QString()), std::nullopt});
    shops_ = debtMultiField(QStringLiteral("FILTER_SHOP"), QStringLiteral("FILTER_SHOP_HINT"), shopOptions, shopsChosen_, &shopsChosen_, changed, this);
    shops_->setObjectName(QStringLiteral("debtShopsField"));
    grid->addWidget(shops_, 0, 0);
    QList<Option> typeOptions;
    for (const auto& t : paymentTypes) typeOptions.push_back(Option{t.id.value_or(QString()), t.name.value_or(QString()), std::nullopt});
    payments_ = debtMultiField(QStringLiteral("DEBT_PAYMENT_TYPE"), QStringLiteral("DEBT_PAYMENT_TYPE_HINT"), typeOptions, paymentsChosen_,
                               &paymentsChosen_, changed, this);
    payments_->setObjectName(QStringLiteral("debtPaymentTypesField"));
    grid->addWidget(payments_, 0, 1);

    auto* amountBlock = new QVBoxLayout;
    amountBlock->addWidget(debtFilterHeading(QStringLiteral("DEBT_AMOUNT"), this));
    // The kit's field, grouping the amount as it is typed; a bound below zero is allowed.
    const auto moneyField = [this](const QString& name, const QString& hintKey, const std::optional<double>& bound, std::optional<double>* target) {
        auto* field = new CustomTextField(this);
        field->setObjectName(name);
        field->setHint(tovix::tr(hintKey));
        field->setPadding(16, 16);
        field->setInputFormatters({std::make_shared<SumTextInputFormatter>(true)});
        field->setText(bound ? formatNumber(*bound) : QString());
        connect(field, &CustomTextField::changed, this, [this, target](const QString& t) { *target = all_sales::salesSumBound(t), refresh(); });
        return field;
    };
    from_ = moneyField(QStringLiteral("debtSumFrom"), QStringLiteral("FILTER_FROM"), sumFrom_, &sumFrom_);
    to_ = moneyField(QStringLiteral("debtSumTo"), QStringLiteral("FILTER_TO"), sumTo_, &sumTo_);
    amountBlock->addWidget(rangeFields(QString(), from_, to_, this));
    grid->addLayout(amountBlock, 1, 0);

    // Only an empty box for now: chooseCustomer fills it at the end of the constructor and swaps
    // its content at each choice.
    customerBox_ = new QWidget(this);
    auto* customerColumn = new QVBoxLayout(customerBox_);
    customerColumn->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(customerBox_, 2, 0);
    SearchOption::Options sellerOptions;
    sellerOptions.label = tovix::tr(QStringLiteral("DEBT_USER"));
    sellerOptions.hint = tovix::tr(QStringLiteral("DEBT_USER_HINT"));
    sellerOptions.hasClear = true;
    sellerOptions.option = sellerChosen_;
    for (const auto& u : users) sellerOptions.options.push_back(Option{u.id.value_or(QString()), u.name.value_or(QString()), std::nullopt});
    seller_ = new SearchOption(sellerOptions, this);
    seller_->setObjectName(QStringLiteral("debtSellerField"));
    connect(seller_, &SearchOption::selected, this, [this](const Option& o) { sellerChosen_ = o, refresh(); });
    connect(seller_, &SearchOption::cleared, this, [this] { sellerChosen_.reset(), refresh(); });
    grid->addWidget(seller_, 2, 1);

    auto* dateBlock = new QVBoxLayout;
    dateBlock->addWidget(debtFilterHeading(QStringLiteral("DEBT_REPAYMENT_DATE"), this));
    DateSelectOverlay::Options dateOptions;
    dateOptions.hint = tovix::tr(QStringLiteral("DEBT_DATE_HINT"));
    dateOptions.mode = DateSelectMode::single;
    if (day_) dateOptions.date = day_->startOfDay();
    // The selectable days run 1000 days either way from today on the shop's clock, not the
    // computer's date.
    const QDate today = ShopClock::today();
    dateOptions.minDate = today.addDays(-1000);
    dateOptions.maxDate = today.addDays(1000);
    date_ = new DateSelectOverlay(dateOptions, this);
    date_->setObjectName(QStringLiteral("debtRepaymentDay"));
    connect(date_, &DateSelectOverlay::dateChanged, this, [this](std::optional<QDateTime> d) {
        // A change that brings no date leaves the chosen day as it was.
        if (!d) return;
        day_ = d->date();
        refresh();
    });
    dateBlock->addWidget(date_);
    grid->addLayout(dateBlock, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET")), QColor(0xF2, 0xF4, 0xF7), QColor(0x21, 0x21, 0x21), this);
    reset_->setObjectName(QStringLiteral("debtFilterReset"));
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("debtFilterApply"));
    for (auto* b : {reset_, apply_}) {
        b->setFixedHeight(48);
        buttons->addWidget(b);
    }
    // Reset hands an empty filter to the page rather than clearing the fields. The page closes the
    // panel, and the next opening builds it from the page's filter. The test that sets the
    // button's look is made again on the click, so with nothing chosen the click does nothing.
    connect(reset_, &CustomButton::clicked, this, [this] {
        if (canReset() && onApply_) onApply_(ClientDebtsFilterEntity{});
    });
    connect(apply_, &CustomButton::clicked, this, [this] {
        if (isChanged() && onApply_) onApply_(working());
    });
    fieldsArea->setWidget(fields);
    column->addWidget(fieldsArea, 1);
    column->addLayout(buttons);
    // Last, because it ends in refresh, which needs both buttons, and because the box it fills
    // must already be in place.
    chooseCustomer(customer_);
}

// An option holds a single name, so first and last name are joined; trimming removes the space
// left when one of them is missing.
Option ClientDebtFilter::customerOption(const CustomerEntity& customer) {
    const QString name = (customer.firstName.value_or(QString()) + QLatin1Char(' ') + customer.lastName.value_or(QString())).trimmed();
    return Option{customer.id.value_or(QString()), name, std::nullopt};
}

void ClientDebtFilter::chooseCustomer(std::optional<Option> customer) {
    // An option without a key names no stored customer and counts as no choice, so the picker is
    // shown again.
    if (customer && customer->key.value_or(QString()).isEmpty()) customer.reset();
    customer_ = std::move(customer);
    // The picker while none is chosen, the chosen customer's tile otherwise.
    auto* column = static_cast<QVBoxLayout*>(customerBox_->layout());
    // takeAt hands the layout item over to this code, hence the delete. The widget is hidden at
    // once, so old and new are not seen together, but deleted later, since it may still have work
    // on the stack.
    while (auto* item = column->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    customerSearch_ = nullptr;
    customerTile_ = nullptr;
    if (!customer_) {
        // Without a customer repository there is nothing to search, and the box stays empty.
        if (customers_) {
            CustomerSearch::Options o;
            o.label = tovix::tr(QStringLiteral("DEBT_CLIENT"));
            o.hint = tovix::tr(QStringLiteral("DEBT_CLIENT_HINT"));
            customerSearch_ = new CustomerSearch(o, customers_, customerBox_);
            customerSearch_->setObjectName(QStringLiteral("debtCustomerField"));
            connect(customerSearch_, &CustomerSearch::selected, this, [this](const CustomerEntity& c) {
                if (!c.id) return;  // only stored customers narrow the list
                const auto picked = customerOption(c);
                // chooseCustomer removes the search field, whose signal is being handled here, so
                // the swap waits for the event loop. Passing this as the context drops the call if
                // the panel is gone by then.
                QMetaObject::invokeMethod(
                    this, [this, picked] { chooseCustomer(picked); }, Qt::QueuedConnection);
            });
            column->addWidget(customerSearch_);
        }
    } else {
        column->addWidget(debtFilterHeading(QStringLiteral("DEBT_CLIENT"), customerBox_));
        // The sale screen's tile, named as the option stores the customer, without the balance.
        CustomerEntity chosen;
        // The option knows only the joined name, so all of it goes into the first name and the
        // last name stays empty.
        chosen.id = customer_->key;
        chosen.firstName = customer_->name;
        auto* tile = new new_sale::CustomerTile(chosen, false, true, QString(), customerBox_);
        connect(tile, &new_sale::CustomerTile::removeRequested, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { chooseCustomer(std::nullopt); }, Qt::QueuedConnection);
        });
        customerTile_ = tile;
        column->addWidget(customerTile_);
    }
    refresh();
}

QLineEdit* ClientDebtFilter::fromField() const { return from_->input(); }

QLineEdit* ClientDebtFilter::toField() const { return to_->input(); }

// Collects the choices into a new filter. The status and withRepayments are not the panel's to
// set; the page adds them in applyFilter according to its tab.
ClientDebtsFilterEntity ClientDebtFilter::working() const {
    ClientDebtsFilterEntity f;
    f.selectedShops = shopsChosen_;
    f.selectedPayments = paymentsChosen_;
    f.selectedSeller = sellerChosen_;
    f.selectedClient = customer_;
    f.sumFrom = sumFrom_;
    f.sumTo = sumTo_;
    if (day_) f.redumptionDate = day_->toString(QStringLiteral("dd.MM.yyyy"));
    return f;
}

bool ClientDebtFilter::isChanged() const {
    // Compares with the filter the panel was opened with, not with an empty one, so clearing a
    // choice that was applied is a change too. The day is compared as a date, so spaces round the
    // stored text make no difference.
    return shopsChosen_ != given_.selectedShops || paymentsChosen_ != given_.selectedPayments || sellerChosen_ != given_.selectedSeller ||
           customer_ != given_.selectedClient || sumFrom_ != given_.sumFrom || sumTo_ != given_.sumTo || day_ != debtFilterDay(given_.redumptionDate);
}

bool ClientDebtFilter::canReset() const {
    // Asks whether anything is chosen at all, applied or not. A panel just opened on a filter with
    // one shop has apply off and reset on.
    return !shopsChosen_.isEmpty() || !paymentsChosen_.isEmpty() || sellerChosen_ || customer_ || sumFrom_ || sumTo_ || day_;
}

void ClientDebtFilter::refresh() {
    if (!apply_) return;
    apply_->setDisabledLook(!isChanged());
    reset_->setDisabledLook(!canReset());
}

// ---- period bar ----

DebtsPeriodBar::DebtsPeriodBar(PeriodFn onPeriod, QWidget* parent) : QWidget(parent), onPeriod_(std::move(onPeriod)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(tovix::tr(QStringLiteral("MENU_CLIENT_DEBTS")), this);
    title->setObjectName(QStringLiteral("debtsTitle"));
    row->addWidget(title);
    row->addStretch(1);
    // The two label pointers passed here are the ones render writes to, so the button has to be
    // built before render runs.
    button_ = all_sales::periodButton(QStringLiteral("debtsDateButton"), presetLine_, periodLine_, this);
    button_->setFixedHeight(56);
    // Wide enough for a range of two dates.
    button_->setMinimumWidth(260);
    connect(button_, &WidgetButton::clicked, this, [this] { openPicker(); });
    row->addWidget(button_);
    render();
}

// Takes the period from the bloc's state and only redraws. It does not call onPeriod_, so a state
// that sets the period starts no further load.
void DebtsPeriodBar::setPeriod(std::optional<QDateTime> start, std::optional<QDateTime> end) {
    start_ = std::move(start);
    end_ = std::move(end);
    render();
}

QString DebtsPeriodBar::presetText() const { return preset_.value_or(tovix::tr(QStringLiteral("DATE_TODAY"))); }

QString DebtsPeriodBar::periodText() const {
    if (!start_ && !end_) return tovix::tr(QStringLiteral("DEBT_ALL_TIME"));
    const auto day = [](const std::optional<QDateTime>& d) { return d ? d->toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    // Start and end on one day, or a start alone, show as a single day. An end alone falls through
    // to the line below and shows as " - " and the end day.
    if (!end_ || (start_ && start_->date() == end_->date())) return day(start_);
    return day(start_) + QStringLiteral(" - ") + day(end_);
}

void DebtsPeriodBar::render() {
    presetLine_->setText(presetText());
    periodLine_->setText(periodText());
}

QWidget* DebtsPeriodBar::openPicker() {
    // While a picker is held, a second press or shortcut returns it instead of opening another
    // over it.
    if (picker_) return picker_;
    QPointer<DebtsPeriodBar> self(this);
    auto* picker = new all_sales::SelectDateRange(start_, end_, [self](std::optional<QDateTime> s, std::optional<QDateTime> e, QString preset) {
        // The picker's answer can come after the bar is gone, so everything goes through the
        // guarded pointer.
        if (!self) return;
        self->preset_ = std::move(preset);
        self->start_ = s;
        self->end_ = e;
        self->render();
        // The bar is redrawn and the picker closed before the page hears of the new period. The
        // page then loads, and the resulting state returns the period through setPeriod.
        if (self->route_) self->route_->close();
        if (self->onPeriod_) self->onPeriod_(std::move(s), std::move(e));
    });
    picker_ = picker;
    route_ = all_sales::openRangePicker(this, picker);
    return picker;
}

// Builds the widgets first, then connects them, and only then asks for the first load. Search,
// tabs, period and paging all end in the same load event; they differ in the page asked for and in
// whether the statistics are counted again.
ClientsDebtPage::ClientsDebtPage(DebtScreenServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("clientsDebtPage"));
    setStyleSheet(QStringLiteral(
        "#clientsDebtPage{background:white;}"
        "#debtsTitle{font-size:28px;font-weight:700;color:#222222;}"
        "#debtFilterPanel{border:1px solid #E0E0E0;border-radius:16px;}"
        "QListView#debtsList{border:none;}"));
    model_.setCurrency(services_.currency ? services_.currency() : QStringLiteral("UZS"));
    bloc_ = new ClientDebtsBloc(services_.debts, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    root->addWidget(content_);
    auto* outer = new QHBoxLayout(content_);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(24);
    auto* main = new QVBoxLayout;
    main->setSpacing(16);
    outer->addLayout(main, 1);
    period_ = new DebtsPeriodBar(
        [this](std::optional<QDateTime> start, std::optional<QDateTime> end) {
            // A new period starts at page 1 with the current filter, keeps the page size by
            // passing no limit, and asks for new statistics.
            bloc_->add(GetClientDebtsWithFilterEvent{bloc_->state().filter, std::move(start), std::move(end), 1, std::nullopt, true});
        },
        this);
    main->addWidget(period_);

    switch_ = new CustomSwitch(tovix::tr(QStringLiteral("DEBT_TAB_DEBTS")), tovix::tr(QStringLiteral("DEBT_TAB_REPAYMENTS")), this);
    switch_->setObjectName(QStringLiteral("debtTabs"));
    connect(switch_, &CustomSwitch::tapped, this, [this] { switchTab(tab_ == 0 ? 1 : 0); });
    main->addWidget(switch_);

    QStringList statusLabels;
    for (const char* key : kStatusTabKeys) statusLabels.push_back(tovix::tr(QString::fromLatin1(key)));
    statusTabs_ = new PageTabSelection(statusLabels, 0, std::nullopt, this);
    statusTabs_->setObjectName(QStringLiteral("debtStatusTabs"));
    connect(statusTabs_, &PageTabSelection::tabSelected, this, [this](int i) { chooseStatus(i); });
    main->addWidget(statusTabs_);

    search_ = new PageSearchBar(tovix::tr(QStringLiteral("DEBT_SEARCH_HINT")), FormatterList{}, this);
    search_->setObjectName(QStringLiteral("debtsSearchBar"));
    search_->filterButton()->setObjectName(QStringLiteral("debtFilterButton"));
    main->addWidget(search_);

    filterSlot_ = new QVBoxLayout;
    filterSlot_->setContentsMargins(0, 0, 0, 0);
    main->addLayout(filterSlot_);

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("debtsList"));
    list_->setModel(&model_);
    cards_ = new ClientDebtCardDelegate(list_);
    list_->setItemDelegate(cards_);
    // Day headers are 44 high and cards 84, so the view has to ask for the size of each row.
    list_->setUniformItemSizes(false);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // While the debts load, their rows are the kit's placeholders under its shimmer.
    shimmer_ = new MakeShimmer(list_, false, this);
    shimmer_->setObjectName(QStringLiteral("debtsListShimmer"));
    // The list takes the room the filter panel leaves, down to none, so the page never grows
    // past a short window.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    shimmer_->setSizePolicy(list_->sizePolicy());
    main->addWidget(shimmer_, 1);
    empty_ = new EmptyCart(tovix::tr(QStringLiteral("DEBT_NO_DATA")), tovix::tr(QStringLiteral("DEBT_NO_DATA_SUBTITLE")), true, this);
    empty_->setObjectName(QStringLiteral("debtsEmpty"));
    main->addWidget(empty_);

    paging_ = new QWidget(this);
    paging_->setObjectName(QStringLiteral("debtPaging"));
    paging_->setFixedHeight(48);
    auto* pagingRow = new QHBoxLayout(paging_);
    pagingRow->setContentsMargins(0, 0, 0, 0);
    pager_ = new PaginationWidget(paging_);
    pagingRow->addWidget(pager_);
    pagingRow->addStretch(1);
    pageSize_ = new PaginationSortWidget(paging_);
    pagingRow->addWidget(pageSize_);
    main->addWidget(paging_);

    auto* side = new QVBoxLayout;
    bulk_ = new CustomButton(tovix::tr(QStringLiteral("DEBT_BULK_REPAYMENT")) + QStringLiteral("  →"), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    bulk_->setObjectName(QStringLiteral("debtBulkButton"));
    bulk_->setFixedSize(384, 56);
    side->addWidget(bulk_);
    side->setSpacing(16);
    // Two tiles are enough for the debts tab; render hides the second one on the repayments tab.
    for (int i = 0; i < 2; ++i) {
        auto* tile = new ClientDebtStatTileWidget(this);
        side->addWidget(tile, 0, Qt::AlignHCenter);
        tiles_.push_back(tile);
    }
    side->addStretch(1);
    outer->addLayout(side);

    connect(search_, &PageSearchBar::changed, this, [this](const QString& text) {
        auto f = bloc_->state().filter;
        // Each change of the text starts a load of page 1. The bloc drops the answers of earlier
        // loads, so quick typing ends with the result for the last text.
        f.search = text;
        load(f, 1, true);
    });
    connect(search_, &PageSearchBar::filterTapped, this, [this] { setFilterOpen(!filterOpen_); });
    // Another page or page size leaves the set of matches as it is, so the statistics are not read
    // again. A new size goes back to page 1, as the old page number may no longer exist.
    connect(pager_, &PaginationWidget::pageChanged, this, [this](int page) { load(bloc_->state().filter, page, false); });
    connect(pageSize_, &PaginationSortWidget::limitChanged, this, [this](int limit) { load(bloc_->state().filter, 1, false, limit); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { openRow(i.row()); });
    // A click opens a card as Enter does; on a debt card's action it pays instead. The view says
    // which row was clicked (pressed and released on it), the filter where.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        const auto* r = model_.rowAt(i.row());
        // clickedAt_ was stored by the event filter when the button was released, which comes
        // before the view's clicked signal. The action's area is tested on debt cards only; a
        // click anywhere else on a row goes to openRow.
        if (r && !r->header && !r->repayment && debtCardActionRect(list_->visualRect(i)).contains(clickedAt_)) {
            repayRow(i.row());
            return;
        }
        openRow(i.row());
    });
    list_->installEventFilter(this);
    markFirstRowOnFocus(list_);
    searchField()->installEventFilter(this);
    // The page's keys while the focus is anywhere inside it (its search too), never while a sheet
    // over it has the keys; the page takes the focus when it opens.
    const auto key = [this](QKeySequence sequence, std::function<void()> fn) {
        // The shortcuts have to stay direct children of the page: keyPressEvent and showWithheld
        // find them with a search among direct children.
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(fn));
        return shortcut;
    };
    takeFocusWhenShown(this);
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { searchField()->setFocus(Qt::ShortcutFocusReason); });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { setFilterOpen(!filterOpen_); });
    key(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { period_->openPicker(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { bulkRepay(); });
    // With no current row the number is -1, and repayRow stops when the model has no such row.
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { repayRow(list_->currentIndex().row()); });
    key(QKeySequence(Qt::ALT | Qt::Key_1), [this] { switchTab(0); });
    key(QKeySequence(Qt::ALT | Qt::Key_2), [this] { switchTab(1); });
    for (int i = 0; i < 5; ++i) {
        // The numbers choose a status only on the debts tab, where the status tabs are visible.
        // Ctrl+1 is entry 0 of kStatusTabs.
        key(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, i] {
            if (tab_ == 0) chooseStatus(i);
        });
    }
    key(QKeySequence(Qt::Key_PageDown), [this] {
        const auto& s = bloc_->state();
        // Stops at the last page. With 45 matches and 10 to a page, pageCount is (45 + 9) / 10 =
        // 5, so Page Down on page 5 does nothing.
        if (s.page < s.pageCount()) load(s.filter, s.page + 1, false);
    });
    key(QKeySequence(Qt::Key_PageUp), [this] {
        const auto& s = bloc_->state();
        if (s.page > 1) load(s.filter, s.page - 1, false);
    });
    // Only while the filter is open, so Escape stays the sheets' and the fields' otherwise.
    closeFilter_ = key(QKeySequence(Qt::Key_Escape), [this] { setFilterOpen(false); });
    closeFilter_->setEnabled(false);
    connect(bulk_, &CustomButton::clicked, this, [this] { bulkRepay(); });
    connect(bloc_, &bloc::ControllerBase::stateChanged, this, [this] { render(); });
    // The state signal is connected by now, so the load's changes reach render. The direct call
    // after it draws the page without waiting for one.
    load({}, 1, true);
    render();
    if (services_.debtsWithheld) {
        // The page and the question are passed as parameters, not captured. A coroutine copies its
        // parameters into its own frame, while captures would be gone with this temporary lambda
        // at the first suspension.
        [](QPointer<ClientsDebtPage> self, std::function<QCoro::Task<bool>()> asking) -> QCoro::Task<void> {
            bool withheld = false;
            try {
                auto reading = asking();
                // If the question fails, withheld stays false: the error is logged and the page
                // goes on showing the list.
                withheld = co_await std::move(reading);
            } catch (...) {
                Log::e(QStringLiteral("ClientsDebtPage: the rights behind the debts could not be read"), LogError(std::current_exception()));
            }
            if (self && withheld) self->showWithheld();
        }(QPointer<ClientsDebtPage>(this), services_.debtsWithheld);
    }
}

void ClientsDebtPage::showWithheld() {
    if (withheld_) return;
    // No list, figures or filters of debts this till never receives: the reason in their place.
    withheld_ = new QWidget(this);
    withheld_->setObjectName(QStringLiteral("debtsWithheld"));
    auto* column = new QVBoxLayout(withheld_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    auto* title = new QLabel(tovix::tr(QStringLiteral("MENU_CLIENT_DEBTS")), withheld_);
    title->setObjectName(QStringLiteral("debtsTitle"));
    column->addWidget(title);
    auto* reason = new EmptyCart(tovix::tr(QStringLiteral("DEBT_WITHHELD")), tovix::tr(QStringLiteral("DEBT_WITHHELD_SUBTITLE")), true, withheld_);
    reason->setObjectName(QStringLiteral("debtsWithheldReason"));
    column->addWidget(reason);
    column->addStretch(1);
    // Disabled shortcuts are skipped by keyPressEvent as well, so no key acts on the hidden
    // content.
    for (QShortcut* shortcut : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) shortcut->setEnabled(false);
    setFilterOpen(false);
    // Hidden and not deleted, because the bloc goes on sending states and render writes them to
    // these widgets.
    content_->hide();
    layout()->addWidget(withheld_);
}

ClientsDebtPage::~ClientsDebtPage() {
    // The bloc is a child object, so it is deleted by the base class only after the page's own
    // members are gone. Closing it here happens while the page is still whole.
    bloc_->close();
}

void ClientsDebtPage::load(ClientDebtsFilterEntity filter, int page, bool withStats, std::optional<int> limit) {
    // No dates are passed, which the bloc takes as keeping the current period.
    bloc_->add(GetClientDebtsWithFilterEvent{std::move(filter), std::nullopt, std::nullopt, page, limit, withStats});
}

void ClientsDebtPage::switchTab(int tab) {
    tab_ = tab;
    // Returning to the debts starts at the first status tab, in step with the filter's status,
    // which is set to "all" just below.
    if (tab == 0) statusTab_ = 0;
    // Repayments are made on debts of every status, the partly paid ones included.
    auto filter = bloc_->state().filter.copyWithStatus(ClientDebtStatus::all);
    // Tells the repository that only debts with repayments are wanted, so the repayments tab's
    // pages are counted over those.
    filter.withRepayments = tab == 1;
    load(std::move(filter), 1, true);
    // The tab belongs to the page and not to the bloc's state, so it is drawn here at once instead
    // of with the load's first state.
    render();
}

void ClientsDebtPage::chooseStatus(int index) {
    statusTab_ = index;
    // The index has to lie within kStatusTabs. The rest of the filter is kept and the list starts
    // again at page 1, with new statistics.
    load(bloc_->state().filter.copyWithStatus(kStatusTabs[index]), 1, true);
    render();
}

QLineEdit* ClientsDebtPage::searchField() const { return search_->field()->input(); }

FilterButton* ClientsDebtPage::filterButton() const { return search_->filterButton(); }

void ClientsDebtPage::setFilterOpen(bool open) {
    if (open == filterOpen_) return;
    filterOpen_ = open;
    search_->setFilterOpen(open);
    closeFilter_->setEnabled(open);
    // Under the open panel the list keeps a card in view; the panel's fields scroll instead.
    shimmer_->setMinimumHeight(open ? kDebtCardHeight : 0);
    if (filter_) {
        // The focus moves to the list or the search before the panel goes, so the page's keys keep
        // working. deleteLater covers a panel whose own button led here.
        handKeysHomeBeforeHiding(filter_, {list_, searchField()});
        filter_->hide();
        filter_->deleteLater();
        filter_ = nullptr;
    }
    if (!open) return;
    // Each opening starts again from the page's current filter.
    const auto& s = bloc_->state();
    // The panel gets copies of the lists as they are now. Shops or users that arrive while it is
    // open appear at the next opening.
    filter_ = new ClientDebtFilter(
        s.paymentTypes, s.users, s.shops, s.filter, services_.customers,
        [this](ClientDebtsFilterEntity f) { applyFilter(std::move(f)); }, this);
    filterSlot_->addWidget(filter_);
}

void ClientsDebtPage::applyFilter(ClientDebtsFilterEntity f) {
    // The panel does not know about the tabs, so the status tab's choice is put back here.
    // Repayments are listed without a status.
    f.status = tab_ == 0 ? bloc_->state().filter.status : std::nullopt;
    f.withRepayments = tab_ == 1;
    // Closing is queued: the panel's own button is still on the stack.
    QMetaObject::invokeMethod(
        this, [this] { setFilterOpen(false); }, Qt::QueuedConnection);
    load(f, 1, true);
}

// Rewrites the page from the bloc's state and the page's own tab fields, and runs for each new
// state. It starts no load itself, so it can be called at any time without setting off another
// read.
void ClientsDebtPage::render() {
    const auto& s = bloc_->state();
    switch_->setSecondSelected(tab_ == 1);
    statusTabs_->setSelectedIndex(statusTab_);
    statusTabs_->setVisible(tab_ == 0);
    const bool repayOffered = services_.repayAllowed();
    bulk_->setVisible(repayOffered);
    model_.setRepayOffered(repayOffered);
    // The marked card's id survives the placeholders that stand in for the list while it loads.
    if (!model_.showsPlaceholders()) keptDebtId_ = model_.data(list_->currentIndex(), ClientDebtsModel::DebtIdRole).toString();
    // Only the debts tab gives way to placeholders; the repayments tab keeps its last rows until
    // the new ones arrive.
    const bool loadingDebts = tab_ == 0 && s.getDebtsStatus == SubmissionStatus::inProgress;
    if (loadingDebts) {
        model_.showPlaceholders();
    } else if (tab_ == 0) {
        model_.showDebts(s.debtsGroups);
    } else {
        model_.showRepayments(s.debtWithPayments);
    }
    // Filling the model resets it and loses the current row, so the remembered debt is looked up
    // by id and marked again. Placeholders are passed over because they have no id.
    for (int r = 0; r < model_.rowCount() && !loadingDebts; ++r) {
        if (!keptDebtId_.isEmpty() && model_.data(model_.index(r), ClientDebtsModel::DebtIdRole).toString() == keptDebtId_) list_->setCurrentIndex(model_.index(r));
    }
    // The shimmer takes its picture of the placeholders once they are laid out.
    if (shimmer_->isLoading() != loadingDebts) shimmer_->setLoading(loadingDebts);
    // Empty means that nothing was found and nothing is loading, and then the message replaces the
    // list. hasContent below looks at the lists alone, so the pager is hidden during a first load
    // but stays during a reload of a filled page.
    const bool empty = s.isEmptyContent(tab_);
    empty_->setVisible(empty);
    shimmer_->setVisible(!empty);
    const bool hasContent = tab_ == 0 ? !s.debtsGroups.isEmpty() : !s.debtWithPayments.isEmpty();
    paging_->setVisible(hasContent);
    pager_->setPages(s.page, s.pageCount());
    pageSize_->setLimit(s.limit);
    period_->setPeriod(s.startDate, s.endDate);
    const QString currency = services_.currency ? services_.currency() : QStringLiteral("UZS");
    // Without a default currency of its own the tile's head uses the same currency as its lines.
    const QString defaultCurrency = services_.defaultCurrency ? services_.defaultCurrency() : currency;
    const QList<Statistics> shown = tab_ == 0 ? debtStatistics(s.statsEntity, defaultCurrency, currency)
                                              : QList<Statistics>{repaymentStatistics(s.statsEntity, defaultCurrency, currency)};
    for (int i = 0; i < tiles_.size(); ++i) {
        // A tile without statistics on this tab is hidden and keeps its old content until it is
        // needed again.
        tiles_[i]->setVisible(i < shown.size());
        if (i < shown.size()) tiles_[i]->setStatistics(shown[i]);
    }
}

QRect ClientsDebtPage::groupToggleRect(const QRect& row) {
    // The day's label (160) and the toggle (32), 8 apart, in the middle of the row.
    const int left = row.center().x() - (160 + 8 + 32) / 2 + 160 + 8;
    return QRect(left, row.center().y() - 16, 32, 32);
}

bool ClientsDebtPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Only notes the position. The event goes on to the view, whose clicked signal reads it.
        clickedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    }
    if (watched == searchField() && event->type() == QEvent::ShortcutOverride) {
        // The field would keep Ctrl+D, Ctrl+B, Ctrl+P and Ctrl+F as editing keys of its own; in
        // the search they are the page's, as everywhere else on the page.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = (key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier));
        if (ctrl && (key->key() == Qt::Key_D || key->key() == Qt::Key_B || key->key() == Qt::Key_P || key->key() == Qt::Key_L || key->key() == Qt::Key_F)) {
            // Qt offers a key to the focused widget first, and an accepted offer keeps the
            // shortcut from firing. Ignoring the event and returning true hides the offer from the
            // field, so the page's shortcut runs. Combinations with Alt or Shift are left to the
            // field.
            event->ignore();
            return true;
        }
    }
    if (watched == searchField() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Down or Enter from the search goes on to the cards, the first one marked.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool onward = key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad flag was masked out above, so Enter on the number pad works like the main
        // one. With no rows the key stays with the field.
        if (plain && onward && model_.rowCount() > 0) {
            if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_.index(0, 0));
            list_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = list_->currentIndex().row();
        const auto* r = model_.rowAt(row);
        // The fold keys belong to day headers. Space and Enter switch the fold, Left folds and
        // Right unfolds, and returning true keeps the list from acting on the same key. Other rows
        // pass through, so Enter opens them as usual.
        if (r && r->header && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter: model_.toggleGroup(row); return true;
            case Qt::Key_Left: model_.setGroupExpanded(row, false); return true;
            case Qt::Key_Right: model_.setGroupExpanded(row, true); return true;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A key handed to the page itself while its focus is elsewhere (the period's picker just closed)
// does what its shortcut does.
void ClientsDebtPage::keyPressEvent(QKeyEvent* e) {
    // The arrows from anywhere on the page (a tab, a button the page opened on) reach the cards,
    // the first one marked when none is; Enter then opens the marked one.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && model_.rowCount() > 0 && !list_->hasFocus()) {
        // A row that is already marked stays marked, so the first press only moves the focus to
        // it.
        if (!list_->currentIndex().isValid()) list_->setCurrentIndex(model_.index(0, 0));
        list_->setFocus(Qt::TabFocusReason);
        return;
    }
    const QKeySequence pressed(QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key())));
    for (QShortcut* shortcut : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
        // Emitting the signal runs the function the shortcut is connected to, so the keys are
        // defined in one place. The enabled test keeps Escape from acting while the filter is
        // closed.
        if (shortcut->isEnabled() && shortcut->key() == pressed) {
            Q_EMIT shortcut->activated();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

QCoro::Task<void> ClientsDebtPage::openRow(int row) {
    const auto* r = model_.rowAt(row);
    // One details sheet at a time: a double click is a click and an activation.
    if (!r || r->header || r->placeholder || detailsOpen_) co_return;
    detailsOpen_ = true;
    QPointer<ClientsDebtPage> self(this);
    // The debt is handed over as a copy, because r points into the model and a state that arrives
    // while the sheet is open replaces the rows. r is not read after the await.
    auto opening = openDebtDetails(this, services_, r->debt.value_or(ClientDebtEntity{}));
    const bool changed = co_await std::move(opening);
    if (!self) co_return;
    // Cleared only if the page still exists, and before the reload, so the next click can open a
    // sheet again.
    detailsOpen_ = false;
    if (changed) load(bloc_->state().filter, 1, true);
}

QCoro::Task<void> ClientsDebtPage::repayRow(int row) {
    const auto* r = model_.rowAt(row);
    // Reached by click and by Ctrl+P, so all conditions are tested here: the right to repay, a row
    // with a debt, and something left to pay. A repayment row carries its debt, so the shortcut
    // also works from the repayments tab.
    if (!services_.repayAllowed() || !r || r->header || !r->debt || r->debt->getStatus() == ClientDebtStatus::fullyPaid) co_return;
    // Copied before the first await, since a new state may replace the model's rows during the
    // connection check.
    const auto debt = *r->debt;
    QPointer<ClientsDebtPage> self(this);
    auto guard = actionRequiresInternetConnection(this, services_.online());
    const bool connected = co_await std::move(guard);
    // The page may be gone after the check, so the sheet is opened over it only if it is still
    // there.
    if (!connected || !self) co_return;
    auto paying = openDebtPayment(this, services_, debt, std::nullopt);
    const bool paid = co_await std::move(paying);
    if (self && paid) load(bloc_->state().filter, 1, true);
}

QCoro::Task<void> ClientsDebtPage::bulkRepay() {
    if (!services_.repayAllowed()) co_return;
    QPointer<ClientsDebtPage> self(this);
    auto guard = actionRequiresInternetConnection(this, services_.online());
    const bool connected = co_await std::move(guard);
    if (connected && self) {
        auto repaying = openBulkRepayment(this, services_);
        co_await std::move(repaying);
    }
    // The list is read again whether or not the sheet was opened or anything was paid, as the
    // sheet's outcome is not looked at here.
    if (self) load(bloc_->state().filter, 1, true);
}

}  // namespace tovix::clients_debt
