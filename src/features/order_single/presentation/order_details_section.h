#pragma once

// The blocks of a stored order that the order page, the return order sheet and others show:
// what was sold (the cart), who, where and when (the details), and the three together with the
// payments under the order page's transaction details.

#include "shared/domain/entities/order_entity.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <optional>

class QLabel;
class QTableView;
class QVBoxLayout;

namespace tovix::order_single {

// The order's lines as the cart shows them; a returned quantity is a row of its own under its line.
class OrderLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setOrder(const OrderEntity& order, const QString& currency);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QStringList> rows_;
};

// "ORDER_CART" with the cashier's name, then the lines.
class CartSection : public QWidget {
    Q_OBJECT
public:
    explicit CartSection(QWidget* parent = nullptr);
    void setOrder(const OrderEntity& order, const QString& currency);
    QTableView* linesView() const { return lines_; }
    QString cashierText() const;

private:
    QLabel* cashier_ = nullptr;
    QTableView* lines_ = nullptr;
    OrderLinesModel* model_ = nullptr;
};

// "ORDER_DETAILS" and then tiles that wrap: the sale time, the shop, the customer, the cash box
// and its shift (with the company's finances only), the cashback and the comment.
class DetailsSection : public QWidget {
    Q_OBJECT
public:
    struct Tile {
        QString labelKey;
        QString value;
        bool wide = false;
        bool operator==(const Tile&) const = default;
    };
    static QList<Tile> tilesOf(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled, const QString& currency);

    explicit DetailsSection(QWidget* parent = nullptr);
    void setOrder(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled, const QString& currency);
    const QList<Tile>& tiles() const { return tiles_; }

private:
    QWidget* host_ = nullptr;
    QList<Tile> tiles_;
};

// The payments block rebuilt for each order, for pages that show one order after another.
class OrderPaymentsBlock : public QWidget {
    Q_OBJECT
public:
    explicit OrderPaymentsBlock(QWidget* parent = nullptr);
    void setOrder(const OrderEntity& order, const QString& currency);

private:
    QVBoxLayout* column_ = nullptr;
    QWidget* shown_ = nullptr;
};

// The order page's transaction details: payments, cart, details.
class OrderDetailsSection : public QWidget {
    Q_OBJECT
public:
    explicit OrderDetailsSection(QWidget* parent = nullptr);
    void setOrder(const OrderEntity& order, const std::optional<QString>& cashboxName, bool financesEnabled, const QString& currency);
    CartSection* cart() const { return cart_; }
    DetailsSection* details() const { return details_; }

private:
    OrderPaymentsBlock* payments_ = nullptr;
    CartSection* cart_ = nullptr;
    DetailsSection* details_ = nullptr;
};

}  // namespace tovix::order_single
