#pragma once

// Date patterns as the program writes them ("yyyy-MM-dd HH:mm:ss", "dd.MM.yyyy",
// "yyyy-MM-ddTHH:mm:ssZ", "yyyyMMdd_HHmmss", ...), with English month and day names.
//
// Pattern letters: y year ("yy" two digits, any other count the full year padded to the count,
// so "yyy" prints 2024), M/L month (1-2 digits, "MMM" Jan, "MMMM" January), d day, E weekday
// ("EEE" Mon, "EEEE" Monday), a AM/PM, H 0-23, h 1-12, k 1-24, K 0-11, m minute, s second,
// S fraction of a second, Z zone ("Z" for UTC, else "+0500"). Text in single quotes is literal,
// '' is a quote, and every other character (also "T") stands for itself.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tovix {

// A text that does not read with the pattern.
class DateParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DateFormat {
public:
    explicit DateFormat(const QString& pattern);

    const QString& pattern() const { return pattern_; }

    // Prints the time's own calendar fields (a UTC time prints UTC fields); "" for an invalid time.
    QString format(const QDateTime& time) const;

    // Lenient reading: spaces around fields are free, literals and names ignore case, a number
    // takes as many digits as it has unless another number follows without a separator. The
    // calendar must be real (no 30 February). The result is a UTC time when `utc`, else a local
    // one; a zone offset in the text ("+05:00") is applied. "Z" also takes a fraction of a
    // second when the pattern has none. Text left over after the pattern is an error unless
    // `ignoreRest` (then "2024-03-01 10:20:30.123" reads with "yyyy-MM-dd HH:mm:ss").
    // Throws DateParseError.
    QDateTime parse(QStringView text, bool utc, bool ignoreRest = false) const;

    struct Token {
        QChar letter;  // null for a literal
        int count = 0;
        QString literal;
    };

private:
    QString pattern_;
    std::vector<Token> tokens_;
};

// The local time with these calendar fields. A wall-clock time that the local zone skips (the
// hour a clock jumps forward) reads as the time the clock shows after the jump, never as an
// invalid time.
QDateTime localDateTime(QDate date, QTime time);

// ISO 8601 reading: "2024-03-01", "2024-03-01 10:20:30", "2024-03-01T10:20:30.123Z",
// "20240301T102030+0500". Without a zone the time is local, with one it is UTC.
std::optional<QDateTime> parseIso8601(QStringView text);

}  // namespace tovix
