/*
 * Builds the read-only customer sheet and the dialog that asks before a customer is deleted. The
 * sheet copies its customer and lays everything out once in its constructor, from small helpers
 * that make labels, tiles and two-column sections. Group and tag badges are painted by hand, and
 * one wrapping routine serves both their height and their drawing, so the two agree. Both widgets
 * end through closeModal: the sheet passes no result, while the dialog passes a bool that its
 * static `confirm` awaits.
 */
#include "features/customers_list/presentation/customer_details_sheet.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/customers_list/domain/customer_display_texts.h"
#include "features/customers_list/presentation/customers_table.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::customers_list {

namespace {

constexpr int kDetailsBadgeGap = 4;
constexpr int kDetailsBadgeHeight = 24;

// Takes the first character as a reader sees it. Cutting after one QChar would split a surrogate
// pair or drop a combining accent; the fallback of 1 covers a finder that reports no boundary.
QString firstGrapheme(const QString& text) {
    if (text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

// The object name is what the sheet's style rules select on, so a label given another name loses
// its font and colour. Wrapping lets long translations and values grow downwards instead of
// widening the sheet.
QLabel* detailsLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    return l;
}

// A label above its value on a light grey box.
QWidget* detailsTile(const QString& labelKey, const QString& value, const QString& colour, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("customerTile"));
    // Has the style sheet's background drawn behind this otherwise plain widget.
    tile->setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(16, 12, 16, 12);
    v->addWidget(detailsLabel(tovix::tr(labelKey), QStringLiteral("customerTileLabel"), tile));
    auto* valueLabel = detailsLabel(value, QStringLiteral("customerTileValue"), tile);
    // The label's own style overrides only the colour; the font size still comes from the sheet's
    // rule. An empty `colour` keeps the usual dark text.
    if (!colour.isEmpty()) valueLabel->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
    v->addWidget(valueLabel);
    return tile;
}

// Two tiles a row in equal widths; an odd last tile beside an empty cell.
QWidget* detailsSection(const QString& titleKey, const QList<QWidget*>& tiles, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(detailsLabel(tovix::tr(titleKey), QStringLiteral("customerSectionTitle"), box));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int i = 0; i < tiles.size(); ++i) {
        // Callers create the tiles under another parent; from here on `box` owns them and deletes
        // them with itself.
        tiles[i]->setParent(box);
        // Five tiles land at (0,0), (0,1), (1,0), (1,1) and (2,0).
        grid->addWidget(tiles[i], i / 2, i % 2);
    }
    // Equal stretch on both columns keeps the split even, also when one column holds much longer
    // text.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    return box;
}

// Wrapped badge positions within `width`.
QList<QRect> wrappedBadges(const QList<int>& widths, int width) {
    QList<QRect> out;
    int x = 0;
    int y = 0;
    for (int w : widths) {
        w = std::min(w, width);
        // The gap after a badge is not part of this test, so a badge that ends exactly at the
        // right edge stays on its row.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kDetailsBadgeHeight + kDetailsBadgeGap;
        }
        out.push_back(QRect(x, y, w, kDetailsBadgeHeight));
        x += w + kDetailsBadgeGap;
    }
    return out;
}

// An empty list still yields one width, for the "-" badge, so the rectangles made from it are
// never empty and paintEvent can take the first.
QList<int> badgeWidthsOf(const QList<CustomerGroupEntity>& groups) {
    // Has to be the font paintEvent sets, or the rectangles would not fit the names drawn in them.
    const QFontMetrics fm(customerBadgeFont());
    QList<int> widths;
    if (groups.isEmpty()) widths.push_back(fm.horizontalAdvance(QStringLiteral("-")) + 16);
    for (const auto& g : groups) widths.push_back(fm.horizontalAdvance(g.name) + 16);
    return widths;
}

}  // namespace

CustomerGroupBadges::CustomerGroupBadges(QList<CustomerGroupEntity> groups, QWidget* parent) : QWidget(parent), groups_(std::move(groups)) {
    // The vertical Minimum policy makes the hinted height the least a layout gives, so badge rows
    // are not squeezed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize CustomerGroupBadges::sizeHint() const {
    // The height has to belong to some width, so the hint wraps the badges at 400 pixels and
    // reports the rows that gives.
    return {400, heightForWidth(400)};
}

