// The product details sheet offscreen: a stored description shows as rich text that reads
// nothing, not even an image file on this machine, and the barcodes sheet it opens lists the
// main barcode before the additional ones.

#include "features/shared/gcc_workarounds.h"

#include "catalog_fakes.h"
#include "features/catalog/presentation/widgets/product_details_sheet.h"
#include "support/coro_test.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace tovix::catalog {
namespace {

TEST(CatalogSheetsTest, TheDescriptionLoadsNothingAndTheBarcodesSheetListsTheMainOneFirst) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("local.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);

    CatalogProductDetailsEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Tea");
    product.sku = QStringLiteral("T-1");
    product.barcode = QStringLiteral("4780001");
    product.additionalBarcodes = {QStringLiteral("a1"), QStringLiteral("a2")};
    product.description = QStringLiteral("<p><b>Fresh</b> leaves</p><img src=\"%1\"><img src=\"http://127.0.0.1:9/x.png\">"
                                         "<a href=\"https://127.0.0.1:9/more\">more</a>")
                              .arg(pictureUrl.toString());
    ProductDetailsSheet sheet(product, ProductDetailsContext{}, std::make_shared<test::FakeCatalogRepository>());
    sheet.show();
    QApplication::processEvents();

    QTextBrowser* description = sheet.description();
    EXPECT_TRUE(description->toPlainText().contains(QStringLiteral("Fresh leaves")));
    EXPECT_FALSE(description->toPlainText().contains(QStringLiteral("<b>")));
    EXPECT_FALSE(description->document()->resource(QTextDocument::ImageResource, pictureUrl).isValid()) << "a local file is not read";
    EXPECT_FALSE(description->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1:9/x.png"))).isValid());
    EXPECT_FALSE(description->openLinks());

    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* barcodes = qobject_cast<AdditionalBarcodesSheet*>(QApplication::activeModalWidget());
        if (!barcodes) return;
        shown = barcodes->shownBarcodes();
        barcodes->accept();
    });
    ASSERT_NE(sheet.barcodesButton(), nullptr);
    QTest::mouseClick(sheet.barcodesButton(), Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("4780001"), QStringLiteral("a1"), QStringLiteral("a2")}));
}

}  // namespace
}  // namespace tovix::catalog
