/*
 * Runs the inbound sync runners (delta, cache bootstrap, reconciliation) against a test server
 * whose records and faults the tests edit directly, then checks what reached SQLite and the stored
 * cursors. The usual path is to change a server record, stamp it later than the last watermark,
 * run one resource and compare the local rows with the server's store. Rows and cursors stay
 * between the runs of one test, so the order of the runs is part of what is checked. The last two
 * tests call the address and timestamp helpers directly, without server or database.
 */
#include "runners_fixture.h"

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/product_stock_holds.h"
#include "core/database_sqlite/daos/shop_stock.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/search_index.h"

#include "tovix_client/products/product_requests.h"
#include "tovix_client/products/products_api_client.h"

#include <QTimeZone>

namespace tovix::sync::test {
namespace {

using R = SyncResource;

// The text carries no zone, so it must be UTC, and it ends at whole seconds. A positive offset
// puts a change safely past a watermark taken in the same second as the edit.
QString later(int seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST_F(RunnerTest, TheProductsDeltaPagesTheCatalogueInAndFollowsTheServersChangeTimes) {
    SyncLimits limits;
    limits.products = 70;
    const auto first = run(*delta, R::productsDelta, limits);
    ASSERT_TRUE(first.isSuccess()) << first.message.toStdString();
    const qint64 total = server->store().products.size();
    EXPECT_EQ(first.fetched, total);
    EXPECT_EQ(runTask(products->count()), total);
    const auto watermark = cursor(R::productsDelta).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(watermark.has_value());
    // A watermark in the future would hide changes stamped before it from the next delta; one
    // second of slack is allowed.
    EXPECT_LE(*watermark, QDateTime::currentDateTimeUtc().addSecs(1)) << "never ahead of the data";
    // The first load wrote without the search index and built it at its end.
    EXPECT_TRUE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));
    const QString firstName = QString::fromStdString(server->store().products[0]["name"].get<std::string>());
    // A ready index could still be an empty one, so a search by a stored name shows that it was
    // filled.
    const auto [found, rows] = runTask(productSearchDaoOf(*db).searchForSale(firstName, 500, 1, std::nullopt, true, true, {}));
    EXPECT_GE(found, 1) << firstName.toStdString();

