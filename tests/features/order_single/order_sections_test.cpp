// The order blocks that the order page and the return order sheet share: which detail tiles an
// order gets, the cart's lines with their returned quantities, and the page showing them.

#include "features/order_single/presentation/order_details_section.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include <QColor>
#include <QListView>

#include <gtest/gtest.h>

namespace tovix::order_single::test {
namespace {

// Builds a sale that fills every order field the tile cases rely on; the cash box name is not part
// of it, because tilesOf and setOrder take that as a separate argument. The tests copy the result
// and blank one field at a time, so a field dropped here changes the expected keys of several
// cases at once.
OrderEntity detailedSale() {
    OrderEntity o;
    o.id = QStringLiteral("o1");
    o.displaySoldAt = QStringLiteral("2024-03-05 14:07:09");
    OrderDetailEntity d;
    ShopEntity shop;
    shop.name = QStringLiteral("Chilanzar");
    d.shop = shop;
    // Deliberately unlike shiftId, so the check of the shift tile can tell which of the two was
    // shown.
    d.cashboxHistoryId = QStringLiteral("5d0c8f1e-history");
    d.shiftId = 7;
    OrderCustomerEntity customer;
    customer.name = QStringLiteral("Aziza");
    customer.phoneNumbers = QList<QString>{QStringLiteral("998901112233"), QStringLiteral("998907778899")};
    d.customer = customer;
    d.loyaltyBalanceIncome = 1200;
    d.comment = QStringLiteral("to the door\nring twice");
    UserEntity cashier;
    cashier.name = QStringLiteral("Dilshod");
    d.user = cashier;
    OrderItemEntity item;
    ProductEntity product;
    product.name = QStringLiteral("Tea");
    item.product = product;
    item.measurementValue = 3;
    // One of the three sold units came back, which is what gives this line a second row in the
    // cart.
    item.returnedMeasurementValue = 1;
    item.price = 500;
    item.totalPrice = 1500;
    d.orderItems = QList<OrderItemEntity>{item};
    o.orderDetail = d;
    return o;
}

// Keeps the tiles' order, so comparing the result with an expected list checks sequence as well as
// presence.
QStringList keysOf(const QList<DetailsSection::Tile>& tiles) {
    QStringList keys;
    for (const auto& t : tiles) keys << t.labelKey;
    return keys;
}

TEST(DetailsSection, TilesFollowTheOrderAndTheCompanysFinances) {
    const OrderEntity full = detailedSale();
    OrderEntity bare;
    // The detail is present but its fields are unset, unlike an order that has no detail at all.
    bare.orderDetail = OrderDetailEntity{};
    OrderEntity nameless = full;
    // The phone numbers stay set, so this case shows that they alone do not earn a client tile.
    nameless.orderDetail->customer->name = QString();
    OrderEntity noIncome = full;
    // Zero rather than unset: an income of 0 must give no cashback tile either.
    noIncome.orderDetail->loyaltyBalanceIncome = 0;
    struct Case {
        const char* what;
        OrderEntity order;
        std::optional<QString> cashbox;
        bool finances;
        QStringList keys;
    };
    const QString box = QStringLiteral("Till 1");
    // The bare order runs with finances on, so its missing cash box and shift tiles come from the
    // absent data and not from the flag.
    const Case cases[] = {
        {"everything, finances on", full, box, true, {"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_CLIENT", "ORDER_CASHBOX", "ORDER_CASHBOX_SHIFT", "ORDER_CASHBACK", "ORDER_DESCRIPTION"}},
        {"finances off hide the cash box and shift", full, box, false, {"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_CLIENT", "ORDER_CASHBACK", "ORDER_DESCRIPTION"}},
        {"no cash box name, the shift stays", full, std::nullopt, true, {"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_CLIENT", "ORDER_CASHBOX_SHIFT", "ORDER_CASHBACK", "ORDER_DESCRIPTION"}},
        {"a customer without a name is left out", nameless, box, false, {"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_CASHBACK", "ORDER_DESCRIPTION"}},
        {"no cashback income", noIncome, box, false, {"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_CLIENT", "ORDER_DESCRIPTION"}},
        {"an empty order has its time and shop only", bare, std::nullopt, true, {"ORDER_DATE_TIME", "ORDER_SHOP"}},
    };
    for (const auto& c : cases) EXPECT_EQ(keysOf(DetailsSection::tilesOf(c.order, c.cashbox, c.finances, QStringLiteral("UZS"))), c.keys) << c.what;

    // The indices below rest on the key order of the first case: 0 is the time, 2 the client, 4
    // the shift, 5 the cashback and 6 the description.
    const auto tiles = DetailsSection::tilesOf(full, box, true, QStringLiteral("UZS"));
    EXPECT_EQ(tiles[0].value, QStringLiteral("05.03.2024 | 14:07:09"));
    EXPECT_EQ(tiles[1].value, QStringLiteral("\u25CF Chilanzar"));
    EXPECT_EQ(tiles[2].value, QStringLiteral("Aziza\n998901112233, 998907778899"));
    EXPECT_EQ(tiles[4].value, QStringLiteral("7")) << "the shift's number, not the cash-box history id";
    EXPECT_TRUE(tiles[5].value.startsWith(QStringLiteral("+ ")));
    EXPECT_EQ(tiles[6].value, QStringLiteral("to the door ring twice")) << "line breaks become blanks";
    EXPECT_TRUE(tiles[6].wide);
    EXPECT_FALSE(tiles[0].wide);
}

TEST(OrderDetailsSection, ShowsTheCartWithItsCashierAndReturnedRowsAndTheDetailTiles) {
    OrderDetailsSection section;
    OrderEntity sale = detailedSale();
    // A line sold with a 10 % discount: 13 x 51 000 for 596 700.
    OrderItemEntity discounted;
    ProductEntity milk;
    milk.name = QStringLiteral("Milk");
    discounted.product = milk;
    discounted.measurementValue = 13;
    discounted.price = 51000;
    discounted.totalPrice = 596700;
    discounted.discountPercent = 10;
    // Appended after Tea, so its row comes after both Tea rows, at index 2.
    sale.orderDetail->orderItems->push_back(discounted);
    section.setOrder(sale, QStringLiteral("Till 1"), true, QStringLiteral("UZS"));
    const auto* lines = section.cart()->linesView()->model();
    // Two sold lines plus one returned row make 3. This is an ASSERT because the checks below read
    // rows 1 and 2.
    ASSERT_EQ(lines->rowCount(), 3) << "the returned quantity is a row of its own under its line";
    EXPECT_EQ(lines->index(0, 0).data().toString(), QStringLiteral("Tea"));
    EXPECT_TRUE(lines->index(0, 0).data(OrderLineRowsModel::DiscountRole).toString().isEmpty()) << "no tag without a discount";
    // 3 x 500 equals the line total of 1500, so there is no higher price to strike through.
    EXPECT_TRUE(lines->index(0, 0).data(OrderLineRowsModel::FullPriceRole).toString().isEmpty());
    EXPECT_TRUE(lines->index(1, 0).data(OrderLineRowsModel::ReturnedRole).toBool());
    EXPECT_TRUE(lines->index(1, 0).data(OrderLineRowsModel::QuantityRole).toString().startsWith(QLatin1Char('-')));
    const QModelIndex milkRow = lines->index(2, 0);
    // The expected text is the translation key itself, so this check depends on no translation
    // being loaded for it.
    EXPECT_EQ(milkRow.data(OrderLineRowsModel::DiscountRole).toString(), QStringLiteral("SHARED_MANUAL_DISCOUNT_PERCENT"));
    EXPECT_EQ(milkRow.data(OrderLineRowsModel::PriceRole).toString(), formatMoneyWithCurrency(596700, QStringLiteral("UZS")));
    // 13 x 51 000 = 663 000, and taking off 10 % (66 300) leaves the 596 700 expected as the
    // price.
    EXPECT_EQ(milkRow.data(OrderLineRowsModel::FullPriceRole).toString(), formatMoneyWithCurrency(663000, QStringLiteral("UZS")))
        << "the price times the quantity, struck through";
    EXPECT_EQ(milkRow.data(OrderLineRowsModel::AmountColorRole).value<QColor>(), QColor(0xEB, 0x57, 0x57));
    EXPECT_TRUE(section.cart()->cashierText().endsWith(QStringLiteral("Dilshod")));
    EXPECT_EQ(section.details()->tiles().size(), 7);

    // The next order replaces the tiles rather than adding to them.
    OrderEntity other;
    other.orderDetail = OrderDetailEntity{};
    section.setOrder(other, std::nullopt, false, QStringLiteral("UZS"));
    // The two left are the time and shop tiles, which even an order without a sale time or shop
    // gets.
    EXPECT_EQ(section.details()->tiles().size(), 2);
    // An order with unset items must also clear the three rows of the previous sale.
    EXPECT_EQ(section.cart()->linesView()->model()->rowCount(), 0);
}

}  // namespace
}  // namespace tovix::order_single::test
