#pragma once

#include "core/value/value.h"

namespace tovix {

struct OrderEntity;
struct ShopEntity;

// Whether a receipt is fiscal; unknown when the shop or its cash boxes are not available.
enum class ReceiptEpos { fiscal,
                         nonFiscal,
                         unknown };
TOVIX_ENUM(ReceiptEpos, fiscal, nonFiscal, unknown)

// The VAT rate in percent from a shop's VAT text; none for no text, text that is not a number,
// or 99, which stands for "no VAT".
std::optional<double> receiptVatRate(const std::optional<QString>& nds);

// The rate a receipt of the given kind prints: none on a non-fiscal receipt.
std::optional<double> receiptVatRateFor(const std::optional<QString>& nds, ReceiptEpos epos);

// Fiscal when a cash box of the shop has an active fiscal channel; unknown without cash boxes.
ReceiptEpos shopReceiptEpos(const ShopEntity* shop);

// Fiscal when the order carries fiscal traces (a QR address, fiscal log entries), else as its shop.
ReceiptEpos orderReceiptEpos(const ShopEntity* shop, const OrderEntity& order);

}  // namespace tovix
