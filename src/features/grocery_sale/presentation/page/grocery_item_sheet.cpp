/*
 * Runs the modal sheet for editing one cheque line: quantity or sum, manual discount and free
 * price. The constructor turns the line into starting texts for a GroceryItemInputFieldBloc and
 * builds the widgets around it. Button, keypad, keyboard and scale input goes to that bloc as
 * events, and render() writes each new state back into the fields. The replacing_ flag is shared
 * by these paths and decides whether the next digit overwrites the shown figure or extends it. The
 * sheet closes through applyResult(), remove(), editMarkings() or reject(), and open() hands
 * result_ to the awaiting caller.
 */
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/catalog/presentation/widgets/product_image_container.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/domain/number_field.h"
#include "features/grocery_sale/domain/sum_input_unit.h"
#include "features/grocery_sale/domain/thousands_formatter.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>

#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovix::grocery {

namespace {

using NumberField::toNum;
using NumberField::toNumber;

const QColor kSheetAccent{0x1F, 0x78, 0xFF};

// An absent number counts as 0, so the "> 0" tests below treat a missing value and a zero alike.
double valueOf(const std::optional<Number>& n) { return n ? n->toDouble() : 0.0; }

QLabel* sheetText(const QString& t, int px, bool bold, QWidget* parent, const QString& color = QStringLiteral("#333333")) {
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;").arg(px).arg(bold ? 600 : 400).arg(color));
    return l;
}

// The fields key grouped numbers without a sign: a quantity, a sum, a discount or a price.
FormatterList numberFormatters(bool decimals) { return {std::make_shared<ThousandsFormatter>(decimals, false)}; }

// The kit's field with its figure large, 56 high; the keys go to the sheet's keypad rules unless
// the cashier clicks into it. A field of the caller's own line edit brings its own formatters.
CustomTextField* sheetField(const QString& name, QWidget* parent, QLineEdit* input = nullptr) {
    auto* f = input ? new CustomTextField(input, parent) : new CustomTextField(parent);
    f->setObjectName(name);
    f->setFontSize(20);
    // 48 for the input and 4 above and below it inside the 3-pixel border.
    f->setPadding(7, 16);
    f->input()->setFixedHeight(48);
    if (!input) f->setInputFormatters(numberFormatters(true));
    // Click focus keeps Tab from moving into the field, so keys reach the sheet's keyPressEvent
    // until the cashier clicks a field.
    f->input()->setFocusPolicy(Qt::ClickFocus);
    return f;
}

// The line's quantity or sum as the field shows it while it is keyed.
QString shownNumber(const QString& text) {
    // The empty text shows as "0" while the state keeps it empty.
    if (text.isEmpty()) return QStringLiteral("0");
    // A trailing point must survive: "12." passed through the number formatting as a number would
    // lose the point before its fraction is keyed.
    if (NumberField::isEndsDot(text)) return text;
    if (text.contains(QLatin1Char('.'))) return NumberField::formatDecimalWithWholePartFormatting(text);
    return formatNumber(toNum(text));
}

// Takes its text by value, because QString::remove changes the string it is called on. Spaces are
// the grouping marks, so "12 000" and "12000" compare as equal after this.
QString withoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

// The controller's text in the field; the caret stays where the cashier keys unless the number
// itself changed (a limit, the keypad), and then goes right after it.
void showNumber(QLineEdit* field, const QString& number) {
    // Comparing without grouping keeps this from rewriting the field on each state change. With
    // "12 000" in the field and "12000" in the state nothing is touched, and a caret in the middle
    // stays put.
    if (withoutSpaces(field->text()) == withoutSpaces(number)) return;
    const QString grouped = ThousandsFormatter(true, false).formatEditUpdate({}, TextEditingValue::withCaret(number, int(number.size()))).text;
    field->setText(grouped);
    field->setCursorPosition(int(grouped.size()));
}

// What a field sends of a typed number: nothing while a fraction is awaited, and a lone point
// becomes "0." in the field.
std::optional<QString> typedNumber(QLineEdit* field, const QString& typed) {
    // For example "." puts "0." in the field and sends nothing, "12." sends nothing, and "12
    // 500.5" sends "12500.5". An emptied field does send its empty text, so clearing a figure
    // reaches the bloc.
    if (typed == QStringLiteral(".")) {
        field->setText(QStringLiteral("0."));
        return std::nullopt;
    }
    if (typed.endsWith(QLatin1Char('.'))) return std::nullopt;
    return withoutSpaces(typed);
}

}  // namespace

