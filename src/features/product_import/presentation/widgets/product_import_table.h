#pragma once

// The table of one page of documents: number, sync mark and name, shop, quantities, sums,
// status, creation time, creator and a draft's delete action. A model over the page's rows and
// one view; Enter (or a click on the name) opens a document, Delete (or the cross) deletes a
// draft.

#include "core/shared_ui/status/outbound_entity_status.h"
#include "features/product_import/domain/entities/product_import_entities.h"
#include "shared/domain/entities/shop_entity.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

namespace tovix::product_import {

// Base widths, and which columns share the spare width.
struct ProductImportTableColumn {
    const char* titleKey;
    int width;
    bool grows;
};
inline constexpr ProductImportTableColumn kDocumentColumns[] = {
    {"PRODUCT_IMPORT_COLUMN_ID", 64, false},
    {"PRODUCT_IMPORT_COLUMN_NAME", 144, true},
    {"PRODUCT_IMPORT_COLUMN_SHOP", 144, true},
    {"PRODUCT_IMPORT_COLUMN_QUANTITY", 128, false},
    {"PRODUCT_IMPORT_COLUMN_SUPPLY_SUM", 160, true},
    {"PRODUCT_IMPORT_COLUMN_STATUS", 128, false},
    {"PRODUCT_IMPORT_COLUMN_DATE", 96, false},
    {"PRODUCT_IMPORT_COLUMN_CREATED_BY", 128, true},
    {"", 40, false},
};
// Column widths for an available width: the base widths plus, for each growing column, a
// share of what is left beyond the base table (gaps of `gap`, `margin` around).
QList<int> columnWidthsFor(const QList<ProductImportTableColumn>& columns, int available, int gap, int margin);

// The fallback sync status of a document the outbound snapshot does not know.
OutboundEntityStatus documentSyncFallback(const ProductImportEntity& document);
// The shop's name, else the id itself.
QString shopDisplayName(const QList<ShopEntity>& shops, const QString& shopId);

class ProductImportTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The status cell's pill colour; the cell itself keeps the row's stripe.
    static constexpr int kPillColourRole = Qt::UserRole + 1;
    // The document's sync status, on the name column.
    static constexpr int kSyncStatusRole = Qt::UserRole + 2;
    static constexpr QSize kPillSize{128, 32};

    void setRows(QList<ProductImportSummaryEntity> rows, QList<ShopEntity> shops, QString currency,
                 std::function<OutboundEntityStatus(const ProductImportEntity&)> syncOf);
    const ProductImportSummaryEntity* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(std::size(kDocumentColumns)); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ProductImportSummaryEntity> rows_;
    QList<ShopEntity> shops_;
    QString currency_;
    std::function<OutboundEntityStatus(const ProductImportEntity&)> syncOf_;
};

class ProductImportTable : public QTableView {
public:
    explicit ProductImportTable(QWidget* parent = nullptr);

    ProductImportTableModel* tableModel() const { return model_; }
    std::function<void(const ProductImportEntity&)> onOpen;
    std::function<void(const ProductImportEntity&)> onDelete;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyWidths();

    ProductImportTableModel* model_;
};

}  // namespace tovix::product_import
