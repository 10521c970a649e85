#include "core/utils/extensions/date_format.h"

#include <QRegularExpression>

#include <array>

namespace tovix {

namespace {

constexpr std::array<const char*, 12> kMonths{"January", "February", "March", "April", "May", "June",
                                              "July", "August", "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays{"Monday", "Tuesday", "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};

bool isFieldLetter(QChar c) {
    static const QString letters = QStringLiteral("yMLdEahHkKmsSZ");
    return letters.contains(c);
}

bool isNumericField(const DateFormat::Token& t) {
    if (t.letter.isNull()) return false;
    switch (t.letter.unicode()) {
    case 'M':
    case 'L':
        return t.count <= 2;
    case 'E':
    case 'a':
    case 'Z':
        return false;
    default:
        return true;
    }
}

QString pad(qint64 value, int width) {
    QString s = QString::number(value < 0 ? -value : value);
    if (s.size() < width) s.prepend(QString(width - s.size(), QLatin1Char('0')));
    return value < 0 ? QLatin1Char('-') + s : s;
}

QString offsetText(int seconds) {
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = std::abs(seconds) / 60;
    return sign + pad(minutes / 60, 2) + pad(minutes % 60, 2);
}

}  // namespace

DateFormat::DateFormat(const QString& pattern) : pattern_(pattern) {
    auto addLiteral = [this](QChar c) {
        if (tokens_.empty() || !tokens_.back().letter.isNull()) tokens_.push_back(Token{});
        tokens_.back().literal.append(c);
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                addLiteral(c);
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == QLatin1Char('\'')) {
                    if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                        addLiteral(pattern[i]);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                addLiteral(pattern[i]);
                ++i;
            }
            continue;
        }
        if (isFieldLetter(c)) {
            int count = 0;
            while (i < pattern.size() && pattern[i] == c) {
                ++count;
                ++i;
            }
            tokens_.push_back(Token{c, count, {}});
            continue;
        }
        addLiteral(c);
        ++i;
    }
}

QString DateFormat::format(const QDateTime& time) const {
    // Month and weekday names are looked up by number; an invalid time has none.
    if (!time.isValid()) return {};
    const QDate date = time.date();
    const QTime clock = time.time();
    QString out;
    for (const auto& t : tokens_) {
        if (t.letter.isNull()) {
            out += t.literal;
            continue;
        }
        switch (t.letter.unicode()) {
        case 'y':
            out += t.count == 2 ? pad(date.year() % 100, 2) : pad(date.year(), t.count);
            break;
        case 'M':
        case 'L':
            if (t.count >= 4) out += QLatin1String(kMonths[std::size_t(date.month() - 1)]);
            else if (t.count == 3) out += QLatin1String(kMonths[std::size_t(date.month() - 1)]).left(3);
            else out += pad(date.month(), t.count);
            break;
        case 'd':
            out += pad(date.day(), t.count);
            break;
        case 'E': {
            const QLatin1String name(kWeekdays[std::size_t(date.dayOfWeek() - 1)]);
            out += t.count >= 4 ? QString(name) : QString(name).left(3);
            break;
        }
        case 'a':
            out += clock.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM");
            break;
        case 'H':
            out += pad(clock.hour(), t.count);
            break;
        case 'h':
            out += pad(clock.hour() % 12 == 0 ? 12 : clock.hour() % 12, t.count);
            break;
        case 'k':
            out += pad(clock.hour() == 0 ? 24 : clock.hour(), t.count);
            break;
        case 'K':
            out += pad(clock.hour() % 12, t.count);
            break;
        case 'm':
            out += pad(clock.minute(), t.count);
            break;
        case 's':
            out += pad(clock.second(), t.count);
            break;
        case 'S': {
            QString ms = pad(clock.msec(), 3);
            out += t.count <= 3 ? ms.left(t.count) : ms + QString(t.count - 3, QLatin1Char('0'));
            break;
        }
        case 'Z':
            out += time.timeSpec() == Qt::UTC ? QStringLiteral("Z") : offsetText(time.offsetFromUtc());
            break;
        default:
            break;
        }
    }
    return out;
}

namespace {

class Reader {
public:
    Reader(QStringView text, const QString& pattern) : text_(text), pattern_(pattern) {}

