/*
 * Checks how locally created products and goods receipts become uploads to the import endpoint,
 * and how the answers become outcomes. The mapper test is pure; the two fixtures store rows in the
 * test database, build operations with the factory and run the repositories against the scripted
 * HTTP server. Receipts go through validate and then sendAccept, products through prepare, send
 * and, after a duplicate, resolveConflict. Operations are plain values, so the tests alter copies
 * to stand for stale or failed ones. An empty request list shows that a refusal came before
 * anything was sent.
 */
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"
#include "features/sync_engine/data/mappers/product_import_request_mapper.h"
#include "features/sync_engine/data/repositories/product_import_outbound_repository_impl.h"
#include "features/sync_engine/data/repositories/product_outbound_repository_impl.h"
#include "sender_fixture.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using FC = OutboundFailureClass;
using S = OutboundOperationStatus;
const QString kUpload = QStringLiteral("/api/v2/product-import/create-with-products");
const QString kLookup = QStringLiteral("/api/v2/product-search-with-filters");

TEST(ProductImportRequestMapperTest, OfflineProductsBecomeCreateRowsOrAreRefused) {
    // Gives an empty string when the mapper accepts the product, so a comparison with an expected
    // text also fails if nothing was refused.
    auto refusal = [](const ProductSnapshot& p) {
        const auto r = ProductImportRequestMapper::toProductImportItem(p, "imp");
        const auto* e = std::get_if<OutboundError>(&r);
        return e ? e->message : QString();
    };
    // The spaces around SKU, barcode and name are there to be trimmed: " sku " must arrive as
    // "sku" and " Tea " as "Tea".
    ProductSnapshot service = product("p1", false, " sku ", " bc ");
    service.product.name = QString(" Tea ");
    ProductCustomFieldTableData kept{"p1", QString("f1"), {}, {}, QString(" red "), {}};
    // A custom field of only spaces is dropped, while a filled one keeps its spaces: two fields go
    // in, one comes out, still " red ".
    ProductCustomFieldTableData blank{"p1", QString("f2"), {}, {}, QString("  "), {}};
    service.customFields = {kept, blank};
    service.product.categoryId = QString("cat-row");
    // std::get throws if the mapper returned an error, so an unexpected refusal ends the test
    // here.
    const auto row = std::get<api::product_import::ProductImportItemDto>(ProductImportRequestMapper::toProductImportItem(service, "imp"));
    EXPECT_EQ(row.operation, "create");
    EXPECT_EQ(row.importItemId, "imp");
    EXPECT_EQ(row.name, "Tea");
    EXPECT_EQ(row.sku, "sku");
    // This test sets no stock for the product and the quantity comes out as 1. The product of type
    // kProductTypeProduct below gets no such default.
    EXPECT_EQ(row.measurementValue, Number(1.0));
    EXPECT_EQ(row.categoryIds, QList<QString>{"cat-row"});
    ASSERT_EQ(row.productCustomFields.size(), 1);
    EXPECT_EQ(row.productCustomFields[0].value, " red ");
    EXPECT_EQ(row.wholesalePrice, Number(0.0));

    ProductSnapshot simple = product("p2", false);
    simple.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
    // The stock has to come from the shop the product is sent for, so this id and the stock row's
    // shopId must agree.
    simple.product.outboundShopId = QString("shop-1");
    ProductShopStockTableData stock;
    stock.productId = "p2";
    stock.shopId = QString("shop-1");
    stock.totalMeasurementValue = 0;
    simple.shopStocks = {stock};
    // A stock row with quantity 0 is refused just because it is not positive; raising it to 4
    // makes the same snapshot pass with quantity 4.
    EXPECT_EQ(refusal(simple), QString::fromUtf8("no positive initial stock for shop shop-1 — the import will not guess one"));
    simple.shopStocks[0].totalMeasurementValue = 4;
    EXPECT_EQ(std::get<api::product_import::ProductImportItemDto>(ProductImportRequestMapper::toProductImportItem(simple, "i")).measurementValue,
              Number(4.0));

    ProductSnapshot blankSku = product("p3", false);
    // A SKU of spaces is not empty as stored, but it is blank once trimmed and so counts as
    // missing.
    blankSku.product.sku = QString("   ");
    EXPECT_EQ(refusal(blankSku), "name, SKU and barcode are all required for an offline product");
    ProductSnapshot kit = product("p4", false);
    kit.product.productTypeId = QString("kit");
    EXPECT_EQ(refusal(kit), "product type kit cannot be created offline");
}

