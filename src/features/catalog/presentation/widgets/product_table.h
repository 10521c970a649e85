#pragma once

// The catalogue's product table: a model over the page's rows and the visible columns, and
// the view with movable, sortable headers. A click on a picture opens the pictures, on the
// "+N" of a barcode the product's barcodes, anywhere else the product's details.

#include "features/catalog/presentation/bloc/catalog_bloc.h"
#include "core/async/subscription.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/catalog/presentation/utils/product_table_cells.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace tovix::catalog {

bool isSortableColumn(CatalogTableColumnTypes type);
// The next direction of a header click: none, then ascending, then descending.
CatalogTableSorting nextSorting(const CatalogTableSorting& current, CatalogTableColumnTypes clicked);

class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kProductIdRole = Qt::UserRole + 1;
    static constexpr int kImageUrlRole = Qt::UserRole + 2;
    // The number of additional barcodes, on the barcode column.
    static constexpr int kExtraBarcodesRole = Qt::UserRole + 3;
    // The sync status of the row's product, on the name column.
    static constexpr int kSyncStatusRole = Qt::UserRole + 4;

    explicit ProductTableModel(QObject* parent = nullptr);

    void setRows(QList<CatalogProductEntity> products, QList<ProductTableColumn> columns, ProductTableContext context);
    const QList<ProductTableColumn>& columns() const { return columns_; }
    const QList<CatalogProductEntity>& products() const { return products_; }
    // The outbound queue's statuses the names show; none leaves each product at its origin.
    void setSnapshot(std::optional<EntityStatusSnapshot> snapshot);
    OutboundEntityStatus syncStatusOf(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The shown text of a cell, for the view and the tests; made once a load.
    QString cellText(int row, int column) const;

private:
    QList<CatalogProductEntity> products_;
    QList<ProductTableColumn> columns_;
    ProductTableContext context_;
    QList<QString> texts_;  // row by row
    std::optional<EntityStatusSnapshot> snapshot_;
};

class ProductTableWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProductTableWidget(QWidget* parent = nullptr);

    void render(const CatalogState& state);
    QTableView* view() const { return view_; }
    ProductTableModel* model() const { return model_; }
    QWidget* settingsButton() const { return settings_; }
    // The key-value store the currency codes are read from; none keeps "UZS" and "USD".
    void setStorage(std::shared_ptr<LocalStorage> storage) { storage_ = std::move(storage); }
    // What a click on the cell does: the pictures, the barcodes or the details.
    void activate(const QModelIndex& index, bool onExtraBarcodes);
    // Where the "+N" of a barcode cell is drawn, in the view's viewport.
    QRect extraBarcodesRect(const QModelIndex& index) const;
    // The least height that shows the header and `rows` whole rows at the lowest row height,
    // with the sideways bar where the columns are wider than the view.
    int heightForRows(int rows) const;

Q_SIGNALS:
    void sortRequested(const tovix::catalog::CatalogTableSorting& sorting);
    void optionsChanged(const QList<tovix::catalog::TableSettingOption>& options, bool showByShops);
    void productActivated(const QString& productId);
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kRowHeight = 120;
    static constexpr int kHeaderHeight = 64;  // three lines of a heading
    static constexpr int kLowestRowHeight = 64;

    void fitRows();
    int lowestRowHeight() const;
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void openBarcodes(int row);
    void openImages(int row);

    QTableView* view_ = nullptr;
    ProductTableModel* model_ = nullptr;
    QWidget* settings_ = nullptr;
    std::shared_ptr<LocalStorage> storage_;
    QList<TableSettingOption> options_;
    CatalogTableSorting sorting_;
    bool showByShops_ = false;
    bool showSupplyPrice_ = false;
    bool moving_ = false;
    QPoint releasedAt_;  // where the last click on the rows ended
    Subscription statuses_;
};

}  // namespace tovix::catalog
