/*
 * Runs server shops, cash boxes and users through the mappers that turn them into database
 * snapshots, and reads shops and users back out. The company id passed beside a shop or cash box
 * fills in for one the record lacks, and a record that still misses an identifying id is refused
 * with StateError. Shops come back as domain entities, while users come back in the server's own
 * shape, so a second pass must give the same snapshot.
 */
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/sql_errors.h"
#include "shared/data/mappers/company_store_mappers.h"
#include "shared/domain/entities/shop_entity.h"
#include "tovix_client/cashbox/cashbox_records.h"
#include "tovix_client/shops/shops_records.h"
#include "tovix_client/users/users_records.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

api::shops::ShopDto shopOf(const char* json) { return api::shops::ShopDto::fromJson(Json::parse(json)); }

TEST(ShopMappersTest, AServerShopIsStoredUnderItsCompanyWithItsRowsAndReadBackAsAnEntity) {
    // The count 2.7 must be cut to 2, phone 1 is listed twice, and the working hour names the shop
    // "other" instead of s1.
    const auto dto = shopOf(R"({"id":"s1","name":"Main","quadrature":45,"cash_boxes_count":2.7,"address":"Street 1","inn":"301",
        "phone_numbers":["1","2","1"],
        "working_hours":[{"id":"w1","shop_id":"other","week_day":1.0,"start_time":"09:00","end_time":"18:00","is_active":true}],
        "cash_boxes":[{"id":"b1","name":"Till","is_active":true,"e_pos":1,"web_kassa":2},{"id":"b2","e_pos":2}]})");
    const ShopSnapshot s = ShopDtoTableMapper::toSqliteSnapshot(dto, QStringLiteral("signed-in"));
    EXPECT_EQ(s.shop.companyId, QStringLiteral("signed-in"));
    EXPECT_EQ(s.shop.quadrature, 45.0);
    EXPECT_EQ(s.shop.cashBoxesCount, 2);
    // The repeated 1 is dropped and first places are kept, so 1, 2, 1 is stored as 1, 2. ASSERT
    // ends the test on a wrong size, before the list is indexed below.
    ASSERT_EQ(s.phoneNumbers.size(), 2);
    EXPECT_EQ(s.phoneNumbers[0].phoneNumber, QStringLiteral("1"));
    EXPECT_EQ(s.phoneNumbers[1].phoneNumber, QStringLiteral("2"));
    ASSERT_EQ(s.workingHours.size(), 1);
    EXPECT_EQ(s.workingHours[0].shopId, QStringLiteral("s1"));  // the containing shop, not the one it names
    EXPECT_EQ(s.workingHours[0].weekDay, 1);

    const ShopEntity e = ShopTableMapper::toEntity(s);
    EXPECT_EQ(e.id, QStringLiteral("s1"));
    EXPECT_EQ(e.address, QStringLiteral("Street 1"));
    EXPECT_EQ(e.inn, QStringLiteral("301"));
    EXPECT_EQ(e.quadrature, Number(45.0));
    EXPECT_EQ(e.cashBoxesCount, Number(2));
    EXPECT_EQ(e.phoneNumbers, (QList<QString>{QStringLiteral("1"), QStringLiteral("2")}));
    // The optional list must be present before its size is read, and it must hold a row before
    // first() is called.
    ASSERT_TRUE(e.workingHours && e.workingHours->size() == 1);
    EXPECT_EQ(e.workingHours->first().shopId, QStringLiteral("s1"));
    EXPECT_EQ(e.workingHours->first().weekDay, 1);
    ASSERT_TRUE(e.cashBoxes && e.cashBoxes->size() == 2);
    EXPECT_EQ(e.cashBoxes->at(0).ePos, Status::active);
    EXPECT_EQ(e.cashBoxes->at(0).webKassa, Status::inactive);  // only 1 is active
    EXPECT_EQ(e.cashBoxes->at(1).ePos, Status::inactive);
    EXPECT_EQ(e.cashBoxes->at(1).webKassa, Status::inactive);  // absent

    // The shop's own company wins; a shop without rows still gives present, empty lists.
    const ShopSnapshot own = ShopDtoTableMapper::toSqliteSnapshot(shopOf(R"({"id":"s2","company_id":"c9"})"), QStringLiteral("signed-in"));
    EXPECT_EQ(own.shop.companyId, QStringLiteral("c9"));
    const ShopEntity bare = ShopTableMapper::toEntity(own);
    EXPECT_EQ(bare.phoneNumbers, QList<QString>{});
    // Comparing an optional with an empty list also fails when the optional is unset, so this
    // tells an empty list from a missing one.
    EXPECT_EQ(bare.workingHours, QList<WorkingHourEntity>{});
    EXPECT_EQ(bare.cashBoxes, QList<ShopCashBoxEntity>{});
    EXPECT_EQ(bare.quadrature, std::nullopt);
}

