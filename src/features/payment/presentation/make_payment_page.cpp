#include "features/payment/presentation/make_payment_page.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/formatted_line_edit.h"
#include "features/payment/domain/epos_transaction_builder.h"
#include "shared/presentation/widgets/totals_panels.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovix::payment {

namespace {

QString plainNumber(double v) {
    return QString::number(v, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

double textToNumber(const QString& text) {
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString currencyOf(const std::shared_ptr<LocalStorage>& settings) {
    return settings ? settings->retailCurrency() : QStringLiteral("UZS");
}

}  // namespace

// ---- tiles ----

PaymentTypeTile::PaymentTypeTile(const PaymentTypeEntity& type, int index, bool showKey, bool disabled, const QString& tooltip,
                                 QWidget* parent)
    : QFrame(parent), disabled_(disabled) {
    setObjectName(disabled ? QStringLiteral("paymentTypeTileDisabled") : QStringLiteral("paymentTypeTile"));
    setFixedHeight(48);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    auto* name = new QLabel(type.name.value_or(QString()), this);
    name->setObjectName(QStringLiteral("paymentTypeName"));
    name->setEnabled(!disabled);
    row->addWidget(name, 1);
    if (showKey) {
        keyLabel_ = QStringLiteral("F%1").arg(index + 1);
        auto* key = new QLabel(keyLabel_, this);
        key->setObjectName(QStringLiteral("shortCutKey"));
        row->addWidget(key);
    }
    auto* plus = new QLabel(QStringLiteral("+"), this);
    plus->setEnabled(!disabled);
    row->addWidget(plus);
    if (!tooltip.isEmpty()) setToolTip(tooltip);
}

void PaymentTypeTile::mousePressEvent(QMouseEvent* e) {
    if (!disabled_) Q_EMIT tapped();
    e->accept();
}

SelectedPaymentTypeTile::SelectedPaymentTypeTile(const PaymentTypeEntity& type, double amount, bool refund, bool last, bool withEditDebt,
                                                 ScreenKeyboardListenerBloc* keyboard, QWidget* parent)
    : QFrame(parent), type_(type), refund_(refund), limit_(type.initialAmount), committed_(type.initialAmount), keyboard_(keyboard) {
    Q_UNUSED(amount);
    setObjectName(QStringLiteral("selectedPaymentTypeTile"));
    setFixedHeight(128);
    fieldId_ = QStringLiteral("payment_") + type.id.value_or(QString()) + QLatin1Char('_') + type.paymentTypeId.value_or(QString());
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(type.name.value_or(QString()), this), 1);
    if (withEditDebt && isDebt(type)) {
        auto* pencil = new QPushButton(QStringLiteral("✎"), this);
        pencil->setObjectName(QStringLiteral("editDebtButton"));
        connect(pencil, &QPushButton::clicked, this, [this] { Q_EMIT editDebt(); });
        header->addWidget(pencil);
    }
    if (type.isRemovable.value_or(true)) {
        auto* remove = new QPushButton(QStringLiteral("×"), this);
        remove->setObjectName(QStringLiteral("removePaymentButton"));
        connect(remove, &QPushButton::clicked, this, [this] { Q_EMIT removed(textToNumber(field_->text())); });
        header->addWidget(remove);
    }
    column->addLayout(header);
    const bool isCashType = isCash(type);
    field_ = FormattedLineEdit::sumField(true, isCashType ? std::optional<double>(999999999999.0) : std::nullopt, this);
    field_->setObjectName(QStringLiteral("paymentAmountField"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setReadOnly(!type.isEditable.value_or(true));
    field_->setText(formatNumber(limit_));
    column->addWidget(field_);
    if (type.paymentTypeId == kHiddenBaseTypeA || type.paymentTypeId == kHiddenBaseTypeB) {
        column->addWidget(new QLabel(Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_OUT_OF_AMOUNT"), {},
                                                               {{QStringLiteral("amount"), formatWithCurrency(limit_, QStringLiteral("UZS"))}}),
                                     this));
    }
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (!replacing_ && field_->hasFocus()) validateAndUpdate();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { commit(); });
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        QTimer::singleShot(150, this, [this] {
            if (!field_->hasFocus()) commit();
        });
    });
    const bool editable = type.isEditable.value_or(true);
    QTimer::singleShot(0, this, [this, editable, last] {
        if (keyboard_) {
            keyboard_->add(RegisterInputFieldEvent{fieldId_, field_, {std::make_shared<SumTextInputFormatter>(true)}, std::nullopt, true, editable});
        }
        if (editable && last) {
            field_->setFocus();
            if (keyboard_) keyboard_->add(SetActiveInputFieldEvent{fieldId_});
            field_->setCursorPosition(int(field_->text().size()));
        }
    });
}

