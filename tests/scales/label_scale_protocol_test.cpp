// The label-scale client: the text field, the packets, the reply rules, and whole exchanges
// with the fake label scale on a real 127.0.0.1 UDP socket, its waits read from a recording
// clock.

#include "shtrih_api/src/client/shtrih_client.h"
#include "shtrih_api/src/protocol/shtrih_errors.h"
#include "shtrih_api/src/protocol/shtrih_response_validator.h"
#include "shtrih_api/src/transport/udp_transport.h"

#include "coro_test.h"
#include "fake_label_scale.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovix::shtrih {
namespace {

using namespace std::chrono_literals;
using test::FakeLabelScale;
using test::runTask;

// Builds an expected text field. The values are ints so that bytes above 0x7F can be written
// without a cast at each use.
QByteArray field(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes) out.append(char(b));
    // Fills up to the field length with zeros: "Tea" is 3 bytes followed by 25 zeros, and an empty
    // list gives 28 zeros.
    out.append(ShtrihTextEncoder::kFieldLength - out.size(), '\0');
    return out;
}

TEST(ShtrihTextEncoder, FoldsUzbekLettersAndSignsEncodesWindows1251AndCutsAt28Bytes) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // The euro sign has a byte in Windows-1251 and is still expected as "?", so a plain conversion
    // to that code page would not pass here. Blanks and tabs are trimmed at both ends, while those
    // inside a name stay.
    const QList<Case> cases{
        {QStringLiteral("Tea"), field({'T', 'e', 'a'})},
        {QStringLiteral("  Tea \t"), field({'T', 'e', 'a'})},
        {QStringLiteral("Чай"), field({0xD7, 0xE0, 0xE9})},
        {QStringLiteral("Ёж ёж"), field({0xA8, 0xE6, ' ', 0xB8, 0xE6})},
        // қ ў ғ ҳ ң and their capitals reach the scale as к у г х н.
        {QStringLiteral("қўғҳң ҚЎҒҲҢ"), field({0xEA, 0xF3, 0xE3, 0xF5, 0xED, ' ', 0xCA, 0xD3, 0xC3, 0xD5, 0xCD})},
        // The number sign is not on the scale's code page: "N", as the scale shows it.
        {QStringLiteral("Чай Fairy весовой №8"), field({0xD7, 0xE0, 0xE9, ' ', 'F', 'a', 'i', 'r', 'y', ' ', 0xE2, 0xE5, 0xF1, 0xEE, 0xE2, 0xEE, 0xE9, ' ', 'N', '8'})},
        // The turned comma of Latin Uzbek and an emoji outside the basic plane are one "?" each.
        {QStringLiteral("O\u02BBzbek"), field({'O', '?', 'z', 'b', 'e', 'k'})},
        {QStringLiteral("\U0001F34E Olma"), field({'?', ' ', 'O', 'l', 'm', 'a'})},
        {QStringLiteral("Ω€"), field({'?', '?'})},
        {QString(), field({})},
    };
    const ShtrihTextEncoder encoder;
    // Compared as hex so that a failure prints readable bytes.
    for (const auto& c : cases) EXPECT_EQ(encoder.encodeFixed(c.text).toHex(), c.bytes.toHex()) << c.text.toStdString();

    // The cut is counted in encoded bytes, one for each letter here: 7 + 1 + 10 + 1 + 7 + 1 = 27
    // bytes end with the blank before the last word. Its first letter takes the 28th byte, so a
    // full field has no closing zero.
    const QByteArray longName = encoder.encodeFixed(QStringLiteral("Колбаса докторская высшего сорта"));
    ASSERT_EQ(longName.size(), 28);
    EXPECT_EQ(longName.right(1).toHex(), QByteArray("f1"));  // the 28th letter, the "с" of "сорта"
}

