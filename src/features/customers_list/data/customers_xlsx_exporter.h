#pragma once

// The customers that match the page's filter as a one-sheet spreadsheet, with the columns the
// table shows.

#include "core/utils/files/xlsx_file_saver.h"
#include "features/customers_list/domain/customers_list_entities.h"

#include <memory>

namespace tovix::customers_list {

class CustomersXlsxExporter {
public:
    explicit CustomersXlsxExporter(std::shared_ptr<XlsxFileSaver> saver) : saver_(std::move(saver)) {}
    virtual ~CustomersXlsxExporter() = default;

    // The written file's path; none when the user cancelled the save dialog.
    virtual QCoro::Task<std::optional<QString>> exportCustomers(QList<CustomerListItemEntity> customers, QList<CustomersListColumn> columns) const;
    // Header row of translated titles, then one row per customer; "actions" is never exported.
    static XlsxWorkbook build(const QList<CustomerListItemEntity>& customers, const QList<CustomersListColumn>& columns);

private:
    std::shared_ptr<XlsxFileSaver> saver_;
};

}  // namespace tovix::customers_list