SelectedPaymentTypeTile::~SelectedPaymentTypeTile() {
    if (keyboard_) keyboard_->add(UnregisterInputFieldEvent{fieldId_});
}

double SelectedPaymentTypeTile::resolveAmount(const QString& text) const {
    if (text.trimmed().isEmpty()) return 0;
    const double v = textToNumber(text);
    // A rounded display of the limit keeps the exact limit.
    if (v == textToNumber(formatNumber(limit_))) return limit_;
    return v;
}

void SelectedPaymentTypeTile::validateAndUpdate() {
    const double amount = resolveAmount(field_->text());
    if ((!isCash(type_) || refund_) && amount > limit_) {
        const int caret = field_->cursorPosition();
        replacing_ = true;
        field_->setText(formatNumber(limit_));
        field_->setCursorPosition(std::min(caret, int(field_->text().size())));
        replacing_ = false;
        if (refund_) {
            AppFlashBar::show(this,
                              Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_REFUND_LIMIT_EXCEEDED"), {},
                                                        {{QStringLiteral("amount"), formatWithCurrency(std::abs(limit_), QStringLiteral("UZS"))}}),
                              FlashBarType::error, 600);
        }
        committed_ = limit_;
        Q_EMIT changed(limit_);
        return;
    }
    if (amount != committed_) {
        committed_ = amount;
        Q_EMIT changed(amount);
    }
}

void SelectedPaymentTypeTile::commit() {
    const double amount = resolveAmount(field_->text());
    if (amount != committed_) {
        committed_ = amount;
        Q_EMIT changed(amount);
    }
}

void SelectedPaymentTypeTile::setAmount(double amount) {
    if (field_->text() != plainNumber(amount) && amount > 0 && textToNumber(field_->text()) != amount) {
        replacing_ = true;
        field_->setText(formatNumber(amount));
        field_->setCursorPosition(int(field_->text().size()));
        replacing_ = false;
        committed_ = amount;
    }
}

// ---- page ----

