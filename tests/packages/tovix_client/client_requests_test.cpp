/*
 * Pins the HTTP requests that the API clients send, compared as exact text with what a local
 * server recorded. A table pairs each call with its expected method, target and body, and one test
 * runs every row through the shared ApiFixture clients. Further tests cover calls refused for an
 * empty id, the multipart form of an upload, and the media type chosen for an uploaded file. The
 * server answers with an empty object unless a test replaces answer, so the table's calls are
 * judged by their request and not by their result.
 */
#include "api_fixture.h"

#include "tovix_client/shared/api_client_base.h"

#include <functional>

namespace tovix::test {
namespace {

using namespace tovix::api;

// Each operation: the exact request. The answer ({}) is beside the point here.
const std::vector<RequestCase>& requestCases() {
    // Built once, on the first call. Bodies are compared as text, so the order of the keys,
    // explicit nulls and the way numbers are printed are all part of the expectation. Renaming or
    // reordering a field in a request type therefore shows up here.
    static const std::vector<RequestCase> cases = {
        {"signIn",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The request lives in the coroutine's own frame, so it stays valid while the call is
             // suspended. The device name is left unset and is sent as null, whereas the empty
             // device id is sent as an empty string.
             auth::LoginRequest r;
             r.companyId = "c1";
             r.password = "p w";
             r.phone = "998";
             r.deviceGuid = "";
             co_await c.auth->signIn(r);
         },
         "POST", "/v2/auth/standard/login",
         R"({"company_id":"c1","password":"p w","phone":"998","device_guid":"","device_name":null})"},
        {"refreshToken",
         [](ApiClients& c) -> QCoro::Task<void> {
             Json body = Json::object();
             body["refresh_token"] = "r1";
             co_await c.auth->refreshToken(body);
         },
         "POST",
         "/v2/auth/refresh", R"({"refresh_token":"r1"})"},
        {"searchCompany", [](ApiClients& c) -> QCoro::Task<void> { co_await c.auth->searchCompany("Shop One & Co"); }, "GET",
         "/v1/company-search?name=Shop+One+%26+Co", nullptr},
        {"string", [](ApiClients& c) -> QCoro::Task<void> { co_await c.auth->string(); }, "GET", "/v1/api/string", nullptr},
        {"getUserSelf", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUserSelf(); }, "GET", "/v1/user-self", nullptr},
        {"getUsers", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUsers(1000); }, "GET", "/v1/user?limit=1000",
         nullptr},
        {"getUsers sellers", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUsers(1000, true); }, "GET",
         "/v1/user?limit=1000&show_sellers=true", nullptr},
        {"getUserPermissions", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUserPermissions("u 1/2"); }, "GET",
         "/v2/user/u%201%2F2/permissions", nullptr},
        {"setCurrentShop", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->setCurrentShop("s1"); }, "PATCH",
         "/v1/user/set-current-shop/s1", nullptr},
        {"getShops", [](ApiClients& c) -> QCoro::Task<void> { co_await c.shops->getShops(true, 1000); }, "GET",
         "/v1/shop?only_allowed=true&limit=1000", nullptr},
        {"getServerUtcTime", [](ApiClients& c) -> QCoro::Task<void> { co_await c.system->getServerUtcTime(); }, "GET",
         "/v1/system/current-utc-time", nullptr},
        {"addEposLog",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Only the order id is set; the nine other fields must still appear, each as null,
             // instead of being left out.
             logs::EposLogRequest r;
             r.orderId = "o1";
             // The first argument travels in the query as Tovix-Response-Channel and does not
             // appear in the body.
             co_await c.logs->addEposLog("HTTP", r);
         },
         "POST", "/v1/order/add-e-pos-log?Tovix-Response-Channel=HTTP",
         R"({"shop_id":null,"order_id":"o1","cheque_id":null,"terminal_id":null,"receipt_seq":null,"shift_id":null,"qr_code":null,"fiscal_sign":null,"user_id":null,"created_at":null})"},
        {"getCashBoxes", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getCashBoxes(1000); }, "GET",
         "/v1/cash-box?limit=1000", nullptr},
        {"getCashBoxes of a shop", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getCashBoxes(1000, "s1"); }, "GET",
         "/v1/cash-box?shop_id=s1&limit=1000", nullptr},
        {"getCashBoxStatus without id", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getCashBoxStatus(std::nullopt); },
         "GET", "/v1/cashbox-current-status", nullptr},
        {"getCashBoxStatus", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getCashBoxStatus("c1"); }, "GET",
         "/v1/cashbox-current-status?cashbox_id=c1", nullptr},
        {"cashBoxAction",
         [](ApiClients& c) -> QCoro::Task<void> {
             cashbox::CashboxActionRequest r;
             r.actionType = "open";
             cashbox::AmountDto a;
             a.type = "debit";
             // A whole Number is printed without a fraction, as 150000. The debt payment further
             // down uses 150.5 to check that a fraction survives.
             a.amount = Number(150000);
             a.currencyId = "uzs";
             // The list is optional and starts unset, so it has to be given a value before
             // push_back can go through the arrow. Left unset, it would hold no list to append to.
             r.amount = QList<cashbox::AmountDto>();
             r.amount->push_back(a);
             r.cashboxId = "c1";
             co_await c.cashbox->cashBoxAction(r);
         },
         "POST", "/v1/cashbox-history",
         R"({"action_type":"open","amount":[{"type":"debit","amount":150000,"currency_id":"uzs"}],"cashbox_id":"c1","comment":null,"company_id":null,"user_id":null})"},
        {"joinCashboxShift",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The expected text lists the keys in the order they are assigned here, which is not
             // alphabetical, so these three lines cannot be swapped freely. The null device name
             // is kept as a key.
             Json body = Json::object();
             body["device_name"] = nullptr;
             body["cashbox_id"] = "c1";
             body["is_closable"] = true;
             co_await c.cashbox->joinCashboxShift(body);
         },
         "POST", "/v1/cashbox-history-device", R"({"device_name":null,"cashbox_id":"c1","is_closable":true})"},
        {"getHistoryDevices", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getHistoryDevices("h1", 7); }, "GET",
         "/v1/cashbox-history/h1/device?device_id=7", nullptr},
        {"changeCashBox", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->changeCashBox("c1"); }, "PUT",
         "/v1/change-cashbox/c1", nullptr},
        {"getCompany", [](ApiClients& c) -> QCoro::Task<void> { co_await c.company->getCompany(); }, "GET", "/v1/company", nullptr},
        {"getCompanyCurrencies", [](ApiClients& c) -> QCoro::Task<void> { co_await c.company->getCompanyCurrencies(); }, "GET",
         "/v2/company-currencies", nullptr},
        {"getCompanyPaymentTypes", [](ApiClients& c) -> QCoro::Task<void> { co_await c.company->getCompanyPaymentTypes("c1", 1000); },
         "GET", "/v1/company-payment-type?company_id=c1&limit=1000", nullptr},
        {"getCheques", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cheques->getCheques("c1", 1000); }, "GET",
         "/v1/cheque?company_id=c1&limit=1000", nullptr},
        {"getLoyaltyProgram", [](ApiClients& c) -> QCoro::Task<void> { co_await c.loyalty->getLoyaltyProgram(); }, "GET",
         "/v1/loyalty-program", nullptr},
        {"createOfflineCustomers",
         [](ApiClients& c) -> QCoro::Task<void> {
             customers::CreateCustomerRequest k;
             k.id = "k1";
             // As with the cash box amounts, the optional list needs a value before it can be
             // filled. The customers list of the request itself is a plain list and needs no such
             // step.
             k.phoneNumbers = QList<QString>();
             k.phoneNumbers->push_back(QStringLiteral("1"));
             // The shop goes out as a nested object with its unset name as null. It does not fill
             // the customer's separate shop_id, which stays null.
             customers::RegisteredShopDto shop;
             shop.id = "s1";
             k.registeredShop = shop;
             customers::CreateOfflineCustomersRequest r;
             r.customers.push_back(k);
             co_await c.customers->createOfflineCustomers("HTTP", r);
         },
         "POST", "/v1/customer-offline?Tovix-Response-Channel=HTTP",
         R"({"customers":[{"id":"k1","date_of_birth":null,"email_notification":null,"first_name":null,"gender":null,"last_name":null,"middle_name":null,"phone_notification":null,"phone_numbers":["1"],"sms_notification":null,"social_network_notification":null,"shop_id":null,"registered_shop":{"id":"s1","name":null}}]})"},
        {"getCustomerChanges", [](ApiClients& c) -> QCoro::Task<void> { co_await c.customers->getCustomerChanges(1); }, "GET",
         "/v1/customers-list?limit=1", nullptr},
        {"getCustomerChanges in full",
         [](ApiClients& c) -> QCoro::Task<void> {
             // With all arguments given, the parameters follow in a fixed order after limit; the
             // case before this one shows that they are left out when not passed. In the timestamp
             // the space becomes a plus sign and each colon becomes %3A.
             co_await c.customers->getCustomerChanges(500, QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("k9"), true);
         },
         "GET", "/v1/customers-list?limit=500&last_update_date=2024-01-02+03%3A04%3A05&last_id=k9&with_deleted=true", nullptr},
        {"getCustomersCache", [](ApiClients& c) -> QCoro::Task<void> { co_await c.customers->getCustomersCache(); }, "GET",
         "/v1/customer/cache", nullptr},
        {"getDebts", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getDebts(50, 2); }, "GET",
         "/v1/debt?limit=50&page=2&with_transactions=true", nullptr},
        {"getDebts since", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getDebts(50, 1, QStringLiteral("2024-01-02 03:04:05")); },
         "GET", "/v1/debt?limit=50&page=1&with_transactions=true&last_update=2024-01-02+03%3A04%3A05", nullptr},
        {"getDebtDetails", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getDebtDetails("d1"); }, "GET", "/v1/debt/d1",
         nullptr},
        {"getCustomerDebtStatus", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getCustomerDebtStatus("k1"); }, "GET",
         "/v1/customer-debt/k1", nullptr},
        {"getCustomersWithDebtList",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getCustomersWithDebtList(2, QStringLiteral("Ali V")); }, "GET",
         "/v1/customers-list?has_debt=true&page=2&limit=10&search=Ali+V", nullptr},
        {"getCustomersWithDebtList without search",
         [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getCustomersWithDebtList(1, std::nullopt); }, "GET",
         "/v1/customers-list?has_debt=true&page=1&limit=10&search", nullptr},
        {"makePaymentForDebt",
         [](ApiClients& c) -> QCoro::Task<void> {
             // finances_active is not set here but is sent as 0, so this field has a default value
             // where other unset fields go out as null.
             debts::PaymentForDebtRequest r;
             r.amount = Number(150.5);
             r.shopId = "s1";
             debts::DebtPaymentDto part;
             part.amount = Number(150.5);
             part.companyPaymentTypeId = "pt1";
             r.payments.push_back(part);
             co_await c.debts->makePaymentForDebt("d1", r);
         },
         "POST", "/v1/debt/d1",
         R"({"amount":150.5,"shop_id":"s1","finances_active":0,"payments":[{"amount":150.5,"company_payment_type_id":"pt1"}]})"},
        {"bulkRepayDebts",
         [](ApiClients& c) -> QCoro::Task<void> {
             // This request has no overall amount and no debt id: it names the customer and lists
             // the payments, and each payment carries its own amount.
             debts::BulkRepaymentRequest r;
             r.customerId = "k1";
             debts::BulkPaymentDto part;
             part.amount = Number(100);
             part.companyPaymentTypeId = "pt1";
             r.payments.push_back(part);
             co_await c.debts->bulkRepayDebts(r);
         },
         "POST", "/v1/bulk-repay-debts", R"({"customer_id":"k1","payments":[{"amount":100,"company_payment_type_id":"pt1"}]})"},
        {"updateDebt",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Uses the same path as the payment above, /v1/debt/d1; only PUT instead of POST
             // tells the two operations apart. The transactions are unset and sent as null.
             debts::UpdateClientDebtRequest r;
             r.amount = Number(200);
             r.comment = "n";
             r.customerId = "k1";
             r.repaymentDate = "2024-05-01";
             co_await c.debts->updateDebt("d1", r);
         },
         "PUT", "/v1/debt/d1", R"({"amount":200,"comment":"n","customer_id":"k1","repayment_date":"2024-05-01","transactions":null})"},
        {"createWithProducts",
         [](ApiClients& c) -> QCoro::Task<void> {
             product_import::ProductImportRequest r;
             r.shopId = "s1";
             // The two prices are easy to swap: the retail price of 12000 comes before the supply
             // price of 9000, while the body lists them the other way round. The quantity is a
             // plain double and is printed as 3.0, unlike the whole Number values. Text fields
             // that attach is not given are sent as empty strings, and the missing last argument
             // ends up as a null supplier_id.
             r.products = {product_import::ProductImportItemDto::attach("i1", "p1", QStringLiteral("Tea"), QStringLiteral("T1"),
                                                                        QStringLiteral("478"), 3.0, Number(12000), Number(9000),
                                                                        std::nullopt)};
             // Here the request comes first and the channel second, the reverse of addEposLog and
             // createOfflineCustomers.
             co_await c.productImport->createWithProducts(r, "HTTP");
         },
         "POST", "/v2/product-import/create-with-products?Tovix-Response-Channel=HTTP",
         R"({"shop_id":"s1","products":[{"import_item_id":"i1","id":"p1","operation":"attach","product_type_id":"","name":"Tea","sku":"T1","barcode":"478","description":"","brand_id":"","category_ids":[],"measurement_unit_id":"","supplier_id":null,"supply_price":9000,"retail_price":12000,"measurement_value":3.0,"product_custom_fields":[]}]})"},
        {"getApplications", [](ApiClients& c) -> QCoro::Task<void> { co_await c.applications->getApplications(); }, "GET",
         "/v1/application?limit=1000", nullptr},
        {"activate",
         [](ApiClients& c) -> QCoro::Task<void> {
             applications::ActivateApplicationRequest r;
             r.applicationId = "app1";
             co_await c.applications->activate(r);
         },
         "POST", "/v1/application/activate", R"({"application_id":"app1"})"},
        {"deactivate",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Activating and deactivating share one request type and one body; the last path
             // segment alone decides which of them happens.
             applications::ActivateApplicationRequest r;
             r.applicationId = "app1";
             co_await c.applications->deactivate(r);
         },
         "POST", "/v1/application/deactivate", R"({"application_id":"app1"})"},
        {"createInvoice",
         [](ApiClients& c) -> QCoro::Task<void> {
             // No channel is passed in; the client adds Tovix-Response-Channel=HTTP to the query
             // by itself. The body key skip_order_existance is compared in exactly this spelling.
             tovix_pay::TovixPayInvoiceRequest r;
             r.orderId = "o1";
             r.shopId = "s1";
             r.amount = Number(12000);
             r.withOfd = false;
             r.skipOrderExistance = true;
             co_await c.tovixPay->createInvoice(r);
         },
         "POST", "/v1/tovix-pay/invoice?Tovix-Response-Channel=HTTP",
         R"({"order_id":"o1","shop_id":"s1","amount":12000,"with_ofd":false,"skip_order_existance":true})"},
        {"getInvoiceStatus", [](ApiClients& c) -> QCoro::Task<void> { co_await c.tovixPay->getInvoiceStatus("inv 1"); }, "GET",
         "/v1/tovix-pay/invoice/inv%201", nullptr},
        {"startSync", [](ApiClients& c) -> QCoro::Task<void> { co_await c.tovixPay->startSync("inv1"); }, "POST",
         "/v1/tovix-pay/invoice/inv1/start-sync?Tovix-Response-Channel=HTTP", ""},
        {"scanPay",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The invoice id is sent in the body here, while the status and sync calls put it
             // into the path. That is why scanPay has a fixed path and does not appear among the
             // calls that refuse an empty id.
             tovix_pay::TovixPayScanPayRequest r;
             r.invoiceId = "inv1";
             r.code = "123";
             co_await c.tovixPay->scanPay(r);
         },
         "POST", "/v1/tovix-pay/invoice/scanpay?Tovix-Response-Channel=HTTP", R"({"invoice_id":"inv1","code":"123"})"},
        {"getTovixPayShops", [](ApiClients& c) -> QCoro::Task<void> { co_await c.tovixPay->getTovixPayShops(); }, "GET",
         "/v1/tovix-pay/onboarding", nullptr},
        {"putTovixPayOnboarding",
         [](ApiClients& c) -> QCoro::Task<void> {
             // Each shop is one element of the shops array, so a single request can carry several
             // of them.
             tovix_pay::TovixPayOnboardingShopRequest shop;
             shop.shopId = "s1";
             shop.status = "active";
             shop.multicardStoreId = "m1";
             tovix_pay::TovixPayOnboardingRequest r;
             r.shops.push_back(shop);
             co_await c.tovixPay->putTovixPayOnboarding(r);
         },
         "PUT", "/v1/tovix-pay/onboarding", R"({"shops":[{"shop_id":"s1","status":"active","multicard_store_id":"m1"}]})"},
        {"getBookmarks", [](ApiClients& c) -> QCoro::Task<void> { co_await c.bookmarks->getBookmarks(); }, "GET",
         "/v2/company-bookmark?limit=100&page=1&search=", nullptr},
        {"createBookmark",
         [](ApiClients& c) -> QCoro::Task<void> {
             bookmarks::BookmarkRequest r;
             r.entityType = "product";
             r.entityId = "p1";
             co_await c.bookmarks->createBookmark(r);
         },
         "POST", "/v2/company-bookmark", R"({"entity_type":"product","entity_id":"p1"})"},
        {"deleteBookmark", [](ApiClients& c) -> QCoro::Task<void> { co_await c.bookmarks->deleteBookmark("b1"); }, "DELETE",
         "/v2/company-bookmark/b1", nullptr},
        {"updatePositions",
         [](ApiClients& c) -> QCoro::Task<void> {
             // The position is left unset and goes out as 0, not as null.
             bookmarks::BookmarkPositionItemDto item;
             item.id = "b1";
             bookmarks::BookmarkPositionsRequest r;
             r.bookmarks.push_back(item);
             co_await c.bookmarks->updatePositions(r);
         },
         "PATCH", "/v2/company-bookmark/positions", R"({"bookmarks":[{"id":"b1","position":0}]})"},
        {"getPriceTags", [](ApiClients& c) -> QCoro::Task<void> { co_await c.priceTag->getPriceTags(); }, "GET", "/v1/price-tag",
         nullptr},
        {"getPriceTag", [](ApiClients& c) -> QCoro::Task<void> { co_await c.priceTag->getPriceTag("t1"); }, "GET",
         "/v1/price-tag/t1", nullptr},
    };
    return cases;
}