// Holds one accepted document and the operation that sends it. The document's three lines cover a
// product in the catalogue, one that is not, and a quantity of zero.
class GoodsReceiptSenderTest : public SenderTest {
protected:
    void SetUp() override {
        // Must run first: it starts the servers and creates importsApi and productsApi, which the
        // data source below is built from.
        SenderTest::SetUp();
        remote = std::make_shared<ProductImportRemoteDataSource>(importsApi, productsApi);
        repo = std::make_unique<ProductImportOutboundRepositoryImpl>(*imports, *products, remote);
        // The catalogue pair differs from the pair addLine gives l1 (sku-l1, bc-l1), so a test can
        // tell which of the two was sent.
        runTask(products->addUpdate(product("p1", true, "SKU-NOW", "BC-NOW")));
        // Revision 2 is also what the operation below is approved at; validate compares the two.
        document("doc", "accepted", 2);
        addLine("l1", "doc", "p1", 3);
        addLine("l2", "doc", "gone", 2);
        addLine("l3", "doc", "p9", 0);
        accept = factory->productImportAccept("co-1", "dev-1", "doc", {}, "shop-1", 2, "user-1");
    }
    // Stores a document for the fixed company and shop. Status and revision are parameters because
    // validate decides on them.
    void document(const QString& id, const QString& status, qint64 revision) {
        ProductImportTableData d{id, "co-1", "shop-1", 1, "Receipt", "receipt", status, "user-1", "User", fixedNow(), fixedNow(), std::nullopt, revision};
        onDb(*db, [d](sql::Session& s) { ProductImportTable::upsert(s, d); });
    }
    // The line's own SKU and barcode are derived from its id, for example sku-l2 and bc-l2 for l2.
    void addLine(const QString& id, const QString& doc, const QString& productId, double quantity) {
        ProductImportItemTableData l{id, doc, productId, quantity, 5.0, 9.0, QString("sup"), "Line " + id, "", "sku-" + id, "bc-" + id, {}, {}};
        onDb(*db, [l](sql::Session& s) { ProductImportItemTable::upsert(s, l); });
    }
    // On an unexpected success this records a test failure and returns an empty error, so callers
    // can compare fields without a null check.
    OutboundError failure(const OutboundResult& r) {
        EXPECT_FALSE(r.isSuccess());
        return r.error() ? *r.error() : OutboundError{};
    }
    std::shared_ptr<ProductImportRemoteDataSource> remote;
    std::unique_ptr<ProductImportOutboundRepositoryImpl> repo;
    OutboundOperation accept;
};

TEST_F(GoodsReceiptSenderTest, TheReceiptAttachesEveryPositiveLineWithTheCataloguesCurrentPair) {
    // validate returns an optional error; an empty one means the receipt may be sent.
    EXPECT_FALSE(runTask(repo->validate(accept)));
    // The body's own status 200 is enough for success, even though the answer lists no products.
    http.onJson("POST", kUpload, {{"status_code", 200}, {"data", {{"products", Json::array()}}}});
    EXPECT_TRUE(runTask(repo->sendAccept(accept)).isSuccess());
    const Json body = http.requestsTo("POST", kUpload).front().json();
    EXPECT_EQ(body["shop_id"], "shop-1");
    // Three lines are stored but only two are sent, since l3 has quantity 0.
    ASSERT_EQ(body["products"].size(), 2u);
    EXPECT_EQ(body["products"][0]["operation"], "attach");
    // The catalogue wins over the line: l1 was stored with sku-l1 but goes out with the product's
    // present SKU.
    EXPECT_EQ(body["products"][0]["sku"], "SKU-NOW");
    EXPECT_EQ(body["products"][1]["sku"], "sku-l2");  // not in the catalogue: the line's own
    // The price keys must be absent altogether, not sent as null or zero.
    EXPECT_FALSE(body["products"][0].contains("wholesale_price"));
    EXPECT_FALSE(body["products"][0].contains("free_price"));
}

