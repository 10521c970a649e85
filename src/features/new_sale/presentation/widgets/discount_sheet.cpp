/*
 * Edits a discount as a percentage or as an amount and turns a sale line's answer into an event
 * for the bloc. DiscountControls joins a field, a unit switch and preset chips, and reports
 * through its changed signal; in receipt mode it also follows the host's values through setParams.
 * ProductDiscountPage keeps the last reported unit and value, or takes a free price instead, and
 * hands back one result when it closes. openLineDiscount shows that page and sends the result on.
 * An amount in the currency unit is the price that remains, not the sum taken off.
 */
#include "features/new_sale/presentation/widgets/discount_sheet.h"

#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/layout/flow_layout.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::new_sale {

using sale::SaleOrderItemEntity;

namespace {

QString formatted(double v) { return formatNumber(v); }

// The kit's field for an amount, digits grouped by spaces as typed; as high as the unit switch.
CustomTextField* newMoneyField(QWidget* parent, const QString& objectName, bool allowMinus) {
    auto* f = new CustomTextField(parent);
    f->setPadding(16, 16);
    f->setInputFormatters({std::make_shared<SumTextInputFormatter>(allowMinus)});
    f->setObjectName(objectName);
    return f;
}

}  // namespace

// --- DiscountControls ---

DiscountControls::DiscountControls(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    unit_ = params_.initialUnit.value_or(kPercentage);
    // Any unit other than the currency, an empty one included, is treated as a percentage.
    if (unit_ != kCurrency) unit_ = kPercentage;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    moneyField_ = newMoneyField(this, QStringLiteral("discount_field"), false);
    moneyField_->setHint(tovix::tr(QStringLiteral("NEW_SALE_ENTER_DISCOUNT_HINT")));
    field_ = moneyField_->input();
    field_->installEventFilter(this);
    row->addWidget(moneyField_, 1);
    switch_ = new CustomSwitch(QStringLiteral("%"), params_.currencyLabel, this);
    switch_->setObjectName(QStringLiteral("discount_unit_switch"));
    switch_->setFixedSize(128, 56);
    switch_->setSecondSelected(unit_ == kCurrency);
    row->addWidget(switch_);
    column->addLayout(row);
    chipBox_ = new QWidget(this);
    chipLayout_ = new FlowLayout(8, 8, chipBox_);
    chipLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chipBox_);

    if (params_.hasAppliedValue) moneyField_->setText(formatted(params_.appliedValue));
    // textEdited reports the user's own edits, unlike textChanged, which also follows
    // QLineEdit::setText. The limits in onEdited are thus meant for typing, and commit checks the
    // number again.
    connect(field_, &QLineEdit::textEdited, this, &DiscountControls::onEdited);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (params_.submit) params_.submit(field_->text());
    });
    connect(switch_, &CustomSwitch::tapped, this, &DiscountControls::switchUnit);
    rebuildChips();
    focusOnShow_ = params_.autofocus;
}

DiscountControls::~DiscountControls() {
    detachChildren(this);
    field_->removeEventFilter(this);
}

QStringList DiscountControls::chipLabels() const {
    QStringList out;
    for (auto* chip : chips_) {
        if (auto* label = chip->findChild<QLabel*>()) out << label->text();
    }
    return out;
}

double DiscountControls::fieldNumber() const { return textToNumber(field_->text()); }

void DiscountControls::setFieldText(const QString& text) {
    moneyField_->setText(text);
    field_->setCursorPosition(int(text.size()));
}

void DiscountControls::flashError(const QString& key) { AppFlashBar::show(window(), tovix::tr(key), FlashBarType::error, 500); }