using ClientRequestTest = ApiFixture;

// The request target as sent: the path keeps its encoded slashes, the query its encoding.
TEST_F(ClientRequestTest, EveryOperationSendsItsExactRequest) {
    for (const auto& c : requestCases()) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case recorded, so the count below belongs to this case alone.
        server.clearRequests();
        // The empty object may not satisfy the response type of an operation, so a parse failure
        // is expected and ignored. The request has been recorded by then.
        failureOf(c.call(*clients));  // only the request matters here
        const auto sent = server.requests();
        // Exactly one request is allowed, so a repeated or additional call fails too. This
        // assertion ends the whole test, because first() below needs an element; the cases after
        // it are then not run.
        ASSERT_EQ(sent.size(), 1);
        const RecordedRequest& r = sent.first();
        EXPECT_EQ(r.method, QString::fromLatin1(c.method));
        // The table leaves out /api, which comes from the fixture's base address. Path and query
        // are encoded differently: a space is %20 in a path and a plus sign in a query. An absent
        // debt search is sent as a bare search without an equals sign, while the bookmarks call
        // sends search= with an empty value.
        EXPECT_EQ(targetOf(r), QByteArray("/api") + c.target);
        // Three kinds of case meet here. With nullptr the body is not compared at all; with an
        // empty string, as for startSync, it must be empty and its content type is not looked at;
        // with any other text both are checked.
        if (c.body) {
            EXPECT_EQ(r.body, QByteArray(c.body));
            if (*c.body) {
                // Compared in full, so an added charset parameter would fail.
                EXPECT_EQ(r.header("Content-Type"), "application/json");
            }
        }
        // The identity headers come from the HTTP client.
        EXPECT_FALSE(r.header("platform-id").isEmpty());
    }
}

