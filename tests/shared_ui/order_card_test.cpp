// The order card and the order line row: the figures worked out from the entities, and the
// two painted in a list, driven with real mouse events.

#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/widgets/orders/order_card_logic.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <cmath>
#include <limits>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using S = OutboundEntityStatus;

// Figures the tests below rely on: 3 + 1 + 2 gives a quantity of 6, and 500 in less 3000 out gives
// a loyalty movement of -2500. It has no order lines, so quantities come from these totals, and
// its discount flag turns the amount red.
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

// Four pieces for 40000 make 10000 a piece, below the list price of 12000, so the full price of
// the line is 48000. Tests change single fields of this copy and lean on the product and its unit
// being set.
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
    // The sign is put in front with a space and the money is formatted from the absolute value, so
    // -2500 doesn't get a second minus.
    EXPECT_EQ(loyaltyMovementText(-2500, "UZS"), "- " + formatMoneyWithCurrency(2500, "UZS"));
    EXPECT_EQ(loyaltyMovementText(700, "UZS"), "+ " + formatMoneyWithCurrency(700, "UZS"));

    // A return sells nothing: its quantity is the pieces that came back, from its lines when a
    // server copy carries no total of them.
    OrderEntity back;
    back.orderType = QStringLiteral("RETURN");
    back.orderDetail = OrderDetailEntity{};
    OrderItemEntity piece = line();
    // Nothing sold and two returned must give -2. The returned figure beside it stays 0, so the
    // same pieces aren't reported twice.
    piece.measurementValue = 0;
    piece.returnedMeasurementValue = 2;
    back.orderDetail->orderItems = QList<OrderItemEntity>{piece};
    const auto returned = orderCardFigures(back);
    EXPECT_EQ(returned.totalQuantity, -2);
    EXPECT_EQ(returned.returnedQuantity, 0);

    // With no detail at all the figures fall back to zeros and empty text instead of reading an
    // unset optional.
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
    // Starts from line(), whose product and unit are set, so both can be changed in place. A null
    // unit removes the measurement unit altogether, which is different from a unit with an empty
    // name.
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
    // The unit and the text are checked apart because they part ways for mixed goods: 2 шт and
    // 1.25 кг keep their own units in the text, while the single unit of the order falls back to
    // the generic pieces.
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
    // An order without a park status gets the same colour as a completed one.
    EXPECT_EQ(parkStatusColor(QString("expired")), QColor(0xF2, 0xC9, 0x4C));
    EXPECT_EQ(parkStatusColor(QString("active")), QColor(0x1F, 0x78, 0xFF));
    EXPECT_EQ(parkStatusColor(QString("completed")), QColor(0x6F, 0xCF, 0x97));
    EXPECT_EQ(parkStatusColor(std::nullopt), QColor(0x6F, 0xCF, 0x97));
    // A conflict is captioned like a failure, while work that is still sending, blocked or not
    // queued shares one caption. The last of these is the key alone: a card whose order isn't
    // queued shows no caption, as the card test below checks.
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

