#include "features/customers_list/data/customers_xlsx_exporter.h"

#include "features/customers_list/domain/customer_display_texts.h"

namespace tovix::customers_list {

namespace {

XlsxCell customerCell(const CustomerListItemEntity& c, CustomersListColumn column) {
    switch (column) {
    case CustomersListColumn::purchaseAmount: return XlsxCell(c.purchaseAmount);
    case CustomersListColumn::balance: return XlsxCell(c.balance);
    case CustomersListColumn::debt: return XlsxCell(c.debtAmount);
    default: break;
    }
    // Written as a string cell whatever it starts with, so a name like "=HYPERLINK(...)" stays text.
    const QString text = customerColumnText(c, column, QString());
    return XlsxCell(text == QStringLiteral("-") ? QString() : text);
}

}  // namespace

XlsxWorkbook CustomersXlsxExporter::build(const QList<CustomerListItemEntity>& customers, const QList<CustomersListColumn>& columns) {
    QList<CustomersListColumn> shown;
    for (auto c : columns) {
        if (c != CustomersListColumn::actions) shown.push_back(c);
    }
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet(QStringLiteral("Customers"));
    QList<XlsxCell> header;
    for (auto c : shown) header.push_back(XlsxCell::headingOf(CustomersListColumnTitle::title(c)));
    sheet.appendRow(std::move(header));
    sheet.rows.reserve(customers.size() + 1);
    for (const auto& customer : customers) {
        QList<XlsxCell> row;
        row.reserve(shown.size());
        for (auto c : shown) row.push_back(customerCell(customer, c));
        sheet.appendRow(std::move(row));
    }
    return book;
}

QCoro::Task<std::optional<QString>> CustomersXlsxExporter::exportCustomers(QList<CustomerListItemEntity> customers,
                                                                          QList<CustomersListColumn> columns) const {
    auto book = build(customers, columns);
    customers.clear();
    co_return co_await saver_->save(std::move(book), QStringLiteral("customers"));
}

}  // namespace tovix::customers_list
