#pragma once

// Stored forms of values that SQLite has no type for: date-times as ISO-8601 text, booleans as
// 1 and 0, and the text order of the `code_unit_order` collation.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace tovix::sql {

// One bound or read value.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

// A UTC date-time as "2024-03-05T07:08:09.010Z"; any other as local text, a blank and the
// offset ("2024-03-05T12:08:09.010 +05:00"). An offset with a seconds part throws
// SqlMappingError.
QString dateTimeToSql(const QDateTime& value);
// The reverse: a trailing offset gives a date-time at that offset, anything else reads as UTC.
// Throws SqlMappingError for text that is no date-time.
QDateTime dateTimeFromSql(const QString& text);

// -1, 0 or 1: the two texts compared as UTF-16 code units; an absent text is the empty text.
int compareCodeUnits(std::optional<QStringView> a, std::optional<QStringView> b);
// The same over UTF-8 bytes, without building texts (the collation's hot path).
int compareUtf8AsCodeUnits(std::string_view a, std::string_view b);

QString sqlValueText(const SqlValue& value);

}  // namespace tovix::sql