// Halves move away from zero on both sides, so 12.5 gives 13 and -2.5 gives -3. An absent, NaN or
// infinite percent gives 0; converting the last two straight to int would be undefined. The -999
// just labels the absent case in a failure message.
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
    // A sold row takes the total per sold unit times the quantity: 40000 / 4 * 3 = 30000. A
    // returned row shows the amount of one unit and leaves the quantity out, so -2 pieces at 20000
    // give -20000, not -40000. The sale price takes the sign of the total, a sale price of 0
    // counts as absent, and the total is then divided by the sold quantity, or by the returned one
    // when nothing was sold: -40000 / 2 = -20000.
    const Case cases[] = {
        {"sold row: unit amount times quantity", {}, 40000, 4, {}, false, 3, 30000},
        {"returned row with a sale price and negative total", 20000, -40000, 0, 2, true, -2, -20000},
        {"returned row with a sale price and positive total", 20000, 40000, 4, 2, true, -2, 20000},
        {"returned row without a sale price: total per returned unit", 0, -40000, 0, 2, true, -2, -20000},
        {"one of two sold pieces returned: the sold unit price", {}, 102000, 2, 1, true, -1, 51000},
        {"two of two sold pieces returned", {}, 102000, 2, 2, true, -2, 51000},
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
    // The same item gathers flags from step to step, so each expectation shows which flag wins
    // over those set before it. The second argument is the discount percent.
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
    // Code a has no info record and c has one with an empty return order, so both count as still
    // sold; b names the order that took it back. On a sale the sign of the quantity picks the
    // group, 3 for sold and -1 for returned, while a return order lists its codes without sorting
    // them.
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

// A list of order cards as the pages show them: one view, the kit's card painting its rows.
class OrderCardTest : public test::KitTest {
protected:
    void TearDown() override {
        // The source is set through a static call and would otherwise outlast the test that
        // installed it, so the next test would read this one's statuses.
        EntityStatusSources::setSource({});
        KitTest::TearDown();
    }
    QListView* cards(const QList<OrderCard>& shown) {
        // The window owns the model and the view, and the view owns the delegate, so the fixture's
        // pointers don't own anything. They are null until this runs, and a second call would
        // point them at the new list.
        model = new QStandardItemModel(window.get());
        for (const auto& c : shown) {
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(c), OrderItemWidget::CardRole);
            item->setEditable(false);
            model->appendRow(item);
        }
        auto* view = new QListView(window.get());
        view->setModel(model);
        delegate = new OrderItemWidget(view);
        view->setItemDelegate(delegate);
        // Without tracking, the viewport gets move events only while a button is down, and the
        // hover checks would see no change.
        view->setMouseTracking(true);
        view->setGeometry(20, 20, 900, 800);
        return view;
    }
    // The grab paints the viewport anew, so the colour is the current one. Its image is in device
    // pixels, hence the scaling of the logical point by the pixel ratio.
    QColor pixel(QListView* view, QPoint at) { return view->viewport()->grab().toImage().pixelColor(at * view->devicePixelRatioF()); }
    QStandardItemModel* model = nullptr;
    OrderItemWidget* delegate = nullptr;
};

// A source with one fixed answer. Its subscription is empty and the callback is dropped, so a
// change to the snapshot after the cards are built isn't announced; tests fill it first.
struct OneSnapshotReader : EntityStatusSource {
    EntityStatusSnapshot snapshot;
    std::optional<EntityStatusSnapshot> current() const override { return snapshot; }
    Subscription subscribe(std::function<void(const EntityStatusSnapshot&)>) override { return {}; }
};

