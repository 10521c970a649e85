/*
 * Plain values, compared field by field, carry customers, filters and column layouts between the
 * repository and the widgets. Each enum and struct is followed by a macro line that repeats its
 * members, and the two lists have to be changed together. Absence is held in `std::optional` where
 * a default value would be ambiguous, such as a missing date or an unused filter bound.
 */
#pragma once

// The values the customers page passes around: one table row, the page's filter, a page of
// rows, the counters above the table and the table's column layout.

#include "core/value/value.h"
#include "shared/domain/entities/shop_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tovix::customers_list {

enum class CustomerGroupType { group,
                               tag };
TOVIX_ENUM(CustomerGroupType, group, tag)

enum class CustomerGender { male,
                            female,
                            unspecified };
TOVIX_ENUM(CustomerGender, male, female, unspecified)

struct CustomerGroupEntity {
    QString id;
    QString name;
    CustomerGroupType type = CustomerGroupType::group;
    // Compares the name and type as well as the id, so a renamed group is unequal to its earlier
    // value.
    bool operator==(const CustomerGroupEntity&) const = default;
};
TOVIX_VALUE(CustomerGroupEntity, id, name, type)

struct CustomerLoyaltyCardEntity {
    QString name;
    QString code;
    bool isActive = false;
    bool operator==(const CustomerLoyaltyCardEntity&) const = default;
};
TOVIX_VALUE(CustomerLoyaltyCardEntity, name, code, isActive)

struct CustomerListItemEntity {
    QString id;
    QString externalId;
    QString firstName;
    QString lastName;
    QString middleName;
    QList<QString> phoneNumbers;
    // Groups and tags share this list and are told apart by each entry's `type`.
    QList<CustomerGroupEntity> groups;
    CustomerGender gender = CustomerGender::unspecified;
    double purchaseAmount = 0;
    // Unset means there is no such date, which customerDateText shows as "-".
    std::optional<QDateTime> firstPurchaseDate;
    std::optional<QDateTime> lastPurchaseDate;
    std::optional<QDateTime> dateOfBirth;
    std::optional<QDateTime> registeredAt;
    QString registeredShopName;
    double balance = 0;
    double debtAmount = 0;
    QList<CustomerLoyaltyCardEntity> loyaltyCards;
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    // List order counts too: the same phone numbers in another order make two unequal customers.
    bool operator==(const CustomerListItemEntity&) const = default;
};
TOVIX_VALUE(CustomerListItemEntity, id, externalId, firstName, lastName, middleName, phoneNumbers, groups, gender, purchaseAmount,
            firstPurchaseDate, lastPurchaseDate, dateOfBirth, registeredAt, registeredShopName, balance, debtAmount, loyaltyCards,
            createdOffline, serverConfirmedAtMs)

struct CustomersPageEntity {
    qint64 total = 0;
    QList<CustomerListItemEntity> customers;
    bool operator==(const CustomersPageEntity&) const = default;
};
TOVIX_VALUE(CustomersPageEntity, total, customers)

struct CustomersStatisticsEntity {
    qint64 registeredLastWeek = 0;
    qint64 notReturned = 0;
    qint64 birthdaysToday = 0;
    bool operator==(const CustomersStatisticsEntity&) const = default;
};
TOVIX_VALUE(CustomersStatisticsEntity, registeredLastWeek, notReturned, birthdaysToday)

// Also the default column order; the stored form of a column is its name.
enum class CustomersListColumn {
    // Renaming an enumerator changes its stored form, so customersListColumnNamed no longer finds
    // a layout entry saved under the old name.
    id,
    fullName,
    phone,
    groups,
    tags,
    gender,
    purchaseAmount,
    lastPurchase,
    birthday,
    registeredAt,
    registrationShop,
    balance,
    debt,
    actions
};
// allCustomersListColumns walks the described enumerators, so a new column has to be listed here
// as well as in the enum.
TOVIX_ENUM(CustomersListColumn, id, fullName, phone, groups, tags, gender, purchaseAmount, lastPurchase, birthday, registeredAt,
           registrationShop, balance, debt, actions)

// The fourteen columns in their declared order.
const QList<CustomersListColumn>& allCustomersListColumns();
QString customersListColumnName(CustomersListColumn column);
// Empty when no column has that name, so callers have to handle a stored name that is no longer
// known.
std::optional<CustomersListColumn> customersListColumnNamed(const QString& name);

// One entry of a table layout. A hidden column stays in the list with `isVisible` false, which
// keeps its place.
struct CustomersListColumnSettingEntity {
    CustomersListColumn column = CustomersListColumn::id;
    bool isVisible = true;
    bool operator==(const CustomersListColumnSettingEntity&) const = default;
};
TOVIX_VALUE(CustomersListColumnSettingEntity, column, isVisible)

// All fourteen columns, visible, in the default order.
QList<CustomersListColumnSettingEntity> defaultCustomersListColumns();

// deleteCustomer wraps this in an optional, so its callers have a third outcome to handle: no
// value.
enum class CustomerDeletionResult { deleted,
                                    locked };
TOVIX_ENUM(CustomerDeletionResult, deleted, locked)

struct CustomersDateRangeEntity {
    // A default-built range holds two invalid date-times; having no range is expressed by the
    // filter's empty optional instead.
    QDateTime start;
    QDateTime end;
    bool operator==(const CustomersDateRangeEntity&) const = default;
};
TOVIX_VALUE(CustomersDateRangeEntity, start, end)

enum class NoPurchasePeriodUnit { day,
                                  month,
                                  year };
TOVIX_ENUM(NoPurchasePeriodUnit, day, month, year)

struct NoPurchasePeriodEntity {
    // Counted in `unit`: 2 with `year` is two years, and a default-built value is one month.
    int amount = 1;
    NoPurchasePeriodUnit unit = NoPurchasePeriodUnit::month;
    bool operator==(const NoPurchasePeriodEntity&) const = default;
};
TOVIX_VALUE(NoPurchasePeriodEntity, amount, unit)

struct CustomersListFilterEntity {
    QString search;
    QList<CustomerGroupEntity> groups;
    QList<CustomerGroupEntity> tags;
    QList<ShopEntity> registrationShops;
    // Unset differs from `unspecified`, which is itself a gender value a customer can have.
    std::optional<CustomerGender> gender;
    // An unset bound is distinct from a bound of 0.
    std::optional<double> purchaseAmountFrom;
    std::optional<double> purchaseAmountTo;
    std::optional<CustomersDateRangeEntity> birthday;
    std::optional<CustomersDateRangeEntity> lastPurchase;
    std::optional<CustomersDateRangeEntity> registration;
    std::optional<NoPurchasePeriodEntity> noPurchase;
    bool operator==(const CustomersListFilterEntity&) const = default;

    // Returns a changed copy and leaves this filter as it was, so the old and new filters can
    // still be compared.
    CustomersListFilterEntity withSearch(QString text) const {
        auto copy = *this;
        copy.search = std::move(text);
        return copy;
    }
};
TOVIX_VALUE(CustomersListFilterEntity, search, groups, tags, registrationShops, gender, purchaseAmountFrom, purchaseAmountTo, birthday,
            lastPurchase, registration, noPurchase)

// The filter's search text cut into words at runs of white space.
QList<QString> customersSearchWords(const QString& search);

}  // namespace tovix::customers_list
