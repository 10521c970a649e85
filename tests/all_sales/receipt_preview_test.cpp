/*
 * Runs the receipt preview in two ways: through ReceiptPreviewCubit alone and through
 * PreviewDialog built from the same dependencies. The fixture supplies in-memory settings, a
 * scripted list of driver widths, a report builder and a printing fake. While hold is set, the
 * builder parks until the test puts its width into released, so a test decides when and in which
 * order builds finish. Results are read from the cubit's state, from the jobs the fake has kept
 * and from the page width found in the PDF itself.
 */
#include "features/all_sales/presentation/preview_dialog.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/shared_ui/buttons/custom_button.h"

#include "core/async/async.h"

#include "shipped_texts.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "core/localization/translator.h"
#include "coro_test.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tovix::all_sales::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// A report of one roll page of the given width.
QByteArray reportPdf(int widthMm) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The size has to be set before the painter begins, because beginning opens the first page. It
    // comes back in points: 72 mm is 72 / 25.4 * 72, about 204 pt.
    writer.setPageSize(QPageSize(QSizeF(widthMm, 120), QPageSize::Millimeter));
    QPainter p(&writer);
    p.drawText(QPointF(100, 200), QStringLiteral("Sales report %1").arg(widthMm));
    // Ending the painter completes the PDF in the buffer; bytes returned before that would be a
    // truncated document.
    p.end();
    return bytes;
}

// Prints into memory, as a PDF-file printer does: every accepted job's bytes are kept.
class PdfFilePrinting final : public SystemPrinting {
public:
    QList<SystemPrinter> printers() override { return list; }
    bool printPdf(const SystemPrinter& printer, const QString& jobName, const QByteArray& pdf, const ReceiptPageFormat&) override {
        // Recorded before accept is looked at, so a refused job lands in jobs too and only the
        // return value tells the caller of the refusal.
        jobs.push_back({printer.url, jobName, pdf});
        return accept;
    }
    struct Job {
        QString printer, name;
        QByteArray pdf;
    };
    QList<SystemPrinter> list{{QStringLiteral("pdf://file"), QStringLiteral("PDF file"), {}, {}, {}, true, true}};
    QList<Job> jobs;
    bool accept = true;
};

class ReceiptPreviewTest : public ::testing::Test {
protected:
    std::shared_ptr<LocalStorage> settings(std::map<QString, QString> values = {}) {
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::move(values));
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        return runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
    }
    // The builder captures the fixture, and its captures belong to the closure in d.build, not to
    // the coroutine, so both must outlive a parked build. Calling this twice with one storage
    // gives two cubits that share settings and printer.
    ReceiptPreviewCubit::Deps deps(std::shared_ptr<LocalStorage> storage, QList<int> driver) {
        ReceiptPreviewCubit::Deps d;
        d.start = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        d.end = QDateTime(QDate(2024, 5, 3), QTime(0, 0));
        d.storage = std::move(storage);
        d.printing = printing;
        d.driverWidths = [driver](const QString&) { return driver; };
        d.build = [this](int width) -> QCoro::Task<std::optional<GeneratedPdfFile>> {
            builds.push_back(width);
            // Both conditions are read again on every round, and the short delay gives the event
            // loop back to the test. A released width stays released for later builds of that
            // width.
            while (hold && !released.contains(width)) {
                auto waiting = async::delay(std::chrono::milliseconds(2));
                co_await std::move(waiting);
            }
            co_return GeneratedPdfFile{reportPdf(width), {}};
        };
        return d;
    }

    std::shared_ptr<PdfFilePrinting> printing = std::make_shared<PdfFilePrinting>();
    QList<int> builds;
    bool hold = false;
    QList<int> released;
};

// A stored 58 wins over a driver that reports 80. With nothing stored, the driver's {58, 76}
// selects its first width, 58, and 76 is appended to the standard 80, 72, 58. With neither, 80 is
// selected.
TEST_F(ReceiptPreviewTest, TheDriverWidthIsAdoptedOnlyWhenNothingIsStored) {
    const struct {
        std::map<QString, QString> stored;
        QList<int> driver;
        int selected;
        QList<int> sizes;
    } cases[] = {
        {{}, {58}, 58, {80, 72, 58}},
        {{{QStringLiteral("paperSize"), QStringLiteral("58")}}, {80}, 58, {80, 72, 58}},
        {{}, {58, 76}, 58, {80, 72, 58, 76}},
        {{}, {}, 80, {80, 72, 58}},
    };
    for (const auto& c : cases) {
        auto storage = settings(c.stored);
        ReceiptPreviewCubit cubit(deps(storage, c.driver));
        runTask(cubit.load());
        EXPECT_EQ(cubit.state().selectedSize, c.selected);
        EXPECT_EQ(cubit.state().sizes, c.sizes);
        EXPECT_EQ(cubit.state().selectedPrinter->url, QStringLiteral("pdf://file"));
        EXPECT_TRUE(cubit.state().pdf.has_value());
        EXPECT_EQ(storage->hasPaperSize(), !c.stored.empty());  // an adopted width is not stored
    }
}

