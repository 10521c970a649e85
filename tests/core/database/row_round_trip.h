#pragma once

// The round trip every table's row goes through: a row with every field set, its companion and
// a row of only its required fields are written and read back; the text form and JSON name the
// fields in column order. Each family's test file instantiates it over its tables.

#include "database_fixture.h"

#include "core/database_sqlite/table.h"

#include <QTimeZone>

#include <string>
#include <vector>

namespace tovix::test::row_round_trip {

// ---- a row with every field set to a value that is not its default ----

template <class T>
void fillValue(T& v, int& seed) {
    if constexpr (value_detail::IsOptional<T>::value) {
        v.emplace();
        fillValue(*v, seed);
    } else if constexpr (std::is_same_v<T, QString>) {
        v = QStringLiteral("Текст %1").arg(seed++);  // not ASCII: the text survives as UTF-8
    } else if constexpr (std::is_same_v<T, bool>) {
        v = true;
    } else if constexpr (std::is_same_v<T, double>) {
        v = seed++ + 0.25;
    } else if constexpr (std::is_integral_v<T>) {
        v = T(9'000'000'000LL + seed++);  // beyond 32 bits
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        v = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 10), Qt::UTC).addSecs(seed++);
    } else if constexpr (std::is_enum_v<T>) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) { v = d.value; });  // the last one
    } else {
        static_assert(sizeof(T) == 0, "no filler for this field type");
    }
}

template <class Row>
Row filledRow() {
    Row row{};
    int seed = 1;
    using Members = boost::describe::describe_members<Row, boost::describe::mod_any_access | boost::describe::mod_inherited>;
    boost::mp11::mp_for_each<Members>([&](auto d) { fillValue(row.*d.pointer, seed); });
    return row;
}

// The required columns of the filled row, the rest left to the table.
template <class TableT>
sql::Companion<TableT> requiredOnly(const typename TableT::Row& full) {
    sql::Companion<TableT> c;
    TableT::forEachColumn([&](const auto& col) {
        using C = std::remove_cvref_t<decltype(col)>;
        if constexpr (!C::nullable) {
            if (!col.defaultSql) c.set(C::member, full.*C::member);
        }
    });
    return c;
}

// What the row reads back as after requiredOnly: required fields, SQL defaults ('' and 0 here)
// and NULL everywhere else.
template <class TableT>
typename TableT::Row expectedFromRequired(const typename TableT::Row& full) {
    typename TableT::Row row{};
    TableT::forEachColumn([&](const auto& col) {
        using C = std::remove_cvref_t<decltype(col)>;
        if constexpr (!C::nullable) {
            if (!col.defaultSql) row.*C::member = full.*C::member;
        }
    });
    return row;
}

template <class TableT>
class RowRoundTripTest : public DatabaseTest {};

TYPED_TEST_SUITE_P(RowRoundTripTest);

// Whole rows, nulls, defaults and the stored forms of enums, flags, reals, big integers and
// date-times, for every table of the order, customer, debt, loyalty, queue, sync and
// goods-receipt families. Parent rows are not the point here, so foreign keys are off.
TYPED_TEST_P(RowRoundTripTest, RowsAndCompanionsComeBackAsWritten) {
    using TableT = TypeParam;
    using Row = typename TableT::Row;
    auto db = this->openDb();
    const Row full = filledRow<Row>();
    struct Read {
        QList<Row> rows;
        std::vector<std::string> missing;
    };
    const Read read = this->onDb(*db, [full](sql::Session& s) {
        s.exec("PRAGMA foreign_keys = OFF");
        TableT::deleteAll(s);
        TableT::insert(s, full);
        TableT::deleteAll(s);
        TableT::insert(s, TableT::toCompanion(full));
        auto rows = TableT::select(s, "ORDER BY rowid");
        TableT::deleteAll(s);
        // A row whose nullable fields are all null: only the required columns are kept.
        TableT::insert(s, requiredOnly<TableT>(full));
        rows += TableT::select(s, "ORDER BY rowid");
        s.exec("PRAGMA foreign_keys = ON");
        return Read{rows, sql::Companion<TableT>().missingForInsert()};
    });
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0], full) << toText(read.rows[0]).toStdString();
    EXPECT_EQ(read.rows[1], expectedFromRequired<TableT>(full)) << toText(read.rows[1]).toStdString();
    EXPECT_EQ(hashOf(read.rows[0]), hashOf(full));

    // Text form and JSON name each field once, in column order, as the row names them.
    const auto& columns = TableT::info().columns;
    const QString text = toText(full);
    const std::string type(typeNameOf<Row>());
    EXPECT_TRUE(text.startsWith(QString::fromStdString(type + "(" + columns.front().fieldName + ": "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(", " + columns.back().fieldName + ": "))) << text.toStdString();
    const Json json = toJson(full);
    ASSERT_EQ(json.size(), columns.size());
    std::size_t i = 0;
    for (const auto& [key, value] : json.items()) EXPECT_EQ(key, columns[i++].fieldName);

    // An empty insert names every required field.
    std::vector<std::string> required;
    for (const auto& c : columns) {
        if (c.requiredOnInsert()) required.push_back(c.fieldName);
    }
    EXPECT_EQ(read.missing, required);
    this->closeDb(db);
}

REGISTER_TYPED_TEST_SUITE_P(RowRoundTripTest, RowsAndCompanionsComeBackAsWritten);

// Cases named by their table.
struct TableNames {
    template <class TableT>
    static std::string GetName(int) {
        return TableT::kName;
    }
};

}  // namespace tovix::test::row_round_trip
