/*
 * Pins how texts become numbers and dates, how dates are printed again, and how permissions and
 * opening hours are looked up. Most tests walk a table in which an empty optional stands for "no
 * result". Dates are compared twice, by moment and by timeSpec, because QDateTime equality looks
 * at the moment alone. Tests that count log lines hold a LogCapture from their first statement,
 * and those that depend on a zone hold a scoped zone object for as long as it matters.
 */
#include "core/utils/extensions/parse_extensions.h"

#include "shared/domain/entities/permission_entity.h"
#include "log_capture.h"
#include "scoped_shop_zone.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <ctime>

#include <limits>
#include <map>

namespace tovix {
namespace {

// A bare date means midnight on the machine's clock: local(2024, 3, 1) is 00:00:00.000. The moment
// behind it moves with the machine's zone, so expected values built here hold wherever the tests
// run.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
// Names a fixed moment whatever the machine's zone, for texts that carry an offset or count as
// UTC.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(NumberParsingTest, SpacesAreRemovedAndOnlyNumbersRead) {
    struct Case {
        std::optional<QString> text;
        std::optional<double> expected;
        // Tells whether the number must be held as an integer, which depends on how it is written
        // and not only on its value: "1 000" is one, while "1e3" and "5." are whole but held as
        // doubles.
        bool isInt;
    };
    const Case cases[] = {
        {QStringLiteral("1 234.5"), 1234.5, false},
        {QStringLiteral(" "), std::nullopt, false},
        {std::nullopt, std::nullopt, false},
        {QStringLiteral("12"), 12, true},
        {QStringLiteral("-7"), -7, true},
        {QStringLiteral("+5"), 5, true},
        {QStringLiteral("\t1 000\n"), 1000, true},
        {QString::fromUtf8("1\u00a0000"), 1000, true},  // a no-break space groups too
        {QStringLiteral("1,5"), std::nullopt, false},   // no decimal comma
        {QStringLiteral("1e3"), 1000, false},
        {QStringLiteral(".5"), 0.5, false},
        {QStringLiteral("5."), 5, false},
        {QStringLiteral("99999999999999999999"), 1e20, false},  // too long for 64 bits
        {QStringLiteral("abc"), std::nullopt, false},
        {QStringLiteral("1.2.3"), std::nullopt, false},
        {QStringLiteral("-"), std::nullopt, false},
        {QStringLiteral("."), std::nullopt, false},
        {QStringLiteral("NaN"), std::nullopt, false},
        {QStringLiteral("0x10"), std::nullopt, false},
        {QStringLiteral("1e"), std::nullopt, false},
        {QStringLiteral("1e-400"), 0, false},
    };
    for (const auto& c : cases) {
        const auto got = toNumNull(c.text);
        const std::string label = c.text ? c.text->toStdString() : "none";
        // Fatal on purpose: the lines below dereference both optionals, so they must agree first.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << label;
        // Both sides are empty here, which is the expected outcome for texts such as "1,5" or
        // "0x10".
        if (!got) continue;
        // Exact equality works because the table's values, 1e20 included, have exact double forms;
        // "1e-400" is too small for a double and reads as 0.
        EXPECT_EQ(got->toDouble(), *c.expected) << label;
        EXPECT_EQ(got->isInt(), c.isInt) << label;
    }
    // A 1 followed by 400 zeros is beyond the double range of about 1.8e308. Such a number reads
    // as infinity and not as "no number", whether written in digits or with an exponent.
    EXPECT_TRUE(std::isinf(toNumNull(QString(QStringLiteral("1") + QString(400, QLatin1Char('0'))))->toDouble()));
    EXPECT_TRUE(std::isinf(toNumNull(QStringLiteral("-1e400"))->toDouble()));
    EXPECT_EQ(stringToNum(QStringLiteral("-7.9")).toInt(), -7);  // toward zero
    // toInt clamps to the ends of the 64-bit range; a bare cast of 1e30 to qint64 would be
    // undefined behaviour. NaN, which has no nearest end, gives 0.
    EXPECT_EQ(stringToNum(QStringLiteral("1e30")).toInt(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(stringToNum(QStringLiteral("-1e30")).toInt(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Num(std::nan("")).toInt(), 0);
    // Unreadable text gives 0 here, where toNumNull gives none, so a caller of stringToNum cannot
    // tell "abc" from "0".
    EXPECT_EQ(stringToNum(QStringLiteral("abc")), Num(0));
    EXPECT_EQ(stringToNum(QStringLiteral("12 500")), Num(12500));
    // The comma spoils the whole text: the result is 0.0, not the 12000 that stands before it.
    EXPECT_EQ(toDoubleParse(QStringLiteral("12 000,5")), 0.0);
    EXPECT_EQ(toDoubleParse(QStringLiteral("12 000.5")), 12000.5);
}

TEST(GetDateTimeTest, ServerTimesAreUtcAndShopTimesLocal) {
    test::LogCapture log;
    struct Case {
        std::optional<QString> text;
        // None leaves the choice of pattern to getDateTime.
        std::optional<QString> pattern;
        std::optional<QDateTime> expected;
    };
    // With no pattern given, the rows with a 'T' expect UTC even when no zone is written, and
    // those with a space expect local time. An offset is taken off: 10:20:30+05:00 is 05:20:30
    // UTC. Fractions are cut to the milliseconds QDateTime can hold, so .123456 becomes 123.
    const Case cases[] = {
        {QStringLiteral("2024-03-01 10:20:30"), std::nullopt, local(2024, 3, 1, 10, 20, 30)},
        {QStringLiteral("2024-03-01T10:20:30Z"), std::nullopt, utc(2024, 3, 1, 10, 20, 30)},
        {QStringLiteral("2024-03-01T10:20:30.123Z"), std::nullopt, utc(2024, 3, 1, 10, 20, 30, 123)},
        {QStringLiteral("2024-03-01T10:20:30.123456Z"), std::nullopt, utc(2024, 3, 1, 10, 20, 30, 123)},
        {QStringLiteral("2024-03-01T10:20:30+05:00"), std::nullopt, utc(2024, 3, 1, 5, 20, 30)},
        {QStringLiteral("2024-03-01T10:20:30"), std::nullopt, utc(2024, 3, 1, 10, 20, 30)},
        {QStringLiteral(" 2024-3-1  9:05:07 "), std::nullopt, local(2024, 3, 1, 9, 5, 7)},  // lenient
        {QStringLiteral("01.03.2024"), QStringLiteral("dd.MM.yyyy"), local(2024, 3, 1)},
        {QStringLiteral("20240301_101112"), QStringLiteral("yyyyMMdd_HHmmss"), local(2024, 3, 1, 10, 11, 12)},
        // What follows the pattern is not read: a shop time with a fraction keeps its second.
        {QStringLiteral("2024-03-01 10:20:30.123"), std::nullopt, local(2024, 3, 1, 10, 20, 30)},
        {QStringLiteral("2024-03-01 10:20:30 extra"), std::nullopt, local(2024, 3, 1, 10, 20, 30)},
        {QStringLiteral("01.03.2024 10:20"), QStringLiteral("dd.MM.yyyy"), local(2024, 3, 1)},
        {QStringLiteral("   "), std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = getDateTime(c.text, c.pattern);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text.value_or(QStringLiteral("none")).toStdString();
        if (!got) continue;
        EXPECT_EQ(*got, *c.expected) << c.text->toStdString();
        // On a machine set to UTC a local and a UTC reading are the same moment, so only this
        // check tells them apart there.
        EXPECT_EQ(got->timeSpec(), c.expected->timeSpec()) << c.text->toStdString();
    }
    // Blank and absent texts were among the rows above, so they give none without counting as
    // errors.
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("date parse error")), 0);

    // Unreadable texts give none and one log line each.
    for (const char* bad : {"31/12/2024", "2024-02-30 10:00:00", "2024-03-01 25:00:00", "2024-03-01 10:20",
                            "2024-03-01"}) {
        // The texts fail for different reasons: a different layout, a day or an hour that does not
        // exist, or parts left out. Nothing is rolled over (30 February does not become 1 March)
        // and missing seconds are not filled in with zeros.
        EXPECT_FALSE(getDateTime(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("date parse error")), 5);

    // Month names match in any case: "mar" is read by MMM, which prints "Mar".
    EXPECT_EQ(getDateTimeUsing(QStringLiteral("05 mar 2024"), DateFormat(QStringLiteral("dd MMM yyyy"))), local(2024, 3, 5));
    EXPECT_FALSE(getDateTimeUsing(QStringLiteral("05 xyz 2024"), DateFormat(QStringLiteral("dd MMM yyyy"))));
    // The capture keeps counting through the test: five from the loop, none for "05 mar 2024" and
    // one for "05 xyz 2024".
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("date parse error")), 6);
}

TEST(ParseDateTimeTest, UtcAndIsoReadings) {
    test::LogCapture log;
    // An empty optional never equals a date, so these comparisons also fail when nothing was read.
    EXPECT_EQ(parseDateTimeUtc(QStringLiteral("2024-03-01")), utc(2024, 3, 1));
    EXPECT_EQ(parseDateTimeUtc(QStringLiteral("2024-03-01 10:20:30")), utc(2024, 3, 1, 10, 20, 30));
    EXPECT_EQ(parseDateTimeUtc(QStringLiteral("2024-03-01T10:20:30Z")), utc(2024, 3, 1, 10, 20, 30));
    EXPECT_EQ(parseDateTimeUtc(QStringLiteral("2024-03-01"))->timeSpec(), Qt::UTC);
    EXPECT_FALSE(parseDateTimeUtc(QStringLiteral("junk")));
    EXPECT_FALSE(parseDateTimeUtc(QStringLiteral("2024-03-01 10:20:30 extra")));  // must fit the pattern
    EXPECT_FALSE(parseDateTimeUtc(std::nullopt));

    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // Zone rules differ from getDateTime: here a 'T' without an offset is local, so
    // "2024-03-01T10:20" is 10:20 on the machine's clock. A negative offset is added: 10:20:30.5
    // at -03:30 is 13:50:30.500 UTC. Month 13 gives none and does not run into the next year.
    const Case cases[] = {
        {"2024-03-01T10:20:30Z", utc(2024, 3, 1, 10, 20, 30)},
        {"2024-03-01 10:20:30", local(2024, 3, 1, 10, 20, 30)},
        {"2024-03-01", local(2024, 3, 1)},
        {"20240301T102030+0500", utc(2024, 3, 1, 5, 20, 30)},
        {"2024-03-01T10:20:30.5-03:30", utc(2024, 3, 1, 13, 50, 30, 500)},
        {"2024-03-01T10:20", local(2024, 3, 1, 10, 20)},
        {"bad", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parseDateTime(QString::fromLatin1(c.text));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(*got, *c.expected) << c.text;
        EXPECT_EQ(got->timeSpec(), c.expected->timeSpec()) << c.text;
    }
    EXPECT_TRUE(log.all().isEmpty());  // these readers never log
}

TEST(FormattedDateTimeTest, TextsAreReadThenPrinted) {
    // Empty and absent texts are "nothing to show" and give an empty string; a text that is there
    // but unreadable throws, as checked further down.
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QString(), QStringLiteral("dd.MM.yyyy")), QString());
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(std::nullopt, QStringLiteral("dd.MM.yyyy")), QString());
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-03-01"), QStringLiteral("dd.MM.yyyy")),
              QStringLiteral("01.03.2024"));
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-03-01 10:20:30"), QStringLiteral("HH:mm")),
              QStringLiteral("10:20"));
    // The second argument is the pattern to print with, the optional third the pattern to read
    // with.
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("01/03/2024 10:20"), QStringLiteral("dd.MM.yyyy HH:mm"),
                                                     QStringLiteral("dd/MM/yyyy HH:mm")),
              QStringLiteral("01.03.2024 10:20"));
    // A server time is shown on the machine's clock while no company zone is known, then on the
    // shop's; a wall-clock text stays as it reads.
    EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-03-01T10:20:30Z"), QStringLiteral("yyyy-MM-dd HH:mm")),
              utc(2024, 3, 1, 10, 20, 30).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    {
        // The zone holds only to the end of this block. 01:20:30 UTC less 3 h 30 min is 21:50:30
        // on the day before, which is 29 February because 2024 is a leap year.
        const test::ScopedShopZone zone(QStringLiteral("-03:30"));
        EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-03-01T01:20:30Z"), QStringLiteral("yyyy-MM-dd HH:mm")),
                  QStringLiteral("2024-02-29 21:50"));
        EXPECT_EQ(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-03-01 10:20:30"), QStringLiteral("HH:mm")), QStringLiteral("10:20"));
    }
    EXPECT_THROW(StringDateFormat::getFormattedDateTime(QStringLiteral("garbage"), QStringLiteral("HH:mm")), DateParseError);
    // Stricter than getDateTime, which reads the same text and ignores what follows the seconds.
    EXPECT_THROW(StringDateFormat::getFormattedDateTime(QStringLiteral("2024-03-01 10:20:30 extra"), QStringLiteral("HH:mm")),
                 DateParseError);

    EXPECT_EQ(formatDDMMYYYY(QStringLiteral("2024-12-31")), QStringLiteral("31.12.2024"));
    EXPECT_EQ(formatDDMMYYYY(QStringLiteral("2024-03-01T10:20:30Z")), QStringLiteral("01.03.2024"));
    EXPECT_THROW(formatDDMMYYYY(QStringLiteral("bad")), DateParseError);
    // Absent text throws here, unlike in StringDateFormat::getFormattedDateTime, so callers must
    // deal with a missing date first.
    EXPECT_THROW(formatDDMMYYYY(std::nullopt), DateParseError);

    // This one takes a date and not a text. None stays none, and a UTC value prints its own clock
    // fields, 10:20, without a move to local time.
    EXPECT_EQ(DateFormatting::getFormattedDateTime(std::nullopt, QStringLiteral("HH:mm")), std::nullopt);
    EXPECT_EQ(DateFormatting::getFormattedDateTime(utc(2024, 3, 1, 10, 20), QStringLiteral("HH:mm")), QStringLiteral("10:20"));
    EXPECT_EQ(getFormettedDate(local(2024, 3, 5, 23, 59)), QStringLiteral("05.03.2024"));
}

