/*
 * Builds the filter form and keeps its fields in step with a cubit that holds the edited filter.
 * Each field starts from the filter passed in and writes the user's changes to the cubit; each
 * change there calls render(), which updates the look of the two buttons. Nothing reaches the list
 * until a button is pressed: the panel then emits applied() with the whole filter, or
 * resetRequested(). The multi-select fields report a removal by index, so their order and that of
 * the cubit's lists must match.
 */
#include "features/customers_list/presentation/customers_list_filter_panel.h"
#include "core/utils/functions/shop_clock.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::customers_list {

namespace {

QLabel* panelLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("customersFilterLabel"));
    return l;
}

// Stacks a caption over a field. The field becomes a child of the returned box and is deleted with
// it.
QWidget* labelled(const QString& text, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(panelLabel(text, box));
    field->setParent(box);
    v->addWidget(field);
    return box;
}

QToolButton* crossButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("customersFilterClear"));
    b->setIcon(AppIcon(QStringLiteral("close_icon.svg"), 14, 14, QColor(0x9E, 0x9E, 0x9E)).icon());
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// Reads an amount typed with spaces between the digits: "12 500" becomes 12500. Empty text or text
// that is not a number gives no value, which clears that bound of the filter.
std::optional<double> CustomersListFilterPanel::amountOf(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    QString compact = text;
    compact.remove(blanks);
    bool ok = false;
    const double v = compact.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

CustomersListFilterPanel::CustomersListFilterPanel(CustomersListFilterEntity filter, QList<CustomerGroupEntity> groups, QList<ShopEntity> shops,
                                                   QString currency, QWidget* parent)
    : QWidget(parent),
      cubit_(std::make_unique<CustomersListFilterCubit>(std::move(filter))),
      groupOptions_(std::move(groups)),
      shopOptions_(std::move(shops)) {
    setObjectName(QStringLiteral("customersFilterPanel"));
    // A plain QWidget subclass does not paint a border or background from a style sheet without
    // this attribute. The selectors below go by object name, so renaming a widget also takes its
    // style away.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#customersFilterPanel{border:1px solid #E0E0E0;border-radius:16px;}"
                                 "#customersFilterLabel{color:#6F6F6F;font-size:14px;}"
                                 "#customersAmountFrom,#customersAmountTo,#customersNoPurchaseAmount,QComboBox{min-height:46px;padding:0 12px;border:1px solid #E0E0E0;border-radius:12px;}"));
    // A reference into the cubit's state, used only to fill the fields while they are being built.
    // The handlers read the cubit's state anew instead.
    const auto& f = cubit_->state();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(32);

    groups_ = groupField(CustomerGroupType::group);
    tags_ = groupField(CustomerGroupType::tag);
    grid->addWidget(groups_, 0, 0);
    grid->addWidget(tags_, 0, 1);
    // Birthdays may be picked up to the end of next year, so on any day of 2025 the last date is
    // 31 December 2026. The other two date fields end today.
    grid->addWidget(dateRange(
                        QStringLiteral("CUSTOMERS_LIST_FILTER_BIRTHDAY"), f.birthday, QDate(ShopClock::today().year() + 1, 12, 31),
                        [this](auto r) { cubit_->setBirthday(std::move(r)); }, &birthday_),
                    0, 2);

    // Purchase amount.
    auto* amounts = new QWidget(this);
    auto* amountRow = new QHBoxLayout(amounts);
    amountRow->setContentsMargins(0, 0, 0, 0);
    amountFrom_ = new QLineEdit(formatNumber(f.purchaseAmountFrom), amounts);
    amountFrom_->setObjectName(QStringLiteral("customersAmountFrom"));
    amountFrom_->setPlaceholderText(tovix::tr(QStringLiteral("FILTER_FROM")));
    amountTo_ = new QLineEdit(formatNumber(f.purchaseAmountTo), amounts);
    amountTo_->setObjectName(QStringLiteral("customersAmountTo"));
    amountTo_->setPlaceholderText(tovix::tr(QStringLiteral("FILTER_TO")));
    // textEdited fires for the user's typing and not for setText(), so only real edits reach the
    // cubit.
    connect(amountFrom_, &QLineEdit::textEdited, this, [this](const QString& t) { cubit_->setPurchaseAmountFrom(amountOf(t)); });
    connect(amountTo_, &QLineEdit::textEdited, this, [this](const QString& t) { cubit_->setPurchaseAmountTo(amountOf(t)); });
    amountRow->addWidget(amountFrom_);
    amountRow->addWidget(amountTo_);
    grid->addWidget(labelled(trArg(QStringLiteral("CUSTOMERS_LIST_FILTER_PURCHASE_AMOUNT"), QStringLiteral("currency"), currency), amounts, this), 1,
                    0);
    grid->addWidget(dateRange(
                        QStringLiteral("CUSTOMERS_LIST_FILTER_LAST_PURCHASE"), f.lastPurchase, ShopClock::today(),
                        [this](auto r) { cubit_->setLastPurchase(std::move(r)); }, &lastPurchase_),
                    1, 1);

    // No purchase for a period.
    auto* period = new QWidget(this);
    auto* periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    // Without a stored period the amount is left empty and the unit stands at month.
    noPurchaseAmount_ = new QLineEdit(f.noPurchase ? QString::number(f.noPurchase->amount) : QString(), period);
    noPurchaseAmount_->setObjectName(QStringLiteral("customersNoPurchaseAmount"));
    noPurchaseAmount_->setPlaceholderText(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_NO_PURCHASE_HINT")));
    // Zero can be typed; the cubit takes it as no period.
    noPurchaseAmount_->setValidator(new QIntValidator(0, 9999, noPurchaseAmount_));
    noPurchaseAmount_->setMaxLength(4);
    noPurchaseUnit_ = new QComboBox(period);
    noPurchaseUnit_->setObjectName(QStringLiteral("customersNoPurchaseUnit"));
    noPurchaseUnit_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_UNIT_DAY")), int(NoPurchasePeriodUnit::day));
    noPurchaseUnit_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_UNIT_MONTH")), int(NoPurchasePeriodUnit::month));
    noPurchaseUnit_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_UNIT_YEAR")), int(NoPurchasePeriodUnit::year));
    // The enum's number is used as the row index, so the items above must stay in the order of the
    // enum's values.
    noPurchaseUnit_->setCurrentIndex(int(f.noPurchase ? f.noPurchase->unit : NoPurchasePeriodUnit::month));
    connect(noPurchaseAmount_, &QLineEdit::textEdited, this, &CustomersListFilterPanel::noPurchaseChanged);
    // activated fires only when the user picks an item, so choosing the starting row in code
    // writes nothing. Amount and unit share one handler because the filter stores them as one
    // value.
    connect(noPurchaseUnit_, &QComboBox::activated, this, &CustomersListFilterPanel::noPurchaseChanged);
    periodRow->addWidget(noPurchaseAmount_, 1);
    periodRow->addWidget(noPurchaseUnit_, 1);
    grid->addWidget(labelled(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_NO_PURCHASE")), period, this), 1, 2);

    grid->addWidget(dateRange(
                        QStringLiteral("CUSTOMERS_LIST_FILTER_REGISTERED_AT"), f.registration, ShopClock::today(),
                        [this](auto r) { cubit_->setRegistration(std::move(r)); }, &registration_),
                    2, 0);
    QList<Option> shopEntries;
    QList<Option> chosenShops;
    for (const auto& shop : shopOptions_) shopEntries.push_back(Option{shop.id.value_or(QString()), shop.name.value_or(QString()), std::nullopt});
    // The chosen shops come from the filter, not from the offered list, so a shop that is no
    // longer offered still shows as selected.
    for (const auto& shop : f.registrationShops) chosenShops.push_back(Option{shop.id.value_or(QString()), shop.name.value_or(QString()), std::nullopt});
    MultiSelectableSearch::Options shopField;
    shopField.label = tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_REGISTRATION_SHOP"));
    shopField.hint = tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_REGISTRATION_SHOP_HINT"));
    shopField.options = shopEntries;
    shopField.selected = chosenShops;
    shops_ = new MultiSelectableSearch(shopField, this);
    shops_->setObjectName(QStringLiteral("customersShopsField"));
    // The field knows only key and name, so the full shop is looked up by its id. An unknown key
    // changes nothing.
    connect(shops_, &MultiSelectableSearch::selected, this, [this](const Option& o) {
        for (const auto& shop : shopOptions_) {
            if (shop.id.value_or(QString()) != o.key.value_or(QString())) continue;
            auto list = cubit_->state().registrationShops;
            // Added at the end, which must match where the field shows the new entry, as removals
            // come back as a position.
            list.push_back(shop);
            cubit_->setRegistrationShops(list);
            return;
        }
    });
    connect(shops_, &MultiSelectableSearch::removed, this, [this](int index) {
        auto list = cubit_->state().registrationShops;
        // An index outside the list removes nothing.
        if (index >= 0 && index < list.size()) list.removeAt(index);
        cubit_->setRegistrationShops(list);
    });
    connect(shops_, &MultiSelectableSearch::cleared, this, [this] { cubit_->setRegistrationShops({}); });
    grid->addWidget(shops_, 2, 1);

    // Keyed by the value's name, as the stored filter names it.
    const QList<std::pair<CustomerGender, const char*>> genders{{CustomerGender::male, "CUSTOMERS_LIST_GENDER_MALE"},
                                                                {CustomerGender::female, "CUSTOMERS_LIST_GENDER_FEMALE"},
                                                                {CustomerGender::unspecified, "CUSTOMERS_LIST_GENDER_NOT_SPECIFIED"}};
    SearchOption::Options genderField;
    genderField.label = tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_GENDER"));
    genderField.hint = tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_GENDER_HINT"));
    genderField.hasClear = true;
    // The option key is the enum's number as text, which the selected handler below turns back
    // into the enum. A filter without a gender matches none of the values, so the field starts
    // with its hint.
    for (const auto& [value, key] : genders) {
        const Option o{QString::number(int(value)), tovix::tr(QString::fromLatin1(key)), std::nullopt};
        genderField.options.push_back(o);
        if (f.gender == value) genderField.option = o;
    }
    gender_ = new SearchOption(genderField, this);
    gender_->setObjectName(QStringLiteral("customersGender"));
    connect(gender_, &SearchOption::selected, this, [this](const Option& o) { cubit_->setGender(CustomerGender(o.key.value_or(QString()).toInt())); });
    connect(gender_, &SearchOption::cleared, this, [this] { cubit_->setGender(std::nullopt); });
    grid->addWidget(gender_, 2, 2);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

    auto* buttons = new QHBoxLayout;
    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET_ALL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x22, 0x22, 0x22), this);
    reset_->setObjectName(QStringLiteral("customersFilterReset"));
    reset_->setFixedHeight(48);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("customersFilterApply"));
    apply_->setFixedHeight(48);
    // The handler checks canReset() itself, so a click with nothing to reset does nothing, however
    // the button looks. The cubit is not cleared here; the owner of the panel has to act on the
    // signal.
    connect(reset_, &CustomButton::clicked, this, [this] {
        if (cubit_->canReset()) Q_EMIT resetRequested();
    });
    connect(apply_, &CustomButton::clicked, this, [this] {
        // The emitted filter still carries the search text the panel was opened with.
        if (cubit_->isChanged()) Q_EMIT applied(cubit_->state());
    });
    buttons->addWidget(reset_);
    buttons->addWidget(apply_);
    grid->addLayout(buttons, 3, 0, 1, 3);

    // Subscribed last, because render() uses both buttons and they must exist by then. The direct
    // call gives them their first look before any change.
    subscription_ = cubit_->listen([this](const CustomersListFilterEntity&) { render(); });
    render();
}

