#include "core/database_sqlite/statement.h"

#include "core/database_sqlite/sql_errors.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace tovix::sql {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), sql_(sql) {
    const int rc = sqlite3_prepare_v3(db_, sql_.data(), int(sql_.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db_);
        throw SqliteError(code ? code : rc, std::string(sqlite3_errmsg(db_)) + " in: " + sql_);
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail(int code) const {
    const int extended = sqlite3_extended_errcode(db_);
    throw SqliteError(extended ? extended : code, std::string(sqlite3_errmsg(db_)) + " in: " + sql_);
}

void Statement::bindNull(int index) {
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) fail(rc);
}
void Statement::bind(int index, qint64 value) {
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) fail(rc);
}
void Statement::bind(int index, double value) {
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) fail(rc);
}
void Statement::bind(int index, const QString& value) {
    // The file's own encoding, written once: a UTF-16 value is copied by the bind and converted
    // again by the step, for every text of a bulk write. Text with a lone surrogate goes as
    // UTF-16, for SQLite to convert by its own rules.
    if (value.isEmpty()) {
        if (const int rc = sqlite3_bind_text(stmt_, index, "", 0, SQLITE_STATIC); rc != SQLITE_OK) fail(rc);
        return;
    }
    constexpr std::size_t kKeptBytes = 4096;  // longer texts get a buffer of their own
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const auto space = std::size_t(encoder.requiredSpace(value.size()));
    // Not while the statement runs: the bind fails then, and the running statement still reads
    // the buffer.
    const bool kept = space <= kKeptBytes && index > 0 && index <= sqlite3_bind_parameter_count(stmt_) && !sqlite3_stmt_busy(stmt_);
    char* text = nullptr;
    if (kept) {
        if (texts_.size() < std::size_t(index)) texts_.resize(std::size_t(index));
        TextBuffer& buffer = texts_[std::size_t(index - 1)];
        if (buffer.capacity < space) {
            buffer.capacity = std::max<std::size_t>(space, 64);
            buffer.data = std::make_unique_for_overwrite<char[]>(buffer.capacity);
        }
        text = buffer.data.get();
    } else {
        text = static_cast<char*>(std::malloc(space));
        if (!text) fail(SQLITE_NOMEM);
    }
    const char* end = encoder.appendToBuffer(text, value);
    if (encoder.hasError()) {
        if (!kept) std::free(text);
        if (const int rc = sqlite3_bind_text16(stmt_, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT); rc != SQLITE_OK) fail(rc);
        return;
    }
    // A kept buffer stays until this parameter is bound again or the statement is finalized; any
    // other SQLite frees, also when the bind fails.
    const auto release = [](void* p) { std::free(p); };
    const int rc = kept ? sqlite3_bind_text64(stmt_, index, text, sqlite3_uint64(end - text), SQLITE_STATIC, SQLITE_UTF8)
                        : sqlite3_bind_text64(stmt_, index, text, sqlite3_uint64(end - text), release, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
}
void Statement::bind(int index, const QByteArray& value) {
    if (const int rc = sqlite3_bind_blob(stmt_, index, value.constData(), int(value.size()), SQLITE_TRANSIENT); rc != SQLITE_OK) fail(rc);
}
void Statement::bind(int index, const SqlValue& value) {
    std::visit([&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) bindNull(index);
        else bind(index, v);
    },
               value);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    fail(rc);
}

int Statement::run() {
    while (step()) {
    }
    return sqlite3_changes(db_);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::rewind() { sqlite3_reset(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }
QString Statement::text(int column) const {
    // Decoded from the file's own encoding, without the copy SQLite allocates for a UTF-16 read;
    // what is no valid UTF-8 (a lone surrogate SQLite wrote by its own rules) is read as SQLite
    // converts it.
    if (const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column))) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString out = decoder.decode(QByteArrayView(utf8, sqlite3_column_bytes(stmt_, column)));
        if (!decoder.hasError()) return out.isNull() ? QString(QLatin1String("")) : out;
    }
    const auto* data = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
    const int bytes = sqlite3_column_bytes16(stmt_, column);
    return data ? QString(reinterpret_cast<const QChar*>(data), bytes / 2) : QString();
}
std::string_view Statement::utf8(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string_view(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}
QByteArray Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, column));
}
SqlValue Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER: return int64(column);
    case SQLITE_FLOAT: return real(column);
    case SQLITE_BLOB: return blob(column);
    default: return text(column);
    }
}
std::string_view Statement::columnNameUtf8(int column) const {
    const char* n = sqlite3_column_name(stmt_, column);
    return n ? std::string_view(n) : std::string_view();
}
QString Statement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(stmt_, column)); }

}  // namespace tovix::sql