// Builds the chips anew for the current unit and bound. A chip's click can lead back here through
// changed and the host's setParams, so the old chips are deleted later and not while one of them
// is still emitting.
void DiscountControls::rebuildChips() {
    for (auto* chip : chips_) chip->deleteLater();
    chips_.clear();
    QList<double> order = params_.presets;
    // Sorting the percentages downwards makes the amounts rise: with a bound of 100 000, presets
    // 15, 30, 50 and 75 appear as 25 000, 50 000, 70 000 and 85 000. The sort works on a copy, so
    // the percent view keeps the order given.
    if (unit_ == kCurrency) std::sort(order.begin(), order.end(), std::greater<>());
    // A bound with nothing before its decimal point would make the amounts useless, so they are
    // worked out from 1 000 000 instead.
    const double base = std::trunc(params_.upperBound) == 0 ? 1000000.0 : params_.upperBound;
    for (double p : order) {
        const double amount = std::round(base * (1 - p / 100));
        auto* label = new QLabel(unit_ == kCurrency ? formatShortPrice(amount) : formatted(p) + QStringLiteral("%"));
        label->setStyleSheet(QStringLiteral("font-size:14px;color:#161616;"));
        auto* chip = new WidgetButton(label, chipBox_);
        chip->setObjectName(QStringLiteral("discount_chip"));
        chip->setPadding(16, 8, 16, 8);
        chip->setRadius(12);
        chip->setFill(QColor(0xF5, 0xF5, 0xF5));
        chip->setHoverColor(QColor(0xEA, 0xEA, 0xEA));
        // The amount is captured as computed here, which is why setParams rebuilds the chips
        // whenever the bound changes.
        connect(chip, &QAbstractButton::clicked, this, [this, p, amount] { onChip(p, amount); });
        chipLayout_->addWidget(chip);
        chips_ << chip;
    }
}

// Fills the field and reports at once, without waiting for the focus to leave. The last argument
// of changed is true for a value chosen by chip or settled by commit, and false for a clearing or
// a change of unit.
void DiscountControls::onChip(double percent, double amount) {
    if (unit_ == kPercentage) {
        setFieldText(formatted(percent));
        Q_EMIT changed(kPercentage, percent, true);
    } else {
        // Written as a whole number, because QString::number on a double would turn 1 000 000 into
        // "1e+06".
        setFieldText(QString::number(qint64(amount)));
        Q_EMIT changed(kCurrency, amount, true);
    }
}

// Marks the typed amount as one that must not be applied; while the mark stands, commit puts the
// applied value back instead of reporting the text.
void DiscountControls::setRefused(bool refused) {
    if (refused_ == refused) return;
    refused_ = refused;
    moneyField_->setHasError(refused);
}

// Drops what was typed and shows the standing discount again, or an empty field without one. It
// emits nothing, so the host's discount stays as it is.
void DiscountControls::showApplied() {
    setRefused(false);
    warned_ = false;
    setFieldText(params_.hasAppliedValue ? formatted(params_.appliedValue) : QString());
}

// Ends editing from the keyboard: settle applies the text, otherwise the applied value returns.
// The FocusOut that follows would commit a second time, which keepOnLeaving_ prevents.
void DiscountControls::leave(bool settle) {
    if (settle) commit();
    else showApplied();
    // Settled here: the focus leaving adds nothing.
    keepOnLeaving_ = true;
    auto& focus = SaleScreenFocus::instance();
    if (focus.mainFocus()) focus.requestMainFocus();
    // Covers the case where no main focus is registered or the field still holds the focus after
    // the request.
    if (field_->hasFocus()) field_->clearFocus();
    keepOnLeaving_ = false;
}

