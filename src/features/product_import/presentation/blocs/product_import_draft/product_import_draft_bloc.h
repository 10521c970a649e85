/*
 * Holds the state, the events and the class declaration of a controller built on the core Bloc
 * base. Some events come from the page, such as a tab change or an edited cell, while those named
 * Loaded or Failed carry data or an error for the same state. The state is one value with
 * defaulted equality, so two states can be compared whole, and the draft page compares the one it
 * last showed with the new one to see what moved. The long operations are coroutines that get an
 * Emitter for the state, and five optional subscriptions stand for the data followed live.
 */
#pragma once

// One open goods-receipt document: its live rows, lines, shops and suppliers, the view settings
// of its table, scanning, line edits, the header, acceptance, deletion, the spreadsheet and the
// price tags. Messages, scanned names, unknown codes and price-tag products are one-state
// pulses: one state carries the value and the next clears it.

#include "core/bloc/controller.h"
#include "features/product_import/domain/repositories/product_import_repository.h"
#include "features/product_import/presentation/utils/product_import_xlsx_exporter.h"

#include <memory>

namespace tovix::product_import {

// A new field joins the comparison by itself, but its entry in the TOVIX_VALUE list below has to
// be written by hand.
struct ProductImportDraftState {
    ProductImportEntity document;
    bool isLoading = true;
    bool isSavingHeader = false;
    bool isAccepting = false;
    bool isDeleting = false;
    bool isScanEnabled = false;
    QString scannedName;
    QString unknownBarcode;
    QString notFoundBarcode;
    // Shown on the second tab of the page, and at zero the page refuses to ask for acceptance.
    qint64 receivingLineCount = 0;
    QList<ProductImportDraftRowEntity> rows;
    // Divided by limit to get the number of pages; catalogueCount below is the figure on the first
    // tab instead.
    qint64 totalCount = 0;
    qint64 catalogueCount = 0;
    double totalQuantity = 0;
    double totalSupplySum = 0;
    double totalRetailSum = 0;
    bool isStatisticsShown = true;
    ProductImportDraftTab tab = ProductImportDraftTab::all;
    QString search;
    int page = 1;
    int limit = 10;
    bool isFiltersShown = false;
    // An unset bound leaves that side of the price range open, which is different from a bound of
    // 0.
    std::optional<double> supplyPriceFrom;
    std::optional<double> supplyPriceTo;
    QSet<ProductImportColumn> hiddenColumns;
    bool isDownloading = false;
    bool isPreparingPriceTags = false;
    // The page hands over a non-empty list on each render, so a list left standing would open the
    // price tags again with the next unrelated state.
    QList<catalog::PriceTagProductEntity> priceTagProducts;
    QString successKey;
    QList<ShopEntity> shops;
    QList<SupplierEntity> suppliers;
    // Unlike the pulses, isDeleted and isAccepted may stay set: the page acts on the change from
    // false to true.
    bool isDeleted = false;
    bool isAccepted = false;
    QString failureKey;
    // The page tests this for a difference and ignores its size: going from 3 to 4 asks the table
    // to reset its editors once, and further states with 4 do not.
    int editResetVersion = 0;
    bool operator==(const ProductImportDraftState&) const = default;
};
// The price-tag products have no text form of their own; they are left out of the state's.
TOVIX_VALUE(ProductImportDraftState, document, isLoading, isSavingHeader, isAccepting, isDeleting, isScanEnabled, scannedName, unknownBarcode,
            notFoundBarcode, receivingLineCount, rows, totalCount, catalogueCount, totalQuantity, totalSupplySum, totalRetailSum,
            isStatisticsShown, tab, search, page, limit, isFiltersShown, supplyPriceFrom, supplyPriceTo, hiddenColumns, isDownloading,
            isPreparingPriceTags, successKey, shops, suppliers, isDeleted, isAccepted, failureKey, editResetVersion)

struct ProductImportDraftStarted {};
struct ProductImportDraftTabChanged {
    ProductImportDraftTab tab = ProductImportDraftTab::all;
};
struct ProductImportDraftSearchChanged {
    QString search;
};
struct ProductImportDraftPageChanged {
    int page = 1;
};
struct ProductImportDraftLimitChanged {
    int limit = 10;
};
struct ProductImportDraftStatisticsToggled {};
struct ProductImportDraftFiltersToggled {};
struct ProductImportDraftSupplyPriceFilterApplied {
    std::optional<double> from;
    std::optional<double> to;
};
struct ProductImportDraftColumnsChanged {
    QSet<ProductImportColumn> hiddenColumns;
};
struct ProductImportDraftDownloadRequested {};
struct ProductImportDraftPriceTagsRequested {};
// The edit events carry the whole row as the table handed it over, not just an id.
struct ProductImportDraftQuantityChanged {
    ProductImportDraftRowEntity row;
    std::optional<double> measurementValue;
};
struct ProductImportDraftSupplyPriceChanged {
    ProductImportDraftRowEntity row;
    std::optional<double> supplyPrice;
};
struct ProductImportDraftRetailPriceChanged {
    ProductImportDraftRowEntity row;
    std::optional<double> retailPrice;
};
struct ProductImportDraftSupplierChanged {
    ProductImportDraftRowEntity row;
    std::optional<QString> supplierId;
};
struct ProductImportDraftSupplyPriceAppliedToAll {
    std::optional<double> supplyPrice;
};
struct ProductImportDraftRetailPriceAppliedToAll {
    std::optional<double> retailPrice;
};
struct ProductImportDraftMarkupAppliedToAll {
    double percent = 0;
};
struct ProductImportDraftSupplierAppliedToAll {
    std::optional<QString> supplierId;
};
struct ProductImportDraftAcceptRequested {};
struct ProductImportDraftDeleteRequested {};
struct ProductImportDraftScanToggled {};
struct ProductImportDraftBarcodeScanned {
    QString barcode;
    // Read by the page at the moment of the scan, so it reflects the rights held then.
    bool canOfferCard = false;
};
// Sent by the page when the card offered for an unknown barcode has been made.
struct ProductImportDraftCardCreated {
    QString productId;
};
struct ProductImportDraftHeaderSaveRequested {
    QString name;
    QString shopId;
};
struct ProductImportDraftRowsLoaded {
    QList<ProductImportDraftRowEntity> rows;
    qint64 total = 0;
    qint64 catalogueTotal = 0;
};
struct ProductImportDraftDocumentLoaded {
    std::optional<ProductImportEntity> document;
};
struct ProductImportDraftShopsLoaded {
    QList<ShopEntity> shops;
};
struct ProductImportDraftSuppliersLoaded {
    QList<SupplierEntity> suppliers;
};
struct ProductImportDraftTotalsLoaded {
    ProductImportTotalsEntity totals;
};
struct ProductImportDraftFailed {
    std::exception_ptr error;
    QString failureKey;
};

// The exporter and the repository are shared, so both stay alive at least as long as this object.
class ProductImportDraftBloc : public bloc::Bloc<ProductImportDraftState> {
public:
    ProductImportDraftBloc(ProductImportEntity document, std::shared_ptr<const ProductImportXlsxExporter> exporter,
                           std::shared_ptr<ProductImportRepository> repository, QObject* parent = nullptr);
    ~ProductImportDraftBloc() override;