    // A price change on the server arrives with the next run and moves the watermark.
    auto& changed = server->store().products[3];
    // A product edited straight in the store is followed by a new revision in these tests, while
    // orders, debts and customers are edited without one. Keep the increment with such an edit of
    // a product.
    const QString id = QString::fromStdString(changed["id"].get<std::string>());
    changed["name"] = "Renamed on the server";
    // An hour ahead makes the change strictly newer than the first watermark, which the last check
    // compares with greater-than.
    changed["updated_at"] = later(3600).toStdString();
    ++server->store().revision;
    const auto second = run(*delta, R::productsDelta, limits);
    ASSERT_TRUE(second.isSuccess());
    EXPECT_EQ(runTask(products->get(id))->product.name, QStringLiteral("Renamed on the server"));
    EXPECT_GT(*cursor(R::productsDelta).lastSuccessfulWatermarkUtc, *watermark);
}

// Another till's sales arrive with the next delta while this till's own sale stays taken: the
// server counts it only once it has acknowledged the upload, before the page was asked for.
TEST_F(RunnerTest, TheProductsDeltaKeepsThisTillsSaleTakenUntilAPageAskedAfterItsAcknowledgementCountsIt) {
    ASSERT_TRUE(run(*delta, R::productsDelta).isSuccess());
    // A product with stock in a shop both sides hold.
    Json* onServerPtr = nullptr;
    // Both pointers lead into the server's own records, so later changes through them are what the
    // next page answers. They stay valid because the test changes values and adds or removes no
    // product.
    Json* stockPtr = nullptr;
    // Looks for a product and shop that exist on both sides: a shop the local copy lacks would
    // leave nothing to compare. More than 5 in stock keeps the quantity above zero after the three
    // units sold below.
    for (auto& p : server->store().products) {
        const auto local = runTask(products->get(QString::fromStdString(p["id"].get<std::string>())));
        for (auto& st : p["shop_measurement_values"]) {
            const QString shopId = QString::fromStdString(st["shop_id"].get<std::string>());
            const bool held = local && std::any_of(local->shopStocks.begin(), local->shopStocks.end(),
                                                   [&](const ProductShopStockTableData& row) { return row.shopId == shopId; });
            if (held && st["total_active_measurement_value"].get<double>() > 5) {
                onServerPtr = &p;
                stockPtr = &st;
                break;
            }
        }
        // The inner break leaves just the loop over shops; this one ends the search.
        if (onServerPtr) break;
    }
    ASSERT_TRUE(onServerPtr);
    auto& onServer = *onServerPtr;
    auto& serverStock = *stockPtr;
    const QString id = QString::fromStdString(onServer["id"].get<std::string>());
    const QString shop = QString::fromStdString(serverStock["shop_id"].get<std::string>());
    const double before = serverStock["total_active_measurement_value"].get<double>();
    auto localStock = [&] {
        const auto stored = runTask(products->get(id));
        for (const auto& st : stored->shopStocks) {
            if (st.shopId == shop) return st.totalActiveMeasurementValue.value_or(0);
        }
        // Stands for a missing shop row. It cannot pass for a real result, since the stock starts
        // above 5 and the lowest value expected is 3 less.
        return -999.0;
    };
    // Both sides start from the same number, so the later differences come from the sales alone.
    ASSERT_EQ(localStock(), before);
    // This till sells 1: taken here and held, its upload owed.
    auto sell = [id, shop](sql::Session& s) {
        // The stock is lowered, the same -1 is held under order o-here, and the upload is recorded
        // as pending for that order, in one transaction. The hold tells the delta how much to take
        // off the server's number while the server has not counted this sale.
        shop_stock::move(s, id, shop, {-1, 0});
        stock_holds::hold(s, QStringLiteral("o-here"), id, shop, -1, 0);
        s.execute("INSERT INTO outbound_operations (deduplication_key, operation_id, kind, entity_id, status) VALUES (?, ?, ?, ?, ?)",
                  QStringLiteral("order:create:o-here"), QStringLiteral("op-here"), QStringLiteral("orderCreate"), QStringLiteral("o-here"),
                  QStringLiteral("pending"));
    };
    runTask(db->transaction(std::move(sell)));
    auto serverSells = [&](double quantity) {
        // Lowers the server's number and stamps the product a minute ahead, so that the next delta
        // has a reason to bring it.
        serverStock["total_active_measurement_value"] = serverStock["total_active_measurement_value"].get<double>() - quantity;
        onServer["updated_at"] = later(60).toStdString();
        ++server->store().revision;
    };
    // Changes the status and completion time of the outbound row and leaves the hold alone.
    // Dropping the hold is the delta's work, decided by comparing this time with the moment its
    // page was asked for.
    auto acknowledge = [this](qint64 atMs) {
        runTask(db->run([atMs](sql::Session& s) {
            s.execute("UPDATE outbound_operations SET status = 'succeeded', completed_at_ms = ? WHERE operation_id = 'op-here'", atMs);
        }));
    };

    serverSells(2);  // the other till
    ASSERT_TRUE(run(*delta, R::productsDelta).isSuccess());
    // With 10 at the start, the server now says 8 and the held sale takes one more, which gives 7.
    // Storing the server's number as it is would put this till's sold unit back on sale.
    EXPECT_EQ(localStock(), before - 3);
    // Acknowledged after this page was asked for: the page may not count it.
    acknowledge(QDateTime::currentMSecsSinceEpoch() + 60000);
    ASSERT_TRUE(run(*delta, R::productsDelta).isSuccess());
    // The server's number is still 2 below the start, so the sale shows only through the hold.
    // Dropping the hold on the acknowledgement alone would raise the stock to 8 in the same
    // example.
    EXPECT_EQ(localStock(), before - 3);
    // The server has counted it, and acknowledged it before the page: taken once.
    serverSells(1);
    // One millisecond back keeps the acknowledgement strictly before the page request, even when
    // both fall in the same millisecond.
    acknowledge(QDateTime::currentMSecsSinceEpoch() - 1);
    ASSERT_TRUE(run(*delta, R::productsDelta).isSuccess());
    // The server's number now includes this till's sale: 10 - 2 - 1 = 7. A hold still applied
    // would take the unit twice and give 6.
    EXPECT_EQ(localStock(), before - 3);
    auto holds = [](sql::Session& s) {
        auto stmt = s.prepare("SELECT count(*) FROM product_stock_holds");
        stmt->step();
        return stmt->int64(0);
    };
    // The hold's row is deleted once it is settled, not merely passed over, so it cannot lower a
    // later page.
    EXPECT_EQ(runTask(db->run(std::move(holds))), 0);
}

// A first load asks for its second page before the first answer tells the count; a catalogue
// of one page, full or not, is still written once and complete.
TEST_F(RunnerTest, AFirstLoadOfASinglePageStoresTheCatalogueOnce) {
    const qint64 total = server->store().products.size();
    // With a size equal to the total, the page is full and does not show by its length that it is
    // the last; with 30 more, it comes back short.
    for (const qint64 size : {total, total + 30}) {
        SCOPED_TRACE(size);
        // The cursors and the rows both go, so that each size starts as a first load. With the
        // cursor left in place, the second round would be an ordinary delta.
        runTask(db->run([](sql::Session& s) { s.exec("DELETE FROM sync_metadata;"); }));
        runTask(products->clear());
        SyncLimits limits;
        limits.products = int(size);
        const auto first = run(*delta, R::productsDelta, limits);
        ASSERT_TRUE(first.isSuccess()) << first.message.toStdString();
        EXPECT_EQ(first.fetched, total);
        // Persisted equal to the total shows that the second page, asked for early, added no
        // second write of the same products.
        EXPECT_EQ(first.persisted, total);
        EXPECT_EQ(runTask(products->count()), total);
        EXPECT_TRUE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));
    }
}

