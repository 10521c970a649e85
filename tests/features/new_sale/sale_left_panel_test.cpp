/*
 * Drives a SaleLeftPanel with clicks, key presses and bloc events, then checks the result in the
 * bloc's state, in the stored quantities and in the widgets. A test prepares orders, sellers and
 * service callbacks, calls build() to put the panel in the window, and then acts on it. Events
 * take effect later, so a test waits with waitUntil for one step's outcome before the next step
 * relies on it. The marking scan and the return picker are replaced by callbacks that answer at
 * once, which lets a test decide the answer and inspect what the panel asked for.
 */
#include "sale_panels_fixture.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "features/new_sale/presentation/widgets/discount_sheet.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"
#include "core/shared_ui/styles/app_palettes.h"

#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace tovix::new_sale::test {
namespace {

using namespace std::chrono_literals;

class SaleLeftPanelStore : public SalePanelsTest {
protected:
    // Null until build() runs. Adding it to the window's layout hands it to the Qt parent, so the
    // tests never delete it.
    SaleLeftPanel* panel = nullptr;
    QList<std::pair<QStringList, bool>> scans;  // (codes shown, edit mode)
    // Read at the moment of each scan, so a test changes it between two scans to give the second a
    // different answer.
    QStringList scanAnswer;
    QList<QStringList> takenCodes;  // the other lines' codes each scan was given

    // The scan callback is installed before the panel is constructed from the services. A test
    // that replaces further callbacks does so before calling this, as the return test does.
    void build() {
        services.scanMarkingCodes = [this](QWidget*, QStringList codes, sale::SaleProductEntity, bool edit,
                                           QStringList taken) -> QCoro::Task<std::optional<QStringList>> {
            scans.append({codes, edit});
            takenCodes.append(taken);
            // Wrapping the list makes even an empty scanAnswer a given answer; only nullopt would
            // stand for no answer.
            std::optional<QStringList> answer = scanAnswer;
            co_return answer;
        };
        panel = new SaleLeftPanel(*bloc, services);
        windowLayout->addWidget(panel);
        show();
    }
    // Stores the product and returns the matching entity that addProduct() takes. Both sides get
    // the same id, stock, type and marked flag, so the panel and the stock check judge the same
    // goods. The barcode is "77" plus the id: product "mz" is found by scanning "77mz".
    sale::SaleProductEntity catalogueProduct(const QString& id, double stock, std::optional<QString> type = {}, bool marked = false) {
        auto p = stocked(id, 5000, stock, type);
        p.product.name = QStringLiteral("Item ") + id;
        p.product.isMarked = marked;
        p.product.barcode = QStringLiteral("77") + id;
        putProduct(p);
        sale::SaleProductEntity e;
        e.id = id;
        e.name = p.product.name;
        e.totalActiveMeasurementValue = stock;
        e.productTypeId = type;
        e.isMarked = marked;
        return e;
    }
    // A user of the shop, stored, as the seller chips and dialogs take one.
    UserEntity shopSeller(const QString& id, const QString& first) {
        // The stored user and the returned entity must share the id, because the tests later
        // compare sellers and find their tiles by it.
        putUser(id, first, QStringLiteral("Lee"), kShop);
        UserEntity u;
        u.id = id;
        u.firstName = first;
        u.lastName = QStringLiteral("Lee");
        return u;
    }
    // Moves the focus out of any input first: a key typed in a field becomes text there and does
    // not act as a hotkey.
    void pressOnPage(int key) {
        SaleScreenFocus::instance().requestMainFocus();
        QTest::keyClick(window.get(), Qt::Key(key));
    }
};

TEST_F(SaleLeftPanelStore, AddingAPickedProductFollowsItsStock) {
    build();
    struct Case {
        const char* what;
        double stock;
        std::optional<QString> type;
        // Quantity put in the cart before the pick; 0 means the product has no line yet.
        double inCart;
        double expected;  // in the store afterwards
        bool refused;
    };
    // A pick adds one as long as stock allows: 1 in the cart of 5 becomes 2. With 1 in the cart of
    // 1 the quantity stays 1 and the action still ends in success, unlike a product with no stock,
    // which ends in failure. Uncounted goods go from 2 to 3 although their stock is 0.
    const QList<Case> cases = {
        {"enough stock adds one", 5, {}, 1, 2, false},
        {"the last unit stays the last unit", 1, {}, 1, 1, false},
        {"no stock is refused by the stock check, the line stays", 0, {}, 0, 0, true},
        {"negative stock is refused too", -3, {}, 0, 0, true},
        {"uncounted goods have no limit", 0, kUncountedProductType, 2, 3, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // All cases share one bloc and one order, so each gets its own product, s0 to s4, and
        // never meets the line of an earlier case.
        const QString id = QStringLiteral("s%1").arg(n++);
        auto product = catalogueProduct(id, c.stock, c.type);
        if (c.inCart > 0) {
            bloc->add(sale::AddItemEvent{id, c.inCart, std::numeric_limits<double>::infinity(), false, {}, {}, true, {}});
            // The add's own outcome first: one arriving after the reset below would pass for the pick's.
            ASSERT_TRUE(waitUntil([&] {
                return storedQuantity(id) == c.inCart && bloc->state().orderActionStatus == SubmissionStatus::success;
            })) << c.what;
        }
        // The previous case's outcome is still in the state here, also when this case put nothing
        // in the cart. The fourth case follows a failure: without the reset its wait would end at
        // once on that old failure and prove nothing about its own pick.
        bloc->add(sale::ChangeStatusEvent{.orderActionStatus = SubmissionStatus::initial});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().orderActionStatus == SubmissionStatus::initial; }));
        panel->addProduct(product);
        // Accepts either outcome, so a wrong one is reported by the precise checks below and not
        // as a timeout.
        ASSERT_TRUE(waitUntil([&] {
            const auto s = bloc->state().orderActionStatus;
            return s == SubmissionStatus::success || s == SubmissionStatus::failure;
        })) << c.what;
        // A refused product never got a line, and its stored quantity is expected to read as 0.
        EXPECT_DOUBLE_EQ(storedQuantity(id), c.expected) << c.what;
        EXPECT_EQ(bloc->state().orderActionStatus == SubmissionStatus::failure, c.refused) << c.what;
        if (c.refused) {
            EXPECT_TRUE(bloc->state().errorMessage.contains(QStringLiteral("PRODUCT_QUANTITY_EXCEEDS_STOCK")) ||
                        !bloc->state().errorMessage.isEmpty())
                << c.what << ": " << bloc->state().errorMessage.toStdString();
        }
    }
}