TEST(ShtrihPacketBuilder, BuildsTheClearAndWritePacketsByteForByte) {
    const ShtrihPacketBuilder builder;
    // The second byte is the length of what follows it: 05 for the command 18 and the four
    // password characters 35 39 31 38, which are "5918" in ASCII.
    EXPECT_EQ(builder.clearDatabase(QStringLiteral("5918")).toHex(), QByteArray("02051835393138"));
    // A password takes exactly four bytes. A short one is filled on the right with the character
    // "0", not with zero bytes, and a long one is cut.
    EXPECT_EQ(ShtrihPacketBuilder::fixedPassword(QStringLiteral("12")), QByteArray("1200"));
    EXPECT_EQ(ShtrihPacketBuilder::fixedPassword(QStringLiteral("123456")), QByteArray("1234"));
    EXPECT_EQ(ShtrihPacketBuilder::fixedPassword(QString()), QByteArray("0000"));
    // A character outside ASCII is refused, not replaced, since a changed password would go out as
    // a different one.
    EXPECT_THROW(builder.clearDatabase(QStringLiteral("59ё8")), std::invalid_argument);

    // The bytes of each number differ, so a wrong byte order shows. The low byte goes first:
    // 0x1234 becomes 34 12, and 70000, which is 0x11170, becomes 70 11 01 00.
    const QByteArray p = builder.writePlu(QStringLiteral("5918"), ShtrihProduct{0x1234, 0x0A0B0C0D, QStringLiteral("Чай"), 70000});
    // The parts add up to the size: 3 + 4 + 2 + 4 + 28 + 28 + 4 + 13 = 86. The length byte 0x54 is
    // 84, the packet without its first two bytes.
    ASSERT_EQ(p.size(), 86);
    EXPECT_EQ(p.left(3).toHex(), QByteArray("025450"));
    EXPECT_EQ(p.mid(3, 4), QByteArray("5918"));
    EXPECT_EQ(p.mid(7, 2).toHex(), QByteArray("3412"));
    EXPECT_EQ(p.mid(9, 4).toHex(), QByteArray("0d0c0b0a"));
    EXPECT_EQ(p.mid(13, 28), ShtrihTextEncoder().encodeFixed(QStringLiteral("Чай")));
    // The name goes into the first text field only; the second is sent as zeros.
    EXPECT_EQ(p.mid(41, 28), QByteArray(28, '\0'));
    EXPECT_EQ(p.mid(69, 4).toHex(), QByteArray("70110100"));
    EXPECT_EQ(p.mid(73), QByteArray(13, '\0'));
}

TEST(ShtrihPacketBuilder, RefusesNumbersTheWireFieldsCannotHoldInsteadOfCuttingThem) {
    const ShtrihPacketBuilder builder;
    const QString pin = QStringLiteral("5918");
    // The largest values that fit: two unsigned bytes for the PLU, four each for the code and the
    // price. A code and a price of 0 are accepted too.
    EXPECT_NO_THROW(builder.writePlu(pin, {65535, 4294967295LL, QString(), 4294967295LL}));
    EXPECT_NO_THROW(builder.writePlu(pin, {1, 0, QString(), 0}));
    // Cut to their fields, a PLU of 65536 and a code or price of 4294967296 would all turn into 0,
    // and a price of -13 into 4294967283. The scale would then store a wrong row without
    // complaint.
    for (const ShtrihProduct& bad : {ShtrihProduct{65536, 1, QString(), 1}, ShtrihProduct{-1, 1, QString(), 1},
                                     ShtrihProduct{1, 4294967296LL, QString(), 1}, ShtrihProduct{1, 1, QString(), 4294967296LL},
                                     ShtrihProduct{1, 1, QString(), -13}}) {
        EXPECT_THROW(builder.writePlu(pin, bad), std::out_of_range) << toText(bad).toStdString();
    }
}

