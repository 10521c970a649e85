// Renders the switches, page header parts, date input and select fields to PNG files under
// the build folder ("gallery/shared_ui") for a reviewer to look at.

#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/search/search_field_with_overlay.h"
#include "core/shared_ui/switches/switches.h"
#include "shared/presentation/widgets/select/search_option.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;

class PartsGalleryTest : public test::KitTest {
protected:
    // Pumps events before grabbing, so the picture shows the widgets at rest. A failed write ends
    // only this helper, and the test goes on to its next picture with the failure recorded.
    static void save(QWidget* w, const QString& name) {
        // The folder is found from the test program's own location and not from the working
        // directory, so the pictures land in the same place wherever the test is started.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery/shared_ui");
        QDir().mkpath(folder);
        test::pumpEvents(300ms);  // slides and fades settle
        const QString file = QDir(folder).filePath(name + ".png");
        ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
    }
};

TEST_F(PartsGalleryTest, SwitchesAndPageHeader) {
    window->setObjectName("galleryPage");
    // The selector names the page, so the white background applies to the window alone. Without it
    // the rule would reach the child widgets and paint over their own look. The object name set
    // above has to match.
    window->setStyleSheet("#galleryPage { background: white; }");
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    auto* bar = new PageSearchBar("Search by order number", {}, window.get());
    bar->setFilterOpen(true);
    column->addWidget(bar);
    column->addWidget(new PageTabSelection({"All sales", "Returns", "Not sent"}, 0, 2, window.get()));
    auto* custom = new CustomSwitch("Retail", "Wholesale", window.get());
    custom->setSecondSelected(true);
    column->addWidget(custom);
    auto centred = [](const char* text) {
        auto* l = new QLabel(text);
        l->setAlignment(Qt::AlignCenter);
        return static_cast<QWidget*>(l);
    };
    column->addWidget(new AppSwitch({centred("Card"), centred("Cash")}, 0, window.get()));
    column->addWidget(new MultiOptionSwitch({"Day", "Week", "Month"}, 1, window.get()));
    column->addWidget(new SettingToggleCard("Print receipts", "Print a receipt after every sale", true, window.get()));
    column->addStretch();
    showWindow();
    save(window.get(), "switches_and_page_header");
}

TEST_F(PartsGalleryTest, DateRangeAndSelectFieldsOpen) {
    window->setObjectName("galleryPage");
    window->setStyleSheet("#galleryPage { background: white; }");
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(32, 32, 32, 32);
    auto* row = new QHBoxLayout;
    // Six days back up to today makes a range of seven days with both ends counted. It is taken
    // from the current date, so the text in this picture changes from day to day.
    auto* date = new DateSelectOverlay({.label = "Period",
                                        .mode = DateSelectMode::range,
                                        .start = QDateTime(QDate::currentDate().addDays(-6), QTime(0, 0)),
                                        .end = QDateTime(QDate::currentDate(), QTime(0, 0))},
                                       window.get());
    row->addWidget(date);
    auto* multi = new MultiSelectableSearch({.label = "Tags", .options = {{"1", "Red", {}}, {"2", "Green", {}}}, .selected = {{"1", "Red", {}}}, .canCreate = true},
                                            window.get());
    row->addWidget(multi);
    column->addLayout(row);
    column->addStretch();
    showWindow();
    // The calendar is opened and saved first; the click on the other field then moves the focus
    // before the second picture is taken.
    QTest::mouseClick(date->field()->input(), Qt::LeftButton);
    save(window.get(), "date_range_open");
    QTest::mouseClick(multi->field()->input(), Qt::LeftButton);
    // "Blue" is not among the options Red and Green, and canCreate is set, so the list has a
    // reason to offer a new entry.
    QTest::keyClicks(multi->field()->input(), "Blue");
    // Together with the 300 ms inside save() the list has 700 ms to react to the typed text.
    test::pumpEvents(400ms);
    save(window.get(), "multi_select_create_entry");
}

}  // namespace
}  // namespace tovix