// The three parts share one panel and one running count of scans, 1, 2 and 3, so their order
// matters and a new scan in between shifts the later checks.
TEST_F(SaleLeftPanelStore, MarkedGoodsAreCountedByTheirScannedCodes) {
    bloc->add(sale::SetEposEnabledEvent{true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().eposEnabled; }));
    build();
    auto marked = catalogueProduct(QStringLiteral("mk"), 0, {}, true);
    scanAnswer = {QStringLiteral("010460043993125621JgXJ5.T"), QStringLiteral("010460043993125621JgXJ5.U"),
                  QStringLiteral("010460043993125621JgXJ5.V")};
    // The product has stock 0 and is about to be sold three times, which the stock check would
    // refuse. Both the stored setting and the bloc's own flag are switched.
    setSetting(QStringLiteral("allowNegativeBalance"), QStringLiteral("true"));
    bloc->add(sale::SetAllowNegativeBalanceEvent{true});
    panel->addProduct(marked);
    // One pick gives a quantity of 3 because three codes were answered; an unmarked product would
    // have got 1.
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("mk")) == 3; }));
    ASSERT_EQ(scans.size(), 1);
    EXPECT_FALSE(scans.first().second) << "scan mode, not edit";
    const auto* line = bloc->state().order.items.find(QStringLiteral("mk"));
    ASSERT_TRUE(line && line->markingCodes);
    EXPECT_EQ(*line->markingCodes, scanAnswer);

    // A tap on the marking-driven field edits the codes; the quantity follows their number.
    ASSERT_TRUE(waitUntil([&] { return panel->saleLine(QStringLiteral("mk")) != nullptr; }));
    auto* field = panel->saleLine(QStringLiteral("mk"))->quantityField();
    // The click below goes to the middle of the field, so the field must be shown and have a width
    // first.
    ASSERT_TRUE(waitUntil([&] { return field->input()->isVisible() && field->input()->width() > 0; }));
    // The quantity is the number of codes, so a typed number could part the two; the field only
    // opens the scan.
    EXPECT_TRUE(field->input()->isReadOnly());
    // Leaves two codes as the answer to the next scan, so the edit must bring the quantity from 3
    // down to 2.
    scanAnswer.removeLast();
    QTest::mouseClick(field->input(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("mk")) == 2; }));
    ASSERT_EQ(scans.size(), 2);
    EXPECT_TRUE(scans.last().second) << "edit mode";
    // The callback was given the three codes already on the line, while its answer held two.
    EXPECT_EQ(scans.last().first.size(), 3) << "the edit starts from the line's codes";

    // A scan of a marked product asks for its codes without any tap.
    auto other = catalogueProduct(QStringLiteral("mz"), 5, {}, true);
    // One code, so the scanned product must arrive with a quantity of 1.
    scanAnswer = {QStringLiteral("0104600439931256")};
    bloc->add(sale::AddByBarcode{QStringLiteral("77mz")});
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("mz")) == 1; }));
    EXPECT_EQ(scans.size(), 3);
}

