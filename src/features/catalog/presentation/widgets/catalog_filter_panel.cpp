#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/catalog_filter_panel.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovix::catalog {

namespace {

Option filterOption(const QString& key, const QString& name) { return Option{key, name, std::nullopt}; }

QList<Option> syncOptions() {
    return {filterOption(QStringLiteral("synced"), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_SYNCED"))),
            filterOption(QStringLiteral("notSynced"), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_NOT_SYNCED"))),
            filterOption(QStringLiteral("syncError"), tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_ERROR")))};
}

QList<Option> syncOptionsOf(const QList<CatalogSyncStatus>& statuses) {
    const QList<Option> all = syncOptions();
    QList<Option> out;
    for (CatalogSyncStatus s : statuses) out << all.at(int(s));
    return out;
}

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
    QObject::connect(field, &MultiSelectableSearch::selected, field, [current, send](const Option& option) {
        QList<Option> list = current();
        list << option;
        send(list);
    });
    QObject::connect(field, &MultiSelectableSearch::removed, field, [current, send](int index) {
        QList<Option> list = current();
        if (index >= 0 && index < list.size()) list.removeAt(index);
        send(list);
    });
    QObject::connect(field, &MultiSelectableSearch::cleared, field, [send] { send({}); });
    return field;
}

QLineEdit* priceField(const QString& hintKey, std::optional<double> value, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("catalogPriceField"));
    field->setPlaceholderText(tovix::tr(hintKey));
    if (value) field->setText(formatNumber(*value));
    return field;
}

std::optional<double> priceOfText(const QString& text) {
    const auto n = toNumNull(text);
    if (!n) return std::nullopt;
    return n->toDouble();
}

}  // namespace

CatalogFilterPanel::CatalogFilterPanel(const CatalogState& state, CatalogFilterBloc::ApplyCallback onApply, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("catalogFilterPanel"));
    bloc_ = new CatalogFilterBloc(state.filter, std::move(onApply), this);
    const CatalogSearchFilter& f = state.filter;
    CatalogFilterBloc* bloc = bloc_;
    const auto filterNow = [bloc] { return bloc->state().filter; };

    QList<Option> shopOptions;
    for (const auto& s : state.shops) shopOptions << filterOption(s.id.value_or(QString()), s.name.value_or(QString()));
    QList<Option> brandOptions, categoryOptions, supplierOptions, skuOptions, unitOptions;
    for (const auto& b : state.brands) brandOptions << filterOption(b.id, b.name);
    for (const auto& c : state.categories) categoryOptions << filterOption(c.id, c.name);
    for (const auto& s : state.suppliers) supplierOptions << filterOption(s.id, s.name);
    for (const auto& s : state.skus) skuOptions << filterOption(s.fieldValue, s.fieldValueName);
    for (const auto& u : state.measurmentUnits) unitOptions << filterOption(u.id, u.shortName);

    // Compact enough to show whole above the table of a 768-pixel-high screen.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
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
    const auto rangeRow = [&](const QString& titleKey, const std::optional<PriceFilter>& range, QLineEdit*& from, QLineEdit*& to, int column,
                              std::function<std::optional<PriceFilter>(const CatalogSearchFilter&)> get,
                              std::function<void(PriceFilter)> send) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(tovix::tr(titleKey), box));
        from = priceField(QStringLiteral("FILTER_FROM"), range ? range->minPrice : std::nullopt, box);
        to = priceField(QStringLiteral("FILTER_TO"), range ? range->maxPrice : std::nullopt, box);
        row->addWidget(from);
        row->addWidget(to);
        connect(from, &QLineEdit::textEdited, this, [bloc, get, send](const QString& text) {
            send(get(bloc->state().filter).value_or(PriceFilter{}).withMin(priceOfText(text)));
        });
        connect(to, &QLineEdit::textEdited, this, [bloc, get, send](const QString& text) {
            send(get(bloc->state().filter).value_or(PriceFilter{}).withMax(priceOfText(text)));
        });
        grid->addWidget(box, 2, column);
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

    auto* freeBox = new QWidget(this);
    auto* freeRow = new QHBoxLayout(freeBox);
    freeRow->setContentsMargins(0, 0, 0, 0);
    freeRow->addWidget(new QLabel(tovix::tr(QStringLiteral("FILTER_FREE_PRICE")), freeBox));
    freeOn_ = new QPushButton(tovix::tr(QStringLiteral("FILTER_ON")), freeBox);
    freeOff_ = new QPushButton(tovix::tr(QStringLiteral("FILTER_OFF")), freeBox);
    freeReset_ = new QPushButton(tovix::tr(QStringLiteral("FILTER_RESET")), freeBox);
    for (QPushButton* b : {freeOn_, freeOff_}) b->setCheckable(true);
    for (QPushButton* b : {freeOn_, freeOff_, freeReset_}) b->setObjectName(QStringLiteral("catalogFreePrice"));
    freeRow->addWidget(freeOn_);
    freeRow->addWidget(freeOff_);
    freeRow->addWidget(freeReset_);
    connect(freeOn_, &QPushButton::clicked, this, [bloc] { bloc->add(UpdateFreePriceToggle{ShowFreePrice::on}); });
    connect(freeOff_, &QPushButton::clicked, this, [bloc] { bloc->add(UpdateFreePriceToggle{ShowFreePrice::off}); });
    connect(freeReset_, &QPushButton::clicked, this, [bloc] { bloc->add(UpdateFreePriceToggle{ShowFreePrice::all}); });
    grid->addWidget(freeBox, 3, 0);
    grid->addWidget(sync_, 3, 1);
    layout->addLayout(grid);

    // The buttons in the last row's free cell, at its foot.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    resetAll_ = new QPushButton(tovix::tr(QStringLiteral("FILTER_RESET_ALL")), this);
    resetAll_->setObjectName(QStringLiteral("catalogFilterResetAll"));
    apply_ = new QPushButton(tovix::tr(QStringLiteral("FILTER_APPLY")), this);
    apply_->setObjectName(QStringLiteral("catalogFilterApply"));
    buttons->addWidget(resetAll_);
    buttons->addWidget(apply_);
    grid->addLayout(buttons, 3, 2, Qt::AlignBottom);
    connect(resetAll_, &QPushButton::clicked, this, [bloc] { bloc->add(ResetFiltersEvent{}); });
    connect(apply_, &QPushButton::clicked, this, [bloc] { bloc->add(ApplyFiltersEvent{}); });

    subscription_ = bloc_->listen([this](const CatalogFilterState& s) { render(s); });
    render(bloc_->state());
}

CatalogFilterPanel::~CatalogFilterPanel() {
    subscription_ = Subscription();
    bloc_->close();
}

void CatalogFilterPanel::render(const CatalogFilterState& state) {
    const std::pair<QPushButton*, bool> buttons[] = {{resetAll_, !state.isFilterEmpty()}, {apply_, state.isFilterUpdated()}};
    for (const auto& [button, enabled] : buttons) {
        // Disabled with the keys, the pressed button would pass them down the window's chain, to
        // the side menu's switches.
        if (!enabled && keysHome_) keysHome_(button);
        button->setEnabled(enabled);
    }
    freeOn_->setChecked(state.filter.showFreePrice == ShowFreePrice::on);
    freeOff_->setChecked(state.filter.showFreePrice == ShowFreePrice::off);
}

}  // namespace tovix::catalog