int CustomerGroupBadges::heightForWidth(int width) const {
    const auto rects = wrappedBadges(badgeWidthsOf(groups_), std::max(40, width));
    // Rows only move down, so the last badge is also the lowest. QRect::bottom() is the last pixel
    // inside the rectangle, hence the 1: a badge at y 28 has bottom 51 and needs a height of 52.
    return rects.isEmpty() ? kDetailsBadgeHeight : rects.last().bottom() + 1;
}

void CustomerGroupBadges::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(customerBadgeFont());
    // Wraps again at the current width, so the badges follow a resize without any stored layout.
    const auto rects = wrappedBadges(badgeWidthsOf(groups_), width());
    if (groups_.isEmpty()) {
        paintCustomerBadge(&p, rects.first(), QStringLiteral("-"), QColor(0xEE, 0xEE, 0xEE), QColor(0x6F, 0x6F, 0x6F));
        return;
    }
    for (int i = 0; i < groups_.size(); ++i) {
        // Colours go by position, not by id, so a group's colour can change when the list before
        // it does.
        const auto [pale, strong] = customerBadgeColors(i);
        const bool isTag = groups_[i].type == CustomerGroupType::tag;
        // Tags pass the pale colour and then the strong one; groups pass the strong one and then
        // white. That difference is what sets the two kinds apart.
        paintCustomerBadge(&p, rects[i], groups_[i].name, isTag ? pale : strong, isTag ? strong : QColor(Qt::white));
    }
}

QString CustomerDetailsSheet::initialsOf(const CustomerListItemEntity& c) {
    // Either name may be empty: "anna" with no last name gives "A", and no names at all give an
    // empty string, which the constructor answers with an icon. The middle name is not used.
    return (firstGrapheme(c.firstName) + firstGrapheme(c.lastName)).toUpper();
}