// One event reads the same wherever it is shown: a stored shop-clock text as it is, a server time
// in UTC or with any offset moved to the shop's zone (+05:00 here, the machine's zone elsewhere);
// and what the lists keep of a downloaded order is the text an order made here keeps.
TEST(ShopTimeTextTest, ServerTimesInUtcAndOffsetsReadOnTheShopsClock) {
    // Held for the whole test, since both functions under test depend on the shop's zone.
    const test::ScopedShopZone zone(QStringLiteral("+05:00"));
    const QString pattern = QStringLiteral("dd.MM.yyyy | HH:mm:ss");
    // Each row gives the stored text, what the screen shows and what is kept. For example,
    // 21:35:49-03:00 on the 27th is 00:35:49 UTC on the 28th, and five hours more make 05:35:49.
    // Milliseconds appear in neither result.
    struct Case {
        const char* stored;
        const char* shown;
        const char* kept;  // what a downloaded order keeps
    } cases[] = {
        {"2026-12-28 05:35:49", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},   // made here: the shop's clock
        {"2026-12-28T00:35:49Z", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},  // UTC
        {"2026-12-28T00:35:49.229Z", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},
        {"2026-12-28T00:35:49", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},  // ISO without a zone is UTC
        {"2026-12-28T05:35:49+05:00", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},
        {"2026-12-27T21:35:49-03:00", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},
        {"2026-12-28T00:35:49.000 +00:00", "28.12.2026 | 05:35:49", "2026-12-28 05:35:49"},  // the store's own form
        {"2026-12-27T20:10:00Z", "28.12.2026 | 01:10:00", "2026-12-28 01:10:00"},            // past midnight in the shop
        {"", "", ""},
        {"not a time", "not a time", "not a time"},  // shown as it came, never lost
    };
    for (const auto& c : cases) {
        const QString stored = QString::fromLatin1(c.stored);
        EXPECT_EQ(shopTimeText(stored, pattern), QString::fromLatin1(c.shown)) << c.stored;
        EXPECT_EQ(shopWallClockText(stored), QString::fromLatin1(c.kept)) << c.stored;
        // Converting must not add up: the kept text is already on the shop's clock, so reading it
        // again has to show 05:35:49 and not 10:35:49.
        EXPECT_EQ(shopTimeText(shopWallClockText(stored), pattern), QString::fromLatin1(c.shown)) << c.stored << ", kept";
    }
    EXPECT_EQ(shopTimeText(std::nullopt, pattern), QString());
    // The kept form tells absent from empty: none stays none, while "" stayed "" in the table.
    EXPECT_EQ(shopWallClockText(std::nullopt), std::nullopt);
}

