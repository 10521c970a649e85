/*
 * Checks how a discount travels from key presses to the stored order, in three layers. The first
 * drives the discount input alone and records each change it signals; the second opens the
 * discount sheet on a hand-made line and reads its answer; the third clicks through the left panel
 * and follows the answer into the bloc's state and the store. In percentages a value is what is
 * taken off, while in currency it is the price that remains. Key presses and focus changes need an
 * active window, so the tests activate it or wait for the focus before they type.
 */
#include "sale_panels_fixture.h"

#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/extensions/format_number.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "support/coro_test.h"
#include "support/ui_settle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;
using tovix::test::runTask;
using tovix::test::settleWidgets;

// One emission of the input's changed signal, kept as a value so that expected and received ones
// compare with ==.
struct Settled {
    QString unit;
    double value = 0;
    bool userEntered = false;
    bool operator==(const Settled&) const = default;
};

// Lets gtest print a readable value when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Settled& s) {
    return os << s.unit.toStdString() << "," << s.value << "," << s.userEntered;
}

// A discount input alone in a window.
struct ControlsHost {
    // Declared first, so it is destroyed last: the handler that appends to it can never outlive
    // it. The window comes next because it is the parent of controls and deletes it.
    QList<Settled> settled;
    QWidget window;
    DiscountControls* controls;
    explicit ControlsHost(DiscountControls::Params p) : controls(new DiscountControls(std::move(p), &window)) {
        window.resize(500, 200);
        QObject::connect(controls, &DiscountControls::changed, &window,
                         [this](const QString& u, double v, bool e) { settled << Settled{u, v, e}; });
        window.show();
        // A widget gets real keyboard focus only in the active window, and leave() depends on that
        // focus: without it clearFocus() would send no focus-out event.
        QApplication::setActiveWindow(&window);
        controls->field()->setFocus();
    }
    // Counts the bars that exist at this moment at any depth below the window, not the warnings
    // ever shown.
    int flashes() const { return int(window.findChildren<AppFlashBar*>().size()); }
    void leave() { controls->field()->clearFocus(); }
};

// hasApplied is separate from the number because a discount of 0 that was applied differs from no
// discount at all; LeavingTheFieldSettlesTheTypedValue relies on the difference. The bound is the
// full price, used both for the limit and for switching the unit.
DiscountControls::Params lineParams(double applied, bool hasApplied, double bound, QString unit = QStringLiteral("PERCENTAGE")) {
    DiscountControls::Params p;
    p.presets = {15, 30, 50, 75};
    p.appliedValue = applied;
    p.hasAppliedValue = hasApplied;
    p.upperBound = bound;
    p.toggleBound = bound;
    p.initialUnit = unit;
    return p;
}

TEST(SaleDiscountControls, ChipsReadAsPercentagesOrAsTheAmountsTheyLeave) {
    ControlsHost host(lineParams(0, false, 10000));
    EXPECT_EQ(host.controls->chipLabels(), (QStringList{"15%", "30%", "50%", "75%"}));
    host.controls->switchUnit();
    // In currency a chip shows the price left of 10000, and the order turns round to stay
    // ascending: 75% leaves 2500, 50% leaves 5000, 30% leaves 7000 and 15% leaves 8500.
    EXPECT_EQ(host.controls->chipLabels(),
              (QStringList{formatShortPrice(2500), formatShortPrice(5000), formatShortPrice(7000), formatShortPrice(8500)}));
    // The chip at index 1 is now the 5000 one. A click settles at once, without the field being
    // left, and counts as entered by the user.
    QTest::mouseClick(host.controls->chips().at(1), Qt::LeftButton);
    EXPECT_EQ(host.settled.last(), (Settled{kCurrency, 5000, true}));
    EXPECT_EQ(host.controls->field()->text(), QStringLiteral("5000"));
}