TEST_F(OrderCardTest, CardShowsFiguresAndTheStatusStripOnlyForQueuedWork) {
    auto reader = std::make_shared<OneSnapshotReader>();
    // Just o-1 is in the snapshot. The second card's o-2 is unknown to it and stands for an order
    // with no queued work.
    reader->snapshot.set(OutboundEntityKind::order, "o-1", S::failed);
    EntityStatusSources::setSource([reader] { return reader; });
    QListView* view = cards({{order(), true, "Sale", "Aziz", "2026-03-01 10:15:00", {}}, {order("o-2"), false, "Sale", {}, {}, {}}});
    showWindow();

    // The faces are copied out, so the checks below compare against the state before any mouse
    // movement.
    const auto card = *delegate->faceAt(model->index(0, 0));
    const auto plain = *delegate->faceAt(model->index(1, 0));
    EXPECT_EQ(card.status, S::failed);
    EXPECT_TRUE(card.hasStrip());
    EXPECT_EQ(card.caption, "Synchronized with an error");
    EXPECT_EQ(plain.status, S::notQueued);
    EXPECT_FALSE(plain.hasStrip());
    EXPECT_TRUE(plain.caption.isEmpty());
    EXPECT_TRUE(card.parkDot.has_value());
    EXPECT_FALSE(plain.parkDot.has_value());
    // The quantity is the bare number; its unit and the returned part are separate texts of the
    // face, since the card paints them apart.
    EXPECT_EQ(card.quantity, "6");
    EXPECT_EQ(card.returned, " ( -1.5 )");
    EXPECT_EQ(card.amount, formatMoneyWithCurrency(125000, "UZS"));
    EXPECT_EQ(card.amountColor, QColor(0xEB, 0x57, 0x57));  // a discount shows red
    EXPECT_EQ(card.loyalty, "- " + formatMoneyWithCurrency(2500, "UZS"));
    EXPECT_EQ(card.title, "Sale #1042");
    EXPECT_EQ(card.date, "01.03.2026 | 10:15:00");
    EXPECT_EQ(card.shop, "Chilonzor");

    // The strip adds its 40 under the body, in the grey of the card's outline; a card without
    // queued work is all white inside its outline.
    const QRect first = view->visualRect(model->index(0, 0));
    // The row heights are built from the faces, so they hold for whatever body height the font
    // gives. The gap between cards is part of each row, half above and half below, which is why
    // the sample points start from half a gap.
    const QRect second = view->visualRect(model->index(1, 0));
    EXPECT_EQ(first.height(), card.bodyHeight() + OrderCardFace::kStripHeight + OrderItemWidget::kRowGap);
    EXPECT_EQ(second.height(), plain.bodyHeight() + OrderItemWidget::kRowGap);
    // Half a gap, the body and half the strip lead to the middle of the strip. In the second row
    // the sample lies 6 above the card's lower edge, where a strip would show if one were painted.
    const int stripY = first.top() + OrderItemWidget::kRowGap / 2 + card.bodyHeight() + OrderCardFace::kStripHeight / 2;
    EXPECT_EQ(pixel(view, QPoint(first.center().x(), stripY)), QColor(0xEA, 0xEA, 0xEA));
    EXPECT_EQ(pixel(view, QPoint(second.center().x(), second.bottom() - OrderItemWidget::kRowGap / 2 - 6)), QColor(Qt::white));
    // The corners are rounded: the very corner shows the list behind the card.
    EXPECT_NE(pixel(view, QPoint(second.left() + 1, second.top() + OrderItemWidget::kRowGap / 2 + 1)), QColor(0xEA, 0xEA, 0xEA));

    // The arrow badge turns blue under the pointer; a click on the card is the list's click.
    const QPoint badge(second.right() - 16 - 16, second.top() + OrderItemWidget::kRowGap / 2 + plain.bodyHeight() / 2);
    EXPECT_EQ(pixel(view, badge + QPoint(0, -10)), QColor(0xBD, 0xBD, 0xBD));
    // The pointer goes to the middle of the row and not to the badge, so this shows that the whole
    // card drives the badge's colour. The wait lets the hover reach the view and the row repaint.
    QTest::mouseMove(view->viewport(), second.center());
    ASSERT_TRUE(test::waitUntil([&] { return pixel(view, badge + QPoint(0, -10)) == QColor(0x1F, 0x78, 0xFF); }));
    QSignalSpy taps(view, &QListView::clicked);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.first().first().value<QModelIndex>().row(), 1);
    // This point is right of and below the view, which ends at 920 by 820 in the window, so the
    // pointer leaves the list and the hover must be dropped.
    QTest::mouseMove(window.get(), QPoint(1300, 880));
    ASSERT_TRUE(test::waitUntil([&] { return pixel(view, badge + QPoint(0, -10)) == QColor(0xBD, 0xBD, 0xBD); }));
}

// A device that keeps the texts painted on it, as the painter hands them over (cut or whole).
class TextRecorder : public QPaintDevice {
public:
    // Texts pile up in paint order over the life of the device and aren't cleared between paints,
    // so each painting that is to be checked on its own needs a new recorder.
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // The painter asks these before it lays out text. The device is wider than the widest card
    // painted on it, 900, so its own size doesn't limit a card, and the fixed 96 dpi keeps text
    // sizes independent of the screen.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 2000;
        case PdmHeight: return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same scale to get a fractional pixel ratio, so returning
        // the scale itself gives a ratio of exactly 1.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps the painter from preparing fallbacks for things the engine
        // can't do. Shapes, pixmaps and images are then thrown away and text alone is kept.
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        // The painter becomes active only if this returns true; with false nothing would be drawn
        // and the list of texts would stay empty.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { owner_->texts << item.text(); }
        Type type() const override { return User; }

