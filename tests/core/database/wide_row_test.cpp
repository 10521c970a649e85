/*
 * Takes one 60-field row through the table layer and the value helpers to show that describing it
 * in two structs loses nothing. The base describes 40 fields, the derived struct adds 20, and the
 * table maps them all to columns by member pointer. The test checks the column metadata, creates
 * the table, writes and reads back one row, then compares its JSON, hash, text and insert check.
 * Throughout, base fields come first in one flat list.
 */
#include "database_fixture.h"

#include "core/database_sqlite/table.h"

// A row wider than one Boost.Describe list: the first fields live in a described base.
namespace tovix::test {

// Holds the first 40 of the 60 fields. c0 is the only one that is not optional, which matters for
// the insert check at the end. Integers sit at c1, c4, c7 and so on up to c37.
struct WideRowBase {
    QString c0;
    std::optional<qint64> c1;
    std::optional<QString> c2;
    std::optional<QString> c3;
    std::optional<qint64> c4;
    std::optional<QString> c5;
    std::optional<QString> c6;
    std::optional<qint64> c7;
    std::optional<QString> c8;
    std::optional<QString> c9;
    std::optional<qint64> c10;
    std::optional<QString> c11;
    std::optional<QString> c12;
    std::optional<qint64> c13;
    std::optional<QString> c14;
    std::optional<QString> c15;
    std::optional<qint64> c16;
    std::optional<QString> c17;
    std::optional<QString> c18;
    std::optional<qint64> c19;
    std::optional<QString> c20;
    std::optional<QString> c21;
    std::optional<qint64> c22;
    std::optional<QString> c23;
    std::optional<QString> c24;
    std::optional<qint64> c25;
    std::optional<QString> c26;
    std::optional<QString> c27;
    std::optional<qint64> c28;
    std::optional<QString> c29;
    std::optional<QString> c30;
    std::optional<qint64> c31;
    std::optional<QString> c32;
    std::optional<QString> c33;
    std::optional<qint64> c34;
    std::optional<QString> c35;
    std::optional<QString> c36;
    std::optional<qint64> c37;
    std::optional<QString> c38;
    std::optional<QString> c39;
    // The defaulted comparison in the derived struct uses this one for its base part; without it
    // that operator would be deleted.
    bool operator==(const WideRowBase&) const = default;
};
TOVIX_VALUE(WideRowBase, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31, c32, c33, c34, c35, c36, c37, c38, c39)

struct WideTableData : WideRowBase {
    std::optional<QString> c40;
    std::optional<QString> c41;
    std::optional<QString> c42;
    std::optional<QString> c43;
    std::optional<QString> c44;
    std::optional<QString> c45;
    std::optional<QString> c46;
    std::optional<QString> c47;
    std::optional<QString> c48;
    std::optional<QString> c49;
    std::optional<QString> c50;
    std::optional<QString> c51;
    std::optional<QString> c52;
    std::optional<QString> c53;
    std::optional<QString> c54;
    std::optional<QString> c55;
    std::optional<QString> c56;
    std::optional<QString> c57;
    std::optional<QString> c58;
    std::optional<QString> c59;
    bool operator==(const WideTableData&) const = default;
};
// Only the 20 new names are listed; naming WideRowBase brings in the other 40, which gives the 60
// that the test counts.
TOVIX_VALUE_EXTENDS(WideTableData, WideRowBase, c40, c41, c42, c43, c44, c45, c46, c47, c48, c49, c50, c51, c52, c53, c54, c55, c56, c57, c58, c59)

struct WideTable : sql::Table<WideTable, WideTableData> {
    static constexpr const char* kName = "wide";
    // For c0 to c39, &Row::c0 and its like are pointers to members of WideRowBase, even though
    // they are written through Row; from c40 on they point into WideTableData. The column helper
    // has to accept both classes in one tuple.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::c0>("col_0").primaryKey(),
        sql::col<&Row::c1>("col_1"),
        sql::col<&Row::c2>("col_2"),
        sql::col<&Row::c3>("col_3"),
        sql::col<&Row::c4>("col_4"),
        sql::col<&Row::c5>("col_5"),
        sql::col<&Row::c6>("col_6"),
        sql::col<&Row::c7>("col_7"),
        sql::col<&Row::c8>("col_8"),
        sql::col<&Row::c9>("col_9"),
        sql::col<&Row::c10>("col_10"),
        sql::col<&Row::c11>("col_11"),
        sql::col<&Row::c12>("col_12"),
        sql::col<&Row::c13>("col_13"),
        sql::col<&Row::c14>("col_14"),
        sql::col<&Row::c15>("col_15"),
        sql::col<&Row::c16>("col_16"),
        sql::col<&Row::c17>("col_17"),
        sql::col<&Row::c18>("col_18"),
        sql::col<&Row::c19>("col_19"),
        sql::col<&Row::c20>("col_20"),
        sql::col<&Row::c21>("col_21"),
        sql::col<&Row::c22>("col_22"),
        sql::col<&Row::c23>("col_23"),
        sql::col<&Row::c24>("col_24"),
        sql::col<&Row::c25>("col_25"),
        sql::col<&Row::c26>("col_26"),
        sql::col<&Row::c27>("col_27"),
        sql::col<&Row::c28>("col_28"),
        sql::col<&Row::c29>("col_29"),
        sql::col<&Row::c30>("col_30"),
        sql::col<&Row::c31>("col_31"),
        sql::col<&Row::c32>("col_32"),
        sql::col<&Row::c33>("col_33"),
        sql::col<&Row::c34>("col_34"),
        sql::col<&Row::c35>("col_35"),
        sql::col<&Row::c36>("col_36"),
        sql::col<&Row::c37>("col_37"),
        sql::col<&Row::c38>("col_38"),
        sql::col<&Row::c39>("col_39"),
        sql::col<&Row::c40>("col_40"),
        sql::col<&Row::c41>("col_41"),
        sql::col<&Row::c42>("col_42"),
        sql::col<&Row::c43>("col_43"),
        sql::col<&Row::c44>("col_44"),
        sql::col<&Row::c45>("col_45"),
        sql::col<&Row::c46>("col_46"),
        sql::col<&Row::c47>("col_47"),
        sql::col<&Row::c48>("col_48"),
        sql::col<&Row::c49>("col_49"),
        sql::col<&Row::c50>("col_50"),
        sql::col<&Row::c51>("col_51"),
        sql::col<&Row::c52>("col_52"),
        sql::col<&Row::c53>("col_53"),
        sql::col<&Row::c54>("col_54"),
        sql::col<&Row::c55>("col_55"),
        sql::col<&Row::c56>("col_56"),
        sql::col<&Row::c57>("col_57"),
        sql::col<&Row::c58>("col_58"),
        sql::col<&Row::c59>("col_59"));
};

