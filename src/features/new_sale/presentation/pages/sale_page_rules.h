#pragma once

// The sale page's small decisions, kept apart from the widgets: what a picked product's line is
// set to, which product types are special, what the payment page is told about a return, and
// what the billing block shows.

#include "core/database_sqlite/models/product_type_ids.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_event.h"
#include "features/payment/domain/payment_entities.h"

namespace tovix::new_sale {

// A product whose stock is not counted: it is added with an unlimited available amount.
inline const QString kUncountedProductTypeId = QString::fromLatin1(kProductTypeService);
// A product never treated as out of stock when picked among several for one barcode.
inline const QString kNeverOutOfStockProductTypeId = QString::fromLatin1(kProductTypeKit);
// The payment service's QR payment type.

bool countsAsOutOfStock(const sale::SaleProductEntity& product, bool allowNegativeBalance);

// The add-item event for a product picked from a list (several products for one barcode): the
// line's quantity plus the product's own quantity (1 without one), the number of codes when
// codes were scanned, cut to a remaining stock between 0 and 1.
sale::AddItemEvent pickedProductAdd(const sale::SaleProductEntity& product, const sale::SaleOrderEntity& order,
                                    const std::optional<QStringList>& codes, bool allowNegativeBalance);
// The add-item event for the product the unknown-barcode flow resulted in.
sale::AddItemEvent unknownBarcodeAdd(const sale::SaleProductEntity& product, const std::optional<QStringList>& codes);

// Payments of the returned sale, so that money goes back the ways it was paid: the given ones
// when there are any, none for a returned order that is not a sale.
QList<payment::ParentPaymentEntity> resolveParentPayments(const sale::SaleState& s, const QList<payment::ParentPaymentEntity>& given);
// The part of the returned sale paid through the QR payment type.
double tovixPayRefundableAmount(const sale::SaleState& s);

// Long flash texts get a wider card.
int errorFlashWidth(const QString& message);

}  // namespace tovix::new_sale
