#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include "core/localization/translator.h"

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using tovix::test::waitUntil;

const QString kA = QStringLiteral("pA");
const QString kB = QStringLiteral("pB");

// A scale label: "20" weight in grams or "21" pieces, five digits of PLU, five of quantity and
// a check digit that is not read.
QString scaleCode(const QString& kind, int plu, int quantity) {
    return kind + QStringLiteral("%1%2").arg(plu, 5, 10, QLatin1Char('0')).arg(quantity, 5, 10, QLatin1Char('0')) + QLatin1Char('7');
}

TEST(SaleBlocScan, TwoQuickScansOfOneProductGiveQuantityTwo) {
    SaleBlocHarness h;
    h.addProduct(product(kA, 100), {QStringLiteral("4600001")});
    h.open();
    // Slow lookups and writes: without serialising, both scans would read quantity 0.
    h.sales->delay = 20ms;
    h.lookup->delay = 20ms;
    h.bloc->add(AddByBarcode{QStringLiteral("4600001")});
    h.bloc->add(AddByBarcode{QStringLiteral("4600001")});
    h.bloc->add(AddByBarcode{QStringLiteral("4600001")});
    ASSERT_TRUE(waitUntil([&] { return h.sales->adds.size() == 3; }));
    h.settle();
    EXPECT_EQ(h.sales->adds[0].quantity, 1);
    EXPECT_EQ(h.sales->adds[1].quantity, 2);
    EXPECT_EQ(h.sales->adds[2].quantity, 3);
    EXPECT_EQ(h.quantityOf(kA), 3);
    EXPECT_EQ(h.state().orderActionStatus, SubmissionStatus::success);
}

TEST(SaleBlocScan, ScaleLabelsWeighedAndCountedGoods) {
    struct Case {
        const char* what;
        QString code;
        bool scalesActive;
        bool onlyAdditional;  // the code is an additional barcode of the product, not its main one
        std::optional<qint64> plu;
        double expected;
    };
    const QList<Case> cases = {
        {"weight label adds the weight", scaleCode(QStringLiteral("20"), 123, 456), true, false, 123, 0.456},
        {"piece label adds the count", scaleCode(QStringLiteral("21"), 123, 3), true, false, 123, 3},
        {"inactive scales: a main barcode without PLU grows by one", scaleCode(QStringLiteral("20"), 123, 456), false, false, {}, 1},
        {"inactive scales: an additional barcode grows by the weight", scaleCode(QStringLiteral("20"), 123, 456), false, true, {}, 0.456},
        {"PLU 00000 is no scale code", scaleCode(QStringLiteral("20"), 0, 456), true, false, 123, 1},
    };
    for (const auto& c : cases) {
        SaleBlocHarness h;
        h.addProduct(product(kA, 100, 10, c.plu));
        if (c.onlyAdditional) h.lookup->additionalCodes[c.code].append(kA);
        else h.lookup->mainCodes[c.code].append(kA);
        h.lookup->scalesActive = c.scalesActive;
        h.open();
        h.bloc->add(AddByBarcode{c.code});
        ASSERT_TRUE(waitUntil([&] { return h.sales->adds.size() == 1; })) << c.what;
        EXPECT_DOUBLE_EQ(h.sales->adds[0].quantity, c.expected) << c.what;
    }
}

TEST(SaleBlocScan, AProductFoundByScaleCodeAndMainBarcodeIsOneCandidate) {
    SaleBlocHarness h;
    const QString code = scaleCode(QStringLiteral("20"), 77, 1500);
    h.addProduct(product(kA, 100, 10, 77), {code});
    h.open();
    h.bloc->add(AddByBarcode{code});
    ASSERT_TRUE(waitUntil([&] { return h.sales->adds.size() == 1; }));
    EXPECT_DOUBLE_EQ(h.sales->adds[0].quantity, 1.5);
    EXPECT_FALSE(h.state().hasProductsWithSameBarcode);
}

