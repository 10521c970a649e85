// Renders the kit's widgets in their main states to PNG files under the build folder
// ("gallery/shared_ui") for a reviewer to look at.

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/shared_ui/keyboard/custom_keyboard.h"
#include "core/shared_ui/keyboard/keyboard_key.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/status/outbound_status.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;

// Each test fills the fixture's window, shows it and saves grabs of it or of dialogs over it. The
// checks cover only the files written, so a widget that looks wrong still passes until somebody
// opens the picture.
class GalleryTest : public test::KitTest {
protected:
    static QString folder() {
        // The path starts from the program's own folder, not the working directory, so a run from
        // anywhere writes to the same place: a program in build/tests gives
        // build/gallery/shared_ui. mkpath also succeeds when the folder is already there.
        const QString f = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery/shared_ui");
        QDir().mkpath(f);
        return QDir(f).absolutePath();
    }
    static void save(QWidget* w, const QString& name) {
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
        // Lets pending layout and paint events run, so the grab shows the widget's settled state.
        test::pumpEvents(30ms);
        const QString file = QDir(folder()).filePath(name + ".png");
        // A failed ASSERT returns from save only; the calling test goes on to its next picture.
        ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
        EXPECT_GT(QFileInfo(file).size(), 500) << file.toStdString();
    }
    // Returns the fixture's own window, which the caller must not delete. The style rule names the
    // page by its object name, so the white background is not inherited by the widgets placed on
    // it.
    QWidget* panel(QSize size) {
        window->resize(size);
        window->setObjectName("galleryPage");
        window->setStyleSheet("#galleryPage { background: white; }");
        return window.get();
    }
};

TEST_F(GalleryTest, Keyboards) {
    // Room above the keys for the long-press variants, as the page gives it.
    auto* host = panel({900, 420});
    auto* kb = new CustomKeyboard("cyrillic", host);
    // No layout manages the keyboard here: 100 px above plus its 320 px make up the page's height
    // of 420.
    kb->setGeometry(0, 100, 900, 320);
    showWindow();
    save(host, "keyboard_cyrillic");
    QTest::mouseClick(kb->key("shift"), Qt::LeftButton);
    save(host, "keyboard_cyrillic_shift");
    kb->setHostLayout("latin");
    test::pumpEvents(20ms);
    // The press is held without a release, since the variants open only after a long press; the
    // picture is taken before the button is let go.
    QTest::mousePress(kb->key("e"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return kb->variantPanel() != nullptr; }));
    save(host, "keyboard_latin_variants");
    QTest::mouseRelease(kb->key("e"), Qt::LeftButton);
    kb->setHostLayout("numeric");
    test::pumpEvents(20ms);
    save(host, "keyboard_numeric");
}

TEST_F(GalleryTest, KeypadPaginationAndButtons) {
    auto* host = panel({760, 520});
    auto* column = new QVBoxLayout(host);
    column->addWidget(new CompactNumericKeypad(host));
    auto* bar = new QHBoxLayout;
    auto* pages = new PaginationWidget(host);
    pages->setPages(5, 10);
    auto* sizes = new PaginationSortWidget(host);
    sizes->setLimit(20);
    bar->addWidget(pages);
    bar->addStretch();
    bar->addWidget(sizes);
    column->addLayout(bar);
    auto* buttons = new QHBoxLayout;
    auto* normal = new CustomButton("Pay", QColor(0x1F, 0x78, 0xFF), Qt::white, host);
    auto* loading = new CustomButton("Pay", QColor(0x1F, 0x78, 0xFF), Qt::white, host);
    loading->setLoading(true);
    auto* disabled = new CustomButton("Pay", QColor(0x1F, 0x78, 0xFF), Qt::white, host);
    disabled->setDisabledLook(true);
    // The three buttons share text, colours and size, so the picture shows only the difference in
    // state. Together they take 588 of the 760 px, leaving 172 for the round button, spacing and
    // margins.
    for (auto* b : {normal, loading, disabled}) {
        b->setFixedSize(196, 56);
        buttons->addWidget(b);
    }
    buttons->addWidget(new CircularButton(AppIcons::close(), host));
    column->addLayout(buttons);
    auto* statuses = new QHBoxLayout;
    for (auto s : {OutboundEntityStatus::synced, OutboundEntityStatus::sending, OutboundEntityStatus::failed}) {
        statuses->addWidget(new OutboundStatusIcon(s, host));
    }
    statuses->addStretch();
    column->addLayout(statuses);
    showWindow();
    save(host, "keypad_pagination_buttons_status");
}

TEST_F(GalleryTest, FieldsAndFlash) {
    auto* host = panel({1390, 520});
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(40, 140, 40, 40);
    auto* name = new CustomTextField(host);
    name->setTitle("Name", true);
    name->setHint("Customer name");
    auto* error = new CustomTextField(host);
    error->setTitle("Amount");
    error->input()->setText("12 500");
    error->setHasError(true);
    auto* phone = new CustomMultiPhoneField("UZ", host);
    column->addWidget(name);
    column->addWidget(error);
    column->addWidget(phone);
    column->addStretch();
    showWindow();
    phone->input()->setFocus();
    // The digits go in as key events, through the field's own input handling, unlike the amount
    // above, which is set directly.
    QTest::keyClicks(phone->input(), "90123");
    AppFlashBar::show(host, "The receipt could not be printed", FlashBarType::success, 600);
    test::pumpEvents(600ms);  // the slide-in
    save(host, "fields_phone_flash");
}

TEST_F(GalleryTest, Dialogs) {
    showWindow();
    // The dialogs built on the stack are destroyed when the test body ends, before the fixture's
    // window, so their parent never deletes them.
    CommonAlertDialog alert(
        "warning_circular", "Delete the order?", "The order and its payments are deleted for good.",
        [](QDialog& d) { d.accept(); }, {}, {}, window.get());
    // show() returns at once, where exec() would wait for someone to close the dialog.
    alert.show();
    save(&alert, "dialog_alert");
    auto* notice = NoticeDialog::actionRequiresInternetConnection(window.get());
    notice->show();
    save(notice, "dialog_offline");
    QStringList codes;
    // The number is padded to three digits, so the 23 codes differ and end in 001 to 023.
    for (int i = 1; i <= 23; ++i) codes << QString("0104600439931256215%1").arg(i, 3, 10, QChar('0'));
    MarkingCodesDialog marking("Milk 3.2% 1 l", codes, window.get());
    marking.resize(784, 760);
    marking.show();
    marking.choosePage(3);
    save(&marking, "dialog_marking_codes");
    ChooseRegionSheet sheet("UZ", window.get());
    sheet.show();
    save(&sheet, "region_chooser");
}

}  // namespace
}  // namespace tovix