    private:
        TextRecorder* owner_;
    };
    // Mutable because paintEngine() is const but has to hand out a non-const engine. The engine
    // just stores the pointer to its owner here, so passing it during construction is fine.
    mutable Engine engine_{this};
};

// A weighed sale's quantity is drawn whole in its pill, whatever its digits and however narrow
// the card: the cards of the history and of the return search, at both window sizes.
TEST_F(OrderCardTest, AWeighedQuantityIsNeverCutInItsPill) {
    // The list is empty on purpose: it supplies the delegate and the font, while the faces below
    // are filled in by hand and painted directly, without a model or a visible window.
    QListView* view = cards({});
    for (const char* quantity : {"1.25", "1.255", "0.375", "12.875", "1 234.567"}) {
        for (const int width : {340, 420, 560, 720, 900}) {
            OrderCardFace face;
            face.quantity = QString::fromLatin1(quantity);
            face.unit = QStringLiteral("кг");
            // At one width the returned part joins the quantity and competes with it for room in
            // the pill.
            face.returned = width == 420 ? QStringLiteral(" ( -0.25 )") : QString();
            face.title = QStringLiteral("Sale #1000000042");
            face.date = QStringLiteral("03.01.2027 | 12:45:10");
            face.amount = formatMoneyWithCurrency(1234567, "UZS");
            face.shop = QStringLiteral("Chilonzor");
            // A new device for each combination, so a text recorded on a wide card can't satisfy
            // the check for a narrow one.
            TextRecorder device;
            QPainter painter(&device);
            delegate->paintCard(&painter, QRect(0, 0, width, face.height()), face, view->font(), false, false);
            painter.end();
            // The list is searched for an entry equal to the whole quantity. A text shortened with
            // an ellipsis would be a different string and fail, and the message then shows what
            // was painted instead.
            EXPECT_TRUE(device.texts.contains(face.quantity)) << quantity << " at " << width << ": " << device.texts.join(QStringLiteral(" | ")).toStdString();
            // The unit is painted as a text of its own, with the space in front of it.
            EXPECT_TRUE(device.texts.contains(QStringLiteral(" кг"))) << quantity << " at " << width;
        }
    }
}

// Each snapshot the queue publishes moves the card: the strip comes with queued work, changes its
// words as it is sent, and the rows are laid out again for it.
TEST_F(OrderCardTest, CardFollowsEachPublishedSnapshot) {
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSources::setSource([feed] { return feed; });
    OrderEntity offline = order("o-7");
    offline.createdOffline = true;
    offline.serverConfirmedAtMs = 1700000000000;  // its own record says the server has it
    QListView* view = cards({{offline, false, "Sale", {}, {}, {}}, {order("o-8"), false, "Sale", {}, {}, {}}});
    showWindow();
    // Asks the delegate again on each call, so the checks after a publish see the new state and
    // not an earlier copy.
    const auto face = [&](int row) { return *delegate->faceAt(model->index(row, 0)); };
    EXPECT_EQ(face(0).status, S::synced);  // nothing published yet: the record's status
    EXPECT_EQ(face(0).caption, "Synchronized");
    // Row 1 isn't queued yet, so this is the height without a strip, against which the later
    // growth and shrinking are measured.
    const int plainHeight = view->visualRect(model->index(1, 0)).height();

    EntityStatusSnapshot sending(QDateTime::currentDateTimeUtc());
    sending.set(OutboundEntityKind::order, "o-7", S::sending);
    sending.set(OutboundEntityKind::order, "o-8", S::blocked);
    feed->publish(sending);
    // The faces are compared straight after publishing, because the status is read at once. The
    // row heights are waited for, since the view lays its rows out later.
    EXPECT_EQ(face(0).status, S::sending);
    EXPECT_EQ(face(0).caption, "Not synchronized");
    EXPECT_EQ(face(1).caption, "Not synchronized");
    ASSERT_TRUE(test::waitUntil([&] { return view->visualRect(model->index(1, 0)).height() == plainHeight + OrderCardFace::kStripHeight; }))
        << "the row grows by the strip it now has";

    EntityStatusSnapshot other(QDateTime::currentDateTimeUtc());
    // A snapshot replaces the one before it, so both orders are gone from the queue now. An id
    // counts only together with its kind: the failed product o-7 must not mark order o-7, which
    // goes back to the status of its own record, while o-8 has none to fall back on.
    other.set(OutboundEntityKind::product, "o-7", S::failed);  // another kind with the same id
    feed->publish(other);
    EXPECT_EQ(face(0).status, S::synced);
    EXPECT_EQ(face(1).status, S::notQueued);
    ASSERT_TRUE(test::waitUntil([&] { return view->visualRect(model->index(1, 0)).height() == plainHeight; })) << "and loses it again";
}

