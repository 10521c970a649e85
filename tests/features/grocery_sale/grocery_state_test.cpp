/*
 * Pins down the grocery sale domain without any UI: the state and its one-shot values, its JSON
 * form, the cheque arithmetic, and the parsing of keyed numbers. Small builders make lines,
 * cheques and a full state, which the tests then change field by field before calling the rule
 * under test. The state is written to JSON and read back, and the cheques must survive that trip
 * while selection, errors and loaded lists fall back to defaults. The expected numbers are worked
 * out by hand from the prices and quantities set in the builders or beside the checks.
 */
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/domain/grocery_entities.h"
#include "features/grocery_sale/domain/number_field.h"
#include "features/grocery_sale/domain/sum_input_unit.h"

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

// The line id doubles as the product id, so a product given the same id is matched to this line by
// the stock checks. The total is plain price times quantity, with no discount applied.
SaleOrderItemEntity groceryLine(const QString& id, double price, double quantity) {
    SaleOrderItemEntity l;
    l.id = id;
    l.productId = id;
    l.price = price;
    l.measurementValue = quantity;
    l.totalPrice = price * quantity;
    return l;
}

GroceryChequeEntity groceryCheque(QList<SaleOrderItemEntity> items) {
    GroceryChequeEntity c;
    c.chequeId = QStringLiteral("o1");
    c.items = std::move(items);
    return c;
}

// Fills the state with values that differ from what a restart should show, such as the selected
// indexes, the error and the payment types. A field that is reset on saving can then be told from
// one that merely held its default. Each call builds a fresh state, so a test can compare against
// an untouched one.
GrocceryState storedState() {
    GrocceryState s;
    s.shop.id = QStringLiteral("shop1");
    s.userId = QStringLiteral("u1");
    s.financesEnabled = true;
    auto c1 = groceryCheque({groceryLine(QStringLiteral("p1"), 1000, 2)});
    c1.customer.id = QStringLiteral("cust1");
    c1.discountType = DiscountType::percent;
    c1.discountValue = 10;
    auto c2 = groceryCheque({});
    c2.chequeId = QStringLiteral("o2");
    c2.saleType = SaleType::returnSale;
    // A return carries data from the sale it refunds; these fields are here so that the comparison
    // of cheques after reading back covers them too.
    c2.parentPayments = {payment::ParentPaymentEntity{QStringLiteral("cpt"), QStringLiteral("pt"), 500}};
    // The receipt its refund is to name, kept over a restart.
    c2.soldReceipt = EposInfoEntity{QStringLiteral("https://fiscal.invalid/8"), QStringLiteral("FS8"), QStringLiteral("EP000001"), QStringLiteral("8"),
                                    QStringLiteral("20260301100000")};
    c2.parentLoyaltyPayment = 200;
    auto c3 = groceryCheque({});
    c3.chequeId = QStringLiteral("o3");
    s.cheques = {c1, c2, c3};
    s.activeChequeIndex = 2;
    s.selectedItemIndex = 1;
    s.showScreenKeyboard = false;
    s.error = GrocceryError::quantityExceeded;
    s.errorProduct = SaleProductEntity{};
    s.quantityErrorProducts.insert(QStringLiteral("p1"), true);
    s.paymentTypes = {PaymentTypeEntity{}};
    s.bookmarkedProducts = {SaleProductEntity{}};
    s.wholeSaleEnabled = true;
    return s;
}