// The bloc is created before any widget is connected, since the slots and render() read input_
// unchecked. From here on the code reads inputs_, as the parameter has been moved from. The
// reference line points into inputs_ and is valid as long as the sheet, while the slots copy
// isReturn, which is fixed for the whole opening.
GroceryCartItemActionSheet::GroceryCartItemActionSheet(Inputs inputs, QWidget* parent) : QDialog(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("groceryItemSheet"));
    setFocusPolicy(Qt::StrongFocus);
    // The card draws its own white: the dialog helper shows it on a transparent surface.
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("groceryItemCard"));
    card_->setAttribute(Qt::WA_StyledBackground, true);
    card_->setStyleSheet(QStringLiteral("#groceryItemCard{background:white;border-radius:24px;}"));
    card_->setFixedWidth(880);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(card_);
    // Storage is optional: without it the currency falls back to UZS, and further down the
    // discount kind falls back to a percentage.
    currency_ = inputs_.storage ? inputs_.storage->retailCurrency() : QStringLiteral("UZS");
    const auto& line = inputs_.line;
    const bool isReturn = valueOf(line.returnedMeasurementValue) > 0;
    const bool freePriceCapable = line.product && line.product->freePrice.value_or(false);

    // Set-up: the bound, the three texts and the discount kind.
    double available = 0;
    if (isReturn) {
        // A return is bounded by the amount the line itself gives as available, not by the stock.
        available = valueOf(line.availableMeasurementValue);
    } else if (inputs_.bloc && line.product) {
        // The line's own quantity is added back, because the cashier is replacing it rather than
        // adding to it. If 7 remain and the line holds 3, the bound is 10. Without a bloc or a
        // product the bound stays 0.
        available = inputs_.bloc->availableAfterCartItem(*line.product) + valueOf(line.measurementValue);
    }
    // Both the flag and a positive value are needed; a free price flagged but zero leaves the
    // line's discount in force.
    const bool freeInForce = line.freePrice.value_or(false) && valueOf(line.freePriceValue) > 0;
    // A line whose unit says "none" (a cheque discount withdrawn) has no discount of its own.
    const bool hasUnit = discountTypeOf(line.discountUnit) != DiscountType::none;
    // A free price and a discount exclude each other, so at most one of the two texts starts
    // filled. applyResult() keeps to the same rule when both have been keyed.
    const QString discountText = !freeInForce && hasUnit ? formatNumber(valueOf(line.discountPercent)) : QString();
    const QString freeText = freeInForce ? formatNumber(valueOf(line.freePriceValue)) : QString();
    DiscountType type = discountTypeOf(line.discountUnit);
    if (!hasUnit) {
        // The stored kind serves only lines that have no unit of their own. An absent or empty
        // setting reads as PERCENTAGE.
        const auto stored = inputs_.storage ? inputs_.storage->discountUnit() : std::nullopt;
        type = discountTypeOf(stored && !stored->isEmpty() ? stored : std::optional<QString>(QStringLiteral("PERCENTAGE")));
    }
    // Catches a stored text that itself reads as none, so that the type switch starts on one of
    // its two sides.
    if (type == DiscountType::none) type = DiscountType::percent;
    input_ = std::make_unique<GroceryItemInputFieldBloc>(QString(), discountText, type, freeText, inputs_.storage, available);
    input_->add(InitializeFieldsEvent{line});

    // The order of tabs_ is also the order of the switch labels and of the pages added below, and
    // chooseTab() uses one position for all three. A new tab must be added at the same place in
    // each.
    tabs_ << InputFieldTab::count;
    if (inputs_.manualDiscount) tabs_ << InputFieldTab::discount;
    if (freePriceCapable) tabs_ << InputFieldTab::freePrice;
    // Names the line this sheet waits for. It is sent with each weight request, and onScale()
    // compares it with the target of an arriving reading.
    target_ = WeightScaleReadTarget{inputs_.lineIndex, inputs_.chequeId, inputs_.saleType, WeightScaleReadMode::draft};

    auto* root = new QHBoxLayout(card_);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(24);
    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    root->addLayout(left, 1);

    // Title: the picture, name, codes with the stock, and the removal.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(16);
    const auto& p = line.product;
    const QString image = p ? p->image.value_or(QString()) : QString();
    auto* picture = new catalog::ProductImageContainer(image, 56, 56, this);
    picture->setObjectName(QStringLiteral("groceryItemSheetPicture"));
    titleRow->addWidget(picture, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    auto* name = sheetText(p ? p->name.value_or(QString()) : QString(), 20, true, this);
    name->setObjectName(QStringLiteral("groceryItemSheetName"));
    names->addWidget(name);
    QStringList codes;
    if (p && p->sku && !p->sku->isEmpty()) codes << *p->sku;
    if (p && p->barcode && !p->barcode->isEmpty()) codes << *p->barcode;
    // The stock figure is left out only for a product whose type is exempt; a line with no product
    // still shows it.
    if (!(p && isStockExemptType(p->productTypeId))) codes << groceryMeasure(available, line);
    auto* details = sheetText(codes.join(QStringLiteral(" / ")), 14, false, this, QStringLiteral("#6F6F6F"));
    details->setObjectName(QStringLiteral("groceryItemSheetDetails"));
    names->addWidget(details);
    titleRow->addLayout(names, 1);
    auto* trash = new CircularButton(AppIcons::trash(QColor(0xEB, 0x57, 0x57)), this);
    trash->setObjectName(QStringLiteral("groceryItemSheetRemove"));
    trash->setFixedSize(56, 56);
    connect(trash, &QAbstractButton::clicked, this, [this] { remove(); });
    titleRow->addWidget(trash);
    left->addLayout(titleRow);

    if (tabs_.size() > 1 && !isReturn) {
        QStringList labels;
        for (auto t : tabs_) {
            labels << tovix::tr(t == InputFieldTab::count      ? QStringLiteral("QUANTITY")
                                : t == InputFieldTab::discount ? QStringLiteral("MANUAL_DISCOUNT")
                                                               : QStringLiteral("FREE_PRICE"));
        }
        tabSwitch_ = new MultiOptionSwitch(labels, 0, this);
        tabSwitch_->setObjectName(QStringLiteral("groceryItemSheetTabs"));
        tabSwitch_->setFixedHeight(56);
        connect(tabSwitch_, &MultiOptionSwitch::changed, this, [this](int i) { chooseTab(i); });
        left->addWidget(tabSwitch_);
    } else if (isReturn) {
        // A return edits its quantity alone. Cutting the list here, before the pages are built,
        // also keeps the discount and free-price pages from being made, since both are guarded by
        // tabs_.contains(). Their field pointers must therefore be checked before use.
        tabs_ = {InputFieldTab::count};
    }

    pages_ = new QStackedWidget(this);
    left->addWidget(pages_);

    // Quantity page.
    auto* countPage = new QWidget(pages_);
    auto* countLayout = new QVBoxLayout(countPage);
    countLayout->setContentsMargins(0, 0, 0, 0);
    auto* countRow = new QHBoxLayout;
    minus_ = new CircularButton(AppIcons::minus(20), countPage);
    minus_->setObjectName(QStringLiteral("groceryItemMinus"));
    plus_ = new CircularButton(AppIcons::plus(kSheetAccent), countPage);
    plus_->setObjectName(QStringLiteral("groceryItemPlus"));
    quantity_ = new SuffixedLineEdit(numberFormatters(true));
    quantity_->setAlignment(Qt::AlignCenter);
    quantityBox_ = sheetField(QStringLiteral("groceryItemQuantity"), countPage, quantity_);
    countRow->addWidget(minus_);
    countRow->addWidget(quantityBox_, 1);
    // A marked line is counted by its codes: its count is shown, not keyed, and the pencil beside
    // it opens the codes.
    markedCountText_ = new QLabel(countPage);
    markedCountText_->setObjectName(QStringLiteral("groceryItemMarkedCountText"));
    markedCountText_->setAlignment(Qt::AlignCenter);
    markedCountText_->setTextFormat(Qt::RichText);
    markedCount_ = new DashedBorder(markedCountText_, countPage);
    markedCount_->setObjectName(QStringLiteral("groceryItemMarkedCount"));
    markedCount_->setFixedHeight(96);
    countRow->addWidget(markedCount_, 1);
    auto* pencil = new CircularButton(AppIcons::pen(kSheetAccent, 32), countPage);
    pencil->setFixedSize(96, 96);
    pencil->setPadding(32);
    editMarkings_ = pencil;
    editMarkings_->setObjectName(QStringLiteral("groceryItemEditMarkings"));
    editMarkings_->setToolTip(tovix::tr(QStringLiteral("SHARED_MARKING_CODES_TOOLTIP")));
    connect(editMarkings_, &QAbstractButton::clicked, this, [this] { editMarkings(); });
    countRow->addWidget(editMarkings_);
    countRow->addWidget(plus_);
    const QString unitName = p && p->measurementUnit ? p->measurementUnit->shortName.value_or(QString()) : QString();
    // The button needs both a unit that can be weighed and scale reading switched on. The scale
    // itself may still be null, hence the check in the slot.
    if (SumInputUnits::isScalableUnit(unitName) && inputs_.scaleReading) {
        scaleButton_ = new CircularButton(AppIcons::scales(20, kSheetAccent), countPage);
        scaleButton_->setObjectName(QStringLiteral("groceryItemScale"));
        countRow->addWidget(scaleButton_);
        connect(scaleButton_, &QAbstractButton::clicked, this, [this] {
            if (inputs_.scale) inputs_.scale->readWeight(target_);
        });
    }
    countLayout->addLayout(countRow);
    modeSwitch_ = new CustomSwitch(unitName.isEmpty() ? tovix::tr(QStringLiteral("GROCERY_UNIT_PCS")) : unitName, currency_, countPage);
    modeSwitch_->setObjectName(QStringLiteral("groceryItemMode"));
    connect(modeSwitch_, &CustomSwitch::tapped, this, [this] {
        // The new mode is worked out from the state, not from the switch. The switch is then set
        // by render(), so its position follows what the bloc accepted.
        const bool toSum = input_->state().inputMode == GroceryCountInputMode::measure;
        input_->add(ToggleCountInputModeEvent{toSum ? GroceryCountInputMode::sum : GroceryCountInputMode::measure});
    });
    countLayout->addWidget(modeSwitch_);
    quantityLine_ = sheetText({}, 14, false, countPage, QStringLiteral("#6F6F6F"));
    quantityLine_->setObjectName(QStringLiteral("groceryItemQuantityLine"));
    countLayout->addWidget(quantityLine_);
    countLayout->addStretch();
    pages_->addWidget(countPage);
    connect(plus_, &QAbstractButton::clicked, this, [this, isReturn] {
        // Stepping ends the replacing state first, so a digit keyed after plus or minus extends
        // the stepped number instead of overwriting it.
        endReplacing();
        input_->add(IncrementCountEvent{isReturn});
    });
    connect(minus_, &QAbstractButton::clicked, this, [this] {
        endReplacing();
        decrement();
    });
    // textEdited comes only from the user's own edits and not from setText(), so a figure written
    // by the program does not return as an input event. The flag is cleared directly rather than
    // through endReplacing(), which would drop a selection the cashier is working with.
    connect(quantity_, &QLineEdit::textEdited, this, [this, isReturn](const QString& t) {
        replacing_ = false;
        if (const auto number = typedNumber(quantity_, t)) input_->add(ChangeValueEvent{*number, isReturn});
    });

    // Discount page.
    if (tabs_.contains(InputFieldTab::discount)) {
        auto* page = new QWidget(pages_);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        discount_ = sheetField(QStringLiteral("groceryItemDiscount"), page);
        discount_->setHint(tovix::tr(QStringLiteral("GROCERY_MANUAL_DISCOUNT_HINT")));
        row->addWidget(discount_, 1);
        discountType_ = new CustomSwitch(QStringLiteral("%"), currency_, page);
        discountType_->setObjectName(QStringLiteral("groceryItemDiscountType"));
        discountType_->setFixedWidth(160);
        row->addWidget(discountType_);
        l->addLayout(row);
        auto* chips = new QHBoxLayout;
        // With no bloc the list is empty, and the page keeps just its field and type switch.
        const auto presets = inputs_.bloc ? inputs_.bloc->state().quickDiscounts() : QList<double>{};
        const double price = valueOf(line.price);
        for (double v : presets) {
            auto* chip = new CustomButton(formatNumber(v) + QStringLiteral(" %"), QColor(0xF5, 0xF5, 0xF5), kSheetAccent, page);
            chip->setFixedHeight(48);
            connect(chip, &QAbstractButton::clicked, this, [this, v, price, isReturn] {
                endReplacing();
                // In amount mode the field holds the price after the discount, not the sum taken
                // off. For a price of 20000 and a 10 % chip, the text becomes 18000 in amount mode
                // and 10 in percent mode. The kind is read at the click, since it can change while
                // the sheet is open.
                const bool amount = input_->state().discountType == DiscountType::amount;
                const QString text = formatNumber(amount ? price - price * v / 100 : v);
                input_->add(ChangeValueEvent{text, isReturn});
            });
            chips->addWidget(chip);
        }
        l->addLayout(chips);
        l->addStretch();
        pages_->addWidget(page);
        connect(discountType_, &CustomSwitch::tapped, this, [this] {
            const bool amount = input_->state().discountType == DiscountType::amount;
            input_->add(ChangeDiscountTypeEvent{amount ? DiscountType::percent : DiscountType::amount});
        });
        connect(discount_->input(), &QLineEdit::textEdited, this, [this, isReturn](const QString& t) {
            replacing_ = false;
            if (const auto number = typedNumber(discount_->input(), t)) input_->add(ChangeValueEvent{*number, isReturn});
        });
    }

    // Free-price page.
    if (tabs_.contains(InputFieldTab::freePrice)) {
        auto* page = new QWidget(pages_);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        freePrice_ = sheetField(QStringLiteral("groceryItemFreePrice"), page);
        freePrice_->setHint(formatWithCurrency(valueOf(line.freePriceValue), currency_));
        auto* currency = new QLabel(currency_);
        currency->setObjectName(QStringLiteral("groceryItemFreePriceCurrency"));
        currency->setAlignment(Qt::AlignCenter);
        currency->setFixedSize(64, 48);
        currency->setStyleSheet(QStringLiteral("background:#E6E6E6;border-radius:12px;color:#6F6F6F;font-size:16px;font-weight:600;"));
        freePrice_->setSuffixWidget(currency);
        l->addWidget(freePrice_);
        l->addStretch();
        pages_->addWidget(page);
        connect(freePrice_->input(), &QLineEdit::textEdited, this, [this, isReturn](const QString& t) {
            replacing_ = false;
            if (const auto number = typedNumber(freePrice_->input(), t)) input_->add(ChangeValueEvent{*number, isReturn});
        });
    }

    auto* buttons = new QHBoxLayout;
    auto* back = new CustomButton(tovix::tr(QStringLiteral("GO_BACK")), QColor(0xF5, 0xF5, 0xF5), kSheetAccent, this);
    back->setObjectName(QStringLiteral("groceryItemBack"));
    back->setFixedHeight(64);
    auto* apply = new CustomButton(tovix::tr(QStringLiteral("APPLY")), kSheetAccent, Qt::white, this);
    apply->setObjectName(QStringLiteral("grocery_apply_button"));
    apply->setFixedHeight(64);
    buttons->addWidget(back);
    buttons->addWidget(apply);
    left->addLayout(buttons);
    connect(back, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(apply, &QAbstractButton::clicked, this, [this] { applyResult(); });

    auto* keypad = new CompactNumericKeypad(this);
    keypad->setObjectName(QStringLiteral("groceryItemKeypad"));
    root->addWidget(keypad, 0, Qt::AlignVCenter);
    // The on-screen keypad and the physical keyboard meet in pressKey(), so both follow the same
    // replacing rules.
    connect(keypad, &CompactNumericKeypad::keyPressed, this, [this](const QString& k) { pressKey(k); });

    // Seeded before the first render(), which flashes an error only when it differs from
    // previous_; an error already present in the starting state is thus not flashed.
    previous_ = input_->state();
    inputSub_ = input_->listen([this](const GroceryItemInputFieldState& s) { render(s); });
    if (inputs_.scale) scaleSub_ = inputs_.scale->listen([this](const WeightScaleState& s) { onScale(s); });
    // Fills the widgets from the starting state, so the sheet is complete before it is shown
    // whether or not a state change follows.
    render(input_->state());
}

// The subscriptions go first: their callbacks capture this, and a state arriving while the bloc
// closes must not call render() or onScale() on a sheet being destroyed.
GroceryCartItemActionSheet::~GroceryCartItemActionSheet() {
    inputSub_ = {};
    scaleSub_ = {};
    if (input_) input_->close();
}

QCoro::Task<ItemSheetResult> GroceryCartItemActionSheet::open(QWidget* parent, Inputs inputs) {
    auto* sheet = new GroceryCartItemActionSheet(std::move(inputs), parent);
    // The overlay deletes the sheet as it closes: its result is taken as it finishes.
    auto out = std::make_shared<ItemSheetResult>();
    // Connected before the dialog is shown, so no way of closing can be missed. The shared pointer
    // outlives the sheet, which may be gone when the coroutine resumes. Leaving by Back or Escape
    // does not touch result_, so the caller then gets its initial value.
    connect(sheet, &QDialog::finished, sheet, [sheet, out] { *out = sheet->result(); });
    sheet->setFocus();
    auto waiting = showDialogCustom<bool>(topLayerOver(parent), sheet, DialogOptions{.backgroundColor = QColor(Qt::transparent)});
    co_await std::move(waiting);
    co_return ItemSheetResult(*out);
}

void GroceryCartItemActionSheet::chooseTab(int position) {
    // Positions index tabs_, not the InputFieldTab values: with discounts off, the free price is
    // at position 1.
    if (position < 0 || position >= tabs_.size()) return;
    pages_->setCurrentIndex(position);
    // Reached both from the switch's own signal and from the arrow keys. The comparison avoids
    // setting the switch again to the position it has just reported.
    if (tabSwitch_ && tabSwitch_->selectedIndex() != position) tabSwitch_->setSelectedIndex(position);
    // The event goes before markShown(), which picks the field to select by the state's active
    // tab.
    input_->add(ChangeTabEvent{int(tabs_[position])});
    markShown();
}

// While replacing_ is set, the first digit or point starts a new figure: with 5 shown, key 7 sends
// the whole value "7" and a point sends "0.". Later keys go as KeyPressedEvent, which leaves the
// editing of the text to the bloc. A point for a whole unit and digits for a marked line's count
// also take that second way, even as the first key.
void GroceryCartItemActionSheet::pressKey(const QString& key) {
    const auto& s = input_->state();
    if (replacing_) {
        endReplacing();
        const bool measure = s.activeTab == InputFieldTab::count && s.inputMode == GroceryCountInputMode::measure;
        const bool digit = key.size() == 1 && key.front().isDigit();
        const bool point = key == QLatin1String(".") && !(measure && !s.isDicimalCount());
        // A marked line is counted by its codes; Backspace takes the last character as ever.
        if ((digit || point) && !(measure && marked())) {
            input_->add(ChangeValueEvent{point ? QStringLiteral("0.") : key, s.isReturnItem()});
            return;
        }
    }
    input_->add(KeyPressedEvent{key, s.isDicimalCount(), s.isReturnItem()});
}

// Null when the active tab's page was not built, so callers have to check it.
QLineEdit* GroceryCartItemActionSheet::activeField() const {
    switch (input_->state().activeTab) {
    case InputFieldTab::count: return quantity_;
    case InputFieldTab::discount: return discount_ ? discount_->input() : nullptr;
    case InputFieldTab::freePrice: return freePrice_ ? freePrice_->input() : nullptr;
    }
    return nullptr;
}

QLineEdit* GroceryCartItemActionSheet::discountField() const { return discount_ ? discount_->input() : nullptr; }

QLineEdit* GroceryCartItemActionSheet::freePriceField() const { return freePrice_ ? freePrice_->input() : nullptr; }

// Sets the replacing state and shows it as a selection in the active field. The other fields are
// deselected first, so that just one figure looks as if the next key would overwrite it.
void GroceryCartItemActionSheet::markShown() {
    replacing_ = true;
    for (CustomTextField* f : {quantityBox_, discount_, freePrice_}) {
        if (f) f->input()->deselect();
    }
    if (QLineEdit* f = activeField(); f && !f->text().isEmpty()) f->selectAll();
}

void GroceryCartItemActionSheet::endReplacing() {
    replacing_ = false;
    if (QLineEdit* f = activeField()) f->deselect();
}

// Maps the physical keys to the same actions as the buttons. Return and Escape are handled here
// and do not reach QDialog's own handling; keys with no meaning for the sheet are passed on to it.
void GroceryCartItemActionSheet::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    const int current = int(tabs_.indexOf(input_->state().activeTab));
    // A character key held with Ctrl, Alt or Meta types nothing (a field refused it and handed it
    // on): Ctrl+2 is no 2.
    const bool character = k >= Qt::Key_Space && k < Qt::Key_Escape;
    // Qt numbers its character keys below Key_Escape, so arrows, Return and Backspace are not held
    // back by this test. Shift is not in the mask, because some layouts need it to type a plus.
    if (character && (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QDialog::keyPressEvent(e);
        return;
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        pressKey(QString(QChar('0' + (k - Qt::Key_0))));
    } else if (k == Qt::Key_Period || k == Qt::Key_Comma) {
        pressKey(QStringLiteral("."));
    } else if (k == Qt::Key_Backspace || k == Qt::Key_Delete) {
        pressKey(QStringLiteral("delete"));
    } else if (k == Qt::Key_Left || k == Qt::Key_Right) {
        // The clamp stops at the ends instead of wrapping: Left on the first tab selects position
        // 0 again. Without a switch there is a single tab and the arrows do nothing.
        if (tabSwitch_) chooseTab(std::clamp(current + (k == Qt::Key_Left ? -1 : 1), 0, int(tabs_.size()) - 1));
    } else if (k == Qt::Key_Plus) {
        endReplacing();
        input_->add(IncrementCountEvent{input_->state().isReturnItem()});
    } else if (k == Qt::Key_Minus) {
        endReplacing();
        decrement();
    } else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        applyResult();
    } else if (k == Qt::Key_Escape) {
        reject();
    } else if (k == Qt::Key_M && marked()) {
        editMarkings();
    } else {
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
}

void GroceryCartItemActionSheet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The sheet takes the keys itself: digits, point and Backspace go to the keypad's rules.
    QTimer::singleShot(0, this, [this] {
        // Put off to the next turn of the event loop so that it runs after the focus changes made
        // while showing. Having the sheet as context drops the call if the sheet is deleted before
        // then.
        setFocus();
        if (replacing_) markShown();
    });
}

