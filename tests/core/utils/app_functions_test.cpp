/*
 * Covers time zone arithmetic, the company wall clock and JSON decoding that reports failure only
 * through the log. The time functions are called directly, mostly from tables of texts and
 * expected minutes. JSON decoding returns a task, so it is run to completion with test::runTask
 * while a log capture counts the error lines it causes.
 */
#include "core/utils/functions/app_functions.h"
#include "core/utils/functions/isolates.h"

#include "coro_test.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovix {
namespace {

TEST(TimezoneTest, ZoneTextIsReadByPosition) {
    struct Case {
        const char* zone;
        int minutes;
    };
    // Hours times 60 plus minutes, with the sign applied to the sum: "-03:30" is -(3 * 60 + 30) =
    // -210. The sign comes from the text, since the hour in "-00:30" is 0 and could not carry it.
    // A text without a sign, or with a one-digit hour, gives 0, while a one-digit minute is read:
    // "+05:3" is 303.
    const Case cases[] = {
        // clang-format off
        {"+05:00", 300}, {"-03:30", -210}, {"+5", 0}, {"05:00", 0}, {"", 0}, {"+05:45", 345},
        {"+00:00", 0},   {"-00:30", -30},  {"+ab:cd", 0}, {"+12:00", 720}, {"+05:3", 303},
        {"+05:2147483647", std::numeric_limits<int>::max()},  // saturates instead of wrapping west
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppFunctions::calculateTimezoneOffsetInMinutes(QString::fromLatin1(c.zone)), c.minutes) << c.zone;
    }
}

TEST(TimezoneTest, DifferenceAcceptsZoneAndDurationTexts) {
    struct Case {
        const char* first;
        const char* second;
        int minutes;
    };
    // The result is the first offset minus the second, so 300 - (-210) = 510 in the third row.
    // Unlike the strict reader above, unsigned and one-digit hours count here: "2" is two hours,
    // giving 0 - 120. Unreadable parts count as 0.
    const Case cases[] = {
        {"+05:00", "5:00:00.000000", 0},
        {"+05:00", "3:00:00.000000", 120},
        {"+05:00", "-3:30:00.000000", 510},
        {"-03:30", "+05:00", -510},
        {"", "", 0},
        {"+05:00", "", 300},
        {"-0:30:00.000000", "", -30},  // the sign belongs to the whole duration
        {"x:y", "2", -120},
        {"-2147483648:00", "2147483647:00", std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppFunctions::calculateTimezoneDifference(QString::fromLatin1(c.first), QString::fromLatin1(c.second)),
                  c.minutes)
            << c.first << " vs " << c.second;
    }
}

TEST(TimezoneTest, CompanyWallClockReadsTheCompanyTime) {
    const QDateTime tenUtc(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    const QDateTime wall = AppFunctions::getCompanyWallClock(tenUtc, QStringLiteral("+05:00"));
    // The value is labelled UTC although its digits show company time: 10:00 plus 300 minutes
    // reads 15:00. Converting it to another zone again would shift it twice.
    EXPECT_EQ(wall.timeSpec(), Qt::UTC);
    EXPECT_EQ(wall.time(), QTime(15, 0));
    EXPECT_EQ(AppFunctions::getCompanyWallClock(tenUtc, QStringLiteral("-03:30")).time(), QTime(6, 30));
    // Across midnight the date moves too.
    EXPECT_EQ(AppFunctions::getCompanyWallClock(QDateTime(QDate(2024, 3, 1), QTime(22, 0), Qt::UTC), QStringLiteral("+05:00")),
              QDateTime(QDate(2024, 3, 2), QTime(3, 0), Qt::UTC));
    // A local input is converted to UTC first.
    const QDateTime localInput = tenUtc.toLocalTime();
    EXPECT_EQ(AppFunctions::getCompanyWallClock(localInput, QStringLiteral("+05:00")), wall);
    // No zone: the input unchanged, in its own zone.
    const QDateTime same = AppFunctions::getCompanyWallClock(localInput, QString());
    EXPECT_EQ(same, localInput);
    // QDateTime equality compares moments, so the equality above would also hold for a value
    // converted to UTC. The kind of time needs its own check.
    EXPECT_EQ(same.timeSpec(), localInput.timeSpec());
}

TEST(GetJsonTest, DecodesObjectsAndTurnsEveryFailureIntoAnEmptyMap) {
    // The capture has to exist before the first call so that no line is missed.
    test::LogCapture log;
    const auto decoded = test::runTask(Isolates::getJson(QStringLiteral(R"({"b": 1, "a": [true, "x"], "c": {"d": 1.5}})")));
    ASSERT_TRUE(decoded.is_object());
    EXPECT_EQ(decoded.dump(), R"({"b":1,"a":[true,"x"],"c":{"d":1.5}})");  // key order kept

    // A missing text is an ordinary case and is not logged, unlike text that cannot be used.
    EXPECT_EQ(test::runTask(Isolates::getJson(std::nullopt)), nlohmann::ordered_json::object());
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("Error")), 0);

    // Valid JSON that is not an object, such as a list or 42, counts as a failure too, since
    // callers expect a map.
    for (const char* bad : {"[1, 2]", "not json", "42", "{\"secret\": \"tok", ""}) {
        EXPECT_EQ(test::runTask(Isolates::getJson(QString::fromLatin1(bad))), nlohmann::ordered_json::object()) << bad;
    }
    // One line for each of the five bad texts; the successful decode and the missing text add
    // none.
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("Error")), 5);
    // JSON parser messages tend to quote the input near the error. The cut-off "tok" stands for
    // private data that must not reach the log that way.
    for (const auto& line : log.all()) EXPECT_FALSE(line.contains(QStringLiteral("tok"))) << line.toStdString();
}

}  // namespace
}  // namespace tovix
