/*
 * Checks the layer that maps typed row structs and partial companions to SQLite tables, against a
 * real database opened for each test. Work runs inside onDb with a session, and the results are
 * carried out of the lambda to be compared. The tests cover reading by position and by column
 * name, the constraints and cascades of the declared tables, the difference between an absent
 * column and a null one, and the text and JSON forms of converted values.
 */
#include "database_fixture.h"

#include "core/database_sqlite/row_json.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tables/app_settings_table.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/cashbox_tables.h"
#include "core/database_sqlite/tables/company_bookmark_table.h"
#include "core/database_sqlite/tables/company_currency_tables.h"
#include "core/database_sqlite/tables/company_table.h"
#include "core/database_sqlite/tables/hydrated_state_table.h"
#include "core/database_sqlite/tables/shop_tables.h"
#include "core/database_sqlite/tables/user_tables.h"

namespace tovix::test {
namespace {

// The database stays open for the whole test, so rows written in one onDb call are there for the
// next. The converter test relies on this when it damages rows it stored earlier.
class TableLayerTest : public DatabaseTest {
protected:
    void SetUp() override { db = openDb(); }
    void TearDown() override { closeDb(db); }
    std::shared_ptr<TovixSqliteDatabase> db;
};

TEST_F(TableLayerTest, NullableColumnsReadBackAbsentAndRowsRoundTrip) {
    CompanyTableData full{.id = "c1", .name = "Shop & Co", .inn = "123", .isActive = true, .shopsCount = 3, .financesEnabled = false, .chargebeeClientId = "cb"};
    const auto back = onDb(*db, [full](sql::Session& s) {
        // Sets nothing but the id, so each other column has to read back as an empty optional.
        // Ordering by rowid below returns this row first.
        CompanyTable::insert(s, CompanyTableData{.id = "bare"});
        CompanyTable::insert(s, full);
        return CompanyTable::select(s, "ORDER BY rowid");
    });
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], CompanyTableData{.id = "bare"});
    EXPECT_FALSE(back[0].isActive.has_value());  // absent, not false
    EXPECT_EQ(back[1], full);

    const Json json = toJson(back[1]);
    // Null columns are counted too: a row always yields its full set of keys.
    ASSERT_EQ(json.size(), 29u);
    // The first and last keys show that column order is kept; sorted by name, chargebeeClientId
    // would come before id.
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_EQ((--json.end()).key(), "chargebeeClientId");
    EXPECT_TRUE(json["countryId"].is_null());
    EXPECT_EQ(json["isActive"], true);
    EXPECT_EQ(json["shopsCount"], 3);
}

TEST_F(TableLayerTest, NullInANotNullColumnFailsTheRead) {
    // Each statement puts NULL in one of the two leading required columns and a value in the
    // other, so both are tested separately.
    for (const char* sql : {"SELECT NULL, 'c'", "SELECT 's', NULL"}) {
        EXPECT_THROW(onDb(*db, [sql](sql::Session& s) {
                         std::string select = sql;
                         // read takes columns by position, so the statement must supply the full
                         // width: the two given values plus 17 NULLs for positions 2 to 18, 19 in
                         // all.
                         for (int i = 2; i < 19; ++i) select += ", NULL";  // the optional columns
                         auto stmt = s.prepare(select);
                         stmt->step();
                         return ShopTable::read(*stmt);
                     }),
                     sql::NullValueError)
            << sql;
    }
}