MakePaymentPage::MakePaymentPage(MakePaymentPageInputs inputs, MakePaymentServices services, MakePaymentPageHooks hooks, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), hooks_(std::move(hooks)), settings_(services.settings) {
    setObjectName(QStringLiteral("makePaymentPage"));
    setFocusPolicy(Qt::StrongFocus);
    const bool hasItems = !inputs_.order.items.isEmpty();
    if (!inputs_.returnItems.isEmpty()) saleKind_ = hasItems ? SaleKind::exchange : SaleKind::returnSale;
    const double total = inputs_.order.totalPrice ? inputs_.order.totalPrice->toDouble() : 0;
    refund_ = total < 0;
    const int precision = services.settings ? int(services.settings->retailPrecision()) : 0;

    MakePaymentSetup setup;
    setup.financesEnabled = inputs_.financesEnabled;
    setup.isReturn = refund_;
    setup.saleType = saleKind_;
    setup.shopId = inputs_.shop.id.value_or(QString());
    setup.retailPrecision = precision;
    setup.permissions = inputs_.permissions;
    setup.parentPayments = inputs_.parentPayments;
    setup.tovixPayRefundableAmount = inputs_.tovixPayRefundableAmount;
    setup.totalPrice = roundUp(std::abs(total), precision);
    PaymentSelection first;
    double combined = 0;
    for (const auto& [type, amount] : inputs_.quickPay) {
        const double rounded = roundUp(amount, precision);
        first.put(type, rounded);
        combined = first.size() == 1 ? rounded : std::abs(combined) + std::abs(rounded);
    }
    if (combined > 0) setup.firstSelection = first;
    setup.loyaltyProgram = inputs_.loyaltyProgram;
    setup.customer = inputs_.customer;
    setup.customerDebt = inputs_.customerDebt;
    bloc_ = std::make_unique<MakePaymentBloc>(std::move(setup), services);
    keyboard_ = std::make_unique<ScreenKeyboardListenerBloc>();
    ScreenKeyboard::provide(this, keyboard_.get());

    const std::optional<QString> cashboxId =
        inputs_.financesEnabled && inputs_.cashbox ? inputs_.cashbox->id : std::nullopt;
    if (cashboxId) bloc_->add(GetCashboxIntegration{*cashboxId});
    bloc_->add(GetPaymentTypes{cashboxId});
    if (refund_) {
        auto millionths = [](double v) { return qint64(std::llround(v * 1000000.0)); };
        const auto [balanceSeed, debtSeed] =
            bloc_->returnPaymentSeeds(millionths(inputs_.parentLoyaltyPayment), millionths(std::abs(total)), millionths(inputs_.debtAmount));
        PaymentTypeEntity balance;
        balance.id = kBalanceId;
        balance.paymentTypeId = kBalanceId;
        balance.name = tovix::tr(QStringLiteral("PAYMENT_BALANCE"));
        balance.initialAmount = double(balanceSeed) / 1000000.0;
        balance.isEditable = false;
        balance.isRemovable = false;
        bloc_->add(SetSelectedPaymentEvent{balance});
        PaymentTypeEntity debt = balance;
        debt.id = kDebtId;
        debt.paymentTypeId = kDebtId;
        debt.name = tovix::tr(QStringLiteral("PAYMENT_ON_CREDIT"));
        debt.initialAmount = double(debtSeed) / 1000000.0;
        bloc_->add(SetSelectedPaymentEvent{debt});
    }
    vatRate_ = [&]() -> std::optional<double> {
        bool ok = false;
        const double v = inputs_.shop.nds.value_or(QStringLiteral("0")).trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }();
    sendEpos_ = inputs_.financesEnabled;

    // Layout.
    auto* outer = new QVBoxLayout(this);
    if (isQuickPay()) {
        spinner_ = new QLabel(QStringLiteral("…"), this);
        spinner_->setObjectName(QStringLiteral("quickPaySpinner"));
        spinner_->setAlignment(Qt::AlignCenter);
        outer->addWidget(spinner_);
    } else {
        auto* row = new QHBoxLayout;
        outer->addLayout(row);
        left_ = new QStackedWidget(this);
        left_->setFixedWidth(320);
        receipt_ = new ReceiptView(receiptInputs(bloc_->state()), left_);
        left_->addWidget(receipt_);
        auto* pad = new CompactNumericKeypad(left_);
        pad->setObjectName(QStringLiteral("paymentScreenKeyboard"));
        connect(pad, &CompactNumericKeypad::keyPressed, this, [this](const QString& key) { keyboard_->add(ScreenKeyPressedEvent{key}); });
        keypad_ = pad;
        left_->addWidget(keypad_);
        row->addWidget(left_);

        auto* right = new QVBoxLayout;
        row->addLayout(right, 1);
        auto* buttons = new QHBoxLayout;
        auto* back = new QPushButton(QStringLiteral("← ") + tovix::tr(QStringLiteral("TOVIX_PAY_BACK")) + QStringLiteral("  B"), this);
        back->setObjectName(QStringLiteral("paymentBackButton"));
        connect(back, &QPushButton::clicked, this, [this] { close(QString()); });
        buttons->addWidget(back);
        buttons->addStretch(1);
        eposBox_ = new QCheckBox(this);
        eposBox_->setObjectName(QStringLiteral("fiscalReceiptCheckBox"));
        eposBox_->setChecked(sendEpos_);
        eposBox_->setVisible(false);
        connect(eposBox_, &QCheckBox::clicked, this, [this](bool checked) {
            if (isEposLocked()) {
                eposBox_->setChecked(sendEpos_);
                return;
            }
            sendEpos_ = checked;
            if (settings_) settings_->setEposCheckBox(checked);
            render(bloc_->state());
        });
        buttons->addWidget(eposBox_);
        pay_ = new CustomButton(tovix::tr(QStringLiteral("MAKE_PAYMENT_PAY")) + QStringLiteral("  L"), AppIcons::kBrandBlue, Qt::white, this);
        pay_->setObjectName(QStringLiteral("payButton"));
        pay_->setFixedSize(196, 56);
        connect(pay_, &QAbstractButton::clicked, this, [this] { onTapPay(); });
        buttons->addWidget(pay_);
        right->addLayout(buttons);
        pricesHolder_ = new QWidget(this);
        auto* pricesLayout = new QVBoxLayout(pricesHolder_);
        pricesLayout->setContentsMargins(0, 0, 0, 0);
        right->addWidget(pricesHolder_);
        auto* typesHolder = new QWidget(this);
        typesGrid_ = new QGridLayout(typesHolder);
        right->addWidget(typesHolder);
        auto* selectedHolder = new QWidget(this);
        selectedGrid_ = new QGridLayout(selectedHolder);
        right->addWidget(selectedHolder);
        right->addStretch(1);
    }

    stateSub_ = bloc_->listen([this](const MakePaymentState& s) {
        const MakePaymentState previous = last_.value_or(s);
        render(s);
        react(previous, s);
    });
    keyboardSub_ = keyboard_->listen([this](const ScreenKeyboardListenerState& k) {
        if (left_) left_->setCurrentWidget(k.isKeyboardVisible ? keypad_ : static_cast<QWidget*>(receipt_));
    });
    render(bloc_->state());
    // Without finances the cash box check has succeeded from the start; with them it may
    // already have answered before the page listened.
    if (isQuickPay() && bloc_->state().shopEposStatus == SubmissionStatus::success) quickPayment();
}