// A first load stopped after a write (as a killed program leaves the file: the pages it
// committed, the cursor where it was) is a first load again the next time, and what that one
// stores is what a whole load stores: no product lost, none written twice differently.
TEST_F(RunnerTest, AFirstLoadStoppedAfterAWriteStoresWhatAWholeLoadStoresWhenRunAgain) {
    // Flattens the products table and its child tables into one sorted list of lines, each
    // starting with its table's name, so that two loads can be compared whole. Sorting takes out
    // the order in which the rows were written, and NULL becomes a dash so that it differs from
    // empty text.
    const auto stored = [this] {
        return runTask(db->run([](sql::Session& s) {
            QStringList rows;
            for (const QString& table : QStringList{QStringLiteral("products")} + ProductDao::childTables()) {
                // A table name cannot be a bound parameter, so it is quoted into the statement;
                // the names come from the code, not from data.
                auto stmt = s.prepare("SELECT * FROM \"" + table.toStdString() + "\"");
                while (stmt->step()) {
                    QStringList values{table};
                    for (int c = 0; c < stmt->columnCount(); ++c) {
                        // The time the server's copy was first stored.
                        if (stmt->columnName(c) != QStringLiteral("server_confirmed_at_ms")) values << (stmt->isNull(c) ? QStringLiteral("-") : stmt->text(c));
                    }
                    rows << values.join(QLatin1Char('|'));
                }
            }
            rows.sort();
            return rows;
        }));
    };
    SyncLimits limits;
    limits.products = 10;
    ASSERT_TRUE(run(*delta, R::productsDelta, limits).isSuccess());
    const QStringList whole = stored();
    // With ten products a page there are more than six pages, so a run stopped at its first write
    // still has products left to store.
    ASSERT_GT(server->store().products.size(), 10 * 6) << "pages enough for several writes";

    runTask(db->run([](sql::Session& s) { s.exec("DELETE FROM sync_metadata;"); }));
    runTask(products->clear());
    SyncRunContext stopped = contextWith(limits);
    // Cancels on the first committed change to products, which puts the stop between two writes.
    // The captured copy of the token shares its state with the one in the context, so the runner
    // sees the cancellation.
    auto notices = db->onTablesChanged([token = stopped.cancellationToken](const QSet<QString>& tables) {
        if (tables.contains(QStringLiteral("products"))) token.cancel();
    });
    // A cancelled run leaves by exception instead of returning a failed result. The runner is
    // called directly because this context holds the token that the listener cancels.
    EXPECT_THROW(runTask(delta->run(graph.descriptorOf(R::productsDelta), stopped)), SyncCancelledException);
    notices.cancel();
    const qint64 written = runTask(products->count());
    // The two bounds show that the stop really fell in the middle: something was committed, but
    // not the whole catalogue.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, qint64(server->store().products.size()));
    // The cursor has to stay without a watermark; one taken from the written part would make the
    // next run skip the products that were never stored.
    EXPECT_FALSE(cursor(R::productsDelta).lastSuccessfulWatermarkUtc);

    // The partial rows are left in place on purpose, so this load writes over products that are
    // already there.
    const auto again = run(*delta, R::productsDelta, limits);
    ASSERT_TRUE(again.isSuccess()) << again.message.toStdString();
    EXPECT_EQ(runTask(products->count()), qint64(server->store().products.size()));
    EXPECT_EQ(stored(), whole);
    EXPECT_TRUE(runTask(db->run([](sql::Session& s) { return sql::search_index::ready(s); })));
}

TEST_F(RunnerTest, AProductEditedThroughTheServersApiArrivesWithTheNextDelta) {
    ASSERT_TRUE(run(*delta, R::productsDelta).isSuccess());
    // The server's paging keeps an index of change times; an edit must reach it.
    // Two edits with a delta after each: the second delta asks only for changes after the first
    // edit, which a stale index would not have.
    for (int position : {7, 9}) {
        const QString id = QString::fromStdString(server->store().products[position]["id"].get<std::string>());
        api::products::UpdateProductRequest edit;
        edit.id = id;
        edit.name = QStringLiteral("Edited through the API %1").arg(position);
        // The edit goes through the client, and the test sets neither updated_at nor the revision.
        // The server's own handler has to do what the other tests do by hand.
        runTask(api().products->updateProduct(id, edit));
        const auto next = run(*delta, R::productsDelta);
        ASSERT_TRUE(next.isSuccess()) << next.message.toStdString();
        EXPECT_EQ(runTask(products->get(id))->product.name, edit.name) << position;
    }
}