// The lines are in the order before the panel is built. Selection is an index into the order's
// item keys, with -1 for no selection.
TEST_F(SaleLeftPanelStore, ArrowKeysMoveTheSelectionAndDDeletesTheSelectedLine) {
    addLine(QStringLiteral("p1"), 1);
    addLine(QStringLiteral("p2"), 2);
    build();
    auto* search = panel->searchBar()->searchField()->input();
    QTest::keyClick(window.get(), Qt::Key_Slash);
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    // The first Down is used up by leaving the field. Only the following ones, sent to the window,
    // move the selection.
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(panel->selectedIndex(), -1) << "Down in the search field only hands the focus to the page";
    EXPECT_FALSE(search->hasFocus());

    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(panel->selectedIndex(), 0);
    // Two more presses from index 0: the first goes to 1, the second would go to 2, but with two
    // lines the index stops at 1.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(panel->selectedIndex(), 1) << "the last line stays selected";
    // The item's key is taken from the state by the selected index, so the test does not depend on
    // which product stands second.
    const QString second = bloc->state().order.items.keys().at(1);
    EXPECT_TRUE(panel->saleLine(second)->view().selected);

    // Remembered because the second line may hold either starting quantity; the check is therefore
    // relative, one more than before.
    const double before = quantityInState(second);
    QTest::keyClick(window.get(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(second) == before + 1; })) << "Right steps the selected line up";
    const QString first = bloc->state().order.items.keys().at(0);
    EXPECT_DOUBLE_EQ(storedQuantity(first), quantityInState(first)) << "the other line is untouched";
    pressOnPage(Qt::Key_D);
    // A deleted line reads as a stored quantity of 0.
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(second) == 0; }));
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_remove_from_cart")));

    // Two presses are enough from any index the deletion can leave: 1 to 0 to -1 is the longest
    // way.
    QTest::keyClick(window.get(), Qt::Key_Up);
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_EQ(panel->selectedIndex(), -1) << "Up on the first line clears the selection";

    pressOnPage(Qt::Key_Slash);
    EXPECT_TRUE(search->hasFocus()) << "the slash key hands the focus to the search";
    // The exact text "d" shows two things: the letter did not delete the line, and the slash that
    // moved the focus was not typed into the field.
    QTest::keyClick(search, Qt::Key_D);
    EXPECT_EQ(search->text(), QStringLiteral("d")) << "keys typed in a field are not hotkeys";
}

TEST_F(SaleLeftPanelStore, TheHeaderCountsUnitsAndItsDeleteClearsTheCartAfterConfirmation) {
    build();
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents, so
    // the check does not depend on the window being on screen.
    EXPECT_TRUE(panel->clearButton()->isHidden()) << "no delete without units";
    EXPECT_FALSE(panel->emptyCart()->isHidden());
    addLine(QStringLiteral("p1"), 2);
    addLine(QStringLiteral("p2"), 1.5);
    // The header sums quantities and does not count lines: 2 + 1.5 gives 3.5, where the number of
    // lines would be 2.
    ASSERT_TRUE(waitUntil([&] { return panel->countLabel()->text() == QStringLiteral("3.5"); }));
    EXPECT_FALSE(panel->clearButton()->isHidden());
    EXPECT_TRUE(panel->emptyCart()->isHidden());
    EXPECT_TRUE(panel->orderNumberLabel()->text().startsWith(QStringLiteral("#")));
    save(window.get(), QStringLiteral("left_panel_with_lines"));

    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    CommonAlertDialog* confirm = nullptr;
    // The dialog appears some time after the click, so it is looked for again until found, and the
    // pointer is kept for the click on its button.
    ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<CommonAlertDialog>()) != nullptr; }));
    // Recorded at the tap on delete, while the confirmation is still unanswered.
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_transaction_deleted")));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return storedQuantity(QStringLiteral("p1")) == 0 && storedQuantity(QStringLiteral("p2")) == 0; }));
    // The panel follows the store in its own time, so the empty cart is waited for separately.
    // Once it shows, the delete button must already be gone.
    ASSERT_TRUE(waitUntil([&] { return !panel->emptyCart()->isHidden(); }));
    EXPECT_TRUE(panel->clearButton()->isHidden());
}

