// Order lines whose product copies and sellers repeat, read with the repeated blocks in scope:
// what is handed out again equals what decoding gives, and damage still fails as it does.

#include "database/order/isar_order.h"
#include "legacy_codec_fixture.h"

#include <functional>

namespace tovix::legacy {
namespace {

using test::textsOf;

class LegacyRepeatedBlocks : public test::LegacyCodecFixture<IsarOrder> {
protected:
    // An order of three lines, and a customer every order has: two lines sell the same product
    // through the same sellers, the third another product with an empty text where the others
    // have none, an empty list and no sellers at all.
    static IsarOrder order(int n) {
        IsarOrder o = test::filledLegacy<IsarOrder>(n);
        o.id = QString("order-%1").arg(n);
        OrderItem same = test::filledLegacy<OrderItem>(7);
        same.id = QString("line-%1").arg(n);
        same.product = product(1);
        OrderItem other = test::filledLegacy<OrderItem>(8);
        other.product = product(2);
        other.product->name = QString("");
        other.product->shopPrices = QList<ShopPrice>{};
        other.sellers.reset();
        o.orderDetail->orderItems = QList<OrderItem>{same, same, other};
        o.orderDetail->customer = test::filledLegacy<OrderCustomer>(3);
        return o;
    }
    // A product copy as order lines hold them (a fully filled one is past the bound).
    static Product product(int n) {
        Product p;
        p.id = QString("product-%1").arg(n);
        p.name = QString::fromUtf16(u"Tea \u0447\U0001F375");
        p.retailPrice = 1000 + n;
        p.measurementUnit = test::filledLegacy<MeasurementUnit>(n);
        ShopPrice price;
        price.shopId = QString("shop-1");
        price.retailPrice = 1000 + n;
        p.shopPrices = QList<ShopPrice>{price};
        return p;
    }
    template <class T>
    T decodeShared(RepeatedBlocks& blocks, const QByteArray& bytes) const {
        const RepeatedBlocks::Scope scope(blocks, map);
        return decode<T>(bytes);
    }
    static const MaybeShared<Product>& productOf(const IsarOrder& o, int line) { return o.orderDetail->orderItems->at(line).product; }
    static const QList<Sellers>& sellersOf(const IsarOrder& o, int line) { return *o.orderDetail->orderItems->at(line).sellers; }
};

TEST_F(LegacyRepeatedBlocks, ARepeatedBlockGivesWhatDecodingGives) {
    RepeatedBlocks blocks;
    const QByteArray first = encode(order(1));
    const QByteArray second = encode(order(2));
    const IsarOrder a = decodeShared<IsarOrder>(blocks, first);
    const IsarOrder b = decodeShared<IsarOrder>(blocks, second);
    for (const auto& [read, bytes] : {std::pair{a, first}, std::pair{b, second}}) {
        const IsarOrder plain = decode<IsarOrder>(bytes);
        EXPECT_EQ(read, plain);
        EXPECT_EQ(textsOf(read), textsOf(plain));  // empty texts stay empty, absent ones absent
    }
    // Within a record and across records the same bytes were read once.
    EXPECT_TRUE(productOf(a, 0).isSharedWith(productOf(a, 1)));
    EXPECT_TRUE(productOf(a, 0).isSharedWith(productOf(b, 0)));
    EXPECT_TRUE(sellersOf(a, 0).isSharedWith(sellersOf(b, 1)));
    EXPECT_FALSE(productOf(a, 0).isSharedWith(productOf(a, 2)));
    EXPECT_TRUE(a.orderDetail->customer.isSharedWith(b.orderDetail->customer));

    // A value handed out changed by its holder leaves the next read as it was.
    IsarOrder changed = a;
    changed.orderDetail->orderItems->first().product->name = QString("changed");
    (*changed.orderDetail->orderItems)[1].sellers->first().sellerId = QString("changed");
    EXPECT_EQ(decodeShared<IsarOrder>(blocks, first), decode<IsarOrder>(first));

    // A list with a null entry: the fill element it reads as is handed out again as well.
    QByteArray item = encode(OrderItem{});
    test::appendListBlock(item, slotOf<OrderItem>("sellers"), {encode(test::filledLegacy<Sellers>(1)), QByteArray()});
    const OrderItem once = decodeShared<OrderItem>(blocks, item);
    const OrderItem twice = decodeShared<OrderItem>(blocks, item);
    EXPECT_EQ(twice, decode<OrderItem>(item));
    EXPECT_EQ(twice.sellers->at(1), Sellers{});
    EXPECT_TRUE(once.sellers->isSharedWith(*twice.sellers));

    // Without a scope nothing is shared.
    EXPECT_FALSE(productOf(decode<IsarOrder>(first), 0).isSharedWith(productOf(a, 0)));
}

TEST_F(LegacyRepeatedBlocks, AKeptObjectReadOverGivesWhatDecodingGives) {
    RepeatedBlocks blocks;
    const QByteArray records[] = {encode(order(1)), encode(order(2)), encode(IsarOrder{}), encode(order(3))};
    // Each record read over the object the one before left, shared parts and all, and over
    // objects of storage of their own.
    IsarOrder kept = decodeShared<IsarOrder>(blocks, records[0]);
    for (const QByteArray& bytes : records) {
        {
            const RepeatedBlocks::Scope scope(blocks, map);
            refillInto(kept, LegacyRecordReader(byteView(bytes)), table<IsarOrder>(), map);
        }
        const IsarOrder plain = decode<IsarOrder>(bytes);
        EXPECT_EQ(kept, plain);
        EXPECT_EQ(textsOf(kept), textsOf(plain));
        IsarOrder own = test::owned(test::withRoomyTexts(decode<IsarOrder>(records[3])));
        {
            const RepeatedBlocks::Scope scope(blocks, map);
            refillInto(own, LegacyRecordReader(byteView(bytes)), table<IsarOrder>(), map);
        }
        EXPECT_EQ(own, plain);
        EXPECT_EQ(textsOf(own), textsOf(plain));
    }
}

TEST_F(LegacyRepeatedBlocks, ABlockPastTheBoundIsReadEveryTime) {
    RepeatedBlocks blocks;
    IsarOrder o = order(1);
    (*o.orderDetail->orderItems)[0].product->name = QString(int(RepeatedBlocks::kMaxBytes), QChar(u'n'));
    (*o.orderDetail->orderItems)[1] = (*o.orderDetail->orderItems)[0];
    const IsarOrder read = decodeShared<IsarOrder>(blocks, encode(o));
    EXPECT_EQ(read, o);
    EXPECT_FALSE(productOf(read, 0).isSharedWith(productOf(read, 1)));
    EXPECT_TRUE(sellersOf(read, 0).isSharedWith(sellersOf(read, 1)));
}

// A line's product id, name, SKU and barcode are mostly its product copy's: read as those, they
// share them; any other text, or a line without a product, reads as its own bytes.
TEST_F(LegacyRepeatedBlocks, ALinesTextsThatReadAsItsProductsShareThem) {
    OrderItem asProduct = test::filledLegacy<OrderItem>(7);
    asProduct.product = product(1);
    asProduct.product->sku = QString("sku-1");
    asProduct.product->barcode = QString("4780000001");
    asProduct.productId = asProduct.product->id;
    asProduct.name = asProduct.product->name;
    asProduct.sku = asProduct.product->sku;
    asProduct.barcode = asProduct.product->barcode;
    struct Case {
        const char* what;
        std::function<void(OrderItem&)> change;
        bool shared;
    };
    const std::vector<Case> cases{
        {"as the product's", [](OrderItem&) {}, true},
        {"same lengths, other texts",
         [](OrderItem& l) {
             l.productId = QString("product-2");
             l.name = QString::fromUtf16(u"Tea \u0448\U0001F375");
             l.sku = QString("sku-2");
         },
         false},
        {"shorter", [](OrderItem& l) { l.name = QString("Tea"), l.productId = QString("product-"); }, false},
        {"no product", [](OrderItem& l) { l.product.reset(); }, false},
        {"empty texts", [](OrderItem& l) { l.product->name = QString(""), l.name = QString(""); }, false},
    };
    OrderItem kept = decode<OrderItem>(encode(test::filledLegacy<OrderItem>(3)));
    for (const Case& c : cases) {
        OrderItem line = asProduct;
        c.change(line);
        const QByteArray bytes = encode(line);
        OrderItem fresh = decode<OrderItem>(bytes);
        refillInto(kept, LegacyRecordReader(byteView(bytes)), table<OrderItem>(), map);
        for (const OrderItem* read : {&fresh, &kept}) {
            EXPECT_EQ(*read, line) << c.what;
            EXPECT_EQ(textsOf(*read), textsOf(line)) << c.what;
        }
        if (c.shared) {
            EXPECT_TRUE(fresh.productId->isSharedWith(*fresh.product->id));
            EXPECT_TRUE(fresh.name->isSharedWith(*fresh.product->name));
            EXPECT_TRUE(fresh.sku->isSharedWith(*fresh.product->sku));
            EXPECT_TRUE(kept.barcode->isSharedWith(*kept.product->barcode));
        } else if (fresh.product) {
            EXPECT_FALSE(fresh.name->isSharedWith(*fresh.product->name)) << c.what;
        }
    }
    // A line's text that is not UTF-8 fails, whatever its product's reads as.
    OrderItem damaged = asProduct;
    damaged.product->name = QString("zz");
    damaged.name = QString("yy");
    QByteArray bad = encode(damaged);
    bad.replace("yy", "\xC3\x28");
    EXPECT_THROW(decode<OrderItem>(bad), LegacyFormatError);
}

// Damage in and after blocks that were read before: every cut and flipped byte reads or fails
// exactly as without the scope (the fixture reads each damaged record in a primed scope too).
TEST_F(LegacyRepeatedBlocks, DamageAfterARepeatedBlockFailsAsItDoes) {
    const QByteArray good = encode(order(4));
    decodeDamaged<IsarOrder>(good, 4, 1500);

    // A line whose product was read before, then a text that is not UTF-8.
    RepeatedBlocks blocks;
    decodeShared<IsarOrder>(blocks, good);
    IsarOrder o = order(4);
    (*o.orderDetail->orderItems)[1].name = QString("xx");
    QByteArray bad = encode(o);
    bad.replace("xx", "\xC3\x28");
    std::string plain, shared;
    try {
        decode<IsarOrder>(bad);
    } catch (const LegacyFormatError& e) {
        plain = e.what();
    }
    try {
        decodeShared<IsarOrder>(blocks, bad);
    } catch (const LegacyFormatError& e) {
        shared = e.what();
    }
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(shared, plain);
}

}  // namespace
}  // namespace tovix::legacy
