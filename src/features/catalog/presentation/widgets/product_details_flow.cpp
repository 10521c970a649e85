/*
 * Reads a product with its user and currency data, opens the details sheet over the asking widget
 * and returns what the sheet was closed with. The reads finish before the sheet is built, and the
 * asking widget may disappear meanwhile, so it is checked again after them. A missing product and
 * a failed read end alike: an error flash and an empty result.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/catalog/presentation/widgets/product_details_flow.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"

#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/clients_debt_module/presentation/client_debt_size_helper.h"

#include <QPointer>

namespace tovix::catalog {

QCoro::Task<std::optional<QString>> showProductDetailsFlow(QWidget* context, CatalogPermissions permissions, QString productId,
                                                           ProductDetailsFlowServices services) {
    // Made before the first suspension, since `context` is a raw pointer that can't be trusted
    // after one.
    QPointer<QWidget> opener(context);
    if (!services.repository || productId.isEmpty()) co_return std::nullopt;
    std::optional<CatalogProductDetailsEntity> product;
    UserEntity user;
    CompanyCurrencyEntity currency;
    try {
        auto reading = services.repository->getProductDetails(productId);
        product = co_await std::move(reading);
        if (product) {
            auto userReading = services.repository->getUserSelf();
            user = co_await std::move(userReading);
            auto currencyReading = services.repository->getCompanyCurrency();
            currency = co_await std::move(currencyReading);
        }
    } catch (...) {
        // One failed read is enough: if the user or the currency can't be read, the product
        // already loaded is dropped too, and the flash below is shown.
        product.reset();
    }
    if (!opener) co_return std::nullopt;
    if (!product) {
        AppFlashBar::show(opener, tovix::tr(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND")), FlashBarType::error);
        co_return std::nullopt;
    }
    ProductDetailsContext details;
    details.shops = user.shops;
    details.permissions = std::move(permissions);
    details.currencyRate = currency.effectiveRate();
    details.currentShopId = user.currentShopId.value_or(QString());
    if (services.storage) {
        details.retailCurrency = services.storage->retailCurrency();
        details.supplyCurrency = services.storage->supplyCurrency();
        // The shop from the user's record comes first; the stored one fills in when that is empty.
        if (details.currentShopId.isEmpty()) details.currentShopId = services.storage->currentShopId().value_or(QString());
    }
    details.openPriceTags = services.openPriceTags;
    details.openEditProduct = services.openEditProduct;
    SheetOptions options;
    options.width = clients_debt::ClientDebtSizeHelper::getSheetWidth(opener, 768);
    // Over the page that opened it, without dimming it.
    options.isFirstLayer = false;
    // The lambda captures this coroutine's locals by reference. They live in its frame, which
    // lasts until the awaited sheet has closed.
    auto showing = showModalSheet<QString>(
        opener, [&] { return new ProductDetailsSheet(*product, details, services.repository, opener); }, options);
    const std::optional<QString> outcome = co_await std::move(showing);
    co_return outcome;
}

}  // namespace tovix::catalog
