#include "core/services/logging/network_log_sanitizer.h"
#include "tovix_client/auth/auth_records.h"
#include "tovix_client/cashbox/cashbox_records.h"
#include "tovix_client/cheques/cheques_records.h"
#include "tovix_client/customers/customers_records.h"
#include "tovix_client/price_tag/price_tag_records.h"
#include "tovix_client/product_import/product_import_records.h"
#include "tovix_client/shops/shops_records.h"
#include "tovix_client/tovix_pay/tovix_pay_records.h"
#include "record_test_helpers.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::api;

TEST(RecordRulesTest, NumbersKeepTheirFormButCompareAndHashByValue) {
    const auto asInt = cashbox::BalancesDto::fromJson(parse(R"({"cash_amount":5,"cashless_amount":12000})"));
    const auto asReal = cashbox::BalancesDto::fromJson(parse(R"({"cash_amount":5.0,"cashless_amount":12000})"));
    EXPECT_EQ(asInt, asReal);
    EXPECT_EQ(asInt.hash(), asReal.hash());
    EXPECT_EQ(asInt.toJson()["cash_amount"].dump(), "5");
    EXPECT_EQ(asReal.toJson()["cash_amount"].dump(), "5.0");
    EXPECT_EQ(asReal.toJson()["cashless_amount"].dump(), "12000");
    EXPECT_EQ(asReal.toString(),
              QStringLiteral("BalancesDto(currencyId: null, currencyName: null, cashAmount: 5.0, cashlessAmount: 12000, "
                             "frozenAmount: null, frozenCashAmount: null, frozenCashlessAmount: null)"));
    auto other = asInt;
    other.cashAmount = Number(5.5);
    EXPECT_NE(other, asInt);
}

TEST(RecordRulesTest, TextFormsHideTokensAndSecrets) {
    const auto data = auth::RefreshTokenDataDto::fromJson(
        parse(R"({"token_type":"Bearer","access_token":"eyA.secret","refresh_token":"r-secret","expires_in":3600.9})"));
    EXPECT_EQ(data.toString(), QStringLiteral("RefreshTokenDataDto(tokenType: Bearer, accessToken: ***, refreshToken: ***, "
                                              "expiresIn: 3600, refreshExpiresIn: null)"));
    const auto shop = tovix_pay::TovixPayShopResponse::fromJson(parse(R"({"shop_id":"s1","paymego_secret":"pg-secret"})"));
    EXPECT_EQ(shop.paymegoSecret, QStringLiteral("pg-secret"));  // kept in memory for the onboarding form
    EXPECT_FALSE(shop.toString().contains(QStringLiteral("pg-secret")));
    EXPECT_TRUE(shop.toString().contains(QStringLiteral("paymegoSecret: ***")));
    tovix_pay::TovixPayOnboardingShopRequest request;
    request.paymegoSecret = "pg-secret";
    EXPECT_FALSE(request.toString().contains(QStringLiteral("pg-secret")));
    auth::LoginRequest login;
    login.password = "pw-secret";
    login.phone = "998";
    EXPECT_EQ(login.toString(),
              QStringLiteral("LoginRequest(companyId: null, password: ***, phone: 998, deviceGuid: null, deviceName: null)"));
    const auto token = auth::TokenDto::fromJson(parse(R"({"access_token":"a-secret","refresh_token":"r-secret"})"));
    EXPECT_FALSE(token.toString().contains(QStringLiteral("secret")));

    // The traffic log leaves the provider secret out too.
    const QString logged = NetworkLogSanitizer::redactText(QStringLiteral(R"({"shops":[{"shop_id":"s1","paymego_secret":"pg-secret"}]})"));
    EXPECT_FALSE(logged.contains(QStringLiteral("pg-secret")));
}

TEST(RecordRulesTest, ASignInWithoutTokensOrUserIsAFailedSignIn) {
    const auto complete = auth::LoginResponse::fromJson(parse(
        R"({"code":200,"data":{"token":{"access_token":"a","refresh_token":"r"},"user":{"id":"u1"},"device_id":17.9}})"));
    const auto session = auth::signInSession(complete);
    EXPECT_EQ(session.accessToken, QStringLiteral("a"));
    EXPECT_EQ(session.refreshToken, QStringLiteral("r"));
    EXPECT_EQ(session.userId, QStringLiteral("u1"));
    EXPECT_EQ(session.deviceId, 17);

    for (const char* incomplete : {
             R"({})",
             R"({"data":{"token":{"refresh_token":"r"},"user":{"id":"u1"}}})",
             R"({"data":{"token":{"access_token":"a","refresh_token":""},"user":{"id":"u1"}}})",
             R"({"data":{"token":{"access_token":"a","refresh_token":"r"},"user":{}}})",
             R"({"data":{"token":{"access_token":"a","refresh_token":"r"}}})",
         }) {
        SCOPED_TRACE(incomplete);
        EXPECT_THROW(auth::signInSession(auth::LoginResponse::fromJson(parse(incomplete))), auth::IncompleteSignInError);
    }
}

