// Decoding then encoding gives the JSON text the record writes: the same text where the record
// writes back what it read.

#include "tovix_client/applications/applications_records.h"
#include "tovix_client/auth/auth_records.h"
#include "tovix_client/bookmarks/bookmarks_records.h"
#include "tovix_client/cashbox/cashbox_records.h"
#include "tovix_client/cheques/cheques_records.h"
#include "tovix_client/company/company_records.h"
#include "tovix_client/customers/customers_records.h"
#include "tovix_client/debts/debts_records.h"
#include "tovix_client/loyalty/loyalty_records.h"
#include "tovix_client/price_tag/price_tag_records.h"
#include "tovix_client/shops/shops_records.h"
#include "tovix_client/users/users_records.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovix::test {
namespace {

using namespace tovix::api;

using Trip = Json (*)(const Json&);

template <class T>
Json trip(const Json& j) {
    return T::fromJson(j).toJson();
}

struct TripCase {
    const char* name;
    Trip trip;
    const char* input;
    const char* output;  // nullptr: the input itself
};

const TripCase kTrips[] = {
    {"permission node with empty children", &trip<users::PermissionDto>,
     R"({"id":"p1","parent_id":null,"section_id":"s1","name":"Sell","route":"/sale","description":null,"sequence_number":2.0,"children":[],"is_active":true,"slug":"sale"})",
     nullptr},
    {"permission node without children", &trip<users::PermissionDto>, R"({"id":"p1"})",
     R"({"id":"p1","parent_id":null,"section_id":null,"name":null,"route":null,"description":null,"sequence_number":null,"is_active":null,"slug":null})"},
    {"nested permission tree", &trip<users::SectionDto>,
     R"({"id":"s","key":"k","sequence_number":1,"permissions":[{"id":"a","parent_id":null,"section_id":"s","name":"A","route":null,"description":null,"sequence_number":1,"children":[{"id":"b","parent_id":"a","section_id":"s","name":"B","route":null,"description":null,"sequence_number":2,"is_active":false,"slug":"b"}],"is_active":true,"slug":"a"}]})",
     nullptr},
    {"user without shops and roles keeps its real deleted_at", &trip<users::UserDto>,
     R"({"id":"u1","external_id":12000,"deleted_at":12.5})",
     R"({"id":"u1","external_id":12000,"company_id":null,"phone_number":null,"first_name":null,"last_name":null,"birth_date":null,"gender":null,"can_login_from_mobile_app":null,"can_login_from_multiple_devices":null,"num_of_devices":null,"status_id":null,"password":null,"is_active":null,"image":null,"image_url":null,"is_image_avatar":null,"language":null,"theme":null,"current_cashbox_id":null,"current_shop_id":null,"created_at":null,"updated_at":null,"deleted_at":12.5,"telegram_id":null})"},
    {"user shops and roles without their records", &trip<users::ShopsDto>, R"({"id":"e1","shop_id":"s1"})", nullptr},
    {"shop without lists", &trip<shops::ShopDto>, R"({"id":"s1","quadrature":12.0})",
     R"({"id":"s1","company_id":null,"name":null,"cheque_id":null,"quadrature":12.0,"phone_numbers":[],"facebook":null,"instagram":null,"telegram":null,"website":null,"has_unique_details":null,"legal_name":null,"address":null,"legal_country_id":null,"postcode":null,"cash_boxes_count":null,"color":null,"nds":null,"inn":null,"company_inn":null})"},
    {"cash box flags truncate", &trip<shops::CashBoxesDto>, R"({"id":"b","name":"x","is_active":true,"e_pos":1.0,"web_kassa":2.9})",
     R"({"id":"b","name":"x","is_active":true,"e_pos":1,"web_kassa":2})"},
    {"shift action without its amounts", &trip<cashbox::HistoryDto>,
     R"({"id":"h","cashbox_id":"c","company_id":null,"user_id":"u","action_type":"open","comment":"","created_at":"t","amount":[{"currency_id":"uzs"}]})",
     R"({"id":"h","cashbox_id":"c","company_id":null,"user_id":"u","action_type":"open","comment":"","created_at":"t"})"},
    {"cash box without payment types", &trip<cashbox::CashBoxDto>, R"({"e_pos":1.0})",
     R"({"id":null,"company_id":null,"shop_id":null,"name":null,"cheque_id":null,"e_pos":1.0,"local_payment_types":null})"},
    {"cash box payment type configuration", &trip<cashbox::CashBoxDto>,
     R"({"id":"c","company_id":"co","shop_id":"s","name":"n","cheque_id":null,"e_pos":0,"payment_types":[{"id":"e","company_payment_type":{"id":"cp","company_id":"co","token":"cash","name":"Cash","is_editable":false,"dont_show_in_make_payment":false,"dont_show_in_settings":null,"is_cash_payment_type":true},"is_active":true},{"id":"f","is_active":false}],"local_payment_types":true})",
     nullptr},
    {"status balances keep their number forms", &trip<cashbox::CashboxStatusDto>,
     R"({"balances":[{"currency_id":"uzs","currency_name":"UZS","cash_amount":12000,"cashless_amount":5.0,"frozen_amount":0,"frozen_cash_amount":0.25,"frozen_cashless_amount":null}]})",
     nullptr},
    {"company payment type sequence truncates", &trip<company::CompanyPaymentTypesDto>, R"({"sequence":2.9})",
     R"({"id":null,"company_id":null,"token":null,"name":null,"is_cash_payment_type":null,"sequence":2,"dont_show_in_make_payment":null,"is_editable":null})"},
    {"receipt template without logo image and lines", &trip<cheques::ChequesDto>, R"({"width":80,"length":80.0})",
     R"({"id":null,"name":null,"company_id":null,"has_logo":null,"logo":null,"logo_url":null,"width":80,"length":80.0,"alignment_type":null,"x_axis":null,"y_axis":null,"rotation":null,"has_information_block":null,"has_additional_info":null,"has_lower_block":null,"display_text":null,"has_bar_code":null,"is_default":null})"},
    {"receipt line without its option", &trip<cheques::ChequeItemsDto>, R"({"cheque_option_id":"o1","sequence_number":2.5})",
     R"({"id":null,"cheque_id":null,"cheque_option_id":"o1","product_characteristic_id":null,"sequence_number":2.5,"is_active":null})"},
    {"loyalty notifications write seven keys", &trip<loyalty::NewLevelNotificationDto>, R"({})",
     R"({"id":null,"loyalty_program_id":null,"notification_type_id":null,"notification_sender_id":null,"message":null,"image":null,"preview":null})"},
    {"customer without nested records", &trip<customers::CustomerDto>, R"({"id":"k","deleted_at":0})",
     R"({"id":"k","external_id":null,"company_id":null,"first_name":null,"last_name":null,"middle_name":null,"language":null,"date_of_birth":null,"gender":null,"phone_numbers":[],"marital_status":null,"last_purchase_date":null,"sms_notification":null,"phone_notification":null,"social_network_notification":null,"purchase_amount":null,"debt_amount":null,"email_notification":null,"created_at":null,"loyalty_program_id":null,"loyalty_program_level_id":null,"last_update_date":null,"balance":null,"company_name":null,"chat_id":null,"first_purchase_date":null,"source_id":null,"deleted_at":0})"},
    {"customer group keeps its raw segment conditions", &trip<customers::GroupsDto>,
     R"({"id":"g","company_id":null,"name":"VIP","session_id":null,"loyalty_level_id":null,"group_type":"manual","active":true,"is_auto":false,"description":null,"external_id":null,"created_at":null,"discount_percent":5.0,"customer_group_id":null,"segment_conditions":{"and":[1,"x",null]},"customer_qty":3,"works_on_retail_price":true,"works_on_free_price":false,"works_on_wholesale_price":null})",
     nullptr},
    {"debt writes every key, nested records as null", &trip<debts::ClientDebtItemDto>, R"({"amount":150})",
     R"({"id":null,"order_id":null,"order_number":null,"external_id":null,"amount":150,"comment":null,"repayment_date":null,"created_by":null,"created_at":null,"status":null,"customer":null,"paid_amount":null,"shop":null,"updated_at":null,"deleted_at":null,"payments":[],"created_at_tz":null,"repayment_at_tz":null,"contact_phones":[],"transactions":[]})"},
    {"customer with debt keeps groups and cards undecoded", &trip<debts::CustomerWithDebtDto>,
     R"({"groups":["a",{"x":1},null],"cards":[2],"sort":[1,2],"count":7})",
     R"({"id":null,"external_id":null,"company_id":null,"first_name":null,"last_name":null,"middle_name":null,"language":null,"date_of_birth":null,"gender":null,"phone_numbers":[],"marital_status":null,"registered_shop":null,"registered_shop_name":null,"last_purchase_date":null,"channel":null,"sms_notification":null,"phone_notification":null,"social_network_notification":null,"purchase_amount":null,"debt_amount":null,"email_notification":null,"groups":["a",{"x":1},null],"group_names":null,"tag_names":null,"cards":[2],"created_at":null,"loyalty_program_id":null,"loyalty_program_level_id":null,"last_update_date":null,"balance":null,"company_name":null,"chat_id":null,"first_purchase_date":null,"sort":[1,2],"source_id":null,"deleted_at":null,"addresses":null,"country_name":null})"},
    {"location without currency", &trip<auth::IpAddressInfoDto>, R"({"country":null,"gmt":"+05:00"})",
     R"({"country":null,"timezone":null,"gmt":"+05:00"})"},
    {"price tag template reads reals and defaults", &trip<price_tag::PriceTagDto>, R"({"id":"t","width":58})",
     R"({"id":"t","name":"","width":58.0,"length":null,"barcode_type":null,"properties":[]})"},
    {"bookmark defaults and truncated position", &trip<bookmarks::BookmarkDto>, R"({"entity_type":null,"position":2.7})",
     R"({"id":null,"company_id":null,"entity_type":"","entity_id":"","entity_info":null,"position":2,"updated_at":null})"},
    {"application numbers keep their form", &trip<applications::ApplicationDto>,
     R"({"id":"a","session_id":null,"language":null,"name":"Pay","phone_numbers":["1"],"email":null,"site":null,"short_description":null,"full_description":null,"image":null,"price":15000,"price_info":null,"price_currency":"UZS","trial_days_limit":1.5,"created_by":null,"category":null,"footer_install_info":null,"event_activate":null,"event_edit":null,"event_deactivate":null,"status":1,"created_at":"2024-01-01T00:00:00Z","deleted_at":null,"app_company_status":1,"app_activate_date":null})",
     nullptr},
    {"offline customer holder", &trip<customers::OfflineCustomerHolderDto>,
     R"({"id":"k","external_id":"42","first_name":"A","last_name":null,"middle_name":null,"phone_list":["998"]})", nullptr},
};

TEST(RecordRoundTripTest, DecodeThenEncodeGivesTheWrittenText) {
    for (const auto& c : kTrips) {
        SCOPED_TRACE(c.name);
        const Json out = c.trip(Json::parse(c.input));
        EXPECT_EQ(out.dump(), c.output ? std::string(c.output) : std::string(c.input));
    }
}

using Decode = void (*)(const Json&);

template <class T>
void decode(const Json& j) {
    (void)T::fromJson(j);
}

struct FailCase {
    const char* name;
    Decode decode;
    const char* input;
};

const FailCase kFailures[] = {
    {"text field holding a number", &decode<users::UserDto>, R"({"first_name":5})"},
    {"users holding an object", &decode<users::UsersResponse>, R"({"users":{}})"},
    {"shop element not an object", &decode<users::UserDto>, R"({"shops":[1]})"},
    {"null phone number of a shop", &decode<shops::ShopDto>, R"({"phone_numbers":[null]})"},
    {"cash box element not an object", &decode<shops::ShopDto>, R"({"cash_boxes":[1]})"},
    {"device id as text", &decode<cashbox::HistoryDeviceDto>, R"({"device_id":"7"})"},
    {"precision as text", &decode<company::RetailCurrencyDto>, R"({"precision":"2"})"},
    {"unused notification not an object", &decode<loyalty::LoyaltyProgramResponse>, R"({"new_level_notification":[5]})"},
    {"holder phone list holding a number", &decode<customers::CreateOfflineCustomersResponse>,
     R"({"data":{"customers":[{"id":"k","error":{"data":[{"phone_list":[1]}]}}]}})"},
    {"unused cache total as text", &decode<customers::CustomerCacheResponse>, R"({"total_records":"x"})"},
    {"debt payments holding an object", &decode<debts::ClientDebtItemDto>, R"({"payments":[{}]})"},
    {"debt deletion time as a number", &decode<debts::ClientDebtItemDto>, R"({"deleted_at":5})"},
    {"unused birthday count as text", &decode<debts::CustomersWithDebtsResponse>, R"({"birthday_count":"x"})"},
    {"unkept application count as text", &decode<applications::ApplicationsResponse>, R"({"count":"x"})"},
    {"null application phone number", &decode<applications::ApplicationDto>, R"({"phone_numbers":[null]})"},
    {"price as text", &decode<applications::ApplicationDto>, R"({"price":"1"})"},
    {"price tag flag as text", &decode<price_tag::PriceTagPropertyDto>, R"({"is_bold":"yes"})"},
    {"price tag width as text", &decode<price_tag::PriceTagDto>, R"({"width":"58"})"},
    {"sign-in code as text", &decode<auth::LoginResponse>, R"({"code":"200"})"},
    {"sign-in data not an object", &decode<auth::LoginResponse>, R"({"data":[]})"},
    {"sessions not a list", &decode<auth::LoginResponse>, R"({"data":{"user_sessions":{}}})"},
    {"access token not text", &decode<auth::RefreshTokenResponse>, R"({"data":{"access_token":1}})"},
    {"unkept bookmark count as text", &decode<bookmarks::CompanyBookmarksResponse>, R"({"count":"x"})"},
};

TEST(RecordRoundTripTest, AValueOfTheWrongTypeAnywhereFailsTheRead) {
    for (const auto& c : kFailures) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.decode(Json::parse(c.input)), JsonReadError);
    }
}

TEST(RecordRoundTripTest, RawValuesAreAcceptedWhateverTheirType) {
    for (const char* error : {R"({"x":1})", "[1]", "\"text\"", "3"}) {
        const auto r = auth::RefreshTokenResponse::fromJson(Json::parse(std::string(R"({"error":)") + error + "}"));
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->dump(), error);
    }
    for (const char* order : {R"({"a":[1]})", "[]", "5"}) {
        const auto c = company::CompanyResponse::fromJson(Json::parse(std::string(R"({"last_order":)") + order + "}"));
        EXPECT_EQ(c.lastOrder->dump(), order);
    }
}

}  // namespace
}  // namespace tovix::test