// Brings the widgets in line with one state. It can run on each key, so texts, formatters and
// error marks are written only when they differ, which spares the caret and the selection.
void GroceryCartItemActionSheet::render(const GroceryItemInputFieldState& s) {
    // An error is flashed when it appears or when its message changes, not again for each state
    // that still carries it. previous_ must be replaced only after this test.
    if (s.showError && (!previous_.showError || previous_.errorMessage != s.errorMessage)) showFlash(s.errorMessage);
    previous_ = s;
    const bool sumMode = s.inputMode == GroceryCountInputMode::sum;
    const QString number = sumMode ? (s.sumText.isEmpty() ? QStringLiteral("0") : formatNumber(toNum(s.sumText))) : shownNumber(s.countText);
    quantity_->setSuffix(sumMode ? currency_ : s.measurementType);
    // A whole unit keys no fraction; a sum of money does.
    const bool decimals = sumMode || s.isDicimalCount();
    // The formatters are changed before the number is set, so the new figure meets the rules of
    // its own mode.
    if (decimals != quantityDecimals_) {
        quantityDecimals_ = decimals;
        quantity_->setFormatters(numberFormatters(decimals));
    }
    if (withoutSpaces(quantity_->text()) != withoutSpaces(number)) quantity_->setNumber(number);
    modeSwitch_->setVisible(s.showSumToggle());
    modeSwitch_->setSecondSelected(sumMode);
    const bool marked = this->marked();
    // Plus and minus step by whole units, so they are hidden for units that take fractions, and
    // also for marked lines, whose count comes from their codes.
    const bool whole = !s.isDicimalCount();
    plus_->setVisible(whole && !marked);
    minus_->setVisible(whole && !marked);
    quantityBox_->setVisible(!marked);
    markedCount_->setVisible(marked);
    editMarkings_->setVisible(marked);
    if (marked) {
        // The label is rich text, so the count and the unit are escaped; a unit containing "<"
        // would otherwise be read as markup.
        markedCountText_->setText(QStringLiteral("<span style='font-size:32px;font-weight:600;color:#161616;'>%1</span>"
                                                 "<span style='font-size:24px;color:#8C8C8C;'> %2</span>")
                                      .arg(formatNumber(toNumber(s.countText)).toHtmlEscaped(), s.measurementType.toHtmlEscaped()));
    }
    // Shows the sum being worked out, in the form "2 pcs × price = total". If the measured value
    // is not above 0, the keyed count is shown in its place.
    quantityLine_->setText(formatNumber(s.measureValue() > 0 ? s.measureValue() : toNum(s.countText)) + QLatin1Char(' ') +
                           s.measurementType + QStringLiteral(" × ") + groceryMoney(s.sumUnitPrice(), currency_) + QStringLiteral(" = ") +
                           groceryMoney(s.sumValue(), currency_));
    if (discount_) {
        showNumber(discount_->input(), s.discountText);
        discountType_->setSecondSelected(s.discountType == DiscountType::amount);
    }
    if (freePrice_) showNumber(freePrice_->input(), s.freePriceText);
    for (CustomTextField* f : {quantityBox_, discount_, freePrice_}) {
        if (f && f->hasError() != s.showError) f->setHasError(s.showError);
    }
    // A figure rewritten while it is still to be replaced stays marked (not while it is typed
    // into by a click in the field: there the field's own caret rules).
    if (QLineEdit* f = replacing_ ? activeField() : nullptr; f && !f->hasFocus() && !f->text().isEmpty() && f->selectedText() != f->text()) f->selectAll();
}

