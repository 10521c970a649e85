// Renders the sale screen's dialogs in their main states to PNG files under the build folder
// ("gallery/new_sale") for a reviewer.

#include "features/shared/gcc_workarounds.h"

#include "cashbox_dialogs_fixture.h"

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shipped_texts.h"
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::sale::test {
namespace {

using namespace std::chrono_literals;
using tovix::test::waitUntil;

// Draws a made-up receipt into memory and returns the bytes of a one-page PDF. The sums agree with
// each other: 2 x 5 000 and 1 x 4 500 give the 14 500 of the total line.
QByteArray samplePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(80, 140), QPageSize::Millimeter));
    // Drawing coordinates are in dots of this resolution, so 80 mm of paper is about 639 units
    // wide (80 / 25.4 * 203) and 140 mm about 1119 high. Changing it moves and rescales the text
    // placed below.
    writer.setResolution(203);
    QPainter p(&writer);
    QFont f = p.font();
    f.setPointSize(9);
    p.setFont(f);
    const QStringList lines{QStringLiteral("MAIN SHOP"), QStringLiteral("Receipt #1042"), QString(), QStringLiteral("Water 0.5 l     2 x 5 000"),
                            QStringLiteral("Bread           1 x 4 500"), QString(), QStringLiteral("TOTAL             14 500")};
    int y = 80;
    for (const auto& line : lines) {
        p.drawText(40, y, line);
        y += 60;
    }
    // Ending the painter finishes the document; the bytes have to be complete before they are
    // returned.
    p.end();
    return bytes;
}

// Members are built in order, so texts_ exists before window and outlives it. Dialogs are locals
// of the tests with window as parent, and they are destroyed before the fixture's members.
class SaleDialogsGallery : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1390, 900);
        window.show();
    }
    // Shows the widget and writes its picture, replacing one of the same name. The folder hangs on
    // the executable's directory, so the working directory of the run does not matter. A failed
    // ASSERT here returns only from save(): the test is marked as failed but goes on to its next
    // picture.
    static void save(QWidget* w, const QString& name) {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gallery/new_sale"));
        QDir().mkpath(folder);
        // Alone, without the overlay's white surface under it.
        QPalette white = w->palette();
        white.setColor(QPalette::Window, Qt::white);
        w->setPalette(white);
        w->show();
        // Gives the work queued by show() time to run before the widget is grabbed.
        tovix::test::pumpEvents(150ms);
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
    }
    ::tovix::test::ShippedTextsAndIcons texts_;
    QWidget window;
};

TEST_F(SaleDialogsGallery, MarkingCodeDialogs) {
    SaleProductEntity p;
    p.name = QStringLiteral("Mineral water 0.5 l");
    p.sku = QStringLiteral("W-05");
    p.barcode = QStringLiteral("4601234567893");
    SaleMeasurementUnitEntity unit;
    unit.shortName = QStringLiteral("pc");
    p.measurementUnit = unit;
    new_sale::ScanMarkedProductDialog scan(false, {QStringLiteral("0104601234567893215ABCDEFGHIJKL")}, p, {}, &window);
    save(&scan, QStringLiteral("marking_scan"));
    scan.input()->setText(QStringLiteral("not a code"));
    // submit() takes the code as an argument, so no key press is needed; the field is filled
    // separately for the picture.
    scan.submit(scan.input()->text());
    save(&scan, QStringLiteral("marking_scan_error_badge"));

    // The return dialog takes an order line instead of a sale product, so the name and barcode are
    // copied over to show the same article in both dialogs.
    OrderItemEntity line;
    ProductEntity product;
    product.name = p.name;
    product.barcode = p.barcode;
    line.product = product;
    line.measurementValue = 2;
    new_sale::ReturnMarkedProductDialog ret(line, &window);
    save(&ret, QStringLiteral("marking_return"));
}

TEST_F(SaleDialogsGallery, SellerDialogsAndTiles) {
    QList<UserEntity> users;
    for (const auto& [first, last] : QList<std::pair<QString, QString>>{{QStringLiteral("Ann"), QStringLiteral("Lee")},
                                                                        {QStringLiteral("Bob"), QStringLiteral("Ray")},
                                                                        {QStringLiteral("Cid"), QStringLiteral("Tan")},
                                                                        {QStringLiteral("Dan"), QStringLiteral("Moe")}}) {
        UserEntity u;
        // The first name doubles as the id, so the first names in the list above must stay
        // different.
        u.id = first;
        u.firstName = first;
        u.lastName = last;
        users << u;
    }
    new_sale::SelectSellerDialog select(users, {users[1]}, &window);
    save(&select, QStringLiteral("seller_select"));
    new_sale::ChangeSellerDialog change(users, &window);
    save(&change, QStringLiteral("seller_change"));

    // The bar has no parent and is therefore a window of its own. It owns the layout and the
    // tiles, which need no delete.
    QWidget bar;
    bar.setStyleSheet(QStringLiteral("background: white;"));
    auto* row = new QHBoxLayout(&bar);
    // Three tiles from four users keeps users[i] in range. Only the first tile gets true for its
    // flag, so the picture holds both looks side by side.
    for (int i = 0; i < 3; ++i) {
        row->addWidget(new new_sale::SellerTile(Option{users[i].id, new_sale::sellerFullName(users[i]), std::nullopt}, {}, {}, i == 0,
                                                new_sale::sellerColor(i), &bar));
    }
    save(&bar, QStringLiteral("seller_tiles"));
}