TEST(DateFormatTest, PatternsPrintAsTheProgramShowsThem) {
    // Single-digit parts make padding visible: HH gives 09 where h gives 9, and 45 ms must print
    // as .045.
    const QDateTime t = local(2024, 3, 5, 9, 7, 3, 45);
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Only "yy" shortens the year; "y" and "yyy" print 2024 in full. Text in single quotes is
    // printed as it stands, and a doubled quote inside it prints one quote.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-03-05 09:07:03"},
        {"yyy", "2024"},
        {"yy", "24"},
        {"y", "2024"},
        {"d.M.y", "5.3.2024"},
        {"dd MMM yyyy", "05 Mar 2024"},
        {"EEEE, MMMM d", "Tuesday, March 5"},
        {"EEE", "Tue"},
        {"h:mm a", "9:07 AM"},
        {"HH:mm:ss.SSS", "09:07:03.045"},
        {"yyyyMMdd_HHmmss", "20240305_090703"},
        {"'at' HH 'o''clock'", "at 09 o'clock"},
        {"dd.MM.yyyy", "05.03.2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateFormat(QString::fromLatin1(c.pattern)).format(t), QString::fromLatin1(c.expected)) << c.pattern;
    }
    // The 12-hour clock has no hour 0: midnight and noon both print 12, and only AM or PM tells
    // them apart.
    EXPECT_EQ(DateFormat(QStringLiteral("h a")).format(local(2024, 3, 5, 0, 0)), QStringLiteral("12 AM"));
    EXPECT_EQ(DateFormat(QStringLiteral("h a")).format(local(2024, 3, 5, 12, 0)), QStringLiteral("12 PM"));
    // T and Z stand unquoted in this pattern and are printed as themselves.
    EXPECT_EQ(DateFormat(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).format(utc(2024, 3, 5, 9, 7, 3)),
              QStringLiteral("2024-03-05T09:07:03Z"));

    EXPECT_EQ(DateFormat(QStringLiteral("h:mm a")).parse(u"9:07 pm", false), local(1970, 1, 1, 21, 7));
    EXPECT_EQ(DateFormat(QStringLiteral("h:mm a")).parse(u"12:30 AM", false), local(1970, 1, 1, 0, 30));
    EXPECT_EQ(DateFormat(QStringLiteral("EEEE, d MMMM yyyy")).parse(u"Tuesday, 5 March 2024", false), local(2024, 3, 5));
    // With no separators the digits are shared out by field width: "202403" is used up after year
    // and month, leaving nothing for dd. In the next text a letter O sits where the month's first
    // digit belongs.
    EXPECT_THROW(DateFormat(QStringLiteral("yyyyMMdd")).parse(u"202403", false), DateParseError);
    EXPECT_THROW(DateFormat(QStringLiteral("yyyyMMdd")).parse(u"2024O305", false), DateParseError);
}

