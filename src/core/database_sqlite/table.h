#pragma once

// The table layer. A table is declared once; its DDL, binding, row reading, companion writes,
// integrity check and catalogue entry all come from that declaration.
//
// Declaring a table:
//
//   struct ShopPhoneNumberTableData {            // the row: one field per column, in order
//       QString shopId;                          // NOT NULL column  -> plain type
//       std::optional<QString> note;             // nullable column  -> std::optional
//       bool operator==(const ShopPhoneNumberTableData&) const = default;
//   };
//   TOVIX_VALUE(ShopPhoneNumberTableData, shopId, note)   // text form, hash, JSON (camelCase)
//
//   struct ShopPhoneNumberTable : sql::Table<ShopPhoneNumberTable, ShopPhoneNumberTableData> {
//       static constexpr const char* kName = "shop_phone_numbers";
//       static constexpr auto kColumns = std::make_tuple(
//           sql::col<&Row::shopId>("shop_id").primaryKey()
//               .references("shops", "id", sql::FkAction::Cascade),
//           sql::col<&Row::note>("note"));
//   };
//   TOVIX_TABLE_EXTERN(ShopPhoneNumberTable);    // compiled once, in the family's source file:
//   using ShopPhoneNumberTableCompanion = sql::Companion<ShopPhoneNumberTable>;
//
//   // tables/<family>_tables.cpp
//   TOVIX_TABLE_INSTANTIATE(ShopPhoneNumberTable);
//
// The SQL type follows the field: QString TEXT, qint64 INTEGER, double REAL, bool INTEGER with
// CHECK ("x" IN (0, 1)), QDateTime TEXT (sql_values.h), a described enum TEXT by name,
// QByteArray BLOB; `col<&Row::f, Converter>` stores through a converter (Converter::Stored,
// toSql, fromSql). Nullability follows std::optional. `.withDefault("'ru'")`, `.check("...")`,
// `.primaryKey()` (table-level key in column order) and `.references(...)` add the rest.
// A key over several columns that references another table goes into
// `static constexpr std::array kConstraints{sql::TableConstraint{"foreign key ...", "parent",
// sql::FkAction::Cascade}}`, written after the primary key; the parent lets the catalogue know
// what a delete cascades to. Then add the table to its slot in schema_catalogue.cpp. Rows wider
// than Boost.Describe's 52 members describe a base struct first (TOVIX_VALUE_EXTENDS).

#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/sql_values.h"
#include "core/value/value.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tovix::sql {

enum class SqlType { Text,
                     Integer,
                     Real,
                     Blob };
enum class FkAction { None,
                      Cascade,
                      SetNull,
                      Restrict };

struct ForeignKey {
    const char* table = nullptr;
    const char* column = nullptr;
    FkAction onDelete = FkAction::None;
};

// A table-level constraint, written into CREATE TABLE as given. `parent` names the table that a
// foreign-key constraint references.
struct TableConstraint {
    const char* sql = nullptr;
    const char* parent = nullptr;
    FkAction onDelete = FkAction::None;
};

struct TableConstraintInfo {
    std::string sql;
    std::string parent;
    FkAction onDelete = FkAction::None;
};

// The run-time description of a column and a table, built once from the declaration.
struct ColumnInfo {
    std::string name;
    std::string fieldName;
    SqlType type = SqlType::Text;
    bool notNull = false;
    std::string defaultSql;
    std::string checkSql;
    bool primaryKey = false;
    int keyPosition = 0;
    ForeignKey foreignKey;
    // `"name" TYPE NOT NULL DEFAULT x CHECK (...) REFERENCES t (c) ON DELETE CASCADE`
    std::string definition() const;
    bool requiredOnInsert() const { return notNull && defaultSql.empty(); }
};

struct TableInfo {
    std::string name;
    std::vector<ColumnInfo> columns;
    std::vector<TableConstraintInfo> constraints;
    std::string createSql() const;  // CREATE TABLE IF NOT EXISTS ... ;
    std::string addColumnSql(const ColumnInfo& column) const;
    std::vector<std::string> primaryKey() const;
    const ColumnInfo* column(std::string_view name) const;
};

std::string quoteIdent(std::string_view identifier);
const char* sqlTypeName(SqlType type);

// ---- field types ----

template <class T, class = void>
struct FieldTraits {
    static_assert(sizeof(T) == 0, "no stored form for this field type; use a converter");
};

