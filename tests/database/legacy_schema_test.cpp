// The order schemas as declared: ids, property order, stored types, targets, and a round trip
// of a fully set object of each.

#include "database/order/isar_order.h"
#include "legacy_codec_fixture.h"
#include "legacy_schema_cases.h"

namespace tovix::legacy {
namespace {

using test::SchemaCase;
using test::schemaCase;

// Each row is a second, hand-written statement of one type's schema, so a change to a declaration
// has to be repeated here to pass. The order of rows carries no meaning, but their number does:
// the test below compares it with the number of embedded schemas. Adding a type to the order's
// graph therefore needs a row as well.
std::vector<SchemaCase> orderSchemaCases() {
    // A property's id is its position in the string, counted from 0: companyId is 0 and createdAt
    // is 1 for IsarOrder. Names stand in byte order, capitals before small letters, which puts
    // deleteStatus ahead of deleted. A new name inserted in the middle shifts the id of every name
    // after it. Adjacent literals are joined with nothing between them, so each piece that
    // continues must end in a space, or two names fuse into one and the comparison fails.
    return {
        schemaCase<IsarOrder>("IsarOrder", 1544355436237365092,
                              "companyId createdAt createdAtUtc debt debtPayments deleteStatus deleted displayFinishedAt "
                              "displaySoldAt editStatus eposInfo eposLogQty errorType exchangeDisabled finishedAt forceEdit "
                              "futureTime id isPaid orderDetail orderNumber orderStatus orderType parentId parentOrderDebt "
                              "parkStatus skipFields soldAt soldAtUtc syncError syncStatus webkassaLogQty"),
        schemaCase<OrderDetail>("OrderDetail", -3216189194421216336,
                                "cashboxHistoryId cashboxId cashboxName chequeId comment createdAt customer customerId "
                                "discountUnit discountValue giftCardPayment hasCertificate hasDiscount hasVoucher id "
                                "isAuthorized loyaltyBalanceIncome loyaltyBalanceOutcome loyaltyPayment notLoyaltyPayment "
                                "orderId orderItems orderPayments promoCodes returnedCashback shiftId shop shopId totalPrice "
                                "totalProductsMeasurementValue totalReturnedMeasurementValue totalServicesMeasurementValue "
                                "totalSetsMeasurementValue user userHasAuthRole userId versionNumber withCashback withoutCashback"),
        schemaCase<OrderCustomer>("OrderCustomer", 6149748701011536710, "balance customerType firstName lastName name phoneNumbers"),
        schemaCase<User>("User", -7838171048429979076, "firstName id lastName name phoneNumber"),
        schemaCase<OrderItem>("OrderItem", -5113141332666578860,
                              "barcode discountAmount discountPercent discountUnit discountValue freePrice hasManualDiscount "
                              "id isReturned markingCodeInfos markingCodes measurementType measurementValue name price "
                              "product productId productTypeId productVariantId promoId retailPrice returnDaysWithDiscount "
                              "returnedMeasurementValue roundingPrice salePrice sellers sequenceNumber sku supplyPrice "
                              "totalPrice usedWholesalePrice"),
        schemaCase<Product>("Product", -6222113721139403729,
                            "amount barcode baseName brandId brandName categoryId categoryName customFields freePrice "
                            "giftCardId giftCardUseType id isMarked mainImage mainImageUrl measurementUnit name productTypeId "
                            "retailPrice setProducts shopMeasurementValues shopPrices sku status supplyPrice"),
        schemaCase<Sellers>("Sellers", 1335717515880206394, "id seller sellerId"),
        schemaCase<Seller>("Seller", -2035254712981593463, "firstName lastName name phoneNumber roles"),
        schemaCase<EposInfo>("EposInfo", -4656121884092194724, "dateTime fiscalSign qrCodeUrl receiptSeq terminalId"),
        schemaCase<Debt>("Debt", -7488304698004590828,
                         "amount comment createdAt createdAtTz createdBy externalId id orderId orderNumber paidAmount "
                         "repaymentAtTz repaymentDate status updatedAt"),
        schemaCase<CreatedBy>("CreatedBy", 7673419471619854701, "firstName id lastName name"),
        schemaCase<IsarDebtPayment>("IsarDebtPayment", 6556774623285838356, "amount id"),
        schemaCase<SkipFieldsValidation>("SkipFieldsValidation", 1392731102043075464,
                                         "archive deletedCompanyPaymentType deletedCustomer deletedUser finishedDraft "
                                         "measurementValue price sellerAccessToShop"),
        schemaCase<OrderPayment>("OrderPayment", -5218292079752971324,
                                 "companyPaymentType companyPaymentTypeId giftCardId id isCertificate isVoucher paidAmount "
                                 "returnedAmount"),
        schemaCase<MarkingCodeInfo>("MarkingCodeInfo", 8649505923496344296, "markingCode returnedByOrderId"),
        schemaCase<CompanyPaymentType>("CompanyPaymentType", 426841103083631007,
                                       "companyId dontShowInMakePayment id isCashPaymentType name paymentType "
                                       "paymentTypeId sequence token"),
        schemaCase<PaymentType>("PaymentType", -8906001774600029052, "id name"),
        schemaCase<Shop>("Shop", -8611931068241789946, "id name"),
        schemaCase<MeasurementUnit>("MeasurementUnit", -3516309317440046616, "companyId id isDefault name precision shortName"),
        schemaCase<CustomField>("CustomField", 5620322749960993402,
                                "customFieldId customFieldName customFieldSystemName customFieldValue fromParent"),
        schemaCase<SetProduct>("SetProduct", -1082862206682275564, "imageUrl measurementValue productId"),
        schemaCase<ShopPrice>("ShopPrice", -37480391810118080,
                              "currencyPrices fromSupplyPrice maxPrice maxSupplyPrice minPrice minSupplyPrice promoPrice "
                              "promos retailCurrency retailPrice shopId supplyCurrency supplyPrice wholesalePrice"),
        schemaCase<CurrencyPrice>("CurrencyPrice", -8301232896135845844,
                                  "currency maxPrice maxSupplyPrice minPrice minSupplyPrice retailPrice supplyPrice wholesalePrice"),
        schemaCase<IsarProductPromo>("IsarProductPromo", -8329794408363876387,
                                     "discountType discountValue externalId id name shopIds"),
        schemaCase<ShopMeasurementValue>("ShopMeasurementValue", -5698099078999478343,
                                         "hasTrigger importStartedMeasurementValue isSmallLeft shopId smallLeftMeasurementValue "
                                         "totalActiveMaxSupplyPrice totalActiveMeasurementValue totalActiveMinSupplyPrice "
                                         "totalActiveRetailSum totalActiveSupplySum totalImportedMeasurementValue "
                                         "totalInTransferMeasurementValue totalInTransferSupplySum totalInactiveMeasurementValue "
                                         "totalInactiveRetailSum totalInactiveSupplySum totalMaxSupplyPrice totalMeasurementValue "
                                         "totalMinSupplyPrice totalRetailSum totalSoldMeasurementValue totalSupplySum "
                                         "totalTransferArrivedMeasurementValue totalTransferedMeasurementValue "
                                         "totalWrittenOffMeasurementValue"),
    };
}

// The ids are pinned as literals and also compared with what schemaIdOf makes of the name alone,
// so renaming a type changes its id and fails here. The checks inside the row loop do not stop at
// a failure: one run reports each bad row, under its name.
TEST(LegacyOrderSchemas, IdsPropertyOrderAndRoundTrips) {
    // Both maps are built from the root schema only; the embedded types have to come in through
    // it. They are handed on as pointers, so they must be locals that outlive the check.
    const OffsetsMap map = sequentialOffsets(schemaOf<IsarOrder>());
    // The second map is built with the flag off, and every round trip runs against it too, so the
    // codec has to take its offsets from the table it is given.
    const OffsetsMap slotBySlot = test::sequentialOffsetsOf({&schemaOf<IsarOrder>()}, false);
    // The order collection lists every type reachable from it, so each has a table.
    test::checkSchemaCases(orderSchemaCases(), {&map, &slotBySlot});
    // The rows include IsarOrder itself, which is the root and not one of its own embedded types,
    // hence the minus one: 25 rows against 24 embedded schemas. The row loop looks only at types
    // that have a row, so this count is what notices a newly embedded type without one.
    EXPECT_EQ(schemaOf<IsarOrder>().embeddedSchemas().size(), orderSchemaCases().size() - 1);
    EXPECT_FALSE(schemaOf<IsarOrder>().embedded);
    EXPECT_TRUE(schemaOf<OrderDetail>().embedded);
    // The same function is pinned here on a property name; the rows feed it type names only.
    EXPECT_EQ(schemaIdOf("companyId"), 482756417767355356);
}

// Encoding and decoding share one schema, so a field declared with the wrong stored type could
// still survive the round trip. The types are therefore stated here directly, for a selection of
// properties and not the full set.
TEST(LegacyOrderSchemas, StoredTypesAndTargets) {
    // The schema is held by reference and the lookup below returns a pointer, so nothing is copied
    // and the schemas must outlive the array.
    struct Expect {
        const LegacySchema& schema;
        const char* property;
        StoredType type;
        // Null means the property has no target schema. That holds for scalars and also for a
        // StringList, whose elements are plain texts; an ObjectList names the type of its
        // elements.
        const char* target;
    };
    const Expect cases[] = {
        {schemaOf<IsarOrder>(), "debt", StoredType::Object, "Debt"},
        {schemaOf<IsarOrder>(), "debtPayments", StoredType::ObjectList, "IsarDebtPayment"},
        {schemaOf<IsarOrder>(), "deleted", StoredType::Bool, nullptr},
        {schemaOf<IsarOrder>(), "eposLogQty", StoredType::Double, nullptr},
        {schemaOf<IsarOrder>(), "orderDetail", StoredType::Object, "OrderDetail"},
        {schemaOf<OrderDetail>(), "shiftId", StoredType::Long, nullptr},
        {schemaOf<OrderDetail>(), "promoCodes", StoredType::StringList, nullptr},
        {schemaOf<OrderDetail>(), "shop", StoredType::Object, "Shop"},
        {schemaOf<OrderDetail>(), "orderItems", StoredType::ObjectList, "OrderItem"},
        {schemaOf<OrderItem>(), "markingCodeInfos", StoredType::ObjectList, "MarkingCodeInfo"},
        {schemaOf<OrderPayment>(), "companyPaymentType", StoredType::Object, "CompanyPaymentType"},
        {schemaOf<CompanyPaymentType>(), "paymentType", StoredType::Object, "PaymentType"},
        {schemaOf<ShopPrice>(), "promos", StoredType::ObjectList, "IsarProductPromo"},
    };
    for (const Expect& e : cases) {
        const LegacyPropertySchema* p = e.schema.property(e.property);
        // This has to be an ASSERT, since the next lines dereference p. A misspelled or removed
        // property ends the test here and leaves the later cases unchecked.
        ASSERT_NE(p, nullptr) << e.property;
        EXPECT_EQ(p->type, e.type) << e.property;
        // The target is something to call, and it is null for a property without one, so it is
        // called only where a target is expected. For debt the call leads to the schema named
        // Debt.
        if (e.target) EXPECT_EQ(p->target()->name, e.target);
        else EXPECT_EQ(p->target, nullptr);
    }
}

// Unset fields are printed as null instead of being left out, and texts appear without quotes.
TEST(LegacyOrderSchemas, TextForms) {
    MarkingCodeInfo code;
    code.markingCode = "X";
    EXPECT_EQ(toText(code), "MarkingCodeInfo{markingCode: X, returnedByOrderId: null}");
    // This type shows that the text does not follow id order: id is printed first and
    // companyPaymentTypeId before companyPaymentType, while the schema row has companyPaymentType
    // first and id fourth. MarkingCodeInfo could not show it, as its two fields come in the same
    // order both ways.
    OrderPayment payment;
    payment.id = "p1";
    // 12.5 has an exact binary form, so the expected text does not depend on rounding.
    payment.paidAmount = 12.5;
    EXPECT_EQ(toText(payment), "OrderPayment{id: p1, companyPaymentTypeId: null, companyPaymentType: null, "
                               "paidAmount: 12.5, returnedAmount: null, giftCardId: null, isCertificate: null, "
                               "isVoucher: null}");
}

}  // namespace
}  // namespace tovix::legacy