TEST(SaleDiscountControls, TypingAboveTheLimitIsCappedAndWarnedOnce) {
    ControlsHost host(lineParams(0, false, 900));
    // Keys arrive one by one: 1 and 15 are within the limit, 150 is not and becomes 100. The bound
    // of 900 plays no part in percentages.
    QTest::keyClicks(host.controls->field(), QStringLiteral("150"));
    EXPECT_EQ(host.controls->field()->text(), QStringLiteral("100"));
    EXPECT_EQ(host.flashes(), 1);
    // Each further 7 makes 1007, which is cut back to 100 again. The number never came back under
    // the limit in between, so no second bar appears.
    QTest::keyClicks(host.controls->field(), QStringLiteral("77"));
    EXPECT_EQ(host.controls->field()->text(), QStringLiteral("100"));
    EXPECT_EQ(host.flashes(), 1) << "one warning until the number comes back under the limit";
    EXPECT_TRUE(host.settled.isEmpty()) << "typing alone settles nothing";

    // In currency the bound itself is the limit: 1, 12 and 120 pass, and 1200 is cut to 900.
    ControlsHost amount(lineParams(0, false, 900, kCurrency));
    QTest::keyClicks(amount.controls->field(), QStringLiteral("1200"));
    EXPECT_EQ(amount.controls->field()->text(), QStringLiteral("900"));
    EXPECT_EQ(amount.flashes(), 1);
}

TEST(SaleDiscountControls, LeavingTheFieldSettlesTheTypedValue) {
    struct Case {
        const char* what;
        DiscountControls::Params params;
        QString typed;
        // Empty means that leaving the field must signal nothing.
        std::optional<Settled> settled;
    };
    // Retyping the applied percentage is no change, yet an applied 0 typed again is still settled.
    // An emptied field removes an applied discount as 0 with userEntered false, which tells it
    // apart from a typed 0; with nothing applied there is nothing to remove. An amount equal to
    // the bound is accepted and settled like a lower one.
    const QList<Case> cases = {
        {"the applied percentage again", lineParams(10, true, 900), QStringLiteral("10"), std::nullopt},
        {"0 where 0 is applied", lineParams(0, true, 900), QStringLiteral("0"), Settled{kPercentage, 0, true}},
        {"a new percentage", lineParams(10, true, 900), QStringLiteral("25"), Settled{kPercentage, 25, true}},
        {"emptied while a value is applied", lineParams(10, true, 900), QString(), Settled{kPercentage, 0, false}},
        {"emptied with nothing applied", lineParams(0, false, 900), QString(), std::nullopt},
        {"an amount at the bound", lineParams(0, false, 900, kCurrency), QStringLiteral("900"), Settled{kCurrency, 900, true}},
        {"an amount under the bound", lineParams(0, false, 900, kCurrency), QStringLiteral("750"), Settled{kCurrency, 750, true}},
    };
    for (const auto& c : cases) {
        ControlsHost host(c.params);
        // Removes the applied value the field may have opened with; otherwise the keys would be
        // added to it. For the cases without text the field simply stays empty.
        host.controls->field()->clear();
        QTest::keyClicks(host.controls->field(), c.typed);
        host.leave();
        if (c.settled) {
            // Exactly one signal, so neither the clearing nor the typing may settle anything
            // before the field is left.
            ASSERT_EQ(host.settled.size(), 1) << c.what;
            EXPECT_EQ(host.settled.first(), *c.settled) << c.what;
        } else {
            EXPECT_TRUE(host.settled.isEmpty()) << c.what;
        }
    }
}

TEST(SaleDiscountControls, SwitchingTheUnitOfTheReceiptClearsItsDiscount) {
    auto p = lineParams(10, true, 50000);
    p.receiptMode = true;
    p.arrowKeysSwitchUnit = true;
    ControlsHost host(std::move(p));
    QTest::keyClick(host.controls->field(), Qt::Key_Right);
    EXPECT_EQ(host.controls->unit(), kCurrency);
    EXPECT_TRUE(host.controls->field()->text().isEmpty());
    ASSERT_FALSE(host.settled.isEmpty());
    // No discount is written differently in each unit: in currency the whole 50000 remains, in
    // percentages 0 is taken off. Neither was typed, so userEntered is false.
    EXPECT_EQ(host.settled.last(), (Settled{kCurrency, 50000, false}));
    QTest::keyClick(host.controls->field(), Qt::Key_Left);
    EXPECT_EQ(host.settled.last(), (Settled{kPercentage, 0, false}));

    // The line sheet's field has no arrow keys for the unit.
    ControlsHost line(lineParams(0, false, 900));
    QTest::keyClick(line.controls->field(), Qt::Key_Right);
    EXPECT_EQ(line.controls->unit(), kPercentage);
}

