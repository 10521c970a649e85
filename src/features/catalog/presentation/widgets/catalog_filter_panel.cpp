/*
 * Turns the panel's controls into events for the CatalogFilterBloc it creates, and that bloc's
 * states back into the look of its buttons and switch. The constructor lays out selectors, price
 * ranges, the free-price switch and the two buttons, filled from the filter in force. The edited
 * filter lives in the bloc: a handler reads the current one from its state, builds the complete
 * new value for one criterion and sends it. States return through a subscription to render(), so
 * that subscription has to end before the bloc is closed and the widgets go.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/catalog_filter_panel.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix::catalog {

namespace {

// The key identifies the entry, such as a shop's id, and is what syncStatusesOf() reads back; the
// name is the text for the user. The third member stays empty.
Option filterOption(const QString& key, const QString& name) { return Option{key, name, std::nullopt}; }

// The order and the keys both carry meaning. syncOptionsOf() picks from this list by the
// enumerator's integer value, and syncStatusesOf() turns a key back into an enumerator by its
// name. Moving an entry would put another label on a stored status; renaming a key would lose the
// choice on its way into the filter.
QList<Option> syncOptions() {
    return {filterOption(QStringLiteral("synced"), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_SYNCED"))),
            filterOption(QStringLiteral("notSynced"), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_NOT_SYNCED"))),
            filterOption(QStringLiteral("syncError"), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_ERROR")))};
}

// Uses the enumerator's value as an index: a status of value 1 gives the second option,
// "notSynced". QList::at() needs an index inside the list, so a new enumerator needs its option in
// syncOptions() as well. The order of the statuses is kept, which removal by index relies on.
QList<Option> syncOptionsOf(const QList<CatalogSyncStatus>& statuses) {
    const QList<Option> all = syncOptions();
    QList<Option> out;
    for (CatalogSyncStatus s : statuses) out << all.at(int(s));
    return out;
}

// The way back from options to statuses. An option whose key is absent or names no enumerator is
// left out, and the rest keep their order.
QList<CatalogSyncStatus> syncStatusesOf(const QList<Option>& options) {
    QList<CatalogSyncStatus> out;
    for (const auto& o : options) {
        if (auto s = enumFromName<CatalogSyncStatus>(o.key.value_or(QString()).toStdString())) out << *s;
    }
    return out;
}

// A selector that sends the whole new list on every choice, removal or clearing.
MultiSelectableSearch* selector(const QString& labelKey, QList<Option> options, QList<Option> selected, QWidget* parent,
                                std::function<QList<Option>()> current, std::function<void(QList<Option>)> send) {
    MultiSelectableSearch::Options o;
    o.label = tovix::tr(labelKey);
    o.hint = tovix::tr(labelKey);
    o.options = std::move(options);
    o.selected = std::move(selected);
    auto* field = new MultiSelectableSearch(o, parent);
    // The list is fetched through `current` at the moment of the signal, not when the field is
    // built, so each choice adds to the last: with A stored, choosing B sends {A, B}. The field is
    // also the connection's context, which ends the connection along with it.
    QObject::connect(field, &MultiSelectableSearch::selected, field, [current, send](const Option& option) {
        QList<Option> list = current();
        list << option;
        send(list);
    });
    // The index is a position in the list that `current` returns, so that list has to keep the
    // order the field shows. An index outside it removes nothing, and the unchanged list is sent.
    QObject::connect(field, &MultiSelectableSearch::removed, field, [current, send](int index) {
        QList<Option> list = current();
        if (index >= 0 && index < list.size()) list.removeAt(index);
        send(list);
    });
    // Clearing needs no look at the current list: an empty one replaces it.
    QObject::connect(field, &MultiSelectableSearch::cleared, field, [send] { send({}); });
    return field;
}

// Grouped by three as typed, a leading minus allowed.
CustomTextField* priceField(const QString& hintKey, std::optional<double> value, QWidget* parent) {
    auto* field = new CustomTextField(parent);
    field->setHint(tovix::tr(hintKey));
    field->setInputFormatters({std::make_shared<SumTextInputFormatter>(true)});
    // The opening value goes in before rangeRow() connects the field's signal, so filling the
    // field can't count as an edit by the user.
    field->setText(formatNumber(value));
    return field;
}

// Text that can't be read as a number becomes nullopt, not 0, and withMin() or withMax() then gets
// that as the bound.
std::optional<double> priceOfText(const QString& text) {
    const auto n = toNumNull(text);
    if (!n) return std::nullopt;
    return n->toDouble();
}

}  // namespace

CatalogFilterPanel::CatalogFilterPanel(const CatalogState& state, CatalogFilterBloc::ApplyCallback onApply, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("catalogFilterPanel"));
    // The bloc is a child of the panel, so it still exists while the destructor's body runs and is
    // deleted afterwards with the other children.
    bloc_ = new CatalogFilterBloc(state.filter, std::move(onApply), this);
    const CatalogSearchFilter& f = state.filter;
    // The event handlers copy this pointer and ask the bloc for its state each time. `f` refers to
    // the caller's state and is used just while the constructor runs; no handler keeps it.
    CatalogFilterBloc* bloc = bloc_;
    const auto filterNow = [bloc] { return bloc->state().filter; };

    QList<Option> shopOptions;
    // A shop's id and name may be absent and become empty strings here; the lists below pass their
    // fields on as they are.
    for (const auto& s : state.shops) shopOptions << filterOption(s.id.value_or(QString()), s.name.value_or(QString()));
    QList<Option> brandOptions, categoryOptions, supplierOptions, skuOptions, unitOptions;
    for (const auto& b : state.brands) brandOptions << filterOption(b.id, b.name);
    for (const auto& c : state.categories) categoryOptions << filterOption(c.id, c.name);
    for (const auto& s : state.suppliers) supplierOptions << filterOption(s.id, s.name);
    for (const auto& s : state.skus) skuOptions << filterOption(s.fieldValue, s.fieldValueName);
    for (const auto& u : state.measurmentUnits) unitOptions << filterOption(u.id, u.shortName);

    // A white box, on which the kit's grey fields and switch stand out from the page.
    setAttribute(Qt::WA_StyledBackground, true);
    // The id selector matches the object name set above and keeps the rule off the child widgets.
    // The styled-background attribute is what makes a QWidget subclass paint a background from a
    // style sheet.
    setStyleSheet(QStringLiteral("#catalogFilterPanel { background: white; border-radius: 16px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Three columns: selectors in rows 0 and 1, price ranges in row 2, then the free price, the
    // sync statuses and the buttons in row 3.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // Each selector starts from the opening filter's choice and afterwards reads its own list from
    // the bloc, so its handlers work on the same list that its event replaces.
    shops_ = selector(
        QStringLiteral("FILTER_SHOPS"), shopOptions, f.shopIds, this, [filterNow] { return filterNow().shopIds; },
        [bloc](QList<Option> l) { bloc->add(UpdateShopsEvent{l}); });
    categories_ = selector(
        QStringLiteral("CATEGORY"), categoryOptions, f.categories, this, [filterNow] { return filterNow().categories; },
        [bloc](QList<Option> l) { bloc->add(UpdateCategoriesEvent{l}); });
    skus_ = selector(
        QStringLiteral("ARTICULE"), skuOptions, f.skus, this, [filterNow] { return filterNow().skus; },
        [bloc](QList<Option> l) { bloc->add(UpdateSkusEvent{l}); });
    brands_ = selector(
        QStringLiteral("BRAND"), brandOptions, f.brands, this, [filterNow] { return filterNow().brands; },
        [bloc](QList<Option> l) { bloc->add(UpdateBrandsEvent{l}); });
    suppliers_ = selector(
        QStringLiteral("SUPPLIERS"), supplierOptions, f.suppliers, this, [filterNow] { return filterNow().suppliers; },
        [bloc](QList<Option> l) { bloc->add(UpdateSuppliersEvent{l}); });
    units_ = selector(
        QStringLiteral("MEASUREMENT_UNIT"), unitOptions, f.mesurmentUnitIds, this,
        [filterNow] { return filterNow().mesurmentUnitIds; }, [bloc](QList<Option> l) { bloc->add(UpdateMeasurmentUnitEvent{l}); });
    // The filter holds enumerators while the selector works with options, so this one converts
    // both ways. With "synced" and "syncError" stored, removing index 0 leaves the "syncError"
    // option, which is sent as that one status.
    sync_ = selector(
        QStringLiteral("FILTER_SYNC_STATUS"), syncOptions(), syncOptionsOf(f.syncStatuses), this,
        [filterNow] { return syncOptionsOf(filterNow().syncStatuses); },
        [bloc](QList<Option> l) { bloc->add(UpdateSyncStatusesEvent{syncStatusesOf(l)}); });
    grid->addWidget(shops_, 0, 0);
    grid->addWidget(categories_, 0, 1);
    grid->addWidget(skus_, 0, 2);
    grid->addWidget(brands_, 1, 0);
    grid->addWidget(suppliers_, 1, 1);
    grid->addWidget(units_, 1, 2);

    // Price ranges: a text that is no number, or 0, removes its bound.
    const auto rangeRow = [&](const QString& titleKey, const std::optional<PriceFilter>& range, CustomTextField*& from, CustomTextField*& to,
                              int column, std::function<std::optional<PriceFilter>(const CatalogSearchFilter&)> get,
                              std::function<void(PriceFilter)> send) {
        // `from` and `to` are references to the panel's members, so creating the fields here also
        // fills supplyFrom_, supplyTo_ and the others.
        from = priceField(QStringLiteral("FILTER_FROM"), range ? range->minPrice : std::nullopt, this);
        to = priceField(QStringLiteral("FILTER_TO"), range ? range->maxPrice : std::nullopt, this);
        // The new bound is put into the range as it stands in the bloc, so the other bound
        // survives: with 100 to 500 stored, typing 200 here sends 200 to 500. Without a stored
        // range the edit starts from an empty one. `get` and `send` are copied because the handler
        // outlives this call.
        connect(from, &CustomTextField::changed, this, [bloc, get, send](const QString& text) {
            send(get(bloc->state().filter).value_or(PriceFilter{}).withMin(priceOfText(text)));
        });
        connect(to, &CustomTextField::changed, this, [bloc, get, send](const QString& text) {
            send(get(bloc->state().filter).value_or(PriceFilter{}).withMax(priceOfText(text)));
        });
        grid->addWidget(rangeFields(tovix::tr(titleKey), from, to, this), 2, column);
    };
    rangeRow(
        QStringLiteral("SUPPLY_PRICE"), f.supplyPriceFilter, supplyFrom_, supplyTo_, 0,
        [](const CatalogSearchFilter& x) { return x.supplyPriceFilter; }, [bloc](PriceFilter p) { bloc->add(UpdateSupplyPriceEvent{p}); });
    rangeRow(
        QStringLiteral("RETAIL_PRICE"), f.retailPriceFilter, retailFrom_, retailTo_, 1,
        [](const CatalogSearchFilter& x) { return x.retailPriceFilter; }, [bloc](PriceFilter p) { bloc->add(UpdateRetailPriceEvent{p}); });
    rangeRow(
        QStringLiteral("WHOLESALE_PRICE"), f.wholesalePriceFilter, wholesaleFrom_, wholesaleTo_, 2,
        [](const CatalogSearchFilter& x) { return x.wholesalePriceFilter; },
        [bloc](PriceFilter p) { bloc->add(UpdateWholesalePriceEvent{p}); });

    // The free-price switch under its heading, with the reset beside the heading.
    auto* freeBox = new QWidget(this);
    auto* freeColumn = new QVBoxLayout(freeBox);
    freeColumn->setContentsMargins(0, 0, 0, 0);
    freeColumn->setSpacing(16);
    auto* freeHead = new QHBoxLayout;
    freeHead->addWidget(fieldTitle(tovix::tr(QStringLiteral("FILTER_FREE_PRICE")), freeBox));
    freeHead->addStretch(1);
    freeReset_ = new AppTextButton(tovix::tr(QStringLiteral("FILTER_RESET")), QColor(0x1F, 0x78, 0xFF), freeBox);
    freeReset_->setObjectName(QStringLiteral("catalogFreePriceReset"));
    freeHead->addWidget(freeReset_);
    freeColumn->addLayout(freeHead);
    QList<QWidget*> freeOptions;
    // The order fixes the switch's indexes: 0 is on, 1 is off. The handler below and render() both
    // count on it.
    for (const QString& key : {QStringLiteral("FILTER_ON"), QStringLiteral("FILTER_OFF")}) {
        auto* label = new QLabel(tovix::tr(key));
        label->setAlignment(Qt::AlignCenter);
        freeOptions << label;
    }
    freeSwitch_ = new AppSwitch(freeOptions, 0, freeBox);
    freeSwitch_->setObjectName(QStringLiteral("catalogFreePriceSwitch"));
    freeColumn->addWidget(freeSwitch_);
    connect(freeSwitch_, &AppSwitch::changed, this,
            [bloc](int index) { bloc->add(UpdateFreePriceToggle{index == 1 ? ShowFreePrice::off : ShowFreePrice::on}); });
    // `all` has no position on the switch; this button is the way back to it, and render() then
    // shows the switch with nothing selected.
    connect(freeReset_, &QAbstractButton::clicked, this, [bloc] { bloc->add(UpdateFreePriceToggle{ShowFreePrice::all}); });
    grid->addWidget(freeBox, 3, 0);
    grid->addWidget(sync_, 3, 1);
    layout->addLayout(grid);

    // The buttons in the last row's free cell, at its foot.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    resetAll_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_RESET_ALL")), QColor(0xF2, 0xF4, 0xF7), QColor(0x21, 0x21, 0x21), this);
    resetAll_->setObjectName(QStringLiteral("catalogFilterResetAll"));
    apply_ = new CustomButton(tovix::tr(QStringLiteral("FILTER_APPLY")), QColor(0x1F, 0x78, 0xFF), Qt::white, this);
    apply_->setObjectName(QStringLiteral("catalogFilterApply"));
    // Equal stretch gives both buttons the same share of the cell.
    for (CustomButton* b : {resetAll_, apply_}) {
        b->setFixedHeight(48);
        buttons->addWidget(b, 1);
    }
    grid->addLayout(buttons, 3, 2, Qt::AlignBottom);
    // A grey button does nothing.
    connect(resetAll_, &QAbstractButton::clicked, this, [this, bloc] {
        // render() greys the buttons through setDisabledLook() and doesn't call setEnabled(), so
        // the handler tests the look itself before sending anything.
        if (!resetAll_->isDisabledLook()) bloc->add(ResetFiltersEvent{});
    });
    connect(apply_, &QAbstractButton::clicked, this, [this, bloc] {
        if (!apply_->isDisabledLook()) bloc->add(ApplyFiltersEvent{});
    });

    // This comes last because render() uses the buttons and the switch. The direct call draws the
    // opening state without waiting for a change.
    subscription_ = bloc_->listen([this](const CatalogFilterState& s) { render(s); });
    render(bloc_->state());
}

QLineEdit* CatalogFilterPanel::retailFrom() const { return retailFrom_->input(); }
QLineEdit* CatalogFilterPanel::retailTo() const { return retailTo_->input(); }

// The subscription's callback holds a raw `this`, so it is dropped first; nothing that happens
// while the bloc closes can then reach render(). The widgets are still alive here, as QObject
// deletes children after this body.
CatalogFilterPanel::~CatalogFilterPanel() {
    subscription_ = Subscription();
    bloc_->close();
}

void CatalogFilterPanel::render(const CatalogFilterState& state) {
    // The two tests are independent: Reset All looks at whether the filter is empty, Apply at
    // whether it counts as updated.
    const std::pair<CustomButton*, bool> buttons[] = {{resetAll_, !state.isFilterEmpty()}, {apply_, state.isFilterUpdated()}};
    for (const auto& [button, enabled] : buttons) {
        // Grey with the keys, the pressed button would pass them down the window's chain, to the
        // side menu's switches.
        if (!enabled && keysHome_) keysHome_(button);
        // The hook above runs before the look changes, and on every render that finds the button
        // disabled, not just on the change to grey. It therefore has to cope with repeated calls
        // and with a button that doesn't hold the keys. During the constructor's own render no
        // hook is set yet.
        button->setDisabledLook(!enabled);
    }
    // For `all` the index falls to 0, the same as for `on`; the line below is what tells the two
    // apart, so both calls are needed.
    freeSwitch_->setCurrentIndex(state.filter.showFreePrice == ShowFreePrice::off ? 1 : 0);
    freeSwitch_->setNoSelection(state.filter.showFreePrice == ShowFreePrice::all);
}

}  // namespace tovix::catalog
