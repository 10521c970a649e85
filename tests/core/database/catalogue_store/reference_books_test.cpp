/*
 * Exercises the stores of suppliers, brands, measurement units and product characteristics, and
 * then the product store's queries for custom field values. The book tests write batches with
 * putAll and check that the first entry of an id wins, that a rewritten row keeps its place, and
 * that a failing batch changes nothing. The value tests store products that differ in one respect
 * each, so the result shows which condition let a product in or kept it out.
 */
#include "catalogue_store_fixture.h"

namespace tovix::test {
namespace {

using ReferenceBooksTest = CatalogueStoreTest;
using Rows = std::vector<std::string>;

// Apart from id, name and phones the values are fixed. The external id derives from the id, so
// "s1" gives "ext-s1".
SupplierSnapshot supplier(const QString& id, const QString& name, QList<QString> phones = {}) {
    return SupplierSnapshot{id, "ext-" + id, "co", name, 1.5, 10, 4, 3, std::move(phones), -2};
}

TEST_F(ReferenceBooksTest, SuppliersKeepTheFirstOfEachIdAndEachPhoneOnce) {
    auto& dao = daos().supplier;
    // The second s1 is dropped whole, its phone +9 included, and the repeated +1 within the first
    // s1 is stored once.
    runTask(dao.putAll({supplier("s1", "First", {"+1", "+2", "+1"}), supplier("s1", "ignored", {"+9"}), supplier("s2", "Second")}));
    EXPECT_EQ(sqlRows("SELECT * FROM suppliers ORDER BY rowid"),
              (Rows{"s1|ext-s1|co|First|1.5|10.0|4.0|3.0|-2.0", "s2|ext-s2|co|Second|1.5|10.0|4.0|3.0|-2.0"}));
    EXPECT_EQ(sqlRows("SELECT supplier_id, phone_number FROM supplier_phone_numbers ORDER BY rowid"), (Rows{"s1|+1", "s1|+2"}));
    EXPECT_EQ(runTask(dao.getAll()), (QList<SupplierSnapshot>{supplier("s1", "First", {"+1", "+2"}), supplier("s2", "Second")}));

    // Written again: the place stays, the phones are replaced (an empty list removes them).
    runTask(dao.put(supplier("s1", "Renamed")));
    // The batch names s2 only, and s1 stays as it was: putAll adds or updates and does not remove
    // suppliers it is not given.
    runTask(dao.putAll({supplier("s2", "Second", {"+3"})}));
    EXPECT_EQ(runTask(dao.getAll()), (QList<SupplierSnapshot>{supplier("s1", "Renamed"), supplier("s2", "Second", {"+3"})}));

    runTask(dao.putAll({}));
    runTask(dao.clear());
    EXPECT_EQ(count("suppliers"), "0");
    EXPECT_EQ(count("supplier_phone_numbers"), "0");
}

TEST_F(ReferenceBooksTest, SupplierWritesAreOneUnit) {
    auto& dao = daos().supplier;
    runTask(dao.putAll({supplier("s1", "Kept", {"+1"})}));
    // The trigger refuses only the phone "bad", which belongs to the second supplier. The batch
    // therefore fails on s2, and s1 must still show its old name and its old phone.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON supplier_phone_numbers WHEN NEW.phone_number = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(runTask(dao.putAll({supplier("s1", "Changed", {"+2"}), supplier("s2", "New", {"bad"})})), std::exception);
    EXPECT_EQ(runTask(dao.getAll()), (QList<SupplierSnapshot>{supplier("s1", "Kept", {"+1"})}));
}

TEST_F(ReferenceBooksTest, TheSupplierListFollowsChangesOfEitherTable) {
    auto& dao = daos().supplier;
    runTask(dao.putAll({supplier("s1", "A")}));
    Recorder<QList<SupplierSnapshot>> seen(dao.watchAll());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.values.front(), (QList<SupplierSnapshot>{supplier("s1", "A")}));