// Builds a sale line of the product p1 with a fixed price. The discount is only recorded on the
// line and does not lower price or totalPrice: lineOf(900, 2) has a total of 1800 whatever the
// percent.
sale::SaleOrderItemEntity lineOf(double unitPrice, double quantity, std::optional<QString> unit = {}, double percent = 0) {
    sale::SaleOrderItemEntity line;
    line.productId = QStringLiteral("p1");
    line.price = unitPrice;
    line.measurementValue = quantity;
    line.totalPrice = unitPrice * quantity;
    line.discountUnit = unit;
    line.discountPercent = percent;
    sale::SaleProductEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Green tea");
    product.freePrice = false;
    line.product = product;
    return line;
}

TEST(SaleDiscountSheet, AnEmptyOrZeroUnitPriceChangesNothing) {
    // A line of 2 at 900: switching to a unit price with an empty field must not make it free.
    ProductDiscountPage sheet(lineOf(900, 2), {15, 30, 50, 75}, QStringLiteral("UZS"));
    sheet.show();
    ASSERT_TRUE(sheet.controls());
    EXPECT_TRUE(sheet.controls()->field()->text().isEmpty());
    sheet.controls()->switchUnit();
    EXPECT_TRUE(sheet.controls()->field()->text().isEmpty());
    // Applying with an empty field is the case under test: the field must not be read as a price
    // of 0.
    sheet.apply();
    EXPECT_FALSE(sheet.result()) << "no answer: the line stays as it is";
    EXPECT_EQ(sheet.result(), std::nullopt);

    ProductDiscountPage zero(lineOf(900, 2), {}, QStringLiteral("UZS"));
    zero.show();
    zero.controls()->switchUnit();
    // A typed 0 takes the same way out as an empty field, this time through the Return key.
    QTest::keyClicks(zero.controls()->field(), QStringLiteral("0"));
    QTest::keyClick(zero.controls()->field(), Qt::Key_Return);
    EXPECT_FALSE(zero.result());

    ProductDiscountPage typed(lineOf(900, 2), {}, QStringLiteral("UZS"));
    typed.show();
    typed.controls()->switchUnit();
    QTest::keyClicks(typed.controls()->field(), QStringLiteral("800"));
    QTest::keyClick(typed.controls()->field(), Qt::Key_Return);
    ASSERT_TRUE(typed.result());
    // The amount is the price of one unit: 800 against 900, not a total for the two. The last
    // member stays empty because this is no free price.
    EXPECT_EQ(*typed.result(), (ProductDiscountResult{kCurrency, 800, std::nullopt}));
}

TEST(SaleDiscountSheet, OpensOnTheLinesDiscountAndRefusesABadFreePrice) {
    // With a currency discount the sheet opens in currency and shows the line's price of 1000,
    // grouped. The recorded 10 percent is not taken off a second time, which would give 900.
    ProductDiscountPage currency(lineOf(1000, 2, kCurrency, 10), {}, QStringLiteral("UZS"));
    currency.show();
    EXPECT_EQ(currency.controls()->unit(), kCurrency);
    EXPECT_EQ(currency.controls()->field()->text(), QStringLiteral("1 000"));

    auto free = lineOf(500, 1);
    // Both flags are set, on the product and on the line, before the sheet is built from them.
    free.product->freePrice = true;
    free.freePrice = true;
    ProductDiscountPage sheet(free, {}, QStringLiteral("UZS"));
    sheet.show();
    ASSERT_TRUE(sheet.isFreeMode());
    ASSERT_TRUE(sheet.freePriceField());
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-5")}) {
        // setText() passes by any validator of the field, so apply() itself has to refuse the
        // value.
        sheet.freePriceField()->setText(bad);
        sheet.apply();
        EXPECT_FALSE(sheet.result()) << bad.toStdString();
    }
    // At least one, since two refusals in a row need not leave two bars.
    EXPECT_GE(sheet.findChildren<AppFlashBar*>().size(), 1);
    // The sheet that refused twice is still usable and takes a good price.
    sheet.freePriceField()->setText(QStringLiteral("650"));
    QTest::keyClick(sheet.freePriceField(), Qt::Key_Return);
    ASSERT_TRUE(sheet.result());
    EXPECT_EQ(sheet.result()->freePrice, 650.0);
}