void GroceryCartItemActionSheet::onScale(const WeightScaleState& s) {
    // The scale's states are not meant for this sheet alone. Only a successful reading with a
    // weight and with exactly this sheet's target is used; a result for another line or cheque is
    // ignored.
    if (s.status != WeightScaleReadStatus::success || !s.weight || s.target != target_) return;
    const auto& line = inputs_.line;
    const auto unit = line.product && line.product->measurementUnit ? line.product->measurementUnit->shortName : std::nullopt;
    const double weight = SumInputUnits::convertKgToUnit(unit, *s.weight);
    // The bloc is given the number without grouping, in the same form as typed input: "1 250.5"
    // goes as "1250.5".
    input_->add(ApplyScaleWeightEvent{formatNumber6(weight).remove(QLatin1Char(' ')), input_->state().isReturnItem()});
    // The weight read is shown as a value the first digit keyed replaces, as on opening.
    markShown();
}

void GroceryCartItemActionSheet::decrement() {
    // Stepping down from 1 or less removes the line instead of leaving it at zero: from 3 the
    // event is sent, from 1 the sheet closes through remove().
    if (toNumber(input_->state().countText) <= 1) {
        remove();
        return;
    }
    input_->add(DecrementCountEvent{});
}

void GroceryCartItemActionSheet::remove() {
    if (input_->state().isReturnItem()) {
        // The empty result: the opener sets the return quantity to 0, which drops the line.
        result_ = GrocceryBloc::ProductSheetResponse{};
        accept();
        return;
    }
    // The event carries no index, so which line goes is decided by the bloc. The deletion is
    // requested here, and ItemSheetRemoved tells the opener that it has been.
    if (inputs_.bloc) inputs_.bloc->add(DeleteItemFromChequeEvent{});
    result_ = ItemSheetRemoved{};
    accept();
}