    // Goes past the DAO to change the phone table alone, so the supplier row itself gives the
    // watch no reason to emit.
    onDb(*db, [](sql::Session& s) { SupplierPhoneNumberTable::insert(s, SupplierPhoneNumberTableData{"s1", "+7"}); });
    ASSERT_TRUE(seen.waitFor(2)) << "a phone-number change alone";
    EXPECT_EQ(seen.values.back(), (QList<SupplierSnapshot>{supplier("s1", "A", {"+7"})}));

    runTask(dao.clear());
    ASSERT_TRUE(seen.waitFor(3));
    EXPECT_TRUE(seen.values.back().isEmpty());
    EXPECT_EQ(seen.errors, 0);
}

TEST_F(ReferenceBooksTest, BrandsUnitsAndCharacteristicsUpsertTheFirstOfEachIdOverEveryColumn) {
    // b1 comes twice and the first entry counts, with its logo. The next batch holds b1 without a
    // logo, which writes NULL over "logo.png" and leaves b2 alone.
    runTask(daos().brand.putAll({{"b1", "Acme", "co", QString("logo.png")}, {"b2", "Beta", "co", std::nullopt}, {"b1", "dup", "co", std::nullopt}}));
    runTask(daos().brand.putAll({{"b1", "Acme", "co", std::nullopt}}));
    EXPECT_EQ(sqlRows("SELECT id, name, logo FROM brands ORDER BY rowid"), (Rows{"b1|Acme|NULL", "b2|Beta|NULL"}))
        << "a missing logo clears the stored one";
    EXPECT_EQ(runTask(daos().brand.getAll()),
              (QList<BrandSnapshot>{{"b1", "Acme", "co", std::nullopt}, {"b2", "Beta", "co", std::nullopt}}));

    const MeasurementUnitSnapshot kg{"u1", "Kilogram", "co", "kg", "0.001", true, false};
    const MeasurementUnitSnapshot pc{"u2", "Piece", "co", "pc", "1", false, true};
    // u2 is written first, so it has the lower rowid and must keep it after the update below,
    // which changes its short text to "pcs" and its last flag to 0.
    runTask(daos().measurementUnit.putAll({pc, kg}));
    runTask(daos().measurementUnit.putAll({MeasurementUnitSnapshot{"u2", "Piece", "co", "pcs", "1", false, false}}));
    EXPECT_EQ(sqlRows("SELECT * FROM measurement_units ORDER BY rowid"), (Rows{"u2|Piece|co|pcs|1|0|0", "u1|Kilogram|co|kg|0.001|1|0"}));

    // The flags alternate, and size has the opposite of colour in each place, so two neighbouring
    // columns mixed up in writing or reading would show.
    const ProductCharacteristicSnapshot colour{"f1", "co", "Colour", "colour", true, false, true, false, "text", std::nullopt};
    const ProductCharacteristicSnapshot size{"f2", "co", "Size", "size", false, true, false, true, "number", 123};
    runTask(daos().productCharacteristic.putAll({colour, size, {"f1", "co", "dup", "dup", false, false, false, false, "x", 1}}));
    EXPECT_EQ(runTask(daos().productCharacteristic.getAll()), (QList<ProductCharacteristicSnapshot>{colour, size}));
    EXPECT_EQ(sqlRows("SELECT * FROM product_characteristics ORDER BY rowid"),
              (Rows{"f1|co|Colour|colour|1|0|1|0|text|NULL", "f2|co|Size|size|0|1|0|1|number|123"}));

    runTask(daos().brand.clear());
    runTask(daos().measurementUnit.clear());
    runTask(daos().productCharacteristic.clear());
    for (const char* table : {"brands", "measurement_units", "product_characteristics"}) EXPECT_EQ(count(table), "0") << table;
}

TEST_F(ReferenceBooksTest, AFailedBatchWritesNoneOfItsRows) {
    // The good brand comes before the refused one, so a count of 0 shows that the row already
    // accepted was undone too.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON brands WHEN NEW.name = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(runTask(daos().brand.putAll({{"b1", "good", "co", std::nullopt}, {"b2", "bad", "co", std::nullopt}})), std::exception);
    EXPECT_EQ(count("brands"), "0");
}

// ---- the product store's characteristic values ----

ProductSnapshot withValue(const QString& id, std::optional<QString> value, std::optional<QString> companyId = QString("co"),
                          const QString& field = "f1") {
    // The field row repeats the product's id, which ties the value to its product. An absent
    // company id and an empty one are different inputs, and the suggestion test uses both.
    ProductSnapshot p = product(id);
    p.product.companyId = std::move(companyId);
    ProductCustomFieldTableData cf;
    cf.productId = id;
    cf.customFieldId = field;
    cf.customFieldValue = std::move(value);
    p.customFields = {cf};
    return p;
}

TEST_F(ReferenceBooksTest, ValueSuggestionsComeFromLiveProductsOfTheCompanyOrOfNone) {
    ProductSnapshot deleted = withValue("deleted", QString("gone"));
    deleted.product.deleted = true;
    // The flag is set to false explicitly here, while most other products keep what product()
    // gives them; both kinds must be offered.
    ProductSnapshot notDeleted = withValue("kept", QString("kept"));
    notDeleted.product.deleted = false;
    // Red, green, blue and kept qualify: their products belong to "co" or to no company, with an
    // absent or an empty company id. Pink is another company's, gone is on a deleted product,
    // "null" has no value, and big belongs to field f2.
    store({withValue("mine", QString("red")), withValue("nocompany", QString("blue"), std::nullopt), withValue("empty", QString("green"), QString("")),
           withValue("other", QString("pink"), QString("co2")), deleted, notDeleted, withValue("null", std::nullopt),
           withValue("field2", QString("big"), QString("co"), "f2")});
    auto values = runTask(dao->getCustomFieldValues("f1", "co"));
    // Sorted so that the comparison does not depend on the order the query returns.
    values.sort();
    EXPECT_EQ(values, (QStringList{"blue", "green", "kept", "red"}));
    // The quoted text has to be taken as a field id, which matches nothing. Run as SQL it could
    // bring in values of other fields.
    EXPECT_TRUE(runTask(dao->getCustomFieldValues("f1' OR '1'='1", "co")).isEmpty());

    QList<ProductSnapshot> many;
    // The result stops at 100 entries and is not reduced to distinct values, so 130 products
    // sharing one value are enough to fill it.
    for (int i = 0; i < 130; ++i) many.push_back(withValue(QStringLiteral("m%1").arg(i), QString("same")));
    store(many);
    EXPECT_EQ(runTask(dao->getCustomFieldValues("f1", "co")).size(), 100) << "repeats count towards the limit";
}

TEST_F(ReferenceBooksTest, UnresolvedValuesAreThoseOfOfflineProductsThePendingCheckNames) {
    const auto offline = [](const QString& id, const QString& value, const QString& companyId = "co") {
        ProductSnapshot p = withValue(id, value, companyId);
        p.product.createdOffline = true;
        return p;
    };
    EXPECT_TRUE(runTask(dao->getUnresolvedCustomFieldValues("f1", "co")).isEmpty());
    store({offline("p2", "second"), offline("p1", "first"), offline("resolved", "done"), offline("other", "x", "co2"),
           withValue("online", QString("online"))});
    EXPECT_TRUE(runTask(dao->getUnresolvedCustomFieldValues("f1", "co")).isEmpty()) << "nothing is pending by default";

    QStringList asked;
    // The callback receives the candidate ids and returns those still pending. Its set also names
    // "other" and "online", so their absence from the result must come from the company and
    // offline conditions, not from this check.
    dao->setPendingMutationsAmong([&asked](sql::Session&, const QStringList& ids) {
        asked = ids;
        QSet<QString> pending{"p1", "p2", "other", "online"};
        QSet<QString> out;
        for (const auto& id : ids) {
            if (pending.contains(id)) out.insert(id);
        }
        return out;
    });
    // p2 was stored before p1, and the values come back in that order. "resolved" is asked about
    // but not pending, so "done" is left out.
    EXPECT_EQ(runTask(dao->getUnresolvedCustomFieldValues("f1", "co")), (QStringList{"second", "first"}));
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"p1", "p2", "resolved"})) << "only the company's offline products are asked about";
    // The callback holds a reference to the local list, so it has to be replaced before the test
    // ends and that list is gone.
    dao->setPendingMutationsAmong(nothingPending);
}

}  // namespace
}  // namespace tovix::test