TEST(ShtrihResponseValidator, AcceptsConfirmationsAndNamesEveryOtherReply) {
    struct Case {
        QByteArray reply;
        QString error;  // empty: accepted
        // Stays at -1 where the reply carries no error code from the device.
        int statusCode = -1;
    };
    // A full reply has the command in its third byte and the error code in its fourth; bytes after
    // that are ignored, as in 02031300ffff. The command must be one the validator knows: 45 is
    // refused even with error code 0. A reply starting with 0b means busy, whatever its length.
    // The code is printed in decimal, so 7b reads as 123.
    const QList<Case> cases{
        {QByteArray::fromHex("02025000"), {}},
        {QByteArray::fromHex("02021800"), {}},
        {QByteArray::fromHex("02031300ffff"), {}},
        {QByteArray::fromHex("06"), {}},
        {QByteArray::fromHex("05"), {}},
        {QByteArray::fromHex("15"), QStringLiteral("unexpected response cmd=0x15 (raw=15)")},
        {QByteArray::fromHex("0b"), QStringLiteral("parse response warning: device is busy (raw=0b)")},
        {QByteArray::fromHex("0b0000"), QStringLiteral("parse response warning: device is busy (raw=0b0000)")},
        {QByteArray(), QStringLiteral("parse response warning: empty response (raw=)")},
        {QByteArray::fromHex("0202"), QStringLiteral("parse response warning: response too short (raw=0202)")},
        {QByteArray::fromHex("020250"), QStringLiteral("parse response warning: response has no error code (raw=020250)")},
        {QByteArray::fromHex("02035007"), QStringLiteral("device returned error code 7 (raw=02035007)"), 7},
        {QByteArray::fromHex("0203507b"), QStringLiteral("device returned error code 123 (raw=0203507b)"), 123},
        {QByteArray::fromHex("02024500"), QStringLiteral("unexpected response cmd=0x45 (raw=02024500)")},
        {QByteArray::fromHex("0a0b"), QStringLiteral("parse response warning: unexpected first byte: 0xa (raw=0a0b)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toHex().toStdString());
        if (c.error.isEmpty()) {
            EXPECT_NO_THROW(ShtrihResponseValidator::validate(c.reply));
            continue;
        }
        // The type of the error is checked through the code: an error with a status code must
        // match the row's number, and a plain one is right only where the row has -1.
        try {
            ShtrihResponseValidator::validate(c.reply);
            ADD_FAILURE() << "accepted";
        } catch (const StateErrorWithStatusCode& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.error);
            EXPECT_EQ(e.statusCode(), c.statusCode);
        } catch (const ShtrihStateError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.error);
            EXPECT_EQ(c.statusCode, -1);
        }
    }
}

TEST(ShtrihClient, BusyWaitsFollowTheFibonacciSteps) {
    // The argument counts from 0. The steps follow 1, 1, 2, 3, 5, 8 and would go on with 13, but
    // 10 seconds is the upper limit.
    const QList<std::chrono::milliseconds> expected{1s, 1s, 2s, 3s, 5s, 8s, 10s, 10s};
    for (int n = 0; n < expected.size(); ++n) EXPECT_EQ(ShtrihClient::busyRetryDelay(n), expected[n]) << n;
}

// The client's waits, recorded instead of slept.
struct RecordedWaits {
    // Shared, because each sleep function handed to a client keeps the log as well and may outlive
    // this object.
    std::shared_ptr<QList<std::chrono::milliseconds>> waits = std::make_shared<QList<std::chrono::milliseconds>>();
    ShtrihSleep sleep() const {
        auto log = waits;
        return [log](std::chrono::milliseconds d) { return record(log, d); };
    }
    // A static function with parameters by value, so the coroutine frame owns the log pointer. A
    // coroutine lambda would read its captures from the lambda object, which can be gone when the
    // body runs.
    static QCoro::Task<void> record(std::shared_ptr<QList<std::chrono::milliseconds>> log, std::chrono::milliseconds d) {
        log->push_back(d);
        co_return;
    }
};