TEST(DateExtensionsTest, DaysRangesAndMidnight) {
    EXPECT_TRUE(isTheSameDay(local(2024, 3, 1, 0, 1), local(2024, 3, 1, 23, 59)));
    EXPECT_FALSE(isTheSameDay(local(2024, 3, 1), local(2024, 3, 2)));
    // A missing date on either side means "not the same day", never an error.
    EXPECT_FALSE(isTheSameDay(std::nullopt, local(2024, 3, 1)));
    EXPECT_FALSE(isTheSameDay(local(2024, 3, 1), std::nullopt));
    // Calendar fields as they stand: a UTC and a local time of the same date are the same day.
    EXPECT_TRUE(isTheSameDay(utc(2024, 3, 1, 23), local(2024, 3, 1, 1)));

    // Both ends belong to the range: 12:00:00.000 is inside and one millisecond later is outside.
    const QDateTime start = local(2024, 3, 1, 10), end = local(2024, 3, 1, 12);
    struct Case {
        QDateTime t;
        bool expected;
    };
    for (const Case& c : {Case{start, true}, Case{end, true}, Case{local(2024, 3, 1, 11), true},
                          Case{local(2024, 3, 1, 12, 0, 0, 1), false}, Case{local(2024, 3, 1, 9, 59), false}}) {
        EXPECT_EQ(isBetweenDateTime(c.t, start, end), c.expected) << c.t.toString().toStdString();
    }
    EXPECT_TRUE(isBetweenDateTime(start.toUTC(), start, end));  // the same moment in another zone

    EXPECT_EQ(onlyDate(local(2024, 3, 5, 15, 30, 10)), local(2024, 3, 5));
    // The result must still be local: a midnight in UTC would be another moment on machines away
    // from UTC.
    EXPECT_EQ(onlyDate(local(2024, 3, 5, 15, 30, 10)).timeSpec(), Qt::LocalTime);
}