// A preview built for a width no longer chosen is dropped; the older pages stay until the new
// ones arrive.
TEST_F(ReceiptPreviewTest, StalePreviewsAreDropped) {
    auto storage = settings({{QStringLiteral("paperSize"), QStringLiteral("80")}});
    ReceiptPreviewCubit cubit(deps(storage, {80}));
    runTask(cubit.load());
    const QByteArray first = *cubit.state().pdf;
    // Set only after load() has finished, as the first build would otherwise park with nobody to
    // release it.
    hold = true;
    cubit.selectSize(58);
    cubit.selectSize(72);
    ASSERT_TRUE(waitUntil([&] { return storage->paperSize() == 72; }));
    released.push_back(58);
    // The 58 build polls every 2 ms, so 30 ms lets it finish; only then does an unchanged preview
    // show that its result was dropped.
    tovix::test::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(cubit.state().pdf, first);
    released.push_back(72);
    ASSERT_TRUE(waitUntil([&] { return cubit.state().pdf != first; }));
    QByteArray shown = *cubit.state().pdf;
    QBuffer buffer(&shown);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    // Points back to millimetres: about 204 / 72 * 25.4 gives 72. The half millimetre absorbs
    // rounding and still tells 72 from 58 or 80.
    EXPECT_NEAR(doc.pagePointSize(0).width() / 72.0 * 25.4, 72, 0.5);
}

TEST_F(ReceiptPreviewTest, PrintsOneJobAtATimeAndShowsEachFailure) {
    auto storage = settings();
    ReceiptPreviewCubit cubit(deps(storage, {80}));
    runTask(cubit.load());
    // A build asked for from here on parks until 80 is released, so the second call can arrive
    // before the first print is through.
    hold = true;
    auto first = cubit.printReceipt();
    auto second = cubit.printReceipt();  // while the first runs: nothing
    released.push_back(80);
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_EQ(printing->jobs.size(), 1);
    EXPECT_EQ(printing->jobs[0].name, QStringLiteral("Sales report"));
    QBuffer buffer(&printing->jobs[0].pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_NEAR(doc.pagePointSize(0).width() / 72.0 * 25.4, 80, 0.5);
    EXPECT_TRUE(cubit.state().printed);

    // hold is still set here, but 80 is already in released, so this cubit loads without waiting.
    ReceiptPreviewCubit failing(deps(storage, {80}));
    runTask(failing.load());
    printing->accept = false;
    QStringList keys;
    // Collects one key for each reported state that carries a failure. Exactly two entries mean
    // that the second, identical failure is reported again and that no other state in between
    // repeats the first.
    auto sub = failing.listen([&](const ReceiptPreviewState& s) {
        if (!s.failureKey.isEmpty()) keys.push_back(s.failureKey);
    });
    runTask(failing.printReceipt());
    runTask(failing.printReceipt());
    EXPECT_EQ(keys, (QStringList{"PRINT_FAILED", "PRINT_FAILED"}));
    EXPECT_FALSE(failing.state().isPrinting);
}

// The roll widths read as the equipment page writes them, in the program's language.
TEST_F(ReceiptPreviewTest, TheRollWidthsAreNamedInTheProgramsLanguage) {
    tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    auto storage = settings({{QStringLiteral("paperSize"), QStringLiteral("80")}});
    PreviewDialog dialog(deps(storage, {80, 58}));
    // The dialog loads its settings on its own, so the size field has no choice until events have
    // run.
    ASSERT_TRUE(waitUntil([&] { return dialog.sizeField()->chosen().has_value(); }));
    EXPECT_EQ(dialog.sizeField()->chosen()->name.value_or(QString()), QStringLiteral("80 мм"));
    EXPECT_EQ(receiptWidthName(58), QStringLiteral("58 мм"));
}

TEST_F(ReceiptPreviewTest, TheDialogShowsThePreviewAndPrintsByKeyboard) {
    auto storage = settings();
    // Set before the dialog exists, so that its first build parks and the spinner can be seen.
    hold = true;
    PreviewDialog dialog(deps(storage, {80}));
    dialog.show();
    EXPECT_TRUE(dialog.spinner()->isVisible()) << "the spinner holds the place until the report is built";
    released.push_back(80);
    ASSERT_TRUE(waitUntil([&] { return dialog.previewRenders() == 1; }));
    EXPECT_FALSE(dialog.preview()->pixmap().isNull());
    EXPECT_FALSE(dialog.spinner()->isVisible());
    EXPECT_TRUE(dialog.preview()->isVisible());
    int closes = 0;
    QObject::connect(&dialog, &PreviewDialog::closeRequested, [&] { ++closes; });
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return printing->jobs.size() == 1; }));
    EXPECT_TRUE(dialog.printButton()->isLoading());
    // The button is still loading at this point: Escape must ask for closing even while a print is
    // under way.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace tovix::all_sales::test
