#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/product_table.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "core/utils/extensions/format_number.h"
#include "features/catalog/presentation/utils/catalog_export.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace tovix::catalog {

namespace {

using C = CatalogTableColumnTypes;
using Price = catalog_product_entity::CatalogProductShopPriceEntity;

bool tableCounts(const ProductTableContext& c, const std::optional<QString>& shopId) {
    return !c.permittedShops || (shopId && c.permittedShops->contains(*shopId));
}

QList<Price> tablePrices(const CatalogProductEntity& p, const ProductTableContext& c) {
    QList<Price> out;
    for (const auto& price : p.shopPrices) {
        if (tableCounts(c, price.shopId)) out.push_back(price);
    }
    return out;
}

template <class Get>
double lowestTablePrice(const QList<Price>& prices, Get get) {
    QList<double> values;
    for (const auto& p : prices) values << get(p).value_or(0);
    return lowestPrice(values);
}

QString money(double value, const QString& currency) { return formatNumber(value) + QLatin1Char(' ') + currency; }

QString unitOf(const CatalogProductEntity& p) {
    return p.measurementUnit && p.measurementUnit->shortName ? QLatin1Char(' ') + *p.measurementUnit->shortName : QString();
}

QString shopNameOf(const ProductTableContext& c, const std::optional<QString>& id) {
    for (const auto& s : c.shops) {
        if (s.id == id) return s.name.value_or(QString());
    }
    return id.value_or(QString());
}

const Price* priceOfShop(const CatalogProductEntity& p, const QString& shopId) {
    for (const auto& price : p.shopPrices) {
        if (price.shopId == shopId) return &price;
    }
    return nullptr;
}

QString syncStatusText(OutboundEntityStatus status) {
    switch (status) {
    case OutboundEntityStatus::notQueued: return {};
    case OutboundEntityStatus::synced: return tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_SYNCED"));
    case OutboundEntityStatus::sending:
    case OutboundEntityStatus::blocked: return tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_NOT_SYNCED"));
    case OutboundEntityStatus::failed:
    case OutboundEntityStatus::blockedByConflict: return tovix::tr(QStringLiteral("FILTER_SYNC_STATUS_ERROR"));
    }
    return {};
}

OutboundEntityStatus rowSyncStatus(const CatalogProductEntity& p) {
    const OutboundEntityStatus origin = p.createdOffline.value_or(false) && p.serverConfirmedAtMs ? OutboundEntityStatus::synced
                                                                                               : OutboundEntityStatus::notQueued;
    auto reader = EntityStatusSources::reader();
    if (!reader) return origin;
    const auto snapshot = reader->current();
    return snapshot ? snapshot->of(p.id, origin, OutboundEntityKind::product) : origin;
}

}  // namespace

QList<ProductTableColumn> productTableColumnsOf(const QList<TableSettingOption>& options, bool scalesTab) {
    QList<ProductTableColumn> out;
    for (const auto& o : options) {
        if (!o.isSelected) continue;
        out.push_back({o.type, isPerShopColumn(o.type) ? o.id : QString(), o.title});
        if (scalesTab && o.type == C::name) out.push_back({C::plu, QString(), tovix::tr(QStringLiteral("PLU"))});
    }
    if (scalesTab && std::none_of(out.begin(), out.end(), [](const ProductTableColumn& c) { return c.type == C::plu; })) {
        out.prepend({C::plu, QString(), tovix::tr(QStringLiteral("PLU"))});
    }
    return out;
}

bool isSortableColumn(CatalogTableColumnTypes type) {
    return type != C::shopsInRetail && type != C::shopsInSupply && type != C::photo && type != C::discountPrice && type != C::plu;
}

CatalogTableSorting nextSorting(const CatalogTableSorting& current, CatalogTableColumnTypes clicked) {
    if (current.columnType != clicked || current.sort == CatalogTableSort::none) return {CatalogTableSort::asc, clicked};
    if (current.sort == CatalogTableSort::asc) return {CatalogTableSort::desc, clicked};
    return {CatalogTableSort::none, clicked};
}

ProductTableModel::ProductTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProductTableModel::setRows(QList<CatalogProductEntity> products, QList<ProductTableColumn> columns, ProductTableContext context) {
    const bool shape = columns != columns_;
    if (shape || products.size() != products_.size()) {
        beginResetModel();
        products_ = std::move(products);
        columns_ = std::move(columns);
        context_ = std::move(context);
        endResetModel();
        return;
    }
    products_ = std::move(products);
    context_ = std::move(context);
    if (!products_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ProductTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(products_.size()); }
int ProductTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_.at(section).title;
    return {};
}