// Checks each edit against 100 for a percentage or the upper bound for an amount. It reports
// nothing to the host; that waits for commit, a chip or a change of unit.
void DiscountControls::onEdited(const QString& text) {
    if (text.isEmpty()) {
        warned_ = false;
        setRefused(false);
        return;
    }
    const double n = textToNumber(text);
    const bool percent = unit_ == kPercentage;
    const double limit = percent ? 100 : params_.upperBound;
    if (n <= limit) {
        warned_ = false;
        setRefused(false);
        return;
    }
    // A percentage is cut to 100 with its message, as in every discount field of the till. The
    // receipt's amount keeps what was typed, marked, and applies nothing of it: the cut amount is
    // the receipt's own sum, which would replace every line's own discount with none.
    if (params_.receiptMode && !percent) setRefused(true);
    else setFieldText(percent ? QStringLiteral("100") : formatted(params_.upperBound));
    // One message per overrun: typing 150 cuts the field to 100 and warns, a further digit makes
    // 1000 and is cut silently. An edit back within the limit, or an emptied field, arms the
    // message again.
    if (!warned_) {
        warned_ = true;
        flashError(percent ? QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT") : QStringLiteral("DISCOUNTED_PRICE_EXCEEDS_TRANSACTION_AMOUNT"));
    }
}

// Settles the field's text into a changed signal. It runs when the focus leaves, when leave(true)
// asks for it, and from the page's apply button while the field still has the focus.
void DiscountControls::commit() {
    if (refused_) {
        showApplied();
        return;
    }
    const QString text = field_->text().trimmed();
    if (text.isEmpty()) {
        // An empty field removes a standing discount, reported as 0 percent whatever unit is
        // selected. With nothing applied it stays silent.
        if (params_.appliedValue > 0 || params_.hasAppliedValue) Q_EMIT changed(kPercentage, 0, false);
        return;
    }
    double p = fieldNumber();
    if (unit_ == kPercentage) {
        // switchUnit carries a number over without cutting it to 100, so the limit is applied here
        // too. A percentage equal to the applied one is not reported again, unless it is 0.
        if (p > 100) {
            setFieldText(QStringLiteral("100"));
            p = 100;
        } else if (p == params_.appliedValue && p != 0) {
            return;
        }
        Q_EMIT changed(kPercentage, p, true);
        return;
    }
    // The whole price is the most that can remain. With a bound of 50 000, an entry of 60 000
    // becomes 50 000, which means no discount.
    if (p >= params_.upperBound) {
        setFieldText(formatted(params_.upperBound));
        Q_EMIT changed(kCurrency, params_.upperBound, true);
    } else {
        Q_EMIT changed(kCurrency, p, true);
    }
}

void DiscountControls::switchUnit() {
    if (params_.sendAnalytics) params_.sendAnalytics(QStringLiteral("new_sale_remove_discount"));
    unit_ = unit_ == kPercentage ? kCurrency : kPercentage;
    warned_ = false;
    setRefused(false);
    // Set from unit_ because an arrow key changes the unit without touching the switch.
    switch_->setSecondSelected(unit_ == kCurrency);
    rebuildChips();
    if (params_.receiptMode) {
        field_->clear();
        // Only a receipt discount standing is cleared: with none, a clearing would wipe the
        // lines' own discounts for a mere switch.
        if (!params_.hasAppliedValue && params_.appliedValue <= 0) return;
        // Both branches say "no discount" in the new unit: 0 percent, or the full sum as the
        // amount that remains.
        if (unit_ == kPercentage) Q_EMIT changed(kPercentage, 0, false);
        else Q_EMIT changed(kCurrency, params_.upperBound, false);
        return;
    }
    const double n = fieldNumber();
    // A percentage can exceed a small price: 50 typed for a product costing 40 cannot stand as an
    // amount, so the field is emptied and the full 40 is reported.
    if (unit_ == kCurrency && n > params_.toggleBound) {
        field_->clear();
        Q_EMIT changed(kCurrency, params_.toggleBound, false);
        return;
    }
    setFieldText(n == 0 ? QString() : formatted(n));
    Q_EMIT changed(unit_, n, false);
}

// Takes new values from the host. Chips are rebuilt when the presets or the bound differ; the
// field is touched in receipt mode alone.
void DiscountControls::setParams(Params params) {
    const Params old = std::exchange(params_, std::move(params));
    if (old.presets != params_.presets || old.upperBound != params_.upperBound) rebuildChips();
    if (!params_.receiptMode) return;
    // A changed token makes the field follow the host even when the applied value is the same.
    // With 10 applied and 20 typed, new params with the same token leave the 20 alone, while a new
    // token brings back 10.
    const bool tokenChanged = params_.syncToken != old.syncToken;
    if (params_.hasAppliedValue) {
        // The field is rewritten just when its number differs, so a refresh with the same value
        // does not move the caret.
        if ((params_.appliedValue != old.appliedValue || tokenChanged) && fieldNumber() != params_.appliedValue) {
            setFieldText(formatted(params_.appliedValue));
        }
    } else if (old.hasAppliedValue || tokenChanged) {
        field_->clear();
    }
}

bool DiscountControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::Show && focusOnShow_) {
            // In the turn the sheet shows: the digits typed right after the key that opened it
            // are the field's, not the sheet's.
            focusOnShow_ = false;
            field_->setFocus(Qt::OtherFocusReason);
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field by mouse or by a focus change settles the text; leave has already
            // done so and sets the flag.
            if (!keepOnLeaving_) commit();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Consumed here, so the arrows do not move the caret while they serve the unit switch.
            if (params_.arrowKeysSwitchUnit && (key == Qt::Key_Left || key == Qt::Key_Right)) {
                switchUnit();
                return true;
            }
            // The receipt's field: Enter and Tab settle what was typed and give the page its
            // keys back, Escape leaves the discount as it was.
            if (params_.receiptMode && !params_.submit) {
                // Caught before the field sees them: Tab does not walk the focus chain, and Enter
                // does not reach returnPressed.
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                    leave(true);
                    return true;
                }
                if (key == Qt::Key_Escape) {
                    leave(false);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- ProductDiscountPage ---

double ProductDiscountPage::baseUnitPrice(const SaleOrderItemEntity& line) { return sale::SaleBloc::baseUnitPrice(line); }

ProductDiscountPage::ProductDiscountPage(SaleOrderItemEntity line, QList<double> presets, QString currency,
                                         std::function<void(const QString&)> sendAnalytics, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), presets_(std::move(presets)), currency_(std::move(currency)), sendAnalytics_(std::move(sendAnalytics)) {
    setObjectName(QStringLiteral("product_discount_sheet"));
    const double quantity = line_.measurementValue.value_or(0).toDouble();
    // The price of one unit as it stands now: a total of 30 000 for 2 gives 15 000. A missing or
    // zero quantity gives 0 instead of a division by zero.
    currentUnitPrice_ = quantity != 0 ? line_.totalPrice.value_or(0).toDouble() / quantity : 0;
    unit_ = line_.discountUnit.value_or(kPercentage);
    if (unit_.isEmpty()) unit_ = kPercentage;
    // Starts from the line's standing discount, so applying without an edit answers with the same
    // value.
    value_ = unit_ == kPercentage ? line_.discountPercent.value_or(0).toDouble() : currentUnitPrice_;
    mode_ = line_.product && line_.product->freePrice.value_or(false) ? QStringLiteral("free") : QString();
    setFixedWidth(kWidth);
    // Comes last because the body is built from the mode and the unit price set above.
    buildBody();
}

ProductDiscountPage::~ProductDiscountPage() { detachChildren(this); }

QCoro::Task<std::optional<ProductDiscountResult>> ProductDiscountPage::open(QWidget* context, SaleOrderItemEntity line, QList<double> presets,
                                                                            QString currency, std::function<void(const QString&)> sendAnalytics) {
    SheetOptions options;
    options.width = kWidth;
    auto showing = showModalSheet<ProductDiscountResult>(
        context,
        [line = std::move(line), presets = std::move(presets), currency = std::move(currency), sendAnalytics = std::move(sendAnalytics)] {
            return new ProductDiscountPage(line, presets, currency, sendAnalytics);
        },
        options);
    co_return co_await std::move(showing);
}

void ProductDiscountPage::flashError(const QString& key) { AppFlashBar::show(window(), tovix::tr(key), FlashBarType::error, 500); }

void ProductDiscountPage::buildBody() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(16);
    const auto product = line_.product.value_or(sale::SaleProductEntity{});
    const bool freeProduct = product.freePrice.value_or(false);

    auto* head = new QHBoxLayout();
    auto* picture = new CustomCachedNetworkImage(product.image.value_or(QString()), 48, 48, 24, this);
    picture->setRadius(12);
    head->addWidget(picture);
    auto* names = new QVBoxLayout();
    auto* name = new QLabel(product.name.value_or(QString()), this);
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
    auto* price = new QLabel(formatWithCurrency(line_.price.value_or(0).toDouble(), currency_), this);
    price->setObjectName(QStringLiteral("product_discount_price"));
    price->setStyleSheet(QStringLiteral("font-size:16px;color:%1;").arg(freeProduct ? QStringLiteral("#FB923C") : QStringLiteral("#1F78FF")));
    names->addWidget(name);
    names->addWidget(price);
    head->addLayout(names, 1);
    column->addLayout(head);

    if (freeProduct) {
        modeSwitch_ = new CustomSwitch(tovix::tr(QStringLiteral("FREE_PRICE")), tovix::tr(QStringLiteral("MANUAL_DISCOUNT")), this);
        modeSwitch_->setObjectName(QStringLiteral("free_price_switch"));
        // The second half of the switch stands for the manual discount.
        modeSwitch_->setSecondSelected(!isFreeMode());
        modeSwitch_->setFixedHeight(48);
        connect(modeSwitch_, &CustomSwitch::tapped, this, &ProductDiscountPage::toggleMode);
        column->addWidget(modeSwitch_);
    }
    title_ = new QLabel(this);
    title_->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    column->addWidget(title_);
    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = new CustomButton(tovix::tr(QStringLiteral("CANCEL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x16, 0x16, 0x16), this);
    cancel->setObjectName(QStringLiteral("product_discount_cancel"));
    auto* applyButton = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    applyButton->setObjectName(QStringLiteral("product_discount_apply"));
    cancel->setMinimumHeight(56);
    applyButton->setMinimumHeight(56);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(applyButton, 1);
    column->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeModal(this); });
    connect(applyButton, &QAbstractButton::clicked, this, [this] {
        // While the field still has the focus, settle what is typed as leaving it would.
        if (!isFreeMode() && controls_ && controls_->field()->hasFocus()) controls_->commit();
        // Checked after the commit, which may just have replaced value_ through the changed
        // signal.
        if (!isFreeMode() && unit_ == kPercentage && value_ > 100) {
            flashError(QStringLiteral("NEW_SALE_DISCOUNT_MAX_100_PERCENT"));
            return;
        }
        apply();
    });
    toggleMode();
}

void ProductDiscountPage::toggleMode() {
    // The first call builds the body of the starting mode.
    static const QString free = QStringLiteral("free");
    // The property is unset until the first call, which therefore keeps the mode chosen in the
    // constructor. Later calls flip it.
    if (body_->property("built").toBool()) mode_ = isFreeMode() ? QString() : free;
    body_->setProperty("built", true);
    if (modeSwitch_) modeSwitch_->setSecondSelected(!isFreeMode());
    title_->setText(tovix::tr(isFreeMode() ? QStringLiteral("RETAIL_PRICE") : QStringLiteral("MANUAL_DISCOUNT")));
    auto* layout = body_->layout();
    // takeAt hands over the layout item but does not delete its widget, so both are disposed of
    // here.
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater();
        delete item;
    }
    if (isFreeMode()) {
        // A minus can be typed here; apply then refuses the price with a message.
        auto* box = newMoneyField(body_, QStringLiteral("free_price_field"), true);
        // The present price is a hint and not text, so the field starts empty and a price has to
        // be typed.
        box->setHint(formatNumber(line_.price.value_or(0).toDouble()));
        box->setSuffixText(currency_);
        QLineEdit* field = box->input();
        connect(box, &CustomTextField::submitted, this, [this](const QString& text) { apply(text); });
        layout->addWidget(box);
        freePrice_ = field;
        // Queued so that the focus is set after the field has been laid out and shown. With the
        // field as context, the call is dropped if the field is deleted first.
        QMetaObject::invokeMethod(
            field, [field] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return;
    }
    DiscountControls::Params p;
    p.presets = presets_;
    const bool percentLine = line_.discountUnit == kPercentage;
    p.appliedValue = percentLine ? line_.discountPercent.value_or(0).toDouble() : currentUnitPrice_;
    p.upperBound = baseUnitPrice(line_);
    p.toggleBound = p.upperBound;
    p.autofocus = true;
    p.currencyLabel = currency_;
    p.initialUnit = line_.discountUnit;
    // A line without a discount unit leaves the field empty, although appliedValue then holds the
    // current unit price.
    p.hasAppliedValue = line_.discountUnit && !line_.discountUnit->isEmpty();
    // Having submit set sends Enter to apply with the raw text.
    p.submit = [this](const QString& text) { apply(text); };
    p.sendAnalytics = sendAnalytics_;
    auto* controls = new DiscountControls(std::move(p), body_);
    // Each report, a clearing included, just updates the pending answer; the sale changes after
    // the page is applied.
    connect(controls, &DiscountControls::changed, this, [this](const QString& unit, double value, bool) {
        unit_ = unit;
        value_ = value;
    });
    layout->addWidget(controls);
    controls_ = controls;
}

// Validates and answers. Enter passes the field's text; the apply button passes none, and the
// value kept from the controls is used.
void ProductDiscountPage::apply(std::optional<QString> text) {
    const auto product = line_.product.value_or(sale::SaleProductEntity{});
    const bool freeProduct = product.freePrice.value_or(false);
    // Removes the grouping spaces before parsing, so "15 000" reads as 15000. No text, or text
    // that is no number, gives none and lets the caller fall back.
    auto typed = [&]() -> std::optional<double> {
        if (!text) return std::nullopt;
        QString t = *text;
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    };
    if (!freeProduct || !isFreeMode()) {
        // Enter answers in the unit on show, whether or not the field was left before.
        if (text && controls_) unit_ = controls_->unit();
        // Enter does not commit the field first, so value_ may still be the old one: with 10
        // applied and 20 typed, the text gives 20.
        const double value = typed().value_or(value_);
        // A unit price of 0 is never meant: an empty or 0 "CURRENCY" value changes nothing.
        if (unit_ == kCurrency && (value <= 0 || (controls_ && controls_->field()->text().trimmed().isEmpty()))) {
            closeModal(this);
            return;
        }
        // Repeated here because Enter does not pass through the apply button's check.
        if (unit_ == kPercentage && value > 100) {
            flashError(QStringLiteral("NEW_SALE_DISCOUNT_MAX_100_PERCENT"));
            return;
        }
        answer(ProductDiscountResult{unit_, value, std::nullopt});
        return;
    }
    const double fieldValue = freePrice_ ? textToNumber(freePrice_->text()) : 0;
    // Written as a negated comparison, so NaN is refused along with 0 and negative prices.
    if (!(fieldValue > 0)) {
        flashError(QStringLiteral("NEW_SALE_FREE_PRICE_MUST_BE_POSITIVE"));
        return;
    }
    // With a positive free price the unit and value are carried along, but openLineDiscount does
    // not use them.
    answer(ProductDiscountResult{unit_, value_, typed().value_or(fieldValue)});
}

void ProductDiscountPage::answer(ProductDiscountResult r) {
    result_ = std::move(r);
    closeModal(this, QVariant::fromValue(*result_));
}

// --- the flow from a line's price ---

QList<double> discountPresets(const sale::SaleState& state) {
    // An empty list in the settings is kept as it is and gives no chips; the fixed percentages
    // serve when there are no settings at all.
    if (state.discountLimitSettings) return state.discountLimitSettings->quickDiscounts;
    return {15, 30, 50, 75};
}

QCoro::Task<void> openLineDiscount(QWidget* parent, QPointer<sale::SaleBloc> bloc, SaleOrderItemEntity line, SalePanelServices services) {
    // The bloc and the parent are held by QPointer because either may be destroyed while the page
    // is open; both are checked again after the wait.
    if (!bloc) co_return;
    QPointer<QWidget> guard(parent);
    // A postponed order's lines take no discount here: the notice is shown if the host supplies
    // one, and the page does not open.
    if (bloc->state().isOrderPostpone) {
        if (services.showEditDisabledPostpone) co_await services.showEditDisabledPostpone(parent);
        co_return;
    }
    auto showing = ProductDiscountPage::open(parent, line, discountPresets(bloc->state()), services.currency, services.sendAnalytics);
    const std::optional<ProductDiscountResult> result = co_await std::move(showing);
    // The page has the keys again: L pays, S opens the next line's discount.
    if (guard) SaleScreenFocus::instance().requestMainFocus();
    if (!result || !bloc) co_return;
    const QString productId = line.productId.value_or(QString());
    // Without a positive free price the answer is an ordinary discount, sent for the line's
    // product id.
    if (!result->freePrice || *result->freePrice <= 0) {
        bloc->add(sale::SetDiscountEvent{result->unit, result->value, productId});
        co_return;
    }
    services.analytics(QStringLiteral("new_sale_apply_free_price"));
    // A free price is sent as an add event for the same product, carrying the line's own quantity
    // and available amount together with the new price.
    sale::AddItemEvent add;
    add.productId = productId;
    add.measurementValue = line.measurementValue.value_or(0).toDouble();
    add.availableAmount = line.availableMeasurementValue.value_or(0).toDouble();
    add.isMarked = line.product ? line.product->isMarked : std::nullopt;
    add.freePrice = true;
    add.price = result->freePrice;
    add.sortByLastAdd = false;
    bloc->add(add);
}

}  // namespace tovix::new_sale
