// The product, catalogue, customer and company schemas as declared: ids, property order (code
// units, so "expirePeriod" comes before "expiredAt"), a round trip of each, the types each
// collection embeds, and what a record without any slot reads as.

#include "database/application/isar_application.h"
#include "database/brands/isar_brand.h"
#include "database/cashbox/isar_cashbox.h"
#include "database/cheque/isar_cheque.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/company_currency/isar_company_currency.h"
#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/customer/isar_customer.h"
#include "database/gift_card/isar_gift_card.h"
#include "database/legacy_collections.h"
#include "database/loyalty_program/isar_loyalty_program.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "database/product_categories/product_categories.h"
#include "database/product_characteristics/isar_product_characteristic.h"
#include "database/product_measurment_units/isar_measurment_unit.h"
#include "database/product_sku/isar_product_sku.h"
#include "database/product_suppliers/isar_supplier.h"
#include "database/shop/isar_shop.h"
#include "database/user/isar_user.h"
#include "database/user_permissions/isar_user_permissions.h"
#include "legacy_codec_fixture.h"
#include "legacy_schema_cases.h"

#include <map>

namespace tovix::legacy {
namespace {

using test::schemaCase;

// Makes one map of offsets tables from the full list of collections, so a test can look up any
// type without listing what it embeds. The flag is passed straight on and selects how the tables
// are made; the schema tests ask for both kinds, and the default is enough for tests that only
// decode.
OffsetsMap everyTypeSequential(bool built = true) { return test::sequentialOffsetsOf(legacyCollectionSchemas(), built); }

// The expected names and ids are written out by hand and not taken from the schemas, so an
// accidental change to a declaration shows up here. Category and IsarProductCategory have the same
// eleven properties, as one is embedded and the other a collection; only the name and the id tell
// them apart. Keep both lists in step with their own declaration, not with each other.
TEST(LegacyRecordSchemas, ProductAndCatalogue) {
    // Both maps cover every collection, since a case for a nested type needs its table as much as
    // the case for its holder does.
    const OffsetsMap built = everyTypeSequential(), slotBySlot = everyTypeSequential(false);
    // The place of a name in its list is the property's id, counted from 0: additionalBarcodes is
    // 0, outboundSyncState 36, shopPrices 47 and variationId 55. A new name therefore belongs
    // where its code units sort it, not at the end, and it moves the id of each property behind
    // it. Tests that pass such ids as plain numbers have to follow.
    test::checkSchemaCases(
        {
            schemaCase<IsarProduct>(
                "IsarProduct", -2996814150483193120,
                "additionalBarcodes archivedAt archivedBy barcode baseName brandId brandName categories categoryId "
                "companyId createdAt createdOffline customFields deleted description freePrice id isArchived isMarked "
                "isScalable isVariative mainImageUrl maxPrice measurementType measurementUnit measurementValues minPrice "
                "name outboundLastErrorCode outboundLastErrorData outboundLastErrorMessage outboundOperationId "
                "outboundPluGenerated outboundProfitMargin outboundRevision outboundShopId outboundSyncState parentId "
                "prices productAttributes productSupplierStock productTypeId retailPrice scaleCode scalePlu setProducts "
                "shopMeasurementValues shopPrices sku stocktakingIsAdded supplierId supplierIds suppliers supplyPrice "
                "updatedAt variationId"),
            schemaCase<ArchivedBy>("ArchivedBy", 454633520428345105, "id name"),
            schemaCase<Category>("Category", 5751694338128944171,
                                 "allParentIds companyId deletedAt fromParent id isOpen levelNumber name parentId "
                                 "productCount superParentId"),
            schemaCase<MeasurementValue>("MeasurementValue", 4005613871511179691,
                                         "totalActiveMeasurementValue totalInactiveMeasurementValue totalMeasurementValue"),
            schemaCase<Price>("Price", 7989864345434495037,
                              "totalActiveRetailPrice totalActiveSupplyPrice totalInactiveRetailPrice "
                              "totalInactiveSupplyPrice totalRetailPrice totalSupplyPrice"),
            schemaCase<ProductAttribute>("ProductAttribute", -5234703614320360831,
                                         "attributeId attributeName attributeValueId id name sequenceNumber"),
            schemaCase<ProductSupplierStock>("ProductSupplierStock", 3897518009891355564,
                                             "maxSupplyPrice measurementValue minSupplyPrice retailPrice shopId supplierId "
                                             "wholesalePrice"),
            schemaCase<Supplier>("Supplier", -3022359166140243741, "companyId id name"),
            schemaCase<IsarMeasurementUnit>("IsarMeasurementUnit", -6851408109331094858,
                                            "companyId id isDefault isEditable name precision shortName"),
            schemaCase<IsarProductSku>("IsarProductSku", 3209413088456919971, "fieldValue fieldValueName"),
            schemaCase<IsarProductCategory>("IsarProductCategory", 7329069641659838304,
                                            "allParentIds companyId deletedAt fromParent id isOpen levelNumber name "
                                            "parentId productCount superParentId"),
            schemaCase<IsarBrand>("IsarBrand", -6563095301643480230, "companyId id logo name"),
            schemaCase<IsarSupplier>("IsarSupplier", -7209435882870428916,
                                     "balance companyId debtValue externalId id name phoneNumbers totalPaidPurchasePrice "
                                     "totalPurchaseMeasurementValue totalPurchasePrice"),
            schemaCase<IsarProductCharacteristic>("IsarProductCharacteristic", -6933487347448849474,
                                                  "companyId deletedAt id isDeletable isDynamic isEditable name "
                                                  "systemName type visibleWhenDeleted"),
        },
        {&built, &slotBySlot});
}

// Several types here have the same properties under different names: CustomerIsar and
// CreatedDebtBy share four, and the two loyalty notifications share seven. A mix-up between such
// twins would still round-trip, so it is the expected name and id that catch it.
TEST(LegacyRecordSchemas, CustomersDebtsAndLoyalty) {
    // The maps are made anew in each test, so no test depends on another having run.
    const OffsetsMap built = everyTypeSequential(), slotBySlot = everyTypeSequential(false);
    // Capitals sort before small letters, which decides the order in the gift card list:
    // lastUseDate and lastUseOrderNumber come before lastUsedAt, because D and O are smaller than
    // d. Where one name is the start of another, the shorter comes first, as with createdAt and
    // createdAtTz in the debt.
    test::checkSchemaCases(
        {
            schemaCase<IsarCustomer>(
                "IsarCustomer", 8715750983423314922,
                "balance cards channel chatId companyId companyName createdAt dateOfBirth debtAmount deletedAt "
                "emailNotification externalId firstName firstPurchaseDate gender id language lastName lastPurchaseDate "
                "lastUpdateDate loyaltyProgramId loyaltyProgramLevelId maritalStatus middleName phoneNotification "
                "phoneNumbers purchaseAmount registeredShop smsNotification socialNetworkNotification sourceId "
                "syncError syncStatus"),
            schemaCase<Card>("Card", 2706062385186124215, "code id isActive name"),
            schemaCase<Channel>("Channel", 3096422491918372507, "companyId id name"),
            schemaCase<RegisteredShop>("RegisteredShop", 1730362804727482527, "id name"),
            schemaCase<IsarGiftCards>("IsarGiftCards", -5981092933719844469,
                                      "activatedAt amount code companyId createdAt deletedAt errorMsg expirePeriod "
                                      "expireType expiredAt giftCardType id lastUseDate lastUseOrderNumber lastUsedAt "
                                      "leftAmount listId saleOrderId saleOrderNumber sellerId soldAt status useType "
                                      "userId withNominal"),
            schemaCase<IsarClientDebt>("IsarClientDebt", -8213039597936155352,
                                       "amount comment contactPhones createdAt createdAtTz createdBy customer externalId "
                                       "id orderId orderNumber paidAmount payments repaymentAtTz repaymentDate shop "
                                       "status syncStatus transactions updatedAt"),
            schemaCase<CustomerIsar>("CustomerIsar", -6720746904522364322, "firstName id lastName name"),
            schemaCase<CreatedDebtBy>("CreatedDebtBy", -3063436557530387997, "firstName id lastName name"),
            schemaCase<DebtShop>("DebtShop", -3200678294941126422, "id name"),
            schemaCase<ClientDebtIsarTransaction>("ClientDebtIsarTransaction", -5175994513336434344,
                                                  "amount cashboxId comment createdAt createdBy customer debtId "
                                                  "externalId id payments shop sourceId sourceType"),
            schemaCase<CustomerDetailIsar>("CustomerDetailIsar", 5601944744685296314,
                                           "customerType firstName id lastName name phoneNumbers"),
            schemaCase<ClientIsarDebtPayment>("ClientIsarDebtPayment", 7451552020729099560, "amount id paymentType"),
            schemaCase<ClientIsarDebtPaymentType>("ClientIsarDebtPaymentType", 8665585196739266144, "id name paymentTypeId"),
            schemaCase<IsarLoyaltyProgram>("IsarLoyaltyProgram", 1612948529004075466,
                                           "bonusExpirePeriod cashbackPaymentPercent companyId id isAddedByOneTimePurchase "
                                           "joiningPoint loyaltyEntranceNotification loyaltyProgramLevels "
                                           "loyaltyProgramType newLevelNotification notifyOnEntrance notifyOnNewLevel "
                                           "oneTimePurchaseAmount"),
            schemaCase<LoyaltyProgramLevel>("LoyaltyProgramLevel", 8707552046581494130,
                                            "discount id loyaltyProgramId name purchasePrice sequenceNumber"),
            schemaCase<LoyaltyEntranceNotification>("LoyaltyEntranceNotification", 145395179339871733,
                                                    "id image loyaltyProgramId message notificationSenderId "
                                                    "notificationTypeId preview"),
            schemaCase<NewLevelNotification>("NewLevelNotification", -3332424816434742333,
                                             "id image loyaltyProgramId message notificationSenderId notificationTypeId "
                                             "preview"),
        },
        {&built, &slotBySlot});
}

// Names that look alike are separate types here. IsarCashbox is a collection with paymentTypes and
// a shopId, while CashBox is embedded in a shop and has webKassa instead. In the same way Roles
// holds a Role, and Shops holds a shop next to its id.
TEST(LegacyRecordSchemas, Company) {
    // The same pair of maps as in the other schema tests, so that each company type is also
    // checked against both kinds of table.
    const OffsetsMap built = everyTypeSequential(), slotBySlot = everyTypeSequential(false);
    // The password of a user stays in the property list although the writer stores it as absent.
    // Its slot has to remain, both for records that do hold one and for the ids behind it:
    // phoneNumber, roles and the rest would move down by one if it were removed.
    test::checkSchemaCases(
        {
            schemaCase<IsarCompanyBookmark>("IsarCompanyBookmark", -7020881166722501749,
                                            "companyId entityId entityImage entityName entityType localId pendingOp "
                                            "position serverId serverUpdatedAtMs syncStatus updatedAtMs"),
            schemaCase<IsarUserPermissions>("IsarUserPermissions", -8214047831781335445, "sections userId"),
            schemaCase<Section>("Section", 7698308494449530003, "id key permissions sequenceNumber"),
            schemaCase<Permission>("Permission", 5583744244740860356,
                                   "children description id isActive name parentId route sectionId sequenceNumber slug"),
            schemaCase<IsarUser>("IsarUser", 7024295720452343342,
                                 "birthDate canLoginFromMobileApp canLoginFromMultipleDevices companyId createdAt "
                                 "currentCashboxId currentShopId deletedAt externalId firstName gender id image imageUrl "
                                 "isActive isImageAvatar language lastName numOfDevices password phoneNumber roles shops "
                                 "statusId telegramId theme updatedAt"),
            schemaCase<Role>("Role", 5641257444705586666, "name"),
            schemaCase<Roles>("Roles", -1029474127603163649, "id role roleId"),
            schemaCase<Shops>("Shops", -2551329313536597731, "id shop shopId"),
            schemaCase<IsarApplication>("IsarApplication", -7100491295080099426,
                                        "appActivateDate appCompanyStatus category createdAt createdBy deletedAt email "
                                        "eventActivate eventDeactivate eventEdit footerInstallInfo fullDescription id "
                                        "image language name phoneNumbers price priceCurrency priceInfo sessionId "
                                        "shortDescription site status trialDaysLimit"),
            schemaCase<IsarCompany>("IsarCompany", -7999468420003520160,
                                    "address chargebeeClientId countryId createdAt email financesEnabled id inn isActive "
                                    "isBlocked isPaid isTest lastPurchaseDate legalCountryId legalName linkToAmocrm "
                                    "loginFromWeb mfo name postcode salesManager segmentId segmentName serviceManager "
                                    "shopsCount subdomen timeZoneGmt timeZoneId timeZoneName"),
            schemaCase<IsarCheque>("IsarCheque", -7414757254415111210,
                                   "alignmentType chequeItems companyId displayText hasAdditionalInfo hasBarCode "
                                   "hasInformationBlock hasLogo hasLowerBlock id isDefault length logo logoImage logoUrl "
                                   "name rotation width xAxis yAxis"),
            schemaCase<ChequeItem>("ChequeItem", 2853829193138818216,
                                   "chequeId chequeOption chequeOptionId id isActive productCharacteristicId sequenceNumber"),
            schemaCase<ChequeOption>("ChequeOption", 3314650342711714130, "blockType id name sequenceNumber"),
            schemaCase<ChequeLogoImage>("ChequeLogoImage", 684433632583797147,
                                        "containerHeight fileName fileUrl height id rotation width xAxis yAxis"),
            schemaCase<IsarCashbox>("IsarCashbox", 24836431435503835, "chequeId companyId ePos id name paymentTypes shopId"),
            schemaCase<PaymentTypes>("PaymentTypes", 8349212376962043581, "companyPaymentType id isActive"),
            schemaCase<IsarCompanyCurrency>("IsarCompanyCurrency", -1497806170733779112,
                                            "companyId currencyRates retailCurrency supplyCurrencies"),
            schemaCase<CurrencyRate>("CurrencyRate", 4379696153167932302, "rate sourceCurrency targetCurrency"),
            schemaCase<RetailCurrency>("RetailCurrency", 2240293294782732149, "code precision type"),
            schemaCase<SupplyCurrency>("SupplyCurrency", -734166438631132925, "code type"),
            schemaCase<IsarCompanyPaymentType>("IsarCompanyPaymentType", -2750943483223402710,
                                               "companyId dontShowInMakePayment id isCashPaymentType isEditable name "
                                               "paymentType sequence token"),
            schemaCase<IsarShop>("IsarShop", 1032147010621361022,
                                 "address cashBoxes cashBoxesCount chequeId color companyId companyInn facebook "
                                 "hasUniqueDetails id inn instagram legalCountryId legalName name nds phoneNumbers "
                                 "postcode quadrature telegram website workingHours"),
            schemaCase<CashBox>("CashBox", -7946433243964995547, "ePos id isActive name webKassa"),
            schemaCase<WorkingHour>("WorkingHour", 7752235788167327207, "endTime id isActive shopId startTime weekDay"),
        },
        {&built, &slotBySlot});
}

// Every type a collection's records reach, nested ones included: the store gives each a table.
TEST(LegacyRecordSchemas, EachCollectionListsEveryTypeItReaches) {
    // Each row gives a collection and the names it must reach, sorted and parted by single spaces.
    // Reach goes through several levels: a cashbox holds PaymentTypes, these hold a
    // CompanyPaymentType, and that leads to PaymentType. CurrencyPrice is in the product's row
    // because ShopPrice holds a list of it. Permission holds itself but is listed once. An empty
    // text stands for a collection without embedded types.
    const std::pair<const LegacySchema*, const char*> cases[] = {
        {&schemaOf<IsarProduct>(),
         "ArchivedBy Category CurrencyPrice CustomField IsarProductPromo MeasurementUnit MeasurementValue Price "
         "ProductAttribute ProductSupplierStock SetProduct ShopMeasurementValue ShopPrice Supplier"},
        {&schemaOf<IsarClientDebt>(),
         "ClientDebtIsarTransaction ClientIsarDebtPayment ClientIsarDebtPaymentType CreatedDebtBy CustomerDetailIsar "
         "CustomerIsar DebtShop"},
        {&schemaOf<IsarCashbox>(), "CompanyPaymentType PaymentType PaymentTypes"},
        {&schemaOf<IsarUser>(), "Role Roles Shop Shops"},
        {&schemaOf<IsarCompanyPaymentType>(), "PaymentType"},
        {&schemaOf<IsarCustomer>(), "Card Channel RegisteredShop"},
        {&schemaOf<IsarUserPermissions>(), "Permission Section"},
        {&schemaOf<IsarLoyaltyProgram>(), "LoyaltyEntranceNotification LoyaltyProgramLevel NewLevelNotification"},
        {&schemaOf<IsarCheque>(), "ChequeItem ChequeLogoImage ChequeOption"},
        {&schemaOf<IsarCompanyCurrency>(), "CurrencyRate RetailCurrency SupplyCurrency"},
        {&schemaOf<IsarShop>(), "CashBox WorkingHour"},
        {&schemaOf<IsarProductCategory>(), ""},
        {&schemaOf<IsarCompanyBookmark>(), ""},
    };
    // The schema is part of the failure message by name, as the joined text alone would not say
    // which collection went wrong.
    for (const auto& [schema, expected] : cases) {
        QStringList names;
        // The name is passed with its length, because a view of characters need not end in a zero.
        for (const LegacySchema* e : schema->embeddedSchemas()) names << QString::fromLatin1(e->name.data(), qsizetype(e->name.size()));
        // Sorting makes the check independent of the order in which the types are found. The
        // expected texts must keep the same case-sensitive order, for example Role, Roles, Shop,
        // Shops.
        names.sort();
        // Comparing the joined text catches a missing type, an extra one and a type listed twice.
        // With no embedded type the join gives an empty text, which equals the empty expected one.
        EXPECT_EQ(names.join(' '), QString(expected)) << schema->name;
        // The rows are collections with records of their own, so none of them may be marked as
        // embedded.
        EXPECT_FALSE(schema->embedded);
    }
    // The full list is longer than the rows above, so its size is checked by itself. Adding or
    // removing a collection means changing this number as well.
    EXPECT_EQ(legacyCollectionSchemas().size(), 24u);
}

// The indexes each collection declares; the engine keeps the unique ones on every write.
TEST(LegacyRecordSchemas, IndexesAndTheirIds) {
    // One expected index. Its name is looked up within the schema, so the same index name may
    // occur in two collections, as status or id could, without the rows getting mixed up.
    struct Expect {
        const LegacySchema* schema;
        const char* index;
        std::int64_t id;
        bool unique;
        const char* properties;  // name:kind, "!" for case-insensitive
    };
    // The order of the properties inside a row counts, since a composite index is declared in that
    // order: companyId, then status, then nextAttemptAtMs. Three rows are unique, namely the
    // measurement unit's id, the SKU's fieldValue and the operation's operationId. Only
    // additionalBarcodes ignores case.
    const Expect cases[] = {
        {&schemaOf<IsarProduct>(), "companyId_sku_barcode", 2853092222710086363, false, "companyId:hash sku:hash barcode:hash"},
        {&schemaOf<IsarProduct>(), "additionalBarcodes", -7413968633332645805, false, "additionalBarcodes:hash!"},
        {&schemaOf<IsarProduct>(), "createdOffline", -8659934578959986901, false, "createdOffline:value"},
        {&schemaOf<IsarProduct>(), "outboundSyncState", -6166434860891004919, false, "outboundSyncState:hash"},
        {&schemaOf<IsarMeasurementUnit>(), "id", -3268401673993471357, true, "id:hash"},
        {&schemaOf<IsarProductSku>(), "fieldValue", 8025652844192864455, true, "fieldValue:hash"},
        {&schemaOf<IsarCompanyBookmark>(), "companyId", 482756417767355356, false, "companyId:hash"},
        {&schemaOf<IsarOutboundOperation>(), "operationId", 7498062369325286803, true, "operationId:hash"},
        {&schemaOf<IsarOutboundOperation>(), "companyId_status_nextAttemptAtMs", 2569654580939231239, false,
         "companyId:hash status:hash nextAttemptAtMs:value"},
        {&schemaOf<IsarOutboundOperation>(), "entityId", 745355021660786263, false, "entityId:hash"},
        {&schemaOf<IsarOutboundOperation>(), "historyRootId_sequence", -5801372740667963895, false, "historyRootId:hash sequence:value"},
        {&schemaOf<IsarOutboundOperation>(), "status", -107785170620420283, false, "status:hash"},
    };
    // Counts the rows for each collection, to be compared with the declared number at the end. The
    // keys are views of the schemas' own names, so nothing is copied and the schemas must outlive
    // the map.
    std::map<std::string_view, std::size_t> perSchema;
    for (const Expect& e : cases) {
        ++perSchema[e.schema->name];
        // The search is by name, so the order in which a schema declares its indexes doesn't
        // matter.
        const auto it = std::find_if(e.schema->indexes.begin(), e.schema->indexes.end(),
                                     [&](const LegacyIndexSchema& i) { return i.name == e.index; });
        // This has to be an assertion that ends the test: the lines below dereference the
        // iterator, which must not be done at the end of the list.
        ASSERT_NE(it, e.schema->indexes.end()) << e.index;
        EXPECT_EQ(it->id(), e.id) << e.index;
        EXPECT_EQ(it->unique, e.unique) << e.index;
        // No expected index replaces an existing entry, so the flag is checked for all rows alike
        // and has no field in the struct.
        EXPECT_FALSE(it->replace) << e.index;
        QStringList properties;
        // Writes each property in the notation of the expected text. Any type other than Value
        // shows as hash, and an exclamation mark follows when case is ignored, so
        // additionalBarcodes becomes "additionalBarcodes:hash!". The plus signs bind tighter than
        // the shift, so each property is added as one whole text.
        for (const LegacyIndexProperty& p : it->properties)
            properties << QString::fromLatin1(p.name.data(), qsizetype(p.name.size())) + ":" +
                              (p.type == IndexType::Value ? "value" : "hash") + (p.caseSensitive ? "" : "!");
        // The list is not sorted before joining, unlike the type names in the test above, so a
        // changed order within a composite index fails.
        EXPECT_EQ(properties.join(' '), QString(e.properties)) << e.index;
    }
    // Closes the gap the rows leave: an index that is declared but has no row makes the counts
    // differ. A product must have 4 and an outbound operation 5, while a collection without rows
    // must have none. The count is asked first so that looking up such a collection doesn't insert
    // it.
    for (const LegacySchema* c : legacyCollectionSchemas())
        EXPECT_EQ(c->indexes.size(), perSchema.count(c->name) ? perSchema[c->name] : 0u) << c->name;
}

// A record written before any property existed: each schema's own stand-in for what it lacks
// (texts "", flags that read true, lists that read empty, the plain position read).
TEST(LegacyRecordSchemas, ReadDefaultsOfARecordWithoutSlots) {
    // The map covers nested types too, because decoding a holder asks for the tables of its list
    // elements even when the list is absent.
    const OffsetsMap map = everyTypeSequential();
    // The record consists of its static size alone, 2 in little-endian order. The tables place
    // every slot at or behind byte 2, which is past that size, so each property is treated as
    // absent and not as damage.
    const QByteArray bare = QByteArray::fromHex("0200");
    // Decodes the bare record as the type named by the tag and returns its printed text, so that
    // one comparison covers all fields. The tag is needed because the type can't be deduced from
    // the bytes.
    auto read = [&](auto tag) {
        using T = typename decltype(tag)::type;
        return toText(decodeRecord<T>(byteView(bare), map.of(schemaOf<T>()), map)).toStdString();
    };
    // An empty text prints nothing after its colon, while an absent optional prints null, so the
    // two can be told apart. Here precision is a text as well, and the two flags differ:
    // isEditable reads true and isDefault false.
    EXPECT_EQ(read(std::type_identity<IsarMeasurementUnit>{}),
              "IsarMeasurementUnit{id: , name: , companyId: , shortName: , precision: , isEditable: true, isDefault: false}");
    EXPECT_EQ(read(std::type_identity<IsarProductSku>{}), "IsarProductSku{fieldValue: , fieldValueName: }");
    EXPECT_EQ(read(std::type_identity<IsarProductCategory>{}),
              "IsarProductCategory{id: , name: , parentId: null, allParentIds: null, productCount: null, companyId: null, "
              "isOpen: null, levelNumber: null, fromParent: null, superParentId: null, deletedAt: null}");
    EXPECT_EQ(read(std::type_identity<IsarBrand>{}), "IsarBrand{id: , name: , companyId: , logo: null}");
    // The amounts read 0.0 and not NaN, and the phone numbers read as an empty list and not as
    // null, so code that uses a supplier meets neither case.
    EXPECT_EQ(read(std::type_identity<IsarSupplier>{}),
              "IsarSupplier{id: , externalId: , companyId: , name: , debtValue: 0.0, totalPurchasePrice: 0.0, "
              "totalPaidPurchasePrice: 0.0, totalPurchaseMeasurementValue: 0.0, phoneNumbers: [], balance: 0.0}");
    // Three of the four flags read true; visibleWhenDeleted is the one that reads false. A shared
    // default for all flags would break this.
    EXPECT_EQ(read(std::type_identity<IsarProductCharacteristic>{}),
              "IsarProductCharacteristic{id: , companyId: , name: , systemName: , isEditable: true, "
              "visibleWhenDeleted: false, isDeletable: true, isDynamic: true, type: , deletedAt: null}");
    EXPECT_EQ(read(std::type_identity<IsarCompanyBookmark>{}),
              "IsarCompanyBookmark{localId: , companyId: , entityType: , entityId: , position: -9223372036854775808, "
              "serverId: null, entityName: null, entityImage: null, syncStatus: SUCCESS, pendingOp: none, "
              "updatedAtMs: 0, serverUpdatedAtMs: 0}");
    // An embedded type reads the same way. This all-null card is also what a null entry in a
    // customer's card list turns into.
    EXPECT_EQ(read(std::type_identity<Card>{}), "Card{id: null, name: null, code: null, isActive: null}");
    // Counting replaces a very long expected text. There are 56 properties, ids 0 to 55, so every
    // one of them must print null; a property that gained a default would lower the count.
    EXPECT_EQ(QString::fromStdString(read(std::type_identity<IsarProduct>{})).count(QStringLiteral(": null")), 56);
    // All 33 properties are null, syncStatus among them, whereas the bookmark's property of the
    // same name reads SUCCESS. Defaults belong to the schema and not to the property name.
    EXPECT_EQ(QString::fromStdString(read(std::type_identity<IsarCustomer>{})).count(QStringLiteral(": null")), 33);
}

}  // namespace
}  // namespace tovix::legacy