// A line takes the seller chosen when it is added. Each choice is therefore waited for before the
// next addLine(); otherwise p1 could end up with the wrong seller.
TEST_F(SaleLeftPanelStore, TheSellerFilterHidesTheLinesOfOtherSellers) {
    const UserEntity dana = shopSeller(QStringLiteral("u2"), QStringLiteral("Dana"));
    const UserEntity ann = shopSeller(QStringLiteral("u3"), QStringLiteral("Ann"));
    bloc->add(sale::SelectSellerEvent{dana, 1});
    bloc->add(sale::SetSellerEvent{dana});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedSeller.id == dana.id; }));
    addLine(QStringLiteral("p1"), 1);
    bloc->add(sale::SelectSellerEvent{ann, 2});
    bloc->add(sale::SetSellerEvent{ann});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedSeller.id == ann.id; }));
    addLine(QStringLiteral("p2"), 1);
    build();
    ASSERT_TRUE(waitUntil([&] { return panel->saleLine(QStringLiteral("p2")) != nullptr; }));
    // Returns an empty string for a missing line or a line without a seller, so the checks below
    // fail with readable values and never dereference null.
    const auto sellerOf = [&](const QString& id) {
        const auto* l = bloc->state().order.items.find(id);
        return l && l->seller ? l->seller->id.value_or(QString()) : QString();
    };
    // Preconditions for the filter: if the lines did not carry these sellers, one being hidden
    // would say nothing.
    ASSERT_EQ(sellerOf(QStringLiteral("p1")), dana.id.value_or(QString()));
    ASSERT_EQ(sellerOf(QStringLiteral("p2")), ann.id.value_or(QString()));
    // The panel keeps a widget for a filtered line and only hides it, so saleLine() still finds
    // p1.
    EXPECT_TRUE(panel->saleLine(QStringLiteral("p1"))->isHidden()) << "Dana's line while Ann is chosen";
    EXPECT_FALSE(panel->saleLine(QStringLiteral("p2"))->isHidden());
    auto* all = panel->sellerChips()->findChild<QAbstractButton*>(QStringLiteral("seller_chip_all"));
    ASSERT_TRUE(all);
    QTest::mouseClick(all, Qt::LeftButton);
    // Choosing all sellers must bring p1 back without hiding p2.
    ASSERT_TRUE(waitUntil([&] { return !panel->saleLine(QStringLiteral("p1"))->isHidden(); }));
    EXPECT_FALSE(panel->saleLine(QStringLiteral("p2"))->isHidden());
    EXPECT_TRUE(analytics.contains(QStringLiteral("new_sale_assign_cashier")));
}

