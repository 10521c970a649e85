#include "features/customers_list/presentation/customers_list_filter_panel.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/kit_text.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

CustomersMultiPick::CustomersMultiPick(const QString& label, const QString& hint, QList<Entry> options, QWidget* parent)
    : QWidget(parent), hint_(hint), options_(std::move(options)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(panelLabel(label, this));
    auto* row = new QHBoxLayout;
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("customersMultiPick"));
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_->setMinimumHeight(48);
    button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(button_, &QToolButton::clicked, this, &CustomersMultiPick::openMenu);
    row->addWidget(button_, 1);
    clear_ = crossButton(this);
    clear_->setStyleSheet(QStringLiteral("QToolButton{color:#EB5757;}"));
    connect(clear_, &QToolButton::clicked, this, &CustomersMultiPick::cleared);
    row->addWidget(clear_);
    v->addLayout(row);
    setChosen({});
}

void CustomersMultiPick::setChosen(const QStringList& ids) {
    chosen_ = ids;
    QStringList names;
    for (const auto& id : ids) {
        for (const auto& o : options_) {
            if (o.id == id) names.push_back(o.name);
        }
    }
    button_->setText(names.isEmpty() ? hint_ : names.join(QStringLiteral(", ")));
    clear_->setVisible(!ids.isEmpty());
}

QList<CustomersMultiPick::Entry> CustomersMultiPick::offered(const QString& typed) const {
    QList<Entry> out;
    for (const auto& o : options_) {
        if (chosen_.contains(o.id)) continue;
        if (!typed.isEmpty() && !o.name.contains(typed, Qt::CaseInsensitive)) continue;
        out.push_back(o);
    }
    return out;
}