    [[noreturn]] void fail(const QString& what) const {
        throw DateParseError(QStringLiteral("Trying to read %1 from %2 at position %3 (pattern %4)")
                                 .arg(what, text_.toString())
                                 .arg(pos_)
                                 .arg(pattern_)
                                 .toStdString());
    }

    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }
    qsizetype pos() const { return pos_; }

    // `exact` > 0: exactly that many digits; else one or more (at most 9).
    int number(int exact, const QString& what) {
        skipSpaces();
        int value = 0;
        int digits = 0;
        const int limit = exact > 0 ? exact : 9;
        while (digits < limit && pos_ < text_.size() && text_[pos_].unicode() >= '0' && text_[pos_].unicode() <= '9') {
            value = value * 10 + (text_[pos_].unicode() - '0');
            ++pos_;
            ++digits;
        }
        if (digits == 0 || (exact > 0 && digits != exact)) fail(what);
        lastDigits_ = digits;
        return value;
    }
    int lastDigits() const { return lastDigits_; }

    // Reads digits as a fraction of a second, in milliseconds.
    int fraction() {
        int ms = 0;
        int digits = 0;
        while (pos_ < text_.size() && text_[pos_].unicode() >= '0' && text_[pos_].unicode() <= '9') {
            if (digits < 3) ms = ms * 10 + (text_[pos_].unicode() - '0');
            ++digits;
            ++pos_;
        }
        if (digits == 0) fail(QStringLiteral("a fraction of a second"));
        for (; digits < 3; ++digits) ms *= 10;
        return ms;
    }

    void literal(const QString& lit) {
        for (QChar c : lit) {
            if (c.isSpace()) {
                skipSpaces();
                continue;
            }
            if (atEnd() || text_[pos_].toLower() != c.toLower()) fail(QLatin1Char('"') + lit + QLatin1Char('"'));
            ++pos_;
        }
    }

    // Index of the longest name matching at the position (case ignored), or -1.
    template <std::size_t N>
    int name(const std::array<const char*, N>& names) {
        skipSpaces();
        int best = -1;
        qsizetype bestLength = 0;
        for (std::size_t i = 0; i < N; ++i) {
            const QString full = QLatin1String(names[i]);
            for (const QString& candidate : {full, full.left(3)}) {
                if (candidate.size() > bestLength &&
                    text_.mid(pos_).startsWith(candidate, Qt::CaseInsensitive)) {
                    best = int(i);
                    bestLength = candidate.size();
                }
            }
        }
        if (best >= 0) pos_ += bestLength;
        return best;
    }

    bool consume(QChar c) {
        if (!atEnd() && text_[pos_].toLower() == c.toLower()) {
            ++pos_;
            return true;
        }
        return false;
    }

private:
    QStringView text_;
    const QString& pattern_;
    qsizetype pos_ = 0;
    int lastDigits_ = 0;
};

int twoDigitYear(int yy) {
    const int now = QDate::currentDate().year();
    const int candidate = now / 100 * 100 + yy;
    return candidate > now + 20 ? candidate - 100 : candidate;
}

}  // namespace

