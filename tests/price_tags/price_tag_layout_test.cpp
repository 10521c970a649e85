/*
 * Builds small label templates and products by hand, renders them to PDF bytes and reads those
 * back, so that page size, fonts, positions and barcode text are judged on the finished document.
 * labelOf maps template data to an entity, jobOf runs the asynchronous prepare step to its end,
 * and labelPdf joins the result with one copy of one product. Every job built by these helpers
 * uses shop "s1" and the currency "UZS". The remaining tests call single pieces directly: sheet
 * placement, barcode metrics, value resolving, and picture loading and decoding.
 */
#include "price_tags_fixture.h"

#include "features/price_tags/data/price_tag_mapper.h"
#include "log_capture.h"

#include <QPainter>

namespace tovix::test {
namespace {

using namespace price_tags;  // NOLINT: the test's own file

// The elements go through toEntity, so the cases exercise the mapper together with the layout. The
// barcode type belongs to the whole template and not to a single element.
PriceTagTemplateEntity labelOf(QList<api::price_tag::PriceTagPropertyDto> elements, const char* barcodeType = "EAN13") {
    auto dto = templateDto("t1", "Label");
    dto.properties = std::move(elements);
    dto.barcodeType = QString::fromLatin1(barcodeType);
    return toEntity(dto);
}

// The image source stays null for labels without picture elements. An exception raised while
// preparing comes out of runTask here, which the missing-picture test relies on.
PriceTagPdfJob jobOf(PriceTagTemplateEntity tag, QList<PriceTagPrintItem> items, std::shared_ptr<PriceTagImageSource> images = nullptr) {
    return runTask(PriceTagPdfBuilder::prepare(QStringLiteral("UZS"), std::move(items), QStringLiteral("s1"), std::move(tag), std::move(images)));
}

// Rendering on the label's own page format lets a test compare text positions with the element's
// millimetres directly, with no larger sheet around the label.
QByteArray labelPdf(const PriceTagTemplateEntity& tag, const catalog::PriceTagProductEntity& p) {
    const auto job = jobOf(tag, {{p, 1}});
    return job.render(job.pageFormat);
}

TEST(PriceTagLayout, EachCopyIsAPageOfTheLabelsSizeWithItsFontsEmbedded) {
    const auto tag = labelOf({element("product_name", "text", 2, 2, 54, 8)});
    // Items keep their order and each is repeated before the next begins: 3 + 2 copies give pages
    // 0 to 2 for Milk and 3 to 4 for Bread. Pages 2 and 3, checked below, are the border between
    // them.
    const auto job = jobOf(tag, {{product("p1", "Milk", "4006381333931"), 3}, {product("p2", "Bread", "4006381333931"), 2}});
    const QByteArray pdf = job.render(job.pageFormat);
    QObject owner;
    auto* doc = readPdf(pdf, &owner);
    // Stops the test on a wrong count, since pages up to index 4 are read next.
    ASSERT_EQ(doc->pageCount(), 5);
    // 164.41 by 113.39 points; the PDF writer keeps whole points.
    EXPECT_NEAR(doc->pagePointSize(0).width(), job.pageFormat.width, 0.5);
    EXPECT_NEAR(doc->pagePointSize(4).height(), job.pageFormat.height, 0.5);
    // At 72 points to 25.4 mm, a label 58 mm wide gives 58 * 72 / 25.4 = 164.41 points, and 40 mm
    // of height gives 113.39.
    EXPECT_NEAR(job.pageFormat.width, 164.41, 0.01);
    EXPECT_NEAR(job.pageFormat.height, 113.39, 0.01);
    EXPECT_TRUE(doc->getAllText(2).text().contains(QStringLiteral("Milk")));
    EXPECT_TRUE(doc->getAllText(3).text().contains(QStringLiteral("Bread")));
    // The raw bytes are searched: a /FontFile entry means that the font program itself is in the
    // document, so printing does not depend on the fonts of the machine.
    EXPECT_TRUE(pdf.contains("/FontFile"));
    EXPECT_TRUE(pdf.contains("Roboto"));
}

TEST(PriceTagLayout, TheLabelSitsAtThePrintersCornerPushedInByTheMarginButNeverOffThePaper) {
    PriceTagPdfJob job;
    job.pageFormat = PriceTagPdfBuilder::pageFormat(labelOf({}));
    // The first three numbers are the printer's page and margin, the last three the expected
    // offset and page width. In the third row a margin of 20 would end the label at 184.41 on
    // paper 170 wide, so the offset shrinks to 170 - 164.41 = 5.59, and vertically to 120 - 113.39
    // = 6.61. In the fourth row the paper is narrower than the label, so the margin is dropped as
    // well, however tall the paper is.
    struct Case {
        double w, h, margin;
        double x, y, pageW;
    } cases[] = {
        {595.28, 841.89, 20, 20, 20, 595.28},
        {164.41, 113.39, 0, 0, 0, 164.41},
        {170, 120, 20, 170 - job.pageFormat.width, 120 - job.pageFormat.height, 170},
        {100, 841.89, 20, 0, 0, job.pageFormat.width},  // narrower than the label: the label's own page
    };
    for (const auto& c : cases) {
        ReceiptPageFormat f;
        f.width = c.w;
        f.height = c.h;
        f.marginLeft = f.marginTop = c.margin;
        const auto sheet = job.resolveSheet(f);
        EXPECT_NEAR(sheet.offset.x(), c.x, 0.01) << c.w;
        EXPECT_NEAR(sheet.offset.y(), c.y, 0.01) << c.w;
        EXPECT_NEAR(sheet.pageFormat.width, c.pageW, 0.01) << c.w;
    }
    // One missing side is enough to refuse the template; no default size is put in its place.
    EXPECT_THROW(PriceTagPdfBuilder::pageFormat(toEntity(templateDto("t0", "No size", std::nullopt, 40))), std::invalid_argument);
}

// Both PDFs come from the same element apart from its rotation, so a difference between the two
// text boxes can only come from the turn.
TEST(PriceTagLayout, AnElementTurnsClockwiseAboutItsTopLeftCorner) {
    auto plain = element("product_name", "text", 20, 5, 30, 8);
    auto turned = plain;
    turned.rotation = 90;
    QObject owner;
    const auto straight = readPdf(labelPdf(labelOf({plain}), product("p1", "Milk", "")), &owner)->getAllText(0).boundingRectangle();
    const auto rotated = readPdf(labelPdf(labelOf({turned}), product("p1", "Milk", "")), &owner)->getAllText(0).boundingRectangle();
    // The element's corner in points: 20 mm is 56.69 and 5 mm is 14.17.
    const double x = 20 * kPricePointsPerMm;
    const double y = 5 * kPricePointsPerMm;
    // The tolerances leave room between the element's corner and the box around the glyphs.
    EXPECT_NEAR(straight.left(), x, 2);
    EXPECT_NEAR(straight.top(), y, 3);
    // Turned by 90 degrees the text runs down from the corner and lies left of it.
    EXPECT_LE(rotated.right(), x + 0.5);
    // "Milk" is wider than it is high when upright, so a box higher than wide shows that the text
    // really turned.
    EXPECT_GT(rotated.height(), rotated.width());
    EXPECT_NEAR(rotated.top(), y, 2);
}

TEST(PriceTagLayout, TheBarcodeIsEan13OnlyForAValidNumberAndACode128TheRestUnlessItCannotBeEncoded) {
    struct Case {
        const char* value;
        const char* type;
        const char* textShown;  // a piece the human-readable line carries
    } cases[] = {
        {"4006381333931", "EAN13", "006381"},         // 13 digits with the right check digit
        {"400638133393", "EAN13", "333931"},          // 12 digits: the check digit is added
        {"4006381333932", "EAN13", "4006381333932"},  // a wrong check digit: Code 128, whole
        {"ABC-123", "EAN13", "ABC-123"},
        {"4006381333931", "CODE128", "4006381333931"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps one case's fallback line from satisfying the next.
        LogCapture log;
        QObject owner;
        const QString text = readPdf(labelPdf(labelOf({element("barcode", "barcode", 2, 2, 54, 20)}, c.type), product("p", "X", c.value)), &owner)
                                 ->getAllText(0)
                                 .text();
        // An EAN-13 is printed as one digit and two groups of six, so only a group is looked for:
        // 4, 006381, 333931. For the 12 digits 400638133393 the weighted sum is 20 + 3 * 23 = 89,
        // the check digit is 1, and the right group ends with it.
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.textShown))) << c.value << " " << text.toStdString();
        // The fallback line is due only when the template asks for EAN13 and the value is not
        // valid as one. A template set to CODE128 gets what it asked for and must log nothing.
        const bool fellBack = QString::fromLatin1(c.type) == QLatin1String("EAN13") && !PriceTagBarcodes::isValidEan13(QString::fromLatin1(c.value));
        EXPECT_EQ(log.contains(QStringLiteral("[PriceTag] barcode fallback to code128 value=")), fellBack) << c.value;
    }
    // A name in Cyrillic under a barcode element cannot be printed; nothing half built comes out.
    const auto job = jobOf(labelOf({element("product_name", "barcode", 2, 2, 54, 20)}), {{product("p", "Молоко", ""), 1}});
    // The job is prepared without an error and render is what throws, so a caller has to expect
    // failures from both steps.
    EXPECT_THROW(job.render(job.pageFormat), std::exception);
}