TEST_F(TableLayerTest, RowsAreMappedByColumnNamesBehindAnOptionalPrefix) {
    const auto rows = onDb(*db, [](sql::Session& s) {
        CompanyTable::insert(s, {.id = "c", .name = "Co"});
        ShopTable::insert(s, {.id = "s", .companyId = "c", .name = "Main"});
        // Both tables have an id, so the aliases carry the prefix that map is given: with "c" it
        // looks for "c.id", with "s" for "s.id". The shop's name is left out of the selection on
        // purpose.
        auto stmt = s.prepare(R"(SELECT c.id AS "c.id", c.name AS "c.name", sh.id AS "s.id", sh.company_id AS "s.company_id" )"
                              R"(FROM company c JOIN shops sh ON sh.company_id = c.id)");
        stmt->step();
        return std::pair(CompanyTable::map(*stmt, "c"), ShopTable::map(*stmt, "s"));
    });
    EXPECT_EQ(rows.first, (CompanyTableData{.id = "c", .name = "Co"}));
    EXPECT_EQ(rows.second, (ShopTableData{.id = "s", .companyId = "c"}));  // columns not selected read as NULL
    // The leniency towards unselected columns ends at required ones: without company_id the row
    // cannot be built. The call also shows mapping without a prefix.
    EXPECT_THROW(onDb(*db, [](sql::Session& s) {
                     auto stmt = s.prepare("SELECT 'x' AS id");
                     stmt->step();
                     return ShopTable::map(*stmt);  // company_id missing
                 }),
                 sql::NullValueError);
}

TEST_F(TableLayerTest, ConstraintsOfTheDeclarationsHold) {
    struct Case {
        const char* name;
        std::function<void(sql::Session&)> write;
        // The SQLite extended result code expected from the write. In the cases below 787 goes
        // with a missing parent, 2067 and 1555 with a repeated key, and 275 with a value the
        // column refuses.
        int extendedCode;  // 0: accepted
    };
    const std::vector<Case> cases = {
        {"boolean outside 0/1", [](sql::Session& s) { s.execute("INSERT INTO company (id, is_active) VALUES ('c', 2)"); }, 275},
        {"shop of no company", [](sql::Session& s) { ShopTable::insert(s, {.id = "s", .companyId = "none"}); }, 787},
        {"shop id under two companies",
         [](sql::Session& s) {
             // Company c is inserted by the loop, so with c2 both parents exist and the only thing
             // left to fail is the repeated shop id. Shop ids are thus unique across companies,
             // not within one.
             CompanyTable::insert(s, {.id = "c2"});
             ShopTable::insert(s, {.id = "s", .companyId = "c"});
             ShopTable::insert(s, {.id = "s", .companyId = "c2"});
         },
         2067},
        {"cash box id twice",
         [](sql::Session& s) {
             // The two rows differ in their shop, which does not make the second acceptable.
             // Neither shop exists, and that is no obstacle, as the next case confirms.
             CashboxTable::insert(s, {.id = "b", .companyId = "c", .shopId = "s1"});
             CashboxTable::insert(s, {.id = "b", .companyId = "c", .shopId = "s2"});
         },
         2067},
        {"cash box of an unknown shop", [](sql::Session& s) { CashboxTable::insert(s, {.id = "b", .companyId = "c", .shopId = "nowhere"}); }, 0},
        {"NULL key parts never clash",
         [](sql::Session& s) {
             // The working hours are stored without an id. SQLite treats NULLs in a key as
             // distinct from each other, so two rows of (s, NULL) can stand side by side.
             ShopTable::insert(s, {.id = "s", .companyId = "c"});
             ShopWorkingHourTable::insert(s, {.shopId = "s"});
             ShopWorkingHourTable::insert(s, {.shopId = "s"});
         },
         0},
        {"same non-null key twice",
         [](sql::Session& s) {
             // The same two rows as in the case before, now with the id "w", which makes the keys
             // equal and the second insert fail.
             ShopTable::insert(s, {.id = "s", .companyId = "c"});
             ShopWorkingHourTable::insert(s, {.shopId = "s", .id = "w"});
             ShopWorkingHourTable::insert(s, {.shopId = "s", .id = "w"});
         },
         1555},
        {"rate of no currency settings", [](sql::Session& s) { CompanyCurrencyRateTable::insert(s, {.companyId = "x"}); }, 787},
        {"role of no user", [](sql::Session& s) { UserRoleTable::insert(s, {.userId = "u"}); }, 787},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays 0 when the write is accepted, because the exception that then ends the transaction
        // is not an SqliteError.
        int code = 0;
        try {
            onDb(*db, [&c](sql::Session& s) {
                s.transaction([&c](sql::Session& tx) {
                    CompanyTable::insert(tx, {.id = "c"});
                    c.write(tx);
                    // Reached only if the write succeeded. Since the transaction never commits,
                    // the foreign key cases depend on those constraints being checked at the
                    // statement: a check deferred to the commit would not run, and the code would
                    // remain 0.
                    throw std::logic_error("undo");  // every case starts from the same empty tables
                });
            });
        } catch (const sql::SqliteError& e) {
            code = e.extendedCode();
        } catch (const std::logic_error&) {
        }
        EXPECT_EQ(code, c.extendedCode);
    }
}

