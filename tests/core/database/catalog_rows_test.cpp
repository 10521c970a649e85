/*
 * Checks that catalogue records survive the trip to SQLite and back, and that partial writes touch
 * just the columns they name. A row struct such as ProductTableData holds a complete record, while
 * its companion marks each column as absent or present, where a present value may itself be null.
 * The database tests write through insert, update or upsert inside onDb and compare what is read
 * back with an expected struct. The refusal test then looks through a raw connection to see that
 * its tables stayed empty. The mapper test at the end needs no database.
 */
#include "catalogue_row_round_trip.h"

#include "core/database_sqlite/tables/catalog_category_tables.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/database_sqlite/tables/catalog_table_settings_table.h"
#include "core/database_sqlite/tables/price_tag_template_table.h"
#include "core/database_sqlite/tables/product_detail_tables.h"
#include "core/database_sqlite/tables/product_link_tables.h"
#include "core/database_sqlite/tables/product_settings_table_mapper.h"
#include "core/database_sqlite/tables/product_settings_tables.h"
#include "core/database_sqlite/tables/product_stock_price_tables.h"
#include "core/database_sqlite/tables/product_tables.h"

namespace tovix::test {
namespace {

using namespace catalogue_rows;

// The template arguments are the whole list of what gets exercised, so a new child table of
// products is covered here just when its type is added. The same holds for the two tests that
// follow.
TEST_F(CatalogueRowsTest, ProductAndChildRowsRoundTrip) {
    roundTripAll<ProductTable, ProductBarcodeTable, ProductShopStockTable, ProductShopPriceTable, ProductCurrencyPriceTable,
                 ProductSupplierStockTable, ProductCategoryLinkTable, ProductCategoryParentIdTable, ProductSupplierTable,
                 ProductCustomFieldTable, ProductAttributeTable, ProductPromoTable, ProductPromoShopTable,
                 ProductSetProductTable>(*db_);
}

TEST_F(CatalogueRowsTest, ReferenceRowsRoundTrip) {
    roundTripAll<CatalogCategoryTable, CatalogCategoryParentIdTable, BrandTable, MeasurementUnitTable, SupplierTable,
                 SupplierPhoneNumberTable, ProductCharacteristicTable>(*db_);
}

TEST_F(CatalogueRowsTest, SettingsAndTemplateRowsRoundTrip) {
    roundTripAll<ProductSettingsTable, ProductSettingDiscountTable, PriceTagTemplateTable, CatalogTableSettingsTable>(*db_);
}

// Columns carry two names, the SQL one and the record's field name. JSON is keyed by the field
// name, so the column outbound_revision appears as localRevision, and the camel-cased SQL name
// must not turn up as a key.
TEST_F(CatalogueRowsTest, ProductRowNamesItsRevisionFieldAfterTheRecord) {
    ProductTableData row;
    row.id = QStringLiteral("p1");
    row.localRevision = 3;
    const Json json = sql::rowJson<ProductTable>(row);
    // Sixty is one key per column of products, nulls included, so adding a column means changing
    // this number. Keys keep column order: sorted by name, archivedAt would come before id.
    EXPECT_EQ(json.size(), 60u);
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_EQ(json["localRevision"], 3);
    EXPECT_FALSE(json.contains("outboundRevision"));
    EXPECT_TRUE(json["serverConfirmedAtMs"].is_null());
    EXPECT_EQ((--json.end()).key(), "outboundPluGenerated");
    EXPECT_EQ(ProductTable::info().column("outbound_revision")->fieldName, "localRevision");

    auto other = row;
    other.localRevision = 4;
    EXPECT_FALSE(other == row);
    EXPECT_TRUE(toText(row).startsWith(QStringLiteral("ProductTableData(id: p1, serverConfirmedAtMs: null, ")));
    EXPECT_TRUE(toText(row).contains(QStringLiteral(", name: null, ")));
    EXPECT_TRUE(toText(row).endsWith(QStringLiteral("outboundPluGenerated: null)")));
}

// The companions that writers use for partial inserts and updates touch only their present
// columns; everything else keeps its default or its stored value.
TEST_F(CatalogueRowsTest, PartialCompanionsWriteOnlyTheirPresentColumns) {
    onDb(*db_, [](sql::Session& s) {
        // An insert with only the id: the two defaults, NULL everywhere else.
        ProductTable::insert(s, ProductTableCompanion().set(&ProductTableData::id, QStringLiteral("p1")));
        // The expected struct is default-constructed apart from its id, so this compares the
        // struct's own defaults with the table's: isVisible false and localRevision 0 against the
        // SQL defaults of 0.
        ProductTableData expected;
        expected.id = QStringLiteral("p1");
        EXPECT_TRUE(ProductTable::selectOne(s) == expected) << toText(*ProductTable::selectOne(s)).toStdString();

        // This row mirrors what the database should hold for p2. Both flags are set to the
        // opposite of what the soft delete writes, so that an update which did nothing would show.
        auto stored = sampleRow<ProductTable>(true);
        stored.id = QStringLiteral("p2");
        stored.deleted = false;
        stored.isVisible = true;
        ProductTable::insert(s, stored);

        struct Case {
            const char* what;
            ProductTableCompanion companion;
            std::function<void(ProductTableData&)> change;
        };
        // The cases run in order on the same row and build on each other: the third clears the
        // timestamp that the second wrote. An empty std::optional<qint64> passed to set is a
        // present null and gets written, unlike a column that was never set.
        const Case cases[] = {
            {"soft delete", ProductTableCompanion().set(&ProductTableData::deleted, true).set(&ProductTableData::isVisible, false),
             [](ProductTableData& r) {
                 r.deleted = true;
                 r.isVisible = false;
             }},
            {"confirmation", ProductTableCompanion().set(&ProductTableData::serverConfirmedAtMs, qint64(1700000000123)),
             [](ProductTableData& r) { r.serverConfirmedAtMs = 1700000000123; }},
            {"confirmation cleared", ProductTableCompanion().set(&ProductTableData::serverConfirmedAtMs, std::optional<qint64>()),
             [](ProductTableData& r) { r.serverConfirmedAtMs.reset(); }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ProductTable::update(s, c.companion, "\"id\" = ?", QStringLiteral("p2"));
            // The mirror keeps this change for the later cases, so an update that disturbed an
            // earlier column would be noticed too.
            c.change(stored);
            const auto back = ProductTable::selectOne(s, "WHERE \"id\" = ?", QStringLiteral("p2"));
            EXPECT_TRUE(back == stored) << toText(*back).toStdString();
        }

        // A category marked deleted through its one slot keeps its name and tree position.
        auto category = sampleRow<CatalogCategoryTable>(true);
        CatalogCategoryTable::insert(s, category);
        const auto mark = CatalogCategoryTableCompanion().set(&CatalogCategoryTableData::deletedAt, qint64(1700000000000));
        // Positions count from zero in column order: id is 0 and deletedAt, the tenth column, is
        // 9.
        EXPECT_EQ(mark.presentColumns(), std::vector<std::size_t>{9});
        EXPECT_EQ(mark.text(), QStringLiteral("CatalogCategoryTableCompanion(id: Value.absent(), name: Value.absent(), "
                                              "parentId: Value.absent(), productCount: Value.absent(), companyId: Value.absent(), "
                                              "isOpen: Value.absent(), levelNumber: Value.absent(), fromParent: Value.absent(), "
                                              "superParentId: Value.absent(), deletedAt: Value(1700000000000), rowid: Value.absent())"));
        CatalogCategoryTable::update(s, mark, "\"id\" = ?", category.id);
        category.deletedAt = 1700000000000;
        EXPECT_TRUE(CatalogCategoryTable::selectOne(s) == category);

        // A brand's full companion clears a stored logo when its row has none.
        BrandTable::insert(s, BrandTableData{"b1", "Acme", "c1", QStringLiteral("logo.png")});
        BrandTable::upsert(s, BrandTable::toCompanion(BrandTableData{"b1", "Acme", "c1", std::nullopt}));
        EXPECT_FALSE(BrandTable::selectOne(s)->logo.has_value());
    });
}

// A column that is NOT NULL without a default must be present in an insert. The check throws
// std::invalid_argument naming the record's field, and the counts at the end confirm that no row
// reached the tables.
TEST_F(CatalogueRowsTest, InsertsLackingARequiredValueAreRefusedBeforeAnySql) {
    struct Case {
        const char* what;
        std::function<void(sql::Session&)> insert;
        const char* missing;
    };
    const Case cases[] = {
        {"brand without name",
         [](sql::Session& s) {
             BrandTable::insert(s, BrandTableCompanion().set(&BrandTableData::id, QStringLiteral("b")).set(&BrandTableData::companyId, QStringLiteral("c")));
         },
         "name"},
        {"category without name",
         [](sql::Session& s) {
             CatalogCategoryTable::insert(s, CatalogCategoryTableCompanion().set(&CatalogCategoryTableData::id, QStringLiteral("k")));
         },
         "name"},
        {"unit without precision",
         [](sql::Session& s) {
             MeasurementUnitTableCompanion partial;
             // The loop works because these four members share one type, which lets a list of
             // member pointers be deduced. With the two flags set below, precision is the one
             // required value still lacking.
             for (auto f : {&MeasurementUnitTableData::id, &MeasurementUnitTableData::name, &MeasurementUnitTableData::companyId,
                            &MeasurementUnitTableData::shortName}) {
                 partial.set(f, QStringLiteral("x"));
             }
             partial.set(&MeasurementUnitTableData::isEditable, true).set(&MeasurementUnitTableData::isDefault, true);
             MeasurementUnitTable::insert(s, partial);
         },
         "precision"},
        {"layout without columns",
         [](sql::Session& s) {
             CatalogTableSettingsTable::insert(s, CatalogTableSettingsTableCompanion()
                                                      .set(&CatalogTableSettingsTableData::companyId, QStringLiteral("c"))
                                                      .set(&CatalogTableSettingsTableData::shopId, QStringLiteral("s"))
                                                      .set(&CatalogTableSettingsTableData::updatedAt, kSavedAt));
         },
         "columnsJson"},
        {"template without id", [](sql::Session& s) { PriceTagTemplateTable::insert(s, PriceTagTemplateTableCompanion()); }, "id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The exception is caught inside the callback and its text copied into a std::string,
        // because the pointer from what() dies with the exception object. A case that throws
        // nothing yields an empty string, which fails the search below.
        const std::string error = onDb(*db_, [&](sql::Session& s) -> std::string {
            try {
                c.insert(s);
            } catch (const std::invalid_argument& e) {
                return e.what();
            }
            return "";
        });
        EXPECT_NE(error.find(std::string("\u2022 ") + c.missing + ": This value was required, but isn't present"), std::string::npos) << error;
    }
    RawDb raw(dbPath());
    for (const char* t : {"brands", "catalog_categories", "measurement_units", "catalog_table_settings", "price_tag_templates"}) {
        EXPECT_EQ(raw.one(std::string("select count(*) from ") + t), "0") << t;
    }
}

// One template, t1, is written in turn as an id alone, a summary of name and order, a layout, and
// a summary again. Each step relies on the row that the step before left behind.
TEST_F(CatalogueRowsTest, PriceTagTemplatesAreWrittenAsSummariesAndLayouts) {
    onDb(*db_, [](sql::Session& s) {
        // Here insert is the companion's factory and writes nothing. It takes the required id
        // first and the rest in column order; an argument that is omitted or std::nullopt leaves
        // its slot absent.
        const auto onlyId = PriceTagTemplateTableCompanion::insert(QStringLiteral("t1"));
        EXPECT_EQ(onlyId.presentColumns(), std::vector<std::size_t>{0});
        PriceTagTemplateTable::insert(s, onlyId);
        EXPECT_TRUE(PriceTagTemplateTable::selectOne(s) == (PriceTagTemplateTableData{.id = QStringLiteral("t1")}));
        EXPECT_TRUE(PriceTagTemplateTableCompanion::insert(QStringLiteral("t1")).text().startsWith(QStringLiteral("PriceTagTemplateTableCompanion(id: Value(t1), name: Value.absent(), ")));

        // Layout over the summary keeps its order; a summary over the layout keeps the layout.
        PriceTagTemplateTable::upsert(s, PriceTagTemplateTableCompanion::insert(QStringLiteral("t1"), QStringLiteral("Shelf"),
                                                                                std::nullopt, std::nullopt, std::nullopt,
                                                                                std::nullopt, qint64(2)));
        PriceTagTemplateTable::upsert(s, PriceTagTemplateTableCompanion::insert(QStringLiteral("t1"), QStringLiteral("Shelf 58"), 58.0,
                                                                                40.0, QStringLiteral("EAN13"),
                                                                                QStringLiteral("[{\"type\":\"price\"}]"), std::nullopt,
                                                                                kSavedAt));
        // Brings the name back to Shelf and sets the order to 1, while 58 by 40, EAN13, the
        // properties and the saved time stay from the layout.
        PriceTagTemplateTable::upsert(s, PriceTagTemplateTableCompanion::insert(QStringLiteral("t1"), QStringLiteral("Shelf"),
                                                                                std::nullopt, std::nullopt, std::nullopt,
                                                                                std::nullopt, qint64(1)));
        const auto back = *PriceTagTemplateTable::selectOne(s);
        const PriceTagTemplateTableData expected{QStringLiteral("t1"), QStringLiteral("Shelf"), 58.0, 40.0, QStringLiteral("EAN13"),
                                                 QStringLiteral("[{\"type\":\"price\"}]"), 1, kSavedAt};
        EXPECT_TRUE(back == expected) << toText(back).toStdString();
        // The local time comes back at its own offset, and the JSON form gives the instant.
        EXPECT_EQ(back.updatedAt->offsetFromUtc(), 5 * 3600);
        // 12:08:09.010 at five hours ahead is 07:08:09.010 UTC. QDateTime's own == compares
        // instants, so the offset and the clock time need checks of their own.
        EXPECT_EQ(back.updatedAt->time(), QTime(12, 8, 9, 10));
        const Json json = sql::rowJson<PriceTagTemplateTable>(back);
        EXPECT_EQ(json["updatedAt"], kSavedAt.toMSecsSinceEpoch());
        EXPECT_EQ(keysOf(json), (std::vector<std::string>{"id", "name", "widthMm", "heightMm", "barcodeType", "propertiesJson",
                                                          "sortOrder", "updatedAt"}));

        // A layout slot given as a present null clears the stored value.
        PriceTagTemplateTable::upsert(s, PriceTagTemplateTableCompanion::insert(QStringLiteral("t1"), std::nullopt, std::optional<double>()));
        // An empty std::optional<double> is a value that holds null, whereas the std::nullopt
        // given for the name means absent. The width is therefore cleared, and the height, which
        // was not passed, stays at 40.
        EXPECT_FALSE(PriceTagTemplateTable::selectOne(s)->widthMm.has_value());
        EXPECT_EQ(PriceTagTemplateTable::selectOne(s)->heightMm, 40.0);
    });
}

TEST_F(CatalogueRowsTest, CatalogueLayoutIsOneRowPerCompanyAndShop) {
    onDb(*db_, [](sql::Session& s) {
        // The factory takes the four required values, with the time before the optional flag,
        // although the flag is column 3 and the time column 4. That is why position 3 is missing
        // from the list.
        const auto first = CatalogTableSettingsTableCompanion::insert(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("[]"), kSavedAt);
        EXPECT_EQ(first.presentColumns(), (std::vector<std::size_t>{0, 1, 2, 4}));
        CatalogTableSettingsTable::upsert(s, first);
        EXPECT_FALSE(CatalogTableSettingsTable::selectOne(s)->showByShops);

        const QString columns = QStringLiteral(R"([{"type":"name","shop_id":null,"is_selected":true}])");
        CatalogTableSettingsTable::upsert(s, CatalogTableSettingsTableCompanion::insert(QStringLiteral("c1"), QStringLiteral("s1"), columns,
                                                                                        kSavedAt.addSecs(60), true));
        CatalogTableSettingsTable::upsert(s, CatalogTableSettingsTableCompanion::insert(QStringLiteral("c1"), QStringLiteral("s2"),
                                                                                        QStringLiteral("[]"), kSavedAt));
        const auto rows = CatalogTableSettingsTable::select(s, "ORDER BY rowid");
        // On failure ASSERT leaves just the enclosing lambda, which is enough to keep rows[0] and
        // rows[1] from being read out of range.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_TRUE(rows[0] == (CatalogTableSettingsTableData{"c1", "s1", columns, true, kSavedAt.addSecs(60)}));
        EXPECT_EQ(rows[1].shopId, QStringLiteral("s2"));
        EXPECT_EQ(sql::rowJson<CatalogTableSettingsTable>(rows[0])["updatedAt"], kSavedAt.addSecs(60).toMSecsSinceEpoch());
    });
}

TEST(ProductSettingsTableMapper, BuildsTheSettingsRowAndTheUsableDiscounts) {
    using Dto = ProductSettingDiscountDto;
    struct Case {
        const char* what;
        QList<Dto> discounts;
        QList<ProductSettingDiscountTableData> expected;
    };
    // A missing sequence becomes 0. In the mixed case d2 has no value and the third entry no id,
    // so d1 and d4 remain in input order, not sorted by their sequences 3 and 1. Repeated ids are
    // passed through, although the discounts table keys on company and id.
    const Case cases[] = {
        {"no discounts", {}, {}},
        {"missing sequence", {Dto{"d1", 5.0, std::nullopt}}, {{"d1", "c1", 5.0, 0}}},
        {"entries without a value or an id are dropped, the rest keep their order",
         {Dto{"d1", 5.0, 3}, Dto{"d2", std::nullopt, 1}, Dto{std::nullopt, 7.0, 2}, Dto{"d4", 10.0, 1}},
         {{"d1", "c1", 5.0, 3}, {"d4", "c1", 10.0, 1}}},
        {"equal ids are all kept", {Dto{"d1", 5.0, 1}, Dto{"d1", 6.0, 2}}, {{"d1", "c1", 5.0, 1}, {"d1", "c1", 6.0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProductSettingResponse response;
        response.discountLimitEnabled = true;
        response.productDiscountLimit = 30;
        response.noDiscountBelowCost = true;
        response.discounts = c.discounts;
        const auto snapshot = ProductSettingsTableMapper::toSnapshot(response, QStringLiteral("c1"));
        EXPECT_TRUE(snapshot.settings == (ProductSettingsTableData{"c1", true, 30, false, true}));
        EXPECT_TRUE(snapshot.discounts == c.expected) << toText(snapshot).toStdString();
    }
    // The reader's defaults pass through unchanged.
    EXPECT_TRUE(ProductSettingsTableMapper::toSnapshot({}, QStringLiteral("c1")).settings ==
                (ProductSettingsTableData{"c1", false, 100, false, false}));
    try {
        ProductSettingsTableMapper::toSnapshot({}, QString());
        ADD_FAILURE() << "an empty company id was accepted";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "product settings have no company id");
    }
}

}  // namespace
}  // namespace tovix::test