TEST(PriceTagLayout, BarcodeTextShrinksToItsPieceAndItsMetricsFollowTheBoxHeight) {
    PriceTagPropertyEntity e;
    e.heightMm = 10;
    e.fontSizePx = 12;
    const auto m = PriceTagBarcodes::textMetrics(e);
    EXPECT_NEAR(m.fontSizePx, 8.13, 0.01);
    // The gap is held in pixels; 0.75 turns pixels at 96 to the inch into points at 72.
    EXPECT_NEAR(m.textGapPx * 0.75, 1.02, 0.01);
    const auto fonts = PriceTagFonts::load();
    // The fitting takes text widths from this callback, so it measures with the same loaded Roboto
    // metrics and needs no font access of its own.
    const auto measure = [&fonts](const QString& t, double size) { return fonts->measure(PriceTagFace::robotoRegular, t, size); };
    // "AB" has room at size 8 and gets exactly that size back, while twelve digits at size 40 have
    // to come back smaller.
    const double roomy = PriceTagBarcodes::fitTextSize(PriceTagSymbology::code128, measure, QStringLiteral("AB"), 20, 1, 8, 300);
    const double tight = PriceTagBarcodes::fitTextSize(PriceTagSymbology::ean13, measure, QStringLiteral("400638133393"), 20, 1, 40, 60);
    EXPECT_EQ(roomy, 8);
    EXPECT_LT(tight, 40);
}

