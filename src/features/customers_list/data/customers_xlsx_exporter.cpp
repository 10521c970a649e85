#include "features/customers_list/data/customers_xlsx_exporter.h"

#include "features/customers_list/domain/customer_display_texts.h"

#include "core/async/async.h"
#include "core/async/pool_sequence.h"
#include "core/async/pool_writes.h"
#include "core/utils/state_error.h"
#include "features/customers_list/domain/customers_list_repository.h"

#include <QHash>
#include <QThreadPool>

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

QList<XlsxCell> headerOf(const TranslatedTexts& translated) {
    QList<XlsxCell> header;
    for (const auto& title : translated.headers) header.push_back(XlsxCell::headingOf(title));
    return header;
}

QList<XlsxCell> rowOf(const CustomerListItemEntity& customer, const TranslatedTexts& translated, RepeatedTexts& repeated) {
    QList<XlsxCell> row;
    row.reserve(translated.shown.size());
    for (auto c : translated.shown) row.push_back(customerCell(customer, c, repeated));
    return row;
}

XlsxWorkbook workbookOf(const QList<CustomerListItemEntity>& customers, const TranslatedTexts& translated) {
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet(QStringLiteral("Customers"));
    sheet.appendRow(headerOf(translated));
    sheet.rows.reserve(customers.size() + 1);
    RepeatedTexts repeated(translated);
    for (const auto& customer : customers) sheet.appendRow(rowOf(customer, translated, repeated));
    return book;
}

// The sheet written straight into the file.
class WrittenCustomersSheet final : public CustomersXlsxSheet {
public:
    explicit WrittenCustomersSheet(TranslatedTexts translated)
        : writer(std::make_shared<XlsxWriter>()), translated_(std::move(translated)), repeated_(translated_) {
        writer->addSheet(QStringLiteral("Customers"));
        writer->appendRow(headerOf(translated_));
    }
    QList<QList<XlsxCell>> rowsOf(const QList<CustomerListItemEntity>& customers) override {
        QList<QList<XlsxCell>> rows;
        rows.reserve(customers.size());
        for (const auto& customer : customers) rows.push_back(rowOf(customer, translated_, repeated_));
        return rows;
    }
    void write(QList<QList<XlsxCell>> rows) override {
        for (const auto& row : std::as_const(rows)) writer->appendRow(row);
        // Freed on another pool thread: the writing is the export's longest stage, and freeing a
        // slice's cells costs a sixth of writing them.
        QThreadPool::globalInstance()->start([rows = std::move(rows)]() mutable { rows = {}; });
    }

    const std::shared_ptr<XlsxWriter> writer;

private:
    const TranslatedTexts translated_;
    RepeatedTexts repeated_;
};

}  // namespace

XlsxWorkbook CustomersXlsxExporter::build(const QList<CustomerListItemEntity>& customers, const QList<CustomersListColumn>& columns) {
    return workbookOf(customers, translatedTextsOf(columns));
}

std::shared_ptr<CustomersXlsxSheet> CustomersXlsxExporter::openSheet(const QList<CustomersListColumn>& columns) const {
    return std::make_shared<WrittenCustomersSheet>(translatedTextsOf(columns));
}

QCoro::Task<std::optional<QString>> CustomersXlsxExporter::saveSheet(std::shared_ptr<CustomersXlsxSheet> sheet) const {
    auto written = std::dynamic_pointer_cast<WrittenCustomersSheet>(sheet);
    if (!written) throw StateError("not a sheet of this export");
    auto saving = saver_->save(written->writer, QStringLiteral("customers"));
    co_return co_await std::move(saving);
}

QByteArray CustomersXlsxExporter::encodeSheet(const std::shared_ptr<CustomersXlsxSheet>& sheet) {
    const auto written = std::dynamic_pointer_cast<WrittenCustomersSheet>(sheet);
    return written ? written->writer->finish() : QByteArray();
}

QCoro::Task<std::optional<QString>> CustomersXlsxExporter::exportCustomers(QList<CustomerListItemEntity> customers,
                                                                           QList<CustomersListColumn> columns) const {
    // A whole company's rows take longer than a frame to make: written on a pool thread, where the
    // customers are freed too.
    std::shared_ptr<CustomersXlsxSheet> sheet = openSheet(columns);
    auto building = async::runInPool([sheet, customers = std::move(customers)]() mutable {
        sheet->append(customers);
        customers.clear();
    });
    co_await std::move(building);
    auto saving = saveSheet(std::move(sheet));
    co_return co_await std::move(saving);
}

namespace {

// The slices' rows written on one pool thread without going back to the calling thread between
// them, the reading at most two slices ahead.
struct ExportPipeline {
    std::shared_ptr<CustomersXlsxSheet> sheet;
    async::PoolWrites<QList<QList<XlsxCell>>> writes;
};

// The slice's rows made on a pool thread, then queued for writing: the store and the next
// slices' rows go on while the slices before are written.
QCoro::Task<void> writeSlice(std::shared_ptr<ExportPipeline> p, QList<CustomerListItemEntity> slice) {
    auto making = async::runInPool([p, slice = std::move(slice)]() mutable {
        auto rows = p->sheet->rowsOf(slice);
        slice = {};
        return rows;
    });
    auto rows = co_await std::move(making);
    auto queueing = p->writes.queue(std::move(rows));
    co_await std::move(queueing);
}

}  // namespace

QCoro::Task<void> writeCustomersExport(std::shared_ptr<CustomersListRepository> repository, CustomersListFilterEntity filter,
                                       std::shared_ptr<CustomersXlsxSheet> sheet) {
    auto pipeline = std::make_shared<ExportPipeline>(ExportPipeline{sheet, {[sheet](QList<QList<XlsxCell>> rows) { sheet->write(std::move(rows)); }, 2}});
    auto reading = repository->getAllCustomersSlices(std::move(filter), [pipeline](QList<CustomerListItemEntity> slice) {
        return writeSlice(pipeline, std::move(slice));
    });
    auto finishing = async::awaitReadThenWrites(std::move(reading), pipeline->writes);
    co_await std::move(finishing);
}

}  // namespace tovix::customers_list