// One-shot values last for a single state: a copy that does not name them drops them, while
// ordinary fields such as the favourite category carry over.
TEST(GroceryStateTest, CopyWithTransientsKeepsOneShotsForOneState) {
    GrocceryState s;
    s.error = GrocceryError::quantityExceeded;
    s.action = GrocceryAction::productAdded;
    s.errorProduct = SaleProductEntity{};
    s.createProductBarcode = QStringLiteral("123");
    s.discountLimitNotice = DiscountLimitNotice{1, sale::DiscountLimitViolation::maxDiscountExceeded, {}};
    s.selectedFavoriteCategory = GroceryCategoryEntity{QStringLiteral("c1"), QStringLiteral("Milk"), 3, {}};

    const auto next = s.copyWithTransients({.cheques = QList<GroceryChequeEntity>{groceryCheque({})}});
    EXPECT_EQ(next.error, GrocceryError::none);
    EXPECT_EQ(next.action, GrocceryAction::none);
    EXPECT_FALSE(next.errorProduct || next.createProductBarcode || next.discountLimitNotice || next.pendingMarking || next.submittedClient);
    EXPECT_TRUE(next.selectedFavoriteCategory) << "not a one-shot value";
    EXPECT_EQ(next.cheques.size(), 1);

    // The copy starts from a state already holding quantityExceeded, so passing it again yields
    // none, whereas a different error replaces it. Code that must show the same error twice in a
    // row has to go through a state without it.
    EXPECT_EQ(s.copyWithTransients({.error = GrocceryError::quantityExceeded}).error, GrocceryError::none) << "the same error twice clears";
    EXPECT_EQ(s.copyWithTransients({.error = GrocceryError::cannotExchange}).error, GrocceryError::cannotExchange);
    // The clear flag wins even when a new value is supplied in the same change. An empty optional
    // means "leave as it is", so clearing needs this separate flag.
    GrocceryChanges clear;
    clear.clearSelectedFavoriteCategory = true;
    clear.selectedFavoriteCategory = GroceryCategoryEntity{};
    EXPECT_FALSE(s.copyWithTransients(clear).selectedFavoriteCategory);
}

TEST(GroceryStateTest, ReadersOfTheState) {
    GrocceryState s;
    EXPECT_EQ(s.quickDiscounts(), (QList<double>{15, 30, 50, 75}));
    s.discountLimitSettings = DiscountLimitSettings{};
    EXPECT_TRUE(s.quickDiscounts().isEmpty()) << "present but empty stays empty";

    // A finished search counts as done only for the query it answered: results for "mil" say
    // nothing about "milk", so the longer text still reads as in progress.
    s.searchStatus = SubmissionStatus::success;
    s.searchedQuery = QStringLiteral("mil");
    EXPECT_FALSE(s.searchInProgress(QStringLiteral("mil")));
    EXPECT_TRUE(s.searchInProgress(QStringLiteral("milk")));

    // A cheque without goods can still be in use: a customer with an id, a discount, or return
    // lines each make it non-empty. The fields are set and undone in turn so that each is tested
    // alone.
    GroceryChequeEntity c;
    EXPECT_TRUE(c.isEmptyCart());
    c.customer.id = QStringLiteral("x");
    EXPECT_FALSE(c.isEmptyCart());
    c.customer.id = QString();
    EXPECT_TRUE(c.isEmptyCart()) << "an empty id is no customer";
    c.discountType = DiscountType::amount;
    EXPECT_FALSE(c.isEmptyCart());
    c.discountType = DiscountType::none;
    c.returnItems = {groceryLine(QStringLiteral("p"), 1, 1)};
    EXPECT_FALSE(c.isEmptyCart());

    // Both states hold the same two cheques in a different order and must differ, since the active
    // cheque is found by its position.
    GrocceryState a = s, b = s;
    a.cheques = {groceryCheque({}), c};
    b.cheques = {c, groceryCheque({})};
    EXPECT_NE(a, b);
}

