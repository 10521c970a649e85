/*
 * Shows the keys of the sale screen as a strip with the cart's keys and as a card with the full
 * list. The strip's button calls openSheet, which finds where the page starts in the window and
 * starts the HotkeySheetWidget::open coroutine; that shows the card as a bottom sheet and waits
 * for it to close. The card's constructor lays out the table that sections() returns. These
 * widgets display keys and handle no key presses, so a binding changed elsewhere has to be changed
 * here by hand too.
 */
#include "features/new_sale/presentation/widgets/hotkey_header_widget.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovix::new_sale {

namespace {

// Built from code points, so the arrows do not depend on the encoding the source is read in.
const QString kUp = QString(QChar(0x2191));
const QString kDown = QString(QChar(0x2193));
const QString kLeft = QString(QChar(0x2190));
const QString kRight = QString(QChar(0x2192));

// `label` is a translation key, while each entry of `caps` is shown untranslated in a KeyCap of
// its own.
struct Row {
    const char* label;
    QStringList caps;
};
struct Section {
    const char* title;
    QList<Row> rows;
};

// The order counts: the card fills its grid from this list, two sections to a row.
QList<Section> sections() {
    return {
        {"NEW_SALE_HOTKEYS_SEARCH_AND_ADD",
         {{"GROCERY_SEARCH_PRODUCTS_HINT", {QStringLiteral("/")}},
          {"NEW_SALE_HOTKEY_CART_NAVIGATION", {kUp, kDown}},
          {"NEW_SALE_HOTKEY_ADD_PRODUCT", {QStringLiteral("Enter")}}}},
        {"NEW_SALE_CART",
         {{"NEW_SALE_HOTKEY_CART_NAVIGATION", {kUp, kDown}},
          {"NEW_SALE_HOTKEY_CHANGE_QUANTITY", {kRight, kLeft}},
          {"NEW_SALE_HOTKEY_PRODUCT_MANUAL_DISCOUNT", {QStringLiteral("S")}},
          {"NEW_SALE_HOTKEY_DELETE_PRODUCT", {QStringLiteral("D")}}}},
        {"NEW_SALE_HOTKEYS_CLIENT_AND_DISCOUNT",
         {{"NEW_SALE_HOTKEY_ADD_CLIENT", {QStringLiteral("J")}},
          {"NEW_SALE_HOTKEY_RECEIPT_MANUAL_DISCOUNT", {QStringLiteral("K")}},
          {"NEW_SALE_HOTKEY_SWITCH_DISCOUNT_TYPE", {kRight, kLeft}}}},
        {"PAYMENT_TITLE",
         {{"NEW_SALE_HOTKEY_SELECT_PAYMENT_TYPE", {QStringLiteral("L")}},
          {"NEW_SALE_HOTKEY_QUICK_CASH_PAYMENT", {QStringLiteral("F1")}}}},
    };
}

QString key(const char* k) { return tr(QString::fromLatin1(k)); }

}  // namespace

KeyCap::KeyCap(const QString& label, QWidget* parent) : QLabel(label, parent) {
    setObjectName(QStringLiteral("keyCap"));
    setAlignment(Qt::AlignCenter);
    // Minimum width and fixed height are equal, so one letter gives a square, while a longer label
    // such as "Enter" can widen the cap.
    setMinimumWidth(28);
    setFixedHeight(28);
    setStyleSheet(QStringLiteral("#keyCap{border:1px solid #D0D5DD;border-radius:6px;background:white;color:#344054;"
                                 "font-size:13px;font-weight:600;padding:0 6px;}"));
}

HotkeyHeaderWidget::HotkeyHeaderWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("hotkeyHeader"));
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("#hotkeyHeader{background:#F2F4F7;border-top-left-radius:16px;border-top-right-radius:16px;}"
                                 "#hotkeyHeader QLabel#hotkeyText{color:#475467;font-size:13px;}"
                                 "#hotkeySheetButton{background:white;border:1px solid #D0D5DD;border-radius:20px;font-size:16px;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 16, 0);
    row->setSpacing(8);
    // Adds one hint to the strip: the text, its caps, then a gap of 24 before the next hint. The
    // label also goes into texts_, through which fitTexts limits it later.
    auto group = [&](const char* textKey, const QStringList& caps) {
        auto* text = new QLabel(key(textKey), this);
        text->setObjectName(QStringLiteral("hotkeyText"));
        text->setWordWrap(true);
        texts_.append(text);
        row->addWidget(text);
        for (const auto& c : caps) row->addWidget(new KeyCap(c, this), 0, Qt::AlignVCenter);
        row->addSpacing(24);
    };
    group("NEW_SALE_HOTKEY_CART_NAVIGATION", {kUp, kDown});
    group("NEW_SALE_HOTKEY_CHANGE_QUANTITY", {kRight, kLeft});
    row->addStretch(1);
    open_ = new QPushButton(kUp, this);
    open_->setObjectName(QStringLiteral("hotkeySheetButton"));
    open_->setFixedSize(40, 40);
    // A click must not take the keyboard focus away from the widget that has it.
    open_->setFocusPolicy(Qt::NoFocus);
    open_->setCursor(Qt::PointingHandCursor);
    row->addWidget(open_);
    connect(open_, &QPushButton::clicked, this, &HotkeyHeaderWidget::openSheet);
    // The window may not have its final width yet, so resizeEvent repeats this.
    fitTexts();
}

