// Soft deletion of an order: the flag and revision, the parent's returned quantities and the
// stock the order took going back to the catalogue.

#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/session.h"
#include "order_fixtures.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

// Product type ids. The type decides what a deletion does with a line: a kit also gives back its
// components, and a component of the service type is left out of that.
constexpr const char* kPlain = "69e939aa-9b8f-46a9-b605-8b2675475b7b";
constexpr const char* kKit = "864c77c7-5407-45dc-8289-3162b71dc653";
constexpr const char* kService = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";

class OrderDeleteTest : public OrderStoreTest {
protected:
    // Seeds a product with the given stock in shop-1 and a second row in shop-2.
    void product(const char* id, const char* type, double active, double inactive = 0) {
        exec(std::string("INSERT INTO products (id, product_type_id) VALUES ('") + id + "', '" + type + "')");
        exec(std::string("INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value, total_inactive_measurement_value) "
                         "VALUES ('") +
             id + "', 'shop-1', " + std::to_string(active) + ", " + std::to_string(inactive) + ")");
        // No order here is meant to touch shop-2. Its 100 active and NULL inactive show up as
        // "100.0/null", and any other value means that a stock change missed its shop filter.
        exec(std::string("INSERT INTO product_shop_stocks (product_id, shop_id, total_active_measurement_value) VALUES ('") + id +
             "', 'shop-2', 100)");
    }
    // The quantity is the amount of the part in one kit.
    void component(const char* kit, const char* part, double quantity) {
        exec(std::string("INSERT INTO product_set_products (kit_id, product_id, measurement_value) VALUES ('") + kit + "', '" + part + "', " +
             std::to_string(quantity) + ")");
    }
    // Gives "active/inactive" as text, such as "13.0/4.0". Joining with NULL would make the whole
    // result NULL in SQL, so a missing inactive value is written out as a word.
    std::string stockOf(const char* id, const char* shop = "shop-1") {
        RawDb raw(dbPath());
        return raw.one(std::string("SELECT total_active_measurement_value || '/' || coalesce(total_inactive_measurement_value, 'null') FROM "
                                   "product_shop_stocks WHERE product_id = '") +
                       id + "' AND shop_id = '" + shop + "'");
    }
    void remove(const QString& id) { runTask(dao().deleteOrder(id)); }
};