// Runs a block with the process's local zone switched (the machine running the tests is on UTC).
class LocalZone {
public:
    // The old value is read before TZ is overwritten. qgetenv returns an empty array both for an
    // unset and for an empty variable, so had_ records which it was.
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; otherwise local conversions could go on using the
        // zone it had cached.
        tzset();
    }
    // Puts TZ back, or removes it if it was not set, so that later tests see the machine's own
    // zone. TZ belongs to the whole process, so objects of this class must be nested and not used
    // from several threads at once.
    ~LocalZone() {
        if (had_) qputenv("TZ", saved_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray saved_;
};

TEST(DateExtensionsTest, SkippedLocalHoursReadAsTheClockAfterTheJump) {
    // A shop-local text written on the company's clock can name an hour the machine's zone skips.
    struct Case {
        const char* zone;
        const char* text;
        const char* expected;
    };
    // In New York the clock goes from 02:00 straight to 03:00 that night, so 02:30 names no
    // moment. It is expected to move on by the skipped hour, to 03:30. Berlin does the same three
    // weeks later.
    const Case cases[] = {
        {"America/New_York", "2024-03-10 02:30:00", "2024-03-10T03:30:00"},
        {"Europe/Berlin", "2024-03-31 02:30:00", "2024-03-31T03:30:00"},
        {"America/New_York", "2024-03-10 01:30:00", "2024-03-10T01:30:00"},  // before the jump: as written
    };
    for (const auto& c : cases) {
        // Built inside the loop, so each row's zone is undone before the next one is set.
        const LocalZone zone(c.zone);
        const QString text = QString::fromLatin1(c.text);
        // The same text goes through both readers, which must agree on skipped hours.
        for (const auto& got : {getDateTime(text), parseDateTime(text)}) {
            ASSERT_TRUE(got && got->isValid()) << c.zone << " " << c.text;
            EXPECT_EQ(got->timeSpec(), Qt::LocalTime) << c.text;
            // For a local time ISODate prints no offset, so this compares the clock fields alone.
            EXPECT_EQ(got->toString(Qt::ISODate), QString::fromLatin1(c.expected)) << c.zone << " " << c.text;
        }
    }
    {
        // Clocks here jump from 00:00 to 01:00: the day starts at 01:00.
        const LocalZone zone("America/Havana");
        // Noon lies outside the jump, so the input itself is valid and only the midnight derived
        // from it falls into the gap.
        const QDateTime midnight = onlyDate(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::LocalTime));
        ASSERT_TRUE(midnight.isValid());
        EXPECT_EQ(midnight.toString(Qt::ISODate), QStringLiteral("2024-03-10T01:00:00"));
    }
    // Names are looked up by number: an invalid time prints nothing rather than reading past them.
    EXPECT_EQ(DateFormat(QStringLiteral("EEE, d MMM yyyy")).format(QDateTime()), QString());
}

