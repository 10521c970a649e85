/*
 * Checks the cart side of the sale screen at three levels: the quantity field alone, a single cart
 * line built from a view, and the left panel over a controller with a store. Keys, clicks and
 * steps go through the real widgets. The field holds a typed value back for a short pause before
 * it reports it, so tests let that pause run out or wait for the effect before they judge what was
 * sent. The panel tests also check that rows are kept and updated in place while the cart changes.
 */
#include "sale_panels_fixture.h"

#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/parts/decorations.h"
#include "fake_http_server.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSignalSpy>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;

// A quantity field alone in a window, focused.
struct FieldHost {
    QWidget window;
    NumberCounterInputField* field;
    QSignalSpy changed;
    explicit FieldHost(NumberCounterInputField::Params p)
        : field(new NumberCounterInputField(std::move(p), &window)), changed(field, &NumberCounterInputField::changed) {
        window.resize(300, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        field->input()->setFocus();
        // With the whole text selected, the first key typed replaces the starting value instead of
        // being added to it.
        field->input()->selectAll();
    }
    // The reported values in the order they were sent. An empty list means that the field kept
    // quiet.
    QList<double> values() const {
        QList<double> out;
        for (const auto& args : changed) out << args.at(0).toDouble();
        return out;
    }
    // Sends real key events, so the field's own filtering of input is exercised, which setting the
    // text directly might pass by.
    void type(const QString& keys) { QTest::keyClicks(field->input(), keys); }
    // Lets the pause run out.
    void settle() { pumpEvents(std::chrono::milliseconds(NumberCounterInputField::kPauseMs + 150)); }
};

NumberCounterInputField::Params params(QString precision, Number value, double available, bool negative = false) {
    NumberCounterInputField::Params p;
    p.precision = std::move(precision);
    p.value = value;
    p.available = available;
    p.allowNegativeBalance = negative;
    return p;
}

TEST(SaleQuantityField, TypingFollowsThePrecisionAndHandsOnOneValuePerPause) {
    struct Case {
        const char* what;
        QString precision;
        QString keys;
        QString shown;
        QList<double> sent;
    };
    const QList<Case> cases = {
        {"no point without a fractional unit", QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("25"), {25}},
        {"digits after the point within the precision", QStringLiteral("0.001"), QStringLiteral("1.2345"), QStringLiteral("1.2345"), {1.2345}},
        {"a digit beyond the precision is taken back", QStringLiteral("0.001"), QStringLiteral("1.23456"), QStringLiteral("1.2345"), {1.2345}},
        {"a trailing point sends nothing", QStringLiteral("0.01"), QStringLiteral("3."), QStringLiteral("3."), {}},
        {"a quick second digit makes one value", QStringLiteral("1"), QStringLiteral("35"), QStringLiteral("35"), {35}},
        {"letters never pass", QStringLiteral("0.01"), QStringLiteral("4a-b"), QStringLiteral("4"), {4}},
    };
    for (const auto& c : cases) {
        FieldHost host(params(c.precision, 1, 100));
        host.type(c.keys);
        // Read before the pause is over: the text is corrected while typing, and only the
        // reporting of the value is delayed.
        EXPECT_EQ(host.field->text(), c.shown) << c.what;
        host.settle();
        EXPECT_EQ(host.values(), c.sent) << c.what;
    }
}

// The fallback is 1, or the stock if that is smaller: 5 in stock gives 1 and 0.5 gives 0.5. When
// negative balance is allowed the stock does not matter, so even 0 in stock gives 1.
TEST(SaleQuantityField, AnEmptyOrZeroFieldFallsBackToOneOrTheStock) {
    struct Case {
        const char* what;
        double available;
        bool negative;
        double sent;
    };
    const QList<Case> cases = {
        {"stock of at least one", 5, false, 1},
        {"less than one in stock", 0.5, false, 0.5},
        {"negative balance allowed", 0, true, 1},
    };
    for (const auto& c : cases) {
        FieldHost host(params(QStringLiteral("0.001"), 3, c.available, c.negative));
        // The host has selected the whole text, so one Backspace empties the field.
        QTest::keyClick(host.field->input(), Qt::Key_Backspace);
        host.settle();
        EXPECT_TRUE(host.values().isEmpty()) << c.what << ": an empty field waits for the focus to leave";
        // Losing the focus reports the fallback at once, so no pause is waited for here.
        host.field->input()->clearFocus();
        EXPECT_EQ(host.values(), QList<double>{c.sent}) << c.what;

        // A typed 0 is a finished entry, unlike an empty field, and is replaced after the pause
        // while the focus stays in the field.
        FieldHost zero(params(QStringLiteral("0.001"), 3, c.available, c.negative));
        zero.type(QStringLiteral("0"));
        zero.settle();
        EXPECT_EQ(zero.values(), QList<double>{c.sent}) << c.what << ": typed 0";
    }
}

// A step is one whole unit and is dropped, not shortened, when it would leave the allowed range.
// From 0.5 with 1 in stock a step up would give 1.5, so 0.5 stays. Going down the result must
// remain above zero: 1.5 becomes 0.5, but 1 and 0.5 stay as they are.
TEST(SaleQuantityField, StepsKeepWithinTheStock) {
    struct Case {
        const char* what;
        Number value;
        double available;
        bool negative;
        bool up;
        QString shown;
    };
    const QList<Case> cases = {
        {"up at the stock", 5, 5, false, true, QStringLiteral("5")},
        {"up with less than two in stock", 0.5, 1, false, true, QStringLiteral("0.5")},
        {"up beyond the stock when allowed", 5, 5, true, true, QStringLiteral("6")},
        {"up below the stock", 2, 5, false, true, QStringLiteral("3")},
        {"down at one", 1, 5, false, false, QStringLiteral("1")},
        {"down at a half", 0.5, 5, false, false, QStringLiteral("0.5")},
        {"down from one and a half", 1.5, 5, false, false, QStringLiteral("0.5")},
    };
    for (const auto& c : cases) {
        FieldHost host(params(QStringLiteral("0.01"), c.value, c.available, c.negative));
        if (c.up) host.field->stepUp();
        else host.field->stepDown();
        // The text changes with the step itself, so no pause is needed before reading it.
        EXPECT_EQ(host.field->text(), c.shown) << c.what;
    }
}

TEST(SaleQuantityField, QuantitiesReadAsTheirShortestText) {
    EXPECT_EQ(quantityText(Number(3)), QStringLiteral("3"));
    EXPECT_EQ(quantityText(Number(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(quantityText(Number(2.0)), QStringLiteral("2")) << "a parked sale's whole quantity comes back as a real";
    EXPECT_EQ(quantityText(Number(0.1)), QStringLiteral("0.1"));
}

// The line calls the refusal callback instead of passing the edit on. The click, the typed key and
// the step each have to trigger it, hence at least three calls by the end.
TEST(SaleCartLine, AParkedOrderRefusesEveryEditBeforeItLeavesTheLine) {
    CartItemProduct::View view;
    view.item.productId = QStringLiteral("p1");
    view.item.measurementValue = 2;
    view.item.availableMeasurementValue = 10;
    view.quantity = 2;
    view.isOrderPostpone = true;
    int refusals = 0;
    QWidget window;
    auto* line = new CartItemProduct(
        view, [&](QWidget*) { ++refusals; }, &window);
    window.resize(900, 120);
    window.show();
    QSignalSpy quantity(line, &CartItemProduct::quantityChanged);
    QTest::mouseClick(line->quantityField()->input(), Qt::LeftButton);
    EXPECT_EQ(refusals, 1) << "a tap on the field";
    QTest::keyClicks(line->quantityField()->input(), QStringLiteral("5"));
    line->quantityField()->stepUp();
    // A value would be reported only after the pause, so the check that nothing was sent has to
    // wait for it to pass.
    pumpEvents(std::chrono::milliseconds(NumberCounterInputField::kPauseMs + 150));
    EXPECT_GE(refusals, 3);
    EXPECT_EQ(quantity.count(), 0);
}

// The unit price shown is the total divided by the quantity, 30000 / 3 = 10000, against a list
// price of 12000. It is the same in all cases, so the badge and the struck price must follow the
// discount's unit and value, not the difference between the two prices. With the unit CURRENCY the
// value is a unit price, and 12000 equals the list price, which means no discount.
TEST(SaleCartLine, DiscountBadgeAndUnitPrice) {
    struct Case {
        const char* what;
        std::optional<QString> unit;
        double percent;
        QString badge;
    };
    const QList<Case> cases = {
        {"rounded to two places", QStringLiteral("PERCENTAGE"), 33.333, QStringLiteral("33.33%")},
        {"a half percent kept", QStringLiteral("PERCENTAGE"), 12.5, QStringLiteral("12.5%")},
        {"no unit, no badge", std::nullopt, 0, QString()},
        {"a unit at 0 %, no badge", QStringLiteral("PERCENTAGE"), 0, QString()},
        {"the unit none, no badge", QStringLiteral("NONE"), 0, QString()},
        {"a unit price at the list price, no badge", QStringLiteral("CURRENCY"), 12000, QString()},
    };
    for (const auto& c : cases) {
        CartItemProduct::View view;
        view.item.productId = QStringLiteral("p1");
        view.item.measurementValue = 3;
        view.item.price = 12000;
        view.item.totalPrice = 30000;
        view.item.discountUnit = c.unit;
        view.item.discountPercent = c.percent;
        view.quantity = 3;
        CartItemProduct line(view, {});
        const bool discounted = !c.badge.isEmpty();
        // The line is not shown in this test, so isVisible() would be false in all cases.
        // isHidden() tells whether the badge itself was hidden.
        EXPECT_EQ(!line.discountBadge()->isHidden(), discounted) << c.what;
        if (discounted) {
            EXPECT_EQ(line.discountBadge()->text(), c.badge) << c.what;
        }
        EXPECT_TRUE(line.priceText().contains(QStringLiteral("10 000 UZS"))) << c.what << line.priceText().toStdString();
        EXPECT_EQ(line.priceText().contains(QStringLiteral("<s style")), discounted) << c.what << ": the list price struck through";
    }
}

// Gives the tests that need the panel fixture a suite name of their own.
class SaleCartLineStore : public SalePanelsTest {};

TEST_F(SaleCartLineStore, AQuantityTypedInTheLineReachesTheStore) {
    addLine(QStringLiteral("p1"), 1);
    auto* panel = new SaleLeftPanel(*bloc, services);
    // Adding the panel to the window's layout hands it over to the window, so the test does not
    // delete it.
    windowLayout->addWidget(panel);
    show();
    // The pointer is kept to show further down that the row survives the update.
    auto* line = panel->saleLine(QStringLiteral("p1"));
    ASSERT_TRUE(line);
    auto* input = line->quantityField()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("4"));
    // The store is awaited first and the state after it, because the typed value passes through
    // the pause, the controller and the store before the new quantity comes back to the line.
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 4; }));
    EXPECT_TRUE(waitUntil([&] { return quantityInState(QStringLiteral("p1")) == 4; }));
    EXPECT_EQ(panel->saleLine(QStringLiteral("p1")), line) << "the same row is updated, not rebuilt";
    EXPECT_EQ(line->quantityField()->text(), QStringLiteral("4"));
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_change_quantity")));