// The second argument of both conversions is the stored wholesale setting, which overrides
// whatever the state or the document says.
TEST(GroceryStateTest, TheDocumentKeepsItsKeysAndResetsTheRest) {
    const Json doc = grocceryStateToJson(storedState(), false);
    // The keys are compared as a sequence, so their order is fixed as well as their names. Adding,
    // renaming or moving a field in the document breaks this check.
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"cheques", "activeChequeIndex", "selectedItemIndex", "user", "shop", "loyaltyProgram",
                                              "cashBoxes", "users", "userId", "financesEnabled", "cartSectionIndex", "searchItems",
                                              "grocceryCartStatus", "error", "action", "showScreenKeyboard", "paymentTypes",
                                              "optionalPaymentTypes", "selectedPaymentIndex", "bookmarkedProducts", "wholeSaleEnabled",
                                              "errorProduct", "productsWithSameBarcode", "quantityErrorProducts", "showCheque"}));
    EXPECT_EQ(doc["error"], "none");
    EXPECT_TRUE(doc["errorProduct"].is_null());
    EXPECT_TRUE(doc["paymentTypes"].empty());
    EXPECT_TRUE(doc["bookmarkedProducts"].empty());
    EXPECT_EQ(doc["wholeSaleEnabled"], false) << "the stored setting, not the state's value";
    EXPECT_EQ(doc["activeChequeIndex"], 0);
    // The count guards the cheque's own layout: a new cheque field must be added here on purpose,
    // and the reader must cope with stored cheques that lack it.
    EXPECT_EQ(doc["cheques"][0].size(), 19u);
    EXPECT_TRUE(doc["cheques"][1]["customer"]["id"].is_null()) << "the empty customer is written with nulls";

    const auto back = grocceryStateFromJson(doc, false);
    ASSERT_EQ(back.cheques.size(), 3);
    // Full equality covers lines, discount, customer, parent payments and the sold receipt. The
    // active index was 2 in the source state and still comes back as 0 below.
    EXPECT_EQ(back.cheques, storedState().cheques);
    EXPECT_EQ(back.activeChequeIndex, 0);
    EXPECT_EQ(back.selectedItemIndex, 0);
    EXPECT_FALSE(back.showScreenKeyboard);
    EXPECT_EQ(back.userId, QStringLiteral("u1"));
    EXPECT_TRUE(back.financesEnabled);
    EXPECT_TRUE(back.quantityErrorProducts.isEmpty());
    EXPECT_TRUE(grocceryStateFromJson(doc, true).wholeSaleEnabled) << "wholesale follows the setting";
}

TEST(GroceryStateTest, UnreadableDocumentsAreRejectedWhole) {
    const Json good = grocceryStateToJson(storedState(), false);
    // Both helpers change a copy of the good document, so every rejected case has exactly one
    // defect and the exception can be put down to it.
    auto without = [&](const char* key) {
        Json j = good;
        j.erase(key);
        return j;
    };
    auto with = [&](const char* key, Json value) {
        Json j = good;
        j[key] = std::move(value);
        return j;
    };
    // A bad type fails the whole document even in a field whose value is not restored, such as the
    // active index. Nested values are checked too: a numeric discount stored as text inside one
    // cheque is enough.
    const std::vector<std::pair<const char*, Json>> rejected = {
        {"no shop", without("shop")},
        {"null finances", with("financesEnabled", nullptr)},
        {"no users", without("users")},
        {"unknown error", with("error", "noSuchError")},
        {"text index", with("activeChequeIndex", "0")},
        {"cheque discount text", [&] {
             Json j = good;
             j["cheques"][0]["discountValue"] = "10";
             return j;
         }()},
        {"cheque not an object", with("cheques", Json::array({1}))},
        {"mark not a flag", with("quantityErrorProducts", Json{{"p1", 1}})},
    };
    for (const auto& [name, doc] : rejected) {
        EXPECT_THROW(grocceryStateFromJson(doc, false), JsonReadError) << name;
    }

    // Inside a cheque, missing fields are not an error: with just an id it reads as a plain sale
    // with no discount and no lines.
    const auto sparse = grocceryStateFromJson(with("cheques", Json::array({Json{{"chequeId", "o9"}}})), false);
    // ASSERT rather than EXPECT, because the lines below index the first cheque and must not run
    // on an empty list.
    ASSERT_EQ(sparse.cheques.size(), 1);
    EXPECT_EQ(sparse.cheques[0].chequeId, QStringLiteral("o9"));
    EXPECT_EQ(sparse.cheques[0].saleType, SaleType::sale);
    EXPECT_EQ(sparse.cheques[0].discountType, DiscountType::none);
    EXPECT_TRUE(sparse.cheques[0].items.isEmpty());
    EXPECT_TRUE(grocceryStateFromJson(without("showScreenKeyboard"), false).showScreenKeyboard);
    // A fractional number passes the type check, but the index is still reset: the result is 0,
    // not 2, although three cheques are present.
    EXPECT_EQ(grocceryStateFromJson(with("activeChequeIndex", 2.7), false).activeChequeIndex, 0);
}

