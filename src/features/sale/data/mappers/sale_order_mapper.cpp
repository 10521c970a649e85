/*
 * Converts order records into the entities the sale works with: one function takes a whole stored
 * order, the other a list of order lines. Both build their lines field by field, key them by
 * product id and add the available quantity from a map the caller supplies. They change neither
 * their input nor a store, and throw invalid_argument when a line lacks the product data they
 * need.
 */
#include "features/sale/data/mappers/sale_order_mapper.h"

#include <cmath>
#include <stdexcept>

namespace tovix::sale {

namespace {

// A whole value becomes an integer, any other stays as it is.
std::optional<Number> asNumber(const std::optional<double>& v) {
    if (!v) return std::nullopt;
    // 3.0 becomes the integer 3, while 2.5 stays a double. The limit keeps the cast within the
    // range of qint64 and lies just below 2^53 (about 9.007e15), up to which a double holds every
    // integer exactly; 1e16 therefore stays a double although it is whole. NaN and infinity fail
    // the first test.
    if (std::isfinite(*v) && std::trunc(*v) == *v && std::abs(*v) < 9.0e15) return Number(static_cast<qint64>(*v));
    return Number(*v);
}

// No map, no product id and a product absent from the map all give none, which stays distinct from
// an available quantity of 0.
std::optional<Number> availableFor(const std::optional<AvailableQuantities>& available, const std::optional<QString>& productId) {
    if (!available || !productId) return std::nullopt;
    const auto it = available->find(*productId);
    return it == available->end() ? std::nullopt : std::optional<Number>(*it);
}

}  // namespace

SaleOrderEntity parseOrderResponse(const OrderSnapshot& order, const std::optional<AvailableQuantities>& available) {
    SaleItems items;
    SaleItems duplicates;
    const auto& d = order.orderDetail;
    if (d && d->orderItems) {
        for (const auto& r : *d->orderItems) {
            // Lines with a missing, zero or negative quantity are dropped before the product id is
            // checked, so such a line can't cause the exception below.
            if (r.measurementValue.value_or(0.0) <= 0) continue;
            if (!r.productId) throw std::invalid_argument("a cart line without a product id");
            SaleOrderItemEntity l;
            l.id = r.id;
            l.productId = r.productId;
            l.measurementValue = asNumber(std::abs(r.measurementValue.value_or(0.0)));
            l.returnedMeasurementValue = asNumber(r.returnedMeasurementValue);
            // A missing price or total becomes 0, while a missing returned quantity or discount
            // stays none.
            l.price = r.price ? asNumber(r.price) : Number(0);
            // The sign is dropped: a stored total of -150 becomes 150.
            l.totalPrice = asNumber(std::abs(r.totalPrice.value_or(0.0)));
            l.usedWholesalePrice = r.usedWholesalePrice;
            l.discountPercent = asNumber(r.discountPercent);
            l.discountUnit = r.discountUnit;
            SaleProductEntity p;
            SaleMeasurementUnitEntity unit;
            // Without a stored product the line still gets a product entity, with its fields and
            // unit unset; the line's own product id is filled either way.
            if (r.product) {
                const auto& src = *r.product;
                p.id = src.id;
                p.image = src.mainImage;
                p.name = src.name;
                p.sku = src.sku;
                p.barcode = src.barcode;
                p.retailPrice = src.retailPrice;
                p.productTypeId = src.productTypeId;
                if (src.measurementUnit) {
                    unit.shortName = src.measurementUnit->shortName;
                    unit.precision = src.measurementUnit->precision;
                }
                p.freePrice = src.freePrice;
                p.isMarked = src.isMarked;
                if (src.customFields) {
                    QList<CustomFieldEntity> fields;
                    for (const auto& f : *src.customFields) fields.push_back({f.customFieldName, f.customFieldSystemName, std::nullopt, f.customFieldValue});
                    p.customFields = fields;
                }
            }
            p.measurementUnit = unit;
            l.product = p;
            if (r.sellers && !r.sellers->isEmpty()) {
                // A stored line may list several sellers, but the entity has room for one, so the
                // first is taken.
                const auto& f = r.sellers->front();
                SaleSellerEntity s;
                s.id = f.sellerId;
                if (f.seller) {
                    s.firstName = f.seller->firstName;
                    s.lastName = f.seller->lastName;
                }
                l.seller = s;
            }
            l.availableMeasurementValue = availableFor(available, r.productId);
            l.freePrice = r.freePrice;
            l.markingCodes = r.markingCodes;
            // The line held so far must be copied to the duplicates before the put, as held points
            // into items. With quantities 1 and then 2 for one product, the line of 1 goes to the
            // duplicates when the line of 2 arrives.
            if (const auto* held = items.find(*r.productId)) duplicates.put(*r.productId, *held);
            items.put(*r.productId, l);
        }
    }
    SaleOrderEntity out;
    out.orderId = order.id;
    out.orderNumber = order.orderNumber;
    out.orderType = order.orderType;
    if (d) {
        out.discountUnit = d->discountUnit;
        out.discountValue = asNumber(d->discountValue);
        out.totalPrice = asNumber(d->totalPrice);
    }
    // The order gets a customer entity even when it has no detail. Only the id is filled; the
    // stored names are not carried over.
    CustomerEntity customer;
    if (d) customer.id = d->customerId;
    out.customer = customer;
    out.items = items;
    out.duplicateItems = duplicates;
    return out;
}

// Unlike parseOrderResponse, this keeps lines whose quantity is zero or missing, passes numbers on
// without asNumber and collects no duplicates.
SaleItems mapOrderItemToEntity(const QList<OrderItemEntity>& lines, const AvailableQuantities& available, bool isReturnItems) {
    SaleItems out;
    for (const auto& e : lines) {
        if (!e.product) throw std::invalid_argument("an order line without a product");
        const auto& P = *e.product;
        SaleOrderItemEntity l;
        l.id = e.id;
        l.productId = P.id;
        l.measurementValue = e.measurementValue ? Number(*e.measurementValue) : Number(0);
        if (e.returnedMeasurementValue) l.returnedMeasurementValue = Number(*e.returnedMeasurementValue);
        l.price = e.price ? Number(*e.price) : Number(0);
        if (e.totalPrice) l.totalPrice = Number(*e.totalPrice);
        l.usedWholesalePrice = e.usedWholesalePrice;
        if (e.discountPercent) l.discountPercent = Number(*e.discountPercent);
        l.discountUnit = e.discountUnit;
        SaleProductEntity p;
        p.id = P.id;
        // Lines of a return take their picture from a different field of the product than other
        // lines do.
        p.image = isReturnItems ? P.mainImageUrl : P.mainImage;
        p.name = P.name;
        p.sku = P.sku;
        p.barcode = P.barcode;
        p.productTypeId = e.productTypeId;
        SaleMeasurementUnitEntity unit;
        if (P.measurementUnit) {
            unit.shortName = P.measurementUnit->shortName;
            unit.precision = P.measurementUnit->precision;
        }
        p.measurementUnit = unit;
        p.freePrice = P.freePrice;
        if (P.customFields) {
            QList<CustomFieldEntity> fields;
            for (const auto& f : *P.customFields) fields.push_back({f.customFieldName, f.customFieldSystemName, std::nullopt, f.customFieldValue});
            p.customFields = fields;
        }
        l.product = p;
        if (e.sellers && !e.sellers->isEmpty()) {
            const auto& f = e.sellers->front();
            SaleSellerEntity s;
            s.id = f.sellerId;
            if (f.seller) {
                s.firstName = f.seller->firstName;
                s.lastName = f.seller->lastName;
                s.name = f.seller->name;
            }
            l.seller = s;
        }
        // A product without an id, or one absent from the map, leaves the available quantity unset
        // rather than 0.
        if (P.id) {
            const auto it = available.find(*P.id);
            if (it != available.end()) l.availableMeasurementValue = *it;
        }
        l.freePrice = e.freePrice;
        l.isGiftCard = false;
        // Set only when the line has a price, whereas the price itself falls back to 0.
        if (e.price) l.freePriceValue = Number(*e.price);
        l.markingCodes = e.markingCodes;
        // The key is the line's productId, while the entity's id and the availability lookup use
        // the id of the nested product. A line without a productId goes under the empty text.
        out.put(e.productId.value_or(QString()), l);
    }
    return out;
}

}  // namespace tovix::sale