struct LabelScaleClientFixture : ::testing::Test {
    FakeLabelScale scale;
    RecordedWaits recorded;
    std::unique_ptr<ShtrihClient> client;
    void SetUp() override {
        // The scale must start before the client is built, because clientFor copies its port into
        // the configuration.
        ASSERT_TRUE(scale.start());
        client = clientFor(QStringLiteral("127.0.0.1"), 150ms);
    }
    // The port is that of the fake scale whatever the host, and all clients of one test write to
    // the same list of waits.
    std::unique_ptr<ShtrihClient> clientFor(const QString& host, std::chrono::milliseconds timeout) {
        ShtrihConfig config;
        config.host = host;
        config.password = QStringLiteral("5918");
        config.port = scale.port();
        config.timeout = timeout;
        return ShtrihClient::fromConfig(config, recorded.sleep());
    }
    // Returns the message of an error of type E. An error of another type passes through and fails
    // the test, and a task that succeeds gives a text that matches no expected message.
    template <class E>
    QString failureOf(QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const E& e) {
            return QString::fromStdString(e.what());
        }
        return QStringLiteral("no failure");
    }
};

TEST_F(LabelScaleClientFixture, ClearsTheTableAndWritesRowsEachFollowedByThePause) {
    // A row from an earlier upload, there to show that the clear removes it.
    scale.rows.insert(99, {1, QStringLiteral("old"), 1});
    runTask(client->clearDatabase());
    EXPECT_TRUE(scale.rows.isEmpty());
    const auto failures = runTask(client->uploadPluProducts({{1, 1001, QStringLiteral("Колбаса"), 52000}, {2, 1002, QStringLiteral("Сыр қўй"), 91000}}));
    EXPECT_TRUE(failures.isEmpty());
    ASSERT_EQ(scale.rows.size(), 2);
    EXPECT_EQ(scale.rows[1].name, QStringLiteral("Колбаса"));
    EXPECT_EQ(scale.rows[1].code, 1001);
    EXPECT_EQ(scale.rows[2].name, QStringLiteral("Сыр куй"));
    EXPECT_EQ(scale.rows[2].price, 91000);
    // One pause for the clear and one for each of the two rows. No other wait is recorded, so
    // nothing was repeated.
    EXPECT_EQ(*recorded.waits, (QList<std::chrono::milliseconds>{10ms, 10ms, 10ms}));
}

TEST_F(LabelScaleClientFixture, RepeatsOnlyOnError123AtMostSixSends) {
    // Three replies with error 123 and then a confirmation: four sends with waits of 1, 1 and 2
    // seconds between them, then the 10 ms pause once for the whole command. The table is cleared
    // a single time.
    scale.retryCodeReplies = 3;
    runTask(client->clearDatabase());
    EXPECT_EQ(scale.requests.size(), 4);
    EXPECT_EQ(scale.clears, 1);
    EXPECT_EQ(*recorded.waits, (QList<std::chrono::milliseconds>{1s, 1s, 2s, 10ms}));

    recorded.waits->clear();
    scale.requests.clear();
    // More than the client will use up, so only its own limit can end the repeats: six sends have
    // five waits between them, followed by the pause.
    scale.retryCodeReplies = 50;
    try {
        runTask(client->clearDatabase());
        ADD_FAILURE() << "no failure";
    } catch (const StateErrorWithStatusCode& e) {
        EXPECT_EQ(e.statusCode(), 123);
    }
    EXPECT_EQ(scale.requests.size(), 6);
    EXPECT_EQ(*recorded.waits, (QList<std::chrono::milliseconds>{1s, 1s, 2s, 3s, 5s, 10ms}));
}