TEST(PriceTagValues, EachKeyShowsItsValueForTheShop) {
    auto p = product("p1", "Milk", "123", 10000);
    p.sku = QStringLiteral("SKU-1");
    p.scalePlu = 42;
    p.categoryNames = {QStringLiteral("Dairy"), QStringLiteral("Fresh")};
    p.customFields.insert(QStringLiteral("origin"), QStringLiteral("Farm"));
    p.attributes.insert(QStringLiteral("origin"), QStringLiteral("Attr"));
    // Shop s0 is the only one with a wholesale price, and s1 the only one with discounts. This
    // lets the cases tell a shop's own value from one borrowed from another shop.
    catalog::PriceTagShopPriceEntity other{20000, 7000, std::nullopt, std::nullopt, {}};
    catalog::PriceTagShopPriceEntity shop{12000, std::nullopt, 9000, 8000, {}};
    p.pricesByShopId.insert(QStringLiteral("s0"), other);
    p.pricesByShopId.insert(QStringLiteral("s1"), shop);
    struct Case {
        const char* key;
        PriceTagPropertyType type;
        const char* shopId;
        QString value;
    } cases[] = {
        {"product_name", PriceTagPropertyType::barcode, "s1", "Milk"},
        {"retail_price", PriceTagPropertyType::text, "s1", "12 000 UZS"},
        {"retail_price", PriceTagPropertyType::text, "none", "10 000 UZS"},
        {"wholesale_price", PriceTagPropertyType::text, "s1", "7 000 UZS"},  // the first shop's
        {"discount_price", PriceTagPropertyType::text, "s1", "9 000 UZS"},
        {"discount_percent", PriceTagPropertyType::text, "s1", "33%"},  // (12000 - 8000) / 12000
        {"discount_percent", PriceTagPropertyType::text, "none", "0%"},
        {"category", PriceTagPropertyType::text, "s1", "Dairy, Fresh"},
        {"plu", PriceTagPropertyType::text, "s1", "PLU: 42"},
        {"origin", PriceTagPropertyType::customField, "s1", "Farm"},
        {"origin", PriceTagPropertyType::text, "s1", "Attr"},
        {"", PriceTagPropertyType::customField, "s1", ""},
        {"brand", PriceTagPropertyType::text, "s1", ""},
    };
    // An unknown shop falls back to the product's own retail price of 10000, and a missing
    // wholesale price to another shop's 7000. The percentage uses the shop's last price of 8000,
    // giving 33%; the 9000 shown as discount_price would give 25%. "origin" exists twice, and the
    // element's type decides between custom field and attribute. An empty key or an unset brand
    // yields empty text, not an error.
    for (const auto& c : cases) {
        PriceTagPropertyEntity e;
        e.key = QString::fromLatin1(c.key);
        e.type = c.type;
        EXPECT_EQ(PriceTagValueResolver::resolve(QStringLiteral("UZS"), p, e, QString::fromLatin1(c.shopId)), c.value) << c.key << c.shopId;
    }
    shop.discountType = QStringLiteral("percent");
    shop.discountValue = 15;
    // The map holds its own copy of the shop's prices, so the changed entry has to be inserted
    // again. A discount stated as a percentage then wins over the 33% worked out from the prices.
    p.pricesByShopId.insert(QStringLiteral("s1"), shop);
    PriceTagPropertyEntity percent;
    percent.key = QStringLiteral("discount_percent");
    EXPECT_EQ(PriceTagValueResolver::resolve(QStringLiteral("UZS"), p, percent, QStringLiteral("s1")), "15%");
}

