/*
 * Builds SQL text from table descriptions: creating tables, adding columns, and reading and
 * writing rows. The order of TableInfo::columns drives the column lists, and the column indexes
 * given to the write statements fix the order of their placeholders, so binding must follow the
 * same order. Values never enter the row statements, which hold "?" instead; names are quoted,
 * while defaults, checks, constraints and conditions go in as the SQL they already are. The last
 * helpers describe a row in words for error messages.
 */
#include "core/database_sqlite/table.h"

#include <algorithm>

namespace tovix::sql {

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
std::string quoteIdent(std::string_view identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

const char* sqlTypeName(SqlType type) {
    switch (type) {
    case SqlType::Text: return "TEXT";
    case SqlType::Integer: return "INTEGER";
    case SqlType::Real: return "REAL";
    case SqlType::Blob: return "BLOB";
    }
    // Reached only by a value outside the enum.
    return "TEXT";
}

namespace {
const char* actionText(FkAction a) {
    switch (a) {
    case FkAction::Cascade: return " ON DELETE CASCADE";
    case FkAction::SetNull: return " ON DELETE SET NULL";
    case FkAction::Restrict: return " ON DELETE RESTRICT";
    case FkAction::None: return "";
    }
    return "";
}
}  // namespace

std::string ColumnInfo::definition() const {
    std::string out = quoteIdent(name) + " " + sqlTypeName(type) + (notNull ? " NOT NULL" : " NULL");
    // The keyword DEFAULT is added here, but checkSql must bring its own CHECK.
    if (!defaultSql.empty()) out += " DEFAULT " + defaultSql;
    if (!checkSql.empty()) out += " " + checkSql;
    // A null table means no reference. Both names go in unquoted, so they must be valid SQL as
    // they stand.
    if (foreignKey.table) {
        out += std::string(" REFERENCES ") + foreignKey.table + " (" + foreignKey.column + ")" + actionText(foreignKey.onDelete);
    }
    return out;
}

// Key order can differ from column order: a at position 2 and b at position 1 give b, a. The
// stable sort leaves columns with equal positions in declaration order.
std::vector<std::string> TableInfo::primaryKey() const {
    std::vector<const ColumnInfo*> key;
    for (const auto& c : columns) {
        if (c.primaryKey) key.push_back(&c);
    }
    std::stable_sort(key.begin(), key.end(), [](const ColumnInfo* a, const ColumnInfo* b) { return a->keyPosition < b->keyPosition; });
    std::vector<std::string> out;
    for (const auto* c : key) out.push_back(c->name);
    return out;
}

// The match is exact, including case. The pointer leads into columns and is invalid once that
// vector changes; null means no such column.
const ColumnInfo* TableInfo::column(std::string_view n) const {
    for (const auto& c : columns) {
        if (c.name == n) return &c;
    }
    return nullptr;
}

std::string TableInfo::createSql() const {
    std::string out = "CREATE TABLE IF NOT EXISTS " + quoteIdent(name) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ", ";
        out += columns[i].definition();
    }
    // The key is written as a table constraint, which serves one column and several alike. SQLite
    // wants such constraints after the last column.
    const auto key = primaryKey();
    if (!key.empty()) {
        out += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (i) out += ", ";
            out += quoteIdent(key[i]);
        }
        out += ")";
    }
    for (const auto& c : constraints) out += ", " + c.sql;
    return out + ");";
}

// The definition says nothing of a primary key, which SQLite cannot add this way. A NOT NULL
// column needs a default that is not null, or SQLite refuses the statement.
std::string TableInfo::addColumnSql(const ColumnInfo& column) const {
    return "ALTER TABLE " + quoteIdent(name) + " ADD COLUMN " + column.definition() + ";";
}

namespace table_detail {

std::string columnList(const TableInfo& t, std::string_view alias) {
    std::string out;
    const std::string prefix = alias.empty() ? std::string() : quoteIdent(alias) + ".";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i) out += ", ";
        out += prefix + quoteIdent(t.columns[i].name);
    }
    return out;
}

