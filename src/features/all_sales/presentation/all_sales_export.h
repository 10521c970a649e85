#pragma once

// The sales spreadsheet: one row per order line of the listed orders, 19 text columns, saved
// into the Documents folder under a fresh name, then that folder is opened.

#include "core/utils/files/xlsx_workbook.h"
#include "features/all_sales/domain/all_sales_entities.h"
#include "features/all_sales/domain/all_sales_repository.h"

#include <QCoroTask>
#include <QDate>

#include <functional>
#include <memory>

namespace tovix::all_sales {

// The operating system's file browser.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    virtual QCoro::Task<void> openFolder(QString path) = 0;
};

class DesktopFolderOpener final : public FolderOpener {
public:
    QCoro::Task<void> openFolder(QString path) override;
};

// Every order the search of `query` finds, once each and in its order, read `pageSize` orders at
// a time whatever page `query` names; `count` is the search's count.
QCoro::Task<OrderByDateEntity> everyOrderOf(std::shared_ptr<AllSalesRepository> repository, AllSalesQuery query, int pageSize = 500);
// The same orders given slice by slice as they are read: each slice with the orders given so far
// (its own included) and the search's count; the next slice is read once the sink is done.
using OrderSliceSink = std::function<QCoro::Task<void>(OrderByDateEntity slice, qint64 given, qint64 count)>;
QCoro::Task<void> eachOrderSliceOf(std::shared_ptr<AllSalesRepository> repository, AllSalesQuery query, int pageSize, OrderSliceSink sink);

// The header row and the line rows of the sheet "Sheet1". Returned pieces count once, on the
// lines that took them back (a return's, an exchange's returned line); a sale's line shows none.
QList<XlsxCell> salesExportHeader();
QList<QList<XlsxCell>> salesExportRows(const OrderByDateEntity& orders);
// The file name of the period: the translated name with its period, "_", the id and ".xlsx";
// characters a file name cannot hold, and "..", become "_".
QString salesExportFileName(const QDate& start, const QDate& end, const QString& uuid);

// The workbook of an export, its line rows written slice by slice as the orders are read (one
// slice at a time, on any thread), then finished into the file's bytes.
class SalesExportSheet {
public:
    SalesExportSheet();
    void append(const OrderByDateEntity& slice);
    QByteArray finish();

private:
    XlsxWriter writer_;
};

class AllSalesExporter {
public:
    struct Deps {
        std::function<QString()> documentsFolder;  // the user's Documents when not set
        std::shared_ptr<FolderOpener> opener;
        std::function<QString()> newUuid;  // random when not set
    };
    explicit AllSalesExporter(Deps deps) : deps_(std::move(deps)) {}

    // Writes the workbook (through a temporary file in the same folder, renamed at the end, so
    // a failure leaves nothing) and opens the folder; throws on any failure. The written path.
    QCoro::Task<QString> exportOrders(OrderByDateEntity orders, QDate start, QDate end) const;
    // The same for a sheet written already: finished and saved on a pool thread.
    QCoro::Task<QString> save(std::shared_ptr<SalesExportSheet> sheet, QDate start, QDate end) const;

private:
    Deps deps_;
};

}  // namespace tovix::all_sales