void ProductTableModel::requestImage(const QString& url) const {
    if (requested_.contains(url)) return;
    requested_.insert(url);
    auto* self = const_cast<ProductTableModel*>(this);
    ImageCache::instance().load(url, self, [self, url](const QImage& image) {
        if (image.isNull()) return;
        self->images_.insert(url, QPixmap::fromImage(image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        for (int r = 0; r < self->products_.size(); ++r) {
            if (self->products_.at(r).mainImageUrl == url) {
                for (int c = 0; c < self->columns_.size(); ++c) {
                    if (self->columns_.at(c).type == C::photo) Q_EMIT self->dataChanged(self->index(r, c), self->index(r, c));
                }
            }
        }
    });
}

QString ProductTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= products_.size() || column < 0 || column >= columns_.size()) return {};
    const CatalogProductEntity& p = products_.at(row);
    const ProductTableColumn& col = columns_.at(column);
    const ProductTableContext& c = context_;
    const double rate = c.currencyRate == 0 ? 1 : c.currencyRate;
    const QList<Price> prices = tablePrices(p, c);
    switch (col.type) {
    case C::photo: return {};
    case C::name: return p.name.value_or(QString());
    case C::articule: return p.sku.value_or(QString());
    case C::barcode: {
        QString text = p.barcode.value_or(QString());
        if (!p.additionalBarcodes.isEmpty()) text += QStringLiteral(" +%1").arg(p.additionalBarcodes.size());
        return text;
    }
    case C::category: {
        QStringList names;
        for (const auto& cat : p.categories) names << cat.name.value_or(QString());
        return names.join(QStringLiteral(", "));
    }
    case C::suppliers: {
        QStringList names;
        for (const auto& s : p.suppliers) names << s.name.value_or(QString());
        return names.join(QStringLiteral(", "));
    }
    case C::quantity: {
        double sum = 0;
        QStringList perShop;
        for (const auto& stock : p.shopMeasurementValues) {
            if (!tableCounts(c, stock.shopId)) continue;
            sum += stock.totalMeasurementValue.value_or(0);
            perShop << shopNameOf(c, stock.shopId) + QStringLiteral(": ") + formatNumber(stock.totalMeasurementValue.value_or(0));
        }
        if (c.showByShops && !perShop.isEmpty()) return perShop.join(QLatin1Char('\n'));
        return formatNumber(sum) + unitOf(p);
    }
    case C::supplyPrice:
        if (!c.showSupplyPrice) return QStringLiteral("—");
        return money(lowestTablePrice(prices, [](const Price& x) { return x.supplyPrice; }), c.retailCurrency);
    case C::supplyPriceUSD: {
        if (!c.showSupplyPrice) return QStringLiteral("—");
        QList<double> values;
        for (const auto& x : prices) {
            values << (!x.currencyPrices.isEmpty() ? x.currencyPrices.first().supplyPrice.value_or(0) : x.supplyPrice.value_or(0) / rate);
        }
        return money(lowestPrice(values), c.supplyCurrency);
    }
    case C::retailPrice: return money(lowestTablePrice(prices, [](const Price& x) { return x.retailPrice; }), c.retailCurrency);
    case C::retailPriceUSD:
        return money(lowestTablePrice(prices, [](const Price& x) { return x.retailPrice; }) / rate, c.supplyCurrency);
    case C::shopsInRetail: {
        // Keyed by the shop's id: two shops with one name keep their own figures.
        const Price* price = priceOfShop(p, col.shopId);
        return money(price ? price->retailPrice.value_or(0) : 0, c.retailCurrency);
    }
    case C::shopsInSupply: {
        if (!c.showSupplyPrice) return QStringLiteral("—");
        const Price* price = priceOfShop(p, col.shopId);
        double value = 0;
        if (price) {
            value = !price->currencyPrices.isEmpty() ? price->currencyPrices.first().supplyPrice.value_or(0) : price->supplyPrice.value_or(0) / rate;
        }
        return money(value, c.supplyCurrency);
    }
    case C::discountPrice: {
        const double promo = lowestTablePrice(prices, [](const Price& x) { return x.promoPrice; });
        return promo == 0 ? QStringLiteral("—") : money(promo, c.retailCurrency);
    }
    case C::brand: return p.brandName.value_or(QString());
    case C::wholesalePrice: return money(lowestTablePrice(prices, [](const Price& x) { return x.wholesalePrice; }), c.retailCurrency);
    case C::description: {
        // Shown as plain text: nothing of the stored markup is loaded or followed.
        const QString plain = QTextDocumentFragment::fromHtml(p.description.value_or(QString())).toPlainText().simplified();
        return plain.size() > 120 ? plain.left(119) + QChar(0x2026) : plain;
    }
    case C::plu: return p.scalePlu ? QString::number(*p.scalePlu) : QString();
    }
    return {};
}