template <>
struct FieldTraits<QString> {
    static constexpr SqlType type = SqlType::Text;
    static void bind(Statement& s, int i, const QString& v) { s.bind(i, v); }
    static QString read(const Statement& s, int i) { return s.text(i); }
    static SqlValue toValue(const QString& v) { return v; }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static constexpr SqlType type = SqlType::Integer;
    static void bind(Statement& s, int i, I v) { s.bind(i, qint64(v)); }
    static I read(const Statement& s, int i) { return I(s.int64(i)); }
    static SqlValue toValue(I v) { return qint64(v); }
};

template <>
struct FieldTraits<bool> {
    static constexpr SqlType type = SqlType::Integer;
    static constexpr bool isBool = true;
    static void bind(Statement& s, int i, bool v) { s.bind(i, qint64(v ? 1 : 0)); }
    static bool read(const Statement& s, int i) { return s.int64(i) != 0; }
    static SqlValue toValue(bool v) { return qint64(v ? 1 : 0); }
};

template <>
struct FieldTraits<double> {
    static constexpr SqlType type = SqlType::Real;
    static void bind(Statement& s, int i, double v) { s.bind(i, v); }
    static double read(const Statement& s, int i) { return s.real(i); }
    static SqlValue toValue(double v) { return v; }
};

template <>
struct FieldTraits<QDateTime> {
    static constexpr SqlType type = SqlType::Text;
    static void bind(Statement& s, int i, const QDateTime& v) { s.bind(i, dateTimeToSql(v)); }
    static QDateTime read(const Statement& s, int i) { return dateTimeFromSql(s.text(i)); }
    static SqlValue toValue(const QDateTime& v) { return dateTimeToSql(v); }
};

template <>
struct FieldTraits<QByteArray> {
    static constexpr SqlType type = SqlType::Blob;
    static void bind(Statement& s, int i, const QByteArray& v) { s.bind(i, v); }
    static QByteArray read(const Statement& s, int i) { return s.blob(i); }
    static SqlValue toValue(const QByteArray& v) { return v; }
};

// Enums declared with TOVIX_ENUM are stored by name.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr SqlType type = SqlType::Text;
    static QString name(E v) {
        const auto n = enumName(v);
        return QString::fromUtf8(n.data(), qsizetype(n.size()));
    }
    static void bind(Statement& s, int i, E v) { s.bind(i, name(v)); }
    static E read(const Statement& s, int i) {
        const auto text = s.utf8(i);
        if (auto e = enumFromName<E>(text)) return *e;
        throw SqlMappingError("unknown " + std::string(typeNameOf<E>()) + " name: " + std::string(text));
    }
    static SqlValue toValue(E v) { return name(v); }
};

template <class T> struct FieldIsBool : std::false_type {};
template <> struct FieldIsBool<bool> : std::true_type {};

template <class M> struct MemberOf;
template <class C, class T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T> struct Optionality {
    using Value = T;
    static constexpr bool nullable = false;
};
template <class T> struct Optionality<std::optional<T>> {
    using Value = T;
    static constexpr bool nullable = true;
};

struct NoConverter {};
template <class Conv, class Value> struct StoredOf { using type = typename Conv::Stored; };
template <class Value> struct StoredOf<NoConverter, Value> { using type = Value; };

// The field name of a member, from the row's TOVIX_VALUE description. Found while compiling
// (kFieldNameOf): the search visits every member for every column, which as code would be
// one small function per pair.
template <class Row, auto Member>
constexpr std::string_view fieldNameOf() {
    std::string_view out;
    if constexpr (value_detail::isDescribedStruct<Row>) {
        using Members = boost::describe::describe_members<Row, boost::describe::mod_any_access | boost::describe::mod_inherited>;
        boost::mp11::mp_for_each<Members>([&](auto d) {
            if constexpr (std::is_same_v<std::remove_cv_t<decltype(d.pointer)>, std::remove_cv_t<decltype(Member)>>) {
                if (d.pointer == Member) out = d.name;
            }
        });
    }
    return out;
}

template <class Row, auto Member>
inline constexpr std::string_view kFieldNameOf = fieldNameOf<Row, Member>();

template <auto Member, class Conv = NoConverter>
struct Column {
    using Field = typename MemberOf<decltype(Member)>::Type;
    using Value = typename Optionality<Field>::Value;
    static constexpr bool nullable = Optionality<Field>::nullable;
    using Stored = typename StoredOf<Conv, Value>::type;
    using Traits = FieldTraits<Stored>;
    static constexpr auto member = Member;