void HotkeyHeaderWidget::fitTexts() {
    // At most three lines, and narrower on small windows.
    const int width = window() && window()->width() > 1350 ? 250 : 150;
    // The limit is strict: a window 1351 wide gives each text 250, one of exactly 1350 gives 150.
    // The height follows each label's own font, so three lines fit at whatever size the style
    // sheet sets.
    for (auto* t : texts_) {
        t->setMaximumWidth(width);
        t->setMaximumHeight(t->fontMetrics().lineSpacing() * 3);
    }
}

void HotkeyHeaderWidget::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    fitTexts();
}

void HotkeyHeaderWidget::openSheet() {
    // The card starts right of the side menu: the page's own left edge in the window.
    const int inset = mapTo(window(), QPoint(0, 0)).x();
    // A strip that starts at x = 128 gives an inset of 128. At 0, as when the strip is itself the
    // window, the expanded menu's 288 is used.
    HotkeySheetWidget::open(this, inset > 0 ? inset : 288);
}

QCoro::Task<void> HotkeySheetWidget::open(QWidget* context, int menuInset) {
    SheetOptions options;
    options.side = Side::bottom;
    options.height = kMaxHeight;
    options.radius = 24;
    options.padding = QMargins(menuInset, 0, kRightInset, 0);
    // The card has no answer to give, so the bool result is dropped and the wait just ends with
    // the sheet.
    auto showing = showModalSheet<bool>(
        context, [] { return new HotkeySheetWidget; }, options);
    co_await std::move(showing);
}

HotkeySheetWidget::HotkeySheetWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("hotkeySheetCard"));
    setStyleSheet(QStringLiteral("#hotkeySheetTitle{font-size:22px;font-weight:700;color:#101828;}"
                                 "#hotkeySectionTitle{font-size:16px;font-weight:600;color:#101828;}"
                                 "#hotkeyRowLabel{font-size:14px;color:#475467;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(key("NEW_SALE_HOTKEYS_TITLE"), this);
    title->setObjectName(QStringLiteral("hotkeySheetTitle"));
    head->addWidget(title);
    head->addStretch(1);
    close_ = new CircularButton(AppIcons::close(), this);
    close_->setObjectName(QStringLiteral("hotkeySheetClose"));
    connect(close_, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    head->addWidget(close_);
    column->addLayout(head);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(48);
    grid->setVerticalSpacing(32);
    const auto all = sections();
    for (int i = 0; i < all.size(); ++i) {
        auto* box = new QVBoxLayout;
        box->setSpacing(12);
        auto* sectionTitle = new QLabel(key(all[i].title), this);
        sectionTitle->setObjectName(QStringLiteral("hotkeySectionTitle"));
        box->addWidget(sectionTitle);
        for (const auto& r : all[i].rows) {
            auto* line = new QHBoxLayout;
            auto* label = new QLabel(key(r.label), this);
            label->setObjectName(QStringLiteral("hotkeyRowLabel"));
            label->setWordWrap(true);
            line->addWidget(label, 1);
            for (const auto& c : r.caps) line->addWidget(new KeyCap(c, this));
            box->addLayout(line);
            // Holds the translation key and not the translated text, so rows() reads the same in
            // every language, as in "NEW_SALE_HOTKEY_PRODUCT_MANUAL_DISCOUNT: S".
            rows_.append(QString::fromLatin1(r.label) + QStringLiteral(": ") + r.caps.join(QLatin1Char(' ')));
        }
        // Keeps a section's rows together at the top when its neighbour in the grid is taller.
        box->addStretch(1);
        // Sections 0 and 1 land in columns 0 and 1 of row 0, sections 2 and 3 in the same columns
        // of row 1.
        grid->addLayout(box, i / 2, i % 2);
    }
    column->addLayout(grid);
    column->addStretch(1);
}

}  // namespace tovix::new_sale
