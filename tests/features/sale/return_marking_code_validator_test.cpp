// Whether a scanned marking code belongs to the product being returned.

#include "features/sale/domain/rules/return_marking_code_validator.h"

#include <gtest/gtest.h>

namespace tovix::sale {
namespace {

using namespace ReturnMarkingCodeValidator;

// "01", the 14 digits, 2 serial characters, "21", then filler up to `length` characters.
QString code(const QString& gtin, int length, const QString& tail = QStringLiteral("21")) {
    // The fixed part is 18 characters: 2 + 14 + 2. The filler loop only lengthens, so a `length`
    // of 18 or less returns this part as it is.
    QString c = QStringLiteral("01") + gtin + tail;
    while (c.size() < length) c += QLatin1Char('A');
    return c;
}

TEST(ReturnMarkingCode, MatchesTheGtinAgainstTheBarcodePaddedTo14Digits) {
    // The leading zero matters: a stored barcode of 13 digits has to be padded with it before the
    // two can be equal.
    const QString gtin = QStringLiteral("04607012345678");
    struct Case {
        const char* name;
        QString code;
        std::optional<QString> barcode;
        bool belongs;
    };
    // Lengths of 31, 35, 37 and 83 are read, their neighbours 30, 32 and 84 are not. Group
    // separators are left out of the count: 30 characters plus one stay 30 and fail, while 31 plus
    // a separator plus 6 more count as 37 and pass. Barcodes are padded but never shortened, so 15
    // digits fail even when the extra one is a zero.
    const Case cases[] = {
        {"31 characters, same digits", code(gtin, 31), gtin, true},
        {"barcode without the leading zero", code(gtin, 31), QStringLiteral("4607012345678"), true},
        {"35 characters", code(gtin, 35), gtin, true},
        {"37 characters", code(gtin, 37), gtin, true},
        {"83 characters", code(gtin, 83), gtin, true},
        {"30 characters", code(gtin, 30), gtin, false},
        {"32 characters", code(gtin, 32), gtin, false},
        {"84 characters", code(gtin, 84), gtin, false},
        {"marks and typographic quotes are allowed", code(gtin, 26) + QStringLiteral("!\"%\u201D\u2019"), gtin, true},
        {"a group separator makes up no length", code(gtin, 30) + QChar(0x1D), gtin, false},
        {"a pack's code with its group separators", code(gtin, 31) + QChar(0x1D) + QStringLiteral("93Ab12"), gtin, true},
        {"a group separator before the code", QChar(0x1D) + code(gtin, 83), gtin, true},
        {"a plain apostrophe", code(gtin, 30) + QLatin1Char('\''), gtin, false},
        {"no 21 in places 17 and 18", code(gtin, 31, QStringLiteral("22")), gtin, false},
        {"letters inside the GTIN", code(QStringLiteral("0460701234567X"), 31), gtin, false},
        {"not starting with 01", QStringLiteral("02") + code(gtin, 31).mid(2), gtin, false},
        {"another product", code(gtin, 31), QStringLiteral("04607012345679"), false},
        {"barcode of 15 characters", code(gtin, 31), QStringLiteral("004607012345678"), false},
        {"empty barcode", code(gtin, 31), QString(), false},
        {"no barcode", code(gtin, 31), std::nullopt, false},
        {"barcode with letters", code(gtin, 31), QStringLiteral("46070123A5678"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(belongsToProduct(c.code, c.barcode), c.belongs) << c.name;
    // A code made only of allowed marks is read.
    QString marked = code(gtin, 18);
    // These 19 marks bring the 18 fixed characters to 37, one of the accepted lengths.
    marked += QStringLiteral("!()%&*+-./_,:;=<>?\"");
    // If the mark list is edited, this stops the test first; otherwise a refusal could come from
    // the length and say nothing about the marks.
    ASSERT_EQ(marked.size(), 37);
    EXPECT_EQ(gtinFromCode(marked), gtin);
    // Three digits receive eleven zeros in front.
    EXPECT_EQ(normalizeProductBarcode(QStringLiteral("123")), QStringLiteral("00000000000123"));
}

}  // namespace
}  // namespace tovix::sale