TEST_F(GoodsReceiptSenderTest, TheChecksBeforeSending) {
    auto moved = accept;
    // Only the approved revision differs from the valid operation: 1 against the stored 2. A
    // receipt approved for older content must not go out.
    moved.sourceRevision = 1;
    EXPECT_EQ(runTask(repo->validate(moved))->message, "the import document doc moved to revision 2, the receipt was approved at 1");
    document("draft", "draft", 0);
    auto draft = accept;
    draft.entityId = "draft";
    // Matches the stored revision 0, so the revision check passes and the status is what gets
    // refused.
    draft.sourceRevision = 0;
    EXPECT_EQ(runTask(repo->validate(draft))->message, "the import document draft is not accepted");
    document("empty", "accepted", 0);
    // The document does have a line, but with quantity 0 there is nothing to receive, so it counts
    // as empty.
    addLine("z", "empty", "p1", 0);
    auto empty = draft;
    empty.entityId = "empty";
    EXPECT_EQ(runTask(repo->validate(empty))->message, "the import document empty holds no line to receive");
    // sendAccept makes this check itself, so calling it without validate still sends nothing.
    EXPECT_EQ(failure(runTask(repo->sendAccept(empty))).code, "dangling_source");
    // No document with this id is stored. It shares the code dangling_source with the empty
    // document.
    auto gone = draft;
    gone.entityId = "nothing";
    EXPECT_EQ(runTask(repo->validate(gone))->code, "dangling_source");
    EXPECT_TRUE(http.requests().isEmpty());
}

