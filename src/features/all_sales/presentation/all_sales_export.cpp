/*
 * Reads the orders of a sales search slice by slice and turns them into a saved spreadsheet.
 * eachOrderSliceOf drives the reading: it works from the ids of the whole search where the
 * repository lists them and walks the pages otherwise, with one read running ahead while the sink
 * handles the slice in hand. everyOrderOf plugs in a sink that joins the slices into one result.
 * On the writing side a SalesExportSheet collects the header and the rows made from each slice,
 * and AllSalesExporter::save turns it into a file. Appending has to be over before save is called,
 * since both work on the same sheet.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/all_sales/presentation/all_sales_export.h"

#include "core/async/async.h"
#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace tovix::all_sales {

namespace {

// Six decimals first, then the zeros behind the point are cut, and the point too when nothing is
// left behind it: 12.5 goes from "12.500000" to "12.5", 100 from "100.000000" over "100." to
// "100". The loop asks for a point on each turn, so the zeros of a whole number stay. An absent
// value gives an empty cell, not a zero.
QString exportPlainNumber(std::optional<double> v) {
    if (!v) return {};
    QString text = QString::number(*v, 'f', 6);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.')))) text.chop(1);
    // A tiny negative such as -0.0000001 is rounded to "-0.000000" and trimmed to "-0"; the cell
    // shows a plain zero instead.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

QString exportText(const std::optional<QString>& v) { return v.value_or(QString()); }

// The order's type in the sales history's words; a type it does not know stays as stored.
QString exportOrderType(const std::optional<QString>& type) {
    const QString t = type.value_or(QString());
    if (t.isEmpty()) return t;
    // Upper case, so "sale" and "SALE" look up the same key.
    const QString key = QStringLiteral("ALL_SALES_ORDER_TYPE_") + t.toUpper();
    const QString word = tr(key);
    // A lookup that hands back the key itself is taken as "no translation".
    return word == key ? t : word;
}

// The sale's time as the history lists it (the shop's clock); an order never sold by its creation.
QString exportOrderTime(const OrderEntity& order) {
    // An empty sold time counts as missing, the same as an absent one.
    const auto& at = order.displaySoldAt && !order.displaySoldAt->isEmpty() ? order.displaySoldAt : order.createdAt;
    return shopTimeText(at, kLocalDateTimePattern);
}

}  // namespace

namespace {

using ReadAhead = std::optional<QCoro::Task<OrderByDateEntity>>;

// A read under way ends before its frame goes; its answer (or failure) is not wanted.
QCoro::Task<void> endedUnread(ReadAhead ahead) {
    // Empty when the last slice has been taken or when the read itself failed: there is nothing to
    // wait for.
    if (!ahead) co_return;
    try {
        // Whatever this read throws is dropped, so it cannot take the place of the failure the
        // caller is about to rethrow.
        auto reading = std::move(*ahead);
        ahead.reset();
        co_await std::move(reading);
    } catch (...) {
    }
}

// The slices by the ids of the whole search, read once: each slice's orders whole, the next
// slice read while the sink takes this one.
QCoro::Task<void> eachSliceOfIds(std::shared_ptr<AllSalesRepository> repository, QStringList ids, int pageSize, OrderSliceSink sink) {
    // With 1200 ids and a page size of 500 the slices start at 0, 500 and 1000, and the sink is
    // told 500, 1000 and 1200. An empty list means no read and no call of the sink. pageSize must
    // be at least 1 or the loop would not move on; eachOrderSliceOf raises it before calling.
    const qint64 count = ids.size();
    qint64 given = 0;
    auto readFrom = [&](qint64 from) { return repository->ordersOf(ids.mid(from, pageSize)); };
    ReadAhead ahead;
    if (count > 0) ahead.emplace(readFrom(0));
    std::exception_ptr failure;
    try {
        for (qint64 from = 0; from < count; from += pageSize) {
            // The read for this slice is there on each turn: it was started before the loop or on
            // the turn before, under the same test the loop makes.
            auto reading = std::move(*ahead);
            // An optional whose content was moved out still counts as filled. Emptied here, it
            // tells endedUnread after a failed await that no read is pending.
            ahead.reset();
            OrderByDateEntity slice = co_await std::move(reading);
            if (from + pageSize < count) ahead.emplace(readFrom(from + pageSize));
            // Counts the ids covered, not the orders that came back; the last slice is capped at
            // the total.
            given = std::min(count, from + pageSize);
            // The sink sees the count of the whole search in the slice as well, whatever the read
            // of these few ids put there.
            slice.count = count;
            auto giving = sink(std::move(slice), given, count);
            co_await std::move(giving);
        }
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the failure is kept, the read ahead is
        // waited out below, and only then is it thrown on. A failing sink takes the same way as a
        // failing read.
        failure = std::current_exception();
    }
    auto ending = endedUnread(std::move(ahead));
    co_await std::move(ending);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<void> eachOrderSliceOf(std::shared_ptr<AllSalesRepository> repository, AllSalesQuery query, int pageSize, OrderSliceSink sink) {
    // A page size of zero or less would keep the id loop from advancing.
    pageSize = std::max(pageSize, 1);
    auto listing = repository->everyOrderId(query);
    std::optional<QStringList> ids = co_await std::move(listing);
    // A list that is present but empty is an answer too: the search found nothing, and the pages
    // are not tried. Only an absent list leads to them.
    if (ids) {
        auto slicing = eachSliceOfIds(std::move(repository), std::move(*ids), pageSize, std::move(sink));
        co_await std::move(slicing);
        co_return;
    }
    // Ids already handed to the sink, across all pages. Its size is also the progress the sink is
    // told and the measure for stopping.
    QSet<QString> seen;
    // The page and limit the caller's query carried are overwritten, so the walk starts at the
    // first page.
    query.limit = pageSize;
    query.page = 1;
    // The next page is read while the sink takes this one.
    ReadAhead ahead(repository->getOrdersByDate(query));
    std::exception_ptr failure;
    try {
        for (;; ++query.page) {
            auto reading = std::move(*ahead);
            ahead.reset();
            OrderByDateEntity page = co_await std::move(reading);
            // The page is regrouped into a fresh slice, so a day whose orders were all seen before
            // leaves no empty group behind.
            OrderByDateEntity slice;
            slice.count = page.count;
            for (auto& group : page.groups) {
                for (auto& order : group.orders) {
                    // An order that moved on to the next page meanwhile comes once.
                    const QString id = order.id.value_or(QString());
                    // An order without an id cannot be recognised again and is passed on as it is.
                    if (!id.isEmpty() && seen.contains(id)) continue;
                    seen.insert(id);
                    // A day's group is opened by its first kept order. Only the last group is
                    // compared, which relies on a day's orders standing together; a day that runs
                    // over a page end opens again in the next slice.
                    if (slice.groups.isEmpty() || slice.groups.back().day != group.day) slice.groups.push_back(OrderDayGroup{group.day, {}});
                    slice.groups.back().orders.push_back(std::move(order));
                }
            }
            // A page that brought nothing new ends the walk even if the count promises more;
            // without that, a repository repeating its rows would keep the loop going. With 1200
            // orders in pages of 500 the walk normally ends on the third page, when 1200 ids have
            // been seen.
            const bool added = !slice.groups.isEmpty();
            // A search shorter than a page answers it whole for any page number.
            const bool last = !added || qint64(seen.size()) >= page.count;
            if (!last) {
                // A copy, because the loop header does the counting: query.page stays the page in
                // hand while the next one is read.
                AllSalesQuery next = query;
                next.page = query.page + 1;
                ahead.emplace(repository->getOrdersByDate(next));
            }
            if (added) {
                auto giving = sink(std::move(slice), seen.size(), page.count);
                co_await std::move(giving);
            }
            // Left only after the sink has had the final slice; no read was started for a last
            // page, so nothing is pending.
            if (last) break;
        }
    } catch (...) {
        // Kept and rethrown after the pending read has ended, as in eachSliceOfIds.
        failure = std::current_exception();
    }
    auto ending = endedUnread(std::move(ahead));
    co_await std::move(ending);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<OrderByDateEntity> everyOrderOf(std::shared_ptr<AllSalesRepository> repository, AllSalesQuery query, int pageSize) {
    // Shared with the sink, which is moved down into the reading coroutine and keeps its own hold
    // on the result. If no slice comes, the sink does not run and the result is a default one.
    auto all = std::make_shared<OrderByDateEntity>();
    auto reading = eachOrderSliceOf(std::move(repository), std::move(query), pageSize,
                                    [all](OrderByDateEntity slice, qint64, qint64 count) -> QCoro::Task<void> {
                                        all->count = count;
                                        for (auto& group : slice.groups) {
                                            // Joins a day split over two slices: when one slice
                                            // ends in the day the next begins with, the orders go
                                            // into the group already open.
                                            if (all->groups.isEmpty() || all->groups.back().day != group.day) all->groups.push_back(OrderDayGroup{group.day, {}});
                                            all->groups.back().orders += std::move(group.orders);
                                        }
                                        co_return;
                                    });
    co_await std::move(reading);
    co_return std::move(*all);
}

// A refusal is logged and not thrown, so an export whose file is already written still ends with
// its path.
QCoro::Task<void> DesktopFolderOpener::openFolder(QString path) {
    // A desktop without a file manager opens nothing: the end message names the file all the same.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) Log::w(QStringLiteral("the export's folder %1 could not be shown").arg(QDir::toNativeSeparators(path)));
    co_return;
}

// The order here is the order of the cells in salesExportRows: sixteen keys and three more,
// nineteen columns. A column added or moved in one has to be added or moved in the other.
QList<XlsxCell> salesExportHeader() {
    static const char* const keys[] = {"EXCEL_DATE", "EXCEL_TRANSACTION_ID", "EXCEL_TRANSACTION_TYPE", "EXCEL_SHOP",
                                       "EXCEL_CLIENT_NAME", "EXCEL_CLIENT_PHONE", "EXCEL_CASHIER_NAME", "EXCEL_PRODUCT_NAME",
                                       "EXCEL_ARTICULE", "EXCEL_BARCODE", "EXCEL_MEASUREMENT_UNIT", "EXCEL_SOLD_QUANTITY",
                                       "EXCEL_RETURNED_QUANTITY", "EXCEL_REVENUE", "EXCEL_RETURNS_SUM", "EXCEL_NET_REVENUE"};
    QList<XlsxCell> row;
    for (const char* key : keys) row.push_back(XlsxCell(tr(QString::fromLatin1(key))));
    row.push_back(XlsxCell(tr(QStringLiteral("EXCEL_DELETED"))));
    row.push_back(XlsxCell(tr(QStringLiteral("EXCEL_COMMENT"))));
    row.push_back(XlsxCell(tr(QStringLiteral("EXCEL_CASHBOX"))));
    return row;
}

QList<QList<XlsxCell>> salesExportRows(const OrderByDateEntity& orders) {
    QList<QList<XlsxCell>> rows;
    for (const auto& group : orders.groups) {
        for (const auto& order : group.orders) {
            // An order without its detail or its item list gives no row at all.
            if (!order.orderDetail || !order.orderDetail->orderItems) continue;
            const auto& d = *order.orderDetail;
            const QString customer = d.customer ? exportText(d.customer->name) : QString();
            const QString phones = d.customer && d.customer->phoneNumbers ? d.customer->phoneNumbers->join(QLatin1Char(',')) : QString();
            // Three answers: yes, no, and an empty cell when the order does not say.
            const QString deleted = order.deleted ? tr(*order.deleted ? QStringLiteral("YES") : QStringLiteral("NO")) : QString();
            // The cash box by its id on every row: a sale not synced yet has no name for it.
            const QString cashbox = exportText(d.cashboxId);
            for (const auto& line : *d.orderItems) {
                const std::optional<MeasurementUnitEntity> unit = line.product ? line.product->measurementUnit : std::nullopt;
                const std::optional<QString> precision = unit ? unit->precision : std::nullopt;
                // Each sum is counted once, on the order that moved the money: a sold line's
                // revenue on its sale or exchange, a refund on the return's (or the exchange's)
                // returned line. A sale's returned marks are the returns' own rows, so they add
                // no second refund, and no second returned piece, here.
                const bool returnedLine = order.orderType == QStringLiteral("RETURN") ||
                                          (line.measurementValue.value_or(0) <= 0 && line.returnedMeasurementValue.value_or(0) > 0);
                // The sign of the stored total is dropped, so the refund column is positive and
                // the net turns negative. Without a total the refund is price times returned
                // pieces: 2 pieces at 10000 give a refund of 20000, revenue 0 and net -20000.
                const double lineSum = line.totalPrice ? std::abs(*line.totalPrice)
                                                       : std::abs(line.price.value_or(0) * line.returnedMeasurementValue.value_or(0));
                // A sold line without a total leaves the revenue cell empty, while its net is
                // worked out as 0.
                const std::optional<double> revenue = returnedLine ? std::optional<double>(0.0) : line.totalPrice;
                // A sale of 3 pieces for 30000 with 1 marked as returned shows revenue 30000,
                // refund 0, returned pieces 0 and net 30000.
                const double returned = returnedLine ? lineSum : 0.0;
                // A sold line's mark of what came back later is the return's own row.
                const std::optional<double> returnedPieces =
                    returnedLine ? line.returnedMeasurementValue : line.returnedMeasurementValue ? std::optional<double>(0.0)
                                                                                                 : std::nullopt;
                // Nineteen cells, in the order of salesExportHeader.
                QList<XlsxCell> r;
                r << XlsxCell(exportOrderTime(order)) << XlsxCell(exportText(order.orderNumber)) << XlsxCell(exportOrderType(order.orderType))
                  << XlsxCell(d.shop ? exportText(d.shop->name) : QString()) << XlsxCell(customer) << XlsxCell(phones)
                  << XlsxCell(d.user ? exportText(d.user->name) : QString()) << XlsxCell(line.product ? exportText(line.product->name) : QString())
                  << XlsxCell(line.product ? exportText(line.product->sku) : QString())
                  << XlsxCell(line.product ? exportText(line.product->barcode) : QString()) << XlsxCell(unit ? exportText(unit->name) : QString())
                  << XlsxCell(formatMeasure(line.measurementValue, precision)) << XlsxCell(formatMeasure(returnedPieces, precision))
                  << XlsxCell(exportPlainNumber(revenue)) << XlsxCell(exportPlainNumber(returned))
                  << XlsxCell(exportPlainNumber(revenue.value_or(0) - returned)) << XlsxCell(deleted) << XlsxCell(exportText(d.comment))
                  << XlsxCell(cashbox);
                rows.push_back(std::move(r));
            }
        }
    }
    return rows;
}

QString salesExportFileName(const QDate& start, const QDate& end, const QString& uuid) {
    // Underscores stand in the times because a colon is among the characters replaced below.
    const QString period = start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00_00_00 - ") + end.toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(" 00_00_00");
    QString name = Translator::instance().tr(QStringLiteral("ALL_SALES_EXPORT_FILE_NAME"), {}, {{QStringLiteral("period"), period}});
    static const QRegularExpression reserved(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1f]"));
    // Cleaned before the id and the extension are joined on. A slash in a translation becomes "_"
    // as well, so the name stays a single path part.
    name.replace(reserved, QStringLiteral("_"));
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    return name + QLatin1Char('_') + uuid + QStringLiteral(".xlsx");
}

// The header is appended here so that it is the first row and append only ever adds rows below it.
SalesExportSheet::SalesExportSheet() {
    writer_.addSheet(QStringLiteral("Sheet1"));
    writer_.appendRow(salesExportHeader());
}

void SalesExportSheet::append(const OrderByDateEntity& slice) {
    for (const auto& row : salesExportRows(slice)) writer_.appendRow(row);
}

// save reads an empty result as a failed encoding.
QByteArray SalesExportSheet::finish() { return writer_.finish(); }

QCoro::Task<QString> AllSalesExporter::exportOrders(OrderByDateEntity orders, QDate start, QDate end) const {
    auto sheet = std::make_shared<SalesExportSheet>();
    // The orders move into the pool task and are let go as soon as their rows are written, before
    // the file is encoded. The await below ends this work before save touches the sheet.
    auto writing = async::runInPool([sheet, orders = std::move(orders)]() mutable {
        sheet->append(orders);
        orders = {};
    });
    co_await std::move(writing);
    auto saving = save(std::move(sheet), start, end);
    co_return co_await std::move(saving);
}

QCoro::Task<QString> AllSalesExporter::save(std::shared_ptr<SalesExportSheet> sheet, QDate start, QDate end) const {
    // A folder given through deps_ wins over the system's. An empty answer fails here, before work
    // is handed to the pool.
    const QString folder = deps_.documentsFolder ? deps_.documentsFolder() : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) throw std::runtime_error("no Documents folder");
    const QString uuid = deps_.newUuid ? deps_.newUuid() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = folder + QLatin1Char('/') + salesExportFileName(start, end, uuid);
    // Encoding a week's sheet takes seconds: off the calling thread, with the file's writing.
    auto writing = async::runInPool([sheet = std::move(sheet), folder, path] {
        // mkpath also succeeds when the folder is there already.
        if (!QDir().mkpath(folder)) throw std::runtime_error("the Documents folder cannot be created");
        const QByteArray bytes = sheet->finish();
        if (bytes.isEmpty()) throw std::runtime_error("the workbook could not be encoded");
        // QSaveFile writes to a temporary file and puts it in place at commit. Opening, writing
        // the full length and committing are tried in that order, and the first to fail skips the
        // rest.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            file.cancelWriting();
            throw std::runtime_error("the spreadsheet could not be written: " + file.errorString().toStdString());
        }
    });
    co_await std::move(writing);
    // deps_ is read again after the wait, so the exporter has to outlive the task. Without an
    // opener the export ends with the file alone.
    if (deps_.opener) {
        auto opening = deps_.opener->openFolder(folder);
        co_await std::move(opening);
    }
    co_return path;
}

}  // namespace tovix::all_sales
