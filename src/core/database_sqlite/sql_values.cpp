/*
 * Converts date-times to stored text and back, and compares texts in UTF-16 code unit order.
 * Writing and reading are a pair: UTC ends in "Z", other values end in a blank and an offset, and
 * the reader chooses its path by that ending. The two comparisons agree on valid text; one walks
 * UTF-16 data directly, the other decodes UTF-8 one code point at a time.
 */
#include "core/database_sqlite/sql_values.h"

#include "core/database_sqlite/sql_errors.h"

#include <QRegularExpression>

namespace tovix::sql {

namespace {

// 19800 gives "+05:30". Seconds appear only when they are not zero, which the stored form never
// has; they serve the error message.
QString offsetText(int seconds) {
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int abs = std::abs(seconds);
    QString out = QStringLiteral("%1%2:%3").arg(sign).arg(abs / 3600, 2, 10, QLatin1Char('0')).arg((abs / 60) % 60, 2, 10, QLatin1Char('0'));
    if (abs % 60) out += QStringLiteral(":%1").arg(abs % 60, 2, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

QString dateTimeToSql(const QDateTime& value) {
    if (!value.isValid()) throw SqlMappingError("Cannot be mapped to SQL: invalid date-time");
    if (value.timeSpec() == Qt::UTC) return value.toString(Qt::ISODateWithMs);  // ends with "Z"
    const int offset = value.offsetFromUtc();
    // The stored offset holds hours and minutes only, so +00:19:32 (1172 seconds) would be read
    // back as another moment.
    if (offset % 60 != 0) {
        throw SqlMappingError(("Cannot be mapped to SQL: Invalid UTC offset " + offsetText(offset)).toStdString());
    }
    const QDateTime local = value.toOffsetFromUtc(offset);
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char(' ') + offsetText(offset);
}

QDateTime dateTimeFromSql(const QString& text) {
    static const QRegularExpression trailingOffset(QStringLiteral(" ?([+-])(\\d{2})(?::?(\\d{2}))?$"));
    const auto match = trailingOffset.match(text);
    // A date alone ("2024-03-05") ends in "-05": an offset needs a time before it.
    if (match.hasMatch() && text.left(match.capturedStart()).contains(QLatin1Char('T'))) {
        const int hours = match.captured(2).toInt();
        const int minutes = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        // The sign applies to the whole sum, so "-00:30" gives -1800 although its hours are zero;
        // "-0330" gives -12600.
        const int offset = (hours * 3600 + minutes * 60) * (match.captured(1) == QLatin1String("-") ? -1 : 1);
        QDateTime local = QDateTime::fromString(text.left(match.capturedStart()), Qt::ISODateWithMs);
        if (!local.isValid()) throw SqlMappingError(("not a date-time: " + text).toStdString());
        // Keeps the clock reading and only attaches the offset. A conversion such as
        // toOffsetFromUtc would shift the hours that were stored.
        local.setOffsetFromUtc(offset);
        return local;
    }
    QString utc = text.trimmed();
    // Without a zone mark Qt would parse the text as local time, and the result would depend on
    // the machine's time zone.
    if (!utc.endsWith(QLatin1Char('Z'))) utc += QLatin1Char('Z');
    QDateTime out = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!out.isValid()) throw SqlMappingError(("not a date-time: " + text).toStdString());
    return out.toUTC();
}

int compareCodeUnits(std::optional<QStringView> a, std::optional<QStringView> b) {
    const QStringView x = a.value_or(QStringView());
    const QStringView y = b.value_or(QStringView());
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = x[i].unicode();
        const char16_t v = y[i].unicode();
        if (u != v) return u < v ? -1 : 1;
    }
    // All shared units are equal here, so the shorter text comes first: "ab" before "abc".
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

namespace {

// Decodes one code point; an invalid sequence reads as U+FFFD and consumes one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // Needs i < s.size(). E2 82 AC starts with the bits 2, then (2 << 6) | 0x02 = 0x82, then (0x82
    // << 6) | 0x2C = 0x20AC.
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const int c = cont(std::size_t(k));
        if (c < 0) {
            // Moves past the lead byte only, so the byte that broke the sequence is decoded again
            // as a start of its own.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | char32_t(c);
    }
    i += std::size_t(len);
    return cp;
}

// The first and second UTF-16 unit of a code point (second is 0 inside the BMP).
inline void units(char32_t cp, char16_t& first, char16_t& second) {
    if (cp < 0x10000) {
        first = char16_t(cp);
        second = 0;
    } else {
        // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten bits 0x200 give
        // DE00.
        cp -= 0x10000;
        first = char16_t(0xD800 + (cp >> 10));
        second = char16_t(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace

// A plain byte comparison would order some texts differently: U+FF5E (EF BD 9E) is below U+1F600
// (F0 9F 98 80) in bytes, but its unit FF5E is above the surrogate D83D.
int compareUtf8AsCodeUnits(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca < 0x80 && cb < 0x80) {  // ASCII fast path
            if (ca != cb) return ca < cb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        char16_t a1, a2, b1, b2;
        units(nextCodePoint(a, i), a1, a2);
        units(nextCodePoint(b, j), b1, b2);
        if (a1 != b1) return a1 < b1 ? -1 : 1;
        if (a2 != b2) {
            // Same high surrogate: the low ones decide. A BMP unit never shares a first unit
            // with a surrogate pair, so a2/b2 are both set here.
            return a2 < b2 ? -1 : 1;
        }
    }
    // At least one text is used up and everything before was equal, so the one with bytes left is
    // the greater.
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

QString sqlValueText(const SqlValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) return QStringLiteral("null");
            else if constexpr (std::is_same_v<V, qint64>) return QString::number(v);
            else if constexpr (std::is_same_v<V, double>) return QString::number(v, 'g', 17);
            else if constexpr (std::is_same_v<V, QString>) return v;
            else return QStringLiteral("<%1 bytes>").arg(v.size());
        },
        value);
}

}  // namespace tovix::sql
