// The codec rules of the product, customer and company records that the migration leans on:
// keys, the sync state stored by name, the estimates, one property read alone, records written
// back after a read, the password and token kept out, and permission trees.

#include "database/client_debt/isar_client_debt.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/company_currency/isar_company_currency.h"
#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/customer/isar_customer.h"
#include "database/gift_card/isar_gift_card.h"
#include "database/product/isar_product.h"
#include "database/product_sku/isar_product_sku.h"
#include "database/product_suppliers/isar_supplier.h"
#include "database/user/isar_user.h"
#include "database/user_permissions/isar_user_permissions.h"
#include "legacy_codec_fixture.h"

#include <cmath>

namespace tovix::legacy {
namespace {

using test::put24;
using test::u24;

// Only types that the tests encode, decode or size as whole collections are given to the fixture.
// Gift cards, currencies and SKUs are asked for nothing but their key, so they are not in this
// list.
class LegacyRecordCodec : public test::LegacyCodecFixture<IsarProduct, IsarCustomer, IsarClientDebt, IsarCompanyBookmark,
                                                          IsarUserPermissions, IsarUser, IsarCompanyPaymentType,
                                                          IsarSupplier> {
protected:
    // A permission with `levels` generations of one child each below it.
    static Permission chain(int levels) {
        // The id is the number of generations still below, so chain(2) is "2" holding "1" holding
        // "0", and chain(n) is n + 1 permissions deep. The last one leaves its children absent,
        // which is not the same as an empty list when records are compared.
        Permission p;
        p.id = QString::number(levels);
        if (levels > 0) p.children = QList<Permission>{chain(levels - 1)};
        return p;
    }
};

TEST_F(LegacyRecordCodec, KeysFollowEachCollectionsOwnText) {
    const std::int64_t emptyText = -3750763034362895579;
    // An absent id and an empty id hash the same text here, so all products without an id share
    // one key.
    IsarProduct product;
    EXPECT_EQ(product.isarId(), emptyText);
    product.id = "";
    EXPECT_EQ(product.isarId(), emptyText);
    product.id = "p1";
    EXPECT_EQ(product.isarId(), fastHash("p1"));

    // Gift card ids are integers hashed as decimal text, sign included. An absent id hashes the
    // word null, which keeps it apart from id 0 and from the empty-text key of a product.
    IsarGiftCards card;
    EXPECT_EQ(card.isarId(), fastHash("null"));
    card.id = 0;
    EXPECT_EQ(card.isarId(), fastHash("0"));
    card.id = -7;
    EXPECT_EQ(card.isarId(), fastHash("-7"));

    // Each row pairs a computed key with the text it must hash. The source field differs by
    // collection: localId, userId, companyId, fieldValue or id. Where that field was left unset,
    // the text is empty.
    const struct {
        std::int64_t key;
        const char* text;
    } cases[] = {
        {IsarCompanyBookmark{.localId = "b-1"}.isarId(), "b-1"},
        {IsarUserPermissions{.sections = {}, .userId = "u-1"}.isarId(), "u-1"},
        {IsarUserPermissions{}.isarId(), ""},
        {IsarCompanyCurrency{.companyId = "c-1"}.isarId(), "c-1"},
        {IsarProductSku{.fieldValue = "SKU-9"}.isarId(), "SKU-9"},
        {IsarClientDebt{}.isarId(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.key, fastHash(c.text)) << c.text;
}

TEST_F(LegacyRecordCodec, SyncStateIsStoredByNameAndReadCaseSensitively) {
    IsarProduct product;
    product.outboundSyncState = OutboundProductSyncState::synced;
    const QByteArray bytes = encode(product);
    const std::uint32_t slot = slotOf<IsarProduct>("outboundSyncState");
    // The slot holds the offset of a block made of a three-byte little-endian length and the text.
    // For "synced" that is 06 00 00 and six letters, nine bytes in all. The stored name is the
    // bare one, while toText puts the type in front.
    EXPECT_EQ(bytes.mid(u24(bytes, slot), 9), QByteArray::fromHex("060000") + "synced");
    EXPECT_EQ(decode<IsarProduct>(bytes).outboundSyncState, OutboundProductSyncState::synced);
    EXPECT_EQ(toText(OutboundProductSyncState::conflict), "OutboundProductSyncState.conflict");

    // Another text in the slot, capitals included, names no state.
    for (const char* stored : {"SYNCED", "Pending", "done", ""}) {
        // An all-absent product ends with its static part, so the text block can be appended there
        // and the slot pointed at it. The three zero bytes hold the place of the length, which
        // put24 then fills in. The empty text is a present block of length 0 and still names no
        // state.
        QByteArray other = encode(IsarProduct{});
        const std::uint32_t at = std::uint32_t(other.size());
        other.append(QByteArray(3, '\0')).append(stored);
        put24(other, at, std::uint32_t(qstrlen(stored)));
        put24(other, slot, at);
        EXPECT_EQ(decode<IsarProduct>(other).outboundSyncState, std::nullopt) << stored;
    }
}

TEST_F(LegacyRecordCodec, EstimatesNeverFallShortOfTheRecord) {
    IsarProduct product;
    product.id = "abc";
    // A text is estimated at 3 bytes for its length plus 3 for each UTF-16 code unit, the most a
    // unit can need in UTF-8: "abc" gives 3 + 9 = 12.
    EXPECT_EQ(estimate(product), staticSize<IsarProduct>() + 12);
    product.outboundSyncState = OutboundProductSyncState::synced;
    // The state counts like any text, by its stored name: "synced" gives 3 + 18 = 21.
    EXPECT_EQ(estimate(product), staticSize<IsarProduct>() + 12 + 21);
    product.additionalBarcodes = QList<QString>{"1234"};
    // A list adds 3 bytes for its count and 3 for each entry's length before the text itself: 3 +
    // 3 + 4 * 3 = 18.
    EXPECT_EQ(estimate(product), staticSize<IsarProduct>() + 12 + 21 + 18);

    ShopPrice price;
    price.shopId = "abcd";
    // Four letters are estimated at 3 + 12 = 15 bytes but take only 3 + 4 = 7 in the record, as
    // each is one byte in UTF-8.
    EXPECT_EQ(estimate(price), staticSize<ShopPrice>() + 15);
    EXPECT_EQ(std::size_t(encode(price).size()), staticSize<ShopPrice>() + 7);

    // A letter past the Basic Multilingual Plane: two code units estimated, four bytes stored.
    IsarCustomer customer;
    customer.firstName = QString::fromUtf16(u"\U0001F600");
    EXPECT_EQ(estimate(customer), staticSize<IsarCustomer>() + 9);
    EXPECT_EQ(std::size_t(encode(customer).size()), staticSize<IsarCustomer>() + 7);

    // The password counts although it is stored as absent.
    IsarUser user;
    user.password = "secret";
    // Six letters add 3 + 18 = 21 to the estimate, while the record ends right after its static
    // part.
    EXPECT_EQ(estimate(user), staticSize<IsarUser>() + 21);
    EXPECT_EQ(std::size_t(encode(user).size()), staticSize<IsarUser>());

    // Filled records cover nested objects and lists, where a total that is too small would be hard
    // to notice from single fields.
    for (int seed : {1, 2, 7}) {
        const IsarProduct full = test::filledLegacy<IsarProduct>(seed);
        EXPECT_LE(std::size_t(encode(full).size()), estimate(full));
        const IsarClientDebt debt = test::filledLegacy<IsarClientDebt>(seed);
        EXPECT_LE(std::size_t(encode(debt).size()), estimate(debt));
    }
}

TEST_F(LegacyRecordCodec, OnePropertyReadsWhatTheWholeReadPutsThere) {
    // These two bytes are a record's own static size, 2, with no slot behind it. Every property
    // therefore lies past the static part and takes its absent value.
    const QByteArray bare = QByteArray::fromHex("0200");
    const LegacyRecordReader none(byteView(bare));
    // The tag carries the result type as a value, because a generic lambda can't be called with a
    // plain type argument. The name must be one the bookmark schema declares, since the looked-up
    // property is used directly.
    auto bookmarkProp = [&](const char* name, auto tag) {
        using R = typename decltype(tag)::type;
        const LegacyPropertySchema* p = schemaOf<IsarCompanyBookmark>().property(name);
        return deserializeProp<R, IsarCompanyBookmark>(none, p->id, slotOf<IsarCompanyBookmark>(name), map);
    };
    EXPECT_EQ(bookmarkProp("syncStatus", std::type_identity<QString>{}), "SUCCESS");
    EXPECT_EQ(bookmarkProp("pendingOp", std::type_identity<QString>{}), "none");
    EXPECT_EQ(bookmarkProp("position", std::type_identity<qint64>{}), kNullLong);
    EXPECT_EQ(bookmarkProp("updatedAtMs", std::type_identity<qint64>{}), 0);
    EXPECT_EQ(bookmarkProp("serverId", std::type_identity<std::optional<QString>>{}), std::nullopt);

    // A stored NaN reads 0 on a supplier.
    IsarSupplier supplier;
    // NaN is also how an absent double is stored, and debtValue is not optional, so the reader has
    // to turn it into a number. Both ways of reading must agree on 0.
    supplier.debtValue = std::nan("");
    const QByteArray stored = encode(supplier);
    EXPECT_EQ(decode<IsarSupplier>(stored).debtValue, 0.0);
    EXPECT_EQ((deserializeProp<double, IsarSupplier>(LegacyRecordReader(byteView(stored)), 2, slotOf<IsarSupplier>("debtValue"), map)),
              0.0);

    const IsarProduct product = test::filledLegacy<IsarProduct>(4);
    const QByteArray bytes = encode(product);
    const LegacyRecordReader r(byteView(bytes));
    // The id and the slot have to belong to the same property. Ids count from 0 in schema order,
    // which puts outboundSyncState at 36 and shopPrices at 47.
    EXPECT_EQ((deserializeProp<std::optional<OutboundProductSyncState>, IsarProduct>(r, 36, slotOf<IsarProduct>("outboundSyncState"), map)),
              product.outboundSyncState);
    EXPECT_EQ((deserializeProp<std::optional<QList<ShopPrice>>, IsarProduct>(r, 47, slotOf<IsarProduct>("shopPrices"), map)),
              product.shopPrices);
    // The product has 56 properties with ids 0 to 55, so 56 and -1 lie just outside either end.
    for (int id : {56, -1}) {
        try {
            deserializeProp<std::optional<QString>, IsarProduct>(r, id, 2, map);
            ADD_FAILURE() << id;
        } catch (const LegacyStoreError& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown property with id " + std::to_string(id));
        }
    }
}

TEST_F(LegacyRecordCodec, ACustomerReadAndWrittenBackKeepsEveryProperty) {
    // Cards and phone numbers with null middle entries, built by hand.
    IsarCustomer stored = test::filledLegacy<IsarCustomer>(6);
    // Both lists are cleared before encoding so that their slots are free for the hand-built
    // blocks below.
    stored.cards.reset();
    stored.phoneNumbers.reset();
    stored.syncStatus = "FAIL";
    QByteArray bytes = encode(stored);
    const Card first{.id = "c1", .name = "Gold", .code = "0001", .isActive = false};
    // An empty byte array stands for a null entry, while encode(Card{}) is a present card with
    // nothing set. Both read back as Card{}.
    test::appendListBlock(bytes, slotOf<IsarCustomer>("cards"), {encode(first), QByteArray(), encode(Card{})});
    test::appendListBlock(bytes, slotOf<IsarCustomer>("phoneNumbers"), {QByteArray("998"), QByteArray()});

    IsarCustomer customer = decode<IsarCustomer>(bytes);
    EXPECT_EQ(customer.cards, (QList<Card>{first, Card{}, Card{}}));
    EXPECT_EQ(customer.phoneNumbers, (QList<QString>{"998", ""}));
    EXPECT_EQ(toText(customer.cards->at(1)), "Card{id: null, name: null, code: null, isActive: null}");
    EXPECT_EQ(toText(first), "Card{id: c1, name: Gold, code: 0001, isActive: false}");

    customer.syncStatus = "SUCCESS";
    customer.syncError.reset();
    // The stored copy has its two lists cleared, so the expected one takes them from the customer
    // just read. The two sync fields are the only other differences.
    IsarCustomer expected = stored;
    expected.cards = customer.cards;
    expected.phoneNumbers = customer.phoneNumbers;
    expected.syncStatus = "SUCCESS";
    expected.syncError.reset();
    EXPECT_EQ(decode<IsarCustomer>(encode(customer)), expected);

    // The same for a product with every nested list.
    IsarProduct product = decode<IsarProduct>(encode(test::filledLegacy<IsarProduct>(8)));
    product.outboundSyncState = OutboundProductSyncState::synced;
    EXPECT_EQ(decode<IsarProduct>(encode(product)), product);
}

TEST_F(LegacyRecordCodec, OlderRecordsReadTheirMissingPropertiesAsEachSchemaSays) {
    // clang-format off
    const IsarCompanyBookmark full{.localId = "l", .companyId = "c", .entityType = "product", .entityId = "e", .position = 3,
                                   .serverId = "s", .entityName = "n", .entityImage = "i", .syncStatus = "PROCESS",
                                   .pendingOp = "update", .updatedAtMs = 5, .serverUpdatedAtMs = 6};
    // clang-format on
    // Only companyId .. localId (ids 0 to 5) were stored.
    const IsarCompanyBookmark old = decode<IsarCompanyBookmark>(encodeOlder(full, 6));
    EXPECT_EQ(old.localId, "l");
    EXPECT_EQ(old.entityImage, "i");
    EXPECT_EQ(old.pendingOp, "none");
    EXPECT_EQ(old.position, kNullLong);
    EXPECT_EQ(old.serverId, std::nullopt);
    EXPECT_EQ(old.syncStatus, "SUCCESS");
    EXPECT_EQ(old.updatedAtMs, 0);

    const IsarProduct product = test::filledLegacy<IsarProduct>(3);
    // Cutting at 36 keeps ids 0 to 35, so the boundary falls between outboundShopId and
    // outboundSyncState.
    const IsarProduct olderProduct = decode<IsarProduct>(encodeOlder(product, 36));
    EXPECT_EQ(olderProduct.outboundShopId, product.outboundShopId);  // id 35
    EXPECT_EQ(olderProduct.outboundSyncState, std::nullopt);
    EXPECT_EQ(olderProduct.variationId, std::nullopt);
}

TEST_F(LegacyRecordCodec, PasswordAndTokenAreNeitherStoredNorShown) {
    IsarUser user = test::filledLegacy<IsarUser>(2);
    user.password = "hunter2";
    const QByteArray bytes = encode(user);
    // A zero slot means absent. The search through all bytes then shows that the text was not left
    // elsewhere in the record either.
    EXPECT_EQ(u24(bytes, slotOf<IsarUser>("password")), 0u);
    EXPECT_FALSE(bytes.contains("hunter2"));
    IsarUser expected = user;
    expected.password.reset();
    EXPECT_EQ(decode<IsarUser>(bytes), expected);
    EXPECT_FALSE(toText(user).contains("hunter2"));
    EXPECT_FALSE(toText(user).contains("password"));
    // This makes sure the two checks above did not pass merely on an empty text.
    EXPECT_TRUE(toText(user).startsWith("IsarUser{id: "));

    // A record an earlier release stored with a password still reads it.
    QByteArray old = bytes;
    // The block is a length of 2 and the two letters, placed at the old end of the record. The
    // password is dropped on writing only; the reader takes whatever the slot points at.
    const std::uint32_t at = std::uint32_t(old.size());
    old.append(QByteArray::fromHex("020000")).append("pw");
    put24(old, slotOf<IsarUser>("password"), at);
    EXPECT_EQ(decode<IsarUser>(old).password, "pw");

    IsarCompanyPaymentType type;
    type.name = "Card";
    type.token = "tok-123";
    EXPECT_EQ(toText(type), "IsarCompanyPaymentType{id: null, companyId: null, paymentType: null, name: Card, "
                            "isCashPaymentType: null, sequence: null, dontShowInMakePayment: null, isEditable: null}");
    // The token differs from the password: it is written and read back, and is left out of the
    // printed text only.
    EXPECT_EQ(decode<IsarCompanyPaymentType>(encode(type)).token, "tok-123");
    CompanyPaymentType embedded;
    embedded.token = "tok-123";
    EXPECT_FALSE(toText(embedded).contains("tok-123"));
}

TEST_F(LegacyRecordCodec, PermissionTreesNestToTheCapAndNoFurther) {
    IsarUserPermissions tree;
    tree.userId = "u1";
    Section section;
    section.id = "s1";
    Permission root = chain(2);  // three levels: root, child, grandchild
    // The root now has two children, a filled one at index 0 and one with nothing set at index 1.
    root.children->append(Permission{});
    section.permissions = QList<Permission>{root, chain(0)};
    tree.sections = QList<Section>{section, Section{}};
    const IsarUserPermissions back = decode<IsarUserPermissions>(encode(tree));
    EXPECT_EQ(back, tree);
    // The path goes from the root "2" through its child "1" to the grandchild "0".
    EXPECT_EQ(back.sections->at(0).permissions->at(0).children->at(0).children->at(0).id, "0");
    EXPECT_EQ(back.sections->at(0).permissions->at(0).children->at(1), Permission{});

    // Writing, estimating and reading all stop at the same depth.
    Section deep;
    deep.permissions = QList<Permission>{chain(kMaxNesting + 1)};
    IsarUserPermissions tooDeep;
    tooDeep.sections = QList<Section>{deep};
    EXPECT_THROW(estimate(tooDeep), LegacyFormatError);
    // Calling serialize on a buffer of 65536 bytes tests the writer's own depth check without an
    // estimate being made first.
    std::vector<std::uint8_t> buffer(1 << 16);
    LegacyRecordWriter writer(buffer, staticSize<IsarUserPermissions>());
    EXPECT_THROW(serialize(tooDeep, writer, table<IsarUserPermissions>(), map), LegacyFormatError);

    Section fits;
    // chain(kMaxNesting - 3) is kMaxNesting - 2 permissions deep; with the section and the holder
    // that makes kMaxNesting records inside one another.
    fits.permissions = QList<Permission>{chain(kMaxNesting - 3)};
    IsarUserPermissions deepest;
    deepest.sections = QList<Section>{fits};
    EXPECT_EQ(decode<IsarUserPermissions>(encode(deepest)), deepest);
}

// A map without the table of a type the list holds fails every read of the holder, even of a
// record whose list is absent, and sizing or writing one whose list is present.
TEST_F(LegacyRecordCodec, AMissingTableForAListElementFailsTheHolder) {
    // CurrencyPrice, the element type of currencyPrices, is the one left out here.
    OffsetsMap partial;
    partial.set(schemaOf<ShopPrice>().id, table<ShopPrice>());
    partial.set(schemaOf<IsarProductPromo>().id, table<IsarProductPromo>());
    const QByteArray bare = encode(ShopPrice{});
    EXPECT_THROW(decodeRecord<ShopPrice>(byteView(bare), table<ShopPrice>(), partial), LegacyStoreError);
    ShopPrice withList;
    // An empty list is present, so its element table is asked for although there is no element to
    // size.
    withList.currencyPrices = QList<CurrencyPrice>{};
    EXPECT_THROW(estimateSize(withList, table<ShopPrice>(), partial), LegacyStoreError);
    EXPECT_NO_THROW(estimateSize(ShopPrice{}, table<ShopPrice>(), partial));
}

TEST_F(LegacyRecordCodec, DebtCopyTakesTheNewIdAndCustomerOnly) {
    const IsarClientDebt debt = test::filledLegacy<IsarClientDebt>(3);
    const CustomerIsar customer{{.id = "c2", .name = "New", .firstName = std::nullopt, .lastName = std::nullopt}};
    const IsarClientDebt copy = debt.copyWith(customer, "d2");
    EXPECT_EQ(copy.id, "d2");
    // The key follows the new id and is not carried over from the copied debt.
    EXPECT_EQ(copy.isarId(), fastHash("d2"));
    EXPECT_EQ(copy.customer, customer);
    // Putting the two changed fields back and comparing whole records shows a change in any other
    // field.
    IsarClientDebt rest = copy;
    rest.id = debt.id;
    rest.customer = debt.customer;
    EXPECT_EQ(rest, debt);
}

}  // namespace
}  // namespace tovix::legacy
