/*
 * Checks how PrinterCapabilitiesService turns a host's loosely typed answer into paper sizes and
 * receipt widths. The service takes its host as a callable, so answering() can hand it a fixed
 * reply and record the call. Answers of the wrong shape and host errors end in an empty list,
 * while other exceptions reach the caller.
 */
#include "core/utils/printer/printer_capabilities_service.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

// The measures are QVariants so that a case can pass an int, a double or, to break the shape, a
// string.
QVariantMap size(const QString& name, QVariant w, QVariant h) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("widthMm"), w}, {QStringLiteral("heightMm"), h}};
}

// The answer is copied into the callable, but seen and method are kept as pointers and must
// outlive the service.
PrinterCapabilitiesService answering(QVariant answer, QVariantMap* seen = nullptr, QString* method = nullptr) {
    return PrinterCapabilitiesService([=](const QString& m, const QVariantMap& args) {
        if (seen) *seen = args;
        if (method) *method = m;
        return answer;
    });
}

TEST(PrinterPaperSizes, WidthsFromATableOfPageSizes) {
    // Points become millimetres by 25.4 / 72: 226.77 gives 80. With a height of 300 the same width
    // stays 226.77 mm and is too wide.
    struct Case {
        const char* what;
        QVariantList sizes;
        QList<int> widths;
    } cases[] = {
        {"79.5 and 80 fold into one 80, 57 into 58",
         {size("a", 79.5, 3276), size("b", 80, 297), size("c", 57, 200)},
         {80, 58}},
        {"points with a tall page are read as millimetres", {size("pt", 226.77, 841.89)}, {80}},
        {"the same width on a short page is dropped", {size("pt", 226.77, 300)}, {}},
        {"A4 and wider than 100 are dropped", {size("A4", 210, 297), size("w", 104, 500)}, {}},
        {"44.6 comes to 45 whatever the height", {size("n", 44.6, 1000)}, {45}},
        {"near-standard widths fold", {size("a", 56, 1), size("b", 70, 1), size("c", 74.4, 1), size("d", 82.4, 1)}, {58, 72, 80}},
        {"other widths stay", {size("a", 45, 1), size("b", 55, 1), size("c", 60, 1), size("d", 76.6, 1), size("e", 100, 1)}, {45, 55, 60, 77, 100}},
        {"whole numbers are numbers too", {size("i", 58, 100)}, {58}},
        {"halves go away from zero", {size("h", 44.5, 1), size("h2", 100.5, 1)}, {45}},
    };
    // Expected lists hold rounded widths: 76.6 gives 77 and stays, 82.4 folds into 80, and 100.5
    // gives 101, past the limit of 100.
    for (const auto& c : cases) {
        EXPECT_EQ(answering(c.sizes).getReceiptPaperWidthsMm(QStringLiteral("p")), c.widths) << c.what;
    }
}

TEST(PrinterPaperSizes, AsksForTheNamedPrinterAndKeepsTheHostsOrder) {
    QVariantMap seen;
    QString method;
    auto service = answering(QVariantList{size("Roll 80", 80, 3276), size("Roll 58", 58, 3276)}, &seen, &method);
    const auto sizes = service.getPaperSizes(QStringLiteral("XP-80"));
    EXPECT_EQ(method, "getPaperSizes");
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(seen, (QVariantMap{{QStringLiteral("printerUrl"), QStringLiteral("XP-80")}}));
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[0], (PrinterPaperSize{QStringLiteral("Roll 80"), 80, 3276}));
    EXPECT_EQ(sizes[1].name, "Roll 58");
}

TEST(PrinterPaperSizes, NoAnswerAFailingHostOrABrokenShapeGiveNothing) {
    EXPECT_TRUE(answering(QVariant()).getPaperSizes(QStringLiteral("p")).isEmpty());
    // One width given as text spoils the whole answer: the valid 58 is not returned either.
    EXPECT_TRUE(answering(QVariantList{size("a", QStringLiteral("80"), 200), size("b", 58, 200)})
                    .getReceiptPaperWidthsMm(QStringLiteral("p"))
                    .isEmpty());
    EXPECT_TRUE(answering(QVariantList{QStringLiteral("not a map")}).getPaperSizes(QStringLiteral("p")).isEmpty());
    EXPECT_TRUE(answering(QStringLiteral("not a list")).getPaperSizes(QStringLiteral("p")).isEmpty());
    PrinterCapabilitiesService missing([](const QString& m, const QVariantMap&) -> QVariant { throw HostMethodMissing(m.toStdString()); });
    EXPECT_TRUE(missing.getPaperSizes(QStringLiteral("p")).isEmpty());
    PrinterCapabilitiesService failing([](const QString&, const QVariantMap&) -> QVariant { throw HostPlatformError("cups"); });
    EXPECT_TRUE(failing.getPaperSizes(QStringLiteral("p")).isEmpty());
    // A logic_error is not a host failure, so it must not be hidden behind an empty list.
    PrinterCapabilitiesService other([](const QString&, const QVariantMap&) -> QVariant { throw std::logic_error("bug"); });
    EXPECT_THROW(other.getPaperSizes(QStringLiteral("p")), std::logic_error);
}

TEST(PrinterPaperSizes, TheInProcessHostAnswersForAnUnknownPrinterWithNothing) {
    EXPECT_TRUE(PrinterCapabilitiesService().getPaperSizes(QStringLiteral("no such printer")).isEmpty());
    // Called directly, because the service would turn this exception into an empty list.
    EXPECT_THROW(qtPrinterCapabilitiesHost(QStringLiteral("other"), {}), HostMethodMissing);
}

}  // namespace
}  // namespace tovix::test