TEST(GroceryChequeRulesTest, ChequeDiscountSpread) {
    // Two lines of 1000 x 2 and 500 x 1 make 2500, the base for the figures in the table.
    const auto base = groceryCheque({groceryLine(QStringLiteral("a"), 1000, 2), groceryLine(QStringLiteral("b"), 500, 1)});
    struct Case {
        const char* name;
        DiscountType type;
        double value;
        double unitA, totalA, unitB, totalB;
        const char* unit;
    };
    // For an amount, the cheque's value is the total to reach, not the sum taken off. A target of
    // 2250 is 0.9 of 2500, so each unit price becomes 900 and 450, and discountPercent holds that
    // unit price instead of a percentage. Targets are bounded for the lines, between zero and the
    // full sum, while the cheque keeps the value as entered, 3000 or -5.
    const Case cases[] = {
        {"percent 10", DiscountType::percent, 10, 10, 1800, 10, 450, "percent"},
        {"amount to 2250", DiscountType::amount, 2250, 900, 1800, 450, 450, "amount"},
        {"amount above the sum", DiscountType::amount, 3000, 1000, 2000, 500, 500, "amount"},
        {"negative target", DiscountType::amount, -5, 0, 0, 0, 0, "amount"},
    };
    for (const auto& c : cases) {
        const auto out = copyWithDiscount(base, {.discountType = c.type, .discountValue = c.value});
        EXPECT_EQ(out.discountValue, c.value) << c.name;
        EXPECT_DOUBLE_EQ(double(*out.items[0].discountPercent), c.unitA) << c.name;
        EXPECT_DOUBLE_EQ(double(*out.items[0].totalPrice), c.totalA) << c.name;
        EXPECT_DOUBLE_EQ(double(*out.items[1].discountPercent), c.unitB) << c.name;
        EXPECT_DOUBLE_EQ(double(*out.items[1].totalPrice), c.totalB) << c.name;
        EXPECT_EQ(out.items[1].discountUnit, QString::fromLatin1(c.unit)) << c.name;
    }

    // Two thirds does not divide evenly, and the last line gets 0.66667, rounded to five decimals.
    // Had it taken what two such lines leave of 2.0, it would be 0.66666.
    const auto thirds = copyWithDiscount(groceryCheque({groceryLine(QStringLiteral("a"), 1, 1), groceryLine(QStringLiteral("b"), 1, 1),
                                                        groceryLine(QStringLiteral("c"), 1, 1)}),
                                         {.discountType = DiscountType::amount, .discountValue = 2.0});
    EXPECT_DOUBLE_EQ(double(*thirds.items[2].totalPrice), 0.66667);

    // Removing the discount: totals back to (free price or price) x quantity; a sum line keeps its sum.
    auto discounted = copyWithDiscount(base, {.discountType = DiscountType::percent, .discountValue = 10.0});
    discounted.items[0].freePrice = true;
    discounted.items[0].freePriceValue = 800;
    discounted.items[1].isSumInput = true;
    discounted.items[1].enteredSum = 250;
    // The first line returns to its free price, 800 x 2 = 1600. The second keeps its entered sum
    // of 250, and its quantity is worked back from the price: 250 / 500 = 0.5.
    const auto cleared = copyWithDiscount(discounted, {.discountType = DiscountType::none, .discountValue = 0.0});
    EXPECT_DOUBLE_EQ(double(*cleared.items[0].totalPrice), 1600);
    EXPECT_DOUBLE_EQ(double(*cleared.items[1].totalPrice), 250);
    EXPECT_DOUBLE_EQ(double(*cleared.items[1].measurementValue), 0.5);
    EXPECT_EQ(cleared.items[0].discountUnit, QStringLiteral("none"));

    // A line's own discount withdraws the cheque discount from the others.
    auto changed = discounted.items[0];
    changed.discountUnit = QStringLiteral("percent");
    changed.discountPercent = 20;
    auto withLine = discounted.items;
    withLine[0] = changed;
    // The changed line is passed along with the list that already contains it, so the rule knows
    // which line to leave its discount on. The other line goes back to 500 x 1 with an empty unit,
    // not the "none" left by clearing the cheque discount.
    const auto own = copyWithDiscount(discounted, {.discountChangedItem = changed, .items = withLine});
    EXPECT_EQ(own.discountType, DiscountType::none);
    EXPECT_DOUBLE_EQ(double(*own.items[0].totalPrice), 1600);
    EXPECT_DOUBLE_EQ(double(*own.items[1].totalPrice), 500);
    EXPECT_EQ(own.items[1].discountUnit, QString());
}

