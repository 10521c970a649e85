#pragma once

// The three tables of the product details: prices per shop with the mark-up, stock per shop,
// and the promotions of the user's shops. One row per shop of the user's list, in its order,
// so a shop without a price or stock entry still shows its zeros.

#include "features/catalog/domain/entities/catalog_entities.h"
#include "features/catalog/presentation/utils/catalog_helper.h"

#include <QTableView>

class QStandardItemModel;

namespace tovix::catalog {

// A read-only table as high as its rows, the rows at even positions shaded.
class ProductDetailsTable : public QTableView {
public:
    // The shown text of a cell, for the tests.
    QString cellText(int row, int column) const;
    QString headerText(int column) const;

protected:
    ProductDetailsTable(const QStringList& headerKeys, QWidget* parent);
    QStandardItemModel* rows() const { return model_; }
    // Adds a row and shades it when it is at an even position.
    void appendRow(const QStringList& texts);
    // Fits the height to the rows once they are in.
    void finish();

private:
    QStandardItemModel* model_ = nullptr;
};

class PriceTable : public ProductDetailsTable {
public:
    PriceTable(const QList<ShopEntity>& shops, const CatalogProductDetailsEntity& product, double currencyRate,
               const CatalogPermissions& permissions, const QString& retailCurrency, const QString& supplyCurrency, QWidget* parent = nullptr);
};

class ProductQuantityTable : public ProductDetailsTable {
public:
    ProductQuantityTable(const QList<ShopEntity>& shops, const CatalogProductDetailsEntity& product, QWidget* parent = nullptr);
};

class ProductPromotionsTable : public ProductDetailsTable {
public:
    explicit ProductPromotionsTable(const QList<CatalogProductPromotionEntity>& promotions, QWidget* parent = nullptr);
};

}  // namespace tovix::catalog