// 150 % typed is cut to 100 % with the receipt discount's warning, which stays over the window
// once the sheet has answered, by Enter or by its button.
TEST(SaleDiscountSheet, APercentageTypedAbove100IsCutAndItsWarningOutlastsTheSheet) {
    const QList<std::pair<const char*, std::function<void(ProductDiscountPage&)>>> answers = {
        {"Enter", [](ProductDiscountPage& sheet) { QTest::keyClick(sheet.controls()->field(), Qt::Key_Return); }},
        {"the button", [](ProductDiscountPage& sheet) {
             QTest::mouseClick(sheet.findChild<QAbstractButton*>(QStringLiteral("product_discount_apply")), Qt::LeftButton);
         }},
    };
    for (const auto& [how, answer] : answers) {
        SCOPED_TRACE(how);
        QWidget parent;
        parent.resize(1390, 900);
        parent.show();
        QApplication::setActiveWindow(&parent);
        // The task is kept and awaited later. The sheet is already there when open() returns,
        // which is why it can be looked up on the next line.
        auto answering = ProductDiscountPage::open(&parent, lineOf(900, 2), {}, QStringLiteral("UZS"));
        // QPointer turns null when the sheet is deleted, so the wait below can watch for that
        // without touching a dead object.
        QPointer<ProductDiscountPage> sheet = parent.findChild<ProductDiscountPage*>();
        ASSERT_TRUE(sheet);
        // Keys sent before the field has the focus could be lost to the sheet's own opening steps.
        ASSERT_TRUE(waitUntil([&] { return sheet->controls()->field()->hasFocus(); }));
        QTest::keyClicks(sheet->controls()->field(), QStringLiteral("150"));
        EXPECT_EQ(sheet->controls()->field()->text(), QStringLiteral("100"));
        answer(*sheet);
        const auto result = runTask(std::move(answering));
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (ProductDiscountResult{kPercentage, 100, std::nullopt}));
        ASSERT_TRUE(waitUntil([&] { return !sheet; })) << "the sheet is gone";
        // Only direct children count: a bar that belonged to the sheet would have been deleted
        // with it, so the warning must hang on the parent window.
        const auto shown = parent.findChildren<AppFlashBar*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(shown.size(), 1) << "the warning stays where the cashier looks once the sheet is gone";
        EXPECT_EQ(shown.first()->message(), tovix::tr(QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT")));
        EXPECT_EQ(shown.first()->type(), FlashBarType::error);
    }
}

// Runs the sheet from the real left panel, with the bloc and the order store behind it, so that a
// discount can be checked where it is kept and not just in the sheet's answer.
class SaleLineDiscountStore : public SalePanelsTest {
protected:
    // Clicks the price of the line p1 and waits for the sheet. Returns null both when the line is
    // not in the panel and when no sheet appears, so callers assert on the result.
    ProductDiscountPage* openSheet(SaleLeftPanel* panel) {
        auto* line = panel->saleLine(QStringLiteral("p1"));
        if (!line) return nullptr;
        QTest::mouseClick(line->priceButton(), Qt::LeftButton);
        ProductDiscountPage* sheet = nullptr;
        waitUntil([&] { return (sheet = topLevel<ProductDiscountPage>()) != nullptr; });
        return sheet;
    }
    // Reads the percentage from the store and not from the bloc's state. Empty when the order, its
    // detail, its items or the line p1 is missing, so comparing with a number is simply false
    // until the data is there.
    std::optional<double> storedPercent() {
        const auto order = read(orderId);
        if (!order || !order->orderDetail || !order->orderDetail->orderItems) return std::nullopt;
        for (const auto& l : *order->orderDetail->orderItems) {
            if (l.productId == QStringLiteral("p1")) return l.discountPercent;
        }
        return std::nullopt;
    }
};

TEST_F(SaleLineDiscountStore, ADiscountWithinTheLimitIsAppliedAndOneBelowCostIsRefused) {
    // The price of 12000 and the supply price of 9000 decide both outcomes: 5% leaves 11400 and
    // passes, 30% leaves 8400 and is refused, although 30 is under the 50 given to limits() below.
    discounts->bases.insert(QStringLiteral("p1"), sale::DiscountPriceBasis{QStringLiteral("p1"), QStringLiteral("Green tea"), 12000, 9000});
    discounts->push(sale::test::limits(50, true));
    // The settings reach the state asynchronously. A discount applied before that would not be
    // tested against them.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().discountLimitSettings.has_value(); }));
    addLine(QStringLiteral("p1"), 2);
    addLine(QStringLiteral("p2"), 1);
    auto* panel = new SaleLeftPanel(*bloc, services);
    windowLayout->addWidget(panel);
    show();

    auto* sheet = openSheet(panel);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->controls()->field()->hasFocus(); }));
    QTest::keyClicks(sheet->controls()->field(), QStringLiteral("5"));
    {
        // The panels with the sheet open, for review.
        settleWidgets();
        // Taken after the 5 is typed and before the button is clicked, since the click closes the
        // sheet.
        const QPixmap shot = window->grab();
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gallery/sale_panels"));
        QDir().mkpath(folder);
        ASSERT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("left_panel_discount_sheet.png"))));
    }
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("product_discount_apply")), Qt::LeftButton);
    // The store, the bloc's state and the badge are each waited for, because one being up to date
    // does not mean that the others are.
    ASSERT_TRUE(waitUntil([&] { return storedPercent() == 5.0; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto* l = bloc->state().order.items.find(QStringLiteral("p1"));
        return l && l->discountUnit == kPercentage;
    }));
    EXPECT_FALSE(bloc->state().discountLimitNotice);
    ASSERT_TRUE(waitUntil([&] { return !panel->saleLine(QStringLiteral("p1"))->discountBadge()->isHidden(); }));
    EXPECT_EQ(panel->saleLine(QStringLiteral("p1"))->discountBadge()->text(), QStringLiteral("5%"));
    // The first sheet must be gone before openSheet() runs again, or it could find the old one and
    // return that.
    waitUntil([&] { return topLevel<ProductDiscountPage>() == nullptr; });

    // 30 % would sell below the supply price of 9000.
    sheet = openSheet(panel);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->controls()->field()->text(), QStringLiteral("5")) << "the sheet opens on the applied discount";
    // Without the selection the keys would follow the 5 and make 530, which is cut to 100, instead
    // of 30.
    sheet->controls()->field()->selectAll();
    QTest::keyClicks(sheet->controls()->field(), QStringLiteral("30"));
    QTest::keyClick(sheet->controls()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().discountLimitNotice.has_value(); }));
    const auto notice = *bloc->state().discountLimitNotice;
    EXPECT_EQ(notice.violation, sale::DiscountLimitViolation::belowSupplyPrice);
    const auto message = sale::DiscountLimitMessage::keyOf(notice.violation, notice.productNames);
    EXPECT_EQ(message.key, QStringLiteral("DISCOUNT_LIMIT_BELOW_SUPPLY_PRICE"));
    EXPECT_EQ(message.names, QStringLiteral("Green tea"));
    // A write that must not happen gives nothing to wait for, so a late one gets some time to show
    // up before the store is read.
    pumpEvents(100ms);
    EXPECT_EQ(storedPercent(), 5.0) << "the refused discount is not written";
}