// Each seller of the sale is the kit's seller tile in that seller's colour, the chosen one
// selected; a tap on a tile chooses that seller, and its delete mark takes a seller without lines
// off the sale.
TEST_F(SaleLeftPanelStore, EachSellerIsATileInItsColourAndItsMarkDeletesIt) {
    const UserEntity dana = shopSeller(QStringLiteral("u2"), QStringLiteral("Dana"));
    const UserEntity ann = shopSeller(QStringLiteral("u3"), QStringLiteral("Ann"));
    // The number is the seller's colour index, compared below through AppColors::sellerColor().
    // Choosing Dana comes last, so she is the selected one although Ann was added after her.
    bloc->add(sale::SelectSellerEvent{dana, 1});
    bloc->add(sale::SelectSellerEvent{ann, 2});
    bloc->add(sale::SetSellerEvent{dana});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedSeller.id == dana.id && bloc->state().sellers.size() == 2; }));
    build();
    // Looks the tile up by object name on each use and keeps no pointer, since the set of tiles
    // changes with the sellers. It returns null once a seller is gone, and needs a user whose id
    // is set.
    const auto tile = [&](const UserEntity& u) { return panel->sellerChips()->findChild<SellerTile*>(QStringLiteral("seller_chip_") + *u.id); };
    ASSERT_TRUE(waitUntil([&] { return tile(dana) && tile(ann); }));
    EXPECT_TRUE(tile(dana)->isSelected());
    EXPECT_FALSE(tile(ann)->isSelected());
    // First name and the initial of the last name: Dana Lee becomes "Dana L.".
    EXPECT_EQ(tile(dana)->label(), QStringLiteral("Dana L."));
    // The point (30, 8) has to lie on the tile's plain fill; a layout that moves text or an icon
    // there breaks this check without any change of colour.
    EXPECT_EQ(tile(dana)->grab().toImage().pixelColor(30, 8), AppColors::sellerColor(1)) << "the chosen seller's chip is in the seller's colour";

    // Clicks near the left end at half height, which hits the tile itself and not its delete mark.
    QTest::mouseClick(tile(ann), Qt::LeftButton, {}, QPoint(30, tile(ann)->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedSeller.id == ann.id && tile(ann) && tile(ann)->isSelected(); }));
    EXPECT_EQ(tile(ann)->grab().toImage().pixelColor(30, 8), AppColors::sellerColor(2));
    EXPECT_FALSE(tile(dana)->isSelected());

    // Dana is neither chosen any more nor the seller of a line. The state drops her first, and the
    // tile disappears afterwards.
    QTest::mouseClick(static_cast<QAbstractButton*>(tile(dana)->deleteButton()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().sellers.size() == 1; }));
    EXPECT_EQ(bloc->state().sellers.first().seller.id, ann.id);
    ASSERT_TRUE(waitUntil([&] { return tile(dana) == nullptr; }));
}

// Refusals are counted by parkedRefusals, which keeps growing through the test, so the expected
// values 1 to 4 depend on the order of the attempts.
TEST_F(SaleLeftPanelStore, AParkedOrderRefusesChangesButMayBeCleared) {
    OrderEntity parked;
    parked.id = QStringLiteral("parked-1");
    parked.orderNumber = QStringLiteral("1000000009");
    parked.orderType = QStringLiteral("SALE");
    OrderDetailEntity detail;
    OrderItemEntity item;
    item.id = QStringLiteral("i1");
    item.productId = QStringLiteral("p1");
    item.name = QStringLiteral("Green tea");
    item.price = 12000;
    item.totalPrice = 24000;
    item.measurementValue = 2;
    ProductEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Green tea");
    item.product = product;
    detail.orderItems = QList<OrderItemEntity>{item};
    parked.orderDetail = detail;
    // The parked flag and the item are waited for together, because the panel is built from them
    // and its line is taken right after.
    bloc->add(sale::SetPostponeOrder{parked, std::nullopt, true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().isOrderPostpone && bloc->state().order.items.size() == 1; }));
    build();
    auto* line = panel->saleLine(QStringLiteral("p1"));
    ASSERT_TRUE(line);

    // The product has stock 5, so the refusal can only come from the order being parked and not
    // from the stock check.
    panel->addProduct(catalogueProduct(QStringLiteral("p7"), 5));
    EXPECT_TRUE(waitUntil([&] { return parkedRefusals == 1; })) << "adding";
    QTest::mouseClick(line->quantityField()->input(), Qt::LeftButton);
    // Checked straight after the click: this refusal and the one for deleting come within the
    // click, whereas adding and the price are waited for.
    EXPECT_EQ(parkedRefusals, 2) << "a tap on the quantity";
    QTest::mouseClick(line->priceButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return parkedRefusals == 3; })) << "the price";
    EXPECT_FALSE(topLevel<ProductDiscountPage>());
    QTest::mouseClick(line->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(parkedRefusals, 4) << "deleting a line";
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
    // change that slipped through time to reach the state before the count is checked.
    pumpEvents(50ms);
    EXPECT_EQ(bloc->state().order.items.size(), 1);

    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    CommonAlertDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<CommonAlertDialog>()) != nullptr; }));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().isOrderPostpone && bloc->state().order.items.isEmpty(); }))
        << "clearing a parked order starts a fresh sale";
}