MakePaymentPage::~MakePaymentPage() {
    stateSub_ = {};
    keyboardSub_ = {};
    // Tiles unregister from the registry as they go: remove them while it lives.
    for (auto& [id, tile] : selected_) delete tile;
    selected_.clear();
    bloc_->close();
    keyboard_->close();
}

ReceiptInputs MakePaymentPage::receiptInputs(const MakePaymentState& s) const {
    ReceiptInputs in;
    in.cheque = inputs_.cheque;
    in.order = inputs_.order;
    in.shop = inputs_.shop;
    in.cashierName = inputs_.cashierName;
    in.customer = s.customer.value_or(CustomerEntity{});
    in.itemsTotal = inputs_.itemsTotal;
    in.payments = s.selectedPaymentTypes;
    in.returnItems = inputs_.returnItems;
    in.refund = refund_;
    in.fiscal = s.hasCashboxEpos && sendEpos_;
    in.retailPrecision = int(bloc_->setup().retailPrecision);
    return in;
}

bool MakePaymentPage::payEnabled() const {
    const auto& s = bloc_->state();
    return s.shopEposStatus == SubmissionStatus::success && roundUp(s.payAmount, 3) >= roundUp(s.totalPrice, 3);
}

QWidget* MakePaymentPage::payButton() const {
    return pay_;
}

