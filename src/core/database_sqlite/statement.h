#pragma once

// A prepared statement: RAII over sqlite3_stmt with typed binding and reading. Bind indexes
// count from 1, column indexes from 0, as in SQLite.

#include "core/database_sqlite/sql_values.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tovix::sql {

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, qint64(value)); }
    void bind(int index, bool value) { bind(index, qint64(value ? 1 : 0)); }
    void bind(int index, double value);
    void bind(int index, const QString& value);
    void bind(int index, const char* value) { bind(index, QString::fromUtf8(value)); }
    void bind(int index, const QByteArray& value);
    void bind(int index, const SqlValue& value);
    template <class T>
    void bind(int index, const std::optional<T>& value) {
        if (value) bind(index, *value);
        else bindNull(index);
    }
    void bind(int index, std::nullptr_t) { bindNull(index); }

    template <class... Args>
    void bindAll(const Args&... args) {
        int i = 1;
        (bind(i++, args), ...);
    }

    // True while a row is ready; throws SqliteError on failure.
    bool step();
    // Runs to completion; returns the number of rows changed.
    int run();
    void reset();
    // Ready to run again with the same bindings (or every parameter bound anew).
    void rewind();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::string_view utf8(int column) const;
    QByteArray blob(int column) const;
    SqlValue value(int column) const;
    QString columnName(int column) const;
    std::string_view columnNameUtf8(int column) const;

    const std::string& sql() const { return sql_; }
    sqlite3_stmt* handle() const { return stmt_; }

private:
    [[noreturn]] void fail(int code) const;
    // The UTF-8 form of each parameter's text, kept until the parameter is bound again: a bulk
    // write binds hundreds of thousands of short texts, and a buffer of their own for each
    // would be allocated and freed as often.
    struct TextBuffer {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
    };
    std::vector<TextBuffer> texts_;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
};

}  // namespace tovix::sql