TEST(GroceryChequeRulesTest, TotalsStockAndCartLines) {
    // Each line takes a different route to its total. The sum line counts its entered 500 rather
    // than 100 x 3; the CURRENCY line treats 90 as the unit price, giving 270; a free price of
    // zero is ignored in favour of 10 x 2 = 20.
    auto sum = groceryLine(QStringLiteral("a"), 100, 3);
    sum.isSumInput = true;
    sum.enteredSum = 500;
    auto amount = groceryLine(QStringLiteral("b"), 100, 3);
    amount.discountUnit = QStringLiteral("CURRENCY");
    amount.discountPercent = 90;
    auto freeZero = groceryLine(QStringLiteral("c"), 10, 2);
    freeZero.freePrice = true;
    freeZero.freePriceValue = 0;
    EXPECT_DOUBLE_EQ(GrocceryHelper::getTotalPriceOfCheque(groceryCheque({sum, amount, freeZero})), 500 + 270 + 20);
    // The result is the share by which the second value falls below the first: (200 - 150) / 200
    // is 25 percent. A zero first value gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(GrocceryHelper::calculatePercentage(0, 5), 0);
    EXPECT_DOUBLE_EQ(GrocceryHelper::calculatePercentage(200, 150), 25);

    GroceryChequeEntity debt;
    debt.debtAmount = 500;
    // The sign of the amount is dropped and the result never exceeds the debt of 500. Zero stands
    // for no amount given and yields the whole debt.
    EXPECT_DOUBLE_EQ(debtAmountForCheque(debt, -300), 300);
    EXPECT_DOUBLE_EQ(debtAmountForCheque(debt, 0), 500);
    EXPECT_DOUBLE_EQ(debtAmountForCheque(debt, 800), 500);

    SaleProductEntity p;
    p.id = QStringLiteral("a");
    p.totalActiveMeasurementValue = 5;
    GrocceryState s;
    // Stock is shared by the open cheques, not just the active one: 5 - 2 - 1.5 leaves 1.5.
    s.cheques = {groceryCheque({groceryLine(QStringLiteral("a"), 1, 2)}), groceryCheque({groceryLine(QStringLiteral("a"), 1, 1.5)})};
    EXPECT_DOUBLE_EQ(availableAfterCartItem(s, p), 1.5);
    // A parked sale taken back: its goods left the stock on hand at the park.
    s.cheques[1].saleType = SaleType::postponeSale;
    EXPECT_DOUBLE_EQ(availableAfterCartItem(s, p), 3);
    s.cheques[1].saleType = SaleType::sale;
    // The two lines now use up exactly 3.5, so nothing is left, and zero already counts as
    // exceeded. Passing true as the last argument lifts that.
    p.totalActiveMeasurementValue = 3.5;
    EXPECT_TRUE(isStockExceeded(s, p, false));
    EXPECT_FALSE(isStockExceeded(s, p, true));
    // A service has no stock: -1 marks this, and it must not be read as a shortage.
    p.productTypeId = kServiceProductTypeId;
    EXPECT_DOUBLE_EQ(availableAfterCartItem(s, p), -1);
    EXPECT_FALSE(isStockExceeded(s, p, false));

    SaleProductEntity w;
    w.id = QStringLiteral("w");
    w.retailPrice = 100;
    w.wholesalePrice = 0;
    // The last argument asks for the wholesale price, which is used only when it is set; a zero
    // falls back to retail, so the item is not sold for nothing.
    const auto retail = toCartProduct(w, 4, 1, true);
    EXPECT_EQ(retail.price, Number(100.0));
    EXPECT_EQ(retail.usedWholesalePrice, false) << "no wholesale price: the retail one";
    w.wholesalePrice = 80;
    EXPECT_EQ(toCartProduct(w, 4, 1, true).price, Number(80.0));
}