// An order without details, a placeholder's empty order, and the few things a card shows only
// when they are there: a customer's chip keeps its height on the right, a movement shows its pill.
TEST_F(OrderCardTest, CardOfAnOrderWithoutDetailsAndWhatComesAndGoes) {
    OrderEntity bare;
    bare.id = "o-9";
    bare.orderNumber = "7";
    // The face is built straight from the card, the status and the currency, so no view or source
    // is needed. An absent detail gives a zero amount in blue, the colour without a discount.
    const auto f = orderCardFace({bare, false, "Sale", {}, {}, {}}, S::notQueued, "UZS");
    EXPECT_EQ(f.quantity, "0");
    EXPECT_EQ(f.unit, tovix::tr(QStringLiteral("SHARED_UNITS_SHORT")));
    EXPECT_TRUE(f.returned.isEmpty());
    EXPECT_EQ(f.amount, formatMoneyWithCurrency(0, "UZS"));
    EXPECT_EQ(f.amountColor, QColor(0x49, 0x93, 0xDD));
    EXPECT_EQ(f.shop, "");
    EXPECT_TRUE(f.loyalty.isEmpty());
    EXPECT_FALSE(f.keepsChipHeight);

    // An empty order number still leaves the # in the title.
    const auto placeholder = orderCardFace({OrderEntity{}, false, "title", {}, {}, {}}, S::notQueued, "UZS");
    EXPECT_EQ(placeholder.title, "title #");
    EXPECT_FALSE(placeholder.hasStrip());

    OrderEntity still = order();
    // With equal income and outcome of 0 there is no movement and no pill, so the height
    // comparisons below depend on the customer and the note alone.
    still.orderDetail->loyaltyBalanceIncome = 0;
    still.orderDetail->loyaltyBalanceOutcome = 0;
    const auto withChip = orderCardFace({still, false, "Sale", "Aziz", {}, {}}, S::notQueued, "UZS");
    EXPECT_TRUE(withChip.keepsChipHeight);
    // The customer's first name alone keeps the room on the right.
    EXPECT_EQ(orderCardFace({still, false, "Sale", {}, {}, {}}, S::notQueued, "UZS").bodyHeight(), withChip.bodyHeight());
    OrderEntity anonymous = still;
    // Clearing the customer, and not just the chip text, is what frees the line: the case above
    // has no chip text and is still as tall as the card with one.
    anonymous.orderDetail->customer.reset();
    const auto noChip = orderCardFace({anonymous, false, "Sale", {}, {}, {}}, S::notQueued, "UZS");
    EXPECT_FALSE(noChip.keepsChipHeight);
    EXPECT_LT(noChip.bodyHeight(), withChip.bodyHeight()) << "the chip's line makes the card taller";
    const auto withNote = orderCardFace({anonymous, false, "Sale", {}, {}, "No fiscal data"}, S::notQueued, "UZS");
    EXPECT_GT(withNote.bodyHeight(), noChip.bodyHeight());

    // Goods of two units are counted apart, without a unit after them.
    OrderEntity mixed = order();
    OrderItemEntity kilos = line();
    kilos.product->measurementUnit->shortName = "kg";
    kilos.product->measurementUnit->precision = "0.001";
    kilos.measurementValue = 1.25;
    mixed.orderDetail->orderItems = QList<OrderItemEntity>{line(), kilos};
    const auto two = orderCardFace({mixed, false, "Sale", {}, {}, {}}, S::notQueued, "UZS");
    EXPECT_EQ(two.quantity, "4 pcs + 1.25 kg");
    EXPECT_TRUE(two.unit.isEmpty());
}