TEST_F(SaleDialogsGallery, ParkingSheetAndLockedNotice) {
    // The callback does nothing and answers true, so the sheet needs no order behind it.
    new_sale::CreatePostponeSheet sheet([]() -> QCoro::Task<bool> { co_return true; }, &window);
    sheet.selectPreset(259200);
    sheet.noteField()->setPlainText(QStringLiteral("Customer comes back after lunch"));
    save(&sheet, QStringLiteral("parking_sheet"));
    new_sale::EditDisabledPostponeDialog locked(&window);
    save(&locked, QStringLiteral("parking_locked_notice"));
}

TEST_F(SaleDialogsGallery, ReceiptPreview) {
    const QByteArray pdf = samplePdf();
    // The loader holds its own copy of the bytes and ignores its int argument, so whatever it is
    // asked for gets the same receipt.
    new_sale::SaleReceiptPreviewDialog loaded([pdf](int) -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<QByteArray> out = pdf;
        co_return out;
    },
                                              {}, &window);
    loaded.show();
    // The preview is filled asynchronously; without this wait the picture could catch the dialog
    // before its pages are there.
    ASSERT_TRUE(waitUntil([&] { return loaded.previewKind() == QStringLiteral("pages"); }));
    save(&loaded, QStringLiteral("receipt_preview"));
    // An empty optional is how a loader reports that there is no document, which leads to the
    // failed view.
    new_sale::SaleReceiptPreviewDialog failed([](int) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }, {}, &window);
    failed.show();
    ASSERT_TRUE(waitUntil([&] { return failed.previewKind() == QStringLiteral("failed"); }));
    save(&failed, QStringLiteral("receipt_preview_failed"));
}

TEST_F(SaleDialogsGallery, CashBoxDialogs) {
    // The harness is declared before the dialogs because they use its bloc and have to be
    // destroyed first.
    CashboxDialogsHarness h;
    new_sale::CashBoxOperations popup({}, {}, &window);
    save(&popup, QStringLiteral("cashbox_operations"));

    new_sale::ExitCashboxAlertDialog confirm(*h.bloc, {}, h.view(), {QStringLiteral("#12 (1 113 000 UZS)")}, &window);
    save(&confirm, QStringLiteral("cashbox_exit_confirm"));

    // The counts must be in place before tick() reads them. The first number is the one expected
    // back from pendingCount().
    h.counts = {3, 0, 0, 7};
    new_sale::ExitCashboxAlertDialog processing(*h.bloc, {}, h.view(), {}, &window);
    processing.show();
    processing.confirm();
    ASSERT_TRUE(waitUntil([&] { return processing.view() == new_sale::ExitCashboxAlertDialog::View::processing; }));
    // Ticking by hand makes the new counts arrive at a known moment for the picture.
    processing.processDialog()->tick();
    ASSERT_TRUE(waitUntil([&] { return processing.processDialog()->pendingCount() == 3; }));
    save(&processing, QStringLiteral("cashbox_exit_progress"));

    // Nothing is pending any more, but the second count is 2, and that turns the progress view
    // into the error view. The same dialog is carried on from the step before, so the order of
    // these pictures matters.
    h.counts = {0, 2, 0, 7};
    processing.processDialog()->tick();
    ASSERT_TRUE(waitUntil([&] { return processing.processDialog()->showsErrors(); }));
    save(&processing, QStringLiteral("cashbox_exit_sync_errors"));

    h.setOnline(false);
    save(&processing, QStringLiteral("cashbox_exit_no_internet"));
    // Back online before the next dialog, which gets its dependencies from the same harness.
    h.setOnline(true);

    new_sale::ChangeCashBoxDialog change(QStringLiteral("cb1"), QStringLiteral("s1"), h.changeDeps(), &window);
    change.show();
    // The selected cash box arrives later than the window, so the picture waits for it.
    ASSERT_TRUE(waitUntil([&] { return change.bloc().state().selectedCashBox.has_value(); }));
    save(&change, QStringLiteral("cashbox_change"));
}

}  // namespace
}  // namespace tovix::sale::test
