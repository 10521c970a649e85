/*
 * Checks PdfPrinterService from choosing a printer to the drawn page, without a physical printer.
 * FilePrinting takes the place of the system's printing: it records what the service hands over
 * and draws it through QPrinter into a PDF in a temporary folder. The tests compare that result
 * with a receipt generated directly by AppFiles, and check the return value and log lines when
 * there is no printer, no order or an exception.
 */
#include "receipt_fixture.h"

#include "coro_test.h"
#include "log_capture.h"

#include "core/utils/printer/system_printer.h"
#include "shared/presentation/receipt/pdf_printer_service.h"

#include <QFile>
#include <QPrinter>

namespace tovix::test {
namespace {

// Printers of our own; a job goes to a PDF file through QPrinter, drawn from the generated PDF.
class FilePrinting : public SystemPrinting {
public:
    explicit FilePrinting(QList<SystemPrinter> list) : list_(std::move(list)) {}
    QList<SystemPrinter> printers() override { return list_; }
    bool printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf,
                  const ReceiptPageFormat& format) override {
        // Recorded before drawing, so a test can see what was sent whatever the drawing returns.
        // An empty used therefore means that no job arrived.
        used = printer;
        job = jobName;
        sent = pdf;
        QPrinter out(QPrinter::HighResolution);
        out.setOutputFormat(QPrinter::PdfFormat);
        // The name is fixed, so a second job replaces the first one's file.
        out.setOutputFileName(output.filePath(QStringLiteral("printed.pdf")));
        out.setDocName(jobName);
        return drawPdfOnPrinter(out, pdf, format);
    }
    // Must be called while this object lives, since the temporary folder is removed with it.
    QByteArray printedFile() const {
        QFile f(output.filePath(QStringLiteral("printed.pdf")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QTemporaryDir output;
    std::optional<SystemPrinter> used;
    QString job;
    QByteArray sent;

private:
    QList<SystemPrinter> list_;
};

// The name equals the url, so tests can tell printers apart by a single value.
SystemPrinter printer(const char* url, bool isDefault = false) {
    SystemPrinter p;
    p.url = QString::fromLatin1(url);
    p.name = p.url;
    p.isDefault = isDefault;
    return p;
}

TEST(PdfPrinterService, PrintsTheGeneratedFileUnchangedOnTheRollsPageUnderTheJobName) {
    ReceiptWorld world;
    // The default printer is second on purpose: a fallback that just took the first in the list
    // would pick "a" and fail the test.
    auto printing = std::make_shared<FilePrinting>(QList<SystemPrinter>{printer("a"), printer("XP-58", true)});
    PdfPrinterService service(world.files, printing);
    const auto order = std::make_shared<OrderEntity>(realisticSale());
    ASSERT_TRUE(runTask(service.printOrderReceipt(order, 58, QStringLiteral("gone"), std::nullopt), 30s));
    EXPECT_EQ(printing->used->url, "XP-58");  // the saved one is gone: the default
    EXPECT_EQ(printing->job, "Receipt");

    // Generated a second time, apart from the service, with the same order and paper, to have
    // something to compare with.
    auto expected = runTask(world.files->orderReceiptFile(order, std::nullopt, 58), 30s);
    ASSERT_TRUE(expected);
    ReadPdf sent(printing->sent);
    EXPECT_EQ(sent.text(), ReadPdf(expected->bytes).text());  // the document as laid out, not another layout

    ReadPdf printed(printing->printedFile());
    ASSERT_TRUE(printed.ok());
    EXPECT_EQ(printed.pages(), 1);
    // 136 points is about 48 mm, so the page is narrower than the 58 passed in.
    EXPECT_NEAR(printed.size().width(), 136, 0.6);
    EXPECT_NEAR(printed.size().height(), expected->pageFormat.height, 0.6);
    EXPECT_EQ(printed.title(), "Receipt");
    // The printed page looks like the receipt: the same ink, drawn from the same file.
    const QImage a = printed.image(1), b = ReadPdf(expected->bytes).image(1);
    EXPECT_NEAR(darkShare(a, a.rect()), darkShare(b, b.rect()), 0.04);  // raster against vector
    // Two blank pages would also have equal shares; this rules them out.
    EXPECT_GT(darkShare(a, a.rect()), 0.02);
}

TEST(PdfPrinterService, NoPrinterOrNoReceiptIsFalseWithItsLogLines) {
    ReceiptWorld world;
    {
        auto printing = std::make_shared<FilePrinting>(QList<SystemPrinter>{});
        PdfPrinterService service(world.files, printing);
        LogCapture log;
        // With an empty printer list both warnings are expected: one for the list, one for the url
        // that could not be matched.
        EXPECT_FALSE(runTask(service.printOrderReceipt(nullptr, 80, QStringLiteral("XP-80"), QStringLiteral("o1"))));
        EXPECT_EQ(log.count(QStringLiteral("WARNING"), QStringLiteral("[PdfPrinter] no system printers available")), 1);
        EXPECT_EQ(log.count(QStringLiteral("WARNING"), QStringLiteral("[PdfPrinter] no target printer resolved url=XP-80")), 1);
        EXPECT_FALSE(printing->used);
    }
    {
        auto printing = std::make_shared<FilePrinting>(QList<SystemPrinter>{printer("XP-80")});
        PdfPrinterService service(world.files, printing);
        // The order is null, so it has to be found by id, and "missing" is not in the source. The
        // printer does exist here, which leaves the absent receipt as the cause.
        EXPECT_FALSE(runTask(service.printOrderReceipt(nullptr, 80, QStringLiteral("XP-80"), QStringLiteral("missing")), 30s));
        EXPECT_FALSE(printing->used);  // nothing laid out, nothing sent
        // The same service succeeds once the order is inserted, since it reaches the source
        // through world.files. XP-80 is not marked as default, so it is found by its url.
        world.source->orders.insert(QStringLiteral("o1"), realisticSale());
        EXPECT_TRUE(runTask(service.printOrderReceipt(nullptr, 80, QStringLiteral("XP-80"), QStringLiteral("o1")), 30s));
        EXPECT_EQ(printing->used->url, "XP-80");
    }
}

TEST(PdfPrinterService, AFailureIsLoggedAndFalse) {
    // Throws while printers are being listed. printPdf returns true, so a false result cannot come
    // from there.
    struct Broken : SystemPrinting {
        QList<SystemPrinter> printers() override { throw std::runtime_error("cups is down"); }
        bool printPdf(const SystemPrinter&, const QString&, const QByteArray&, const ReceiptPageFormat&) override { return true; }
    };
    ReceiptWorld world;
    PdfPrinterService service(world.files, std::make_shared<Broken>());
    LogCapture log;
    EXPECT_FALSE(runTask(service.printOrderReceipt(nullptr, 80, std::nullopt, QStringLiteral("o1"))));
    // The source holds no order o1 either, so false alone would not show which cause applied; the
    // ERROR line does.
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("PdfPrinterService.printOrderReceipt failed")), 1);
}

}  // namespace
}  // namespace tovix::test
