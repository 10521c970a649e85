#pragma once

// Rows of the catalogue, company and settings tables: a value of its own in every column, the
// parents their foreign keys need, and the round trip each row goes through.

#include "database_fixture.h"

#include "core/database_sqlite/row_json.h"
#include "core/database_sqlite/table.h"

#include <QTimeZone>

#include <memory>
#include <string>
#include <vector>

namespace tovix::test {
namespace catalogue_rows {

inline const QDateTime kSavedAt(QDate(2024, 3, 5), QTime(12, 8, 9, 10), Qt::OffsetFromUTC, 5 * 3600);

// A value of its own for each column; foreign-key columns name the shared parent "parent".
template <class V>
V sampleValue(const sql::ColumnInfo& column, int index) {
    if constexpr (std::is_same_v<V, QString>) {
        if (column.foreignKey.table) return QStringLiteral("parent");
        return QString::fromStdString(column.name) + QStringLiteral(" Ёж 1L");
    } else if constexpr (std::is_same_v<V, bool>) {
        return index % 2 == 0;
    } else if constexpr (std::is_same_v<V, qint64>) {
        return 1'000'000'000'000LL + index;
    } else if constexpr (std::is_same_v<V, double>) {
        return index + 0.25;
    } else if constexpr (std::is_same_v<V, QDateTime>) {
        return kSavedAt.addSecs(index);
    } else if constexpr (std::is_same_v<V, QList<QString>>) {
        return QList<QString>{QString::fromStdString(column.name), QStringLiteral("+998 90 \"1\"")};
    } else if constexpr (std::is_enum_v<V>) {
        // The enumerators in turn, so that each column gets another one.
        using Enumerators = boost::describe::describe_enumerators<V>;
        const int wanted = index % int(boost::mp11::mp_size<Enumerators>::value);
        V out{};
        int i = 0;
        boost::mp11::mp_for_each<Enumerators>([&](auto d) {
            if (i++ == wanted) out = d.value;
        });
        return out;
    } else {
        static_assert(sizeof(V) == 0, "no sample for this column type");
    }
}

// Every field set (`full`), or only the non-null ones.
template <class TableT>
typename TableT::Row sampleRow(bool full) {
    typename TableT::Row row{};
    int index = 0;
    TableT::forEachColumn([&](const auto& c) {
        using C = std::remove_cvref_t<decltype(c)>;
        const auto& column = TableT::info().columns[std::size_t(index)];
        auto& field = row.*C::member;
        if constexpr (C::nullable) {
            if (full) field = sampleValue<typename C::Value>(column, index);
            else field.reset();
        } else {
            field = sampleValue<typename C::Value>(column, index);
        }
        ++index;
    });
    return row;
}

// A row keyed "parent" in `table` (and, first, in the tables it references), with neutral
// values in the other required columns.
inline void insertParent(sql::Session& s, const std::string& table, const std::string& keyColumn) {
    const auto* t = s.catalogue().table(table);
    ASSERT_NE(t, nullptr) << table;
    std::string names;
    std::string marks;
    std::vector<sql::SqlValue> values;
    for (const auto& c : t->columns) {
        if (c.foreignKey.table) insertParent(s, c.foreignKey.table, c.foreignKey.column);
        const bool key = c.name == keyColumn || c.foreignKey.table;
        if (!key && !c.requiredOnInsert()) continue;
        names += (names.empty() ? "" : ", ") + sql::quoteIdent(c.name);
        marks += marks.empty() ? "?" : ", ?";
        if (key) values.emplace_back(QStringLiteral("parent"));
        else if (c.type == sql::SqlType::Text) values.emplace_back(QString());
        else if (c.type == sql::SqlType::Real) values.emplace_back(0.0);
        else values.emplace_back(qint64(0));
    }
    auto stmt = s.prepare("INSERT OR IGNORE INTO " + sql::quoteIdent(table) + " (" + names + ") VALUES (" + marks + ")");
    for (std::size_t i = 0; i < values.size(); ++i) stmt->bind(int(i) + 1, values[i]);
    stmt->run();
}

inline std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Each row, full and with only its required fields, goes in as a row and as a companion with
// every slot present and comes back equal; its JSON form names every field in column order.
template <class TableT>
void roundTrip(sql::Session& s) {
    const std::string table = TableT::kName;
    SCOPED_TRACE(table);
    for (const auto& c : TableT::info().columns) {
        if (c.foreignKey.table) insertParent(s, c.foreignKey.table, c.foreignKey.column);
    }
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "every field set" : "required fields only");
        const auto row = sampleRow<TableT>(full);

        TableT::deleteAll(s);
        TableT::insert(s, row);
        const auto back = TableT::select(s);
        ASSERT_EQ(back.size(), 1);
        EXPECT_TRUE(back.front() == row) << toText(back.front()).toStdString() << "\n"
                                         << toText(row).toStdString();

        TableT::deleteAll(s);
        TableT::insert(s, TableT::toCompanion(row));
        const auto viaCompanion = TableT::selectOne(s);
        ASSERT_TRUE(viaCompanion.has_value());
        EXPECT_TRUE(*viaCompanion == row) << toText(*viaCompanion).toStdString();

        // The columns follow the row's own field order, and every field has its column.
        const Json json = sql::rowJson<TableT>(row);
        EXPECT_EQ(keysOf(json), keysOf(toJson(row)));
        std::size_t i = 0;
        for (auto it = json.begin(); it != json.end(); ++it, ++i) {
            const auto& column = TableT::info().columns[i];
            EXPECT_EQ(it.value().is_null(), !full && !column.notNull) << it.key();
        }
    }
    TableT::deleteAll(s);
}

template <class... Tables>
void roundTripAll(TovixSqliteDatabase& db) {
    runTask(db.run([](sql::Session& s) { (roundTrip<Tables>(s), ...); }));
}

}  // namespace catalogue_rows

// One class for every file of these tests: they share the suite.
class CatalogueRowsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db_ = openDb();
    }
    void TearDown() override {
        closeDb(db_);
        DatabaseTest::TearDown();
    }
    std::shared_ptr<TovixSqliteDatabase> db_;
};

}  // namespace tovix::test