// The header counts lines as the cashier sees them: pieces by number, each weighed line once.
TEST(GroceryChequeRulesTest, TheCartCountAddsPiecesAndWeighedLinesApart) {
    auto weighed = [](const QString& id, double kg) {
        auto l = groceryLine(id, 1000, kg);
        SaleProductEntity p;
        p.measurementUnit = sale::SaleMeasurementUnitEntity{QStringLiteral("кг"), QStringLiteral("0.001")};
        l.product = p;
        return l;
    };
    EXPECT_DOUBLE_EQ(GrocceryHelper::cartItemCount(groceryCheque({groceryLine("a", 1, 1), groceryLine("b", 1, 1), weighed("c", 1.25)})), 3);
    EXPECT_DOUBLE_EQ(GrocceryHelper::cartItemCount(groceryCheque({groceryLine("a", 1, 2), weighed("c", 2), groceryLine("d", 1, 0.5)})), 4)
        << "two pieces, two whole kilograms once, a half piece of no unit once";
    EXPECT_DOUBLE_EQ(GrocceryHelper::cartItemCount(groceryCheque({groceryLine("a", 1, 0)})), 0);
}

TEST(GroceryChequeRulesTest, CategoryTileAndSubtitle) {
    // Surrounding spaces are trimmed before the first letter is taken and upper-cased; a blank
    // name gives an empty string.
    EXPECT_EQ(categoryLetter(QStringLiteral("  молоко")), QStringLiteral("М"));
    EXPECT_EQ(categoryLetter(QStringLiteral("   ")), QString());
    // These are the standard 32-bit FNV-1a results for no input and for "a". Tile colours depend
    // on the hash, so changing it would recolour categories: 0xE40C292C % 9 is 7, which picks the
    // entry below.
    EXPECT_EQ(fnv1a(QString()), 0x811C9DC5u);
    EXPECT_EQ(fnv1a(QStringLiteral("a")), 0xE40C292Cu);
    EXPECT_EQ(categoryColor(QStringLiteral("a")), QRgb(0xFFF97316)) << "palette entry fnv1a % 9";

    UserEntity u;
    u.firstName = QStringLiteral("Ann");
    u.lastName = QStringLiteral("Lee");
    u.currentCashboxId = QStringLiteral("cb1");
    ShopEntity shop;
    shop.name = QStringLiteral("Main");
    CashboxEntity box;
    box.id = QStringLiteral("cb1");
    box.name = QStringLiteral("Till 1");
    // The parts run cash box, shop, user. The box is found by the user's current cash box id, so a
    // list without that id simply drops the part and its separator.
    EXPECT_EQ(GrocceryHelper::getActionMenuSubtitle(u, {box}, shop), QStringLiteral("Till 1 • Main • Ann Lee"));
    EXPECT_EQ(GrocceryHelper::getActionMenuSubtitle(u, {}, shop), QStringLiteral("Main • Ann Lee"));
    // What is not known yet (the shop not read, the cash box of another shop) leaves no empty gap.
    CashboxEntity other = box;
    other.id = QStringLiteral("cb9");
    EXPECT_EQ(GrocceryHelper::getActionMenuSubtitle(u, {other}, shop), QStringLiteral("Main • Ann Lee"));
    EXPECT_EQ(GrocceryHelper::getActionMenuSubtitle(u, {box}, ShopEntity{}), QStringLiteral("Till 1 • Ann Lee"));
}