TEST(RecordRulesTest, OfflineCustomerVerdictsReadWithoutFailing) {
    const auto r = customers::CreateOfflineCustomersResponse::fromJson(parse(R"({
        "status_code": 200.0,
        "data": {"customers": [
            {"id": "k0", "status": "created", "customer": {"external_id": 42}},
            {"id": "k1", "status": "weird", "customer": {"external_id": ""}, "deleted": true},
            {"id": "k2", "status": 5, "customer": "text"},
            {"id": "k3", "status": "failed", "customer": {"external_id": "E-7"},
             "error": {"error_code": 2004.0, "message": "taken", "data": [{"id": "h1", "phone_list": ["998"]}, 3, null]}},
            {"id": "k4", "status": "skipped", "error": {"data": {"id": "x"}}},
            {"id": "k0", "status": "failed"}
        ]}})"));
    EXPECT_EQ(r.statusCode, 200);
    const auto k0 = r.verdictFor("k0");
    ASSERT_TRUE(k0);
    EXPECT_EQ(k0->status, customers::OfflineCustomerStatus::created);  // the first entry of the id
    EXPECT_EQ(k0->externalId, QStringLiteral("42"));
    EXPECT_EQ(r.verdictFor("k1")->status, std::nullopt);
    EXPECT_EQ(r.verdictFor("k1")->externalId, std::nullopt);
    EXPECT_EQ(r.verdictFor("k2")->status, std::nullopt);
    EXPECT_EQ(r.verdictFor("k2")->externalId, std::nullopt);
    const auto k3 = r.verdictFor("k3");
    EXPECT_EQ(k3->externalId, QStringLiteral("E-7"));
    ASSERT_TRUE(k3->error);
    EXPECT_EQ(k3->error->errorCode, 2004);
    ASSERT_TRUE(k3->error->data);
    ASSERT_EQ(k3->error->data->size(), 1);
    EXPECT_EQ(k3->error->data->first().toJson().dump(),
              R"({"id":"h1","external_id":null,"first_name":null,"last_name":null,"middle_name":null,"phone_list":["998"]})");
    EXPECT_EQ(r.verdictFor("k4")->error->data, std::nullopt);
    EXPECT_FALSE(r.verdictFor("nobody"));
    EXPECT_FALSE(customers::CreateOfflineCustomersResponse::fromJson(parse("{}")).verdictFor("k0"));
    EXPECT_EQ(customers::toString(customers::OfflineCustomerStatus::skipped), QStringLiteral("OfflineCustomerStatus.skipped"));
}

