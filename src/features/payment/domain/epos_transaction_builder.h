#pragma once

// One sale or refund as the local fiscal service takes it: lines and received amounts as
// integers (money in tiyin, quantities in thousandths), the credit part spread over the lines,
// and the received amounts settled against the lines within the rounding gap.

#include "core/network/epos/epos_records.h"
#include "features/payment/domain/payment_entities.h"
#include "features/sale/domain/entities/sale_entities.h"
#include "shared/domain/entities/epos_info_entity.h"

#include <QList>

#include <optional>
#include <utility>

namespace tovix::payment {

// x in sum to tiyin: truncated after rounding x * 100 to two decimals; non-finite gives 0.
qint64 toTiyin(double sum);

// The translated "MAKE_PAYMENT_MISSING_IKPU" naming the barcodes of lines whose product has
// neither a classifier code nor a package code; none when every line has one.
std::optional<QString> fiscalCodesError(const QList<sale::SaleOrderItemEntity>& lines);

// The shop's "nds" text as a rate: 0 when absent or not a number.
double vatRateOf(const std::optional<QString>& nds);

// Receipt lines of a sale (marked lines first, one per code) or of a refund (the returned
// quantities). The "no VAT" rate 99 is sent as it is, with no VAT computed on it.
QList<net::ItemDto> eposSaleItems(const QList<sale::SaleOrderItemEntity>& lines, double vatRate);
QList<net::ItemDto> eposRefundItems(const QList<sale::SaleOrderItemEntity>& lines, double vatRate);

// Spreads the credit part over the lines by their net amounts and fills each line's VAT.
QList<net::ItemDto> withEposDebtShare(QList<net::ItemDto> items, qint64 creditTiyin);

// (receivedCard, receivedCash) after settling against the lines, cash first.
std::pair<qint64, qint64> eposReceivedSettledToItemsCashFirst(const QList<net::ItemDto>& items, qint64 card, qint64 cash,
                                                              qint64 gapLimit);

// The largest difference in tiyin settling may absorb at a retail precision (negative counts 0).
qint64 roundingGapLimitTiyin(qint64 retailPrecision);

// Sums in sum over the chosen payments.
double receivedCash(const PaymentSelection& payments);
double receivedCard(const PaymentSelection& payments);
double otherPrice(const PaymentSelection& payments);

// The sold receipt a refund refers to; none without stored fiscal data.
std::optional<net::RefundInfoDto> refundInfoOf(const std::optional<EposInfoEntity>& sold);

struct EposTransactionInput {
    QString orderId;
    QString orderNumber;
    QString method;  // "sale" or "refund"
    QString companyName;
    std::optional<QString> companyInn;
    QString staffName;
    QList<sale::SaleOrderItemEntity> lines;  // the order's lines for a sale, the returned ones for a refund
    double vatRate = 0;
    PaymentSelection payments;
    qint64 retailPrecision = 0;
    std::optional<EposInfoEntity> soldReceipt;
};

net::EposTransactionRequest buildEposTransaction(const EposTransactionInput& input);

}  // namespace tovix::payment
