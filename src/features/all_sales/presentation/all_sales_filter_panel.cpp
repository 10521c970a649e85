/*
 * Builds the filter panel of the sales history and keeps what is chosen in it apart from the
 * filter in force. The constructor fills each field from the applied filter and wires its signals
 * to a working copy, work_, with the receipt type held separately as a switch position. Each edit
 * of the copy also refreshes the look of the reset button. Only the two buttons call onApply_:
 * apply hands over working(), which joins the copy and the position, and reset hands over an empty
 * filter.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/presentation/all_sales_filter_panel.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

namespace tovix::all_sales {

namespace {

// The suggestion rows shown before the list scrolls, and their height.
constexpr int kListRows = 5;
// Five rows of 56 and 16 to spare make the suggestion lists at most 296 high.
constexpr int kListRowHeight = 56;

}  // namespace

std::optional<double> salesSumBound(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("\\s"));
    QString plain = text;
    plain.remove(spaces);
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

FilterWidget::FilterWidget(QList<PaymentTypeEntity> paymentTypes, QList<UserEntity> users, QList<ShopEntity> shops, FilterModel applied,
                           std::function<void(FilterModel)> onApply, QWidget* parent)
    : QFrame(parent), work_(std::move(applied)), onApply_(std::move(onApply)) {
    setObjectName(QStringLiteral("salesFilter"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#salesFilter { background: white; border-radius: 16px; }"));
    // 0 is all, 1 is epos, 2 is nonEpos; working() turns the position back. From here on the
    // position counts, and work_.transactionType keeps the value that was applied.
    position_ = !work_.transactionType ? 0 : (*work_.transactionType == TransactionType::epos ? 1 : 2);

    QList<Option> shopOptions, paymentOptions, userOptions;
    // An entry without an id or a name still gets its row, with empty text in the missing place.
    for (const auto& s : shops) shopOptions.push_back(Option{s.id.value_or(QString()), s.name.value_or(QString()), std::nullopt});
    for (const auto& p : paymentTypes) paymentOptions.push_back(Option{p.id.value_or(QString()), p.name.value_or(QString()), std::nullopt});
    for (const auto& u : users) userOptions.push_back(Option{u.id.value_or(QString()), u.name.value_or(QString()), std::nullopt});

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    MultiSelectableSearch::Options shopOpts;
    shopOpts.label = tovix::tr(QStringLiteral("FILTER_SHOP"));
    shopOpts.hint = tovix::tr(QStringLiteral("FILTER_SHOP_HINT"));
    shopOpts.options = shopOptions;
    // The field starts with the same choices, in the same order, as the working list. Later picks
    // are added at the end, so the index the field reports on removal points at the same entry in
    // work_.
    shopOpts.selected = work_.selectedShops;
    shops_ = new MultiSelectableSearch(shopOpts, this);
    MultiSelectableSearch::Options payOpts;
    payOpts.label = tovix::tr(QStringLiteral("ALL_SALES_FILTER_PAYMENT_TYPE"));
    payOpts.hint = tovix::tr(QStringLiteral("ALL_SALES_FILTER_PAYMENT_TYPE_HINT"));
    payOpts.options = paymentOptions;
    payOpts.selected = work_.selectedPayments;
    payments_ = new MultiSelectableSearch(payOpts, this);
    // Room for a company's usual payment types (and its shops) without scrolling the list.
    for (auto* field : {shops_, payments_}) field->overlay()->setMaxListHeight(kListRows * kListRowHeight + 16);
    grid->addWidget(shops_, 0, 0);
    grid->addWidget(payments_, 0, 1);
    connect(shops_, &MultiSelectableSearch::selected, this, [this](const Option& o) { work_.selectedShops.push_back(o), refreshReset(); });
    connect(shops_, &MultiSelectableSearch::removed, this, [this](int i) {
        // An index outside the working list is ignored, as removeAt must not be given one.
        if (i >= 0 && i < work_.selectedShops.size()) work_.selectedShops.removeAt(i);
        refreshReset();
    });
    connect(shops_, &MultiSelectableSearch::cleared, this, [this] { work_.selectedShops.clear(), refreshReset(); });
    connect(payments_, &MultiSelectableSearch::selected, this, [this](const Option& o) { work_.selectedPayments.push_back(o), refreshReset(); });
    connect(payments_, &MultiSelectableSearch::removed, this, [this](int i) {
        if (i >= 0 && i < work_.selectedPayments.size()) work_.selectedPayments.removeAt(i);
        refreshReset();
    });
    connect(payments_, &MultiSelectableSearch::cleared, this, [this] { work_.selectedPayments.clear(), refreshReset(); });

    // A negative bound can be typed: the formatter keeps a leading minus.
    const auto sumField = [this](const QString& hintKey, std::optional<double> bound, std::optional<double> FilterModel::*target) {
        // One builder serves both bounds: the member pointer says which of the two fields of
        // FilterModel the typed text goes to.
        auto* field = new CustomTextField(this);
        field->setHint(tovix::tr(hintKey));
        field->setInputFormatters({std::make_shared<SumTextInputFormatter>(true)});
        // The text is set before the signal is connected. The handler calls refreshReset, which
        // uses reset_, and that button is not created until further down.
        field->setText(formatNumber(bound));
        connect(field, &CustomTextField::changed, this, [this, target](const QString& t) { work_.*target = salesSumBound(t), refreshReset(); });
        return field;
    };
    from_ = sumField(QStringLiteral("FILTER_FROM"), work_.sumFrom, &FilterModel::sumFrom);
    to_ = sumField(QStringLiteral("FILTER_TO"), work_.sumTo, &FilterModel::sumTo);
    from_->setObjectName(QStringLiteral("salesSumFrom"));
    to_->setObjectName(QStringLiteral("salesSumTo"));
    grid->addWidget(rangeFields(tovix::tr(QStringLiteral("ALL_SALES_FILTER_RECEIPT_SUM")), from_, to_, this), 1, 0, 1, 2);

    // Seller and cashier are picked from the same list of users. The lambda captures by reference,
    // which holds because it is called only inside this constructor.
    auto userField = [&](const char* label, const char* hint, const std::optional<Option>& chosen) {
        SearchOption::Options o;
        o.label = tovix::tr(QString::fromLatin1(label));
        o.hint = tovix::tr(QString::fromLatin1(hint));
        o.options = userOptions;
        o.option = chosen;
        o.hasClear = true;
        return new SearchOption(o, this);
    };
    seller_ = userField("ALL_SALES_FILTER_SELLER", "ALL_SALES_FILTER_SELLER_HINT", work_.selectedSeller);
    cashier_ = userField("ALL_SALES_FILTER_CASHIER", "ALL_SALES_FILTER_CASHIER_HINT", work_.selectedCashier);
    grid->addWidget(seller_, 2, 0);
    grid->addWidget(cashier_, 2, 1);
    connect(seller_, &SearchOption::selected, this, [this](const Option& o) { work_.selectedSeller = o, refreshReset(); });
    // Clearing empties the optional rather than storing an option with an empty id, so
    // refreshReset sees that nothing is chosen.
    connect(seller_, &SearchOption::cleared, this, [this] { work_.selectedSeller.reset(), refreshReset(); });
    connect(cashier_, &SearchOption::selected, this, [this](const Option& o) { work_.selectedCashier = o, refreshReset(); });
    connect(cashier_, &SearchOption::cleared, this, [this] { work_.selectedCashier.reset(), refreshReset(); });

    QList<QWidget*> labels;
    // The order of the labels gives the switch its positions, so it has to agree with the numbers
    // used for position_.
    for (const QString& text : {tovix::tr(QStringLiteral("ALL_SALES_ALL")), QStringLiteral("E-POS"), tovix::tr(QStringLiteral("ALL_SALES_FILTER_NON_EPOS"))}) {
        auto* l = new QLabel(text);
        l->setAlignment(Qt::AlignCenter);
        labels.push_back(l);
    }
    switch_ = new AppSwitch(labels, position_, this);
    // Across the panel: a third of the left half is too narrow for "without a fiscal receipt"
    // on one line on a smaller screen.
    grid->addWidget(switch_, 3, 0, 1, 2);
    // Only the position is noted; the filter gets its receipt type when working() is asked.
    connect(switch_, &AppSwitch::changed, this, [this](int i) {
        position_ = i;
        switch_->setCurrentIndex(i);
    });

    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET")), QColor(0xF2, 0xF4, 0xF7), QColor(0x21, 0x21, 0x21), this);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    reset_->setFixedHeight(48);
    apply_->setFixedHeight(48);
    grid->addWidget(reset_, 4, 0);
    grid->addWidget(apply_, 4, 1);
    // The disabled look is checked here again, so a click on a greyed button does nothing. Reset
    // does not clear the fields one by one: it applies an empty filter straight away.
    connect(reset_, &CustomButton::clicked, this, [this] {
        if (!reset_->isDisabledLook() && onApply_) onApply_(FilterModel{});
    });
    // The callback may close the panel this handler belongs to, so nothing of the panel is used
    // after the call.
    connect(apply_, &CustomButton::clicked, this, [this] {
        if (onApply_) onApply_(working());
    });
    // Last, because it needs reset_, and so that a panel opened on a filter in force shows the
    // button ready.
    refreshReset();
}

QSize FilterWidget::minimumSizeHint() const { return {QFrame::minimumSizeHint().width(), sizeHint().height()}; }

FilterModel FilterWidget::working() const {
    // A copy, so asking for the filter leaves the working state as it is and may be done at any
    // time. Position 2, for example, gives nonEpos, and position 0 leaves the type unset.
    FilterModel m = work_;
    m.transactionType = position_ == 1 ? std::optional(TransactionType::epos) : position_ == 2 ? std::optional(TransactionType::nonEpos)
                                                                                               : std::nullopt;
    return m;
}

void FilterWidget::refreshReset() {
    // The bounds are asked for being present, not for their value: a bound of 0 is a filter too.
    const bool any = !work_.selectedShops.isEmpty() || !work_.selectedPayments.isEmpty() || work_.sumFrom || work_.sumTo || work_.selectedSeller ||
                     work_.selectedCashier;
    reset_->setDisabledLook(!any);
}

}  // namespace tovix::all_sales