    const char* name;
    const char* defaultSql = nullptr;
    const char* checkSql = nullptr;
    bool key = false;
    int keyPosition = 0;
    ForeignKey fk{};

    constexpr explicit Column(const char* n) : name(n) {}
    // Part of the table-level key. Key columns come in column order unless positions say
    // otherwise (lower first).
    constexpr Column primaryKey(int position = 0) const {
        Column c = *this;
        c.key = true;
        c.keyPosition = position;
        return c;
    }
    constexpr Column withDefault(const char* sql) const {
        Column c = *this;
        c.defaultSql = sql;
        return c;
    }
    constexpr Column check(const char* sql) const {
        Column c = *this;
        c.checkSql = sql;
        return c;
    }
    constexpr Column references(const char* table, const char* column, FkAction onDelete = FkAction::None) const {
        Column c = *this;
        c.fk = ForeignKey{table, column, onDelete};
        return c;
    }

    static decltype(auto) toStored(const Value& v) {
        if constexpr (std::is_same_v<Conv, NoConverter>) return (v);
        else return Conv::toSql(v);
    }
    static Value fromStored(Stored s) {
        if constexpr (std::is_same_v<Conv, NoConverter>) return s;
        else return Conv::fromSql(s);
    }

    template <class Row>
    static void bind(Statement& s, int i, const Row& row) {
        const Field& f = row.*Member;
        if constexpr (nullable) {
            if (!f) return s.bindNull(i);
            Traits::bind(s, i, toStored(*f));
        } else {
            Traits::bind(s, i, toStored(f));
        }
    }

    template <class Row>
    void read(const Statement& s, int i, Row& row) const {
        if (s.isNull(i)) {
            if constexpr (nullable) {
                (row.*Member).reset();
                return;
            } else {
                throw NullValueError(std::string("NULL in the not-null column ") + name);
            }
        }
        row.*Member = fromStored(Traits::read(s, i));
    }

    // The column is missing from a result row: NULL for a nullable column, an error otherwise.
    template <class Row>
    void readMissing(Row& row) const {
        if constexpr (nullable) (row.*Member).reset();
        else throw NullValueError(std::string("no value for the not-null column ") + name);
    }

    static SqlValue toValue(const Field& f) {
        if constexpr (nullable) {
            if (!f) return nullptr;
            return Traits::toValue(toStored(*f));
        } else {
            return Traits::toValue(toStored(f));
        }
    }
};

template <auto Member, class Conv = NoConverter>
constexpr Column<Member, Conv> col(const char* name) {
    return Column<Member, Conv>(name);
}

enum class InsertMode { Insert,
                        InsertOrReplace,
                        InsertOrIgnore,
                        Upsert };

template <class TableT>
class Companion;

namespace table_detail {
std::string insertSql(const TableInfo& t, InsertMode mode, const std::vector<std::size_t>& columns);
std::string updateSql(const TableInfo& t, const std::vector<std::size_t>& columns, std::string_view where);
std::string selectSql(const TableInfo& t, std::string_view alias);
std::string columnList(const TableInfo& t, std::string_view alias);
QString companionText(std::string_view typeName, const TableInfo& t, const SqlValue* const* values);
[[noreturn]] void throwMissing(const TableInfo& t, const std::vector<std::string>& missing, const QString& valuesText);
}  // namespace table_detail

template <class Derived, class RowT>
class Table {
public:
    using Row = RowT;

    static constexpr std::size_t columnCount() { return std::tuple_size_v<std::remove_cvref_t<decltype(Derived::kColumns)>>; }

    template <class F>
    static void forEachColumn(F&& f) {
        forEachIndexed([&](auto, const auto& c) { f(c); });
    }

    static const TableInfo& info();

    static const char* name() { return Derived::kName; }

    // ---- rows ----

    static Row read(const Statement& s, int firstColumn = 0);

    // Reads a row by result column names ("name", or "prefix.name" for joins that alias their
    // columns so); a missing column reads as NULL. Slower than read(); for hand-written selects.
    static Row map(const Statement& s, std::string_view tablePrefix = {});

    static void bindRow(Statement& s, const Row& row, int firstParameter = 1);