TEST(SaleBlocScan, SignalsInsteadOfAnAdd) {
    struct Case {
        const char* what;
        std::function<void(SaleBlocHarness&)> arrange;
        std::function<void(const SaleState&)> check;
    };
    const QString code = QStringLiteral("111");
    const QList<Case> cases = {
        {"two products with one main barcode open the chooser",
         [&](SaleBlocHarness& h) {
             h.addProduct(product(kA, 1), {code});
             h.addProduct(product(kB, 2), {code});
         },
         [](const SaleState& s) {
             EXPECT_TRUE(s.hasProductsWithSameBarcode);
             EXPECT_EQ(s.productsWithSameBarcode.size(), 2);
             EXPECT_EQ(s.orderActionStatus, SubmissionStatus::failure);
         }},
        {"one by main and one by additional barcode open the chooser",
         [&](SaleBlocHarness& h) {
             h.addProduct(product(kA, 1), {code});
             h.addProduct(product(kB, 2));
             h.lookup->additionalCodes[code].append(kB);
         },
         [](const SaleState& s) { EXPECT_EQ(s.productsWithSameBarcode.size(), 2); }},
        {"an unknown code says so",
         [](SaleBlocHarness&) {},
         [](const SaleState& s) {
             EXPECT_EQ(s.orderActionStatus, SubmissionStatus::failure);
             EXPECT_EQ(s.errorMessage, tr(QStringLiteral("PRODUCT_DOES_NOT_EXIST_IN_CATALOG")));
             EXPECT_FALSE(s.createProductBarcode);
         }},
        {"an unknown code offers creation with the flag, GS1 and the right",
         [](SaleBlocHarness& h) {
             h.quickCreate = true;
             h.bloc->add(SetGs1EnabledEvent{true});
             PermissionEntity create;
             create.isActive = true;
             h.bloc->add(SetPermissions{PermissionMap{{QStringLiteral("product-create"), create}}});
         },
         [&](const SaleState& s) {
             EXPECT_EQ(s.createProductBarcode, code);
             EXPECT_TRUE(s.errorMessage.isEmpty());
         }},
        {"only the edit right while offline offers no creation",
         [](SaleBlocHarness& h) {
             h.quickCreate = true;
             h.bloc->add(SetGs1EnabledEvent{true});
             h.bloc->add(SetMultipleBarcodesEnabledEvent{true});
             PermissionEntity edit;
             edit.isActive = true;
             h.bloc->add(SetPermissions{PermissionMap{{QStringLiteral("product-edit"), edit}}});
             tovix::test::runTask(h.settings.storage->store().put(QStringLiteral("internetConnection"), QStringLiteral("false")));
         },
         [](const SaleState& s) { EXPECT_FALSE(s.createProductBarcode); }},
    };
    for (const auto& c : cases) {
        SaleBlocHarness h;
        h.open();
        c.arrange(h);
        h.bloc->add(AddByBarcode{code});
        ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::failure; })) << c.what;
        c.check(h.state());
        EXPECT_TRUE(h.sales->adds.isEmpty()) << c.what;
    }
}

TEST(SaleBlocScan, MarkedProductsAskForCodesWhenFiscalOrAlreadyCoded) {
    struct Case {
        const char* what;
        bool epos;
        bool lineHasCodes;
        bool expectSignal;
    };
    const QList<Case> cases = {
        {"not fiscal, no codes yet: added", false, false, false},
        {"fiscal: asks for the code", true, false, true},
        {"line already has codes: asks for the code", false, true, true},
    };
    for (const auto& c : cases) {
        SaleBlocHarness h;
        auto p = product(kA, 10);
        p.isMarked = true;
        h.addProduct(p, {QStringLiteral("m1")});
        h.open();
        h.bloc->add(SetEposEnabledEvent{c.epos});
        if (c.lineHasCodes) {
            h.bloc->add(AddItemEvent{kA, 1, 5, true, {}, {}, false, QStringList{QStringLiteral("010460")}});
            ASSERT_TRUE(waitUntil([&] { return h.sales->adds.size() == 1; }));
        }
        const auto addsBefore = h.sales->adds.size();
        QStringList messages;
        auto sub = h.bloc->listen([&](const SaleState& s) { messages << s.errorMessage; });
        h.bloc->add(AddByBarcode{QStringLiteral("m1")});
        h.settle();
        if (c.expectSignal) {
            EXPECT_EQ(h.sales->adds.size(), addsBefore) << c.what;
            EXPECT_TRUE(messages.contains(QStringLiteral("marked_product"))) << c.what;
            EXPECT_EQ(h.state().errorMessage, QString()) << c.what;
            ASSERT_TRUE(h.state().markedProduct) << c.what;
            EXPECT_EQ(h.state().markedProduct->id, kA);
        } else {
            EXPECT_EQ(h.sales->adds.size(), addsBefore + 1) << c.what;
            EXPECT_FALSE(h.state().markedProduct) << c.what;
        }
    }
}

