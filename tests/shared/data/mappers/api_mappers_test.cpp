/*
 * Parses small server answers from JSON and checks what the company and application mappers make
 * of them. A company goes in one step from response to table row; an application goes from
 * response to entity, from entity to row and from row back to entity, so a loss on the way shows
 * as an inequality. A response without an id must end in a StateError with an exact message.
 */
#include "core/database_sqlite/sql_errors.h"
#include "shared/data/mappers/application_mappers.h"
#include "shared/data/mappers/company_table_mapper.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

TEST(CompanyTableMapperTest, CopiesTheCompanyAndTruncatesTheShopCount) {
    const auto response = api::company::CompanyResponse::fromJson(Json::parse(
        R"({"id":"c1","name":"Shop","inn":"123","shops_count":3.9,"last_order":{"x":1},"time_zone_gmt":"+05:00","finances_enabled":true,"chargebee_client_id":"cb"})"));
    const CompanyTableData row = CompanyTableMapper::toTableData(response);
    EXPECT_EQ(row.id, QStringLiteral("c1"));
    EXPECT_EQ(row.name, QStringLiteral("Shop"));
    EXPECT_EQ(row.inn, QStringLiteral("123"));
    // Fractions are cut, not rounded: 3.9 becomes 3, where rounding would store 4.
    EXPECT_EQ(row.shopsCount, 3);
    EXPECT_EQ(row.timeZoneGmt, QStringLiteral("+05:00"));
    EXPECT_EQ(row.financesEnabled, true);
    EXPECT_EQ(row.chargebeeClientId, QStringLiteral("cb"));
    EXPECT_EQ(row.countryId, std::nullopt);

    // A missing id and an empty id are refused alike, unlike applications below, where an empty id
    // passes.
    for (const char* answer : {R"({})", R"({"id":""})"}) {
        try {
            CompanyTableMapper::toTableData(api::company::CompanyResponse::fromJson(Json::parse(answer)));
            // Reached when the mapper did not throw; ADD_FAILURE records the failure and lets the
            // loop go on to the next answer.
            ADD_FAILURE() << "no failure for " << answer;
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "company response has no id");
        }
    }
}

TEST(ApplicationMappersTest, TheCompanyStatusAndNumbersMapBothWays) {
    const auto dto = api::applications::ApplicationDto::fromJson(
        Json::parse(R"({"id":"a1","name":"Pay","price":15000,"trial_days_limit":14.7,"status":1,"app_company_status":1,"phone_numbers":["1","2"]})"));
    const ApplicationEntity entity = ApplicationDtoMapper::toEntity(dto);
    EXPECT_EQ(entity.id, QStringLiteral("a1"));
    EXPECT_EQ(entity.price, 15000.0);
    EXPECT_EQ(entity.trialDaysLimit, 14);
    EXPECT_TRUE(entity.isCompanyStatusActive);
    EXPECT_EQ(entity.phoneNumbers, (QList<QString>{"1", "2"}));

    const ApplicationTableData row = ApplicationEntityMapper::toTableData(entity);
    EXPECT_EQ(row.appCompanyStatus, 1);
    EXPECT_EQ(row.phoneNumbersJson, (QList<QString>{"1", "2"}));
    EXPECT_EQ(ApplicationTableDataMapper::toEntity(row), entity);

    // Any status but 1 is inactive, stored as 0.
    const auto other = ApplicationDtoMapper::toEntity(
        api::applications::ApplicationDto::fromJson(Json::parse(R"({"id":"","app_company_status":2})")));
    EXPECT_FALSE(other.isCompanyStatusActive);
    EXPECT_EQ(ApplicationEntityMapper::toTableData(other).appCompanyStatus, 0);
    EXPECT_EQ(other.id, QString());  // an empty id passes

    // A row with just an id: the entity gets an empty phone list and an inactive status from the
    // unset columns.
    ApplicationTableData bare;
    bare.id = "a2";
    EXPECT_TRUE(ApplicationTableDataMapper::toEntity(bare).phoneNumbers.isEmpty());
    EXPECT_FALSE(ApplicationTableDataMapper::toEntity(bare).isCompanyStatusActive);

    try {
        ApplicationDtoMapper::toEntity(api::applications::ApplicationDto::fromJson(Json::parse(R"({"name":"x"})")));
        ADD_FAILURE() << "an application without id mapped";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "application response has no id");
    }
}

}  // namespace
}  // namespace tovix