    // Beyond the stock of 10: the store refuses and the line keeps its quantity.
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("25"));
    // The refusal is awaited before the store is read. Otherwise the old quantity of 4 would be
    // found simply because the edit had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().orderActionStatus == SubmissionStatus::failure; }));
    EXPECT_DOUBLE_EQ(storedQuantity(QStringLiteral("p1")), 4);
}

// A line shows its product's picture through the image cache once it has loaded, with rounded
// corners; a picture that cannot be had, or none, leaves the placeholder.
TEST_F(SaleCartLineStore, ALineShowsItsProductsPictureOnceLoadedAndThePlaceholderOtherwise) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    // The image cache is one shared instance, so it is pointed at a temporary folder for this test
    // and set back at the end, before that folder is deleted.
    ImageCache::instance().setFolder(cache.filePath(QStringLiteral("images")));
    tovix::test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.on("GET", "/red.png", [](const tovix::test::RecordedRequest&) { return tovix::test::FakeResponse::png({96, 96}, Qt::red); });
    server.on("GET", "/gone.png", [](const tovix::test::RecordedRequest&) { return tovix::test::FakeResponse::text("missing", 404, "text/plain"); });
    struct Case {
        QString id;
        std::optional<QString> path;
        CustomCachedNetworkImage::Phase shown;
    };
    const QList<Case> cases = {{QStringLiteral("i1"), QStringLiteral("/red.png"), CustomCachedNetworkImage::Phase::image},
                               {QStringLiteral("i2"), QStringLiteral("/gone.png"), CustomCachedNetworkImage::Phase::placeholder},
                               {QStringLiteral("i3"), std::nullopt, CustomCachedNetworkImage::Phase::placeholder}};
    for (const auto& c : cases) {
        auto p = stocked(c.id, 500, 10);
        // The address is put together here because the server's base address is known only once it
        // has started. The case without a path leaves the product with no picture.
        if (c.path) p.product.mainImageUrl = server.baseUrl() + *c.path;
        putProduct(p);
        addLine(c.id, 1);
    }
    auto* panel = new SaleLeftPanel(*bloc, services);
    windowLayout->addWidget(panel);
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        CustomCachedNetworkImage* picture = panel->saleLine(c.id)->picture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), QSize(48, 48));
        ASSERT_TRUE(waitUntil([&] { return picture->phase() == c.shown; })) << "the picture's load ended";
        const QImage drawn = picture->grab().toImage();
        // The middle of the 48 by 48 picture is red exactly when the image was drawn. For the
        // other two cases this proves that the placeholder is on screen, whatever it looks like.
        EXPECT_EQ(drawn.pixelColor(24, 24) == QColor(Qt::red), c.shown == CustomCachedNetworkImage::Phase::image);
        // A point this close to the corner lies outside the rounded shape, so red here would mean
        // that the picture was drawn without clipping.
        EXPECT_NE(drawn.pixelColor(1, 1), QColor(Qt::red)) << "the corner is rounded off";
    }
    // The line of another product takes that product's picture.
    EXPECT_EQ(panel->saleLine(QStringLiteral("i1"))->picture()->path(), server.baseUrl() + QStringLiteral("/red.png"));
    ImageCache::instance().setFolder({});
}