TEST_F(SaleLeftPanelStore, AReturnFromAPastOrderFillsTheReturnCartWithinTheReturnableAmounts) {
    auto parent = openOrder(QStringLiteral("parent"));
    parent.orderNumber = QStringLiteral("1000000042");
    // The order being returned from is stored as paid before the return refers to it by its id.
    parent.isPaid = true;
    write(parent);
    putShop(kShop, QStringLiteral("Main"));
    // Builds one sold line whose total follows from price and quantity: 3 at 12000 gives 36000.
    auto line = [](const QString& productId, double quantity, double price) {
        OrderItemEntity item;
        item.productId = productId;
        item.measurementValue = quantity;
        item.price = price;
        item.totalPrice = price * quantity;
        ProductEntity p;
        p.id = productId;
        p.name = QStringLiteral("Returned ") + productId;
        item.product = p;
        return item;
    };
    ReturnChoice choice;
    choice.order.id = QStringLiteral("parent");
    choice.order.orderNumber = QStringLiteral("1000000042");
    choice.order.orderDetail = OrderDetailEntity{};
    // Differs from the till's own "cb-till", so the written order shows which of the two cash
    // boxes was taken.
    choice.order.orderDetail->cashboxId = QStringLiteral("cb-sold");
    choice.items = {line(QStringLiteral("p1"), 3, 12000), line(QStringLiteral("p2"), 1, 8500)};
    // The sale was made on another till; this one holds its own cash box and shift.
    reference->self.currentCashboxId = QStringLiteral("cb-till");
    bloc->add(sale::GetUserSelfEvent{false});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().user.currentCashboxId == QStringLiteral("cb-till"); }));
    // Runs to the end before going on, because the return must find the shift already stored.
    tovix::test::runTask(storage->setHistoryId(QStringLiteral("h-7")));
    // A marker that tells a picker that was never opened from one opened with no shop, which would
    // leave nullopt here.
    std::optional<QString> askedShop = QStringLiteral("unset");
    services.openReturnExchange = [&](QWidget*, std::optional<QString> shop) -> QCoro::Task<std::optional<ReturnChoice>> {
        askedShop = shop;
        std::optional<ReturnChoice> answer = choice;
        co_return answer;
    };
    // An empty map is an answer without codes and lets the return go on; no dialog opens.
    services.collectReturnMarkingCodes = [](QWidget*, QList<OrderItemEntity>, bool) -> QCoro::Task<std::optional<QHash<QString, QStringList>>> {
        co_return QHash<QString, QStringList>{};
    };
    grant({QStringLiteral("manual-discount"), QStringLiteral("order-return")});
    build();
    ASSERT_FALSE(panel->searchBar()->returnButton()->isHidden());
    QTest::mouseClick(panel->searchBar()->returnButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().returnItems.size() == 2; }));
    EXPECT_EQ(askedShop, std::optional<QString>(kShop)) << "the own shop without the right to return from others";
    // The refund leaves this till's drawer in this till's shift.
    const auto written = read(bloc->state().order.orderId.value_or(QString()));
    ASSERT_TRUE(written && written->orderDetail);
    EXPECT_EQ(written->orderDetail->cashboxId, QStringLiteral("cb-till"));
    EXPECT_EQ(written->orderDetail->cashboxHistoryId, QStringLiteral("h-7"));
    ASSERT_TRUE(waitUntil([&] { return panel->returnLine(QStringLiteral("p1")) != nullptr; }));
    // Points into the bloc's state, which the edit below changes, so the number is copied out at
    // once and the pointer is not used later.
    const auto* stored = bloc->state().returnItems.find(QStringLiteral("p1"));
    ASSERT_TRUE(stored);
    const double returnable = stored->availableMeasurementValue.value_or(0).toDouble();
    ASSERT_GT(returnable, 0);

    auto* field = panel->returnLine(QStringLiteral("p1"))->quantityField()->input();
    ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->width() > 0; }));
    QTest::mouseClick(field, Qt::LeftButton);
    // Typing replaces the selected text; otherwise the 9 would join the digits already in the
    // field.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("9"));
    // The line is looked up again at each try, because the state may have been replaced since the
    // last one.
    ASSERT_TRUE(waitUntil([&] {
        const auto* l = bloc->state().returnItems.find(QStringLiteral("p1"));
        return l && l->returnedMeasurementValue.value_or(0).toDouble() == returnable;
    })) << "9 is cut to the returnable "
        << returnable;

    // With one return line left the sale is still a return; only deleting the last one resets it.
    QTest::mouseClick(panel->returnLine(QStringLiteral("p2"))->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().returnItems.size() == 1; }));
    EXPECT_TRUE(panel->searchBar()->returnButton()->isVisible());
    QTest::mouseClick(panel->returnLine(QStringLiteral("p1"))->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().returnItems.isEmpty(); })) << "the last return line resets the sale";
}

}  // namespace
}  // namespace tovix::new_sale::test