TEST_F(ClientRequestTest, AnEmptyIdIsRefusedBeforeAnyRequest) {
    // These operations put the id into the path. With an empty one the target would name something
    // else, for example /v1/price-tag/ without a tag, so each call has to fail with
    // ApiArgumentError. Where a second argument is needed it is a plain default, which leaves the
    // id as the reason for the refusal. An operation that gains an id in its path belongs in this
    // list.
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>(ApiClients&)>>> calls = {
        {"getUserPermissions", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->getUserPermissions(""); }},
        {"setCurrentShop", [](ApiClients& c) -> QCoro::Task<void> { co_await c.users->setCurrentShop(""); }},
        {"getHistoryDevices", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->getHistoryDevices("", 1); }},
        {"changeCashBox", [](ApiClients& c) -> QCoro::Task<void> { co_await c.cashbox->changeCashBox(""); }},
        {"getDebtDetails", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getDebtDetails(""); }},
        {"getCustomerDebtStatus", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->getCustomerDebtStatus(""); }},
        {"makePaymentForDebt", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->makePaymentForDebt("", {}); }},
        {"updateDebt", [](ApiClients& c) -> QCoro::Task<void> { co_await c.debts->updateDebt("", {}); }},
        {"getInvoiceStatus", [](ApiClients& c) -> QCoro::Task<void> { co_await c.tovixPay->getInvoiceStatus(""); }},
        {"startSync", [](ApiClients& c) -> QCoro::Task<void> { co_await c.tovixPay->startSync(""); }},
        {"deleteBookmark", [](ApiClients& c) -> QCoro::Task<void> { co_await c.bookmarks->deleteBookmark(""); }},
        {"getPriceTag", [](ApiClients& c) -> QCoro::Task<void> { co_await c.priceTag->getPriceTag(""); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        auto failure = failureOf(call(*clients));
        // Has to stop the test when there is no failure, because rethrowing a null exception
        // pointer is undefined behaviour.
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), ApiArgumentError);
    }
    // Gives a request that was started in spite of the failure 50 ms to reach the server, so that
    // the check for an empty list means something.
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ClientRequestTest, AFileIsUploadedAsOneMultipartField) {
    // Takes effect although SetUp has already run, because the server reads answer for each
    // request. This test checks the parsed result as well, so the answer needs real fields.
    answer = FakeResponse::json(Json{{"filename", "a.png"}, {"file_url", "https://cdn.example/a.png"}});
    // Only the last part of the Windows path is sent as the file name, in its original case. The
    // extension PNG is matched without regard to case and gives image/png.
    auto part = files::UploadFilePart::image(QByteArray("PNGDATA"), QStringLiteral("C:\\photos\\Shelf.PNG"));
    const auto stored = runTask(clients->files->uploadFile(part));
    EXPECT_EQ(stored.filename, QStringLiteral("a.png"));
    EXPECT_EQ(stored.fileUrl, QStringLiteral("https://cdn.example/a.png"));
    const RecordedRequest r = server.requests().last();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(targetOf(r), QByteArray("/api/v1/upload"));
    const QByteArray type = r.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
    // The client chooses the boundary, so it is read from the header. The prefix checked above
    // contains just one equals sign, at its end, so the first one found is the right one.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    // In a multipart body each part starts with two dashes and the boundary, and the closing line
    // has two more dashes after it. The empty line checked between them separates the part's
    // headers from the file's bytes.
    EXPECT_TRUE(r.body.startsWith("--" + boundary + "\r\n"));
    EXPECT_TRUE(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"Shelf.PNG\"\r\n"));
    EXPECT_TRUE(r.body.contains("Content-Type: image/png\r\n\r\nPNGDATA\r\n"));
    EXPECT_TRUE(r.body.endsWith("--" + boundary + "--\r\n"));

    // A quote or a line break in the file name cannot end the part's header early.
    runTask(clients->files->uploadFile(files::UploadFilePart::image(QByteArray("X"), QStringLiteral("/tmp/a\"b\r\nX-Evil: 1.png"))));
    const QByteArray odd = server.requests().last().body;
    // The quote becomes %22, and the carriage return and line feed become %0D and %0A. The rest of
    // the name stays readable inside the quoted value.
    EXPECT_TRUE(odd.contains("filename=\"a%22b%0D%0AX-Evil: 1.png\"\r\n"));
    // The text itself does occur in the body, so the check is that it never begins a line of its
    // own.
    EXPECT_FALSE(odd.contains("\r\nX-Evil"));
}

TEST(UploadFilePartTest, TheMediaTypeFollowsTheExtension) {
    // The cases mix upper and lower case and both kinds of path separator. A name without an
    // extension falls back to image/jpeg.
    const std::vector<std::pair<QString, QString>> cases = {
        {"C:\\a\\b\\photo.JPG", "image/jpeg"},
        {"photo.jpg", "image/jpeg"},
        {"photo", "image/jpeg"},
        {"C:\\x\\shot.PNG", "image/png"},
        {"/tmp/pic.webp", "image/webp"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path.toStdString());
        // The data is empty in every case, so the type can only come from the path and not from
        // the file's content.
        EXPECT_EQ(files::UploadFilePart::image({}, path).mediaType, type);
    }
    EXPECT_EQ(files::UploadFilePart::image({}, "C:\\a\\b\\photo.JPG").fileName, QStringLiteral("photo.JPG"));
}

}  // namespace
}  // namespace tovix::test