// Result column k is t.columns[k]. There is no closing semicolon, so a WHERE or ORDER BY can be
// appended.
std::string selectSql(const TableInfo& t, std::string_view alias) {
    std::string out = "SELECT " + columnList(t, alias) + " FROM " + quoteIdent(t.name);
    if (!alias.empty()) out += " AS " + quoteIdent(alias);
    return out;
}

// Parameter i + 1 belongs to columns[i], itself an index into t.columns. For an upsert of id (the
// key) and name the text ends in ON CONFLICT ("id") DO UPDATE SET "name" = excluded."name".
std::string insertSql(const TableInfo& t, InsertMode mode, const std::vector<std::size_t>& columns) {
    std::string out = "INSERT ";
    if (mode == InsertMode::InsertOrReplace) out += "OR REPLACE ";
    if (mode == InsertMode::InsertOrIgnore) out += "OR IGNORE ";
    out += "INTO " + quoteIdent(t.name);
    // An empty column list is not valid SQL, and DEFAULT VALUES takes no ON CONFLICT clause, so
    // this returns early.
    if (columns.empty()) return out + " DEFAULT VALUES";
    out += " (";
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            out += ", ";
            values += ", ";
        }
        out += quoteIdent(t.columns[columns[i]].name);
        values += "?";
    }
    out += ") VALUES (" + values + ")";
    if (mode == InsertMode::Upsert) {
        // An upsert needs a table with a primary key, since the conflict target cannot be empty.
        const auto key = t.primaryKey();
        out += " ON CONFLICT (";
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (i) out += ", ";
            out += quoteIdent(key[i]);
        }
        out += ") DO ";
        std::string sets;
        for (auto index : columns) {
            const auto& c = t.columns[index];
            // Key columns already match the existing row. Columns that were not given keep their
            // stored values, unlike with OR REPLACE, which deletes the old row.
            if (c.primaryKey) continue;
            if (!sets.empty()) sets += ", ";
            sets += quoteIdent(c.name) + " = excluded." + quoteIdent(c.name);
        }
        // With only key columns given there is nothing to change, and an empty SET would be a
        // syntax error.
        out += sets.empty() ? "NOTHING" : "UPDATE SET " + sets;
    }
    return out;
}

// Needs at least one column. Placeholders in the condition count on from the SET list: after two
// columns its first "?" is parameter 3. An empty condition updates every row.
std::string updateSql(const TableInfo& t, const std::vector<std::size_t>& columns, std::string_view where) {
    std::string out = "UPDATE " + quoteIdent(t.name) + " SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ", ";
        out += quoteIdent(t.columns[columns[i]].name) + " = ?";
    }
    if (!where.empty()) out += " WHERE " + std::string(where);
    return out;
}

// values must have one entry for each table column. A null pointer shows as Value.absent(), a
// stored NULL as Value(null).
QString companionText(std::string_view typeName, const TableInfo& t, const SqlValue* const* values) {
    QString out = QString::fromUtf8(typeName.data(), qsizetype(typeName.size())) + QLatin1Char('(');
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        out += QString::fromStdString(c.fieldName.empty() ? c.name : c.fieldName) + QStringLiteral(": ");
        out += values[i] ? QStringLiteral("Value(%1)").arg(sqlValueText(*values[i])) : QStringLiteral("Value.absent()");
        out += QStringLiteral(", ");
    }
    return out + QStringLiteral("rowid: Value.absent())");
}

// Throws even when the list is empty, so call it only once a field is known to be missing.
void throwMissing(const TableInfo&, const std::vector<std::string>& missing, const QString& valuesText) {
    // One line per field, named as the row names it.
    std::string out = "Sorry, " + valuesText.toStdString() + " cannot be used for that because: ";
    for (const auto& m : missing) out += "\n• " + m + ": This value was required, but isn't present";
    throw std::invalid_argument(out);
}

}  // namespace table_detail

}  // namespace tovix::sql
