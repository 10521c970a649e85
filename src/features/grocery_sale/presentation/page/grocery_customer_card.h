#pragma once

// The quick sale's customer card: the customer attached to a cheque in the cart, and each row of
// the client search, with the searched text highlighted. One look for both: the cart holds the
// card as a widget, the search list paints the same card in its rows.

#include "features/grocery_sale/domain/grocery_entities.h"
#include "shared/domain/entities/customer_entity.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tovix::grocery {

class GroceryCustomerCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 74;
    static constexpr int kRemoveWidth = 56;

    // What the card shows besides the remove button.
    struct Look {
        CustomerEntity customer;
        QString searchText;
        QString currency;
        bool lighter = false;  // the pointer is over the remove button
    };

    // `onRemove` may be empty; the remove button shows only with it and on a `sale` cheque.
    GroceryCustomerCard(CustomerEntity customer, QString searchText, std::function<void(const CustomerEntity&)> onTap,
                        std::function<void()> onRemove, SaleType saleType, QString currency, QWidget* parent = nullptr);

    void setCustomer(CustomerEntity customer, SaleType saleType);
    const CustomerEntity& customer() const { return look_.customer; }
    // Null while the card shows no remove button.
    QAbstractButton* removeButton() const;
    bool isHovered() const { return look_.lighter; }

    // The customer's first name and last name, and the first phone number (empty when none).
    static QString nameOf(const CustomerEntity& customer);
    static QString phoneOf(const CustomerEntity& customer);
    // Paints the card in `rect` (its remove button, if any, is laid over its right end).
    static void paint(QPainter& painter, const QRect& rect, const QFont& font, const Look& look, int removeWidth = 0);

    QSize sizeHint() const override { return {320, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRemove();

    Look look_;
    std::function<void(const CustomerEntity&)> onTap_;
    std::function<void()> onRemove_;
    SaleType saleType_ = SaleType::sale;
    QAbstractButton* remove_ = nullptr;
};

// The client search's results, one row a customer.
class CustomersModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(customers_.size()); }
    // The name, for the row's accessible text.
    QVariant data(const QModelIndex& index, int role) const override;
    void setCustomers(QList<CustomerEntity> customers);
    const CustomerEntity& customer(int i) const { return customers_[i]; }

private:
    QList<CustomerEntity> customers_;
};

// Paints the rows of a `CustomersModel` as customer cards without a remove button, 8 apart; the
// row the arrows reached is ringed while the list has the keys.
class GroceryCustomerCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGap = 8;
    GroceryCustomerCardDelegate(QString currency, std::function<QString()> searchText, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString currency_;
    std::function<QString()> searchText_;
};

}  // namespace tovix::grocery