QDateTime DateFormat::parse(QStringView text, bool utc, bool ignoreRest) const {
    Reader r(text, pattern_);
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    std::optional<bool> pm;
    bool twelveHour = false;
    std::optional<int> offsetSeconds;
    bool hasFraction = false;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        const Token& t = tokens_[i];
        if (t.letter.isNull()) {
            r.literal(t.literal);
            continue;
        }
        // A number followed straight by another number has a fixed width.
        const bool fixed = i + 1 < tokens_.size() && isNumericField(tokens_[i + 1]) && isNumericField(t);
        const int exact = fixed ? (t.letter == QLatin1Char('y') && t.count != 2 ? std::max(t.count, 4) : t.count) : 0;
        switch (t.letter.unicode()) {
        case 'y':
            year = r.number(exact, QStringLiteral("a year"));
            if (t.count == 2 && r.lastDigits() == 2) year = twoDigitYear(year);
            break;
        case 'M':
        case 'L':
            if (t.count >= 3) {
                const int m = r.name(kMonths);
                if (m < 0) r.fail(QStringLiteral("a month name"));
                month = m + 1;
            } else {
                month = r.number(exact, QStringLiteral("a month"));
            }
            break;
        case 'd':
            day = r.number(exact, QStringLiteral("a day"));
            break;
        case 'E':
            if (r.name(kWeekdays) < 0) r.fail(QStringLiteral("a weekday"));
            break;
        case 'a':
            r.skipSpaces();
            if (r.consume(QLatin1Char('A'))) pm = false;
            else if (r.consume(QLatin1Char('P'))) pm = true;
            else r.fail(QStringLiteral("AM or PM"));
            if (!r.consume(QLatin1Char('M'))) r.fail(QStringLiteral("AM or PM"));
            break;
        case 'H':
            hour = r.number(exact, QStringLiteral("an hour"));
            break;
        case 'k':
            hour = r.number(exact, QStringLiteral("an hour"));
            if (hour == 24) hour = 0;
            break;
        case 'h':
        case 'K':
            hour = r.number(exact, QStringLiteral("an hour"));
            if (hour == 12 && t.letter == QLatin1Char('h')) hour = 0;
            twelveHour = true;
            break;
        case 'm':
            minute = r.number(exact, QStringLiteral("a minute"));
            break;
        case 's':
            second = r.number(exact, QStringLiteral("a second"));
            break;
        case 'S':
            msec = r.fraction();
            hasFraction = true;
            break;
        case 'Z': {
            if (!hasFraction && (r.peek() == QLatin1Char('.') || r.peek() == QLatin1Char(','))) {
                r.consume(r.peek());
                msec = r.fraction();
            }
            r.skipSpaces();
            if (r.consume(QLatin1Char('Z'))) {
                offsetSeconds = 0;
            } else if (r.peek() == QLatin1Char('+') || r.peek() == QLatin1Char('-')) {
                const int sign = r.peek() == QLatin1Char('-') ? -1 : 1;
                r.consume(r.peek());
                const int hh = r.number(2, QStringLiteral("a zone offset"));
                int mm = 0;
                r.consume(QLatin1Char(':'));
                if (!r.atEnd() && r.peek().isDigit()) mm = r.number(2, QStringLiteral("a zone offset"));
                offsetSeconds = sign * (hh * 3600 + mm * 60);
            }
            break;
        }
        default:
            break;
        }
    }
    r.skipSpaces();
    if (!r.atEnd() && !ignoreRest) r.fail(QStringLiteral("the end of the text"));
    if (twelveHour) {
        if (hour > 11) r.fail(QStringLiteral("an hour of the clock"));
        if (pm.value_or(false)) hour += 12;
    } else if (pm && *pm && hour < 12) {
        hour += 12;
    }
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second, msec);
    if (!date.isValid() || !clock.isValid()) r.fail(QStringLiteral("a real date and time"));
    if (offsetSeconds) {
        QDateTime instant(date, clock, Qt::UTC);
        instant = instant.addSecs(-*offsetSeconds);
        return utc ? instant : instant.toLocalTime();
    }
    return utc ? QDateTime(date, clock, Qt::UTC) : localDateTime(date, clock);
}

QDateTime localDateTime(QDate date, QTime time) {
    QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid() || !date.isValid() || !time.isValid()) return local;
    // In a skipped hour: read the fields with the offset in force before the jump, which lands
    // after it by the length of the jump (02:30 on a spring-forward night reads 03:30).
    const QDateTime fields(date, time, Qt::UTC);
    const int before = fields.addDays(-1).toLocalTime().offsetFromUtc();
    return fields.addSecs(-before).toLocalTime();
}

std::optional<QDateTime> parseIso8601(QStringView text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ Tt](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s*([zZ]|[+-]\d\d(?::?\d\d)?)?)?$)"));
    const auto m = re.match(text.toString());
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    int ms = 0;
    if (m.hasCaptured(7)) ms = (m.capturedView(7).toString() + QStringLiteral("00")).left(3).toInt();
    const QTime clock(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt(), ms);
    if (!date.isValid() || !clock.isValid()) return std::nullopt;
    if (!m.hasCaptured(8)) return localDateTime(date, clock);
    const QStringView zone = m.capturedView(8);
    int offset = 0;
    if (zone.compare(u"z", Qt::CaseInsensitive) != 0) {
        const QString digits = zone.mid(1).toString().remove(QLatin1Char(':'));
        offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone[0] == QLatin1Char('-')) offset = -offset;
    }
    return QDateTime(date, clock, Qt::UTC).addSecs(-offset);
}

}  // namespace tovix
