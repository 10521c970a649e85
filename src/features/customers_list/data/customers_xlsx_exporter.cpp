#include "features/customers_list/data/customers_xlsx_exporter.h"

#include "features/customers_list/domain/customer_display_texts.h"

#include <QHash>

#include <array>
#include <optional>

namespace tovix::customers_list {

namespace {

// A whole export repeats a few thousand days and three genders: each text is made once.
class RepeatedTexts {
public:
    const QString& date(const std::optional<QDateTime>& at) {
        if (!at || !at->isValid()) return dash_;
        const qint64 day = at->date().toJulianDay();
        auto it = dates_.find(day);
        if (it == dates_.end()) it = dates_.insert(day, customerDateText(at));
        return *it;
    }
    const QString& gender(CustomerGender gender) {
        auto& text = genders_[std::size_t(gender)];
        if (!text) text = customerGenderText(gender);
        return *text;
    }

private:
    QString dash_ = QStringLiteral("-");
    QHash<qint64, QString> dates_;
    std::array<std::optional<QString>, 3> genders_;
};

QString customerCellText(const CustomerListItemEntity& c, CustomersListColumn column, RepeatedTexts& repeated) {
    switch (column) {
    case CustomersListColumn::gender: return repeated.gender(c.gender);
    case CustomersListColumn::lastPurchase: return repeated.date(c.lastPurchaseDate);
    case CustomersListColumn::birthday: return repeated.date(c.dateOfBirth);
    case CustomersListColumn::registeredAt: return repeated.date(c.registeredAt);
    default: return customerColumnText(c, column, QString());
    }
}

XlsxCell customerCell(const CustomerListItemEntity& c, CustomersListColumn column, RepeatedTexts& repeated) {
    switch (column) {
    case CustomersListColumn::purchaseAmount: return XlsxCell(c.purchaseAmount);
    case CustomersListColumn::balance: return XlsxCell(c.balance);
    case CustomersListColumn::debt: return XlsxCell(c.debtAmount);
    default: break;
    }
    // Written as a string cell whatever it starts with, so a name like "=HYPERLINK(...)" stays text.
    const QString text = customerCellText(c, column, repeated);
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
    RepeatedTexts repeated;
    for (const auto& customer : customers) {
        QList<XlsxCell> row;
        row.reserve(shown.size());
        for (auto c : shown) row.push_back(customerCell(customer, c, repeated));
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