QList<SelectedPaymentTypeTile*> MakePaymentPage::selectedTiles() const {
    QList<SelectedPaymentTypeTile*> out;
    for (const auto& [id, tile] : selected_) out << tile;
    return out;
}

bool MakePaymentPage::isEposLocked() const {
    if (!refund_ || fiscalCodesError(inputs_.returnItems)) return false;
    for (const auto& [type, amount] : bloc_->state().selectedPaymentTypes)
        if (isTovixPay(type)) return true;
    return false;
}

void MakePaymentPage::render(const MakePaymentState& s) {
    if (isQuickPay()) {
        last_ = s;
        return;
    }
    const bool typesChanged = !last_ || !(last_->paymentTypes == s.paymentTypes) || !(last_->selectedPaymentTypes == s.selectedPaymentTypes) ||
                              last_->tovixPayAvailability != s.tovixPayAvailability || last_->payAmount != s.payAmount;
    if (typesChanged) rebuildTypeTiles(s);
    if (!last_ || !(last_->selectedPaymentTypes == s.selectedPaymentTypes)) rebuildSelected(s);
    if (!last_ || last_->payAmount != s.payAmount || last_->totalPrice != s.totalPrice || !prices_) {
        delete prices_;
        prices_ = new PricesSection(refund_, s.payAmount, s.totalPrice, currencyOf(settings_), pricesHolder_);
        pricesHolder_->layout()->addWidget(prices_);
    }
    eposBox_->setVisible(s.hasCashboxEpos);
    eposBox_->setChecked(sendEpos_);
    eposBox_->setEnabled(!isEposLocked());
    pay_->setLoading(s.makePaymentStatus == SubmissionStatus::inProgress || s.shopEposStatus == SubmissionStatus::inProgress);
    pay_->setDisabledLook(!payEnabled());
    receipt_->setInputs(receiptInputs(s));
    last_ = s;
}

void MakePaymentPage::rebuildTypeTiles(const MakePaymentState& s) {
    // A tile may be the sender of the tap being handled: it goes once the event is done.
    for (auto* tile : typeTiles_) {
        tile->hide();
        tile->deleteLater();
    }
    typeTiles_.clear();
    const bool fullyPaid = s.totalPrice <= s.payAmount;
    for (int i = 0; i < s.paymentTypes.size(); ++i) {
        const auto& type = s.paymentTypes[i];
        const bool chosen = s.selectedPaymentTypes.contains(type.id);
        const bool tovixUnavailable = isTovixPay(type) && s.tovixPayAvailability != TovixPayAvailability::available;
        const bool disabled = fullyPaid || chosen || tovixUnavailable;
        const bool showKey = type.paymentTypeId != kBalanceId && type.paymentTypeId != kDebtId && !tovixUnavailable;
        const QString tooltip = tovixUnavailable ? tovix::tr(tovixPayAvailabilityKey(s.tovixPayAvailability)) : QString();
        auto* tile = new PaymentTypeTile(type, i, showKey, disabled, tooltip, typesGrid_->parentWidget());
        connect(tile, &PaymentTypeTile::tapped, this, [this, type] { onSelectPayment(type); });
        typesGrid_->addWidget(tile, i / 3, i % 3);
        typeTiles_ << tile;
    }
}

