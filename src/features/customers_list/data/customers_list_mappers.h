#pragma once

// The pure rules between the customers page and the store: the filter as a store query, the
// stored customer as a table row, the stored column layout, and the date helpers they share.

#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/models/customer_list_query.h"
#include "core/database_sqlite/tables/customer_list_column_table.h"
#include "features/customers_list/domain/customers_list_entities.h"

#include <QHash>
#include <QTimeZone>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// What an export reads again and again, kept across its slices: a local time costs a zone
// lookup per reading and a whole export repeats the same few thousand date texts, so each
// distinct text is read once, and the plain stored forms are read in the system zone taken once;
// repeated texts (names, genders, groups, shops) are made once.
class CustomerExportReadings {
public:
    CustomerExportReadings();
    std::optional<QDateTime> date(std::optional<std::string_view> stored);
    std::optional<QString> text(std::optional<std::string_view> stored);
    // The text trimmed, empty when none.
    QString trimmed(std::optional<std::string_view> stored);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, std::optional<QDateTime>, Hash, std::equal_to<>> dates_;
    QTimeZone zone_;
    slice_reads::SharedTexts texts_;
};

namespace CustomerListItemMapper {
CustomerListItemEntity toListItemEntity(const CustomerSnapshot& customer);
// The rows of an export's slice, customers in the slice's order (places without a stored
// customer left out), each as toListItemEntity makes it of the same stored customer.
QList<CustomerListItemEntity> ofExportRows(const CustomerExportRows& rows, CustomerExportReadings& readings);
}

// Stored rows in their order: unknown names and repeats dropped, missing columns appended visible.
QList<CustomersListColumnSettingEntity> customersListColumnsOf(const QList<CustomerListColumnTableData>& rows);

namespace CustomersListColumnSettingRowMapper {
CustomerListColumnRecord toRow(const CustomersListColumnSettingEntity& setting);
}

}  // namespace tovix::customers_list
