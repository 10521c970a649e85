/*
 * Turns the order lines and chosen payments of a sale or refund into one request of whole numbers.
 * buildEposTransaction drives the work: itemsOf prices the lines, withEposDebtShare takes the
 * credit part off them and computes VAT, and eposReceivedSettledToItemsCashFirst closes small
 * differences between the received amounts and what the lines still owe. That order matters,
 * because settling subtracts the credit shares written just before. The functions share no mutable
 * state, and fiscalCodesError is a separate check that buildEposTransaction does not call.
 */
#include "features/payment/domain/epos_transaction_builder.h"

#include "core/localization/translator.h"
#include "core/services/logging/log.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tovix::payment {

namespace {

const QString kClassCode = QStringLiteral("CLASS_CODE");
const QString kPackageCode = QStringLiteral("PACKAGE_CODE_OFD");
constexpr qint64 kNoVatRate = 99;

// Two decimals, halves away from zero; non-finite gives 0.
double round2(double x) {
    if (!std::isfinite(x)) return 0;
    const double r = std::round(x * 100.0) / 100.0;
    return std::isfinite(r) ? r : 0;
}

qint64 truncOf(double x) {
    if (!std::isfinite(x)) return 0;
    return static_cast<qint64>(std::trunc(x));
}

// Rounding first keeps binary noise from costing a unit: 0.29 * 100 is 28.999999999999996 as a
// double, which truncation alone would make 28, while round2 gives 29. A real fraction is still
// dropped, so 1234.5 becomes 1234.
qint64 scaled(double x, double factor) {
    return truncOf(round2(x * factor));
}

// The first field of that name decides, even if its value is absent or empty; hasCode instead
// looks on past such values.
std::optional<QString> customField(const sale::SaleOrderItemEntity& line, const QString& name) {
    if (!line.product || !line.product->customFields) return std::nullopt;
    for (const auto& field : *line.product->customFields) {
        if (field.customFieldSystemName == name) return field.customFieldValue;
    }
    return std::nullopt;
}

bool hasCode(const sale::SaleOrderItemEntity& line, const QString& name) {
    if (!line.product || !line.product->customFields) return false;
    for (const auto& field : *line.product->customFields) {
        if (field.customFieldSystemName == name && field.customFieldValue && !field.customFieldValue->isEmpty()) return true;
    }
    return false;
}

net::ItemDto baseItem(const sale::SaleOrderItemEntity& line, double vatRate) {
    net::ItemDto item;
    item.vatPercent = scaled(vatRate, 1);
    if (line.product) {
        item.barcode = line.product->barcode.value_or(QString());
        item.name = line.product->name.value_or(QString());
    }
    item.classCode = customField(line, kClassCode);
    item.packageCode = customField(line, kPackageCode);
    return item;
}

// Marked lines give one item per code at the unit price, other lines one item for the whole
// quantity. With price 10000, quantity 2 and total 18000, two codes give two items of price
// 1000000, discount 100000 and amount 1000; without codes the single item has 2000000, 200000 and
// 2000.
QList<net::ItemDto> itemsOf(const QList<sale::SaleOrderItemEntity>& lines, double vatRate, bool refund) {
    QList<net::ItemDto> out;
    auto quantityOf = [refund](const sale::SaleOrderItemEntity& line) -> std::optional<double> {
        const auto& q = refund ? line.returnedMeasurementValue : line.measurementValue;
        if (!q) return std::nullopt;
        return q->toDouble();
    };
    for (const auto& line : lines) {
        if (!line.markingCodes || line.markingCodes->isEmpty()) continue;
        const double unitPrice = line.price ? line.price->toDouble() : 0;
        const double total = line.totalPrice ? line.totalPrice->toDouble() : 0;
        const double quantity = quantityOf(line).value_or(1);
        // The unit's net comes from the line's total, so total and quantity must cover the same
        // units. A zero quantity skips the division and leaves a discount equal to the full price.
        const double unitNet = quantity == 0 ? 0 : total / quantity;
        const double codes = double(line.markingCodes->size());
        for (const auto& code : *line.markingCodes) {
            net::ItemDto item = baseItem(line, vatRate);
            item.price = scaled(unitPrice, 100);
            item.discount = scaled(unitPrice - unitNet, 100);
            // The codes share the quantity equally: quantity 1 with two codes gives 500 each.
            item.amount = scaled(quantityOf(line).value_or(0) / codes, 1000);
            item.label = code;
            out.push_back(std::move(item));
        }
    }
    for (const auto& line : lines) {
        if (line.markingCodes && !line.markingCodes->isEmpty()) continue;
        const double quantity = quantityOf(line).value_or(0);
        const double gross = (line.price ? line.price->toDouble() : 0) * quantity;
        const double total = line.totalPrice ? line.totalPrice->toDouble() : 0;
        net::ItemDto item = baseItem(line, vatRate);
        item.price = scaled(gross, 100);
        item.discount = scaled(gross - total, 100);
        item.amount = scaled(quantity, 1000);
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace

qint64 toTiyin(double sum) {
    return scaled(sum, 100);
}

std::optional<QString> fiscalCodesError(const QList<sale::SaleOrderItemEntity>& lines) {
    QStringList barcodes;
    bool failed = false;
    for (const auto& line : lines) {
        // Either code is enough. A line without a product fails too and adds an empty barcode to
        // the list.
        if (hasCode(line, kClassCode) || hasCode(line, kPackageCode)) continue;
        failed = true;
        barcodes << (line.product ? line.product->barcode.value_or(QString()) : QString());
    }
    if (!failed) return std::nullopt;
    return Translator::instance().tr(QStringLiteral("MAKE_PAYMENT_MISSING_IKPU"), {},
                                     {{QStringLiteral("barcodes"), barcodes.join(QStringLiteral(", "))}});
}

double vatRateOf(const std::optional<QString>& nds) {
    if (!nds) return 0;
    bool ok = false;
    // Text such as "12%" or "12,5" does not parse and gives 0, while "inf" and "nan" do parse,
    // hence the finiteness test.
    const double v = nds->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QList<net::ItemDto> eposSaleItems(const QList<sale::SaleOrderItemEntity>& lines, double vatRate) {
    return itemsOf(lines, vatRate, false);
}

QList<net::ItemDto> eposRefundItems(const QList<sale::SaleOrderItemEntity>& lines, double vatRate) {
    return itemsOf(lines, vatRate, true);
}

// Shares are proportional and rounded down, then the leftover goes to the first lines with room. A
// credit of 1000 over three lines of 1000 gives 333 each, and the remaining 1 makes the first
// share 334.
QList<net::ItemDto> withEposDebtShare(QList<net::ItemDto> items, qint64 creditTiyin) {
    QList<qint64> bases;
    qint64 total = 0;
    for (const auto& item : items) {
        // A line discounted below zero counts as 0, so it takes no credit and does not shrink the
        // total.
        const qint64 base = std::max<qint64>(item.price - item.discount, 0);
        bases << base;
        total += base;
    }
    // Capping the credit at the total keeps every share within its line's net amount and
    // guarantees room for the whole remainder.
    const qint64 spread = std::min(std::max<qint64>(creditTiyin, 0), total);
    QList<qint64> shares;
    qint64 given = 0;
    for (qint64 base : bases) {
        const qint64 share = total == 0 ? 0 : spread * base / total;
        shares << share;
        given += share;
    }
    qint64 remainder = spread - given;
    for (qsizetype i = 0; i < shares.size() && remainder > 0; ++i) {
        const qint64 add = std::min(remainder, bases[i] - shares[i]);
        shares[i] += add;
        remainder -= add;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto& item = items[i];
        item.other = shares[i];
        // 99 is the "no VAT" rate: nothing is contained in the amount.
        const qint64 rate = item.vatPercent == kNoVatRate ? 0 : item.vatPercent;
        // VAT is contained in the price, so it is rate / (rate + 100) of what is left after the
        // credit share: 112000 at 12 gives 12000, or 6000 once 56000 is on credit. The test avoids
        // dividing by zero at a rate of -100.
        item.vat = rate + 100 == 0 ? 0 : (item.price - item.discount - shares[i]) * rate / (rate + 100);
    }
    return items;
}

std::pair<qint64, qint64> eposReceivedSettledToItemsCashFirst(const QList<net::ItemDto>& items, qint64 card, qint64 cash,
                                                              qint64 gapLimit) {
    qint64 due = 0;
    for (const auto& item : items) due += std::max<qint64>(item.price - item.discount - item.other, 0);
    const qint64 gap = due - (card + cash);
    // A difference beyond the limit is more than rounding, so both amounts are returned unchanged.
    if (gap == 0 || std::llabs(gap) > gapLimit) return {card, cash};
    if (gap > 0) {
        // A shortfall is added to cash unless the payment was by card alone, so a card-only
        // receipt gains no cash amount.
        if (cash > 0 || card == 0) {
            cash += gap;
        } else {
            card += gap;
        }
        return {card, cash};
    }
    const qint64 over = -gap;
    // Cash gives way first and the card covers the rest. With 99960 due, cash 30, card 100000 and
    // a limit of 99, the excess is 70: cash drops to 0 and card to 99960.
    const qint64 fromCash = std::min(over, cash);
    cash -= fromCash;
    const qint64 fromCard = std::min(over - fromCash, card);
    card -= fromCard;
    return {card, cash};
}

// The limit stays one tiyin below the smallest retail step but is at least 1: precision 0 gives
// 99, 1 gives 9, and 2 or more gives 1. The loop ends once unit passes 100, so a large precision
// cannot overflow it.
qint64 roundingGapLimitTiyin(qint64 retailPrecision) {
    qint64 unit = 1;
    for (qint64 i = 0; i < retailPrecision && unit <= 100; ++i) unit *= 10;
    const qint64 g = 100 / unit;
    return g > 2 ? g - 1 : 1;
}

double receivedCash(const PaymentSelection& payments) {
    double sum = 0;
    for (const auto& [type, amount] : payments) {
        // isDebt goes by id and isCash by name, so debt is ruled out first. Together with
        // receivedCard and otherPrice, this puts each payment in exactly one sum; change is
        // subtracted only here.
        if (isDebt(type) || !isCash(type)) continue;
        sum += amount - (type.returnedAmount ? type.returnedAmount->toDouble() : 0);
    }
    return sum;
}

double receivedCard(const PaymentSelection& payments) {
    double sum = 0;
    for (const auto& [type, amount] : payments) {
        if (isDebt(type) || isCash(type)) continue;
        sum += amount;
    }
    return sum;
}

double otherPrice(const PaymentSelection& payments) {
    double sum = 0;
    for (const auto& [type, amount] : payments) {
        if (isDebt(type)) sum += amount;
    }
    return sum;
}

std::optional<net::RefundInfoDto> refundInfoOf(const std::optional<EposInfoEntity>& sold) {
    net::RefundInfoDto info;
    // Without a sold receipt the caller gets an info object with nothing copied into it, not
    // nullopt.
    if (!sold) return info;
    info.terminalId = sold->terminalId;
    info.receiptSeq = sold->receiptSeq;
    info.fiscalSign = sold->fiscalSign;
    if (sold->dateTime && sold->dateTime->contains(QLatin1Char('T'))) {
        // A time with an offset is moved to UTC, so 10:00 at +05:00 becomes 05:00; one without an
        // offset is read as local time first. If parsing fails, dateTime is left unset and the
        // other fields are still sent.
        QDateTime parsed = QDateTime::fromString(*sold->dateTime, Qt::ISODate);
        if (parsed.isValid()) {
            info.dateTime = parsed.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else {
            Log::e(QStringLiteral("Error parsing date"));
        }
    } else {
        info.dateTime = sold->dateTime;
    }
    return info;
}

net::EposTransactionRequest buildEposTransaction(const EposTransactionInput& input) {
    // Only the exact text "refund" selects returned quantities and refund info; any other method
    // builds sale items.
    const bool refund = input.method == QStringLiteral("refund");
    QList<net::ItemDto> items = refund ? eposRefundItems(input.lines, input.vatRate) : eposSaleItems(input.lines, input.vatRate);
    items = withEposDebtShare(std::move(items), toTiyin(otherPrice(input.payments)));
    // The pair comes back card first. Settling has to read the items before they are moved into
    // the request.
    const auto [card, cash] = eposReceivedSettledToItemsCashFirst(items, toTiyin(receivedCard(input.payments)),
                                                                  toTiyin(receivedCash(input.payments)),
                                                                  roundingGapLimitTiyin(input.retailPrecision));
    net::EposTransactionRequest request;
    request.externalID = input.orderId;
    request.method = input.method;
    request.companyName = input.companyName;
    request.companyINN = input.companyInn;
    request.staffName = input.staffName;
    request.params.items = std::move(items);
    request.params.receivedCash = cash;
    request.params.receivedCard = card;
    request.params.paycheckNumber = input.orderNumber;
    if (refund) request.refundInfo = refundInfoOf(input.soldReceipt);
    return request;
}

}  // namespace tovix::payment