void MakePaymentPage::rebuildSelected(const MakePaymentState& s) {
    QStringList ids;
    for (const auto& [type, amount] : s.selectedPaymentTypes) ids << type.id.value_or(QString());
    // Tiles are keyed by id: a kept one keeps its field; a gone one goes.
    for (auto it = selected_.begin(); it != selected_.end();) {
        if (!ids.contains(it->first)) {
            it->second->hide();
            it->second->deleteLater();
            it = selected_.erase(it);
        } else {
            ++it;
        }
    }
    int index = 0;
    for (const auto& [type, amount] : s.selectedPaymentTypes) {
        const QString id = type.id.value_or(QString());
        auto found = std::find_if(selected_.begin(), selected_.end(), [&](const auto& e) { return e.first == id; });
        SelectedPaymentTypeTile* tile = nullptr;
        if (found == selected_.end()) {
            const bool last = index == s.selectedPaymentTypes.size() - 1;
            tile = new SelectedPaymentTypeTile(type, amount, refund_, last, !refund_, keyboard_.get(), selectedGrid_->parentWidget());
            const PaymentTypeEntity key = type;
            connect(tile, &SelectedPaymentTypeTile::changed, this, [this, key](double v) { bloc_->add(UpdatePaymentEvent{key, v}); });
            connect(tile, &SelectedPaymentTypeTile::removed, this, [this, key](double v) {
                if (refund_ && isBalance(key)) return;
                if (isDebt(key)) {
                    bloc_->add(DeleteDebtEvent{inputs_.order.orderId.value_or(QString())});
                } else {
                    bloc_->add(DeletePaymentEvent{key, v});
                }
            });
            connect(tile, &SelectedPaymentTypeTile::editDebt, this, [this, key] { onEditDebt(key); });
            selected_.push_back({id, tile});
        } else {
            tile = found->second;
            tile->setAmount(amount);
        }
        selectedGrid_->addWidget(tile, index / 3, index % 3);
        ++index;
    }
}