TEST_F(OrderDeleteTest, StockComesBackOnlyAsTheOrderTookIt) {
    struct Case {
        const char* name;
        std::optional<bool> paid;
        const char* futureTime;
        const char* expected;  // active/inactive of shop-1, from 10/4
    };
    // Each order has one line of 5 with 2 already returned, so at most 5 - 2 = 3 can come back.
    // The paid sale goes from 10 to 13 active; the parked unpaid order also takes those 3 off
    // inactive, 4 - 3 = 1. The drafts move nothing, since their stock was not taken.
    const Case cases[] = {
        {"paid sale: net back to active", true, nullptr, "13.0/4.0"},
        {"parked unpaid: back from inactive to active", false, "2026-12-24 10:00", "13.0/1.0"},
        {"parked and paid: the payment took it off inactive", true, "2026-12-24 10:00", "13.0/4.0"},
        {"unpaid draft took nothing", false, nullptr, "10.0/4.0"},
        {"draft without payment state took nothing", std::nullopt, nullptr, "10.0/4.0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new product and order per case keep the stock changes of one case out of the next.
        const std::string pid = "p" + std::to_string(++n);
        product(pid.c_str(), kPlain, 10, 4);
        const QString id = QStringLiteral("o%1").arg(n);
        auto o = simpleOrder(id, {simpleLine(QStringLiteral("l1"), QString::fromStdString(pid), 5, 2)});
        o.isPaid = c.paid;
        if (c.futureTime) o.futureTime = QString::fromUtf8(c.futureTime);
        // Storing the order leaves the seeded 10/4 alone, so any difference seen later comes from
        // the deletion.
        write({o});
        remove(id);
        EXPECT_EQ(stockOf(pid.c_str()), c.expected) << c.name;
        EXPECT_EQ(stockOf(pid.c_str(), "shop-2"), "100.0/null") << c.name;
        const auto back = read(id);
        // The order can still be read after deletion; the flag and the raised revision are set
        // even where no stock moves.
        EXPECT_EQ(back->deleted, true) << c.name;
        EXPECT_EQ(back->localRevision, 1) << c.name;
    }
}

TEST_F(OrderDeleteTest, ASecondDeletionChangesNothing) {
    product("p", kPlain, 10);
    write({simpleOrder(QStringLiteral("o"), {simpleLine(QStringLiteral("l"), QStringLiteral("p"), 3)})});
    remove(QStringLiteral("o"));
    // Without a check for the flag, this would raise the stock to 16 and the revision to 2.
    remove(QStringLiteral("o"));
    EXPECT_EQ(stockOf("p"), "13.0/0.0");
    EXPECT_EQ(read(QStringLiteral("o"))->localRevision, 1);
    // An unknown id is accepted quietly and creates nothing. The count of 1 also shows that a
    // deleted order is still a stored row.
    remove(QStringLiteral("not stored"));
    EXPECT_EQ(runTask(dao().count()), 1);
}

TEST_F(OrderDeleteTest, APermanentlyFailedOperationLeavesOnlyTheFlag) {
    product("p", kPlain, 10);
    write({simpleOrder(QStringLiteral("o"), {simpleLine(QStringLiteral("l"), QStringLiteral("p"), 3)})});
    // The creation of this order has failed for good, so the deletion gives no stock back: 10
    // stays 10 instead of becoming 13.
    exec("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES ('k', 'orderCreate', 'o', 'failedPermanent')");
    remove(QStringLiteral("o"));
    EXPECT_EQ(stockOf("p"), "10.0/0.0");
    EXPECT_EQ(read(QStringLiteral("o"))->deleted, true);
}

TEST_F(OrderDeleteTest, KitsGiveTheirPlainComponentsBackOncePerProduct) {
    product("kit", kKit, 0);
    product("A", kPlain, 1);
    product("B", kService, 1);
    product("C", kPlain, 1);
    component("kit", "A", 3);
    component("kit", "B", 1);
    // Two kits with 3 of A each return 2 * 3 = 6, taking A from 1 to 7, and the kit's own row goes
    // from 0 to 2. B is a service and stays at 1. The line whose product is not stored must not
    // stop the others.
    write({simpleOrder(QStringLiteral("o"), {simpleLine(QStringLiteral("l"), QStringLiteral("kit"), 2), simpleLine(QStringLiteral("gone"), QStringLiteral("missing"), 4)})});
    remove(QStringLiteral("o"));
    EXPECT_EQ(stockOf("kit"), "2.0/0.0");
    EXPECT_EQ(stockOf("A"), "7.0/0.0");
    EXPECT_EQ(stockOf("B"), "1.0/0.0");

    // A parked kit gives back its own quantity only.
    auto parked = simpleOrder(QStringLiteral("parked"), {simpleLine(QStringLiteral("l"), QStringLiteral("kit"), 1)});
    // The value is not a date, yet the order counts as parked: having a text here is enough.
    parked.futureTime = QStringLiteral("later");
    parked.isPaid = false;
    write({parked});
    remove(QStringLiteral("parked"));
    // Active goes from 2 to 3 and inactive from 0 to -1, so inactive stock is not held at zero.
    EXPECT_EQ(stockOf("kit"), "3.0/-1.0");
    EXPECT_EQ(stockOf("A"), "7.0/0.0");
    (void)stockOf("C");
}

TEST_F(OrderDeleteTest, DeletingAReturnTakesItsQuantitiesOffTheParentOnce) {
    auto parent = simpleOrder(QStringLiteral("sale"), {simpleLine(QStringLiteral("a1"), QStringLiteral("A"), 5, 1),
                                                       simpleLine(QStringLiteral("a2"), QStringLiteral("A"), 5, 3),
                                                       simpleLine(QStringLiteral("zero"), QStringLiteral("A"), 0, 2),
                                                       simpleLine(QStringLiteral("b"), QStringLiteral("B"), 5, 2)});
    auto ret = simpleOrder(QStringLiteral("ret"), {simpleLine(QStringLiteral("r1"), QStringLiteral("A"), 2, 2),
                                                   simpleLine(QStringLiteral("r2"), QStringLiteral("B"), 9, 9)});
    // The type together with the parent id makes this a return; the sale at the end of this test
    // has a parent but not the type.
    ret.orderType = QStringLiteral("RETURN");
    ret.parentId = QStringLiteral("sale");
    write({parent, ret});
    remove(QStringLiteral("ret"));
    // read() returns a temporary, so the list is copied here instead of being held by reference.
    const auto lines = *read(QStringLiteral("sale"))->orderDetail->orderItems;
    EXPECT_EQ(lines[0].returnedMeasurementValue, 0.0);  // 1 of the 2 here,
    EXPECT_EQ(lines[1].returnedMeasurementValue, 2.0);  // the other 1 here
    EXPECT_EQ(lines[2].returnedMeasurementValue, 2.0);  // a line that sold nothing stays
    EXPECT_EQ(lines[3].returnedMeasurementValue, 0.0);  // never below zero

    auto sale = simpleOrder(QStringLiteral("sale2"), {simpleLine(QStringLiteral("x"), QStringLiteral("A"), 1)});
    sale.parentId = QStringLiteral("sale");
    write({sale});
    remove(QStringLiteral("sale2"));
    // The deleted order had 1 of A but is no return, so the second line keeps its 2 instead of
    // falling to 1.
    EXPECT_EQ(read(QStringLiteral("sale"))->orderDetail->orderItems->at(1).returnedMeasurementValue, 2.0);
}

// Reports every product as a plain one without components, so the deletion gets as far as moving
// stock and fails there. No product rows are needed.
class FailingStock final : public OrderStockAdjuster {
public:
    std::optional<Product> product(sql::Session&, const QString&) override { return Product{QString::fromLatin1(kPlain)}; }
    QList<OrderKitComponent> kitComponents(sql::Session&, const QString&) override { return {}; }
    void moveStock(sql::Session&, const QString&, const std::optional<QString>&, double, double) override {
        throw std::runtime_error("stock write failed");
    }
};

TEST_F(OrderDeleteTest, AFailedStockWriteRollsTheDeletionBack) {
    dao().setStockAdjuster(std::make_shared<FailingStock>());
    const auto o = simpleOrder(QStringLiteral("o"), {simpleLine(QStringLiteral("l"), QStringLiteral("p"), 1)});
    write({o});
    EXPECT_ANY_THROW(remove(QStringLiteral("o")));
    // Comparing the whole order covers the flag and the revision too: both were undone along with
    // the failed stock write.
    EXPECT_EQ(read(QStringLiteral("o")), o);
}

TEST(OrderMapItemsTest, RewritesEveryLineAndLeavesOrdersWithoutLinesAlone) {
    auto o = simpleOrder(QStringLiteral("o"), {simpleLine(QStringLiteral("a"), QStringLiteral("p"), 1), simpleLine(QStringLiteral("b"), QStringLiteral("p"), 2)});
    // The function receives each line by value and returns its replacement: the second line
    // becomes 2 * 2 = 4, and fields it leaves alone, such as the id, carry over.
    const auto doubled = o.mapItems([](OrderItemRecord i) {
        i.measurementValue = *i.measurementValue * 2;
        return i;
    });
    EXPECT_EQ(doubled.orderDetail->orderItems->at(1).measurementValue, 4.0);
    EXPECT_EQ(doubled.orderDetail->orderItems->at(0).id, QStringLiteral("a"));
    // This removes the list itself, which is not the same as an empty one. Mapping must keep it
    // missing, or the comparison below fails.
    o.orderDetail->orderItems.reset();
    EXPECT_EQ(o.mapItems([](OrderItemRecord i) { return i; }), o);
}

}  // namespace
}  // namespace tovix::test