namespace {

class WideRowTest : public DatabaseTest {};

TEST_F(WideRowTest, RowsWiderThanOneDescriptionWork) {
    const auto& info = WideTable::info();
    // Stops here on a wrong count, because the next lines index up to 59 and would read past the
    // end.
    ASSERT_EQ(info.columns.size(), 60u);
    EXPECT_EQ(info.columns[39].fieldName, "c39");  // from the base
    EXPECT_EQ(info.columns[59].fieldName, "c59");
    EXPECT_EQ(info.columns[1].type, sql::SqlType::Integer);

    WideTableData row;
    row.c0 = "k";
    row.c1 = 7;
    // c38 lies in the base and c59 is the last derived field, so both structs carry a value
    // through the round trip; the 56 unset fields must come back empty.
    row.c38 = "base";
    row.c59 = "last";
    auto db = openDb();
    const auto back = onDb(*db, [row](sql::Session& s) {
        s.exec(WideTable::info().createSql());
        WideTable::insert(s, row);
        return WideTable::selectOne(s);
    });
    // Closed before the assertions, since a failing ASSERT leaves the test body at once.
    closeDb(db);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, row);
    const Json json = toJson(row);
    // Unset optionals still get a key: 4 values are set, yet all 60 are counted.
    EXPECT_EQ(json.size(), 60u);
    EXPECT_EQ(json.begin().key(), "c0");
    // Keys keep declaration order. Sorted as text, the last one would be c9, not c59.
    EXPECT_EQ((--json.end()).key(), "c59");
    EXPECT_EQ(fromJson<WideTableData>(json), row);
    EXPECT_EQ(hashOf(row), hashOf(*back));
    EXPECT_TRUE(toText(row).startsWith("WideTableData(c0: k, c1: 7"));
    sql::Companion<WideTable> c;
    c.set(&WideTableData::c59, QStringLiteral("x"));
    // Reported by field name, not as col_0. The other unset columns are optional, so c0 alone is
    // missing.
    EXPECT_EQ(c.missingForInsert(), std::vector<std::string>{"c0"});
}

}  // namespace
}  // namespace tovix::test