TEST_F(RunnerTest, TheOrdersDeltaStoresServerOrdersAndFollowsTheirLatestChangeTime) {
    auto& store = server->store().orders;
    // Positions 1 and 2 are edited below, and with two orders a page at least two pages are
    // needed.
    ASSERT_GE(store.size(), 3);
    // The newest change sits in the middle of the list, and one order is deleted on the server.
    const QString newest = later(3600);
    // A watermark taken from the first or last order read would miss this one, so the run has to
    // keep the maximum over its pages.
    store[1]["updated_at"] = newest.toStdString();
    store[2]["deleted"] = true;
    const QString deleted = QString::fromStdString(store[2]["id"].get<std::string>());
    SyncLimits limits;
    limits.orders = 2;  // several pages, and days split across them
    const auto result = run(*delta, R::ordersDelta, limits);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    // The deleted order counts as fetched and stays as a row. Orders keep their deletion as a
    // flag, unlike debts, whose rows are removed.
    EXPECT_EQ(result.fetched, qint64(store.size()));
    EXPECT_EQ(runTask(orders->getAllOrders()).size(), store.size());
    const auto watermark = cursor(R::ordersDelta).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(watermark.has_value());
    EXPECT_EQ(watermark->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), newest);
    const auto gone = runTask(orders->get(deleted));
    ASSERT_TRUE(gone.has_value()) << "a deletion arrives as the order's flag";
    EXPECT_EQ(gone->deleted, true);
    EXPECT_FALSE(gone->createdOffline);
}

// One order the server answers in a shape the records cannot read is left out of its page, by the
// delta and by the cache bootstrap alike: the other orders are written, the run succeeds and the
// cursor says how many records were unreadable; a later run that reads them all clears the count.
TEST_F(RunnerTest, AnUnreadableOrderIsSkippedAndCountedWhileTheRestOfThePassIsWritten) {
    auto& store = server->store().orders;
    ASSERT_GE(store.size(), 5);
    // Text where the reader takes a number makes the whole order unreadable.
    store[2]["order_detail"]["shift_id"] = "a text";
    const QString bad = QString::fromStdString(store[2]["id"].get<std::string>());
    struct Case {
        SyncResource resource;
        bool bootstrap;
    };
    for (const Case c : {Case{R::ordersDelta, false}, Case{R::ordersBootstrap, true}}) {
        SCOPED_TRACE(resourceName(c.resource).toStdString());
        // Empties the table between the two cases, so that orders written by the delta cannot pass
        // for those of the bootstrap.
        runTask(orders->clear());
        if (c.bootstrap) {
            // The cache's answer arrives over the websocket, so it is connected before the
            // bootstrap runner is made and run.
            connectSocket();
            makeBootstrap();
        }
        SyncLimits limits;
        limits.orders = 2;  // the bad order in the middle of a page, pages before and after it
        const auto result = c.bootstrap ? run(*bootstrap, c.resource, limits) : run(*delta, c.resource, limits);
        ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
        EXPECT_EQ(result.skippedRecords, 1);
        // Fetched counts the unreadable order too, while the table holds one fewer. With 5 orders
        // that is 5 fetched, 1 skipped and 4 stored.
        EXPECT_EQ(result.fetched, qint64(store.size()));
        EXPECT_EQ(runTask(orders->getAllOrders()).size(), store.size() - 1);
        EXPECT_FALSE(runTask(orders->get(bad)).has_value());
        EXPECT_EQ(cursor(c.resource).lastSkippedRecords, 1);
        EXPECT_TRUE(cursor(c.resource).hasSucceeded());
    }
    // A fraction is still a number and is readable here. The order's updated_at stays as it was,
    // so the rerun has to read the order again without a newer change time.
    store[2]["order_detail"]["shift_id"] = 12.9;
    const auto again = run(*delta, R::ordersDelta);
    ASSERT_TRUE(again.isSuccess()) << again.message.toStdString();
    EXPECT_EQ(cursor(R::ordersDelta).lastSkippedRecords, 0);
    EXPECT_TRUE(runTask(orders->get(bad)).has_value());
}

TEST_F(RunnerTest, TheDebtsDeltaWritesLiveDebtsAndRemovesThoseTheServerDeleted) {
    ASSERT_GE(server->store().debts.size(), 2);
    const auto first = run(*delta, R::clientDebts);
    ASSERT_TRUE(first.isSuccess()) << first.message.toStdString();
    const QString gone = QString::fromStdString(server->store().debts[0]["id"].get<std::string>());
    // Proves that the debt was stored first; otherwise its absence after the second run would show
    // nothing.
    ASSERT_TRUE(runTask(debts->find(gone)).has_value());
    EXPECT_EQ(runTask(debts->find(gone))->companyId, server->store().companyId);

    // deleted_at marks the debt as deleted, and the newer updated_at is what brings it into the
    // next delta. Without the second stamp the deletion would stay behind the watermark.
    server->store().debts[0]["deleted_at"] = later(0).toStdString();
    server->store().debts[0]["updated_at"] = later(3600).toStdString();
    const auto second = run(*delta, R::clientDebts);
    ASSERT_TRUE(second.isSuccess()) << second.message.toStdString();
    EXPECT_FALSE(runTask(debts->find(gone)).has_value());
    EXPECT_EQ(legacy->forgottenDebts, QStringList{gone}) << "the legacy copy goes too";
    const QString next = QString::fromStdString(server->store().debts[1]["id"].get<std::string>());
    EXPECT_TRUE(runTask(debts->find(next)).has_value());

    // The legacy store cannot forget: the page fails although SQLite has deleted the debt.
    legacy->answer = false;
    const auto before = cursor(R::clientDebts).lastSuccessfulWatermarkUtc;
    // Two hours ahead, because the previous deletion already moved the watermark to about one hour
    // ahead.
    server->store().debts[1]["deleted_at"] = later(0).toStdString();
    server->store().debts[1]["updated_at"] = later(7200).toStdString();
    const auto third = run(*delta, R::clientDebts);
    EXPECT_FALSE(third.isSuccess());
    // SQLite's deletion is not rolled back when the legacy store fails. Reading the page again
    // must therefore cope with a debt that is already gone locally.
    EXPECT_FALSE(runTask(debts->find(next)).has_value());
    EXPECT_EQ(cursor(R::clientDebts).lastSuccessfulWatermarkUtc, before) << "the page is read again next time";
}

