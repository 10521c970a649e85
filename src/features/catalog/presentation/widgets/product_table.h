#pragma once

// The catalogue's product table: a model over the page's rows and the visible columns, and
// the view with movable, sortable headers.

#include "features/catalog/presentation/bloc/catalog_bloc.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QTableView>

namespace tovix::catalog {

// One shown column: its kind and, for a per-shop column, the shop id.
struct ProductTableColumn {
    CatalogTableColumnTypes type = CatalogTableColumnTypes::name;
    QString shopId;
    QString title;
    bool operator==(const ProductTableColumn&) const = default;
};

// What a cell may show besides the row: who may see what and in which currency.
struct ProductTableContext {
    bool showSupplyPrice = false;
    // None: every shop's figures count; else only these shops'.
    std::optional<QSet<QString>> permittedShops;
    double currencyRate = 1;
    QString retailCurrency = QStringLiteral("UZS");
    QString supplyCurrency = QStringLiteral("USD");
    bool showByShops = false;
    QList<ShopEntity> shops;
};

// The columns on show: the selected options, with the PLU after the name on the scales tab.
QList<ProductTableColumn> productTableColumnsOf(const QList<TableSettingOption>& options, bool scalesTab);
bool isSortableColumn(CatalogTableColumnTypes type);
// The next direction of a header click: none, then ascending, then descending.
CatalogTableSorting nextSorting(const CatalogTableSorting& current, CatalogTableColumnTypes clicked);

class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kProductIdRole = Qt::UserRole + 1;
    static constexpr int kImageUrlRole = Qt::UserRole + 2;

    explicit ProductTableModel(QObject* parent = nullptr);

    void setRows(QList<CatalogProductEntity> products, QList<ProductTableColumn> columns, ProductTableContext context);
    const QList<ProductTableColumn>& columns() const { return columns_; }
    const QList<CatalogProductEntity>& products() const { return products_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The shown text of a cell, for the view and the tests.
    QString cellText(int row, int column) const;

private:
    void requestImage(const QString& url) const;

    QList<CatalogProductEntity> products_;
    QList<ProductTableColumn> columns_;
    ProductTableContext context_;
    mutable QHash<QString, QPixmap> images_;
    mutable QSet<QString> requested_;
};

class ProductTableWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProductTableWidget(QWidget* parent = nullptr);

    void render(const CatalogState& state);
    QTableView* view() const { return view_; }
    ProductTableModel* model() const { return model_; }
    QWidget* settingsButton() const { return settings_; }

Q_SIGNALS:
    void sortRequested(const tovix::catalog::CatalogTableSorting& sorting);
    void optionsChanged(const QList<tovix::catalog::TableSettingOption>& options, bool showByShops);
    void productActivated(const QString& productId);
    void settingsRequested();

private:
    void onSectionMoved(int logical, int oldVisual, int newVisual);

    QTableView* view_ = nullptr;
    ProductTableModel* model_ = nullptr;
    QWidget* settings_ = nullptr;
    QList<TableSettingOption> options_;
    CatalogTableSorting sorting_;
    bool showByShops_ = false;
    bool moving_ = false;
};

}  // namespace tovix::catalog
