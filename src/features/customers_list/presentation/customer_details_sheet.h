#pragma once

// The read-only card of one customer, as the page loaded it.

#include "features/customers_list/domain/customers_list_entities.h"

#include <QCoroTask>
#include <QWidget>

namespace tovix::customers_list {

class CustomerDetailsSheet : public QWidget {
    Q_OBJECT
public:
    CustomerDetailsSheet(CustomerListItemEntity customer, QString currency, QWidget* parent = nullptr);

    // The avatar's letters: the first character of the first and of the last name; empty when
    // both names are empty (the person icon shows).
    static QString initialsOf(const CustomerListItemEntity& customer);
    const CustomerListItemEntity& customer() const { return customer_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CustomerListItemEntity customer_;
};

// The badges of a group list, wrapped; one grey "-" when the list is empty.
class CustomerGroupBadges : public QWidget {
public:
    explicit CustomerGroupBadges(QList<CustomerGroupEntity> groups, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<CustomerGroupEntity> groups_;
};

// Asks before an offline customer goes; true only when the user confirms.
class DeleteCustomerDialog : public QWidget {
    Q_OBJECT
public:
    explicit DeleteCustomerDialog(int orderCount, QWidget* parent = nullptr);
    static QCoro::Task<bool> confirm(QWidget* context, int orderCount);
};

}  // namespace tovix::customers_list