// The seller's dot is the kit's dot, in the seller's colour or blue without one.
TEST(SaleCartLine, TheSellersDotTakesTheSellersColour) {
    CartItemProduct::View view;
    view.item.productId = QStringLiteral("p1");
    // An engaged seller is set while sellerColor is left out, which leads to the blue dot first.
    view.item.seller = sale::SaleSellerEntity{};
    view.item.seller->firstName = QStringLiteral("Ali");
    view.quantity = 1;
    CartItemProduct line(view, {});
    ASSERT_NE(line.sellerDot(), nullptr);
    EXPECT_EQ(line.sellerDot()->size(), QSize(8, 8));
    EXPECT_EQ(line.sellerDot()->color(), QColor(0x1F, 0x78, 0xFF));
    view.sellerColor = QColor(0xEB, 0x57, 0x57);
    // A new view on the existing line must recolour the dot, since rows are updated and not built
    // anew.
    line.setView(view);
    EXPECT_EQ(line.sellerDot()->color(), QColor(0xEB, 0x57, 0x57));
}

TEST_F(SaleCartLineStore, OnlyTheChangedRowIsRedrawnInALongCart) {
    for (int i = 0; i < 120; ++i) {
        // The number is padded to three digits, giving ids from m000 to m119.
        auto p = stocked(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), 100 + i, 50);
        putProduct(p);
        bloc->add(sale::AddItemEvent{p.product.id, 1, 50, false, {}, {}, true, {}});
    }
    // All 120 additions are queued at once, so this wait gets a longer limit of 20 s.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.items.size() == 120; }, 20s));
    auto* panel = new SaleLeftPanel(*bloc, services);
    windowLayout->addWidget(panel);
    show();
    // Remembers the widget behind each key. After one line has changed, the same keys must still
    // lead to the same widgets, which shows that the panel did not rebuild its rows.
    QHash<QString, CartItemProduct*> before;
    for (const auto& key : bloc->state().order.items.keys()) before.insert(key, panel->saleLine(key));
    addLine(QStringLiteral("m005"), 3);
    pumpEvents(50ms);
    for (const auto& key : bloc->state().order.items.keys()) {
        ASSERT_EQ(panel->saleLine(key), before.value(key)) << key.toStdString();
    }
    // The line went in with a quantity of 1, so 3 shows that addLine sets the quantity and does
    // not add to it, and that the kept row took over the new value.
    EXPECT_EQ(panel->saleLine(QStringLiteral("m005"))->quantityField()->text(), QStringLiteral("3"));
}