TEST_F(LabelScaleClientFixture, BusyDeviceErrorsAndSilenceAreNotRepeated) {
    // A single busy reply: if the client tried again, the second send would succeed and there
    // would be no failure to report.
    scale.busyReplies = 1;
    EXPECT_EQ(failureOf<ShtrihStateError>(client->clearDatabase()), QStringLiteral("parse response warning: device is busy (raw=0b)"));
    EXPECT_EQ(scale.requests.size(), 1);

    scale.failingPlus.insert(7, 7);
    EXPECT_EQ(failureOf<StateErrorWithStatusCode>(client->uploadPlu({7, 1, QStringLiteral("x"), 1})),
              QStringLiteral("device returned error code 7 (raw=02025007)"));
    // The request counts are running totals, so each of the three parts may add exactly one.
    EXPECT_EQ(scale.requests.size(), 2);

    scale.silent = true;
    EXPECT_EQ(failureOf<ShtrihTimeoutError>(client->clearDatabase()), QStringLiteral("timeout waiting for Shtrih response"));
    EXPECT_EQ(scale.requests.size(), 3);
    EXPECT_EQ(recorded.waits->size(), 3);  // the pause follows every failure too
}

TEST_F(LabelScaleClientFixture, AListGoesOnPastAFailedRowAndReportsItsPosition) {
    // Requests are counted from 0, so 3 is the fourth row. It reaches the scale but gets no
    // answer, and the client must go on with the fifth.
    scale.ignoredRequests.insert(3);  // the fourth product times out
    QList<ShtrihProduct> products;
    for (int i = 1; i <= 10; ++i) products.push_back({i, 100 + i, QStringLiteral("P%1").arg(i), i * 10});
    products[6].plu = 70000;  // the seventh does not fit its field: never sent
    const auto failures = runTask(client->uploadPluProducts(products));
    ASSERT_EQ(failures.size(), 2);
    // The index is the position in the given list, counted from 0; the PLU of that row is 4.
    EXPECT_EQ(failures[0].index, 3);
    EXPECT_EQ(failures[0].plu, 4);
    EXPECT_EQ(failures[0].scaleCode, 104);
    EXPECT_EQ(failures[0].error, QStringLiteral("timeout waiting for Shtrih response"));
    EXPECT_EQ(failures[1].index, 6);
    EXPECT_TRUE(failures[1].error.contains(QStringLiteral("70000")));
    EXPECT_EQ(scale.rows.keys(), (QList<int>{1, 2, 3, 5, 6, 8, 9, 10}));
    // Ten products less the one that did not fit its field. The timed-out row still counts, as it
    // was sent, and it was sent only once.
    EXPECT_EQ(scale.requests.size(), 9);
    // Compared as a whole string, so the names of the keys and their order are fixed along with
    // the values.
    EXPECT_EQ(toJson(failures[0]).dump(), R"({"Index":3,"PLU":4,"Name":"P4","Price":40,"ScaleCode":104,"Err":"timeout waiting for Shtrih response"})");
}

TEST_F(LabelScaleClientFixture, TakesTheReplyFromAnyPortOfTheScaleAndReadsLeadingZerosAsDecimal) {
    // The reply comes from a port other than the one the request went to, so a client that
    // compared the sender's port would run into its timeout.
    scale.answerFromOtherPort = true;
    // The temporary client lives until the end of the full statement, so it is still there while
    // runTask waits for the reply.
    runTask(clientFor(QStringLiteral("127.000.000.001"), 300ms)->clearDatabase());
    EXPECT_EQ(scale.clears, 1);
}

TEST_F(LabelScaleClientFixture, AnAddressThatIsNoIpv4AddressSendsNothing) {
    // Some parsers, such as inet_aton, take "192.168" as a short form of a full address. Here four
    // decimal parts are required, and the message repeats the text as given, even when it is
    // empty.
    for (const char* host : {"192.168", "192.168.1.256", "a.b.c.d", "1.2.3.4.5", ""}) {
        EXPECT_EQ(failureOf<std::invalid_argument>(clientFor(QString::fromLatin1(host), 300ms)->clearDatabase()),
                  QStringLiteral("invalid ip: ") + QString::fromLatin1(host));
    }
    EXPECT_TRUE(scale.requests.isEmpty());
}

}  // namespace
}  // namespace tovix::shtrih