TEST(RecordRulesTest, TheImportVerdictKnowsStatedLists) {
    struct Case {
        const char* answer;
        bool verdict;
    };
    const Case cases[] = {
        {R"({})", false},
        {R"({"data":{}})", false},
        {R"({"data":{},"error":{"message":"no"}})", false},
        {R"({"data":{},"error":{"errors":null}})", false},
        {R"({"data":{"skipped":null}})", true},
        {R"({"data":{"products":[]}})", true},
        {R"({"error":{"errors":[]}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(product_import::ProductImportAcceptResponse::fromJson(parse(c.answer)).hasVerdict(), c.verdict);
    }
    const auto stated = product_import::ProductImportAcceptResponse::fromJson(parse(R"({"status_code":201.9,"data":{"skipped":null}})"));
    EXPECT_EQ(stated.statusCode, 201);
    EXPECT_EQ(stated.data->skipped, QList<product_import::ProductImportSkippedDto>{});
    EXPECT_EQ(stated.data->products, std::nullopt);
    EXPECT_THROW(product_import::ProductImportAcceptResponse::fromJson(parse(R"({"status_code":"201"})")), JsonReadError);
    EXPECT_THROW(product_import::ProductImportAcceptResponse::fromJson(parse(R"({"data":{"skipped":[{"line":"1"}]}})")), JsonReadError);
    EXPECT_THROW(product_import::ProductImportAcceptResponse::fromJson(parse(R"({"data":{"errors":[{"data":[1]}]}})")), JsonReadError);

    const auto attach = product_import::ProductImportItemDto::attach("i", "p", std::nullopt, std::nullopt, std::nullopt, 2.5,
                                                                     std::nullopt, std::nullopt, QStringLiteral("sup"));
    const Json line = attach.toJson();
    EXPECT_FALSE(line.contains("wholesale_price"));
    EXPECT_FALSE(line.contains("free_price"));
    EXPECT_FALSE(line.contains("retail_price"));
    EXPECT_EQ(line["operation"], "attach");
    EXPECT_EQ(line["measurement_value"].dump(), "2.5");
}

TEST(RecordRulesTest, PaymentServiceStatusesReadLeniently) {
    struct Case {
        const char* answer;
        std::optional<tovix_pay::TovixPayScanStatus> status;
    };
    using S = tovix_pay::TovixPayScanStatus;
    // clang-format off
    const Case cases[] = {{R"({"status":"SUCCESS"})", S::success}, {R"({"status":"Failed"})", S::failed},
                          {R"({"status":"pending"})", S::unknown}, {R"({"status":5})", S::unknown},
                          {R"({"status":null})", std::nullopt},    {R"({})", std::nullopt}};
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(tovix_pay::TovixPayScanPayResponse::fromJson(parse(c.answer)).status, c.status);
    }
    EXPECT_THROW(tovix_pay::TovixPayScanPayResponse::fromJson(parse(R"({"ps":1})")), JsonReadError);
    EXPECT_EQ(tovix_pay::toString(S::failed), QStringLiteral("TovixPayScanStatus.failed"));

    const auto shops = tovix_pay::TovixPayShopsResponse::fromJson(
        parse(R"({"shops":[{"status":"ACTIVE"},{"status":"inactive"},{"status":"active"},{}]})"));
    ASSERT_TRUE(shops.shops);
    using Shop = tovix_pay::TovixPayShopStatusDto;
    EXPECT_EQ((*shops.shops)[0].status, Shop::unknown);
    EXPECT_EQ((*shops.shops)[1].status, Shop::inactive);
    EXPECT_EQ((*shops.shops)[2].status, Shop::active);
    EXPECT_EQ((*shops.shops)[3].status, std::nullopt);
    EXPECT_THROW(tovix_pay::TovixPayShopsResponse::fromJson(parse(R"({"shops":[{"fiscal_as_single_item_enabled":"yes"}]})")),
                 JsonReadError);
    EXPECT_FALSE(tovix_pay::TovixPayShopsResponse::fromJson(parse("{}")).shops);

    // Invoices: the created invoice's two keys and every status key are required.
    const auto created = tovix_pay::TovixPayInvoiceResponse::fromJson(parse(R"({"error":{"code":"E","message":"no money"}})"));
    EXPECT_FALSE(created.data);
    EXPECT_EQ(created.error->message, QStringLiteral("no money"));
    EXPECT_THROW(tovix_pay::TovixPayInvoiceResponse::fromJson(parse(R"({"data":{"checkout_url":"x"}})")), JsonReadError);
    EXPECT_THROW(tovix_pay::TovixPayInvoiceResponse::fromJson(parse(R"({"topic":1})")), JsonReadError);
    const char* status =
        R"({"uuid":"u","order_id":"o","status":"PAID","checkout_url":"c","receipt_url":"r","ps":"payme","amount_coins":1500000.7,"with_ofd":false})";
    const auto paid = tovix_pay::TovixPayInvoiceStatusResponse::fromJson(parse(status));
    EXPECT_EQ(paid.amountCoins, 1500000);
    EXPECT_EQ(paid.status, QStringLiteral("PAID"));
    Json missing = parse(status);
    missing["receipt_url"] = nullptr;
    EXPECT_THROW(tovix_pay::TovixPayInvoiceStatusResponse::fromJson(missing), JsonReadError);
    tovix_pay::TovixPayOnboardingShopRequest off;
    off.shopId = "s1";
    off.status = "inactive";
    EXPECT_EQ(off.toJson().dump(), R"({"shop_id":"s1","status":"inactive"})");
}

TEST(RecordRulesTest, PriceTagPropertiesEncodeAsOneCompactArray) {
    price_tag::PriceTagDto empty;
    EXPECT_EQ(empty.encodeProperties(), QStringLiteral("[]"));
    const auto tag = price_tag::PriceTagDto::fromJson(parse(R"({"properties":[{"name":"price","font_size":12}]})"));
    const QString encoded = tag.encodeProperties();
    const Json list = Json::parse(encoded.toStdString());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].size(), 17u);
    EXPECT_FALSE(encoded.contains(QLatin1Char(' ')));
    EXPECT_EQ(price_tag::PriceTagPropertyDto::fromJson(list[0]), tag.properties.first());
    EXPECT_EQ(list[0]["font_size"].dump(), "12.0");
}

TEST(RecordRulesTest, SmallHelpersOfTheRecords) {
    EXPECT_TRUE(shops::ShopDto::fromJson(parse(R"({"cash_boxes":[{"e_pos":2},{"web_kassa":1.0}]})")).hasFiscalCashBox());
    EXPECT_FALSE(shops::ShopDto::fromJson(parse(R"({"cash_boxes":[{"e_pos":2},{}]})")).hasFiscalCashBox());
    EXPECT_FALSE(shops::ShopDto::fromJson(parse(R"({})")).hasFiscalCashBox());

    EXPECT_EQ(cheques::ChequesDto::fromJson(parse(R"({"logo_url":"L","logo_image":{"file_url":"F"}})")).logoDownloadUrl(), "F");
    EXPECT_EQ(cheques::ChequesDto::fromJson(parse(R"({"logo_url":"L","logo_image":{"file_url":""}})")).logoDownloadUrl(), "L");
    EXPECT_EQ(cheques::ChequesDto::fromJson(parse(R"({})")).logoDownloadUrl(), QString());

    const auto devices = cashbox::deserializeHistoryDeviceDtoList(parse(R"([{"device_id":7.9},{"device_id":-7.9}])"));
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].deviceId, 7);
    EXPECT_EQ(devices[1].deviceId, -7);
}

}  // namespace
}  // namespace tovix::test
