/*
 * Gives the tests a way to build compressed JSON records, put raw bytes on disk and look into a
 * SQLite file without going through the database classes. Failures in compressing a fixture or
 * opening it for writing throw, while a failed query comes back as -1.
 */
#pragma once

// Shared pieces of the classifier tests: compressed fixture files, raw reads of a database file.

#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/veviza_database.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>
#include <zstd.h>

#include <stdexcept>

namespace tovix::test {

inline QByteArray zstdOf(const QByteArray& text) {
    // ZSTD_compressBound gives the worst-case size, so the call cannot run out of room; the array
    // is cut to the real length afterwards.
    QByteArray out(int(ZSTD_compressBound(std::size_t(text.size()))), Qt::Uninitialized);
    const std::size_t n = ZSTD_compress(out.data(), std::size_t(out.size()), text.constData(), std::size_t(text.size()), 1);
    if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
    out.resize(int(n));
    return out;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

inline QByteArray gs1Record(const QString& barcode, const QString& name = QStringLiteral("Milk")) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the barcode stays as
    // it is. Nothing is escaped for JSON.
    return QStringLiteral(R"({"barcode":"%1","name":"%2","ikpu":"0101","package_code":"15","brand_name":"Orzu","category_name":"Dairy"})")
        .arg(barcode, name)
        .toUtf8();
}

// One integer of a plain SQL query on its own connection.
inline qint64 sqlInt(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the query fails to prepare or yields no row.
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

}  // namespace tovix::test