TEST_F(RunnerTest, ADebtsRunStoppedAtItsRowCapMovesTheWatermarkOnlyAsFarAsItRead) {
    // More changed debts than one run reads, each a second newer than the one before.
    auto& store = server->store().debts;
    // A copy, taken before the store is cleared; a reference would point at a removed record.
    const Json model = store.first();
    store.clear();
    // Starting a day back keeps the 10050 stamps, which span less than three hours, in the past.
    // Stamps one second apart stay distinct in a format that holds whole seconds.
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    auto stamp = [&](int i) { return base.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    for (int i = 0; i < 10050; ++i) {
        Json d = model;
        d["id"] = QStringLiteral("debt-%1").arg(i).toStdString();
        d["updated_at"] = stamp(i).toStdString();
        store.push_back(std::move(d));
    }
    SyncLimits limits;
    // Two pages of 5000 reach the cap of 10000 rows, which leaves the 50 debts numbered 10000 to
    // 10049 unread.
    limits.debts = 5000;
    const auto first = run(*delta, R::clientDebts, limits);
    ASSERT_TRUE(first.isSuccess()) << first.message.toStdString();
    EXPECT_EQ(first.fetched, 10000);
    const auto watermark = cursor(R::clientDebts).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(watermark.has_value());
    // The ids count from 0, so the ten-thousandth row is debt 9999. A watermark at the newest
    // stamp, 10049, would lose the 50 unread debts for good.
    EXPECT_EQ(watermark->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), stamp(9999)) << "the last row read, not the newest on the server";
    EXPECT_FALSE(runTask(debts->find(QStringLiteral("debt-10049"))).has_value());

    const auto second = run(*delta, R::clientDebts, limits);
    ASSERT_TRUE(second.isSuccess()) << second.message.toStdString();
    EXPECT_TRUE(runTask(debts->find(QStringLiteral("debt-10049"))).has_value()) << "the rows past the cap come with the next run";
}

TEST_F(RunnerTest, TheCustomersKeysetRemovesTombstonesButKeepsACustomerWithUnsentLocalWork) {
    ASSERT_GE(server->store().customers.size(), 3);
    SyncLimits limits;
    limits.customers = 7;
    const auto first = run(*delta, R::customersDelta, limits);
    ASSERT_TRUE(first.isSuccess()) << first.message.toStdString();
    EXPECT_EQ(runTask(customers->count()), server->store().customers.size());
    const auto c1 = cursor(R::customersDelta);
    // The customers' cursor carries a row id beside the time, so that the next page can start
    // between two customers changed in the same second.
    ASSERT_TRUE(c1.lastSuccessfulRowId.has_value());

    auto idOf = [&](int i) { return QString::fromStdString(server->store().customers[i]["id"].get<std::string>()); };
    const QString removed = idOf(0), pending = idOf(1);
    for (int i : {0, 1}) {
        server->store().customers[i]["deleted_at"] = 1714550400;
        // The second customer is stamped one second after the first, which makes it the last row
        // of the run and fixes the row id expected in the cursor.
        server->store().customers[i]["last_update_date"] = later(3600 + i).toStdString();
    }
    // Stands in for the lookup of unsent local work. It receives the ids the delta asks about and
    // returns those that must not be removed, here at most the one pending customer.
    customers->pendingMutationsAmong = [pending](sql::Session&, const QSet<QString>& ids) {
        return ids.contains(pending) ? QSet<QString>{pending} : QSet<QString>{};
    };
    const auto second = run(*delta, R::customersDelta, limits);
    ASSERT_TRUE(second.isSuccess()) << second.message.toStdString();
    EXPECT_FALSE(runTask(customers->find(removed)).has_value());
    EXPECT_TRUE(runTask(customers->find(pending)).has_value());
    // The cursor moves past the kept customer although its deletion was not carried out, so one
    // customer with unsent work does not hold up those after it.
    EXPECT_EQ(cursor(R::customersDelta).lastSuccessfulRowId, pending);
    EXPECT_EQ(legacy->forgottenCustomers, QStringList{removed}) << "only what SQLite removed leaves the legacy store";
}