TEST_F(TableLayerTest, DeletingAParentRemovesItsChildrenThroughTheCascade) {
    const auto left = onDb(*db, [](sql::Session& s) {
        CompanyTable::insert(s, {.id = "c"});
        ShopTable::insert(s, {.id = "s", .companyId = "c"});
        ShopPhoneNumberTable::insert(s, {"s", "1"});
        ShopCashBoxTable::insert(s, {.shopId = "s", .id = "b", .ePos = 2});
        CashboxTable::insert(s, {.id = "b", .companyId = "c", .shopId = "s"});
        CashboxPaymentTypeTable::insert(s, {.cashboxId = "b", .id = "p"});
        ShopTable::deleteWhere(s, "\"id\" = ?", QStringLiteral("s"));  // a shop's own children go, its cash boxes stay
        // Packs three counts into one number: phone numbers in the ones, the shop's cash box
        // entries in the tens, cash boxes in the hundreds. One row of each would give 111, so the
        // expected 100 means that only the cash box is left.
        const qint64 afterShop = std::get<qint64>(*s.scalar("select (select count(*) from shop_phone_numbers) + "
                                                            "(select count(*) from shop_cash_boxes) * 10 + "
                                                            "(select count(*) from cashboxes) * 100"));
        // The cascade has to go two levels deep here: the company takes its cash boxes, and they
        // take their payment types.
        CompanyTable::deleteAll(s);
        const qint64 afterCompany = std::get<qint64>(*s.scalar("select (select count(*) from cashboxes) + (select count(*) from cashbox_payment_types)"));
        return std::pair(afterShop, afterCompany);
    });
    EXPECT_EQ(left.first, 100);
    EXPECT_EQ(left.second, 0);
}

TEST_F(TableLayerTest, CompanionWritesOnlyItsPresentColumns) {
    AppSettingsTableCompanion c;
    // Only id must be supplied for an insert. The columns with defaults and the nullable ones are
    // not reported as missing.
    EXPECT_EQ(c.missingForInsert(), std::vector<std::string>{"id"});
    EXPECT_THROW(onDb(*db, [c](sql::Session& s) { AppSettingsTable::insert(s, c); }), std::invalid_argument);

    // Setting nullopt makes the column present with a null value, which is different from never
    // setting it; the text form below shows Value(null) against Value.absent().
    c.set(&AppSettingsTableData::id, QStringLiteral("default")).set(&AppSettingsTableData::priceTagId, std::nullopt);
    EXPECT_TRUE(c.missingForInsert().empty());
    EXPECT_TRUE(c.isPresent("price_tag_id"));
    EXPECT_FALSE(c.isPresent("locale_code"));
    EXPECT_EQ(c.text(), QStringLiteral("AppSettingsTableCompanion(id: Value(default), readScaleWeight: Value.absent(), "
                                       "localeCode: Value.absent(), printerType: Value.absent(), priceTagId: Value(null), "
                                       "priceTagQuantityMode: Value.absent(), rowid: Value.absent())"));
    const auto row = onDb(*db, [c](sql::Session& s) {
        AppSettingsTable::insert(s, c);
        // Holds the key and one more column. The row exists by now, so the upsert changes its
        // locale and leaves the rest alone.
        AppSettingsTableCompanion locale;
        locale.set(&AppSettingsTableData::id, QStringLiteral("default")).set(&AppSettingsTableData::localeCode, QStringLiteral("en"));
        AppSettingsTable::upsert(s, locale);
        AppSettingsTableCompanion printer;
        // An update finds its row through the WHERE clause, so this companion needs no id.
        printer.set(&AppSettingsTableData::printerType, QStringLiteral("thermal"));
        AppSettingsTable::update(s, printer, "\"id\" = ?", QStringLiteral("default"));
        return *AppSettingsTable::selectOne(s);
    });
    // false and "leftover" were never written by any of the three steps; they are the defaults of
    // their columns.
    EXPECT_EQ(row, (AppSettingsTableData{"default", false, "en", "thermal", std::nullopt, "leftover"}));
    // All six columns count as present, including priceTagId, which is null: a companion made from
    // a row writes everything.
    EXPECT_EQ(AppSettingsTable::toCompanion(row).presentColumns().size(), 6u);

    HydratedStateTableCompanion h;
    // A value alone does not make the row insertable, and the report names just the column still
    // missing.
    h.set(&HydratedStateTableData::value, QStringLiteral("{}"));
    EXPECT_EQ(h.missingForInsert(), std::vector<std::string>{"key"});
}