CustomerDetailsSheet::CustomerDetailsSheet(CustomerListItemEntity customer, QString currency, QWidget* parent)
    : QWidget(parent), customer_(std::move(customer)) {
    setObjectName(QStringLiteral("customerDetailsSheet"));
    // Set on the sheet itself, so the rules reach its descendants by object name. Several tiles
    // and card rows share one name to get the same look.
    setStyleSheet(QStringLiteral("#customerTile{background:#F5F5F5;border-radius:12px;}"
                                 "#customerTileLabel{color:#9E9E9E;font-size:14px;}"
                                 "#customerTileValue{color:#222222;font-size:16px;}"
                                 "#customerSectionTitle{font-size:18px;font-weight:600;}"
                                 "#customerDetailsName{font-size:24px;font-weight:700;}"
                                 "#customerDetailsAvatar{background:#DBEAFE;color:#1F78FF;border-radius:32px;font-size:22px;font-weight:700;}"
                                 "#customerCardRow{background:#F5F5F5;border-radius:12px;}"));
    // Refers to the member because the `customer` parameter has already been moved from.
    const auto& c = customer_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Lets the body follow the viewport's width, which the wrapping labels need in order to break
    // lines instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    // The body is created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(body);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(32);

    // Header.
    auto* header = new QHBoxLayout;
    auto* avatar = new QLabel(body);
    avatar->setObjectName(QStringLiteral("customerDetailsAvatar"));
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    const QString initials = initialsOf(c);
    if (initials.isEmpty()) {
        avatar->setPixmap(AppIcon(QStringLiteral("profile.svg"), 28, 28, QColor(0x1F, 0x78, 0xFF)).pixmap(devicePixelRatioF()));
    } else {
        avatar->setText(initials);
    }
    header->addWidget(avatar);
    auto* names = new QVBoxLayout;
    const QString fullName = CustomerListItemTexts::fullName(c);
    auto* name = detailsLabel(fullName.isEmpty() ? QStringLiteral("-") : fullName, QStringLiteral("customerDetailsName"), body);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 8);
    names->addWidget(name);
    // A missing external id leaves the line out altogether, unlike the name, which falls back to
    // "-".
    if (!c.externalId.isEmpty()) names->addWidget(detailsLabel(trArg(QStringLiteral("CUSTOMER_CARD_ID"), QStringLiteral("id"), c.externalId),
                                                               QStringLiteral("customerDetailsId"), body));
    // The names take all the width left over, which keeps the close button at the right edge.
    header->addLayout(names, 1);
    auto* close = new CircularButton(AppIcons::close(), body);
    close->setObjectName(QStringLiteral("customerDetailsClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    v->addLayout(header);

    const QString phones = CustomerListItemTexts::phonesText(c);
    v->addWidget(detailsSection(QStringLiteral("CUSTOMER_CARD_MAIN"),
                                {detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_PHONE"), phones.isEmpty() ? QStringLiteral("-") : phones, {}, body),
                                 detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_GENDER"), customerGenderText(c.gender), {}, body),
                                 detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_BIRTHDAY"), customerDateText(c.dateOfBirth), {}, body),
                                 detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_REGISTERED_AT"), customerDateText(c.registeredAt), {}, body),
                                 detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_REGISTRATION_SHOP"),
                                             customerColumnText(c, CustomersListColumn::registrationShop, currency), {}, body)},
                                body));
    // Balance and debt keep their blue and red whatever the amount, zero included.
    v->addWidget(detailsSection(
        QStringLiteral("CUSTOMER_CARD_PURCHASES"),
        {detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_PURCHASE_AMOUNT"), formatWithCurrency(c.purchaseAmount, currency), {}, body),
         detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_LAST_PURCHASE"), customerDateText(c.lastPurchaseDate), {}, body),
         detailsTile(QStringLiteral("CUSTOMER_CARD_FIRST_PURCHASE"), customerDateText(c.firstPurchaseDate), {}, body),
         detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_BALANCE"), formatWithCurrency(c.balance, currency), QStringLiteral("#1F78FF"), body),
         detailsTile(QStringLiteral("CUSTOMERS_LIST_COLUMN_DEBT"), formatWithCurrency(c.debtAmount, currency), QStringLiteral("#EB5757"), body)},
        body));

    // Both sections are added even when the customer has no groups or no tags; CustomerGroupBadges
    // then shows a single "-". Because each section has its own widget, colour positions start
    // again at the first tag.
    for (const auto& [key, groups] : {std::pair{QStringLiteral("CUSTOMER_CARD_GROUPS"), CustomerListItemTexts::groupsOnly(c)},
                                      std::pair{QStringLiteral("CUSTOMER_CARD_TAGS"), CustomerListItemTexts::tagsOnly(c)}}) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(detailsLabel(tovix::tr(key), QStringLiteral("customerSectionTitle"), body));
        box->addWidget(new CustomerGroupBadges(groups, body));
        v->addLayout(box);
    }

    auto* cards = new QVBoxLayout;
    cards->setSpacing(8);
    cards->addWidget(detailsLabel(tovix::tr(QStringLiteral("CUSTOMER_CARD_LOYALTY_CARDS")), QStringLiteral("customerSectionTitle"), body));
    // The heading stays and this text stands in for the rows, since the loop below has nothing to
    // add.
    if (c.loyaltyCards.isEmpty()) {
        auto* none = detailsLabel(tovix::tr(QStringLiteral("CUSTOMER_CARD_NONE")), QStringLiteral("customerCardNone"), body);
        none->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
        cards->addWidget(none);
    }
    for (const auto& card : c.loyaltyCards) {
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("customerCardRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        auto* texts = new QVBoxLayout;
        texts->addWidget(detailsLabel(card.name.isEmpty() ? QStringLiteral("-") : card.name, QStringLiteral("customerCardName"), row));
        auto* code = detailsLabel(card.code.isEmpty() ? QStringLiteral("-") : card.code, QStringLiteral("customerCardCode"), row);
        code->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
        texts->addWidget(code);
        h->addLayout(texts, 1);
        // Only the status text and its colours depend on `isActive`; inactive cards are listed
        // like the others.
        auto* chip = new QLabel(tovix::tr(card.isActive ? QStringLiteral("CUSTOMER_CARD_CARD_ACTIVE") : QStringLiteral("CUSTOMER_CARD_CARD_INACTIVE")), row);
        chip->setObjectName(QStringLiteral("customerCardStatus"));
        chip->setStyleSheet(card.isActive ? QStringLiteral("background:#DCFCE7;color:#22C55E;border-radius:8px;padding:4px 10px;")
                                          : QStringLiteral("background:#E0E0E0;color:#6F6F6F;border-radius:8px;padding:4px 10px;"));
        h->addWidget(chip);
        cards->addWidget(row);
    }
    v->addLayout(cards);
    // Takes up spare height, so a short sheet keeps its sections at the top instead of spreading
    // them out.
    v->addStretch(1);
    // A plain widget takes no keyboard focus by default; with this the sheet can receive the
    // Escape key handled below.
    setFocusPolicy(Qt::StrongFocus);
}

