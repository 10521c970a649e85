#pragma once

// The texts a customer row shows, shared by the customers table, the details sheet and the
// spreadsheet, so that the three never differ.

#include "features/customers_list/domain/customers_list_entities.h"

namespace tovix::customers_list {

namespace CustomersListColumnTitle {
QString key(CustomersListColumn column);
QString title(CustomersListColumn column);
}  // namespace CustomersListColumnTitle

QString customerColumnText(const CustomerListItemEntity& customer, CustomersListColumn column, const QString& currency);
// "-" for none, else dd.MM.yyyy.
QString customerDateText(const std::optional<QDateTime>& date);
QString customerGenderText(CustomerGender gender);

namespace CustomerListItemTexts {
QString fullName(const CustomerListItemEntity& customer);
QList<CustomerGroupEntity> groupsOnly(const CustomerListItemEntity& customer);
QList<CustomerGroupEntity> tagsOnly(const CustomerListItemEntity& customer);
QString phonesText(const CustomerListItemEntity& customer);
}  // namespace CustomerListItemTexts

// A stored number shown by its country's mask ("+998 (90) 123 45 67"), or unchanged when no
// country's dial code and mask fit its digits.
QString formatCustomerPhone(const QString& phone);

}  // namespace tovix::customers_list