TEST_F(TableLayerTest, UpsertOfARowSetsEveryColumnWhileACompanionKeepsWhatItLeavesOut) {
    const auto seen = onDb(*db, [](sql::Session& s) {
        UserTable::insert(s, {.id = "u", .firstName = "Ann", .lastName = "Lee", .isActive = true});
        // A child row that would be lost through the cascade if an upsert replaced its user.
        UserShopTable::insert(s, {.userId = "u", .shopId = "s"});
        QList<UserTableData> steps;
        // A whole row: what it lacks is cleared, and the children stay (no delete and re-insert).
        UserTable::upsert(s, UserTableData{.id = "u", .firstName = "Anna"});
        steps << *UserTable::selectOne(s);
        // A companion: the columns it leaves out keep their values; a present null clears.
        UserTable::upsert(s, UserTableCompanion().set(&UserTableData::id, QStringLiteral("u")).set(&UserTableData::lastName, QStringLiteral("Kim")));
        steps << *UserTable::selectOne(s);
        UserTable::upsert(s, UserTableCompanion().set(&UserTableData::id, QStringLiteral("u")).set(&UserTableData::firstName, std::nullopt));
        steps << *UserTable::selectOne(s);
        // A new key inserts.
        UserTable::upsert(s, UserTableData{.id = "v", .isActive = false});
        steps << *UserTable::selectOne(s, "WHERE id = ?", QStringLiteral("v"));
        const qint64 children = std::get<qint64>(*s.scalar("select count(*) from user_shops"));
        return std::pair(steps, children);
    });
    ASSERT_EQ(seen.first.size(), 4);
    // The first step clears lastName and isActive, which the whole row did not carry. The second
    // adds "Kim" and keeps "Anna". The third clears firstName through its present null and keeps
    // "Kim".
    EXPECT_EQ(seen.first[0], (UserTableData{.id = "u", .firstName = "Anna"}));
    EXPECT_EQ(seen.first[1], (UserTableData{.id = "u", .firstName = "Anna", .lastName = "Kim"}));
    EXPECT_EQ(seen.first[2], (UserTableData{.id = "u", .lastName = "Kim"}));
    EXPECT_EQ(seen.first[3], (UserTableData{.id = "v", .isActive = false}));
    EXPECT_EQ(seen.second, 1);
}

