/*
 * Decides whether a receipt shows VAT and at what rate. The shop's VAT text is parsed into a
 * number, and the kind of receipt, taken first from the order's own traces and then from the
 * shop's cash boxes, can suppress it.
 */
#include "shared/domain/receipt_vat/receipt_vat.h"

#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/shop_entity.h"

#include <QRegularExpression>

namespace tovix {

namespace {

// A plain decimal number: an optional sign, digits with an optional fraction, an optional
// exponent. Anything else ("12%", "nan", "0x10") is no rate.
std::optional<double> parseNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The pattern lets "1e999" through; a value too large for a double is stopped here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> receiptVatRate(const std::optional<QString>& nds) {
    if (!nds) return std::nullopt;
    const QString trimmed = nds->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const auto rate = parseNumber(trimmed);
    // Zero is a rate, not an absence: "0" gives 0, and the receipt then has VAT rows.
    if (!rate || *rate == 99) return std::nullopt;
    return rate;
}

std::optional<double> receiptVatRateFor(const std::optional<QString>& nds, ReceiptEpos epos) {
    if (epos == ReceiptEpos::nonFiscal) return std::nullopt;
    return receiptVatRate(nds);
}

ReceiptEpos shopReceiptEpos(const ShopEntity* shop) {
    // Unknown does not suppress VAT: receiptVatRateFor drops the rate for nonFiscal only.
    if (!shop || !shop->cashBoxes || shop->cashBoxes->isEmpty()) return ReceiptEpos::unknown;
    for (const auto& box : *shop->cashBoxes) {
        if (box.ePos == Status::active || box.webKassa == Status::active) return ReceiptEpos::fiscal;
    }
    return ReceiptEpos::nonFiscal;
}

ReceiptEpos orderReceiptEpos(const ShopEntity* shop, const OrderEntity& order) {
    // The order's traces come first, so its receipt stays fiscal after the shop's channels are
    // switched off.
    if (order.eposInfo && order.eposInfo->qrCodeUrl && !order.eposInfo->qrCodeUrl->isEmpty()) return ReceiptEpos::fiscal;
    if (order.eposLogQty.value_or(0) > 0) return ReceiptEpos::fiscal;
    if (order.webkassaLogQty.value_or(0) > 0) return ReceiptEpos::fiscal;
    return shopReceiptEpos(shop);
}

}  // namespace tovix