TEST(SaleBlocScan, AnOutOfStockProductIsFoundByAnyBarcodeAndRefusedWithItsStock) {
    SaleBlocHarness h;
    h.addProduct(product(kA, 10, 0), {QStringLiteral("z1")});
    h.sales->stock.insert(kA, 0);
    h.open();
    h.bloc->add(AddByBarcode{QStringLiteral("z1")});
    ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(h.state().errorMessage, Translator::instance().tr(QStringLiteral("PRODUCT_QUANTITY_EXCEEDS_STOCK"), {}, {{QStringLiteral("value"), QStringLiteral("0")}}));
    EXPECT_EQ(h.analytics, QStringList{QStringLiteral("new_sale_not_enough_product")});
    EXPECT_TRUE(h.state().order.items.isEmpty());
}

TEST(SaleBlocScan, SpacesOnlyDoNothing) {
    SaleBlocHarness h;
    h.open();
    const auto before = h.state();
    h.bloc->add(AddByBarcode{QStringLiteral("   ")});
    h.settle();
    EXPECT_EQ(h.lookup->lookups, 0);
    EXPECT_EQ(h.state(), before);
}

TEST(SaleBlocItems, QuantitiesPlacesAndRemoval) {
    SaleBlocHarness h;
    h.addProduct(product(kA, 10));
    h.addProduct(product(kB, 20));
    h.open();
    h.bloc->add(AddItemEvent{kA, 1, 5, {}, {}, {}, false, {}});
    h.bloc->add(AddItemEvent{kB, 1, 5, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return h.state().order.items.size() == 2; }));
    EXPECT_EQ(h.state().order.items.keys(), (QStringList{kA, kB}));

    h.bloc->add(AddItemEvent{kB, 3, 5, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return h.quantityOf(kB) == 3; }));
    EXPECT_EQ(h.state().order.items.keys(), (QStringList{kA, kB})) << "without sortByLastAdd the line stays";

    h.bloc->add(AddItemEvent{kB, 4, 5, {}, {}, {}, true, {}});
    ASSERT_TRUE(waitUntil([&] { return h.quantityOf(kB) == 4; }));
    EXPECT_EQ(h.state().order.items.keys(), (QStringList{kB, kA})) << "sortByLastAdd moves it first";
    EXPECT_DOUBLE_EQ(h.bloc->cartProductsCount(), 5);
    EXPECT_DOUBLE_EQ(h.bloc->calculatePriceItems(), 90);

    h.bloc->add(AddItemEvent{kA, 0, 5, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return !h.state().order.items.contains(kA); }));
    EXPECT_EQ(h.sales->adds.last().sellerId, QStringLiteral("u1")) << "no seller chosen: the cashier";
}

