/*
 * Builds an order's receipt as one PDF page. buildReceipt does the work: it gets the order, then
 * the shop the order names, then the template the shop names, adds the logo, fiscal state and VAT
 * rate, and stacks the sections from top to bottom. orderReceiptFile turns its exceptions into
 * none, and orderReceipt reduces the file to its bytes.
 */
#include "shared/presentation/receipt/app_files.h"

#include "core/localization/translator.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/printer/pdf_layout.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "shared/domain/entities/cheque_entity.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/receipt_vat/receipt_vat.h"
#include "shared/presentation/receipt/receipt_fonts.h"
#include "shared/presentation/receipt/receipt_sections.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace tovix {

namespace {

const QString kReceiptTitle = QStringLiteral("Receipt");

// All four files must be present: readAsset throws for a missing one, and the receipt then fails
// even if the shop has no links to show.
SocialIcons loadSocialIcons(const QString& assets) {
    SocialIcons icons;
    icons.instagram = readAsset(assets, QStringLiteral("icons/svg/instagram.svg"));
    icons.facebook = readAsset(assets, QStringLiteral("icons/svg/facebook.svg"));
    icons.website = readAsset(assets, QStringLiteral("icons/svg/internet.svg"));
    icons.telegram = readAsset(assets, QStringLiteral("icons/svg/telegram.svg"));
    return icons;
}

// One active line with the barcode option is enough; without a template the barcode is off.
bool barcodeSwitchedOn(const ChequeEntity* cheque) {
    if (!cheque) return false;
    for (const auto& line : cheque->chequeItems) {
        if (line && line->isActive == true && line->optionId == receipt_options::kBarcode) return true;
    }
    return false;
}

// The order as printed: a debt is shown as one more payment after the real ones.
OrderEntity withDebtPayment(OrderEntity order) {
    // A debt without an amount, or of 0, adds no row. Otherwise a cash payment of 70 000 with a
    // debt of 30 000 becomes a list of two payments. The order is taken by value, so the caller's
    // own keeps its payments.
    if (!order.debt || !order.debt->amount || *order.debt->amount == 0) return order;
    // An order without details gets empty ones, so that the debt has a list to go into.
    if (!order.orderDetail) order.orderDetail = OrderDetailEntity{};
    auto payments = order.orderDetail->orderPayments.value_or(QList<OrderPaymentEntity>{});
    OrderPaymentEntity debt;
    debt.companyPaymentTypeId = QStringLiteral("debt");
    debt.companyPaymentType = CompanyPaymentTypeEntity{QStringLiteral("debt"), tr(QStringLiteral("RECEIPT_DEBT")), std::nullopt};
    debt.paidAmount = order.debt->amount;
    payments.append(debt);
    order.orderDetail->orderPayments = payments;
    return order;
}

pdf::BlockPtr logoBlock(const QImage& image, const ChequeEntity& cheque) {
    // Without logo settings in the template the box is 144 high and no placement is given.
    if (!cheque.logoImage) return pdf::logo(image, 144, std::nullopt);
    const auto& placement = *cheque.logoImage;
    std::optional<pdf::LogoPlacement> place;
    // The box height comes from the template in either case; the position, size and rotation are
    // passed on only when hasPlacement accepts them.
    if (hasPlacement(placement)) {
        place = pdf::LogoPlacement{imageX(placement), imageY(placement), imageWidth(placement), imageHeight(placement),
                                   imageRotation(placement)};
    }
    return pdf::logo(image, boxHeight(placement), place);
}

}  // namespace

AppFiles::AppFiles(std::shared_ptr<ReceiptDataSource> source, std::shared_ptr<ReceiptLogoLoader> logoLoader,
                   QString assetsFolder)
    : source_(std::move(source)), logoLoader_(std::move(logoLoader)), assets_(std::move(assetsFolder)) {
    // The fallback asks Qt for the program's folder, which needs the application object, so an
    // AppFiles with no folder given must be created after it.
    if (assets_.isEmpty()) assets_ = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
}

