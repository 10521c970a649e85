// The product sender against the demo server: offline products go up in one batch and are
// confirmed, and one whose barcode the catalogue already holds comes back as a conflict.

#include "outbound_fixture.h"

#include "coro_test.h"
#include "core/database/database_fixture.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "features/sync_engine/data/repositories/product_import_outbound_repository_impl.h"
#include "core/network/http/http_client.h"
#include "features/sync_engine/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/data/repositories/product_outbound_repository_impl.h"
#include "features/sync_engine/domain/outbound_response_classifier.h"
#include "demo_server_client.h"
#include "server/demo_server.h"
#include "tovix_client/product_import/product_import_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using V = ProductSyncVerdict;

// Runs the real repository, data sources and API clients against a demo server started for each
// test, with the local side on the fixture's database.
class ProductSenderDemoTest : public OutboundDbTest {
protected:
    // The order matters: the server supplies the token and base address for the clients, the
    // clients go into the remote source, and the repository needs both sources.
    void SetUp() override {
        OutboundDbTest::SetUp();
        server = startDemoServer();
        auto http = demoHttpClient(demoAccessToken(*server));
        const QString base = server->baseUrl() + "/api";
        auto logger = api::apiParseErrorLogger();
        auto importsApi = std::make_shared<api::product_import::ProductImportApiClientImpl>(http, base, logger);
        auto productsApi = std::make_shared<api::products::ProductsApiClientImpl>(http, base, logger);
        local = std::make_shared<ProductOutboundLocalDataSource>(*db, *products);
        remote = std::make_shared<ProductImportRemoteDataSource>(importsApi, productsApi);
        // Takes the time from the fixture's variable instead of the system clock.
        repo = std::make_unique<ProductOutboundRepositoryImpl>(local, remote, [this] { return now; });
        // The demo data must hold at least one shop; its id is used for both products and
        // receipts.
        shopId = QString::fromStdString(server->store().shops.front()["id"].get<std::string>());
    }
    // The local source refers to the fixture's database and product store, so it is released
    // before the base teardown. The server stops last, when none of the objects that call it are
    // left.
    void TearDown() override {
        repo.reset();
        remote.reset();
        local.reset();
        OutboundDbTest::TearDown();
        server.reset();
    }
    // Stores an unconfirmed product and returns the operation that creates it. The operation is
    // built from ids only, so the product has to be saved first. Without a barcode one is made
    // from the id, which keeps products in a batch from clashing.
    OutboundOperation offline(const QString& id, const QString& barcode = {}) {
        auto p = product(id, false, QStringLiteral("sku-") + id, barcode.isEmpty() ? QStringLiteral("460000000") + id : barcode);
        p.product.outboundShopId = shopId;
        runTask(products->addUpdate(p));
        return factory->productCreate("co-1", "dev-1", id, shopId, "user-1");
    }
    // Runs prepare, send and classify as one step and returns the verdicts by product id. It does
    // not apply the outcomes itself, so the same operation can be passed in again.
    QHash<QString, V> verdictsOf(const QList<OutboundOperation>& ops) {
        const auto prepared = runTask(repo->prepare(ops));
        EXPECT_TRUE(prepared.refused.isEmpty());
        const auto answer = runTask(repo->send(prepared.lines));
        // A rejected or unknown answer is recorded as a failure with the server's text, but the
        // run goes on, so the verdict checks that follow will likely fail as well.
        if (const auto* r = std::get_if<ProductImportRejected>(&answer)) ADD_FAILURE() << r->error.text().toStdString();
        if (const auto* u = std::get_if<ProductImportUnknown>(&answer)) ADD_FAILURE() << u->error.text().toStdString();
        QHash<QString, V> out;
        for (const auto& o : OutboundResponseClassifier().classifyProductBatch(answer, prepared.lines).outcomes) {
            // Outcomes carry operation ids, while the tests think in product ids, so each outcome
            // is matched back to its operation.
            for (const auto& op : ops)
                if (op.operationId == o.operationId) out.insert(op.entityId, o.verdict);
        }
        return out;
    }
    // Counts instead of testing for presence, so that a product created twice shows as 2.
    int kept(const QString& id) const {
        int n = 0;
        for (const auto& p : server->store().products) n += p.value("id", std::string()) == id.toStdString() ? 1 : 0;
        return n;
    }

    std::unique_ptr<demo::DemoServer> server;
    std::shared_ptr<ProductOutboundLocalDataSource> local;
    std::shared_ptr<ProductImportRemoteDataSource> remote;
    std::unique_ptr<ProductOutboundRepositoryImpl> repo;
    QString shopId;
};

