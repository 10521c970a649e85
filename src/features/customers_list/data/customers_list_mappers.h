#pragma once

// The pure rules between the customers page and the store: the filter as a store query, the
// stored customer as a table row, the stored column layout, and the date helpers they share.

#include "core/database_sqlite/models/customer_list_query.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"
#include "features/customers_list/domain/customers_list_entities.h"

#include <QHash>

namespace tovix::customers_list {

// n calendar months earlier (n may be negative); the day is lowered to the target month's
// length, milliseconds are dropped.
QDateTime monthsBefore(const QDateTime& from, int n);
// "MM-dd" and "yyyy-MM-dd HH:mm:ss", as held, without zone conversion.
QString formatCustomerMonthDay(const QDateTime& at);
QString formatCustomerDay(const QDateTime& at);
QString formatCustomerTimestamp(const QDateTime& at);
// A no-purchase period counted back from `now`.
QDateTime countedBackFrom(const NoPurchasePeriodEntity& period, const QDateTime& now);
// A stored date text: ISO-8601 date or date-time, else "y-m-d" read leniently; none otherwise.
std::optional<QDateTime> parseCustomerDate(const std::optional<QString>& stored);

namespace CustomersListQueryMapper {
CustomerListQuery toQuery(const CustomersListFilterEntity& filter, const QString& companyId, const QDateTime& now);
}

namespace CustomerGroupRecordMapper {
CustomerGroupEntity toEntity(const CustomerGroupRecord& record);
}

// The date readings of one list's customers: a local time costs a zone lookup per reading, and a
// whole export repeats the same few thousand texts, so each distinct text is read once.
class CustomerDateReadings {
public:
    std::optional<QDateTime> read(const std::optional<QString>& stored);

private:
    QHash<QString, std::optional<QDateTime>> seen_;
};

namespace CustomerListItemMapper {
// Taken by value: a slice handed over whole moves its texts instead of sharing them across threads.
CustomerListItemEntity toListItemEntity(CustomerSnapshot customer, CustomerDateReadings* readings = nullptr);
}

// Stored rows in their order: unknown names and repeats dropped, missing columns appended visible.
QList<CustomersListColumnSettingEntity> customersListColumnsOf(const QList<CustomerListColumnTableData>& rows);

namespace CustomersListColumnSettingRowMapper {
CustomerListColumnRecord toRow(const CustomersListColumnSettingEntity& setting);
}

}  // namespace tovix::customers_list
