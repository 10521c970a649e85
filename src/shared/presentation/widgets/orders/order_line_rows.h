#pragma once

// The lines of an order as a list holds them: one row per line, with what the order line row
// (`ProductItem`) draws of it.

#include "shared/domain/entities/order_item_entity.h"

#include <QAbstractListModel>

#include <optional>

namespace tovix {

struct OrderLineRow {
    OrderItemEntity item;
    double quantity = 0;  // negative on a returned row
    bool returned = false;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    // What is chosen to return of a checked row, when less than `quantity`: shown as "1 / 3".
    std::optional<double> part;
};

class OrderLineRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { QuantityRole = Qt::UserRole + 1,  // "[part / ]quantity unit"
                PriceRole,                        // the amount shown
                ReturnedRole,
                CodesRole,           // "sku / barcode"
                DiscountRole,        // the percent's text, empty without a discount
                FullPriceRole,       // the struck price x quantity, empty without a discount
                AmountColorRole,     // QColor
                FullPriceColorRole,  // QColor
                SellerRole,          // the first seller's name
                MarkingCodesRole };  // QStringList of the codes the row lists
    using QAbstractListModel::QAbstractListModel;
    // `orderType` decides which marking codes a row lists.
    void setRows(QList<OrderLineRow> rows, QString currency, QString orderType = {});
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const OrderLineRow* rowAt(int row) const;

private:
    QList<OrderLineRow> rows_;
    QString currency_;
    QString orderType_;
};

}  // namespace tovix