TEST(SaleBlocItems, FreePriceAgainstTheLimits) {
    struct Case {
        const char* what;
        DiscountLimitSettings settings;
        double supply;
        double price;
        bool written;
        std::optional<double> writtenPrice;
        std::optional<DiscountLimitViolation> notice;
    };
    const QList<Case> cases = {
        {"within the floor", limits(20, false, true), 0, 900, true, 900, {}},
        {"below the floor is raised to it", limits(20, false, true), 0, 500, true, 800, DiscountLimitViolation::maxDiscountExceeded},
        {"below the supply price is refused", limits(20, true, true), 850, 500, false, {}, DiscountLimitViolation::belowSupplyPrice},
        {"free-price limit off", limits(20, true, false), 850, 500, true, 500, {}},
    };
    for (const auto& c : cases) {
        SaleBlocHarness h;
        h.addProduct(product(kA, 1000));
        h.discounts->bases.insert(kA, DiscountPriceBasis{kA, QStringLiteral("Tea"), 1000, c.supply});
        h.open();
        h.discounts->push(c.settings);
        h.bloc->add(AddItemEvent{kA, 1, 5, {}, true, c.price, true, {}});
        ASSERT_TRUE(waitUntil([&] { return h.state().orderActionStatus == SubmissionStatus::success; })) << c.what;
        h.settle();
        EXPECT_EQ(h.sales->adds.size(), c.written ? 1 : 0) << c.what;
        if (c.written) {
            EXPECT_EQ(h.sales->adds[0].price, c.writtenPrice) << c.what;
        }
        if (c.notice) {
            ASSERT_TRUE(h.state().discountLimitNotice) << c.what;
            EXPECT_EQ(h.state().discountLimitNotice->violation, *c.notice) << c.what;
            EXPECT_EQ(h.state().discountLimitNotice->productNames, QStringList{QStringLiteral("Tea")}) << c.what;
        } else {
            EXPECT_FALSE(h.state().discountLimitNotice) << c.what;
        }
    }
}

TEST(SaleBlocItems, AFreePriceAddRemovesTheReceiptDiscountAndAPercentReceiptIsReapplied) {
    SaleBlocHarness h;
    h.addProduct(product(kA, 100));
    h.addProduct(product(kB, 100));
    h.open();
    h.bloc->add(AddItemEvent{kA, 2, 5, {}, {}, {}, false, {}});
    h.bloc->add(SetTotalDiscountEvent{QStringLiteral("PERCENTAGE"), 10, true, ChequeDiscountTrigger::manual});
    ASSERT_TRUE(waitUntil([&] { return h.state().hasTotalDiscount; }));

    // An ordinary add re-applies the receipt discount over the new lines.
    h.bloc->add(AddItemEvent{kA, 3, 5, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return h.sales->receiptDiscounts.size() == 2; }));
    EXPECT_EQ(h.sales->receiptDiscounts[1].value, 10);
    EXPECT_TRUE(h.sales->receiptDiscounts[1].active);

    // A typed price takes the receipt discount off and does not re-post it.
    h.bloc->add(AddItemEvent{kB, 1, 5, {}, true, 80, false, {}});
    ASSERT_TRUE(waitUntil([&] { return !h.state().hasTotalDiscount; }));
    h.settle();
    EXPECT_EQ(h.sales->clearTotalDiscountCalls, 1);
    EXPECT_EQ(h.state().totalDiscount, 0);
    EXPECT_EQ(h.state().totalDiscountType, QString());
    EXPECT_EQ(h.sales->receiptDiscounts.size(), 2);
}

TEST(SaleBlocItems, ClearingDropsSellersAndLines) {
    SaleBlocHarness h;
    h.addProduct(product(kA, 10));
    h.open();
    UserEntity seller;
    seller.id = QStringLiteral("s9");
    h.bloc->add(SelectSellerEvent{seller, 1});
    h.bloc->add(SetSellerEvent{seller});
    h.bloc->add(AddItemEvent{kA, 1, 7, {}, {}, {}, false, {}});
    ASSERT_TRUE(waitUntil([&] { return h.state().order.items.size() == 1; }));
    EXPECT_EQ(h.sales->adds.last().sellerId, QStringLiteral("s9"));
    h.bloc->add(ClearItemsEvent{QStringLiteral("o1")});
    ASSERT_TRUE(waitUntil([&] { return h.state().order.items.isEmpty(); }));
    EXPECT_TRUE(h.state().sellers.isEmpty());
    EXPECT_FALSE(h.state().selectedSeller.id);
}

}  // namespace
}  // namespace tovix::sale::test