TEST(GeneralExtensionsTest, NumbersPermissionsListsAndOpeningHours) {
    // A double without a fraction becomes an integer Num, so 7.0 and 7 are the same number; 5.5
    // stays a double.
    EXPECT_TRUE(toNumber(7.0).isInt());
    EXPECT_EQ(toNumber(7.0), Num(7));
    EXPECT_TRUE(toNumber(7).isInt());
    EXPECT_FALSE(toNumber(5.5).isInt());
    EXPECT_EQ(toNumber(5.5).toDouble(), 5.5);

    QHash<QString, PermissionEntity> permissions;
    permissions.insert(QStringLiteral("sell"), PermissionEntity{.isActive = true});
    permissions.insert(QStringLiteral("refund"), PermissionEntity{.isActive = false});
    // An entity whose flag was never set counts as not active, just like a key that is missing
    // from the table.
    permissions.insert(QStringLiteral("debts"), PermissionEntity{});
    EXPECT_TRUE(isActive(permissions, QStringLiteral("sell")));
    EXPECT_FALSE(isActive(permissions, QStringLiteral("refund")));
    EXPECT_FALSE(isActive(permissions, QStringLiteral("debts")));
    EXPECT_FALSE(isActive(permissions, QStringLiteral("missing")));
    // The lookup works on std::map as well as on QHash.
    std::map<QString, PermissionEntity> ordered{{QStringLiteral("sell"), PermissionEntity{.isActive = true}}};
    EXPECT_TRUE(isActive(ordered, QStringLiteral("sell")));

    // No list and a list without elements both count as empty.
    EXPECT_FALSE(notEmpty(std::optional<QList<int>>()));
    EXPECT_FALSE(notEmpty(std::optional<QList<int>>(QList<int>{})));
    EXPECT_TRUE(notEmpty(std::optional<QList<int>>(QList<int>{1})));

    // getTodayWorkingHours is a template over the shop type, so local structs with the right
    // member names are enough. The members are optional here and plain in PlainHours below.
    struct Hours {
        std::optional<int> weekDay;
        std::optional<QString> startTime;
        std::optional<QString> endTime;
        std::optional<bool> isActive;
    };
    struct Shop {
        std::optional<QList<Hours>> workingHours;
    };
    const Shop noHours;
    // Day 3 has two lines, the inactive one first, so the result shows which of them is taken.
    const Shop shop{QList<Hours>{{1, QStringLiteral("08:00"), QStringLiteral("17:00"), true},
                                 {3, QStringLiteral("10:00"), QStringLiteral("20:00"), false},
                                 {3, QStringLiteral("11:00"), QStringLiteral("21:00"), true}}};
    // The type is spelled out because nullptr gives the compiler nothing to deduce it from. No
    // shop, no hours and no line for the day all end in the same default, "09:00 - 18:00".
    EXPECT_EQ(getTodayWorkingHours<Shop>(nullptr, 3), QStringLiteral("09:00 - 18:00"));
    EXPECT_EQ(getTodayWorkingHours(&noHours, 3), QStringLiteral("09:00 - 18:00"));
    EXPECT_EQ(getTodayWorkingHours(&shop, 3), QStringLiteral("10:00 - 20:00"));  // first line, active or not
    EXPECT_EQ(getTodayWorkingHours(&shop, 1), QStringLiteral("08:00 - 17:00"));
    EXPECT_EQ(getTodayWorkingHours(&shop, 7), QStringLiteral("09:00 - 18:00"));
    // A shop whose fields are plain values reads the same way.
    struct PlainHours {
        int weekDay;
        QString startTime, endTime;
    };
    // PlainHours has no isActive member, so the template must compile without one.
    struct PlainShop {
        QList<PlainHours> workingHours;
    };
    const PlainShop plainShop{{{5, QStringLiteral("07:30"), QStringLiteral("23:00")}}};
    EXPECT_EQ(getTodayWorkingHours(&plainShop, 5), QStringLiteral("07:30 - 23:00"));
    EXPECT_EQ(getTodayWorkingHours(&plainShop, 4), QStringLiteral("09:00 - 18:00"));
}

}  // namespace
}  // namespace tovix
