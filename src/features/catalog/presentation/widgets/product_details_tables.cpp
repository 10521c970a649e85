#include "features/catalog/presentation/widgets/product_details_tables.h"

#include "core/localization/translator.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/extensions/format_number.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

namespace tovix::catalog {

namespace {

const QColor kDetailsNegativeStock{0xEB, 0x57, 0x57};
constexpr int kDetailsHeaderHeight = 56;
constexpr int kDetailsRowHeight = 44;

QString detailsShopId(const ShopEntity& shop) { return shop.id.value_or(QString()); }
QString detailsShopName(const ShopEntity& shop) { return shop.name.value_or(QString()); }

}  // namespace

ProductDetailsTable::ProductDetailsTable(const QStringList& headerKeys, QWidget* parent) : QTableView(parent) {
    model_ = new QStandardItemModel(0, int(headerKeys.size()), this);
    QStringList headers;
    for (const auto& key : headerKeys) headers << tovix::tr(key);
    model_->setHorizontalHeaderLabels(headers);
    setModel(model_);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setFixedHeight(kDetailsHeaderHeight);
    // The columns share the sheet's width: a long heading takes a second line of the header.
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap));
    verticalHeader()->setDefaultSectionSize(kDetailsRowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ProductDetailsTable::appendRow(const QStringList& texts) {
    const bool shaded = model_->rowCount() % 2 == 0;
    QList<QStandardItem*> items;
    for (const auto& text : texts) {
        auto* item = new QStandardItem(text);
        if (shaded) item->setBackground(appGridConfiguration(kDetailsRowHeight).alternateRow);
        items << item;
    }
    model_->appendRow(items);
}

void ProductDetailsTable::finish() {
    const int scrollbar = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(kDetailsHeaderHeight + kDetailsRowHeight * std::max(1, model_->rowCount()) + scrollbar + 2 * frameWidth());
}

QString ProductDetailsTable::cellText(int row, int column) const { return model_->index(row, column).data().toString(); }

QString ProductDetailsTable::headerText(int column) const { return model_->headerData(column, Qt::Horizontal).toString(); }

PriceTable::PriceTable(const QList<ShopEntity>& shops, const CatalogProductDetailsEntity& product, double currencyRate,
                       const CatalogPermissions& permissions, const QString& retailCurrency, const QString& supplyCurrency, QWidget* parent)
    : ProductDetailsTable({QStringLiteral("SHOP"), QStringLiteral("SUPPLY_PRICE"), QStringLiteral("MARKUP"), QStringLiteral("RETAIL_PRICE"),
                           QStringLiteral("FILTER_WHOLESALE_PRICE")},
                          parent) {
    setObjectName(QStringLiteral("productPricesTable"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const bool supply = tovix::isActive(permissions, catalog_permissions::supplyPrice);
    const QString hidden = QStringLiteral(" - ");
    for (const auto& shop : shops) {
        const QString id = detailsShopId(shop);
        appendRow({detailsShopName(shop),
                   supply ? CatalogHelper::getSupplyPrice(product, currencyRate, id) + QLatin1Char(' ') + supplyCurrency : hidden,
                   supply ? CatalogHelper::markup(product, currencyRate, id) : hidden,
                   CatalogHelper::getRetailsPrice(product, id) + QLatin1Char(' ') + retailCurrency,
                   CatalogHelper::getWholeSalePrice(product, id) + QLatin1Char(' ') + retailCurrency});
    }
    finish();
}

ProductQuantityTable::ProductQuantityTable(const QList<ShopEntity>& shops, const CatalogProductDetailsEntity& product, QWidget* parent)
    : ProductDetailsTable({QStringLiteral("SHOP"), QStringLiteral("CATALOG_STOCK_ACTIVE"), QStringLiteral("CATALOG_STOCK_INACTIVE"),
                           QStringLiteral("SMALL_STOCK")},
                          parent) {
    setObjectName(QStringLiteral("productStocksTable"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const auto& shop : shops) {
        const QString id = detailsShopId(shop);
        const auto stock = std::find_if(product.shopStocks.begin(), product.shopStocks.end(),
                                        [&id](const auto& s) { return s.shopId.value_or(QString()) == id; });
        if (stock == product.shopStocks.end()) {
            appendRow({detailsShopName(shop), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
            continue;
        }
        appendRow({detailsShopName(shop), formatNumber(stock->active), formatNumber(stock->inactive), formatNumber(stock->smallLeft)});
        if (stock->active.value_or(0) < 0) rows()->item(rows()->rowCount() - 1, 1)->setForeground(kDetailsNegativeStock);
    }
    finish();
}

ProductPromotionsTable::ProductPromotionsTable(const QList<CatalogProductPromotionEntity>& promotions, QWidget* parent)
    : ProductDetailsTable({QStringLiteral("SHOP"), QStringLiteral("NAME"), QStringLiteral("CATALOG_PROMO_TYPE")}, parent) {
    setObjectName(QStringLiteral("productPromotionsTable"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const auto& promotion : promotions) {
        QStringList shopNames;
        for (const auto& shop : promotion.shopsAvailable) shopNames << detailsShopName(shop);
        const QString type = promotion.type == QLatin1String("PERCENTAGE") ? tovix::tr(QStringLiteral("CATALOG_PROMO_TYPE_PERCENTAGE")) : promotion.type;
        appendRow({shopNames.join(QStringLiteral(", ")), promotion.name, type});
    }
    finish();
}

}  // namespace tovix::catalog