    // Static, so a state can be built from a document before there is a controller to hold it.
    static ProductImportDraftState initialState(const ProductImportEntity& document);
    // How often the rows query was opened; for tests.
    int rowQueries() const { return rowGeneration_; }

private:
    void onClosing() override;
    void registerViewHandlers();
    void registerEditHandlers();
    void registerDocumentHandlers();
    void watchRows(const ProductImportDraftState& state);
    // T is what the stream delivers and E the event that toEvent makes of it. The slot comes by
    // reference, so one function can serve subscriptions with different contents.
    template <class T, class E>
    void follow(std::optional<Subscription>& slot, Stream<T> stream, QString failureKey, std::function<E(const T&)> toEvent);
    static void emitFailure(const Emitter& emit, const QString& key);
    // The pointer to member picks the text field, so scannedName, unknownBarcode or successKey can
    // go through the same code.
    static void pulse(const Emitter& emit, QString ProductImportDraftState::*field, const QString& value);
    // A line write: a refusal or a failure rebuilds the table from the stored rows.
    QCoro::Task<void> write(Emitter emit, QCoro::Task<bool> operation);
    QCoro::Task<void> startLine(Emitter emit, ProductImportDraftRowEntity row, std::optional<double> supplyPrice,
                                std::optional<double> retailPrice, std::optional<QString> supplierId);
    QCoro::Task<void> onStarted(Emitter emit);
    // Events and emitters are taken by value because a coroutine may outlive the call that started
    // it; a reference parameter could dangle after the first suspension.
    QCoro::Task<void> onBarcodeScanned(ProductImportDraftBarcodeScanned e, Emitter emit);
    QCoro::Task<void> onCardCreated(ProductImportDraftCardCreated e, Emitter emit);
    QCoro::Task<void> onHeaderSave(ProductImportDraftHeaderSaveRequested e, Emitter emit);
    QCoro::Task<void> onAccept(Emitter emit);
    QCoro::Task<void> onDelete(Emitter emit);
    QCoro::Task<void> onDownload(Emitter emit);
    QCoro::Task<void> onPriceTags(Emitter emit);

    std::shared_ptr<const ProductImportXlsxExporter> exporter_;
    std::shared_ptr<ProductImportRepository> repository_;
    // An empty slot means that nothing is being followed there.
    std::optional<Subscription> rows_;
    std::optional<Subscription> document_;
    std::optional<Subscription> shops_;
    std::optional<Subscription> suppliers_;
    std::optional<Subscription> totals_;
    int rowGeneration_ = 0;
};

}  // namespace tovix::product_import
