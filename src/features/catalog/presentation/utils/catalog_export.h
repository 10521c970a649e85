#pragma once

// The spreadsheet export of the catalogue: columns from the table layout, rows across shops or
// one per shop, and the workbook built and saved off the UI thread.

#include "core/utils/files/xlsx_file_saver.h"
#include "features/catalog/domain/entities/catalog_entities.h"
#include "features/catalog/domain/entities/catalog_export_entities.h"
#include "shared/domain/entities/shop_entity.h"

#include <QCoroTask>
#include <QSet>

#include <memory>
#include <optional>

namespace tovix::catalog {

// The table's layout when the state has none.
const QList<CatalogTableColumnTypes>& defaultExportColumnTypes();
bool isCatalogXlsxCurrencyColumnAvailable(CatalogTableColumnTypes type, double rate);
QList<CatalogXlsxColumn> xlsxColumnsOf(const QList<TableSettingOption>& options, double rate, bool perShop);
QList<CatalogShopSelection> xlsxShopSelectionsOf(const QList<TableSettingOption>& options);
// The smallest non-zero number, 0 when there is none.
double lowestPrice(const QList<double>& values);

// What the rows are made from, besides the records.
struct CatalogExportContext {
    // None: every shop counts.
    std::optional<QSet<QString>> permittedShops;
    double rate = 1;
    ProductQuantityTab quantityTab = ProductQuantityTab::all;
    QSet<int> valueColumns;  // CatalogTableColumnTypes whose values are computed
};

QList<XlsxProductEntity> productsAcrossShops(const QList<CatalogExportProductEntity>& records, const CatalogExportContext& context);
QList<XlsxProductEntity> productsPerShop(const QList<CatalogExportProductEntity>& records, const QList<CatalogShopSelection>& selections,
                                         const QList<ShopEntity>& shops, const CatalogExportContext& context);

// How records become sheet rows: per shop when there are selections, across shops otherwise.
struct CatalogRowShape {
    QList<CatalogShopSelection> selections;
    QList<ShopEntity> shops;
    CatalogExportContext context;

    QList<XlsxProductEntity> rowsOf(const QList<CatalogExportProductEntity>& records) const;
};

// The sheet an export writes into as its rows are made: the header row first, then the rows of
// each slice numbered on from the last. Appended from one thread at a time.
class CatalogXlsxSheet {
public:
    virtual ~CatalogXlsxSheet() = default;
    virtual void append(const QList<XlsxProductEntity>& rows) = 0;
};

class CatalogRepository;

// Reads the records the filter matches a slice at a time and appends each slice's rows to the
// sheet on a pool thread, while the store reads the next slice. A failed read is thrown once the
// rows already handed over are written.
QCoro::Task<void> writeCatalogExport(std::shared_ptr<CatalogRepository> repository, CatalogSearchFilter filter, CatalogRowShape shape,
                                     std::shared_ptr<CatalogXlsxSheet> sheet);

class GenerateXlsxForCatalogTable {
public:
    explicit GenerateXlsxForCatalogTable(std::shared_ptr<XlsxFileSaver> saver);
    virtual ~GenerateXlsxForCatalogTable() = default;

    static XlsxWorkbook buildWorkbook(const QList<XlsxProductEntity>& rows, const QList<CatalogXlsxColumn>& columns, bool perShop,
                                      const QStringList& headerTexts);
    static QStringList headers(const QList<CatalogXlsxColumn>& columns, bool perShop);
    // The cells of the row at `number` (from 0).
    static QList<XlsxCell> rowCells(const XlsxProductEntity& row, qsizetype number, const QList<CatalogXlsxColumn>& columns, bool perShop);

    // A sheet written into the file as its rows come (header texts translated here, on the calling
    // thread), and the file saved where the user chooses once every row is appended.
    virtual std::shared_ptr<CatalogXlsxSheet> openSheet(const QList<CatalogXlsxColumn>& columns, bool perShop) const;
    virtual QCoro::Task<std::optional<QString>> saveSheet(std::shared_ptr<CatalogXlsxSheet> sheet);
    // The finished file's bytes of a sheet from openSheet(), without asking where; empty when it
    // cannot be encoded.
    static QByteArray encodeSheet(const std::shared_ptr<CatalogXlsxSheet>& sheet);

    // Built on a pool thread.
    QCoro::Task<XlsxWorkbook> generateExcel(QList<XlsxProductEntity> rows, QList<CatalogXlsxColumn> columns, bool perShop) const;
    // The saved path; none when the user cancelled the save dialog.
    virtual QCoro::Task<std::optional<QString>> generateAndDownloadExcel(QList<XlsxProductEntity> rows, QList<CatalogXlsxColumn> columns,
                                                                         bool perShop);

private:
    std::shared_ptr<XlsxFileSaver> saver_;
};

}  // namespace tovix::catalog