TEST(PriceTagLayout, APictureIsFetchedOnceAJobAndAMissingOneFailsTheWholeJob) {
    auto pictures = std::make_shared<MemoryPictures>();
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    pictures->pictures.insert(QStringLiteral("https://demo/logo.png"), red);
    auto logo = element("logo", "image", 0, 0, 10, 10);
    logo.image = QStringLiteral("https://demo/logo.png");
    auto second = logo;
    second.xAxis = 20;
    // Two elements with the same address on two copies make four drawings, yet the picture is
    // loaded once and kept once.
    const auto job = jobOf(labelOf({logo, second}), {{product("p", "X", ""), 2}}, pictures);
    EXPECT_EQ(pictures->loads.size(), 1);
    EXPECT_EQ(job.images.size(), 1);
    // The good logo stays beside the missing one, to show that a single failing picture stops the
    // job instead of leaving a gap on the label.
    auto broken = logo;
    broken.image = QStringLiteral("https://demo/missing.png");
    LogCapture log;
    EXPECT_THROW(jobOf(labelOf({logo, broken}), {{product("p", "X", ""), 1}}, pictures), PriceTagImageUnavailableException);
    EXPECT_TRUE(log.contains(QStringLiteral("[PriceTag] template image load failed url=https://demo/missing.png")));
}

TEST(PriceTagPictures, OnlyWebAddressesAndRealPicturesAreTaken) {
    CachedPriceTagImageSource source(QDir::tempPath());
    // A local file is refused both as a file: address and as a bare path, with the same exception
    // as a picture that is missing, so one handler covers them all.
    EXPECT_THROW(runTask(source.load(QStringLiteral("file:///etc/passwd"))), PriceTagImageUnavailableException);
    EXPECT_THROW(runTask(source.load(QStringLiteral("/etc/passwd"))), PriceTagImageUnavailableException);
    // Bytes that are no picture give a null image and no exception, so whoever decodes has to test
    // for it.
    EXPECT_TRUE(CachedPriceTagImageSource::decode(QByteArray("not a picture")).isNull());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    // The PNG is written into memory, so decoding is tried without a network or a file on disk.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    EXPECT_EQ(CachedPriceTagImageSource::decode(png).size(), QSize(4, 4));
}

}  // namespace
}  // namespace tovix::test