TEST(ShopMappersTest, RecordsWithoutTheirIdsAreRefused) {
    // The id beside the JSON is the fallback company. The last two shops have an id but no usable
    // company: one leaves company_id out, the other sends it empty, and the fallback is empty both
    // times.
    struct Case {
        const char* shop;
        const char* companyId;
    } shops[] = {{R"({"name":"x"})", "c1"}, {R"({"id":""})", "c1"}, {R"({"id":"s1"})", ""}, {R"({"id":"s1","company_id":""})", ""}};
    for (const auto& c : shops) {
        SCOPED_TRACE(c.shop);
        EXPECT_THROW(ShopDtoTableMapper::toSqliteSnapshot(shopOf(c.shop), QString::fromLatin1(c.companyId)), StateError);
    }
    // The first box lacks its own id, the second its shop, and the third has an empty shop id. The
    // company missing from the third is not the reason, as c1 is passed in below.
    const char* boxes[] = {R"({"company_id":"c1","shop_id":"s1"})", R"({"id":"b1","company_id":"c1"})", R"({"id":"b1","shop_id":""})"};
    for (const char* box : boxes) {
        SCOPED_TRACE(box);
        try {
            CashboxDtoTableMapper::toSqliteSnapshot(api::cashbox::CashBoxDto::fromJson(Json::parse(box)), QStringLiteral("c1"));
            ADD_FAILURE() << "no failure";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "cashbox snapshot has no cashbox, company or shop id");
        }
    }
}

TEST(CashboxMapperTest, PaymentTypesKeepTheirCompanyTypeWhereThereIsOne) {
    const auto dto = api::cashbox::CashBoxDto::fromJson(Json::parse(R"({"id":"b1","shop_id":"s1","e_pos":1.9,"local_payment_types":true,
        "payment_types":[{"id":"p1","is_active":true,"company_payment_type":{"id":"cpt","company_id":"c1","name":"Cash","token":"t",
            "is_cash_payment_type":true,"dont_show_in_make_payment":false,"payment_type":{"id":"cash","name":"Naqd"}}},
          {"id":"p2","is_active":false}]})"));
    const CashboxSnapshot s = CashboxDtoTableMapper::toSqliteSnapshot(dto, QStringLiteral("c1"));
    EXPECT_EQ(s.cashbox.companyId, QStringLiteral("c1"));
    EXPECT_EQ(s.cashbox.ePos, 1);
    EXPECT_EQ(s.cashbox.localPaymentTypes, true);
    ASSERT_EQ(s.paymentTypes.size(), 2);
    // The nested company type is flattened into the payment row: cpt is the id of the company's
    // type, while cash and Naqd come from the payment_type one level deeper.
    EXPECT_EQ(s.paymentTypes[0].companyPaymentTypeId, QStringLiteral("cpt"));
    EXPECT_EQ(s.paymentTypes[0].paymentTypeId, QStringLiteral("cash"));
    EXPECT_EQ(s.paymentTypes[0].paymentTypeName, QStringLiteral("Naqd"));
    EXPECT_EQ(s.paymentTypes[0].isCashPaymentType, true);
    // The second payment has no company type, so its row must equal one with just these three
    // fields set; cashboxId comes from the containing box b1. Comparing the whole record also
    // catches a field filled by mistake.
    CashboxPaymentTypeTableData bare;
    bare.cashboxId = QStringLiteral("b1");
    bare.id = QStringLiteral("p2");
    bare.isActive = false;
    EXPECT_EQ(s.paymentTypes[1], bare);
}

