#pragma once

// The open sale as its callers hold it: the order, its cart lines, the products and sellers on
// them, the loyalty program and the customer's debt summary.

#include "core/value/value.h"
#include "shared/domain/entities/custom_field_entity.h"
#include "shared/domain/entities/customer_entity.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tovix::sale {

struct SaleMeasurementUnitEntity {
    std::optional<QString> shortName;
    std::optional<QString> precision;
    bool operator==(const SaleMeasurementUnitEntity&) const = default;
};
TOVIX_VALUE(SaleMeasurementUnitEntity, shortName, precision)

struct SaleSellerEntity {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    bool operator==(const SaleSellerEntity&) const = default;
};
TOVIX_VALUE(SaleSellerEntity, id, firstName, lastName, name)

struct SaleProductEntity {
    std::optional<QString> id;
    std::optional<QString> image;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> wholesalePrice;
    std::optional<double> retailPrice;
    std::optional<QString> productTypeId;
    std::optional<double> measurementValue;
    std::optional<double> totalActiveMeasurementValue;
    std::optional<SaleMeasurementUnitEntity> measurementUnit;
    std::optional<bool> freePrice;
    std::optional<QList<CustomFieldEntity>> customFields;
    std::optional<bool> isMarked;
    std::optional<bool> isScalable;
    std::optional<qint64> scalePlu;
    bool operator==(const SaleProductEntity&) const = default;

    Json toJson() const;
    // A missing "isScalable" falls back to "is_scalable"; "scalePlu" drops its fraction.
    static SaleProductEntity fromJson(const Json& j);
};
TOVIX_VALUE(SaleProductEntity, id, image, name, sku, barcode, wholesalePrice, retailPrice, productTypeId, measurementValue,
            totalActiveMeasurementValue, measurementUnit, freePrice, customFields, isMarked, isScalable, scalePlu)
TOVIX_JSON_CONVERTER(SaleProductEntity, scalePlu, TruncatingIntConverter<qint64>)

// Discount units as lines store them.
bool isPercentUnit(const std::optional<QString>& unit);  // "percent", "PERCENTAGE"
bool isAmountUnit(const std::optional<QString>& unit);   // "amount", "CURRENCY", "currency"

// One cart line.
struct SaleOrderItemEntity {
    std::optional<QString> id;
    std::optional<QString> productId;
    std::optional<Number> measurementValue;
    std::optional<Number> returnedMeasurementValue;
    std::optional<Number> price;
    std::optional<Number> totalPrice;
    std::optional<bool> usedWholesalePrice;
    // The percentage for a percent unit; for the amount unit the unit price after the discount.
    std::optional<Number> discountPercent;
    std::optional<QString> discountUnit;
    std::optional<SaleProductEntity> product;
    std::optional<SaleSellerEntity> seller;
    std::optional<Number> availableMeasurementValue;
    std::optional<bool> freePrice;
    bool isGiftCard = false;
    std::optional<QList<QString>> markingCodes;
    std::optional<Number> freePriceValue;
    std::optional<bool> isSumInput;
    std::optional<Number> enteredSum;
    bool operator==(const SaleOrderItemEntity&) const = default;

    // The money value of the returned quantity, and the same per returned unit.
    double returnedTotalPrice() const;
    double returnedUnitPrice() const;

    Json toJson() const;
    // A missing "freePriceValue" reads as 0, a missing "isGiftCard" as false.
    static SaleOrderItemEntity fromJson(const Json& j);
};
TOVIX_VALUE(SaleOrderItemEntity, id, productId, measurementValue, returnedMeasurementValue, price, totalPrice, usedWholesalePrice,
            discountPercent, discountUnit, product, seller, availableMeasurementValue, freePrice, isGiftCard, markingCodes,
            freePriceValue, isSumInput, enteredSum)

// Cart lines by product id, in insertion order (the order the cart shows them). Replacing the
// line of a key keeps its place; a new key goes to the end.
class SaleItems {
public:
    using Entry = std::pair<QString, SaleOrderItemEntity>;
    SaleItems() = default;
    SaleItems(std::initializer_list<Entry> entries);

    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    const SaleOrderItemEntity* find(const QString& key) const;
    QStringList keys() const;
    void put(const QString& key, SaleOrderItemEntity line);
    void remove(const QString& key);
    QList<Entry>::const_iterator begin() const { return entries_.begin(); }
    QList<Entry>::const_iterator end() const { return entries_.end(); }
    bool operator==(const SaleItems&) const = default;

private:
    qsizetype indexOf(const QString& key) const;
    QList<Entry> entries_;
};

struct SaleOrderEntity;

// What copyWithItems changes: every field given replaces its value; none clears one.
struct SaleOrderChanges {
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderType;
    std::optional<QString> discountUnit;
    std::optional<Number> discountValue;
    std::optional<SaleItems> items;
    std::optional<SaleItems> duplicateItems;
    std::optional<CustomerEntity> customer;
    std::optional<Number> totalPrice;
    std::optional<QString> comment;
    std::optional<QList<QString>> promoCodes;
    QString productId;
    bool sortByLastAdd = false;
};

struct SaleOrderEntity {
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderType;
    std::optional<QString> discountUnit;
    std::optional<Number> discountValue;
    SaleItems items;
    // A second line of a product that already has one in items, under the same key.
    SaleItems duplicateItems;
    std::optional<CustomerEntity> customer;
    std::optional<Number> totalPrice;
    std::optional<QString> comment;
    std::optional<QList<QString>> promoCodes;
    bool operator==(const SaleOrderEntity&) const = default;

    SaleOrderEntity copyWithItems(const SaleOrderChanges& changes) const;
    // Merges re-read lines into the current ones: at most one line is added or removed, every
    // other line keeps its place whatever order the re-read order has.
    SaleItems newItems(const std::optional<SaleItems>& reread, const QString& productId, bool sortByLastAdd) const;
    static SaleItems sortLastAddedItem(const SaleItems& items, const QString& productId);
};

struct LoyaltyProgramLevelEntity {
    std::optional<QString> id;
    std::optional<Number> discount;
    bool operator==(const LoyaltyProgramLevelEntity&) const = default;
};
TOVIX_VALUE(LoyaltyProgramLevelEntity, id, discount)

struct LoyaltyProgramEntity {
    std::optional<Number> cashbackPaymentPercent;
    std::optional<QList<LoyaltyProgramLevelEntity>> loyaltyProgramLevels;
    std::optional<QString> loyaltyProgramType;
    bool operator==(const LoyaltyProgramEntity&) const = default;
};
TOVIX_VALUE(LoyaltyProgramEntity, cashbackPaymentPercent, loyaltyProgramLevels, loyaltyProgramType)

struct CustomerDebtEntity {
    qint64 totalUnpaidDebtsCount = 0;
    std::optional<Number> totalActiveDebtAmount;
    std::optional<Number> lastDebtAmount;
    std::optional<QString> lastRepaymentDate;
    bool operator==(const CustomerDebtEntity&) const = default;
};
TOVIX_VALUE(CustomerDebtEntity, totalUnpaidDebtsCount, totalActiveDebtAmount, lastDebtAmount, lastRepaymentDate)

}  // namespace tovix::sale
