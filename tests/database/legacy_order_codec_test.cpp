// The order records' codec rules that the migration leans on: absent against empty, the fill
// element of a list, records of an older and smaller type, the estimates, and damage.

#include "database/order/isar_order.h"
#include "legacy_codec_fixture.h"


namespace tovix::legacy {
namespace {

using test::put24;
using test::u24;

class LegacyOrderCodec : public test::LegacyCodecFixture<IsarOrder> {};

TEST_F(LegacyOrderCodec, AllAbsentRecordHoldsTheNullFormsOnly) {
    const QByteArray bytes = encode(OrderDetail{});
    ASSERT_EQ(std::uint32_t(bytes.size()), staticSizeOf(table<OrderDetail>()));
    const LegacyRecordReader r(byteView(bytes));
    EXPECT_EQ(r.readLongPlain(slotOf<OrderDetail>("shiftId")), kNullLong);
    EXPECT_EQ(r.readLongPlain(slotOf<OrderDetail>("versionNumber")), kNullLong);
    const std::uint32_t d = slotOf<OrderDetail>("totalPrice");
    EXPECT_EQ(QByteArray(bytes.constData() + d, 8), QByteArray::fromHex("000000000000F8FF"));
    EXPECT_EQ(bytes[slotOf<OrderDetail>("hasDiscount")], 0);
    EXPECT_EQ(u24(bytes, slotOf<OrderDetail>("customer")), 0u);
}

TEST_F(LegacyOrderCodec, EmptyListsAndTextsAreNotAbsent) {
    IsarOrder order;
    order.errorType = "";
    order.debtPayments = QList<IsarDebtPayment>{};
    OrderDetail detail;
    detail.orderItems = QList<OrderItem>{};
    detail.promoCodes = QList<QString>{};
    order.orderDetail = detail;
    const IsarOrder back = decode<IsarOrder>(encode(order));
    EXPECT_EQ(back, order);
    EXPECT_EQ(back.errorType, QString(""));
    EXPECT_EQ(back.debtPayments, QList<IsarDebtPayment>{});
    EXPECT_EQ(back.orderDetail->orderItems, QList<OrderItem>{});
    EXPECT_EQ(back.orderDetail->orderPayments, std::nullopt);
    EXPECT_EQ(back.parentOrderDebt, std::nullopt);
}

TEST_F(LegacyOrderCodec, NullListElementsReadAsEmptyObjectsAndAreWrittenBackAsPresent) {
    // An item whose sellers and marking codes each hold a null middle entry, built by hand.
    QByteArray bytes = encode(OrderItem{});
    const Sellers first = test::filledLegacy<Sellers>(1);
    const Sellers third = test::filledLegacy<Sellers>(2);
    test::appendListBlock(bytes, slotOf<OrderItem>("sellers"), {encode(first), QByteArray(), encode(third)});
    test::appendListBlock(bytes, slotOf<OrderItem>("markingCodes"), {QByteArray("a"), QByteArray(), QByteArray("b")});

    const OrderItem read = decode<OrderItem>(bytes);
    EXPECT_EQ(read.sellers, (QList<Sellers>{first, Sellers{}, third}));
    EXPECT_EQ(read.markingCodes, (QList<QString>{"a", "", "b"}));

    // Written back, the stand-ins are present: an all-absent record and an empty text.
    const QByteArray again = encode(read);
    const std::uint32_t list = u24(again, slotOf<OrderItem>("sellers"));
    EXPECT_EQ(u24(again, list + 6), staticSizeOf(table<Sellers>()) + 1);
    const std::uint32_t codes = u24(again, slotOf<OrderItem>("markingCodes"));
    EXPECT_EQ(u24(again, codes + 6), 1u);
    EXPECT_EQ(decode<OrderItem>(again), read);
}

TEST_F(LegacyOrderCodec, ARecordOfAnOlderSmallerTypeReadsTheNewerPropertiesAsAbsent) {
    // The layout an older store gave OrderItem: its first ten properties only.
    const OrderItem item = test::filledLegacy<OrderItem>(5);
    const QByteArray bytes = encodeOlder(item, 10);

    const OrderItem read = decode<OrderItem>(bytes);
    EXPECT_EQ(read.barcode, item.barcode);                    // id 0
    EXPECT_EQ(read.markingCodeInfos, item.markingCodeInfos);  // id 9, the last old one
    EXPECT_EQ(read.markingCodes, std::nullopt);               // id 10 onwards: absent
    EXPECT_EQ(read.product, std::nullopt);
    EXPECT_EQ(read.usedWholesalePrice, std::nullopt);
    EXPECT_EQ(read.sequenceNumber, std::nullopt);
}

TEST_F(LegacyOrderCodec, EstimatesOfTheWorkedCases) {
    const std::size_t customerStatic = staticSizeOf(table<OrderCustomer>());
    OrderCustomer named;
    named.name = "abc";
    EXPECT_EQ(estimateSize(named, table<OrderCustomer>(), map), customerStatic + 12);
    OrderCustomer phones;
    phones.phoneNumbers = QList<QString>{"1", "22"};
    EXPECT_EQ(estimateSize(phones, table<OrderCustomer>(), map), customerStatic + 18);

    // Every text of a user adds 3 plus 3 per code unit.
    User user;
    user.id = "u1";
    user.phoneNumber = "998";
    EXPECT_EQ(estimateSize(user, table<User>(), map), staticSizeOf(table<User>()) + 9 + 12);

    OrderDetail detail;
    detail.id = "abc";
    detail.customer = named;
    EXPECT_EQ(estimateSize(detail, table<OrderDetail>(), map), staticSizeOf(table<OrderDetail>()) + 12 + 3 + customerStatic + 12);

    IsarOrder order;
    order.id = "abc";
    EXPECT_EQ(estimateSize(order, table<IsarOrder>(), map), staticSizeOf(table<IsarOrder>()) + 12);
    order.id = QString::fromUtf16(u"\U0001F600");
    EXPECT_EQ(estimateSize(order, table<IsarOrder>(), map), staticSizeOf(table<IsarOrder>()) + 9);
    EXPECT_EQ(std::size_t(encode(order).size()), staticSizeOf(table<IsarOrder>()) + 7);

    // The estimate bounds the record for the fullest order.
    const IsarOrder full = test::filledLegacy<IsarOrder>(9);
    EXPECT_LE(std::size_t(encode(full).size()), estimateSize(full, table<IsarOrder>(), map));
}

TEST_F(LegacyOrderCodec, PerPropertyReaderGivesWhatTheReaderSets) {
    const IsarOrder order = test::filledLegacy<IsarOrder>(4);
    const QByteArray bytes = encode(order);
    const LegacyRecordReader r(byteView(bytes));
    EXPECT_EQ((deserializeProp<std::optional<QString>, IsarOrder>(r, 17, slotOf<IsarOrder>("id"), map)), order.id);
    EXPECT_EQ((deserializeProp<std::optional<OrderDetail>, IsarOrder>(r, 19, slotOf<IsarOrder>("orderDetail"), map)),
              order.orderDetail);
    EXPECT_EQ((deserializeProp<std::optional<QList<IsarDebtPayment>>, IsarOrder>(r, 4, slotOf<IsarOrder>("debtPayments"), map)),
              order.debtPayments);
    // Asked as another type than the property's own: a type error.
    EXPECT_THROW((deserializeProp<std::optional<double>, IsarOrder>(r, 17, slotOf<IsarOrder>("id"), map)), LegacyStoreError);
}

TEST_F(LegacyOrderCodec, AMissingOffsetsTableStopsTheOperation) {
    OffsetsMap partial;
    partial.set(schemaOf<Debt>().id, table<Debt>());
    Debt debt;
    debt.createdBy = CreatedBy{};
    EXPECT_THROW(estimateSize(debt, table<Debt>(), partial), LegacyStoreError);
    EXPECT_NO_THROW(estimateSize(Debt{}, table<Debt>(), partial));
}

// Damage: every cut, every flipped byte and hand-made hostile blocks fail with the store's
// error or read something; none reads outside the record (the sanitiser build checks that).
TEST_F(LegacyOrderCodec, DamagedRecordsFailCleanly) {
    const QByteArray good = encode(test::filledLegacy<IsarOrder>(2));
    decodeDamaged<IsarOrder>(good, 54);

    auto fails = [&](const QByteArray& bytes) {
        try {
            decode<IsarOrder>(bytes);
        } catch (const LegacyFormatError&) {
            return true;
        }
        return false;
    };
    const std::uint32_t idSlot = slotOf<IsarOrder>("id");
    const std::uint32_t listSlot = slotOf<IsarOrder>("debtPayments");
    QByteArray pastEnd = good;
    put24(pastEnd, idSlot, std::uint32_t(good.size()) + 10);
    EXPECT_TRUE(fails(pastEnd));
    QByteArray longText = good;
    put24(longText, u24(good, idSlot), 0xFFFFFF);
    EXPECT_TRUE(fails(longText));
    QByteArray hugeCount = good;
    put24(hugeCount, u24(good, listSlot), 0xFFFFFF);
    EXPECT_TRUE(fails(hugeCount));
    QByteArray staticPastEnd = good;
    staticPastEnd[0] = char(0xFF);
    staticPastEnd[1] = char(0xFF);
    EXPECT_TRUE(fails(staticPastEnd));
    EXPECT_TRUE(fails(QByteArray(1, '\x05')));
}

TEST_F(LegacyOrderCodec, NestingPastTheCapIsDamage) {
    // Object blocks nested 100 deep, built by hand: each record's only slot (at byte 2) points
    // at byte 5, where the next record follows behind its length.
    auto nestedRecord = [&](int levels) {
        QByteArray record = QByteArray::fromHex("0500000000");
        for (int i = 0; i < levels; ++i) {
            QByteArray outer = QByteArray::fromHex("0500050000");
            outer.append(QByteArray(3, '\0'));
            put24(outer, 5, std::uint32_t(record.size()));
            record = outer + record;
        }
        return record;
    };
    std::function<int(const LegacyRecordReader&)> depth = [&](const LegacyRecordReader& r) {
        auto inner = r.readObject(2);
        return inner ? 1 + depth(*inner) : 0;
    };
    EXPECT_THROW(depth(LegacyRecordReader(byteView(nestedRecord(100)))), LegacyFormatError);
    EXPECT_EQ(depth(LegacyRecordReader(byteView(nestedRecord(10)))), 10);

    // The writer refuses what the reader would refuse.
    std::vector<std::uint8_t> buffer(100 * 8 + 16);
    std::function<void(LegacyRecordWriter&, int)> nest = [&](LegacyRecordWriter& w, int level) {
        if (level == 0) return;
        w.writeObject(2, 5, [&](LegacyRecordWriter& inner) { nest(inner, level - 1); });
    };
    LegacyRecordWriter top(buffer, 5);
    EXPECT_THROW(nest(top, 100), LegacyFormatError);
    LegacyRecordWriter shallow(buffer, 5);
    nest(shallow, 10);
    EXPECT_EQ(depth(LegacyRecordReader(std::span<const std::uint8_t>(buffer.data(), shallow.usedBytes()))), 10);
}

}  // namespace
}  // namespace tovix::legacy
