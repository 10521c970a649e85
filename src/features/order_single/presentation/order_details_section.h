#pragma once

// The blocks of a stored order that the order page, the return order sheet and others show:
// what was sold (the cart), who, where and when (the details), and the three together with the
// payments under the order page's transaction details.

#include "shared/domain/entities/order_entity.h"

#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QVBoxLayout;

namespace tovix {
class OrderLineRowsModel;
}  // namespace tovix

namespace tovix::order_single {

// "ORDER_CART" with the cashier's name, then the lines.
class CartSection : public QWidget {
    Q_OBJECT
public:
    explicit CartSection(QWidget* parent = nullptr);
    void setOrder(const OrderEntity& order, const QString& currency);
    // The lines in the shared order line row; a returned quantity is a row of its own under its line.
    QListView* linesView() const { return lines_; }
    QString cashierText() const;

private:
    QLabel* cashier_ = nullptr;
    QListView* lines_ = nullptr;
    OrderLineRowsModel* model_ = nullptr;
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
