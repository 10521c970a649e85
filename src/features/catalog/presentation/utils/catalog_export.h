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

// A number as the sheet shows it: "#,##0.###" with blanks between thousands.
QString catalogXlsxNumber(double value);

class GenerateXlsxForCatalogTable {
public:
    explicit GenerateXlsxForCatalogTable(std::shared_ptr<XlsxFileSaver> saver);
    virtual ~GenerateXlsxForCatalogTable() = default;

    static XlsxWorkbook buildWorkbook(const QList<XlsxProductEntity>& rows, const QList<CatalogXlsxColumn>& columns, bool perShop,
                                      const QStringList& headerTexts);
    static QStringList headers(const QList<CatalogXlsxColumn>& columns, bool perShop);

    // Built on a pool thread.
    QCoro::Task<XlsxWorkbook> generateExcel(QList<XlsxProductEntity> rows, QList<CatalogXlsxColumn> columns, bool perShop) const;
    // The saved path; none when the user cancelled the save dialog.
    virtual QCoro::Task<std::optional<QString>> generateAndDownloadExcel(QList<XlsxProductEntity> rows, QList<CatalogXlsxColumn> columns,
                                                                         bool perShop);

private:
    std::shared_ptr<XlsxFileSaver> saver_;
};

}  // namespace tovix::catalog