void MakePaymentPage::react(const MakePaymentState& previous, const MakePaymentState& s) {
    const bool changed = previous.shopEposStatus != s.shopEposStatus || previous.makePaymentStatus != s.makePaymentStatus ||
                         previous.debtActionStatus != s.debtActionStatus || s.customerAction != MakePaymentCustomerAction::initial ||
                         !(previous.customer == s.customer);
    if (!changed) return;
    if (s.shopEposStatus == SubmissionStatus::success && isQuickPay()) quickPayment();
    if (s.shopEposStatus == SubmissionStatus::failure && isQuickPay() && previous.shopEposStatus != s.shopEposStatus) {
        flash(tovix::tr(QStringLiteral("CASHBOX_JOIN_FAILED")), true);
        close(QString());
        return;
    }
    if (s.makePaymentStatus == SubmissionStatus::success && previous.makePaymentStatus != s.makePaymentStatus) {
        if (hooks_.analytics) {
            hooks_.analytics(saleKind_ == SaleKind::sale         ? QStringLiteral("new_sale_successful_sale")
                             : saleKind_ == SaleKind::returnSale ? QStringLiteral("new_sale_return_payment")
                                                                 : QStringLiteral("new_sale_exchange_payment"));
        }
        flash(tovix::tr(QStringLiteral("MAKE_PAYMENT_SALE_SUCCESS")), false);
        if (pendingTovixPayOrder_) {
            const QString id = *pendingTovixPayOrder_;
            pendingTovixPayOrder_.reset();
            bloc_->clearTovixPayPending(id);
        }
        close(QStringLiteral("success"));
        return;
    }
    if (s.makePaymentStatus == SubmissionStatus::failure && previous.makePaymentStatus != s.makePaymentStatus) {
        if (hooks_.analytics) hooks_.analytics(QStringLiteral("new_sale_payment_failed"));
        QString message = s.errorMessage;
        if (message.contains(QStringLiteral("cashbox"))) {
            message = tovix::tr(saleKind_ == SaleKind::sale         ? QStringLiteral("MAKE_PAYMENT_SALE_PAYMENT_ERROR")
                         : saleKind_ == SaleKind::returnSale ? QStringLiteral("MAKE_PAYMENT_RETURN_PAYMENT_ERROR")
                                                             : QStringLiteral("MAKE_PAYMENT_EXCHANGE_PAYMENT_ERROR"));
        }
        flash(message, true);
        bloc_->add(ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
        if (isQuickPay()) close(QString());
        return;
    }
    if ((s.debtActionStatus == SubmissionStatus::success || s.debtActionStatus == SubmissionStatus::failure) &&
        previous.debtActionStatus != s.debtActionStatus) {
        flash(s.debtActionStatus == SubmissionStatus::success ? tovix::tr(QStringLiteral("MAKE_PAYMENT_SUCCESS")) : s.errorMessage,
              s.debtActionStatus == SubmissionStatus::failure);
        bloc_->add(ChangeStatusEvent{{}, {}, SubmissionStatus::initial});
    }
    if (s.customerAction != MakePaymentCustomerAction::initial && inputs_.onClientSelected) {
        inputs_.onClientSelected(s.customer.value_or(CustomerEntity{}));
    }
}

QCoro::Task<void> MakePaymentPage::onSelectPayment(PaymentTypeEntity type) {
    QPointer<MakePaymentPage> self(this);
    if (hooks_.analytics) hooks_.analytics(QStringLiteral("new_sale_debt_payment_selected"));
    const MakePaymentState s = bloc_->state();
    if (s.totalPrice <= s.payAmount) co_return;
    if (isTovixPay(type) && !refund_ && s.tovixPayAvailability != TovixPayAvailability::available) {
        flash(tovix::tr(tovixPayAvailabilityKey(s.tovixPayAvailability)), true);
        co_return;
    }
    if (type.id == kGiftCardId) co_return;
    if (isDebt(type)) {
        if (!hooks_.openNewDebt) co_return;
        auto opening = hooks_.openNewDebt(s.totalPrice - s.payAmount, 0, false);
        const std::optional<double> amount = co_await std::move(opening);
        if (!self || !amount) co_return;
        PaymentTypeEntity chosen = type;
        chosen.initialAmount = *amount;
        bloc_->add(SelectPaymentEvent{chosen});
        co_return;
    }
    bloc_->add(SelectPaymentEvent{type});
}

QCoro::Task<void> MakePaymentPage::onEditDebt(PaymentTypeEntity type) {
    QPointer<MakePaymentPage> self(this);
    if (!hooks_.openNewDebt) co_return;
    const MakePaymentState s = bloc_->state();
    const double current = s.selectedPaymentTypes.amountOf(type.id).value_or(0);
    auto opening = hooks_.openNewDebt(s.totalPrice - s.payAmount + current, current, true);
    const std::optional<double> amount = co_await std::move(opening);
    if (!self || !amount) co_return;
    bloc_->add(UpdatePaymentEvent{type, *amount});
}

void MakePaymentPage::onTapPay() {
    const auto& s = bloc_->state();
    if (s.makePaymentStatus == SubmissionStatus::inProgress || s.makePaymentStatus == SubmissionStatus::success ||
        s.shopEposStatus != SubmissionStatus::success || paying_) {
        return;
    }
    payGuarded();
}

QCoro::Task<void> MakePaymentPage::payGuarded() {
    QPointer<MakePaymentPage> self(this);
    paying_ = true;
    bool sent = false;
    try {
        auto checking = tapPay();
        sent = co_await std::move(checking);
        if (!self) co_return;
        if (!sent && isQuickPay()) close(QString());
    } catch (...) {
        if (!self) co_return;
        if (isQuickPay()) {
            flash(tovix::tr(QStringLiteral("QUICK_CASH_PAY_FAILED")), true);
            close(QString());
        }
    }
    if (self) paying_ = false;
}

QCoro::Task<bool> MakePaymentPage::tapPay() {
    QPointer<MakePaymentPage> self(this);
    if (auto error = bloc_->tovixPayExchangeError()) {
        flash(*error, true);
        co_return false;
    }
    const QString orderId = inputs_.order.orderId.value_or(QString());
    auto reading = bloc_->getPayAmount(orderId);
    const double stored = co_await std::move(reading);
    if (!self) co_return false;
    const double total = inputs_.order.totalPrice ? inputs_.order.totalPrice->toDouble() : 0;
    if (stored != total) {
        flash(Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_AMOUNT_MISMATCH"), {},
                                        {{QStringLiteral("price"), plainNumber(stored)}, {QStringLiteral("total"), plainNumber(total)}}),
              true);
        co_return false;
    }
    auto resolving = bloc_->resolveTovixPayPayment(inputs_.order, inputs_.returnItems, sendEpos_, false);
    const TovixPayPaymentGate gate = co_await std::move(resolving);
    if (!self) co_return false;
    if (auto* collect = std::get_if<TovixPayPaymentNeedsCollection>(&gate)) {
        if (!hooks_.openTovixPayInvoice) co_return false;
        auto opening = hooks_.openTovixPayInvoice(*collect);
        const std::optional<TovixPayResult> result = co_await std::move(opening);
        if (!self || !result || !result->success) co_return false;
        pendingTovixPayOrder_ = collect->orderId;
    } else if (auto* blocked = std::get_if<TovixPayPaymentBlockedByFiscalization>(&gate)) {
        if (hooks_.showFiscalizationWarning) {
            auto showing = hooks_.showFiscalizationWarning(blocked->warning);
            co_await std::move(showing);
        }
        co_return false;
    } else if (auto* rejected = std::get_if<TovixPayPaymentRejected>(&gate)) {
        flash(rejected->message, true);
        co_return false;
    } else if (auto* allowed = std::get_if<TovixPayPaymentAllowed>(&gate)) {
        if (allowed->orderId) pendingTovixPayOrder_ = allowed->orderId;
    }
    DoMakePaymentEvent e;
    e.order = inputs_.order;
    e.withoutCashback = false;
    e.isReturn = refund_;
    e.comment = inputs_.order.comment;
    e.orderType = inputs_.order.orderType.value_or(QString());
    e.sendEpos = bloc_->state().hasCashboxEpos ? sendEpos_ : false;
    e.staffName = inputs_.cashierName;
    e.vatPercent = vatRate_;
    e.chequeId = inputs_.cheque ? inputs_.cheque->id : std::nullopt;
    e.eposInfo = inputs_.eposInfo;
    e.companyInn = inputs_.shop.inn;
    e.returnItems = inputs_.returnItems;
    bloc_->add(std::move(e));
    co_return true;
}