// A line row list as the order pages show it: the kit's row painted on each line.
class LineRowTest : public test::KitTest {
protected:
    // Ownership is as in the card fixture: window, then view, then delegate. The view starts 300
    // down the window, which leaves room above the first row for the tooltip, and selection is off
    // so that no highlight mixes with the row colours.
    QListView* rows(QList<OrderLineRow> lines, const QString& orderType = "SALE") {
        model = new OrderLineRowsModel(window.get());
        model->setRows(std::move(lines), "UZS", orderType);
        auto* view = new QListView(window.get());
        view->setModel(model);
        delegate = new ProductItem(view);
        view->setItemDelegate(delegate);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setGeometry(20, 300, 800, 400);
        return view;
    }
    OrderLineRowsModel* model = nullptr;
    ProductItem* delegate = nullptr;
};

TEST_F(LineRowTest, DiscountCornersAndTheMarkingCodesTooltipAboveTheirMark) {
    OrderItemEntity item = line();
    item.discountPercent = 12.5;
    item.markingCodes = QList<QString>{"0104600439931256", "0104600439931257"};
    OrderItemEntity plainItem = line();
    // A percent of 0.4 rounds to 0, so this row must show neither a discount nor a full price. The
    // first row's 12.5 rounds to 13, and its full price is 12000 * 4 = 48000.
    plainItem.discountPercent = 0.4;
    QListView* view = rows({{item, 4}, {plainItem, 4, false, true, false, false}});
    showWindow();

    const QModelIndex marked = model->index(0, 0);
    const QModelIndex plain = model->index(1, 0);
    EXPECT_EQ(marked.data(OrderLineRowsModel::DiscountRole).toString(), "Discount 13%");
    EXPECT_EQ(marked.data(OrderLineRowsModel::FullPriceRole).toString(), formatMoneyWithCurrency(48000, "UZS"));
    EXPECT_TRUE(plain.data(OrderLineRowsModel::DiscountRole).toString().isEmpty());
    EXPECT_TRUE(plain.data(OrderLineRowsModel::FullPriceRole).toString().isEmpty());
    EXPECT_FALSE(plain.flags() & Qt::ItemIsEnabled) << "a checkbox that may not be ticked";
    EXPECT_TRUE(delegate->markingCodesRect(plain).isEmpty()) << "no codes, no QR mark";

    // The row's card has corners of 16: 4 in from its corner the list shows through, 16 in the card's fill.
    const QImage shown = view->viewport()->grab().toImage();
    const QRect row = view->visualRect(plain);
    const qreal dpr = view->devicePixelRatioF();
    // The card fills the row except for 4 at the top and bottom; the sample points count from the
    // card's own corner.
    const QRect card = row.adjusted(0, 4, 0, -4);
    const auto at = [&](int x, int y) { return shown.pixelColor(QPoint(card.left() + x, card.top() + y) * dpr); };
    EXPECT_EQ(at(1, 1), QColor(Qt::white)) << "the list shows through the corner";
    EXPECT_EQ(at(20, 6), QColor(0xF9, 0xF9, 0xF9));
    // The pixel centre (7.5, 1.5) lies about 16.8 from a corner centre at (16, 16), outside a
    // radius of 16, but about 11.4 from one at (12, 12), inside a radius of 12. The pixel at (13,
    // 1) is about 14.7 from (16, 16) and so is filled.
    EXPECT_EQ(at(7, 1), QColor(Qt::white)) << "a corner of 12 would have filled this";
    EXPECT_EQ(at(13, 1).name(), QColor(0xF9, 0xF9, 0xF9).name());

    // Resting on the QR mark shows the kit's tooltip above it, and the mark turns blue; a click
    // opens the codes.
    const QRect qr = delegate->markingCodesRect(marked);
    ASSERT_FALSE(qr.isEmpty());
    // Counts exact matches in a new grab on each call. Blended edge pixels don't match, so the
    // test asks for none or some and not for a fixed number.
    const auto bluePixels = [&] {
        const QImage now = view->viewport()->grab().toImage();
        int n = 0;
        for (int x = qr.left(); x <= qr.right(); ++x) {
            for (int y = qr.top(); y <= qr.bottom(); ++y) n += now.pixelColor(QPoint(x, y) * dpr) == QColor(0x1F, 0x78, 0xFF);
        }
        return n;
    };
    EXPECT_EQ(bluePixels(), 0) << "grey while the pointer is elsewhere";
    QTest::mouseMove(view->viewport(), qr.center());
    // The tooltip comes up some time after the pointer rests, so its pointer is polled and read
    // only once it is set.
    ASSERT_TRUE(test::waitUntil([&] { return delegate->markingCodesBubble() != nullptr; }));
    EXPECT_GT(bluePixels(), 0) << "blue under the pointer";
    TooltipBubble* bubble = delegate->markingCodesBubble();
    EXPECT_EQ(bubble->message(), "Marking codes");
    EXPECT_FALSE(bubble->preferBelow());
    // The bubble's geometry is compared in window coordinates, while the mark's rectangle is in
    // those of the viewport, so the mark has to be mapped first. The 2 of tolerance leaves room
    // for rounding when the bubble is centred.
    const QPoint markTop = view->viewport()->mapTo(window.get(), qr.topLeft());
    EXPECT_LE(bubble->geometry().bottom(), markTop.y()) << "the bubble stands above the mark";
    EXPECT_NEAR(bubble->geometry().center().x(), view->viewport()->mapTo(window.get(), qr.center()).x(), 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, qr.center());
    MarkingCodesDialog* dialog = nullptr;
    // The dialog is created in answer to the click, so the search is repeated and the condition
    // stores what it finds for the checks after it.
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = window->findChild<MarkingCodesDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->shownCodes(), (QStringList{"0104600439931256", "0104600439931257"}));
    // Over the dimmed window as every modal, and a tap beside closes it.
    QPointer<ModalRoute> route(ModalRoute::of(dialog));
    ASSERT_TRUE(route) << "a window of its own";
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(test::waitUntil([&] { return route.isNull() || !route->isVisible(); }));
    // Off the mark the bubble goes.
    QTest::mouseMove(view->viewport(), view->visualRect(plain).center());
    EXPECT_TRUE(test::waitUntil([&] { return delegate->markingCodesBubble() == nullptr; }));
}

TEST_F(LineRowTest, ReturnedRowShowsTheMarkAndTheSalePrice) {
    // Nothing sold, two returned and a total of -40000: the price shown is the sale price of one
    // piece with the sign of the total, -20000, and the quantity is -2. The third field of the row
    // marks it as returned.
    OrderItemEntity item = line();
    item.measurementValue = 0;
    item.returnedMeasurementValue = 2;
    item.totalPrice = -40000;
    item.salePrice = 20000;
    rows({{item, -2, true}});
    showWindow();
    const QModelIndex row = model->index(0, 0);
    EXPECT_EQ(row.data(OrderLineRowsModel::PriceRole).toString(), formatMoneyWithCurrency(-20000, "UZS"));
    EXPECT_TRUE(row.data(OrderLineRowsModel::ReturnedRole).toBool());
    EXPECT_EQ(row.data(OrderLineRowsModel::QuantityRole).toString(), "-2 pcs");
    // An invalid value for this role is how a Qt model tells the view that an item has no
    // checkbox; an unchecked state would still be a valid value.
    EXPECT_FALSE(row.data(Qt::CheckStateRole).isValid()) << "no checkbox";
}

}  // namespace
}  // namespace tovix