TEST_F(RunnerTest, TheReconciliationMarksProductsTheServerDeletedAndLeavesTheRest) {
    ASSERT_TRUE(run(*delta, R::productsDelta).isSuccess());
    auto& store = server->store().products;
    qint64 live = 0;
    // A product without the flag counts as live. The count is taken before the two deletions, so
    // it equals the number of products the local side still believes live and has to ask about.
    for (const auto& p : store) live += p.value("deleted", false) == true ? 0 : 1;
    // Both must be live beforehand, or fewer than two products would be newly marked.
    ASSERT_FALSE(store[0].value("deleted", false) == true || store[5].value("deleted", false) == true);
    const QString a = QString::fromStdString(store[0]["id"].get<std::string>());
    const QString b = QString::fromStdString(store[5]["id"].get<std::string>());
    store[0]["deleted"] = true;
    store[5]["deleted"] = true;
    ++server->store().revision;
    SyncLimits limits;
    limits.products = 40;  // several chunks
    const auto result = run(*reconcile, R::deletedProductsReconcile, limits);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    EXPECT_EQ(result.fetched, live);
    EXPECT_EQ(result.persisted, 2);
    // The product stays as a row, flagged as deleted and hidden, so it can still be looked up by
    // id.
    EXPECT_TRUE(runTask(products->get(a))->product.deleted.value_or(false));
    EXPECT_FALSE(runTask(products->get(a))->product.isVisible);
    EXPECT_FALSE(runTask(products->get(QString::fromStdString(store[1]["id"].get<std::string>())))->product.deleted.value_or(false));

    // A failing chunk leaves the resource unreconciled.
    server->faults().addFailure({QStringLiteral("/api/v2/product-search-with-filters"), QStringLiteral("POST"), 500, 1, {}});
    // One failed request is enough to fail the whole run, since products of an unanswered chunk
    // are not known to be present or deleted. The message gives the number of such chunks.
    const auto incomplete = run(*reconcile, R::deletedProductsReconcile, limits);
    EXPECT_TRUE(incomplete.isFailure());
    EXPECT_NE(incomplete.message.indexOf(QStringLiteral("InboundSyncReconcileIncompleteException: 1 chunk(s)")), -1);
}

TEST_F(RunnerTest, TheProductsBootstrapLoadsTheCacheChunksAnnouncedOnTheWebsocketAndSeedsItsDelta) {
    connectSocket();
    makeBootstrap();
    const auto result = run(*bootstrap, R::productsBootstrap);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    EXPECT_EQ(result.fetched, qint64(server->store().products.size()));
    EXPECT_EQ(runTask(products->count()), qint64(server->store().products.size()));
    const auto seeded = cursor(R::productsDelta).lastSuccessfulWatermarkUtc;
    ASSERT_TRUE(seeded.has_value());
    // The bootstrap hands its own watermark to the products delta, which then asks for changes
    // since the cache instead of paging the whole catalogue again.
    EXPECT_EQ(seeded, cursor(R::productsBootstrap).lastSuccessfulWatermarkUtc);
}

// What a first load's step tells while it runs: the rows as they are written, and after them the
// build of their indexes part by part, announced (0 of 0) before the first row.
struct StepReports {
    // Both lists keep pairs of done and total in the order they were reported.
    std::vector<std::pair<qint64, qint64>> rows;
    std::vector<std::pair<int, int>> build;
    bool buildBeforeRows = false;  // a build report came before the first rows report
    bool rowsAfterBuild = false;   // a rows report came once the build had begun
    // The callbacks keep a pointer to this object, so it must stay in place and outlive the run it
    // is attached to.
    void attach(SyncRunContext& c) {
        c.onRows = [this](qint64 done, qint64 all) {
            rows.emplace_back(done, all);
            // The opening 0 of 0 is an announcement, not the build itself, so rows are expected
            // after it. They count as late once a report with a real total has come.
            rowsAfterBuild = rowsAfterBuild || (!build.empty() && build.back().second > 0);
        };
        c.onBuild = [this](int done, int total) {
            buildBeforeRows = buildBeforeRows || rows.empty();
            build.emplace_back(done, total);
        };
    }
    // The build's parts from 0 to all, never back, each report of the same total.
    void expectAWholeBuild() const {
        // The shortest list that can pass is the announcement, the start and one finished report.
        // An example with five parts: (0,0), (0,5), (2,5), (5,5). A failed assertion leaves this
        // function only, and the calling test goes on.
        ASSERT_GE(build.size(), 3u);
        EXPECT_TRUE(buildBeforeRows);
        EXPECT_FALSE(rowsAfterBuild);
        EXPECT_EQ(build.front(), std::make_pair(0, 0));
        const int total = build.back().second;
        EXPECT_GT(total, 2);
        EXPECT_EQ(build.back().first, total);
        EXPECT_EQ(build[1], std::make_pair(0, total)) << "the build begins at none of its parts";
        // Starts at 2 because the first two reports were compared exactly; the 0 of 0 has a
        // different total and would break the check for a constant one.
        for (std::size_t i = 2; i < build.size(); ++i) {
            EXPECT_EQ(build[i].second, total);
            EXPECT_GE(build[i].first, build[i - 1].first);
        }
    }
};