QCoro::Task<std::optional<GeneratedPdfFile>> AppFiles::orderReceiptFile(std::shared_ptr<const OrderEntity> order,
                                                                        std::optional<QString> orderId, int paperWidthMm) {
    std::exception_ptr failure;
    try {
        // Awaiting inside the try brings the builder's exceptions here: a missing order, font or
        // icon ends as a logged error and none.
        auto building = buildReceipt(std::move(order), std::move(orderId), paperWidthMm);
        GeneratedPdfFile file = co_await std::move(building);
        co_return file;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("error"), LogError(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> AppFiles::orderReceipt(int paperWidthMm, std::shared_ptr<const OrderEntity> order,
                                                              std::optional<QString> orderId) {
    auto making = orderReceiptFile(std::move(order), std::move(orderId), paperWidthMm);
    auto file = co_await std::move(making);
    // The reason has been logged by orderReceiptFile, so none is simply passed on.
    if (!file) co_return std::nullopt;
    co_return file->bytes;
}

QCoro::Task<GeneratedPdfFile> AppFiles::buildReceipt(std::shared_ptr<const OrderEntity> given,
                                                     std::optional<QString> orderId, int paperWidthMm) {
    // Members are read again after the waits through a plain pointer, so the caller must keep this
    // object alive until the task ends.
    auto* self = this;
    std::optional<OrderEntity> found;
    // A given order wins and is copied, and orderId is then not used; the source is asked only
    // when there is none.
    if (given) {
        found = *given;
    } else {
        auto reading = self->source_->order(orderId.value_or(QString()));
        found = co_await std::move(reading);
    }
    if (!found) throw std::runtime_error("no order to print");

    const ReceiptFaces faces = loadReceiptFaces(self->assets_);
    const SocialIcons icons = loadSocialIcons(self->assets_);

    // The shop is the one named in the order's details, so the template, VAT text and links on the
    // receipt are that shop's.
    std::optional<QString> shopId = found->orderDetail ? found->orderDetail->shopId : std::nullopt;
    auto shopReading = self->source_->shop(shopId);
    const std::optional<ShopEntity> shop = co_await std::move(shopReading);
    std::optional<ChequeEntity> cheque;
    // Without a shop there is no template either: the logo, barcode, information lines, links and
    // closing text drop out, while the items, prices and payments still print.
    if (shop) {
        auto chequeReading = self->source_->cheque(shop->chequeId);
        cheque = co_await std::move(chequeReading);
    }
    // The template's closing text thanks for a purchase: a refund does not print it.
    const bool isReturn = found->orderType == QStringLiteral("RETURN");
    const QString displayText = cheque && !isReturn ? cheque->displayText.value_or(QString()) : QString();

    QImage logoImage;
    if (cheque && self->logoLoader_) {
        auto loading = self->logoLoader_->load(cheque->logoUrl);
        const auto bytes = co_await std::move(loading);
        // Absent or undecodable bytes leave the image null, and the receipt goes on without a
        // logo.
        if (bytes) logoImage.loadFromData(*bytes);
    }
    const bool barcode = barcodeSwitchedOn(cheque ? &*cheque : nullptr);
    bool fiscalDataMissing = false;
    // The source is asked only about an order that has an id and no QR address. An order that has
    // the address prints the fiscal block, so the notice and the block never appear together.
    if (found->id && !(found->eposInfo && found->eposInfo->qrCodeUrl)) {
        auto asking = self->source_->fiscalDataMissing(*found->id);
        fiscalDataMissing = co_await std::move(asking);
    }
    // From here on the sections read this copy, which includes the debt row, and not the order as
    // found.
    OrderEntity order = withDebtPayment(*found);
    // An order not sold yet (a parked one) has no time of sale: its receipt carries the time it
    // is printed, on the shop's clock as sales are stamped.
    if (!order.displaySoldAt || order.displaySoldAt->trimmed().isEmpty()) {
        order.displaySoldAt = ShopClock::now().toString(kLocalDateTimePattern);
    }
    const QString currency = self->source_->retailCurrency();
    const ShopEntity* shopPtr = shop ? &*shop : nullptr;
    const ChequeEntity* chequePtr = cheque ? &*cheque : nullptr;
    // A shop text of "12" with an active fiscal cash box gives 12. With inactive boxes only, and
    // no fiscal traces on the order, it gives none, and both the item rows and the totals lose
    // their VAT line.
    const std::optional<double> vatRate =
        receiptVatRateFor(shop ? shop->nds : std::nullopt, orderReceiptEpos(shopPtr, order));
    const ReceiptPageFormat format = receiptRollFormat(paperWidthMm);

    QList<pdf::BlockPtr> blocks;
    if (!logoImage.isNull() && cheque) {
        blocks << logoBlock(logoImage, *cheque) << pdf::gap(10);
    }
    blocks << informationSection(faces, chequePtr, order, shopPtr);
    blocks << pdf::gap(10) << pdf::rule(0.8, 0.1) << pdf::gap(10);
    // Each item closes with its own rule and gaps, so none is added between the items and the
    // prices.
    blocks << itemsSection(faces, currency, vatRate, order);
    blocks << pricesSection(faces, currency, vatRate, order) << pdf::gap(4);
    blocks << paymentsSection(faces, currency, order);
    if (order.eposInfo && order.eposInfo->qrCodeUrl) {
        blocks << pdf::gap(4) << fiscalInformationSections(faces, *order.eposInfo);
    } else if (fiscalDataMissing) {
        blocks << pdf::gap(4) << fiscalDataMissingSection(faces);
    }
    blocks << pdf::gap(5) << pdf::rule(0.8, 0.1) << pdf::gap(5);
    blocks << socialMediaSection(faces, chequePtr, shopPtr, icons) << pdf::gap(5);
    // An order without a number has nothing to encode: no barcode rather than no receipt.
    if (barcode && order.orderNumber && !order.orderNumber->isEmpty()) {
        blocks << pdf::code128(*order.orderNumber) << pdf::gap(10);
    }
    blocks << pdf::rule(0.8, 0.1) << pdf::gap(10);
    // The text is empty for a refund, without a template or when the template has none; the
    // receipt then ends with the rule and gap above.
    if (!displayText.isEmpty()) blocks << pdf::html(displayText, faces.regular);

    // The result carries the page format beside the bytes, and PdfPrinterService hands both to the
    // printer.
    co_return pdf::renderPage(format, pdf::column(blocks), kReceiptTitle);
}

}  // namespace tovix
