#include "features/customers_list/data/customers_xlsx_exporter.h"

#include "features/customers_list/domain/customer_display_texts.h"

#include "core/async/async.h"

#include <QHash>

#include <array>
#include <optional>

namespace tovix::customers_list {

namespace {

// The translated texts of a sheet, made on the calling thread so the rest can be built on any.
struct TranslatedTexts {
    QList<CustomersListColumn> shown;
    QList<QString> headers;
    std::array<QString, 3> genders;
};

TranslatedTexts translatedTextsOf(const QList<CustomersListColumn>& columns) {
    TranslatedTexts out;
    for (auto c : columns) {
        if (c == CustomersListColumn::actions) continue;
        out.shown.push_back(c);
        out.headers.push_back(CustomersListColumnTitle::title(c));
    }
    for (auto g : {CustomerGender::male, CustomerGender::female, CustomerGender::unspecified}) out.genders[std::size_t(g)] = customerGenderText(g);
    return out;
}

// A whole export repeats a few thousand days: each day's text is made once.
class RepeatedTexts {
public:
    explicit RepeatedTexts(const TranslatedTexts& translated) : translated_(translated) {}
    const QString& date(const std::optional<QDateTime>& at) {
        if (!at || !at->isValid()) return dash_;
        const qint64 day = at->date().toJulianDay();
        auto it = dates_.find(day);
        if (it == dates_.end()) it = dates_.insert(day, customerDateText(at));
        return *it;
    }
    const QString& gender(CustomerGender gender) const { return translated_.genders.at(std::size_t(gender)); }

private:
    const TranslatedTexts& translated_;
    QString dash_ = QStringLiteral("-");
    QHash<qint64, QString> dates_;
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

XlsxWorkbook workbookOf(const QList<CustomerListItemEntity>& customers, const TranslatedTexts& translated) {
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet(QStringLiteral("Customers"));
    QList<XlsxCell> header;
    for (const auto& title : translated.headers) header.push_back(XlsxCell::headingOf(title));
    sheet.appendRow(std::move(header));
    sheet.rows.reserve(customers.size() + 1);
    RepeatedTexts repeated(translated);
    for (const auto& customer : customers) {
        QList<XlsxCell> row;
        row.reserve(translated.shown.size());
        for (auto c : translated.shown) row.push_back(customerCell(customer, c, repeated));
        sheet.appendRow(std::move(row));
    }
    return book;
}

}  // namespace

XlsxWorkbook CustomersXlsxExporter::build(const QList<CustomerListItemEntity>& customers, const QList<CustomersListColumn>& columns) {
    return workbookOf(customers, translatedTextsOf(columns));
}

QCoro::Task<std::optional<QString>> CustomersXlsxExporter::exportCustomers(QList<CustomerListItemEntity> customers,
                                                                          QList<CustomersListColumn> columns) const {
    // A whole company's rows take longer than a frame to make: built on a pool thread, where the
    // customers are freed too.
    auto building = async::runInPool([customers = std::move(customers), translated = translatedTextsOf(columns)]() mutable {
        XlsxWorkbook book = workbookOf(customers, translated);
        customers.clear();
        return book;
    });
    XlsxWorkbook book = co_await std::move(building);
    co_return co_await saver_->save(std::move(book), QStringLiteral("customers"));
}

}  // namespace tovix::customers_list