TEST(GroceryNumberFieldTest, ReadingKeyedNumbers) {
    using namespace NumberField;  // NOLINT: local to this test
    struct Case {
        double (*fn)(const QString&);
        const char* text;
        double expected;
    };
    // toNumber drops the minus sign along with spaces and letters, while toNum keeps it. A comma
    // is no decimal point but is removed, turning "1,5" into 15. Text that still is not a number,
    // such as "1.2.3", reads as 0.
    const Case cases[] = {
        {toNumber, "1 234.5 kg", 1234.5},
        {toNumber, "-5", 5},
        {toNumber, "", 0},
        {toNumber, "1.2.3", 0},
        {toNum, "-5", -5},
        {toNum, "1,5", 15},
        {toNum, "abc", 0},
        {toNum, "5.", 5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.fn(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Works on text while it is being typed: at most three decimals stay, a second dot is removed,
    // and a trailing dot survives so that decimals can follow.
    EXPECT_EQ(removeDot(QStringLiteral("12.3456")), QStringLiteral("12.345"));
    EXPECT_EQ(removeDot(QStringLiteral("1.2.3")), QStringLiteral("1.23"));
    EXPECT_EQ(removeDot(QStringLiteral("5.")), QStringLiteral("5."));
    // The fraction is cut, not rounded, which would have given .568; only the whole part is
    // grouped, and an absent one stays absent.
    EXPECT_EQ(formatDecimalWithWholePartFormatting(QStringLiteral("1234.56789")), QStringLiteral("1 234.567"));
    EXPECT_EQ(formatDecimalWithWholePartFormatting(QStringLiteral(".5")), QStringLiteral(".5"));
    EXPECT_TRUE(isEndsDot(QStringLiteral("2.0")));
    EXPECT_EQ(removeTile(QStringLiteral("30000 UZS"), QStringLiteral("UZS")), QStringLiteral("30000"));
}

TEST(GroceryNumberFieldTest, SumInputUnits) {
    // The input is 1.25 kg throughout. Mass units are scaled, by 1000 for grams and by 1/100 for
    // the centner, while litres and unknown units return the number unchanged.
    const std::pair<const char16_t*, double> cases[] = {{u"г", 1250}, {u"мг", 1250000}, {u"т", 0.00125}, {u"ц", 0.0125}, {u"л", 1.25}, {u"pcs", 1.25}};
    for (const auto& [unit, expected] : cases) {
        EXPECT_DOUBLE_EQ(SumInputUnits::convertKgToUnit(QString::fromUtf16(unit), 1.25), expected) << QString::fromUtf16(unit).toStdString();
    }
    // Being allowed for sum input and being scalable are separate questions: the litre converts
    // one to one and so is not scalable, and neither is a missing unit.
    EXPECT_TRUE(SumInputUnits::isAllowed(QStringLiteral("мл")));
    EXPECT_FALSE(SumInputUnits::isAllowed(QStringLiteral("шт")));
    EXPECT_TRUE(SumInputUnits::isScalableUnit(QStringLiteral("кг")));
    EXPECT_FALSE(SumInputUnits::isScalableUnit(QStringLiteral("л")));
    EXPECT_FALSE(SumInputUnits::isScalableUnit(std::nullopt));
}

}  // namespace
}  // namespace tovix::grocery