TEST_F(SaleLineDiscountStore, AFreePriceBecomesTheLinesPrice) {
    // The flag on the product is what opens the sheet in its free price mode, so it has to be set
    // before the product is stored and added to the order.
    auto free = stocked(QStringLiteral("p9"), 0, 10);
    free.product.name = QStringLiteral("Loose nuts");
    free.product.freePrice = true;
    putProduct(free);
    addLine(QStringLiteral("p9"), 1);
    auto* panel = new SaleLeftPanel(*bloc, services);
    windowLayout->addWidget(panel);
    show();
    QTest::mouseClick(panel->saleLine(QStringLiteral("p9"))->priceButton(), Qt::LeftButton);
    ProductDiscountPage* sheet = nullptr;
    // openSheet() is bound to the line p1, so the click and the wait are written out here for p9.
    ASSERT_TRUE(waitUntil([&] { return (sheet = topLevel<ProductDiscountPage>()) != nullptr; }));
    ASSERT_TRUE(sheet->isFreeMode());
    // The field is null when the sheet has no free price, hence the check before hasFocus().
    ASSERT_TRUE(waitUntil([&] { return sheet->freePriceField() && sheet->freePriceField()->hasFocus(); }));
    QTest::keyClicks(sheet->freePriceField(), QStringLiteral("4500"));
    QTest::keyClick(sheet->freePriceField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto* l = bloc->state().order.items.find(QStringLiteral("p9"));
        return l && l->price == Number(4500.0);
    }));
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_apply_free_price")));
}

}  // namespace
}  // namespace tovix::new_sale::test