TEST_F(RunnerTest, TheProductsBootstrapReportsItsRowsAgainstTheAnnouncedTotalAndLeavesTheIndexesBuilt) {
    connectSocket();
    makeBootstrap();
    const qint64 total = server->store().products.size();
    StepReports steps;
    // A context of the test's own is needed here, because the callbacks have to be attached before
    // the run starts.
    SyncRunContext c = contextWith();
    steps.attach(c);
    const auto result = runTask(bootstrap->run(graph.descriptorOf(R::productsBootstrap), c));
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    const auto& reports = steps.rows;
    ASSERT_GE(reports.size(), 2u);
    // The total is known from the announcement before any row is written, so the first report
    // already carries it.
    EXPECT_EQ(reports.front(), std::make_pair(qint64(0), total));
    EXPECT_EQ(reports.back(), std::make_pair(total, total));
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
    // Reported from the database thread while it builds, heard here before the step ends.
    steps.expectAWholeBuild();
    EXPECT_GT(steps.build.size(), 4u) << "the search index tells its parts one by one";
    // The first load wrote without the secondary indexes; they are back once it ends.
    const auto missing = runTask(db->run([](sql::Session& s) {
        int absent = 0;
        // The list of indexes comes from the dao itself, so an index added there is checked here
        // as well. Each name is looked up in SQLite's own schema table, and those absent are
        // counted.
        for (const auto* index : ProductDao::loadIndexes()) {
            auto stmt = s.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
            stmt->bind(1, QString::fromUtf8(index->name));
            if (!stmt->step()) ++absent;
        }
        return absent;
    }));
    EXPECT_EQ(missing, 0);
    // A found barcode shows the search works on the written catalogue.
    const QString barcode = QString::fromStdString(server->store().products[5]["barcode"].get<std::string>());
    EXPECT_FALSE(runTask(products->anyBarcodeSearch(barcode)).isEmpty());
}

TEST_F(RunnerTest, TheCustomersAndOrdersBootstrapsTellTheirRowsAndThenTheirIndexesBuild) {
    connectSocket();
    makeBootstrap();
    struct Case {
        R resource;
        qint64 rows;
    };
    const Case cases[] = {{R::customersBootstrap, qint64(server->store().customers.size())},
                          {R::ordersBootstrap, qint64(server->store().orders.size())}};
    for (const auto& k : cases) {
        SCOPED_TRACE(resourceName(k.resource).toStdString());
        // With no records on the server, a run that reported nothing would be hard to tell from a
        // broken one.
        ASSERT_GT(k.rows, 0);
        StepReports steps;
        SyncRunContext c = contextWith();
        steps.attach(c);
        const auto result = runTask(bootstrap->run(graph.descriptorOf(k.resource), c));
        ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
        ASSERT_FALSE(steps.rows.empty());
        EXPECT_EQ(steps.rows.back(), std::make_pair(k.rows, k.rows));
        steps.expectAWholeBuild();
    }
}

// A session's first pass may ask for the cache while its websocket is still connecting; the
// answer is pushed once, so the request waits for the socket (the pages fail here, so only the
// cache can load the catalogue).
TEST_F(RunnerTest, ACacheAskedForWhileTheWebsocketConnectsGetsItsAnswer) {
    using namespace std::chrono_literals;
    // The first connection to the websocket is held back 700 ms, so the bootstrap below starts
    // before the socket is up.
    server->faults().addDelay({QStringLiteral("/ws"), 700ms, 1});
    server->faults().addFailure({QStringLiteral("/api/v2/product-search"), QStringLiteral("GET"), 500, 1000, {}});
    startSocket();
    makeBootstrap();
    // Changes a copy of the descriptor, so the graph keeps its own number of retries. A retry
    // could otherwise hide a lost first answer.
    auto once = graph.descriptorOf(R::productsBootstrap);
    once.maxRetries = 0;  // the first request's answer has to arrive
    const auto result = runTask(bootstrap->run(once, contextWith()));
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    EXPECT_EQ(runTask(products->count()), qint64(server->store().products.size()));
}

TEST_F(RunnerTest, AChunkThatIsGoneIsRescuedThroughTheDeltaPages) {
    connectSocket();
    makeBootstrap();
    // One chunk answers 404 once while the rest of the cache stays readable. The full product
    // count at the end shows that its products came by another way.
    server->faults().addFailure({QStringLiteral("/cache/products/1"), QStringLiteral("GET"), 404, 1, {}});
    SyncLimits limits;
    limits.products = 1000;
    const auto result = run(*bootstrap, R::productsBootstrap, limits);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    EXPECT_EQ(runTask(products->count()), qint64(server->store().products.size()));
    EXPECT_TRUE(cursor(R::productsDelta).lastSuccessfulWatermarkUtc.has_value());
}

TEST_F(RunnerTest, ACustomersCacheThatNeverAnswersHandsTheLoadToTheKeysetDelta) {
    makeBootstrap();  // no websocket: the answer never comes
    const auto result = run(*bootstrap, R::customersBootstrap);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    // Success with nothing fetched means the load was handed over. The customers delta's cursor
    // must stay empty, or that delta would skip the customers this run did not load.
    EXPECT_EQ(result.fetched, 0);
    EXPECT_FALSE(cursor(R::customersDelta).lastSuccessfulWatermarkUtc.has_value()) << "the keyset starts from the beginning";
}