void CustomersMultiPick::openMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& o : offered()) {
        const QString id = o.id;
        menu->addAction(o.name, this, [this, id] { Q_EMIT picked(id); });
    }
    if (menu->isEmpty()) menu->addAction(tovix::tr(QStringLiteral("CUSTOMERS_LIST_NOT_FOUND")))->setEnabled(false);
    menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
}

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
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#customersFilterPanel{border:1px solid #E0E0E0;border-radius:16px;}"
                                 "#customersFilterLabel{color:#6F6F6F;font-size:14px;}"
                                 "#customersMultiPick{text-align:left;padding:0 12px;border:1px solid #E0E0E0;border-radius:12px;background:white;}"
                                 "QLineEdit,QComboBox{min-height:46px;padding:0 12px;border:1px solid #E0E0E0;border-radius:12px;}"));
    const auto& f = cubit_->state();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(32);

    QList<CustomersMultiPick::Entry> groupEntries;
    QList<CustomersMultiPick::Entry> tagEntries;
    for (const auto& g : groupOptions_) (g.type == CustomerGroupType::tag ? tagEntries : groupEntries).push_back({g.id, g.name});
    groups_ = new CustomersMultiPick(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_GROUP")), tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_GROUP_HINT")),
                                     groupEntries, this);
    tags_ = new CustomersMultiPick(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_TAG")), tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_TAG_HINT")), tagEntries,
                                   this);
    const auto pickGroup = [this](CustomerGroupType type, const QString& id) {
        for (const auto& g : groupOptions_) {
            if (g.id != id || g.type != type) continue;
            auto list = type == CustomerGroupType::tag ? cubit_->state().tags : cubit_->state().groups;
            list.push_back(g);
            type == CustomerGroupType::tag ? cubit_->setTags(list) : cubit_->setGroups(list);
            return;
        }
    };
    connect(groups_, &CustomersMultiPick::picked, this, [pickGroup](const QString& id) { pickGroup(CustomerGroupType::group, id); });
    connect(tags_, &CustomersMultiPick::picked, this, [pickGroup](const QString& id) { pickGroup(CustomerGroupType::tag, id); });
    connect(groups_, &CustomersMultiPick::cleared, this, [this] { cubit_->setGroups({}); });
    connect(tags_, &CustomersMultiPick::cleared, this, [this] { cubit_->setTags({}); });
    grid->addWidget(groups_, 0, 0);
    grid->addWidget(tags_, 0, 1);
    grid->addWidget(dateRange(QStringLiteral("CUSTOMERS_LIST_FILTER_BIRTHDAY"), f.birthday, QDate(QDate::currentDate().year() + 1, 12, 31),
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
    connect(amountFrom_, &QLineEdit::textEdited, this, [this](const QString& t) { cubit_->setPurchaseAmountFrom(amountOf(t)); });
    connect(amountTo_, &QLineEdit::textEdited, this, [this](const QString& t) { cubit_->setPurchaseAmountTo(amountOf(t)); });
    amountRow->addWidget(amountFrom_);
    amountRow->addWidget(amountTo_);
    grid->addWidget(labelled(trArg(QStringLiteral("CUSTOMERS_LIST_FILTER_PURCHASE_AMOUNT"), QStringLiteral("currency"), currency), amounts, this), 1,
                    0);
    grid->addWidget(dateRange(QStringLiteral("CUSTOMERS_LIST_FILTER_LAST_PURCHASE"), f.lastPurchase, QDate::currentDate(),
                              [this](auto r) { cubit_->setLastPurchase(std::move(r)); }, &lastPurchase_),
                    1, 1);

    // No purchase for a period.
    auto* period = new QWidget(this);
    auto* periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    noPurchaseAmount_ = new QLineEdit(f.noPurchase ? QString::number(f.noPurchase->amount) : QString(), period);
    noPurchaseAmount_->setObjectName(QStringLiteral("customersNoPurchaseAmount"));
    noPurchaseAmount_->setPlaceholderText(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_NO_PURCHASE_HINT")));
    noPurchaseAmount_->setValidator(new QIntValidator(0, 9999, noPurchaseAmount_));
    noPurchaseAmount_->setMaxLength(4);
    noPurchaseUnit_ = new QComboBox(period);
    noPurchaseUnit_->setObjectName(QStringLiteral("customersNoPurchaseUnit"));
    noPurchaseUnit_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_UNIT_DAY")), int(NoPurchasePeriodUnit::day));
    noPurchaseUnit_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_UNIT_MONTH")), int(NoPurchasePeriodUnit::month));
    noPurchaseUnit_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_UNIT_YEAR")), int(NoPurchasePeriodUnit::year));
    noPurchaseUnit_->setCurrentIndex(int(f.noPurchase ? f.noPurchase->unit : NoPurchasePeriodUnit::month));
    connect(noPurchaseAmount_, &QLineEdit::textEdited, this, &CustomersListFilterPanel::noPurchaseChanged);
    connect(noPurchaseUnit_, &QComboBox::activated, this, &CustomersListFilterPanel::noPurchaseChanged);
    periodRow->addWidget(noPurchaseAmount_, 1);
    periodRow->addWidget(noPurchaseUnit_, 1);
    grid->addWidget(labelled(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_NO_PURCHASE")), period, this), 1, 2);

    grid->addWidget(dateRange(QStringLiteral("CUSTOMERS_LIST_FILTER_REGISTERED_AT"), f.registration, QDate::currentDate(),
                              [this](auto r) { cubit_->setRegistration(std::move(r)); }, &registration_),
                    2, 0);
    QList<CustomersMultiPick::Entry> shopEntries;
    for (const auto& s : shopOptions_) shopEntries.push_back({s.id.value_or(QString()), s.name.value_or(QString())});
    shops_ = new CustomersMultiPick(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_REGISTRATION_SHOP")),
                                    tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_REGISTRATION_SHOP_HINT")), shopEntries, this);
    connect(shops_, &CustomersMultiPick::picked, this, [this](const QString& id) {
        for (const auto& s : shopOptions_) {
            if (s.id.value_or(QString()) != id) continue;
            auto list = cubit_->state().registrationShops;
            list.push_back(s);
            cubit_->setRegistrationShops(list);
            return;
        }
    });
    connect(shops_, &CustomersMultiPick::cleared, this, [this] { cubit_->setRegistrationShops({}); });
    grid->addWidget(shops_, 2, 1);

    gender_ = new QComboBox(this);
    gender_->setObjectName(QStringLiteral("customersGender"));
    gender_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_GENDER_HINT")), -1);
    gender_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_GENDER_MALE")), int(CustomerGender::male));
    gender_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_GENDER_FEMALE")), int(CustomerGender::female));
    gender_->addItem(tovix::tr(QStringLiteral("CUSTOMERS_LIST_GENDER_NOT_SPECIFIED")), int(CustomerGender::unspecified));
    gender_->setCurrentIndex(f.gender ? int(*f.gender) + 1 : 0);
    connect(gender_, &QComboBox::activated, this, [this](int i) {
        const int v = gender_->itemData(i).toInt();
        cubit_->setGender(v < 0 ? std::nullopt : std::optional<CustomerGender>(CustomerGender(v)));
    });
    grid->addWidget(labelled(tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_GENDER")), gender_, this), 2, 2);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

    auto* buttons = new QHBoxLayout;
    reset_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET_ALL")), QColor(0xF5, 0xF5, 0xF5), QColor(0x22, 0x22, 0x22), this);
    reset_->setObjectName(QStringLiteral("customersFilterReset"));
    reset_->setFixedHeight(48);
    apply_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("customersFilterApply"));
    apply_->setFixedHeight(48);
    connect(reset_, &CustomButton::clicked, this, [this] {
        if (cubit_->canReset()) Q_EMIT resetRequested();
    });
    connect(apply_, &CustomButton::clicked, this, [this] {
        if (cubit_->isChanged()) Q_EMIT applied(cubit_->state());
    });
    buttons->addWidget(reset_);
    buttons->addWidget(apply_);
    grid->addLayout(buttons, 3, 0, 1, 3);

    subscription_ = cubit_->listen([this](const CustomersListFilterEntity&) { render(); });
    render();
}

QWidget* CustomersListFilterPanel::dateRange(const QString& labelKey, std::optional<CustomersDateRangeEntity> value, QDate last,
                                             std::function<void(std::optional<CustomersDateRangeEntity>)> write, DateSelectOverlay** field) {
    DateSelectOverlay::Options o;
    o.label = tovix::tr(labelKey);
    o.hint = tovix::tr(QStringLiteral("CUSTOMERS_LIST_FILTER_PERIOD_HINT"));
    o.mode = DateSelectMode::range;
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
    clear->setVisible(value.has_value());
    connect(overlay, &DateSelectOverlay::rangeSelected, this, [write, clear](QDateTime start, QDateTime end) {
        write(CustomersDateRangeEntity{start, end});
        clear->setVisible(true);
    });
    connect(clear, &QToolButton::clicked, this, [write, clear, overlay] {
        overlay->setRange(std::nullopt, std::nullopt);
        write(std::nullopt);
        clear->setVisible(false);
    });
    return overlay;
}

void CustomersListFilterPanel::noPurchaseChanged() {
    const QString text = noPurchaseAmount_->text().trimmed();
    const auto unit = NoPurchasePeriodUnit(noPurchaseUnit_->currentData().toInt());
    cubit_->setNoPurchase(text.isEmpty() ? std::nullopt : std::optional<int>(text.toInt()), unit);
}

void CustomersListFilterPanel::render() {
    const auto& f = cubit_->state();
    auto idsOf = [](const QList<CustomerGroupEntity>& list) {
        QStringList ids;
        for (const auto& g : list) ids.push_back(g.id);
        return ids;
    };
    groups_->setChosen(idsOf(f.groups));
    tags_->setChosen(idsOf(f.tags));
    QStringList shopIds;
    for (const auto& s : f.registrationShops) shopIds.push_back(s.id.value_or(QString()));
    shops_->setChosen(shopIds);
    apply_->setDisabledLook(!cubit_->isChanged());
    reset_->setDisabledLook(!cubit_->canReset());
}

}  // namespace tovix::customers_list
