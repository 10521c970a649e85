#pragma once

// The customers that match the page's filter as a one-sheet spreadsheet, with the columns the
// table shows.

#include "core/utils/files/xlsx_file_saver.h"
#include "features/customers_list/domain/customers_list_entities.h"

#include <memory>

namespace tovix::customers_list {

class CustomersListRepository;

// The sheet an export writes into as the customers come: the header row first, then a row per
// customer. In two steps, so that an export makes the next slice's rows while the last is
// written: rowsOf() on any thread, one slice at a time in order, then write() of its rows, from
// one thread at a time.
class CustomersXlsxSheet {
public:
    virtual ~CustomersXlsxSheet() = default;
    virtual QList<QList<XlsxCell>> rowsOf(const QList<CustomerListItemEntity>& customers) = 0;
    virtual void write(QList<QList<XlsxCell>> rows) = 0;
    void append(const QList<CustomerListItemEntity>& customers) { write(rowsOf(customers)); }
};

// Reads the customers the filter matches a slice at a time; each slice's rows are made and then
// written on pool threads while the store reads the next and the last is written. A failure is thrown once the rows already handed
// over are written.
QCoro::Task<void> writeCustomersExport(std::shared_ptr<CustomersListRepository> repository, CustomersListFilterEntity filter,
                                       std::shared_ptr<CustomersXlsxSheet> sheet);

class CustomersXlsxExporter {
public:
    explicit CustomersXlsxExporter(std::shared_ptr<XlsxFileSaver> saver) : saver_(std::move(saver)) {}
    virtual ~CustomersXlsxExporter() = default;

    // The written file's path; none when the user cancelled the save dialog.
    virtual QCoro::Task<std::optional<QString>> exportCustomers(QList<CustomerListItemEntity> customers, QList<CustomersListColumn> columns) const;
    // Header row of translated titles, then one row per customer; "actions" is never exported.
    static XlsxWorkbook build(const QList<CustomerListItemEntity>& customers, const QList<CustomersListColumn>& columns);

    // A sheet written into the file as the customers come (titles and gender texts translated
    // here, on the calling thread), and the file saved where the user chooses once every customer
    // is appended.
    virtual std::shared_ptr<CustomersXlsxSheet> openSheet(const QList<CustomersListColumn>& columns) const;
    virtual QCoro::Task<std::optional<QString>> saveSheet(std::shared_ptr<CustomersXlsxSheet> sheet) const;
    // The finished file's bytes of a sheet from openSheet(), without asking where; empty when it
    // cannot be encoded.
    static QByteArray encodeSheet(const std::shared_ptr<CustomersXlsxSheet>& sheet);

private:
    std::shared_ptr<XlsxFileSaver> saver_;
};

}  // namespace tovix::customers_list