// Builds the field for groups or for tags, which differ only in labels, offered entries and the
// cubit list they write to. The field is owned by the panel.
MultiSelectableSearch* CustomersListFilterPanel::groupField(CustomerGroupType type) {
    const bool tag = type == CustomerGroupType::tag;
    MultiSelectableSearch::Options o;
    o.label = tovix::tr(QString::fromLatin1(tag ? "CUSTOMERS_LIST_FILTER_TAG" : "CUSTOMERS_LIST_FILTER_GROUP"));
    o.hint = tovix::tr(QString::fromLatin1(tag ? "CUSTOMERS_LIST_FILTER_TAG_HINT" : "CUSTOMERS_LIST_FILTER_GROUP_HINT"));
    // Each field offers only its own kind: the groups field never lists tags.
    for (const auto& g : groupOptions_) {
        if (g.type == type) o.options.push_back(Option{g.id, g.name, std::nullopt});
    }
    for (const auto& g : tag ? cubit_->state().tags : cubit_->state().groups) o.selected.push_back(Option{g.id, g.name, std::nullopt});
    auto* field = new MultiSelectableSearch(o, this);
    field->setObjectName(QString::fromLatin1(tag ? "customersTagsField" : "customersGroupsField"));
    // Picks the setter that matches the field. The handlers take this lambda by copy, since it is
    // gone once the function returns.
    const auto write = [this, tag](QList<CustomerGroupEntity> list) { tag ? cubit_->setTags(std::move(list)) : cubit_->setGroups(std::move(list)); };
    connect(field, &MultiSelectableSearch::selected, this, [this, type, tag, write](const Option& picked) {
        for (const auto& g : groupOptions_) {
            // Id and type must both match, so a tag and a group with the same id are not mixed up.
            if (g.id != picked.key.value_or(QString()) || g.type != type) continue;
            auto list = tag ? cubit_->state().tags : cubit_->state().groups;
            list.push_back(g);
            write(list);
            return;
        }
    });
    connect(field, &MultiSelectableSearch::removed, this, [this, tag, write](int index) {
        // A copy is changed and written back through the setter, because only an emitted state
        // makes the buttons update.
        auto list = tag ? cubit_->state().tags : cubit_->state().groups;
        if (index >= 0 && index < list.size()) list.removeAt(index);
        write(list);
    });
    connect(field, &MultiSelectableSearch::cleared, this, [write] { write({}); });
    return field;
}