// Checks the figures in a fixed order: quantity first, as nothing else matters for a line being
// dropped, then the free price, which cancels the discount, and last the discount against the
// price. The result is stored only after all of them pass.
void GroceryCartItemActionSheet::applyResult() {
    const auto& s = input_->state();
    const double free = toNum(s.freePriceText);
    const double effective = free > 0 ? free : valueOf(inputs_.line.price);
    double quantity = input_->appliedQuantity();
    // A return is cut to what can be returned, without a message: 5 keyed with 3 available gives
    // 3. If nothing is available this reaches 0, and the line is removed just below.
    if (s.isReturnItem() && quantity > s.availableCount) quantity = s.availableCount;
    if (quantity <= 0) {
        remove();
        return;
    }
    double discount = toNum(s.discountText);
    QString cleaned = s.discountText;
    cleaned.remove(QLatin1Char(' '));
    bool readable = false;
    cleaned.toDouble(&readable);
    // An empty or unreadable text means no discount at all, whatever side the type switch is on. A
    // keyed "0" is readable, so it keeps its kind with the value 0.
    DiscountType type = !cleaned.trimmed().isEmpty() && readable ? s.discountType : DiscountType::none;
    if (free > 0) {
        discount = 0;
        type = DiscountType::none;
    }
    // An amount is the price after the discount, so it may equal the price but not exceed it:
    // 25000 against 20000 is refused and the sheet stays open. A free price has already set the
    // type to none, so effective is the line's own price here.
    if (type == DiscountType::amount && discount > effective) {
        showFlash(tovix::tr(QStringLiteral("DISCOUNTED_PRICE_EXCEEDS_TRANSACTION_AMOUNT")));
        return;
    }
    GrocceryBloc::ProductSheetResponse r;
    r.discount = discount;
    r.discountType = type;
    r.quantity = quantity;
    r.freePrice = free > 0 ? free : 0;
    // In sum mode the keyed sum travels along with the quantity worked out from it, so the opener
    // can tell the two kinds of input apart; in measure mode enteredSum is 0.
    r.isSumInput = s.inputMode == GroceryCountInputMode::sum;
    r.enteredSum = r.isSumInput ? toNum(s.sumText) : 0;
    result_ = r;
    accept();
}

// Goes by the product in the bloc's state, not by the line the sheet was opened with. A missing
// product, a missing list and an empty list all mean unmarked.
bool GroceryCartItemActionSheet::marked() const {
    const auto& s = input_->state();
    return s.product && s.product->markingCodes && !s.product->markingCodes->isEmpty();
}

void GroceryCartItemActionSheet::editMarkings() {
    // Closes the sheet with a request to open the codes. The result carries no figures, so a
    // discount or price keyed but not applied is not passed on.
    result_ = ItemSheetEditMarkings{};
    accept();
}

void GroceryCartItemActionSheet::showFlash(const QString& text) { AppFlashBar::show(this, text, FlashBarType::error, 500); }

}  // namespace tovix::grocery