TEST_F(TableLayerTest, ConvertersStoreListsAndEnumsByTheirText) {
    // A time with 6 milliseconds shows that the stored text pads them to three digits, "05.006Z".
    const QDateTime at(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    const CompanyBookmarkTableData bookmark{"l1", "c", "product", "p1", 2, std::nullopt, "Milk", std::nullopt,
                                            BookmarkSync::fail, BookmarkOp::delete_, at, at};
    const auto stored = onDb(*db, [bookmark](sql::Session& s) {
        // Three states of the same list column: no list, an empty list and a list of two. They are
        // stored as NULL, "[]" and a JSON array, and must remain distinguishable when read back.
        ApplicationTable::insert(s, ApplicationTableData{.id = "none"});
        ApplicationTable::insert(s, ApplicationTableData{.id = "empty", .phoneNumbersJson = QList<QString>{}});
        ApplicationTable::insert(s, ApplicationTableData{.id = "two", .phoneNumbersJson = QList<QString>{"+1", "+2"}});
        CompanyBookmarkTable::insert(s, bookmark);
        QStringList texts;
        // Reads the raw text without the converters; coalesce turns a missing list into a visible
        // word.
        auto stmt = s.prepare("select coalesce(phone_numbers_json, 'NULL') from applications order by rowid");
        while (stmt->step()) texts << stmt->text(0);
        auto b = s.prepare("select sync_status || '|' || pending_op || '|' || updated_at from company_bookmarks");
        b->step();
        texts << b->text(0);
        return std::pair(texts, std::pair(ApplicationTable::select(s, "ORDER BY rowid"), *CompanyBookmarkTable::selectOne(s)));
    });
    // The enums are stored under their names; delete_ loses the trailing underscore that C++ needs
    // because delete is a keyword.
    EXPECT_EQ(stored.first, (QStringList{"NULL", "[]", R"(["+1","+2"])", "fail|delete|2024-01-02T03:04:05.006Z"}));
    EXPECT_FALSE(stored.second.first[0].phoneNumbersJson.has_value());
    EXPECT_EQ(stored.second.first[1].phoneNumbersJson, QList<QString>{});
    EXPECT_EQ(stored.second.first[2].phoneNumbersJson, (QList<QString>{"+1", "+2"}));
    EXPECT_EQ(stored.second.second, bookmark);

    // The JSON form of a row: enums by their stored name, date-times as milliseconds, a
    // converted list as the list itself.
    const Json json = sql::rowJson<CompanyBookmarkTable>(bookmark);
    ASSERT_EQ(json.size(), 12u);
    EXPECT_EQ(json.begin().key(), "localId");
    EXPECT_EQ((--json.end()).key(), "serverUpdatedAt");
    EXPECT_EQ(json["pendingOp"], "delete");
    EXPECT_EQ(json["syncStatus"], "fail");
    EXPECT_EQ(json["cachedEntityName"], "Milk");
    // The same moment is text in the table and a number in the JSON, so the two forms cannot be
    // exchanged for each other.
    EXPECT_EQ(json["updatedAt"], at.toMSecsSinceEpoch());
    EXPECT_EQ(sql::rowJson<ApplicationTable>(stored.second.first[2])["phoneNumbersJson"], (Json{"+1", "+2"}));
    EXPECT_TRUE(sql::rowJson<ApplicationTable>(stored.second.first[0])["phoneNumbersJson"].is_null());

    // An array whose element is not a string, an object in place of an array, and text that is not
    // JSON. Each update overwrites the same row, so the order of the three does not matter.
    for (const char* bad : {"UPDATE applications SET phone_numbers_json = '[1]' WHERE id = 'two'",
                            "UPDATE applications SET phone_numbers_json = '{\"a\":1}' WHERE id = 'two'",
                            "UPDATE applications SET phone_numbers_json = 'not json' WHERE id = 'two'"}) {
        EXPECT_ANY_THROW(onDb(*db, [bad](sql::Session& s) {
            s.exec(bad);
            return ApplicationTable::select(s);
        })) << bad;
    }
    // "sent" is not the name of any BookmarkSync value. The read reports it with a mapping error
    // and does not fall back to a default.
    EXPECT_THROW(onDb(*db, [](sql::Session& s) {
                     s.exec("UPDATE company_bookmarks SET sync_status = 'sent'");
                     return CompanyBookmarkTable::select(s);
                 }),
                 sql::SqlMappingError);
}

}  // namespace
}  // namespace tovix::test