TEST_F(ProductSenderDemoTest, ABatchIsCreatedOnceAndATakenBarcodeIsAConflict) {
    const QString taken = QString::fromStdString(server->store().products.front()["barcode"].get<std::string>());
    const auto p1 = offline("p1");
    // A braced list is evaluated from left to right, so the products are stored in the order p1,
    // p2, p3. Only p3 takes the barcode already in the catalogue.
    const auto verdicts = verdictsOf({p1, offline("p2"), offline("p3", taken)});

    // The fallback is a verdict that no check here expects, so a product missing from the answer
    // fails the test.
    EXPECT_EQ(verdicts.value("p1", V::requeue), V::synced);
    EXPECT_EQ(verdicts.value("p2", V::requeue), V::synced);
    EXPECT_EQ(verdicts.value("p3", V::requeue), V::conflict);
    EXPECT_EQ(kept("p1"), 1);
    EXPECT_EQ(kept("p2"), 1);
    // The conflict concerns p3 alone: it leaves nothing on the server, while the other two lines
    // of its batch were created.
    EXPECT_EQ(kept("p3"), 0);

    // Sent again (its verdict was lost): the server's copy matches, so it counts as delivered.
    EXPECT_EQ(verdictsOf({p1}).value("p1", V::requeue), V::synced);
    EXPECT_EQ(kept("p1"), 1);
}

TEST_F(ProductSenderDemoTest, AnAcceptedGoodsReceiptAddsItsStockAndAnUnknownProductIsRefused) {
    const Json& known = server->store().products.front();
    const QString productId = QString::fromStdString(known["id"].get<std::string>());
    // Reads the stock from the server's own data on each call. It gives -1 when the product or its
    // entry for the shop is missing, so that case cannot pass for an empty stock.
    auto stockOf = [&] {
        for (const auto& p : server->store().products) {
            if (p.value("id", std::string()) != productId.toStdString()) continue;
            for (const auto& st : p["shop_measurement_values"])
                if (st.value("shop_id", std::string()) == shopId.toStdString()) return st["total_measurement_value"].get<double>();
        }
        return -1.0;
    };
    // The local copy takes the server's id, SKU and barcode and is marked as confirmed, so the
    // receipt refers to a product both sides know.
    runTask(products->addUpdate(product(productId, true, QString::fromStdString(known["sku"].get<std::string>()),
                                        QString::fromStdString(known["barcode"].get<std::string>()))));
    // Writes an accepted receipt with a single line of quantity 3 and returns the operation that
    // sends it. The receipt is stored before its line, which refers to it by id.
    auto document = [&](const QString& id, const QString& lineProduct) {
        ProductImportTableData d{id, "co-1", shopId, 1, "Receipt", "receipt", "accepted", "user-1", "User", fixedNow(), fixedNow(), std::nullopt, 1};
        ProductImportItemTableData l{id + "-l1", id, lineProduct, 3.0, 5.0, 9.0, QString("sup"), "Line", "", "sku-x", "bc-x", {}, {}};
        onDb(*db, [d, l](sql::Session& s) {
            ProductImportTable::upsert(s, d);
            ProductImportItemTable::upsert(s, l);
        });
        return factory->productImportAccept("co-1", "dev-1", id, {}, shopId, 1, "user-1");
    };
    ProductImportOutboundRepositoryImpl receipts(*imports, *products, remote);
    const double before = stockOf();

    const auto accepted = runTask(receipts.sendAccept(document("doc-1", productId)));
    EXPECT_TRUE(accepted.isSuccess()) << (accepted.error() ? accepted.error()->text().toStdString() : "");
    // The line's quantity of 3 must be added exactly once.
    EXPECT_EQ(stockOf(), before + 3);

    // This product exists neither on the server nor in the catalogue the test filled. The answer
    // is a terminal 404, so the receipt would not be tried again.
    const auto refused = runTask(receipts.sendAccept(document("doc-2", "not-on-the-server")));
    ASSERT_FALSE(refused.isSuccess());
    EXPECT_EQ(refused.error()->failureClass, OutboundFailureClass::terminal);
    EXPECT_EQ(refused.error()->code, "404");
    // Still only the first receipt's 3: the refused one has changed nothing for this product.
    EXPECT_EQ(stockOf(), before + 3);
}

}  // namespace
}  // namespace tovix::test