TEST_F(RunnerTest, TheOnDiskCacheIsReadFromTheApplicationsFolderWhenTheServersCacheFails) {
    makeBootstrap();  // no websocket
    QDir(dir.filePath(QStringLiteral("documents"))).mkpath(QStringLiteral("tovix/order-cache"));
    // This local list hides the fixture's member of the same name, which is why the checks below
    // go through this->orders.
    Json orders = Json::array();
    orders.push_back({{"id", "o-1"}, {"company_id", server->store().companyId.toStdString()}, {"order_number", "A-1"}, {"updated_at", "2024-05-01 10:00:00"}});
    // An order of another company in the same file is left out, so one of the two is persisted.
    orders.push_back({{"id", "o-2"}, {"company_id", "another company"}, {"order_number", "B-1"}});
    // The extension is in capitals to show that the file is found whatever the case of its ending.
    QFile file(dir.filePath(QStringLiteral("documents/tovix/order-cache/batch.JSON")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(orders.dump()));
    // Closing writes out the buffered data before the bootstrap reads the file.
    file.close();
    const auto result = run(*bootstrap, R::ordersBootstrap);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    EXPECT_EQ(result.persisted, 1);
    EXPECT_TRUE(runTask(this->orders->get(QStringLiteral("o-1"))).has_value());
    EXPECT_FALSE(runTask(this->orders->get(QStringLiteral("o-2"))).has_value());
    // The watermark comes from the stored order's own updated_at, read as UTC, and not from the
    // time of the run or of the file.
    EXPECT_EQ(cursor(R::ordersBootstrap).lastSuccessfulWatermarkUtc, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
}

TEST(CacheAddresses, OnlyHttpsOrLoopbackHttpChunksAreFetchedAndQueriesAreNotShown) {
    EXPECT_TRUE(InboundCacheDataSource::isAllowedChunkUrl(QStringLiteral("https://cdn.example.com/c/1.json?sig=abc")));
    EXPECT_TRUE(InboundCacheDataSource::isAllowedChunkUrl(QStringLiteral("http://127.0.0.1:8080/cache/products/1")));
    EXPECT_TRUE(InboundCacheDataSource::isAllowedChunkUrl(QStringLiteral("http://localhost/cache/1")));
    // Plain http is accepted for this machine's own addresses alone; the same path on another host
    // is refused, as is a scheme that is not http at all.
    EXPECT_FALSE(InboundCacheDataSource::isAllowedChunkUrl(QStringLiteral("http://cdn.example.com/c/1.json")));
    EXPECT_FALSE(InboundCacheDataSource::isAllowedChunkUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(InboundCacheDataSource::isAllowedChunkUrl(QStringLiteral("")));
    // The query can carry a signature or a token, so it is cut off whole and the path is kept.
    EXPECT_EQ(InboundCacheDataSource::withoutQuery(QStringLiteral("https://cdn.example.com/c/1.json?sig=abc&token=x")),
              QStringLiteral("https://cdn.example.com/c/1.json"));
}

TEST(SyncTimestamps, ServerTimesAreReadAsUtcWhateverTheirForm) {
    const QDateTime ten(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(SyncTimestampParser::parseUtc(QStringLiteral("2024-05-01 10:00:00")), ten);
    // 15:00 at five hours east is 10:00 UTC. The offset is read with and without its colon, and a
    // text with no zone counts as UTC.
    EXPECT_EQ(SyncTimestampParser::parseUtc(QStringLiteral("2024-05-01T15:00:00+05:00")), ten);
    EXPECT_EQ(SyncTimestampParser::parseUtc(QStringLiteral("2024-05-01T15:00:00+0500")), ten);
    EXPECT_EQ(SyncTimestampParser::parseUtc(QStringLiteral("2024-05-01T10:00:00Z")), ten);
    EXPECT_EQ(SyncTimestampParser::parseUtc(QStringLiteral("")), std::nullopt);
    // Text that is no time gives no value instead of an exception or a default date, so a caller
    // can tell that there is nothing to compare.
    EXPECT_EQ(SyncTimestampParser::parseUtc(QStringLiteral("tomorrow")), std::nullopt);
    // Writing a cursor converts to UTC first: 15:00 in a zone of 5 * 3600 seconds comes out as
    // 10:00:00, without a zone in the text.
    EXPECT_EQ(formatCursor(QDateTime(QDate(2024, 5, 1), QTime(15, 0), QTimeZone(5 * 3600))), QStringLiteral("2024-05-01 10:00:00"));
    // The second position is 900 ms later but has the smaller id. Cursors keep whole seconds, so
    // both count as 10:00:00 and "b" comes after "a"; comparing the milliseconds would turn the
    // order round.
    RowPosition a{QStringLiteral("b"), ten}, b{QStringLiteral("a"), ten.addMSecs(900)};
    EXPECT_TRUE(a.isAfter(b)) << "same whole second: the id decides";
    EXPECT_FALSE(b.isAfter(a));
    // A position without an id sorts before any id of the same second, so rows of that second are
    // still ahead of it.
    EXPECT_TRUE(a.isAfter(RowPosition{std::nullopt, ten}));
}

}  // namespace
}  // namespace tovix::sync::test