// Builds a period field with a cross that clears it. `last` is the latest date on offer, `write`
// receives the picked period or nothing, and `field` must point to a valid pointer, since the new
// overlay is stored there without a check.
QWidget* CustomersListFilterPanel::dateRange(const QString& labelKey, std::optional<CustomersDateRangeEntity> value, QDate last,
                                             std::function<void(std::optional<CustomersDateRangeEntity>)> write, DateSelectOverlay** field) {
    DateSelectOverlay::Options o;
    o.label = tovix::tr(labelKey);
    o.hint = tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_PERIOD_HINT"));
    o.mode = DateSelectMode::range;
    // The earliest date depends on the label key: 1900 for birthdays, 2010 for purchases and
    // registrations. A renamed birthday key has to be changed here as well.
    o.minDate = labelKey == QStringLiteral("CUSTOMERS_LIST_FILTER_BIRTHDAY") ? QDate(1900, 1, 1) : QDate(2010, 1, 1);
    o.maxDate = last;
    auto* clear = crossButton(nullptr);
    o.suffix = clear;
    if (value) {
        o.start = value->start;
        o.end = value->end;
    }
    auto* overlay = new DateSelectOverlay(o, this);
    *field = overlay;
    // The cross is shown only while there is a period to clear; the two handlers below keep it
    // that way.
    clear->setVisible(value.has_value());
    connect(overlay, &DateSelectOverlay::rangeSelected, this, [write, clear](QDateTime start, QDateTime end) {
        write(CustomersDateRangeEntity{start, end});
        clear->setVisible(true);
    });
    connect(clear, &QToolButton::clicked, this, [write, clear, overlay] {
        // The field and the cubit are separate, so both have to be emptied: without this the old
        // dates would stay on screen, without the next line they would stay in the filter.
        overlay->setRange(std::nullopt, std::nullopt);
        write(std::nullopt);
        clear->setVisible(false);
    });
    return overlay;
}

// Reads both widgets whichever one changed: "3" with month selected writes a period of 3 months.
// With an empty amount, changing the unit leaves the filter without a period.
void CustomersListFilterPanel::noPurchaseChanged() {
    const QString text = noPurchaseAmount_->text().trimmed();
    const auto unit = NoPurchasePeriodUnit(noPurchaseUnit_->currentData().toInt());
    cubit_->setNoPurchase(text.isEmpty() ? std::nullopt : std::optional<int>(text.toInt()), unit);
}

// Runs after each change of the cubit, so setting a field back to its first value greys the apply
// button again.
void CustomersListFilterPanel::render() {
    apply_->setDisabledLook(!cubit_->isChanged());
    reset_->setDisabledLook(!cubit_->canReset());
}

}  // namespace tovix::customers_list