void MakePaymentPage::quickPayment() {
    if (!isQuickPay() || quickStarted_) return;
    quickStarted_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!closed_) onTapPay();
    });
}

void MakePaymentPage::keyPressEvent(QKeyEvent* e) {
    if (e->isAutoRepeat() || isQuickPay()) return QWidget::keyPressEvent(e);
    const auto& s = bloc_->state();
    const int key = e->key();
    if (key == Qt::Key_B) {
        close(QString());
    } else if (key == Qt::Key_L) {
        if (s.payAmount >= s.totalPrice) onTapPay();
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F17) {
        const int n = key - Qt::Key_F1 + 1;
        if (s.paymentTypes.size() > n - 1) onSelectPayment(s.paymentTypes[n - 1]);
    } else {
        return QWidget::keyPressEvent(e);
    }
    e->accept();
}

void MakePaymentPage::mousePressEvent(QMouseEvent* e) {
    if (keyboard_->state().isKeyboardVisible) keyboard_->add(ForceCloseKeyboardEvent{});
    QWidget::mousePressEvent(e);
}

void MakePaymentPage::close(const QString& result) {
    if (closed_) return;
    closed_ = true;
    Q_EMIT finished(result);
}

void MakePaymentPage::flash(const QString& message, bool error, int width) {
    AppFlashBar::show(this, message, error ? FlashBarType::error : FlashBarType::success, width);
}

}  // namespace tovix::payment