// A receipt succeeds or fails as a whole. A refusal naming a row is terminal, a 200 answer without
// a clear verdict is unknownOutcome because the server may have booked the receipt, and a 500 is
// retryable.
TEST_F(GoodsReceiptSenderTest, AnswersBecomeSuccessRefusalOrNoVerdict) {
    struct Case {
        const char* name;
        Json body;
        int status;
        bool ok;
        FC failureClass;
        // The code nested in error_info goes before the row's own, and the first row before later
        // ones: with 1 outside, 135 inside and 9 in the second row, the result is 135. Without a
        // row, the HTTP status becomes the code.
        const char* code;
    } cases[] = {
        {"two refused rows: the first one counts", {{"data", {{"errors", Json::array({{{"line", 0}, {"message", "outer"}, {"error_code", 1}, {"error_info", {{"error_code", 135}, {"message", "inner"}}}}, {{"line", 1}, {"error_code", 9}}})}}}}, 200, false, FC::terminal, "135"},
        {"refused without a row", {{"status_code", 400}, {"data", {{"products", Json::array()}}}}, 200, false, FC::unknownOutcome, "unknown_response"},
        {"an error message without a status", {{"error", {{"message", "no"}, {"errors", nullptr}}}}, 200, false, FC::unknownOutcome, "unknown_response"},
        {"an empty error message counts as accepted", {{"error", {{"message", ""}, {"errors", Json::array()}}}}, 200, true, FC::terminal, ""},
        {"no verdict at all", {{"data", Json::object()}}, 200, false, FC::unknownOutcome, "unknown_response"},
        {"422 naming a row", {{"error", {{"errors", Json::array({{{"line", 0}, {"error_code", 152}}})}}}}, 422, false, FC::terminal, "152"},
        {"422 naming none", {{"message", "bad"}}, 422, false, FC::terminal, "422"},
        {"server trouble", {{"message", "bad"}}, 500, false, FC::retryable, "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same operation is sent for each case, so the answer has to be replaced before each
        // send.
        http.onJson("POST", kUpload, c.body, c.status);
        const auto result = runTask(repo->sendAccept(accept));
        EXPECT_EQ(result.isSuccess(), c.ok);
        // For an accepted case the failure class and code in the table are mere fillers.
        if (c.ok) continue;
        const auto e = failure(result);
        EXPECT_EQ(e.failureClass, c.failureClass);
        EXPECT_EQ(e.code, c.code);
    }
    http.onJson("POST", kUpload, {{"data", {{"errors", Json::array({{{"line", 0}, {"message", "outer"}, {"error_code", 1}, {"error_info", {{"error_code", 135}, {"message", "inner"}}}}})}}}});
    // Code and message come from different levels: the same row gives the nested code 135 but the
    // outer message.
    EXPECT_EQ(failure(runTask(repo->sendAccept(accept))).message, "outer");
}

// Prepares two unconfirmed products with one create operation each. The tests rely on the order:
// ops[0] is p1 and ops[1] is p2.
class ProductSenderTest : public SenderTest {
protected:
    void SetUp() override {
        SenderTest::SetUp();
        local = std::make_shared<ProductOutboundLocalDataSource>(*db, *products);
        remote = std::make_shared<ProductImportRemoteDataSource>(importsApi, productsApi);
        // The clock reads the fixture's now at each call, so a test that moves the time is seen by
        // the repository.
        repo = std::make_unique<ProductOutboundRepositoryImpl>(local, remote, [this] { return now; });
        for (const QString id : {"p1", "p2"}) {
            runTask(products->addUpdate(product(id, false)));
            ops.push_back(factory->productCreate("co-1", "dev-1", id, QString("shop-1"), "user-1"));
        }
    }
    std::shared_ptr<ProductOutboundLocalDataSource> local;
    std::shared_ptr<ProductImportRemoteDataSource> remote;
    std::unique_ptr<ProductOutboundRepositoryImpl> repo;
    QList<OutboundOperation> ops;
};

TEST_F(ProductSenderTest, PreparationRefusesGoneAndChangedProductsAndKeepsTheBatchOrder) {
    auto gone = factory->productCreate("co-1", "dev-1", "nobody", QString("shop-1"), "user-1");
    auto changed = ops[1];
    // The stored row is at revision 0, so an operation claiming 5 counts as made for other
    // content.
    changed.sourceRevision = 5;
    // The two bad operations are refused one by one and do not hold back the good one.
    const auto prepared = runTask(repo->prepare({ops[0], gone, changed}));
    ASSERT_EQ(prepared.lines.size(), 1);
    EXPECT_EQ(prepared.lines[0].identity, (OutboundProductIdentity{"sku-p1", "bc-p1"}));
    // Refusals are keyed by operation id, not by product id.
    EXPECT_EQ(prepared.refused.value(gone.operationId).code, "dangling_source");
    EXPECT_EQ(prepared.refused.value(changed.operationId).message, "the product changed after this operation was queued (row 0, operation 5)");

    // Lines of an earlier preparation no longer match.
    runTask(repo->prepare({ops[1]}));
    // The repository remembers its latest preparation, here p2 only, so the lines for p1 are
    // rejected as a batch. A send must follow the prepare that made its lines, with no other
    // prepare between them.
    const auto stale = runTask(repo->send(prepared.lines));
    ASSERT_TRUE(std::holds_alternative<ProductImportRejected>(stale));
    EXPECT_EQ(std::get<ProductImportRejected>(stale).error.message, "the prepared rows no longer match the batch");
    // An empty batch completes at once, without a request.
    EXPECT_TRUE(std::holds_alternative<ProductImportCompleted>(runTask(repo->send({}))));
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(ProductSenderTest, RowsTheAnswerDoesNotNameAreLookedUpByIdOnce) {
    const auto prepared = runTask(repo->prepare(ops));
    // The answer names p1 only, which leaves p2 unaccounted for and triggers the lookup.
    http.onJson("POST", kUpload, {{"status_code", 200}, {"data", {{"products", Json::array({{{"id", "p1"}, {"name", "Product p1"}}})}}}});
    // The lookup also returns a product nobody asked for; it must not show up among the skipped
    // rows.
    http.onJson("POST", kLookup, {{"products", Json::array({{{"id", "p2"}, {"name", "Product p2"}, {"sku", "sku-p2"}, {"barcode", "bc-p2"}}, {{"id", "stranger"}}})}, {"count", 2}});
    const auto result = runTask(repo->send(prepared.lines));
    // This reference points into result, which therefore has to stay alive while done is used.
    const auto& done = std::get<ProductImportCompleted>(result);
    ASSERT_EQ(done.skipped.size(), 1);
    EXPECT_EQ(done.skipped[0].id, "p2");
    const Json upload = http.requestsTo("POST", kUpload).front().json();
    // The operation id travels as import_item_id, next to the product id in id, so a row can be
    // tied to its operation.
    EXPECT_EQ(upload["products"][0]["import_item_id"], ops[0].operationId.toStdString());
    EXPECT_EQ(upload["products"][1]["id"], "p2");
    const Json lookup = http.requestsTo("POST", kLookup).front().json();
    // Only the id missing from the upload's answer is asked for, not the whole batch.
    EXPECT_EQ(lookup["product_ids"], Json::array({"p2"}));
    EXPECT_EQ(lookup["limit"], 500);

    // A line error passes unchanged, with no lookup.
    http.clearRequests();
    // Preparing the same operations again makes the earlier prepared.lines match once more, so
    // they can be reused below.
    runTask(repo->prepare(ops));
    http.onJson("POST", kUpload, {{"data", {{"errors", Json::array({{{"line", 1}, {"error_code", 135}, {"data", {{"id", "srv"}}}}})}}}});
    const auto refused = std::get<ProductImportCompleted>(runTask(repo->send(prepared.lines)));
    ASSERT_EQ(refused.lineErrors.size(), 1);
    EXPECT_EQ(refused.lineErrors[0].conflictingProductId(), "srv");
    // The counter was cleared above, so the lookup of the first half is not counted here.
    EXPECT_EQ(http.countOf("POST", kLookup), 0);
}

TEST_F(ProductSenderTest, ConflictsAreOfferedAndResolved) {
    auto conflict = ops[0];
    conflict.status = S::failedPermanent;
    conflict.lastErrorCode = QString("135");
    // The server's product is taken from existing_product: the card gets its trimmed name, and
    // adoption below uses the id srv, not top.
    conflict.lastErrorData = QString(R"({"id":"top","existing_product":{"id":"srv","name":" Server name ","sku":"S","barcode":"B"}})");
    saveOp(record(conflict));
    const auto offer = runTask(repo->getConflictOffer(conflict));
    ASSERT_TRUE(offer);
    // The offer shows the local product's SKU; the server's side comes from the card.
    EXPECT_EQ(offer->sku, "sku-p1");
    const auto card = ProductConflictServerCard::fromErrorData(conflict.lastErrorData);
    EXPECT_EQ(card->name, "Server name");
    auto notFailed = conflict;
    // The error code alone is not enough: the same operation in pending state yields no offer.
    notFailed.status = S::pending;
    EXPECT_FALSE(runTask(repo->getConflictOffer(notFailed)));

    // An edit onto another product's pair stays a conflict; a free pair goes back in line.
    ProductConflictAnswer edit{ProductConflictResolution::editedLocally, QString("New"), QString("sku-p2"), QString("bc-p2"), false};
    // The pair sku-p2 and bc-p2 belongs to the local p2, so the edit is refused locally and the
    // operation stays failed with its own code.
    auto again = runTask(repo->resolveConflict(conflict, edit));
    EXPECT_EQ(again.status, S::failedPermanent);
    EXPECT_EQ(again.lastErrorCode, "local_duplicate_sku_barcode");
    // Only the SKU changes while the barcode stays that of p2. That is enough, because the pair
    // has to be unique and not each value.
    edit.sku = QString("fresh");
    again = runTask(repo->resolveConflict(conflict, edit));
    EXPECT_EQ(again.status, S::pending);
    // Saving the edit raised the row from revision 0 to 1. The operation must follow, or the next
    // prepare would refuse it as changed.
    EXPECT_EQ(again.sourceRevision, 1);
    EXPECT_EQ(runTask(products->get("p1"))->product.sku, "fresh");

    // Adopting the server's product keeps the local rows under the server id.
    OrderSnapshot basket = order("o1", {line("l1", "p1")});
    runTask(orders->put(basket));
    OrderCreateInput in;
    in.orderId = "o1";
    in.companyId = "co-1";
    // Makes the order's create operation wait for p1; the dependency key is checked after the
    // adoption.
    in.unconfirmedProductIds = {"p1"};
    saveOp(record(factory->orderCreate(in).create));
    ProductConflictAnswer adopt{ProductConflictResolution::acceptServerProduct, QString("S name"), QString("S"), QString("B"), false};
    const auto adopted = runTask(repo->resolveConflict(conflict, adopt));
    // Adoption finishes the operation without an upload, as the server already has the product.
    EXPECT_EQ(adopted.status, S::succeeded);
    EXPECT_EQ(adopted.entityId, "srv");
    EXPECT_FALSE(runTask(products->get("p1")));
    const auto kept = runTask(products->get("srv"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->product.name, "S name");
    // The adopted product now counts as confirmed by the server.
    EXPECT_TRUE(kept->product.serverConfirmedAtMs);
    EXPECT_EQ(runTask(orders->get(QString("o1")))->orderDetail->orderItems->first().productId, "srv");
    // The waiting order must depend on the new id; a dependency on p1 would name a product that is
    // gone.
    EXPECT_EQ(byKey("order:create:o1")->dependencies[0].key(), "entity:product:srv");
}

TEST_F(ProductSenderTest, DeletingALocalProductNeedsConsentWhenSalesWaitForIt) {
    auto conflict = ops[1];
    conflict.status = S::failedPermanent;
    // The locally found duplicate can be resolved in the same way as the server's code 135.
    conflict.lastErrorCode = QString("local_duplicate_sku_barcode");
    saveOp(record(conflict));
    OrderCreateInput in;
    in.orderId = "o2";
    in.companyId = "co-1";
    // A fiscalised sale also queues an epos:log operation, so the cancellation has to reach more
    // than the order itself.
    in.fiscalised = true;
    in.unconfirmedProductIds = {"p2"};
    const auto sale = factory->orderCreate(in);
    for (const auto& op : sale.all()) saveOp(record(op));

    ProductConflictAnswer del{ProductConflictResolution::deleteLocalProduct, {}, {}, {}, false};
    // Without consent nothing changes: the operation stays failed and the product stays stored.
    EXPECT_EQ(runTask(repo->resolveConflict(conflict, del)).status, S::failedPermanent);
    EXPECT_TRUE(runTask(products->get("p2")));
    del.cancelDependentTransactions = true;
    // With consent the product is deleted, and its own operation and the sale's waiting operations
    // are cancelled together.
    EXPECT_EQ(runTask(repo->resolveConflict(conflict, del)).status, S::cancelled);
    EXPECT_FALSE(runTask(products->get("p2")));
    EXPECT_EQ(byKey("order:create:o2")->status, S::cancelled);
    EXPECT_EQ(byKey("epos:log:o2")->status, S::cancelled);
}

}  // namespace
}  // namespace tovix::test
