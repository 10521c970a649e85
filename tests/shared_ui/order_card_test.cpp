// The order card and the order line row: the figures worked out from the entities, and the
// widgets driven with real mouse events.

#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using S = OutboundEntityStatus;

OrderEntity order(const QString& id = "o-1") {
    OrderEntity o;
    o.id = id;
    o.orderNumber = "1042";
    OrderDetailEntity d;
    d.totalProductsMeasurementValue = 3;
    d.totalServicesMeasurementValue = 1;
    d.totalSetsMeasurementValue = 2;
    d.totalReturnedMeasurementValue = 1.5;
    d.loyaltyBalanceIncome = 500;
    d.loyaltyBalanceOutcome = 3000;
    d.totalPrice = 125000;
    d.hasDiscount = true;
    ShopEntity shop;
    shop.name = "Chilonzor";
    d.shop = shop;
    OrderCustomerEntity customer;
    customer.firstName = "Aziz";
    d.customer = customer;
    o.orderDetail = d;
    return o;
}

OrderItemEntity line() {
    OrderItemEntity i;
    ProductEntity p;
    p.name = "Milk 3.2% 1 l";
    p.sku = "MLK-1";
    p.barcode = "4780001";
    MeasurementUnitEntity unit;
    unit.shortName = "pcs";
    unit.precision = "1";
    p.measurementUnit = unit;
    i.product = p;
    i.measurementValue = 4;
    i.totalPrice = 40000;
    i.price = 12000;
    return i;
}

TEST(OrderCardFigures, SumsQuantitiesAndLoyaltyAndToleratesMissingDetails) {
    const auto f = orderCardFigures(order());
    EXPECT_EQ(f.totalQuantity, 6);
    EXPECT_EQ(f.returnedQuantity, 1.5);
    EXPECT_EQ(f.loyaltyMovement, -2500);
    EXPECT_EQ(f.shopName, "Chilonzor");
    EXPECT_TRUE(f.hasCustomerFirstName);
    EXPECT_EQ(loyaltyMovementText(-2500, "UZS"), "- " + formatMoneyWithCurrency(2500, "UZS"));
    EXPECT_EQ(loyaltyMovementText(700, "UZS"), "+ " + formatMoneyWithCurrency(700, "UZS"));

    // A return sells nothing: its quantity is the pieces that came back, from its lines when a
    // server copy carries no total of them.
    OrderEntity back;
    back.orderType = QStringLiteral("RETURN");
    back.orderDetail = OrderDetailEntity{};
    OrderItemEntity piece = line();
    piece.measurementValue = 0;
    piece.returnedMeasurementValue = 2;
    back.orderDetail->orderItems = QList<OrderItemEntity>{piece};
    const auto returned = orderCardFigures(back);
    EXPECT_EQ(returned.totalQuantity, -2);
    EXPECT_EQ(returned.returnedQuantity, 0);

    OrderEntity bare;
    const auto none = orderCardFigures(bare);
    EXPECT_EQ(none.totalQuantity, 0);
    EXPECT_EQ(none.totalPrice, 0);
    EXPECT_EQ(none.shopName, "");
    EXPECT_FALSE(none.hasCustomerFirstName);
}

// A row's goods are counted in their own units: a weighed sale in kilograms, a return's lines
// counted out, several units side by side rather than added up as pieces.
TEST(OrderCardFigures, GoodsAreCountedInTheirUnits) {
    const auto lineOf = [](const char* unit, const char* precision, double sold, double returned) {
        OrderItemEntity i = line();
        if (unit) {
            i.product->measurementUnit->shortName = QString::fromUtf8(unit);
            i.product->measurementUnit->precision = QString::fromLatin1(precision);
        } else {
            i.product->measurementUnit.reset();
        }
        i.measurementValue = sold;
        i.returnedMeasurementValue = returned;
        return i;
    };
    const struct {
        const char* name;
        const char* type;
        QList<OrderItemEntity> lines;
        const char* unit;
        const char* text;
    } cases[] = {
        {"weighed sale", "SALE", {lineOf("кг", "0.001", 1.25, 0)}, "кг", "1.25 кг"},
        {"pieces of two lines", "SALE", {lineOf("шт", "1", 2, 0), lineOf("шт", "1", 1, 0)}, "шт", "3 шт"},
        {"a return counts out what came back", "RETURN", {lineOf("шт", "1", 0, 1)}, "шт", "-1 шт"},
        {"a weighed return", "RETURN", {lineOf("кг", "0.001", 0, 0.75)}, "кг", "-0.75 кг"},
        {"two units side by side", "SALE", {lineOf("шт", "1", 2, 0), lineOf("кг", "0.001", 1.25, 0)}, "@", "2 шт + 1.25 кг"},
        {"a line without a unit", "SALE", {lineOf(nullptr, "", 2, 0)}, "@", "2 @"},
    };
    for (const auto& c : cases) {
        OrderEntity o;
        o.orderType = QString::fromLatin1(c.type);
        o.orderDetail = OrderDetailEntity{};
        o.orderDetail->orderItems = c.lines;
        // "@" stands for the pieces of the program's language.
        const auto shown = [](const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('@'), tovix::tr(QStringLiteral("SHARED_UNITS_SHORT"))); };
        EXPECT_EQ(orderGoodsUnit(o), shown(c.unit)) << c.name;
        EXPECT_EQ(orderGoodsQuantityText(o), shown(c.text)) << c.name;
    }
    // Without lines, the order's totals in pieces.
    EXPECT_EQ(orderGoodsQuantityText(order()), QStringLiteral("6 ") + tovix::tr(QStringLiteral("SHARED_UNITS_SHORT")));
}