QVariant ProductTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= products_.size() || index.column() >= columns_.size()) return {};
    const CatalogProductEntity& p = products_.at(index.row());
    const ProductTableColumn& col = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole: return cellText(index.row(), index.column());
    case kProductIdRole: return p.id;
    case kImageUrlRole: return p.mainImageUrl.value_or(QString());
    case Qt::DecorationRole:
        if (col.type == C::photo) {
            const QString url = p.mainImageUrl.value_or(QString());
            if (url.isEmpty()) return {};
            if (auto it = images_.constFind(url); it != images_.constEnd()) return *it;
            requestImage(url);
        }
        return {};
    case Qt::ToolTipRole:
        if (col.type == C::name) return syncStatusText(rowSyncStatus(p));
        return {};
    case Qt::TextAlignmentRole:
        if (col.type == C::name || col.type == C::description || col.type == C::category || col.type == C::suppliers) {
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return QVariant(Qt::AlignCenter);
    default: return {};
    }
}

ProductTableWidget::ProductTableWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("catalogProductTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addStretch();
    auto* settings = new QPushButton(tovix::tr(QStringLiteral("CATALOG_TABLE_SETTINGS")), this);
    settings->setObjectName(QStringLiteral("catalogTableSettingsButton"));
    settings_ = settings;
    top->addWidget(settings);
    layout->addLayout(top);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("catalogProductView"));
    model_ = new ProductTableModel(view_);
    view_->setModel(model_);
    appGridConfiguration(120).applyTo(view_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setIconSize(QSize(96, 96));
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setDefaultSectionSize(160);
    layout->addWidget(view_);

    connect(settings, &QPushButton::clicked, this, &ProductTableWidget::settingsRequested);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical < 0 || logical >= model_->columns().size()) return;
        const CatalogTableColumnTypes type = model_->columns().at(logical).type;
        if (!isSortableColumn(type)) return;
        Q_EMIT sortRequested(nextSorting(sorting_, type));
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, &ProductTableWidget::onSectionMoved);
    const auto open = [this](const QModelIndex& index) {
        if (index.isValid()) Q_EMIT productActivated(index.data(ProductTableModel::kProductIdRole).toString());
    };
    connect(view_, &QTableView::activated, this, open);
    connect(view_, &QTableView::clicked, this, open);
}

void ProductTableWidget::render(const CatalogState& state) {
    options_ = state.tableOptions;
    sorting_ = state.filter.sort;
    showByShops_ = state.showByShops;
    ProductTableContext context;
    context.showSupplyPrice = state.isPermitted(catalog_permissions::supplyPrice);
    if (!state.isPermitted(catalog_permissions::productList)) {
        QSet<QString> own;
        for (const auto& s : state.shops) {
            if (s.id) own.insert(*s.id);
        }
        context.permittedShops = own;
    }
    context.currencyRate = state.companyCurrency.effectiveRate();
    if (!state.companyCurrency.retailCurrency.isEmpty()) context.retailCurrency = state.companyCurrency.retailCurrency;
    if (!state.companyCurrency.supplyCurrency.isEmpty()) context.supplyCurrency = state.companyCurrency.supplyCurrency;
    context.showByShops = state.showByShops;
    context.shops = state.shops;
    const bool scalesTab = state.productsTab == state.scalesTabIndex() && state.filter.isScalable;
    moving_ = true;
    QHeaderView* header = view_->horizontalHeader();
    // The model's order is the layout's order; the header shows it unmoved.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical != visual) header->moveSection(header->visualIndex(visual), visual);
    }
    model_->setRows(state.products, productTableColumnsOf(state.tableOptions, scalesTab), context);
    for (int i = 0; i < model_->columns().size(); ++i) {
        const auto& col = model_->columns().at(i);
        const bool sorted = col.type == sorting_.columnType && sorting_.sort != CatalogTableSort::none;
        if (sorted) header->setSortIndicator(i, sorting_.sort == CatalogTableSort::asc ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    header->setSortIndicatorShown(sorting_.sort != CatalogTableSort::none);
    moving_ = false;
}

void ProductTableWidget::onSectionMoved(int logical, int, int newVisual) {
    if (moving_ || logical < 0 || logical >= model_->columns().size()) return;
    const ProductTableColumn moved = model_->columns().at(logical);
    if (moved.type == C::plu) return;
    // The moved column goes to its new place among the visible options; hidden ones stay.
    int visibleIndex = 0;
    for (int v = 0; v < newVisual; ++v) {
        const int l = view_->horizontalHeader()->logicalIndex(v);
        if (l != logical && model_->columns().at(l).type != C::plu) ++visibleIndex;
    }
    const auto isMoved = [&moved](const TableSettingOption& o) {
        return o.type == moved.type && (!isPerShopColumn(o.type) || o.id == moved.shopId);
    };
    const auto isVisible = [](const TableSettingOption& o) { return o.isSelected; };
    const QList<TableSettingOption> reordered = moveVisibleOption<TableSettingOption>(options_, isMoved, isVisible, visibleIndex);
    if (reordered != options_) Q_EMIT optionsChanged(reordered, showByShops_);
}

}  // namespace tovix::catalog