    // `"t"."a", "t"."b", ...` for joins and explicit selects.
    static std::string columnList(std::string_view alias = {}) { return table_detail::columnList(info(), alias); }
    static const std::string& selectSql();

    // ---- statements on a session (database thread) ----

    // `tail` is constant SQL after the FROM clause ("WHERE \"id\" = ? ORDER BY ...").
    template <class... Args>
    static QList<Row> select(Session& s, std::string_view tail = {}, const Args&... args) {
        auto stmt = s.prepare(tail.empty() ? selectSql() : selectSql() + " " + std::string(tail));
        stmt->bindAll(args...);
        return readAll(*stmt);
    }

    template <class... Args>
    static std::optional<Row> selectOne(Session& s, std::string_view tail = {}, const Args&... args) {
        auto stmt = s.prepare(tail.empty() ? selectSql() : selectSql() + " " + std::string(tail));
        stmt->bindAll(args...);
        if (!stmt->step()) return std::nullopt;
        return read(*stmt);
    }

    // Every remaining row of a stepped statement that selects the table's columns in order.
    static QList<Row> readAll(Statement& stmt);

    static void insert(Session& s, const Row& row, InsertMode mode = InsertMode::Insert);

    static void insertAll(Session& s, const QList<Row>& rows, InsertMode mode = InsertMode::Insert);

    // INSERT ... ON CONFLICT (key) DO UPDATE of every column: the stored row becomes `row`, a
    // null field clearing its column, and the rows that reference it stay (a replace would
    // delete them). A write that must leave other columns as stored uses a companion.
    static void upsert(Session& s, const Row& row) { insert(s, row, InsertMode::Upsert); }

    // Writes the companion's present columns. An insert that lacks a required column is
    // refused before any SQL runs.
    static void insert(Session& s, const Companion<Derived>& c, InsertMode mode = InsertMode::Insert);

    // Only the present columns: on update the absent ones keep their stored values, on insert
    // they take their defaults; a present null clears.
    static void upsert(Session& s, const Companion<Derived>& c) { insert(s, c, InsertMode::Upsert); }

    // UPDATE of the companion's present columns on the rows that `where` selects.
    template <class... Args>
    static int update(Session& s, const Companion<Derived>& c, std::string_view where, const Args&... args) {
        const auto present = c.presentColumns();
        if (present.empty()) return 0;
        auto stmt = s.prepare(table_detail::updateSql(info(), present, where));
        int i = 1;
        for (auto index : present) stmt->bind(i++, *c.valueAt(index));
        ((stmt->bind(i++, args)), ...);
        const int changed = stmt->run();
        s.noteWrite(Derived::kName, true);
        return changed;
    }

    template <class... Args>
    static int deleteWhere(Session& s, std::string_view where, const Args&... args) {
        auto stmt = s.prepare("DELETE FROM " + quoteIdent(Derived::kName) + " WHERE " + std::string(where));
        stmt->bindAll(args...);
        const int changed = stmt->run();
        s.noteWrite(Derived::kName, true);
        return changed;
    }

    static int deleteAll(Session& s);

    static Companion<Derived> toCompanion(const Row& row) { return Companion<Derived>::fromRow(row); }

private:
    template <class F>
    static void forEachIndexed(F&& f) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (f(std::integral_constant<std::size_t, I>{}, std::get<I>(Derived::kColumns)), ...);
        }
        (std::make_index_sequence<columnCount()>{});
    }

    static const std::string& rowInsertSql(InsertMode mode);

    template <class T>
    friend class Companion;
};

// The insert and update form of a row: each column absent, or set (a nullable one possibly to
// null).
template <class TableT>
class Companion {
public:
    using Row = typename TableT::Row;
    static constexpr std::size_t N = TableT::columnCount();

    Companion() = default;

    static Companion fromRow(const Row& row);

    // Sets a column by its row field: `c.set(&AppSettingsTableData::localeCode, "en")`.
    template <class C, class M, class V>
    Companion& set(M C::*member, V&& value) {
        bool found = false;
        TableT::forEachIndexed([&](auto index, const auto& col) {
            using Col = std::remove_cvref_t<decltype(col)>;
            if constexpr (std::is_same_v<std::remove_cv_t<decltype(Col::member)>, M C::*>) {
                if (!found && Col::member == member) {
                    values_[index] = Col::toValue(typename Col::Field(std::forward<V>(value)));
                    found = true;
                }
            }
        });
        if (!found) throw std::invalid_argument("the field is not a column of " + std::string(TableT::kName));
        return *this;
    }