TEST(OrderCardFigures, ParkDotsAndStatusCaptions) {
    EXPECT_EQ(parkStatusColor(QString("expired")), QColor(0xF2, 0xC9, 0x4C));
    EXPECT_EQ(parkStatusColor(QString("active")), QColor(0x1F, 0x78, 0xFF));
    EXPECT_EQ(parkStatusColor(QString("completed")), QColor(0x6F, 0xCF, 0x97));
    EXPECT_EQ(parkStatusColor(std::nullopt), QColor(0x6F, 0xCF, 0x97));
    const std::pair<S, const char*> captions[] = {
        {S::synced, "SYNCHRONIZED"},
        {S::failed, "SYNCHRONIZED_WITH_ERROR"},
        {S::blockedByConflict, "SYNCHRONIZED_WITH_ERROR"},
        {S::sending, "NOT_SYNCHRONIZED"},
        {S::blocked, "NOT_SYNCHRONIZED"},
        {S::notQueued, "NOT_SYNCHRONIZED"},
    };
    for (const auto& [status, key] : captions) EXPECT_EQ(outboundCaptionKey(status), key) << key;
}

TEST(OrderLine, DiscountPercentRoundsHalvesAwayFromZero) {
    const std::pair<std::optional<double>, int> cases[] = {
        {12.5, 13},
        {0.4, 0},
        {0.5, 1},
        {-2.5, -3},
        {std::nullopt, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lineDiscountPercent(in), out) << (in ? *in : -999);
}

TEST(OrderLine, AmountShown) {
    struct Case {
        const char* label;
        std::optional<double> salePrice;
        std::optional<double> total;
        std::optional<double> measurement;
        std::optional<double> returned;
        bool returnedRow;
        double quantity;
        double expected;
    };
    const Case cases[] = {
        {"sold row: unit amount times quantity", {}, 40000, 4, {}, false, 3, 30000},
        {"returned row with a sale price and negative total", 20000, -40000, 0, 2, true, -2, -20000},
        {"returned row with a sale price and positive total", 20000, 40000, 4, 2, true, -2, 20000},
        {"returned row without a sale price: total per returned unit", 0, -40000, 0, 2, true, -2, -20000},
        {"returned row whose total is 0 ignores the sale price", 20000, 0, 0, 2, true, -2, 0},
        {"no quantity divides by 1", {}, 5000, 0, {}, false, 1, 5000},
        {"nothing known", {}, {}, {}, {}, false, 2, 0},
    };
    for (const auto& c : cases) {
        OrderItemEntity i;
        i.salePrice = c.salePrice;
        i.totalPrice = c.total;
        i.measurementValue = c.measurement;
        i.returnedMeasurementValue = c.returned;
        EXPECT_DOUBLE_EQ(lineAmount(i, c.returnedRow, c.quantity), c.expected) << c.label;
    }
}

TEST(OrderLine, AmountColours) {
    OrderItemEntity i = line();
    EXPECT_EQ(lineAmountColor(i, 0), QColor(0x49, 0x93, 0xDD));
    i.usedWholesalePrice = true;
    EXPECT_EQ(lineAmountColor(i, 0), QColor(0x8B, 0x5C, 0xF6));
    EXPECT_EQ(lineFullPriceColor(i), QColor(0x8B, 0x5C, 0xF6));
    i.product->freePrice = true;
    EXPECT_EQ(lineAmountColor(i, 0), QColor(0xFB, 0x92, 0x3C));  // free price before wholesale
    EXPECT_EQ(lineAmountColor(i, 1), QColor(0xEB, 0x57, 0x57));  // a discount before both
    EXPECT_EQ(lineFullPriceColor(line()), QColor(0xBD, 0xBD, 0xBD));
}

TEST(OrderLine, MarkingCodesListedByRowKind) {
    OrderItemEntity i;
    i.markingCodes = QList<QString>{"a", "b", "c"};
    MarkingCodeInfoEntity back;
    back.markingCode = "b";
    back.returnedByOrderId = "r-1";
    MarkingCodeInfoEntity sold;
    sold.markingCode = "c";
    sold.returnedByOrderId = "";
    i.markingCodeInfos = QList<MarkingCodeInfoEntity>{back, sold};
    EXPECT_EQ(listedMarkingCodes(i, "SALE", 3), (QStringList{"a", "c"}));  // still sold
    EXPECT_EQ(listedMarkingCodes(i, "SALE", -1), (QStringList{"b"}));      // already taken back
    EXPECT_EQ(listedMarkingCodes(i, "RETURN", -1), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(listedMarkingCodes(line(), "SALE", 1).isEmpty());
}

class OrderCardTest : public test::KitTest {
protected:
    void TearDown() override {
        EntityStatusSources::setSource({});
        KitTest::TearDown();
    }
};

struct OneSnapshotReader : EntityStatusSource {
    EntityStatusSnapshot snapshot;
    std::optional<EntityStatusSnapshot> current() const override { return snapshot; }
    Subscription subscribe(std::function<void(const EntityStatusSnapshot&)>) override { return {}; }
};

TEST_F(OrderCardTest, CardShowsFiguresAndTheStatusStripOnlyForQueuedWork) {
    auto reader = std::make_shared<OneSnapshotReader>();
    reader->snapshot.set(OutboundEntityKind::order, "o-1", S::failed);
    EntityStatusSources::setSource([reader] { return reader; });
    auto* card = new OrderItemWidget(order(), {.showParkedStatus = true, .title = "Sale", .customerName = "Aziz", .date = "2026-03-01 10:15:00"},
                                     window.get());
    card->setGeometry(20, 20, 900, 160);
    auto* plain = new OrderItemWidget(order("o-2"), {.title = "Sale"}, window.get());
    plain->setGeometry(20, 200, 900, 120);
    showWindow();

    EXPECT_EQ(card->shownStatus(), S::failed);
    ASSERT_NE(card->statusStrip(), nullptr);
    EXPECT_EQ(card->statusStrip()->findChild<QLabel*>("orderCardStatusCaption")->text(), "Synchronized with an error");
    EXPECT_EQ(plain->shownStatus(), S::notQueued);
    EXPECT_EQ(plain->statusStrip(), nullptr);
    EXPECT_EQ(plain->findChild<QWidget*>("orderCardParkDot"), nullptr);
    EXPECT_NE(card->findChild<QWidget*>("orderCardParkDot"), nullptr);

    const QString quantity = card->quantityLabel()->text();
    EXPECT_TRUE(quantity.contains(">6<")) << quantity.toStdString();
    EXPECT_TRUE(quantity.contains(" ( -1.5 )")) << quantity.toStdString();
    EXPECT_EQ(card->amountLabel()->text(), formatMoneyWithCurrency(125000, "UZS"));
    EXPECT_TRUE(card->amountLabel()->styleSheet().contains("#EB5757"));  // a discount shows red
    EXPECT_TRUE(card->findChild<QLabel*>("orderCardLoyalty")->text().contains("- "));
    EXPECT_EQ(card->findChild<QLabel*>("orderCardTitle")->text(), "Sale #1042");

    QSignalSpy taps(card, &OrderItemWidget::tapped);
    QTest::mouseMove(card, QPoint(450, 60));
    ASSERT_TRUE(test::waitUntil([&] { return card->isHovered(); }));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(450, 60));
    EXPECT_EQ(taps.size(), 1);
    QTest::mouseMove(window.get(), QPoint(1300, 800));
    ASSERT_TRUE(test::waitUntil([&] { return !card->isHovered(); }));
}

TEST_F(OrderCardTest, CardFollowsEachPublishedSnapshot) {
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSources::setSource([feed] { return feed; });
    OrderEntity offline = order("o-7");
    offline.createdOffline = true;
    offline.serverConfirmedAtMs = 1700000000000;  // its own record says the server has it
    auto* card = new OrderItemWidget(offline, {.title = "Sale"}, window.get());
    card->setGeometry(0, 0, 900, 160);
    showWindow();
    EXPECT_EQ(card->shownStatus(), S::synced);  // nothing built yet: the record's status
    ASSERT_NE(card->statusStrip(), nullptr);

    EntityStatusSnapshot sending(QDateTime::currentDateTimeUtc());
    sending.set(OutboundEntityKind::order, "o-7", S::sending);
    feed->publish(sending);
    EXPECT_EQ(card->shownStatus(), S::sending);
    EXPECT_EQ(card->statusStrip()->findChild<QLabel*>("orderCardStatusCaption")->text(), "Not synchronized");

    EntityStatusSnapshot other(QDateTime::currentDateTimeUtc());
    other.set(OutboundEntityKind::product, "o-7", S::failed);  // another kind with the same id
    feed->publish(other);
    EXPECT_EQ(card->shownStatus(), S::synced);
}

TEST_F(OrderCardTest, CardOfAnOrderWithoutDetails) {
    OrderEntity bare;
    bare.id = "o-9";
    bare.orderNumber = "7";
    auto* card = new OrderItemWidget(bare, {.title = "Sale"}, window.get());
    card->setGeometry(0, 0, 900, 120);
    showWindow();
    EXPECT_TRUE(card->quantityLabel()->text().contains(">0<"));
    EXPECT_EQ(card->amountLabel()->text(), formatMoneyWithCurrency(0, "UZS"));
    EXPECT_EQ(card->findChild<QLabel*>("orderCardShop")->text(), "");
    EXPECT_EQ(card->findChild<QLabel*>("orderCardLoyalty"), nullptr);
}

TEST_F(OrderCardTest, LineRowDiscountCheckboxAndMarkingCodes) {
    OrderItemEntity item = line();
    item.discountPercent = 12.5;
    item.markingCodes = QList<QString>{"0104600439931256", "0104600439931257"};
    auto* row = new ProductItem(item, {.hasCheckbox = true, .selectable = true, .orderType = "SALE", .quantity = 4},
                                window.get());
    row->setGeometry(20, 200, 800, 110);
    OrderItemEntity plainItem = line();
    plainItem.discountPercent = 0.4;
    auto* plain = new ProductItem(plainItem, {.hasCheckbox = true, .selectable = false, .orderType = "SALE", .quantity = 4},
                                  window.get());
    plain->setGeometry(20, 340, 800, 90);
    showWindow();

    EXPECT_EQ(row->discountPercent(), 13);
    EXPECT_EQ(row->findChild<QLabel*>("productItemDiscount")->text(), "Discount 13%");
    ASSERT_NE(row->fullPriceLabel(), nullptr);
    EXPECT_EQ(row->fullPriceLabel()->text(), formatMoneyWithCurrency(48000, "UZS"));
    EXPECT_EQ(plain->fullPriceLabel(), nullptr);
    EXPECT_EQ(plain->findChild<QWidget*>("productItemTag"), nullptr);
    EXPECT_EQ(plain->markingCodesIcon(), nullptr);

    QSignalSpy chosen(row, &ProductItem::selectChanged);
    QTest::mouseClick(row->checkBox(), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen.first().first().toBool());
    QSignalSpy refused(plain, &ProductItem::selectChanged);
    EXPECT_FALSE(plain->checkBox()->isEnabled());
    QTest::mouseClick(plain->checkBox(), Qt::LeftButton);
    EXPECT_TRUE(refused.isEmpty());

    QSignalSpy taps(plain, &ProductItem::tapped);
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(600, 40));
    EXPECT_EQ(taps.size(), 1);

    // Resting on the QR icon shows the tooltip; a click opens the codes.
    auto* qr = row->markingCodesIcon();
    ASSERT_NE(qr, nullptr);
    QTest::mouseMove(qr->child(), QPoint(8, 8));
    ASSERT_TRUE(test::waitUntil([&] { return qr->bubble() != nullptr; }));
    EXPECT_EQ(qr->bubble()->message(), "Marking codes");
    QTest::mouseClick(qr->child(), Qt::LeftButton, {}, QPoint(8, 8));
    MarkingCodesDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = window->findChild<MarkingCodesDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->shownCodes(), (QStringList{"0104600439931256", "0104600439931257"}));
    dialog->reject();
    QTest::mouseMove(window.get(), QPoint(1300, 800));
}

TEST_F(OrderCardTest, ReturnedRowShowsTheMarkAndTheSalePrice) {
    OrderItemEntity item = line();
    item.measurementValue = 0;
    item.returnedMeasurementValue = 2;
    item.totalPrice = -40000;
    item.salePrice = 20000;
    auto* row = new ProductItem(item, {.returned = true, .orderType = "SALE", .quantity = -2}, window.get());
    row->setGeometry(0, 0, 800, 110);
    showWindow();
    EXPECT_EQ(row->amountLabel()->text(), formatMoneyWithCurrency(-20000, "UZS"));
    EXPECT_NE(row->findChild<QLabel*>("productItemReturned"), nullptr);
    EXPECT_TRUE(row->quantityLabel()->text().contains("#EB5757"));
    EXPECT_EQ(row->checkBox(), nullptr);
}

}  // namespace
}  // namespace tovix
