/*
 * Runs the steps that follow an unknown barcode as one coroutine and supplies the real dialog and
 * sheets behind them. runUnknownBarcodeFlow repeats choose, then link or create, until a product
 * exists, asks for marking codes where they apply, and hands the result to onAdd. It reaches the
 * interface only through the functions in UnknownBarcodeFlowSteps, which unknownBarcodeSteps fills
 * and showUnknownBarcodeFlow connects. Every step suspends the flow while its window is open, so
 * the context widget may be gone on return and is checked again after each await.
 */
#include "features/create_product/presentation/unknown_barcode_flow.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "features/create_product/presentation/blocs/create_product/create_product_bloc.h"
#include "features/create_product/presentation/blocs/link_barcode/link_barcode_bloc.h"
#include "features/create_product/presentation/blocs/unknown_barcode/unknown_barcode_bloc.h"
#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/create_product/presentation/sheets/create_product_sheet.h"
#include "features/create_product/presentation/sheets/link_barcode_sheet.h"

namespace tovix::create_product {

// Parameters are taken by value because a coroutine keeps them in its frame across suspensions,
// while the caller's own variables may be gone. onAdd runs at most once, and not at all when the
// user leaves the choice dialog or the code scan, or when the context dies.
QCoro::Task<void> runUnknownBarcodeFlow(QPointer<QWidget> context, QString barcode, bool canCreate, bool canLink,
                                        std::optional<bool> eposEnabled, OnProductAdded onAdd, UnknownBarcodeFlowSteps steps) {
    std::optional<sale::SaleProductEntity> product;
    while (!product) {
        if (!context) co_return;
        auto choosing = steps.choose(context.data(), barcode, canCreate, canLink);
        const std::optional<UnknownBarcodeResult> choice = co_await std::move(choosing);
        // The QPointer turns null if the widget was destroyed during the wait. An empty choice
        // means the user left, which ends the flow instead of starting another pass.
        if (!context || !choice) co_return;
        if (choice->action == UnknownBarcodeAction::link) {
            auto linking = steps.link(context.data(), barcode);
            const std::optional<sale::SaleProductEntity> linked = co_await std::move(linking);
            if (!context) co_return;
            // Leaving the link sheet, or getting a product without a usable id, leads back to the
            // choice dialog. The success message is shown only after this check.
            if (!linked || !linked->id || linked->id->isEmpty()) continue;
            if (steps.success) steps.success(context.data(), QStringLiteral("BARCODE_LINKED"));
            product = linked;
        } else {
            auto creating = steps.create(context.data(), barcode, choice->draft);
            const std::optional<sale::SaleProductEntity> created = co_await std::move(creating);
            if (!context) co_return;
            if (!created) continue;
            product = created;
        }
    }
    // Codes are asked for only when all three hold: eposEnabled is true, the product is marked,
    // and a scan step is set. An unset flag counts as false, so eposEnabled = nullopt with a
    // marked product goes straight to the last onAdd, with nullopt for the codes.
    if (eposEnabled.value_or(false) && product->isMarked.value_or(false) && steps.scanMarkingCodes) {
        auto scanning = steps.scanMarkingCodes(context.data(), *product);
        const std::optional<QStringList> codes = co_await std::move(scanning);
        // No list means the scan was left, and the product is then not handed over, though it was
        // already linked or created. An empty list is still a result and is passed on.
        if (!context || !codes) co_return;
        if (onAdd) onAdd(*product, *codes);
        co_return;
    }
    if (onAdd) onAdd(*product, std::nullopt);
}

namespace {

// The dialog works on a raw pointer to the controller owned by this frame. Awaiting here, instead
// of returning the dialog's task directly, keeps the controller alive until the dialog has closed.
QCoro::Task<std::optional<UnknownBarcodeResult>> chooseUnknownAction(std::shared_ptr<ProductRepository> repository, QWidget* context, QString barcode,
                                                                     bool canCreate, bool canLink) {
    // One controller a showing of the dialog: every pass looks the code up again.
    auto bloc = std::make_unique<UnknownBarcodeBloc>(repository);
    bloc->add(UnknownBarcodeLookupRequested{barcode});
    auto showing = UnknownBarcodeDialog::open(context, barcode, canCreate, canLink, bloc.get());
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<sale::SaleProductEntity>> linkUnknownBarcode(UnknownBarcodeFlowServices services, QString shopId, QSet<QString> excluded,
                                                                       QWidget* context, QString barcode) {
    // As with the choice dialog, the sheet gets a raw pointer, so this frame must outlast it.
    auto bloc = std::make_unique<LinkBarcodeBloc>(excluded, services.repository, services.search, shopId);
    const QString currency = services.storage ? services.storage->retailCurrency() : QStringLiteral("UZS");
    auto opening = LinkBarcodeSheet::open(context, barcode, bloc.get(), currency);
    co_return co_await std::move(opening);
}

QCoro::Task<std::optional<sale::SaleProductEntity>> createForUnknownBarcode(UnknownBarcodeFlowServices services, QString shopId, QWidget* context,
                                                                            QString barcode, std::optional<ProductDraftEntity> draft) {
    CreateProductSheet::Services sheet;
    sheet.bloc = std::make_shared<CreateProductBloc>(services.repository);
    sheet.storage = services.storage;
    sheet.photos = services.photos;
    auto opening = CreateProductSheet::open(context, barcode, shopId, draft, sheet);
    co_return co_await std::move(opening);
}

}  // namespace

// The lambdas are not coroutines themselves: they copy their captures into the by-value parameters
// of the helpers above. A running step therefore does not depend on the lambda that started it.
UnknownBarcodeFlowSteps unknownBarcodeSteps(UnknownBarcodeFlowServices services, QString shopId, QSet<QString> excludedProductTypeIds) {
    UnknownBarcodeFlowSteps steps;
    auto repository = services.repository;
    steps.choose = [repository](QWidget* context, QString barcode, bool canCreate, bool canLink) {
        return chooseUnknownAction(repository, context, std::move(barcode), canCreate, canLink);
    };
    steps.link = [services, shopId, excludedProductTypeIds](QWidget* context, QString barcode) {
        return linkUnknownBarcode(services, shopId, excludedProductTypeIds, context, std::move(barcode));
    };
    steps.create = [services, shopId](QWidget* context, QString barcode, std::optional<ProductDraftEntity> draft) {
        return createForUnknownBarcode(services, shopId, context, std::move(barcode), std::move(draft));
    };
    // May be an empty function, which the flow tests before use; products then go out without
    // codes.
    steps.scanMarkingCodes = services.scanMarkingCodes;
    steps.success = [](QWidget* context, QString key) { AppFlashBar::show(context, tovix::tr(key), FlashBarType::success); };
    return steps;
}

QCoro::Task<void> showUnknownBarcodeFlow(QPointer<QWidget> context, QString barcode, bool canCreate, bool canLink, QString shopId,
                                         std::optional<bool> eposEnabled, OnProductAdded onAdd, UnknownBarcodeFlowServices services,
                                         QSet<QString> excludedProductTypeIds) {
    auto running = runUnknownBarcodeFlow(context, barcode, canCreate, canLink, eposEnabled, std::move(onAdd),
                                         unknownBarcodeSteps(std::move(services), std::move(shopId), std::move(excludedProductTypeIds)));
    co_await std::move(running);
}

}  // namespace tovix::create_product
