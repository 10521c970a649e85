// The frames of the three serial protocols, byte by byte: checksums with each coverage, the
// sign, pounds, the signed grams, overload, damaged and split frames.

#include "fake_scale_device.h"
#include "scale_sdk/mertech_weight_sdk/mertech_protocols.h"
#include "scale_sdk/serial/serial_port.h"
#include "scale_sdk/weight_sdk/weight_frame.h"

#include <gtest/gtest.h>

#include <QDebug>

namespace tovix::scale_sdk {
namespace {

// fromHex skips characters that are not hex digits, so the spaces inside some literals do not
// change the bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// A POS2-M reply with the given status and error bytes, LRC filled in.
QByteArray pos2m(const char* body) {
    // The LRC is computed before it is appended and leaves out byte 0, the STX. For 02 08 3a 00 01
    // 00 d2 04 00 00 the XOR of 08 through the last 00 is e5.
    QByteArray reply = hex(body);
    reply.append(char(xorBytes(reply, 1, reply.size() - 1)));
    return reply;
}

// In a full ten-byte answer, byte 3 holds the sign and bytes 4 to 9 the number: 2d, then 20 31 2e
// 32 35 30, is "-" and " 1.250", giving -1.25. A 30 in byte 3 followed by blanks is still "no
// weight data", so that byte is not read as a digit.
TEST(ScaleFrames, GenericAnswers) {
    struct Case {
        const char* bytes;
        // An empty value marks a row that must fail with the given error text.
        std::optional<double> kg;
        const char* error;
    } cases[] = {
        {"0102002d20312e323530", -1.25, nullptr},
        {"01020020202030 2e3530", 0.5, nullptr},
        {"0102002020202020202f", std::nullopt, "invalid weight data: /"},
        {"0102003020202020 2020", std::nullopt, "no weight data in response"},
        {"0102000020312e322e3320", std::nullopt, "invalid weight data: 1.2.3"},
        {"0102002031", std::nullopt, "short response"},
        {"010200203131", std::nullopt, "response too short: got 6 bytes, need 10"},
        {"0a0000000000", std::nullopt, "unknown response format: A"},
        {"ff0102002031", std::nullopt, "unknown response format: FF"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(c.bytes).replace(' ', ""));
        if (c.kg) {
            EXPECT_DOUBLE_EQ(parseWeightFrame(bytes), *c.kg) << c.bytes;
            continue;
        }
        try {
            parseWeightFrame(bytes);
            ADD_FAILURE() << c.bytes << " was read as a weight";
        } catch (const ScaleParseException& e) {
            EXPECT_EQ(e.message, QString::fromLatin1(c.error)) << c.bytes;
            EXPECT_EQ(e.code, QStringLiteral("12316"));
        }
    }
    // A leading 02 raises an exception type of its own, which lets a caller tell a scale that is
    // still moving from a damaged answer.
    EXPECT_THROW(parseWeightFrame(hex("020000000000")), UnstableScaleFrameException);
    EXPECT_EQ(QString::fromStdString(ScaleDisconnectedException().what()), QStringLiteral("ScaleDisconnectedException(12314): scale disconnected"));
}

TEST(ScaleFrames, WeightStoreSettlesAfterHalfASecondAndForgetsAfterOne) {
    // The clock is a plain variable counting microseconds, so the limits can be tested exactly and
    // without waiting.
    qint64 now = 0;
    WeightStore store([&] { return now; });
    EXPECT_THROW(store.get(), ScaleDisconnectedException);
    store.set(1.5);
    // The same weight set again does not restart the wait. It runs from the first set at 0, so the
    // value is still unstable at 499999 and stable at exactly 500000.
    now = 499999;
    store.set(1.5);
    EXPECT_THROW(store.get(), WeightUnstableException);
    now = 500000;
    EXPECT_DOUBLE_EQ(store.get(), 1.5);
    store.set(1.6);  // a change starts the wait again
    EXPECT_THROW(store.get(), WeightUnstableException);
    // 500000 after the change to 1.6, which is again just enough.
    now = 1000000;
    EXPECT_DOUBLE_EQ(store.get(), 1.6);
    store.markUnstable();  // still connected, not stable
    // The last weight was set at 500000, so 1100000 have passed since. The store still counts as
    // connected because markUnstable at 1000000 renewed the contact.
    now = 1600000;
    EXPECT_THROW(store.get(), WeightUnstableException);
    // One microsecond more than a second after that last contact.
    now = 2000001;
    EXPECT_THROW(store.get(), ScaleDisconnectedException);
}

TEST(ScaleFrames, Pos2MRequestCarriesThePasswordAndItsLrc) {
    // The final 3a is the LRC, not a repeated command byte. The four password digits XOR to 05,
    // which cancels the length byte 05 and leaves the command 3a.
    EXPECT_EQ(buildPos2MStatusRequest(MertechScalePassword()), hex("02053a353931383a"));
    const auto other = MertechScalePassword::fromText(QStringLiteral("0000"));
    const QByteArray request = buildPos2MStatusRequest(other);
    EXPECT_EQ(request.mid(3, 4), QByteArray("0000"));
    EXPECT_EQ(quint8(request.at(7)), xorBytes(request, 1, 6));
    EXPECT_FALSE(MertechScalePassword::isValid(QStringLiteral("591")));
    // Four characters long, so it is the non-ASCII letter that is refused and not the length.
    EXPECT_FALSE(MertechScalePassword::isValid(QStringLiteral("59é8")));
    // Its text forms never show it.
    EXPECT_EQ(other.toString(), QStringLiteral("***"));
    QString logged;
    // The temporary QDebug is destroyed at the end of this statement, so its text is complete
    // before the next line reads it. QDebug adds the quotes around a string.
    QDebug(&logged) << other;
    EXPECT_EQ(logged.trimmed(), QStringLiteral("\"***\""));
}

TEST(ScaleFrames, Pos2MReplies) {
    struct Case {
        // Rows built with pos2m have a matching LRC, so they fail for the reason named. Rows built
        // with hex spell out each byte, which allows a wrong LRC or a cut frame.
        QByteArray frame;
        std::optional<MertechWeightSample> sample;
        const char* error;
    } cases[] = {
        {hex("02083a000100d2040000e5"), MertechWeightSample{1.234, true}, nullptr},
        {pos2m("02083a000000d2040000"), MertechWeightSample{1.234, true}, nullptr},
        {pos2m("02083a000200d2040000"), MertechWeightSample{1.234, false}, nullptr},
        {pos2m("02083a001000d2040000"), MertechWeightSample{1.234, true}, nullptr},
        {pos2m("02083a000100ffffffff"), MertechWeightSample{-0.001, true}, nullptr},
        {pos2m("02093a0001000c00000000"), MertechWeightSample{0.012, true}, nullptr},
        {pos2m("02083a004000d2040000"), std::nullopt, "POS2-M scale reports overload"},
        {hex("02083a000100d2040000e6"), std::nullopt, "POS2-M response has an invalid LRC"},
        {hex("02083a000100d204"), std::nullopt, "POS2-M response is too short"},
        {pos2m("02073a000100d2040000"), std::nullopt, "POS2-M payload is too short: 7"},
        {hex("02093a000100d2040000e5"), std::nullopt, "POS2-M response has an incomplete frame"},
        {pos2m("02083b000100d2040000"), std::nullopt, "unexpected POS2-M command: 59"},
    };
    for (const auto& c : cases) {
        if (c.sample) {
            const auto s = parsePos2MStatusFrame(c.frame);
            EXPECT_DOUBLE_EQ(s.weight, c.sample->weight) << c.frame.toHex().constData();
            EXPECT_EQ(s.isStable, c.sample->isStable) << c.frame.toHex().constData();
            continue;
        }
        try {
            parsePos2MStatusFrame(c.frame);
            ADD_FAILURE() << c.frame.toHex().constData() << " was read as a weight";
        } catch (const MertechScaleParseException& e) {
            EXPECT_EQ(e.message, QString::fromLatin1(c.error)) << c.frame.toHex().constData();
        }
    }
    // A nonzero byte 3 is reported by the device itself, so it has its own exception type carrying
    // the code, although the frame is intact.
    try {
        parsePos2MStatusFrame(pos2m("02083a050100d2040000"));
        ADD_FAILURE() << "a device error was read as a weight";
    } catch (const MertechScaleProtocolException& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(e.message, QStringLiteral("POS2-M device error 5"));
    }
}

TEST(ScaleFrames, Pos2MExtractionSkipsNoiseDamageAndWaitsForTheRest) {
    const QByteArray good = hex("02083a000100d2040000e5");
    // The stray 02 would take the good frame's own 02 as its length. The search must therefore go
    // on from the next byte, since skipping the whole false frame would lose the start of the real
    // one.
    EXPECT_EQ(extractPos2MFrame(hex("ff0002") + good), good);                   // noise, even a stray STX
    EXPECT_EQ(extractPos2MFrame(hex("02083a000100d2040000e6")), std::nullopt);  // wrong LRC
    EXPECT_EQ(extractPos2MFrame(hex("02083a000100d2040000e6") + good), good);   // a damaged one, then a good one
    EXPECT_EQ(extractPos2MFrame(good.left(7)), std::nullopt);                   // split: the rest is to come
    EXPECT_EQ(extractPos2MFrame(good.left(7) + good.mid(7)), good);
    EXPECT_EQ(extractPos2MFrame({}), std::nullopt);
}

TEST(ScaleFrames, CasMFramesWithEachCoverage) {
    // The three frames differ only in the BCC. The payload "S  1.500kg" XORs to 75. Including the
    // STX gives 75 ^ 02 = 77, and including the SOH as well gives 77 ^ 01 = 76.
    EXPECT_EQ(detectCasMBccCoverage(hex("01025320203 12e3530306b67750304")), CasMBccCoverage::payloadToUnit);
    QByteArray stx = hex("01025320203 12e3530306b67770304");
    QByteArray soh = hex("01025320203 12e3530306b67760304");
    EXPECT_EQ(detectCasMBccCoverage(stx), CasMBccCoverage::stxToUnit);
    EXPECT_EQ(detectCasMBccCoverage(soh), CasMBccCoverage::sohToUnit);
    const auto sample = parseCasMWeightFrame(hex("01025320203 12e3530306b67750304"), CasMBccCoverage::payloadToUnit);
    EXPECT_DOUBLE_EQ(sample.weight, 1.5);
    EXPECT_TRUE(sample.isStable);

    // The body reads "U- 12.34lb": unstable, negative, in pounds. 12.34 * 0.45359237 is
    // 5.5973298458 kg.
    const auto pounds = parseCasMWeightFrame(hex("0102552d2031322e33346c627c0304"), CasMBccCoverage::payloadToUnit);
    EXPECT_NEAR(pounds.weight, -5.5973298458, 1e-9);
    EXPECT_FALSE(pounds.isStable);

    using fake_scale::FakeCasMCoverage;
    using fake_scale::FakeScaleDevice;
    struct Case {
        QByteArray frame;
        const char* error;
    } failures[] = {
        {FakeScaleDevice::casMFrame(1.5, true, false, FakeCasMCoverage::sohToUnit, 0), "CAS-M response has an invalid BCC"},
        {FakeScaleDevice::casMFrame(1.5, true, false, FakeCasMCoverage::payloadToUnit, 0).left(14), "CAS-M response is too short"},
        {hex("01025320203 12e3530306b67750305"), "CAS-M response has an invalid terminator"},
        {hex("01025320203 12e3530306b67000304"), "CAS-M response has an invalid BCC"},
    };
    for (const auto& c : failures) {
        try {
            // The coverage is the same for each row, so the first frame, whose BCC is right when
            // counted from the SOH, must fail here.
            parseCasMWeightFrame(c.frame, CasMBccCoverage::payloadToUnit);
            ADD_FAILURE() << c.frame.toHex().constData() << " was read as a weight";
        } catch (const MertechScaleParseException& e) {
            EXPECT_EQ(e.message, QString::fromLatin1(c.error)) << c.frame.toHex().constData();
        }
    }
}

// A frame with the given body (bytes 2 to 11), BCC over the payload.
QByteArray casBody(const QByteArray& body) {
    // The body has to be exactly ten bytes long: index 11 is then its last byte, the BCC lands at
    // index 12, and the terminators 03 04 complete the 15 bytes.
    QByteArray frame = hex("0102") + body;
    frame.append(char(xorBytes(frame, 2, 11))).append(char(0x03)).append(char(0x04));
    return frame;
}

// The body is one stability flag, one sign, six characters of weight and two of unit. "S  1.500KG"
// splits into "S", " ", " 1.500" and "KG", so the unit may be in capitals. An F in the sign's
// place means overload, whatever the weight characters are. Messages give a bad flag or sign as
// its decimal code: 88 is "X".
TEST(ScaleFrames, CasMFieldRules) {
    struct Case {
        QByteArray body;
        std::optional<double> kg;
        const char* error;
    } cases[] = {
        {"S  1.500KG", 1.5, nullptr},
        {"S+ 1.500kg", 1.5, nullptr},
        {"S- 0.250kg", -0.25, nullptr},
        {"U  2.000lb", 2.0 * 0.45359237, nullptr},
        {"SFabcdefkg", std::nullopt, "CAS-M scale reports overload"},
        {"X  1.500kg", std::nullopt, "invalid CAS-M stability flag: 88"},
        {"S* 1.500kg", std::nullopt, "invalid CAS-M weight sign: 42"},
        {"S   1.5xkg", std::nullopt, "invalid CAS-M weight: 1.5x"},
        {"S  1.500oz", std::nullopt, "unsupported CAS-M unit: oz"},
    };
    for (const auto& c : cases) {
        // The BCC is always right for the body, so a failure comes from the field under test.
        const QByteArray frame = casBody(c.body);
        if (c.kg) {
            EXPECT_DOUBLE_EQ(parseCasMWeightFrame(frame, CasMBccCoverage::payloadToUnit).weight, *c.kg) << c.body.constData();
            continue;
        }
        try {
            parseCasMWeightFrame(frame, CasMBccCoverage::payloadToUnit);
            ADD_FAILURE() << c.body.constData() << " was read as a weight";
        } catch (const MertechScaleParseException& e) {
            EXPECT_EQ(e.message, QString::fromLatin1(c.error)) << c.body.constData();
        }
    }
}

TEST(ScaleFrames, CasMExtractionAndTheValidatorsFixedCoverage) {
    const QByteArray frame = casBody("S  1.500kg");
    // The false 01 02 is followed by the real 01 02, so the search has to resume inside the
    // rejected bytes.
    EXPECT_EQ(extractCasMFrame(hex("ffff0102") + frame), frame);  // noise and a broken start
    EXPECT_EQ(extractCasMFrame(frame.left(10)), std::nullopt);    // split
    // The BCC is intact but the terminators are not, so no frame is found.
    EXPECT_EQ(extractCasMFrame(frame.left(13) + hex("0000")), std::nullopt);

    CasMBccValidator validator;
    // The first frame that parses settles the coverage for the later ones.
    EXPECT_DOUBLE_EQ(validator.parse(frame).weight, 1.5);
    const QByteArray soh = fake_scale::FakeScaleDevice::casMFrame(2.0, true, false, fake_scale::FakeCasMCoverage::sohToUnit);
    try {
        // Correct by its own coverage, yet refused: the validator does not detect again until it
        // is reset.
        validator.parse(soh);
        ADD_FAILURE() << "a frame of another coverage was accepted";
    } catch (const MertechScaleParseException& e) {
        EXPECT_EQ(e.message, QStringLiteral("CAS-M response has an invalid BCC"));
    }
    validator.reset();
    EXPECT_DOUBLE_EQ(validator.parse(soh).weight, 2.0);
    EXPECT_EQ(validator.coverage(), CasMBccCoverage::sohToUnit);
    // A failed first frame fixes nothing.
    CasMBccValidator fresh;
    // The BCC of this frame is right and would match a coverage, but the stability flag is
    // invalid. The coverage is therefore kept only after the whole frame has parsed.
    EXPECT_THROW(fresh.parse(casBody("X  1.500kg")), MertechScaleParseException);
    EXPECT_EQ(fresh.coverage(), std::nullopt);
}

TEST(ScaleFrames, BytesInMessages) {
    EXPECT_EQ(formatBytes({}), QStringLiteral("<no bytes>"));
    EXPECT_EQ(formatBytes(hex("010a")), QStringLiteral("01 0a"));
    // The second argument selects capital letters for the hex digits.
    EXPECT_EQ(formatBytes(hex("010a"), true), QStringLiteral("01 0A"));
}

}  // namespace
}  // namespace tovix::scale_sdk