// Removes the middle line and appends another: p1, p2, p3 becomes p1, p3, p4. The rows on screen
// must stand in the order of the cart's keys after both changes.
TEST_F(SaleCartLineStore, RowsFollowTheOrderOfTheCartAsLinesComeAndGo) {
    auto p3 = stocked(QStringLiteral("p3"), 700, 10);
    putProduct(p3);
    auto p4 = stocked(QStringLiteral("p4"), 900, 10);
    putProduct(p4);
    addLine(QStringLiteral("p1"), 1);
    addLine(QStringLiteral("p2"), 1);
    addLine(QStringLiteral("p3"), 1);
    auto* panel = new SaleLeftPanel(*bloc, services);
    windowLayout->addWidget(panel);
    show();
    // Derives the order from what is on screen by sorting the rows by their vertical position. A
    // key without a row is left out, so a missing row makes the list differ from the cart's keys.
    auto shownOrder = [&] {
        QList<std::pair<int, QString>> rows;
        for (const auto& key : bloc->state().order.items.keys()) {
            if (auto* line = panel->saleLine(key)) rows.append({line->y(), key});
        }
        std::sort(rows.begin(), rows.end());
        QStringList keys;
        for (const auto& r : rows) keys << r.second;
        return keys;
    };
    bloc->add(sale::AddItemEvent{QStringLiteral("p2"), 0, 0, false, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().order.items.contains(QStringLiteral("p2")); }));
    addLine(QStringLiteral("p4"), 2);
    // Lets the layout place the rows, because the comparison below reads their positions.
    pumpEvents(50ms);
    EXPECT_EQ(shownOrder(), bloc->state().order.items.keys());
    EXPECT_EQ(bloc->state().order.items.size(), 3);
}

}  // namespace
}  // namespace tovix::new_sale::test