// Escape is consumed here, while other keys go to the base class, which lets them travel on to the
// parent.
void CustomerDetailsSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeModal(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Every way out wired here passes a bool to closeModal: the corner button and cancel give false,
// and only the confirm button gives true. The type has to match the one `confirm` asks
// showDialogCustom for.
DeleteCustomerDialog::DeleteCustomerDialog(int orderCount, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deleteCustomerDialog"));
    setFixedWidth(784);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(32, 24, 32, 32);
    v->setSpacing(16);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("deleteCustomerClose"));
    close->setIcon(AppIcon(QStringLiteral("close_icon.svg"), 20, 20).icon());
    connect(close, &QToolButton::clicked, this, [this] { closeModal(this, false); });
    top->addWidget(close);
    v->addLayout(top);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon(QStringLiteral("warning_circular.svg"), 64, 64).pixmap(devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* title = detailsLabel(tovix::tr(QStringLiteral("CUSTOMERS_LIST_DELETE_TITLE")), QStringLiteral("deleteCustomerTitle"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:24px;font-weight:700;"));
    v->addWidget(title);
    v->addWidget(detailsLabel(tovix::tr(QStringLiteral("CUSTOMERS_LIST_DELETE_WHAT_GOES")), QStringLiteral("deleteCustomerWhatGoes"), this));
    // With a count of 0 the sentence about orders is left out, so the dialog never announces zero
    // orders.
    if (orderCount > 0) {
        v->addWidget(detailsLabel(trArg(QStringLiteral("CUSTOMERS_LIST_DELETE_WITH_ORDERS"), QStringLiteral("count"), QString::number(orderCount)),
                                  QStringLiteral("deleteCustomerOrders"), this));
    }
    v->addWidget(detailsLabel(tovix::tr(QStringLiteral("CUSTOMERS_LIST_DELETE_QUESTION")), QStringLiteral("deleteCustomerQuestion"), this));
    auto* buttons = new QHBoxLayout;
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("NO_CANCEL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x22, 0x22, 0x22), this);
    cancel->setObjectName(QStringLiteral("deleteCustomerCancel"));
    cancel->setFixedHeight(56);
    auto* confirm = new CustomButton(tovix::tr(QStringLiteral("CUSTOMERS_LIST_DELETE_CONFIRM")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    confirm->setObjectName(QStringLiteral("deleteCustomerConfirm"));
    confirm->setFixedHeight(56);
    connect(cancel, &CustomButton::clicked, this, [this] { closeModal(this, false); });
    connect(confirm, &CustomButton::clicked, this, [this] { closeModal(this, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    v->addLayout(buttons);
    // Comes after both buttons exist, so the keyboard focus starts on the confirming button and
    // not on cancel.
    confirm->setFocus();
}

// Shows the dialog and suspends until it is closed, so callers can write the question as one
// awaited condition.
QCoro::Task<bool> DeleteCustomerDialog::confirm(QWidget* context, int orderCount) {
    auto asking = showDialogCustom<bool>(context, new DeleteCustomerDialog(orderCount));
    const auto answer = co_await std::move(asking);
    // A dialog that ends without an answer counts as a refusal, so deletion needs an explicit
    // true.
    co_return answer.value_or(false);
}

}  // namespace tovix::customers_list
