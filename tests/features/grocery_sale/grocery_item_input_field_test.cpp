/*
 * Feeds events to the bloc behind a grocery line's input fields and compares its state right after
 * each one. A LineSpec describes the line, lineOf builds it, and open() puts it into a new bloc
 * over in-memory settings, to which keys() then sends key presses one by one. Nothing runs an
 * event loop between add() and the checks, so these tests rely on the events being handled
 * synchronously. Figures are compared as text, because a trailing point, a kept zero or a grouping
 * space is part of what is checked.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/localization/translator.h"
#include "coro_test.h"
#include "features/grocery_sale/presentation/item_input/grocery_item_input_field_bloc.h"

#include <gtest/gtest.h>

#include <map>

namespace tovix::grocery {
namespace {

using tovix::test::runTask;

// The defaults make one unit of a weighed product at 1000 with three decimals, so a case names
// just what differs from that. Cases use designated initialisers, which C++ accepts only in the
// order the fields are declared here.
struct LineSpec {
    double price = 1000;
    double quantity = 1;
    QString unit = QStringLiteral("кг");
    QString precision = QStringLiteral("0.001");
    double returned = 0;
    QString productType;
    bool marked = false;
};

SaleOrderItemEntity lineOf(const LineSpec& spec) {
    SaleOrderItemEntity line;
    line.id = QStringLiteral("p1");
    line.price = spec.price;
    line.measurementValue = spec.quantity;
    // A return line carries its own quantity and a total made from it: 3000 at 1.5 returned gives
    // 4500. Without a returned quantity neither field is touched.
    if (spec.returned > 0) {
        line.returnedMeasurementValue = spec.returned;
        line.totalPrice = spec.price * spec.returned;
    }
    sale::SaleProductEntity product;
    product.id = QStringLiteral("p1");
    product.productTypeId = spec.productType;
    sale::SaleMeasurementUnitEntity unit;
    unit.shortName = spec.unit;
    unit.precision = spec.precision;
    product.measurementUnit = unit;
    line.product = product;
    if (spec.marked) line.markingCodes = QStringList{QStringLiteral("code1")};
    return line;
}

class GroceryItemInputTest : public ::testing::Test {
protected:
    std::shared_ptr<LocalStorage> storageWith(std::map<QString, QString> settings) {
        auto kv = std::make_shared<KeyValueStore>(std::make_shared<MemoryKeyValueBackend>(std::move(settings)),
                                                  std::make_shared<NoLegacyStorageMirror>());
        return runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
    }
    // The storage is kept in the fixture too, so a test can read back what the bloc stored, such
    // as the discount unit. The line is sent before the bloc is handed out, so the state already
    // shows it. A second call in one test makes `storage` point to the newer store.
    std::unique_ptr<GroceryItemInputFieldBloc> open(const LineSpec& spec, double available, std::map<QString, QString> settings = {},
                                                    DiscountType type = DiscountType::percent) {
        storage = storageWith(std::move(settings));
        auto bloc = std::make_unique<GroceryItemInputFieldBloc>(QString(), QString(), type, QString(), storage, available);
        bloc->add(InitializeFieldsEvent{lineOf(spec)});
        return bloc;
    }
    // Both flags travel with each key and are not remembered between calls, so a test of a return
    // has to pass `isReturn` on each call.
    static void keys(GroceryItemInputFieldBloc& bloc, const QStringList& pressed, bool decimal = true, bool isReturn = false) {
        for (const auto& k : pressed) bloc.add(KeyPressedEvent{k, decimal, isReturn});
    }
    std::shared_ptr<LocalStorage> storage;
};

TEST_F(GroceryItemInputTest, QuantityKeysFollowTheFieldRules) {
    struct Case {
        const char* name;
        LineSpec line;
        QStringList keys;
        const char* expected;
    };
    const QStringList del{QStringLiteral("delete")};
    const QList<Case> cases{
        {"zero then a digit replaces the zero", {.quantity = 0}, {QStringLiteral("7")}, "7"},
        {"zero then a point keeps it", {.quantity = 0}, {QStringLiteral(".")}, "0."},
        {"a fourth decimal is dropped", {.quantity = 1.234}, {QStringLiteral("5")}, "1.234"},
        {"a second point is dropped", {.quantity = 1.2}, {QStringLiteral(".")}, "1.2"},
        {"backspace on one character gives 0", {.quantity = 5}, del, "0"},
        {"backspace removes the last character", {.quantity = 12}, del, "1"},
        {"a point on a whole-unit line changes nothing", {.quantity = 3, .unit = QStringLiteral("dona"), .precision = QStringLiteral("1")}, {QStringLiteral(".")}, "3"},
        {"a line with marking codes takes no keys", {.quantity = 1, .marked = true}, {QStringLiteral("5")}, "1"},
    };
    for (const auto& c : cases) {
        // A stock of 1000 lies far above the figures in the table, so what changes the text here
        // is a key rule and not the stock limit.
        auto bloc = open(c.line, 1000);
        keys(*bloc, c.keys, bloc->state().isDicimalCount());
        EXPECT_EQ(bloc->state().countText, QString::fromUtf8(c.expected)) << c.name;
        // A key the rules drop is dropped silently. The error belongs to figures that were cut to
        // a limit, as in the tests below.
        EXPECT_FALSE(bloc->state().showError) << c.name;
    }
}

TEST_F(GroceryItemInputTest, QuantityAboveTheStockIsClampedUnlessTheSaleMayPassIt) {
    struct Case {
        const char* name;
        LineSpec line;
        bool negativeAllowed;
        bool isReturn;
        const char* expected;
        bool error;
    };
    const QList<Case> cases{
        {"plain sale", {.quantity = 0}, false, false, "3", true},
        {"service", {.quantity = 0, .productType = kServiceProductTypeId}, false, false, "4", false},
        {"negative balance allowed", {.quantity = 0}, true, false, "4", false},
        {"return, even with negative balance", {.quantity = 1, .returned = 0.5}, true, true, "3", true},
    };
    for (const auto& c : cases) {
        std::map<QString, QString> settings;
        if (c.negativeAllowed) settings[QStringLiteral("allowNegativeBalance")] = QStringLiteral("true");
        auto bloc = open(c.line, 3, settings);
        // A return opens with its returned 0.5, not with the quantity of 1. Two deletes turn "0.5"
        // into "0." and then "0", so the 4 replaces the zero and is cut to the stock of 3.
        if (c.isReturn) keys(*bloc, {QStringLiteral("delete"), QStringLiteral("delete")}, true, true);
        keys(*bloc, {QStringLiteral("4")}, true, c.isReturn);
        EXPECT_EQ(bloc->state().countText, QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(bloc->state().showError, c.error) << c.name;
    }
    // The plus step meets the same limit as the keys: at 3 of 3 the figure stays and the error
    // shows.
    auto bloc = open({.quantity = 3}, 3);
    bloc->add(IncrementCountEvent{false});
    EXPECT_EQ(bloc->state().countText, QStringLiteral("3"));
    EXPECT_TRUE(bloc->state().showError);
}

TEST_F(GroceryItemInputTest, SumModeKeysASumAndClampsItToTheStock) {
    auto bloc = open({.price = 12000, .quantity = 1}, 2.5);
    ASSERT_TRUE(bloc->state().showSumToggle());
    bloc->add(ToggleCountInputModeEvent{GroceryCountInputMode::sum});
    EXPECT_EQ(bloc->state().sumText, QStringLiteral("12 000"));
    // Six deletes cover the six characters of "12 000". The sum ends empty, whereas a quantity
    // falls back to "0".
    keys(*bloc, {QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("delete"),
                 QStringLiteral("delete"), QStringLiteral("delete")});
    EXPECT_EQ(bloc->state().sumText, QString());
    keys(*bloc, {QStringLiteral(".")});
    EXPECT_EQ(bloc->state().sumText, QStringLiteral("0."));
    keys(*bloc, {QStringLiteral("delete"), QStringLiteral("delete")});
    keys(*bloc, {QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_EQ(bloc->state().sumText, QStringLiteral("6000"));  // never regrouped while keyed
    // The sum is turned into a quantity by the price: 6000 / 12000 is 0.5.
    EXPECT_DOUBLE_EQ(bloc->appliedQuantity(), 0.5);
    EXPECT_EQ(bloc->state().frozenCountText, QStringLiteral("0.5"));

    keys(*bloc, {QStringLiteral("0")});  // 60 000 is 5 kg, above 2.5
    // The cut sum is the price of the whole stock, 2.5 × 12000 = 30 000. It is grouped because the
    // bloc wrote it, while keyed digits stay as typed.
    EXPECT_EQ(bloc->state().sumText, QStringLiteral("30 000"));
    EXPECT_TRUE(bloc->state().showError);
    EXPECT_DOUBLE_EQ(bloc->appliedQuantity(), 2.5);

    bloc->add(ToggleCountInputModeEvent{GroceryCountInputMode::measure});
    EXPECT_EQ(bloc->state().countText, QStringLiteral("2.5"));
    EXPECT_EQ(bloc->state().inputMode, GroceryCountInputMode::measure);

    // With a price of 0 no quantity can be worked out from a sum, so the switch is refused and the
    // mode stays as it was.
    auto free = open({.price = 0, .quantity = 1}, 5);
    free->add(ToggleCountInputModeEvent{GroceryCountInputMode::sum});
    EXPECT_EQ(free->state().inputMode, GroceryCountInputMode::measure);
}

TEST_F(GroceryItemInputTest, DiscountAndFreePriceKeysAreBoundedAndExcludeEachOther) {
    auto bloc = open({.price = 1000, .quantity = 1}, 10);
    bloc->add(ChangeTabEvent{1});
    keys(*bloc, {QStringLiteral("1"), QStringLiteral("0")});
    EXPECT_EQ(bloc->state().discountText, QStringLiteral("10"));
    // 10 and then 5 would be 105 %, which is cut to 100.
    keys(*bloc, {QStringLiteral("5")});
    EXPECT_EQ(bloc->state().discountText, QStringLiteral("100"));
    EXPECT_TRUE(bloc->state().showError);
    EXPECT_EQ(bloc->state().errorMessage, tovix::tr(QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT")));

    // A change of unit drops the figure, so 100 % does not turn into an amount of 100, and the new
    // unit is stored for later lines to read.
    bloc->add(ChangeDiscountTypeEvent{DiscountType::amount});
    EXPECT_EQ(bloc->state().discountText, QString());
    EXPECT_EQ(storage->discountUnit(), std::optional<QString>(QStringLiteral("CURRENCY")));
    keys(*bloc, {QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("0")});
    EXPECT_EQ(bloc->state().discountText, QStringLiteral("900"));
    EXPECT_DOUBLE_EQ(bloc->state().sumUnitPrice(), 900);
    // 9000 would be more than the price of 1000, so the discount is cut to the price.
    keys(*bloc, {QStringLiteral("0")});
    EXPECT_EQ(bloc->state().discountText, QStringLiteral("1 000"));
    EXPECT_TRUE(bloc->state().showError);

    bloc->add(ChangeTabEvent{2});
    EXPECT_FALSE(bloc->state().showError);
    keys(*bloc, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    EXPECT_EQ(bloc->state().freePriceText, QStringLiteral("1 234"));
    EXPECT_EQ(bloc->state().discountText, QString());
    EXPECT_DOUBLE_EQ(bloc->state().sumUnitPrice(), 1234);
    keys(*bloc, {QStringLiteral("delete")});
    EXPECT_EQ(bloc->state().freePriceText, QStringLiteral("123"));

    bloc->add(ChangeTabEvent{1});
    bloc->add(ChangeValueEvent{QStringLiteral("2000"), false});
    EXPECT_EQ(bloc->state().discountText, QStringLiteral("1 000"));
    EXPECT_EQ(bloc->state().freePriceText, QString());
}

TEST_F(GroceryItemInputTest, ScaleWeightAndStepsSetTheQuantity) {
    auto bloc = open({.price = 1000, .quantity = 1}, 3);
    bloc->add(ToggleCountInputModeEvent{GroceryCountInputMode::sum});
    // The weight is cut to the unit's three decimals with its last zero kept, and the bloc leaves
    // sum mode, as a weight is a quantity.
    bloc->add(ApplyScaleWeightEvent{QStringLiteral("1.2504"), false});
    EXPECT_EQ(bloc->state().countText, QStringLiteral("1.250"));
    EXPECT_EQ(bloc->state().inputMode, GroceryCountInputMode::measure);
    EXPECT_DOUBLE_EQ(bloc->appliedQuantity(), 1.25);
    bloc->add(ApplyScaleWeightEvent{QStringLiteral("7"), false});
    EXPECT_EQ(bloc->state().countText, QStringLiteral("3"));
    EXPECT_TRUE(bloc->state().showError);

    auto steps = open({.price = 1000, .quantity = 1, .unit = QStringLiteral("dona"), .precision = QStringLiteral("1")}, 5);
    // One is the lowest step: a minus there leaves the whole state equal. After that the figure
    // goes 1, 2, 3 and back to 2.
    const auto before = steps->state();
    steps->add(DecrementCountEvent{});
    EXPECT_EQ(steps->state(), before);
    steps->add(IncrementCountEvent{false});
    steps->add(IncrementCountEvent{false});
    steps->add(DecrementCountEvent{});
    EXPECT_EQ(steps->state().countText, QStringLiteral("2"));
}

TEST_F(GroceryItemInputTest, AReturnLineSwitchedToSumAndAppliedKeepsItsQuantity) {
    auto bloc = open({.price = 3000, .quantity = 2, .returned = 1.5}, 1.5);
    EXPECT_EQ(bloc->state().countText, QStringLiteral("1.5"));
    bloc->add(ToggleCountInputModeEvent{GroceryCountInputMode::sum});
    // As long as the sum put in by the switch has not been keyed over, applying gives the line's
    // own 1.5 back.
    EXPECT_TRUE(bloc->state().isUneditedReturnSumSeed());
    EXPECT_DOUBLE_EQ(bloc->appliedQuantity(), 1.5);
    bloc->add(ToggleCountInputModeEvent{GroceryCountInputMode::measure});
    EXPECT_EQ(bloc->state().countText, QStringLiteral("1.5"));
}

TEST_F(GroceryItemInputTest, ASumInputLineOpensInSumModeWithItsEnteredSum) {
    LineSpec spec{.price = 12000, .quantity = 0.5};
    auto line = lineOf(spec);
    line.isSumInput = true;
    line.enteredSum = 6000;
    // The bloc is built by hand here because open() takes a LineSpec, which has no entered sum.
    // The quantity shown beside it fits the sum: 6000 / 12000 is 0.5.
    storage = storageWith({});
    GroceryItemInputFieldBloc bloc(QString(), QString(), DiscountType::percent, QString(), storage, 10);
    bloc.add(InitializeFieldsEvent{line});
    EXPECT_EQ(bloc.state().inputMode, GroceryCountInputMode::sum);
    EXPECT_EQ(bloc.state().sumText, QStringLiteral("6 000"));
    EXPECT_EQ(bloc.state().frozenCountText, QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(bloc.state().measureValue(), 0.5);
    EXPECT_DOUBLE_EQ(bloc.appliedQuantity(), 0.5);
}

}  // namespace
}  // namespace tovix::grocery