    bool isPresent(std::string_view column) const;
    std::optional<SqlValue> value(std::string_view column) const;
    const std::optional<SqlValue>& valueAt(std::size_t index) const { return values_[index]; }

    std::vector<std::size_t> presentColumns() const;

    // Field names of the required columns that are absent or null.
    std::vector<std::string> missingForInsert() const;
    void checkInsert() const;

    QString text() const;

    bool operator==(const Companion&) const = default;

private:
    std::array<std::optional<SqlValue>, N> values_{};
};

// ---- out of line, so that a table's header can leave them to one source file ----
// (TOVIX_TABLE_EXTERN below); a table without it gets them wherever they are used.

template <class Derived, class RowT>
const TableInfo& Table<Derived, RowT>::info() {
    static const TableInfo table = [] {
        TableInfo t;
        t.name = Derived::kName;
        t.columns.reserve(columnCount());
        forEachColumn([&](const auto& c) {
            using C = std::remove_cvref_t<decltype(c)>;
            ColumnInfo& ci = t.columns.emplace_back();
            ci.name = c.name;
            ci.fieldName = std::string(kFieldNameOf<Row, C::member>);
            ci.type = C::Traits::type;
            ci.notNull = !C::nullable;
            ci.defaultSql = c.defaultSql ? c.defaultSql : "";
            if (c.checkSql) ci.checkSql = c.checkSql;
            else if constexpr (FieldIsBool<typename C::Stored>::value) ci.checkSql = "CHECK (" + quoteIdent(c.name) + " IN (0, 1))";
            ci.primaryKey = c.key;
            ci.keyPosition = c.keyPosition;
            ci.foreignKey = c.fk;
        });
        if constexpr (requires { Derived::kConstraints; }) {
            for (const TableConstraint& c : Derived::kConstraints) {
                t.constraints.push_back(TableConstraintInfo{c.sql, c.parent ? c.parent : "", c.onDelete});
            }
        }
        return t;
    }();
    return table;
}

template <class Derived, class RowT>
RowT Table<Derived, RowT>::read(const Statement& s, int firstColumn) {
    Row row{};
    forEachIndexed([&](auto index, const auto& c) { c.read(s, firstColumn + int(index), row); });
    return row;
}

template <class Derived, class RowT>
RowT Table<Derived, RowT>::map(const Statement& s, std::string_view tablePrefix) {
    Row row{};
    const int count = s.columnCount();
    forEachIndexed([&](auto, const auto& c) {
        const std::string key = tablePrefix.empty() ? std::string(c.name) : std::string(tablePrefix) + "." + c.name;
        for (int i = 0; i < count; ++i) {
            if (s.columnNameUtf8(i) == key) return c.read(s, i, row);
        }
        c.readMissing(row);
    });
    return row;
}

template <class Derived, class RowT>
void Table<Derived, RowT>::bindRow(Statement& s, const Row& row, int firstParameter) {
    forEachIndexed([&](auto index, const auto& c) { c.bind(s, firstParameter + int(index), row); });
}

template <class Derived, class RowT>
const std::string& Table<Derived, RowT>::selectSql() {
    static const std::string sql = table_detail::selectSql(info(), {});
    return sql;
}

template <class Derived, class RowT>
QList<RowT> Table<Derived, RowT>::readAll(Statement& stmt) {
    QList<Row> rows;
    while (stmt.step()) rows.push_back(read(stmt));
    return rows;
}

template <class Derived, class RowT>
void Table<Derived, RowT>::insert(Session& s, const Row& row, InsertMode mode) {
    auto stmt = s.prepare(rowInsertSql(mode));
    bindRow(*stmt, row);
    stmt->run();
    s.noteWrite(Derived::kName, mode == InsertMode::InsertOrReplace);
}

template <class Derived, class RowT>
void Table<Derived, RowT>::insertAll(Session& s, const QList<Row>& rows, InsertMode mode) {
    if (rows.isEmpty()) return;
    auto stmt = s.prepare(rowInsertSql(mode));
    for (const auto& row : rows) {
        bindRow(*stmt, row);
        stmt->run();
        stmt->reset();
    }
    s.noteWrite(Derived::kName, mode == InsertMode::InsertOrReplace);
}

