/*
 * Checks the two panels that show an order's money: PricesSection, with the total and what is owed
 * or given back, and PaymentsSection, with one tile per way of paying. Texts are compared in
 * English, so each test calls english() before building a widget. The payments test first checks
 * the tile data, then shows the widget and measures the tiles laid out from it.
 */
#include "core/localization/translator.h"
#include "core/shared_ui/parts/decorations.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/presentation/widgets/totals_panels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

namespace tovix::test {
namespace {

// The language belongs to the shared translator and stays set after the test that chose it.
void english() {
    Translator::instance().load(Translator::defaultFolder());
    Translator::instance().setLanguage(QStringLiteral("en"));
}

TEST(PricesSection, RightSideShowsWhatIsOwedOrTheChangeInItsColour) {
    english();
    using Tone = PricesSection::Tone;
    // The side shown follows from paid minus total. 120 000 against 100 000 leaves 20 000 of
    // change; 40 000 leaves 60 000 owed. An exact payment keeps the "To pay:" label with 0 and has
    // a tone of its own. A refund puts a minus before the amount.
    struct Case {
        bool refund;
        double paid, total;
        const char* label;
        const char* amount;
        Tone tone;
    } cases[] = {
        {false, 120000, 100000, "Change:", "20 000 UZS", Tone::change},
        {false, 100000, 100000, "To pay:", "0 UZS", Tone::settled},
        {false, 40000, 100000, "To pay:", "60 000 UZS", Tone::owed},
        {true, 0, 50000, "To pay:", "-50 000 UZS", Tone::owed},
    };
    // The paid sum is added to each message because it differs in every row and so names the
    // failing case.
    for (const auto& c : cases) {
        PricesSection section(c.refund, c.paid, c.total, QStringLiteral("UZS"));
        EXPECT_EQ(section.rightLabelText(), QString::fromUtf8(c.label)) << c.paid;
        EXPECT_EQ(section.rightAmountText(), QString::fromUtf8(c.amount)) << c.paid;
        EXPECT_EQ(section.tone(), c.tone) << c.paid;
    }
    // The minus on the total comes from the refund flag alone: the same 50 000 is passed in both
    // times.
    EXPECT_EQ(PricesSection(true, 0, 50000, QStringLiteral("UZS")).totalText(), "-50 000 UZS");
    EXPECT_EQ(PricesSection(false, 0, 50000, QStringLiteral("UZS")).totalText(), "50 000 UZS");
}

// The name fills the first two fields of the payment type. An empty typeId becomes nullopt, so a
// payment without an id is not mistaken for one whose id is blank.
OrderPaymentEntity pay(const QString& name, double paid, std::optional<double> returned = {}, QString typeId = {}) {
    OrderPaymentEntity p;
    p.companyPaymentType = CompanyPaymentTypeEntity{name, name, typeId.isEmpty() ? std::nullopt : std::optional(typeId)};
    p.paidAmount = paid;
    p.returnedAmount = returned;
    return p;
}

TEST(PaymentsSection, TilesForPaymentsBalanceCreditAndChange) {
    english();
    OrderEntity order;
    order.orderDetail = OrderDetailEntity{};
    // Each part of this order is there to bring out one tile: two payments, the cashback, the debt
    // and the 3 000 returned on the first payment. Only the second payment has a type id, and only
    // its tile is expected to be marked tovixPay.
    order.orderDetail->orderPayments = QList<OrderPaymentEntity>{
        pay(QStringLiteral("Наличные"), 50000, 3000),
        pay(QStringLiteral("Tovix Pay"), 20000, {}, QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645"))};
    order.orderDetail->withCashback = 1500;
    order.debt = DebtEntity{};
    // The debt is now 0, so the 30 000 expected on the credit tile can come only from the
    // repayment below.
    order.debt->amount = 0;
    order.debtPayments = QList<Identity<DebtPayment>>{std::make_shared<DebtPayment>(DebtPayment{QStringLiteral("d"), 30000})};
    PaymentsSection section(order, QStringLiteral("UZS"));
    const auto& tiles = section.tiles();
    // Stops the test here on a wrong count, because the checks below index into the list.
    ASSERT_EQ(tiles.size(), 5);
    EXPECT_EQ(tiles[0].title, QStringLiteral("Наличные"));
    EXPECT_EQ(tiles[0].value, "50 000 UZS");
    EXPECT_FALSE(tiles[0].tovixPay);
    EXPECT_TRUE(tiles[1].tovixPay);
    EXPECT_EQ(tiles[2].title, "From balance");
    EXPECT_EQ(tiles[3].title, "On credit");
    EXPECT_EQ(tiles[3].value, "30 000 UZS");  // settled later: the first repayment
    EXPECT_EQ(tiles[4].title, "Change");
    EXPECT_EQ(tiles[4].value, "3 000 UZS");
    EXPECT_TRUE(tiles[4].red);
    // Sizes and positions are settled by the layout, which runs when the widget is shown;
    // measuring before that would read unset geometry.
    section.resize(500, 300);
    section.show();
    // The tiles are the kit's payment tiles, 208 wide; the payment service's tile carries its
    // badge, 24 by 24, with the text that says so.
    const auto shown = section.findChildren<PaymentDetails*>();
    // findChildren returns direct children in the order they were added, so shown[1] and shown[4]
    // are taken to be the tiles at those places in tiles.
    ASSERT_EQ(shown.size(), 5);
    for (auto* t : shown) EXPECT_EQ(t->width(), 208);
    const auto badges = section.findChildren<TovixPayBadge*>();
    ASSERT_EQ(badges.size(), 1);
    EXPECT_EQ(badges.first()->size(), QSize(24, 24));
    EXPECT_EQ(badges.first()->toolTip(), tovix::tr(QStringLiteral("TOVIX_PAY_PAID_THROUGH")));
    // The count shows there is one badge; this shows it sits in the right tile.
    EXPECT_TRUE(shown[1]->isAncestorOf(badges.first()));
    EXPECT_EQ(shown[4]->valueLabel()->text(), "3 000 UZS");

    // A payment type's long name is cut to the tile with an ellipsis.
    OrderEntity longName;
    longName.orderDetail = OrderDetailEntity{};
    longName.orderDetail->orderPayments = QList<OrderPaymentEntity>{pay(QStringLiteral("Bank transfer to the company account of the shop"), 10000)};
    PaymentsSection cut(longName, QStringLiteral("UZS"));
    cut.resize(500, 300);
    cut.show();
    auto* tile = cut.findChild<PaymentDetails*>();
    auto* title = tile->titleLabel();
    // The label still holds the whole name. Only the drawing is shortened, so the cut is proved by
    // the width below and not by the text.
    EXPECT_EQ(title->text(), QStringLiteral("Bank transfer to the company account of the shop"));
    EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << "cut to the tile's room";
    EXPECT_EQ(tile->width(), 208);

    // A short title is whole, and the badge follows it 6 pixels later.
    auto* payTitle = shown[1]->titleLabel();
    EXPECT_GE(payTitle->width(), payTitle->fontMetrics().horizontalAdvance(payTitle->text()));
    // QRect::right() is the last pixel inside, so 1 is added to step past it: a title at x 10 and
    // 50 wide ends at 59, and the badge starts at 66. Both values are relative to the parent, so
    // title and badge must share one.
    EXPECT_EQ(badges.first()->x(), payTitle->geometry().right() + 1 + 6);

    OrderEntity plain;
    plain.orderDetail = OrderDetailEntity{};
    // 500 is returned here too, yet no "Change" tile is expected, unlike for the first payment of
    // the order above. tilesOf is static, so no widget is needed.
    plain.orderDetail->orderPayments = QList<OrderPaymentEntity>{pay(QStringLiteral("Card"), 10000, 500)};
    EXPECT_EQ(PaymentsSection::tilesOf(plain, QStringLiteral("UZS")).size(), 1);  // change only on cash
}

}  // namespace
}  // namespace tovix::test
