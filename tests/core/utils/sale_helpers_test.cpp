#include "core/utils/helpers/sale_helpers.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

TEST(ScaleBarcodeTest, DecodesPluAndQuantity) {
    struct Case {
        const char* code;
        ScaleInfo expected;
        bool wholeCount;
    };
    const Case cases[] = {
        {"2012345012347", {true, 12345, 1.234}, false},  // 1 234 grams are 1.234 kg
        {"2100042000057", {true, 42, 5}, true},          // five pieces
        {"2000000012347", {}, true},                     // PLU 00000
        {"2212345012347", {}, true},                     // neither prefix
        {"201234501234", {}, true},                      // twelve digits
        {"20123450123477", {}, true},                    // fourteen digits
        {"2012345A12347", {}, true},                     // a letter
        {"20 2345012347", {}, true},
        {"２012345012347", {}, true},  // a full-width digit is no ASCII digit
        {"", {}, true},
        {"2099999999990", {true, 99999, 99.999}, false},
        {"2000001000000", {true, 1, 0.0}, false},  // zero weight still reads
        {"2100001000000", {true, 1, 0}, true},
    };
    for (const auto& c : cases) {
        const ScaleInfo got = SaleHelpers::getScaleInfosFromScaleBarcode(QString::fromUtf8(c.code));
        EXPECT_EQ(got, c.expected) << c.code;
        EXPECT_EQ(got.quantity.isInt(), c.wholeCount) << c.code;
    }
}

}  // namespace
}  // namespace tovix
