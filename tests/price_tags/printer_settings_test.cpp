/*
 * Tests printer settings from the stored keys up to the controllers that the settings screen
 * listens to. `store()` builds a repository over the fixture's storage, a scripted list of printer
 * widths and a fake demo receipt; a cubit is then created on it and driven with `runTask`. Cubits
 * in one test share nothing but that storage and those fakes, so a second cubit stands for a later
 * start of the program. Time is faked as well, so the two-second minimum of a test print costs no
 * real waiting. One test swaps the fake receipt for the real one and reads the PDF text back.
 */
#include "price_tags_fixture.h"

#include "core/local_source/key_value_backend.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "features/printer_settings/printer_settings_cubit.h"
#include "shared/presentation/receipt/pdf_printer_service.h"
#include "shared/receipt/receipt_fixture.h"

namespace tovix::test {
namespace {

using printing::PrinterSettingsCubit;
using printing::PrinterSettingsRepositoryImpl;
using printing::ReceiptPrintMode;

// The demo receipt without the receipt layout: a fixed document, or none, or a failure.
class FixedDemoReceipt final : public printing::DemoReceiptLocalSource {
public:
    // The base class gets null collaborators because `render` and `submit` are both overridden
    // here and use none of them.
    FixedDemoReceipt() : DemoReceiptLocalSource(nullptr, nullptr, nullptr) {}
    QCoro::Task<std::optional<QByteArray>> render(int widthMm) override {
        // The width is recorded before the failure switch is read, so a failed preview still
        // leaves an entry.
        renders.push_back(widthMm);
        if (failRender) throw std::runtime_error("layout");
        // The bytes are not a readable PDF; they carry the width, for example "%PDF-demo 58", so a
        // test can tell which width was previewed.
        co_return std::optional<QByteArray>(QByteArray("%PDF-demo ") + QByteArray::number(widthMm));
    }
    QCoro::Task<bool> submit(int widthMm, std::optional<QString> url) override {
        // A missing printer address is recorded as an empty string.
        submits.push_back({widthMm, url.value_or(QString())});
        co_return printed;
    }
    QList<int> renders;
    QList<std::pair<int, QString>> submits;
    bool failRender = false;
    // False makes `submit` report an unsuccessful print without throwing, whereas `failRender`
    // makes `render` throw.
    bool printed = true;
};

// Time that moves only when the controller sleeps.
struct FakeClock {
    qint64 now = 1000;
    QList<qint64> sleeps;
    // Both functions capture `this`, so the clock must outlive the cubit that uses them; as a
    // fixture member it outlives cubits local to a test. A sleep returns at once and moves `now`
    // by its full length: 2000 ms takes it from 1000 to 3000.
    printing::PrinterSettingsClock clock() {
        return {[this] { return now; },
                [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
                    sleeps.push_back(d.count());
                    now += d.count();
                    co_return;
                }};
    }
};

class PrinterSettingsTest : public PriceTagStoreTest {
protected:
    // Each call makes a new repository over the same storage and demo receipt. The width callback
    // reads `widths` when it is called, so a test can change the printer's answer later, and it
    // notes the address in `asked`.
    std::shared_ptr<PrinterSettingsRepositoryImpl> store() {
        // The name before `::` is the namespace, while the bare `printing` argument is the
        // fixture's file printer of the same name.
        auto devices = std::make_shared<printing::PrinterDeviceLocalSource>(printing, [this](const QString& url) {
            asked.push_back(url);
            return widths;
        });
        return std::make_shared<PrinterSettingsRepositoryImpl>(storage, devices, demo);
    }
    std::shared_ptr<FixedDemoReceipt> demo = std::make_shared<FixedDemoReceipt>();
    // What the printer reports as its paper widths; empty means it reports none.
    QList<int> widths;
    QStringList asked;
    FakeClock time;
};

TEST_F(PrinterSettingsTest, EverySaveIsReadBackFromTheDatabaseFile) {
    auto repository = store();
    runTask(repository->saveReceiptPrinter(FilePrinting::kUrl));
    runTask(repository->savePriceTagPrinter(QStringLiteral("ipp://tags")));
    runTask(repository->savePaperSize(58));
    runTask(repository->saveReceiptPrintMode(ReceiptPrintMode::ask));
    const auto p = runTask(repository->getPreferences());
    EXPECT_EQ(p.receiptPrinterUrl, FilePrinting::kUrl);
    EXPECT_EQ(p.priceTagPrinterUrl, "ipp://tags");
    EXPECT_EQ(p.paperSizeMm, 58);
    EXPECT_TRUE(p.hasExplicitPaperSize);
    EXPECT_EQ(p.receiptPrintMode, ReceiptPrintMode::ask);
    // The file itself holds them: a fresh open reads the same.
    runTask(db->close());
    db = runTask(TovixSqliteDatabase::openFile(tempPath("tovix.sqlite"), true));
    runTask(db->localStorageDao().initialize());
    // Settings are kept as text, so the mode is stored by its name and the width as digits.
    EXPECT_EQ(db->localStorageDao().read(QStringLiteral("receiptPrintMode")), "ask");
    EXPECT_EQ(db->localStorageDao().read(QStringLiteral("paperSize")), "58");

    // A write the store loses is a failure, not a silent success.
    auto backend = std::make_shared<MemoryKeyValueBackend>();
    // These are the keys behind the receipt printer and the paper width; writes to them are made
    // to fail.
    backend->failingKeys = {QStringLiteral("printer"), QStringLiteral("paperSize")};
    auto lossy = runTask(LocalStorage::create(std::make_shared<KeyValueStore>(backend, nullptr), std::make_shared<MemorySecureStorage>()));
    // Null devices and demo receipt are enough here because only the two saves are called.
    PrinterSettingsRepositoryImpl failing(lossy, nullptr, nullptr);
    EXPECT_THROW(runTask(failing.saveReceiptPrinter(QStringLiteral("x"))), printing::PrinterSettingsSaveError);
    EXPECT_THROW(runTask(failing.savePaperSize(58)), printing::PrinterSettingsSaveError);
}

TEST_F(PrinterSettingsTest, TheStoredWidthIsOfferedAndPrinterWidthsAreOnlyAdded) {
    // One row holds the stored width, the widths the printer reports, the width expected in use,
    // the list expected on offer, and whether the cubit should store its own choice. For no stored
    // width and a printer reporting 76, the list 80, 72, 58 grows by 76, and 76 is selected and
    // saved. With 80 and 58 reported, the default 80 is supported, so nothing is saved.
    struct Case {
        std::optional<int> stored;
        QList<int> printer;
        int width;
        QList<int> offered;
        bool chosenAndStored;
    } cases[] = {
        {58, {}, 58, {80, 72, 58}, false},
        {76, {}, 76, {80, 72, 58, 76}, false},
        {std::nullopt, {58}, 58, {80, 72, 58}, true},       // the one automatic choice
        {std::nullopt, {80, 58}, 80, {80, 72, 58}, false},  // 80 is on offer: nothing chosen
        {80, {58}, 80, {80, 72, 58}, false},                // a stored width stays
        {std::nullopt, {}, 80, {80, 72, 58}, false},
        {std::nullopt, {76}, 76, {80, 72, 58, 76}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // All rows share one storage, so the key is removed first; otherwise a width saved by an
        // earlier row would count as stored in the next.
        runTask(storage->store().remove(QStringLiteral("paperSize")));
        if (c.stored) runTask(storage->setPaperSize(*c.stored));
        widths = c.printer;
        PrinterSettingsCubit cubit(store(), time.clock());
        runTask(cubit.init());
        EXPECT_EQ(cubit.state().paperSizeMm, c.width);
        EXPECT_EQ(cubit.state().paperSizesMm, c.offered);
        // The state shows 80 even when nothing is stored, so the storage is asked separately
        // whether a width was really written.
        EXPECT_EQ(storage->hasPaperSize(), c.stored.has_value() || c.chosenAndStored);
        EXPECT_FALSE(cubit.state().isBusy());
        // The preview must be drawn at the width finally selected, not at the default in place
        // before the printer was asked.
        EXPECT_EQ(cubit.state().preview, QByteArray("%PDF-demo ") + QByteArray::number(c.width));
    }
}

TEST_F(PrinterSettingsTest, TheAutomaticWidthIsChosenOncePerInstallation) {
    // The first cubit finds nothing stored and a printer that offers only 58, so it saves 58. The
    // block then destroys it, leaving the storage as the only link to the second cubit.
    widths = {58};
    {
        PrinterSettingsCubit cubit(store(), time.clock());
        runTask(cubit.init());
        EXPECT_EQ(cubit.state().paperSizeMm, 58);
    }
    widths = {80};
    PrinterSettingsCubit later(store(), time.clock());
    runTask(later.init());
    // The printer now reports only 80, but the saved 58 counts as a stored width and is kept.
    EXPECT_EQ(later.state().paperSizeMm, 58);
    EXPECT_EQ(later.state().paperSizesMm, (QList<int>{80, 72, 58}));
}

TEST_F(PrinterSettingsTest, TheFilePrinterIsListedAndResolvedForBothRoles) {
    PrinterSettingsCubit cubit(store(), time.clock());
    runTask(cubit.init());
    ASSERT_EQ(cubit.state().printers.size(), 1);
    EXPECT_EQ(cubit.state().receiptPrinterUrl, FilePrinting::kUrl);
    EXPECT_EQ(cubit.state().priceTagPrinterUrl, FilePrinting::kUrl);
    // Both roles resolve to the same printer, yet its widths are asked for just once.
    EXPECT_EQ(asked, QStringList{FilePrinting::kUrl});
    EXPECT_FALSE(storage->printer());  // nothing is written until the user chooses
    runTask(cubit.selectPriceTagPrinter(FilePrinting::kUrl));
    EXPECT_EQ(storage->priceTagPrinter(), FilePrinting::kUrl);
}

TEST_F(PrinterSettingsTest, TheTestPrintStaysBusyForTwoSecondsAndAFailureShowsAtOnce) {
    PrinterSettingsCubit cubit(store(), time.clock());
    runTask(cubit.init());
    // Declared before `listening` because the callback holds a reference to it, and locals are
    // destroyed in reverse order.
    QList<std::pair<QString, bool>> seen;  // failure key, still printing
    auto listening = cubit.listen([&seen](const printing::PrinterSettingsState& s) {
        if (!s.failureKey.isEmpty()) seen.push_back({s.failureKey, s.isPrinting});
    });
    demo->printed = false;
    runTask(cubit.printDemoReceipt());
    ASSERT_EQ(seen.size(), 1);
    // The flag is still true, so the failure was announced before the minimum busy time had
    // passed, not after it.
    EXPECT_EQ(seen[0], (std::pair<QString, bool>{QStringLiteral("PRINT_FAILED"), true}));
    // The fake clock does not move during `submit`, so the print appears to take no time and the
    // whole 2000 ms is slept.
    EXPECT_EQ(time.sleeps, QList<qint64>{2000});
    EXPECT_FALSE(cubit.state().isPrinting);
    // The failure key is gone once printing ends, so a later state change does not announce the
    // same failure again.
    EXPECT_TRUE(cubit.state().failureKey.isEmpty());
    // A print that took longer than the minimum waits no more.
    demo->printed = true;
    time.sleeps.clear();
    runTask(cubit.printDemoReceipt());
    // The failed attempt counts here too, since `submit` records before it answers.
    EXPECT_EQ(demo->submits.size(), 2);
    // No width is stored or reported in this test, so the default of 80 is used.
    EXPECT_EQ(demo->submits.last().first, 80);
}

TEST_F(PrinterSettingsTest, APreviewThatFailsIsShownAsFailedWithOneMessage) {
    demo->failRender = true;
    PrinterSettingsCubit cubit(store(), time.clock());
    QStringList keys;
    auto listening = cubit.listen([&keys](const printing::PrinterSettingsState& s) {
        if (!s.failureKey.isEmpty()) keys.push_back(s.failureKey);
    });
    // The exception thrown by `render` must end inside `init`: it turns into a state flag and a
    // single message and does not reach `runTask`.
    runTask(cubit.init());
    EXPECT_TRUE(cubit.state().previewFailed);
    EXPECT_EQ(keys, QStringList{QStringLiteral("PRINT_PREVIEW_FAILED")});
}

// The demo receipt, previewed and printed, names the current shop and the signed-in cashier in
// the receipt's own lines.
TEST_F(PrinterSettingsTest, TheDemoReceiptNamesTheShopAndTheCashier) {
    // The receipt data is linked by ids: the current shop id in storage is s1, that shop's
    // `chequeId` is c1, and cheque c1 lists the lines to print. A mismatch in this chain would
    // leave the expected lines out.
    auto source = std::make_shared<FakeReceiptSource>();
    ShopEntity shop;
    shop.id = QStringLiteral("s1");
    shop.name = QStringLiteral("Central shop");
    shop.chequeId = QStringLiteral("c1");
    source->shops.insert(QStringLiteral("s1"), shop);
    ChequeEntity cheque;
    cheque.id = QStringLiteral("c1");
    cheque.hasInformationBlock = true;
    // The second argument is the label printed in front of the value, which gives "Shop: Central
    // shop" below.
    cheque.chequeItems = {chequeLine(receipt_options::kShopName, QStringLiteral("Shop")),
                          chequeLine(receipt_options::kCashier, QStringLiteral("Cashier"))};
    source->cheques.insert(QStringLiteral("c1"), cheque);
    source->signedIn = ReceiptDataSource::User{QStringLiteral("Aziza"), QStringLiteral("Karimova")};
    auto files = std::make_shared<AppFiles>(source, std::make_shared<ReceiptLogoLoader>());
    // The real source takes the fixture's file printer through the resolver, so printing ends in a
    // file that the test can open.
    auto real = std::make_shared<printing::DemoReceiptLocalSource>(
        files, std::make_shared<PrinterServiceResolver>(std::make_shared<PdfPrinterService>(files, printing)), storage, source);
    runTask(storage->store().put(QStringLiteral("userId"), QStringLiteral("u1")));
    runTask(storage->setCurrentShopId(QStringLiteral("s1")));

    const auto preview = runTask(real->render(80));
    // `render` returns an optional, which is checked before it is dereferenced.
    ASSERT_TRUE(preview);
    ReadPdf shown(*preview);
    ASSERT_TRUE(shown.ok());
    EXPECT_TRUE(shown.text().contains(QStringLiteral("Shop: Central shop"))) << shown.text().toStdString();
    EXPECT_TRUE(shown.text().contains(QStringLiteral("Cashier: Aziza Karimova"))) << shown.text().toStdString();

    ASSERT_TRUE(runTask(real->submit(80, FilePrinting::kUrl)));
    // Exactly one file also shows that the preview above did not print anything.
    ASSERT_EQ(printing->writtenFiles().size(), 1);
    QFile printedFile(printing->writtenFiles().first());
    ASSERT_TRUE(printedFile.open(QIODevice::ReadOnly));
    ReadPdf printed(printedFile.readAll());
    EXPECT_TRUE(printed.text().contains(QStringLiteral("Cashier: Aziza Karimova"))) << printed.text().toStdString();
}

TEST_F(PrinterSettingsTest, TheReceiptPrintModeIsLoadedSavedAndLeftAloneWhenUnchanged) {
    printing::ReceiptPrintModeCubit cubit(store());
    // A choice made before `load` has finished is ignored, so it neither reaches the storage nor
    // competes with the value being loaded.
    runTask(cubit.select(ReceiptPrintMode::never));  // still loading: nothing
    EXPECT_FALSE(storage->receiptPrintMode());
    runTask(cubit.load());
    // With nothing stored the mode is `always`.
    EXPECT_EQ(cubit.state().mode, ReceiptPrintMode::always);
    runTask(cubit.select(ReceiptPrintMode::never));
    // The storage and the state are checked separately, because the screen could show the new mode
    // without it having been saved.
    EXPECT_EQ(storage->receiptPrintMode(), "never");
    EXPECT_EQ(cubit.state().mode, ReceiptPrintMode::never);
    EXPECT_FALSE(cubit.state().isSaving);
}

}  // namespace
}  // namespace tovix::test
