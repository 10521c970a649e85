#pragma once

// The sales history's values: the filter the panel edits, the fiscal filter, one page of
// orders grouped by sale day, the query arguments and the tab keys of the store.

#include "core/value/value.h"
#include "shared/domain/entities/option.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/permission_entity.h"

#include <QMap>

namespace tovix::all_sales {

using Permissions = QMap<QString, PermissionEntity>;

enum class TransactionType { epos,
                             nonEpos };
TOVIX_ENUM(TransactionType, epos, nonEpos)

struct FilterModel {
    QList<Option> selectedShops;
    QList<Option> selectedPayments;
    std::optional<Option> selectedSeller;
    std::optional<Option> selectedCashier;
    std::optional<double> sumFrom;
    std::optional<double> sumTo;
    std::optional<TransactionType> transactionType;

    bool operator==(const FilterModel&) const = default;
};
TOVIX_VALUE(FilterModel, selectedShops, selectedPayments, selectedSeller, selectedCashier, sumFrom, sumTo, transactionType)

// The orders of one sale day ("dd.MM.yyyy", empty for orders without a readable sale time), and
// those of them written without the fiscal data their receipt was sent for.
struct OrderDayGroup {
    QString day;
    QList<OrderEntity> orders;
    QList<QString> fiscalDataMissing;
    bool operator==(const OrderDayGroup&) const = default;
};
TOVIX_VALUE(OrderDayGroup, day, orders, fiscalDataMissing)

struct OrderByDateEntity {
    qint64 count = 0;
    QList<OrderDayGroup> groups;
    // False when the page came before its selection was counted (asked with `countLater`):
    // `count` is not known then, and the store's countOrders reads it.
    bool counted = true;
    bool operator==(const OrderByDateEntity&) const = default;
};
TOVIX_VALUE(OrderByDateEntity, count, groups, counted)

namespace tab_keys {
inline const QString all = QStringLiteral("all");
inline const QString offline = QStringLiteral("offline");
inline const QString deleted = QStringLiteral("deleted");
inline const QString success = QStringLiteral("SUCCESS");
inline const QString process = QStringLiteral("PROCESS");
inline const QString fail = QStringLiteral("FAIL");
}  // namespace tab_keys

// The page's tab index as the store's key; none for an index out of range.
std::optional<QString> tabKeyOf(int tab);

// The arguments of the page query and of the statistics (which ignore status, fiscal filter
// and paging). Dates are "yyyy-MM-dd".
struct AllSalesQuery {
    QString startDate;
    QString endDate;
    std::optional<QString> search;
    std::optional<QString> paymentTypeIds;
    std::optional<QString> sellerId;
    std::optional<QString> userId;
    std::optional<QString> shopIds;
    std::optional<double> sumFrom;
    std::optional<double> sumTo;
    std::optional<QString> status;
    std::optional<TransactionType> transactionType;
    int limit = 10;
    int page = 1;
    // The page may come before the selection's count where counting it would hold the rows (a
    // filter tests every order of the period).
    bool countLater = false;
    bool operator==(const AllSalesQuery&) const = default;
};
TOVIX_VALUE(AllSalesQuery, startDate, endDate, search, paymentTypeIds, sellerId, userId, shopIds, sumFrom, sumTo, status, transactionType,
            limit, page, countLater)

}  // namespace tovix::all_sales