TEST(UserMappersTest, AServerUserIsStoredWithoutItsSecretsAndComesBackInTheServersShape) {
    const auto dto = api::users::UserDto::fromJson(Json::parse(R"({"id":"u1","external_id":12.9,"company_id":"c1","first_name":"Aziz",
        "password":"secret","num_of_devices":3,"current_shop_id":"s1","deleted_at":1700000000.5,
        "shops":[{"id":"link-1","shop_id":"s1","shop":{"name":"Main"}},{"id":"link-2","shop_id":"s2"}],
        "roles":[{"id":"link-3","role_id":"r1","role":{"name":"Admin"}}]})"));
    const UserSnapshot s = UserDtoSnapshotMapper::toSnapshot(dto);
    // Whole-number fields cut the fraction: 12.9 becomes 12, and 1700000000.5 below becomes
    // 1700000000.
    EXPECT_EQ(s.externalId, 12);
    EXPECT_EQ(s.deletedAt, 1700000000);
    ASSERT_EQ(s.shops.size(), 2);
    // The detail is optional: link-1 carries a nested shop and gets one, link-2 names just s2 and
    // gets none.
    EXPECT_EQ(s.shops[0].shop, UserShopDetailSnapshot{QStringLiteral("Main")});
    EXPECT_EQ(s.shops[1].shop, std::nullopt);
    ASSERT_EQ(s.roles.size(), 1);
    EXPECT_EQ(s.roles[0].role, UserRoleDetailSnapshot{QStringLiteral("Admin")});

    const api::users::UserDto back = UserSnapshotDtoMapper::toDto(s);
    EXPECT_EQ(back.password, std::nullopt);
    EXPECT_EQ(back.externalId, Number(12));
    EXPECT_EQ(back.numOfDevices, Number(3));
    EXPECT_EQ(back.currentShopId, QStringLiteral("s1"));
    const Json shops = back.toJson()["shops"];
    // The link ids do not survive storage, so id comes back as null, while the absent shop detail
    // of s2 stays out of the JSON altogether. Comparing the dumped text tells an explicit null
    // from a missing key.
    EXPECT_EQ(shops.dump(), Json::parse(R"([{"id":null,"shop_id":"s1","shop":{"name":"Main"}},{"id":null,"shop_id":"s2"}])").dump());
    const Json roles = back.toJson()["roles"];
    EXPECT_EQ(roles.dump(), Json::parse(R"([{"id":null,"role_id":"r1","role":{"name":"Admin"}}])").dump());
    // Stored again, it is the same record.
    EXPECT_EQ(UserDtoSnapshotMapper::toSnapshot(back), s);

    // Without shops and roles: empty lists both ways.
    const UserSnapshot lone = UserDtoSnapshotMapper::toSnapshot(api::users::UserDto::fromJson(Json::parse(R"({"id":"u2"})")));
    EXPECT_TRUE(lone.shops.isEmpty());
    EXPECT_TRUE(lone.roles.isEmpty());
    const auto loneBack = UserSnapshotDtoMapper::toDto(lone);
    EXPECT_EQ(loneBack.shops, QList<api::users::ShopsDto>{});
    EXPECT_EQ(loneBack.roles, QList<api::users::RolesDto>{});
}

}  // namespace
}  // namespace tovix