template <class Derived, class RowT>
void Table<Derived, RowT>::insert(Session& s, const Companion<Derived>& c, InsertMode mode) {
    c.checkInsert();
    const auto present = c.presentColumns();
    auto stmt = s.prepare(table_detail::insertSql(info(), mode, present));
    int i = 1;
    for (auto index : present) stmt->bind(i++, *c.valueAt(index));
    stmt->run();
    s.noteWrite(Derived::kName, mode == InsertMode::InsertOrReplace);
}

template <class Derived, class RowT>
int Table<Derived, RowT>::deleteAll(Session& s) {
    auto stmt = s.prepare("DELETE FROM " + quoteIdent(Derived::kName));
    const int changed = stmt->run();
    s.noteWrite(Derived::kName, true);
    return changed;
}

template <class Derived, class RowT>
const std::string& Table<Derived, RowT>::rowInsertSql(InsertMode mode) {
    static const std::array<std::string, 4> sql = [] {
        std::vector<std::size_t> all(columnCount());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        return std::array<std::string, 4>{
            table_detail::insertSql(info(), InsertMode::Insert, all),
            table_detail::insertSql(info(), InsertMode::InsertOrReplace, all),
            table_detail::insertSql(info(), InsertMode::InsertOrIgnore, all),
            table_detail::insertSql(info(), InsertMode::Upsert, all)};
    }();
    return sql[std::size_t(mode)];
}

template <class TableT>
Companion<TableT> Companion<TableT>::fromRow(const Row& row) {
    Companion c;
    TableT::forEachIndexed([&](auto index, const auto& col) {
        using C = std::remove_cvref_t<decltype(col)>;
        c.values_[index] = C::toValue(row.*C::member);
    });
    return c;
}

template <class TableT>
bool Companion<TableT>::isPresent(std::string_view column) const {
    const auto& cols = TableT::info().columns;
    for (std::size_t i = 0; i < N; ++i) {
        if (cols[i].name == column) return values_[i].has_value();
    }
    return false;
}

template <class TableT>
std::optional<SqlValue> Companion<TableT>::value(std::string_view column) const {
    const auto& cols = TableT::info().columns;
    for (std::size_t i = 0; i < N; ++i) {
        if (cols[i].name == column) return values_[i];
    }
    return std::nullopt;
}

template <class TableT>
std::vector<std::size_t> Companion<TableT>::presentColumns() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < N; ++i) {
        if (values_[i]) out.push_back(i);
    }
    return out;
}

template <class TableT>
std::vector<std::string> Companion<TableT>::missingForInsert() const {
    std::vector<std::string> missing;
    const auto& cols = TableT::info().columns;
    for (std::size_t i = 0; i < N; ++i) {
        const bool given = values_[i] && !std::holds_alternative<std::nullptr_t>(*values_[i]);
        if (cols[i].requiredOnInsert() && !given) missing.push_back(cols[i].fieldName.empty() ? cols[i].name : cols[i].fieldName);
    }
    return missing;
}

template <class TableT>
void Companion<TableT>::checkInsert() const {
    if (auto missing = missingForInsert(); !missing.empty()) table_detail::throwMissing(TableT::info(), missing, text());
}

template <class TableT>
QString Companion<TableT>::text() const {
    std::array<const SqlValue*, N> ptrs{};
    for (std::size_t i = 0; i < N; ++i) ptrs[i] = values_[i] ? &*values_[i] : nullptr;
    std::string name(typeNameOf<Row>());
    if (name.size() > 4 && name.ends_with("Data")) name.resize(name.size() - 4);
    return table_detail::companionText(name + "Companion", TableT::info(), ptrs.data());
}

}  // namespace tovix::sql

// A table's statements, its companion and its row's text form, hash and JSON are compiled once:
// its header says TOVIX_TABLE_EXTERN(T) after the table (in namespace tovix or at file scope),
// and its family's source file says TOVIX_TABLE_INSTANTIATE(T). Every other file that uses the
// table only calls them.
#define TOVIX_TABLE_EXTERN(T)                           \
    extern template class tovix::sql::Table<T, T::Row>; \
    extern template class tovix::sql::Companion<T>;     \
    TOVIX_VALUE_EXTERN(T::Row)

#define TOVIX_TABLE_INSTANTIATE(T)               \
    template class tovix::sql::Table<T, T::Row>; \
    template class tovix::sql::Companion<T>;     \
    TOVIX_VALUE_INSTANTIATE(T::Row)
