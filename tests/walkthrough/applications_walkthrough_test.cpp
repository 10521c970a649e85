// The payment service's set-up as the administrator does it: the applications page from the
// side navigation, the payment service's details, its connected shops, and the set-up sheet
// taking the second shop on with its Payme ids and the fiscal defaults.

#include "walkthrough_fixture.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "features/applications/presentation/applications_pages.h"
#include "features/applications/presentation/connected_shops_sheet.h"
#include "features/applications/presentation/tovix_pay_onboarding_sheet.h"
#include "features/main_page/side_navigation_bar.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QTableView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::ShellWalkthrough;

// Holds what this walk needs beyond the shared shell fixture: the mouse route to the applications
// page and the ids of the server's shops. The pages and sheets it handles are borrowed pointers,
// fetched again after each step that may replace them.
class ApplicationsWalkthrough : public ShellWalkthrough {
protected:
    // Returns null on failure instead of asserting, because a fatal ASSERT expands to a plain
    // return and can't be used in a function that returns a value. The caller must therefore check
    // the result before using it.
    applications::ApplicationsPage* openApplications() {
        auto* group = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("SETTINGS")));
        EXPECT_NE(group, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
        if (!group) return nullptr;
        QTest::mouseClick(group, Qt::LeftButton);
        // The entry is looked up only after its tile is shown, since it is the click on the group
        // that brings it into view.
        EXPECT_TRUE(waitUntil([&] { return shownTile(tovix::tr(QStringLiteral("MENU_APPLICATIONS"))) != nullptr; })) << "the settings group shows its applications";
        auto* entry = mainPage()->navigation()->tile(tovix::tr(QStringLiteral("MENU_APPLICATIONS")));
        EXPECT_NE(entry, nullptr);
        if (!entry) return nullptr;
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return router().location() == routes::applications; }, 5s)) << router().location().toStdString();
        // The route alone doesn't prove which widget was built for it; the cast gives null when
        // the current page is of another class.
        auto* page = qobject_cast<applications::ApplicationsPage*>(router().currentPage());
        EXPECT_NE(page, nullptr) << "the applications page is a real page";
        return page;
    }
    // Counts from zero with no range check, so shopId(1) is the second shop and the store must
    // hold at least two.
    QString shopId(int i) { return QString::fromStdString(server_->store().shops[i]["id"].get<std::string>()); }
};

TEST_F(ApplicationsWalkthrough, TheAdministratorConnectsTheSecondShopToThePaymentService) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("apps"));
    // A fatal failure inside signIn leaves only that helper, so the test has to ask for it and
    // stop here itself.
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("apps"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return !mainPage()->bloc()->state().permissions.isEmpty(); }, 10s));
    auto* page = openApplications();
    ASSERT_NE(page, nullptr);
    // State and row count are awaited together, so that Enter is not pressed on a list that has no
    // card yet.
    ASSERT_TRUE(waitUntil([&] { return page->shownState() == QLatin1String("loaded") && page->list()->model()->rowCount() == 1; }, 15s));
    shot(QStringLiteral("apps_catalogue"));

    // Enter on the card opens the payment service's page.
    window_.activateWindow();
    // Key presses follow the focus, and Qt gives a widget keyboard focus only in an active window,
    // hence the activation first.
    page->list()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router().location() == routes::applicationDetails; }, 5s));
    auto* details = qobject_cast<applications::ApplicationDetailsPage*>(router().currentPage());
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->editButton()->isVisible()) << "the demo company has the payment service installed";
    shot(QStringLiteral("apps_details"));

    // The page's keys where a keyboard's go, with the keys in the page (as after a click on it).
    details->setFocus();
    press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<applications::ConnectedShopsSheet*>(details->openSheet()) != nullptr; }, 10s)) << "keys at " << keyboardFocusName();
    auto* connected = qobject_cast<applications::ConnectedShopsSheet*>(details->openSheet());
    EXPECT_EQ(connected->table()->model()->rowCount(), 1) << "the first shop only";
    shot(QStringLiteral("apps_connected_shops"));
    // Its Edit button leads on to the set-up.
    ASSERT_TRUE(waitUntil([&] { return connected->table()->hasFocus(); }, 3s)) << "the sheet's table takes the keys; they are at " << keyboardFocusName();
    // This key replaces the open sheet, so the connected pointer is not used past it and
    // openSheet() is asked again.
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<applications::TovixPayOnboardingSheet*>(details->openSheet()) != nullptr; }, 10s)) << "keys at " << keyboardFocusName();
    auto* sheet = qobject_cast<applications::TovixPayOnboardingSheet*>(details->openSheet());
    ASSERT_TRUE(waitUntil([&] { return !sheet->bloc().state().loading && !sheet->bloc().state().rows.isEmpty(); }, 10s));
    shot(QStringLiteral("apps_setup_shops"));

    // The sheet's keys where a keyboard's go.
    sheet->toggleShopsList();
    ASSERT_TRUE(waitUntil([&] { return sheet->shopsList()->hasFocus(); }, 3s)) << "the shops list takes the keys; they are at " << keyboardFocusName();
    press(Qt::Key_Space);  // "all shops"
    // Checked without waiting, so the choice must be in the state once the key press returns. Two
    // rows also make index 1 valid for the table and for rows[1] below.
    ASSERT_EQ(sheet->bloc().state().rows.size(), 2);
    shot(QStringLiteral("apps_setup_both_shops"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sheet->bloc().state().step, applications::TovixPayOnboardingStep::integrations);

    QTableView* table = sheet->idsTable();
    table->setFocus();
    // Row 1 is the second shop. Text typed in column 1 ends up as its cashbox id, text in column 2
    // as its Payme secret.
    table->setCurrentIndex(table->model()->index(1, 1));
    // Moving onto a cell opens its editor (else the first key does); the id is typed there.
    const auto typeInto = [this, table](const QString& text) {
        // Looked up afresh on every call, because each cell gets its own editor and one from a
        // cell just left may still be a child of the table. The visibility check passes over it.
        const auto editor = [table]() -> QLineEdit* {
            for (auto* e : table->findChildren<CustomTextField*>(QStringLiteral("onboardingIdEditor"))) {
                if (e->isVisible()) return e->input();
            }
            return nullptr;
        };
        QString rest = text;
        // With no editor open, the first character goes to the table to open one and must not be
        // typed twice: for 6650a1b2c3d4e5f6 the "6" opens it and 650a1b2c3d4e5f6 follows. With an
        // editor already open, the whole text is typed.
        if (!editor()) {
            QTest::keyClicks(keyboardFocus(), text.left(1));
            rest = text.mid(1);
        }
        ASSERT_NE(editor(), nullptr);
        // The remaining keys go to whatever holds the focus, so typing before the editor has it
        // would send them elsewhere.
        ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }, 2s)) << "keys at " << keyboardFocusName();
        QTest::keyClicks(keyboardFocus(), rest);
    };
    typeInto(QStringLiteral("6650a1b2c3d4e5f6"));
    table->setCurrentIndex(table->model()->index(1, 2));
    typeInto(QStringLiteral("pM-Secret-Key-0042"));
    // Awaited while the secret's cell is still current, so the state has to take the text without
    // the cell being left.
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc().state().rows[1].paymeSecret == QLatin1String("pM-Secret-Key-0042"); }, 5s));
    table->setCurrentIndex(table->model()->index(1, 0));
    shot(QStringLiteral("apps_setup_ids"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sheet->bloc().state().step, applications::TovixPayOnboardingStep::fiscalization);
    // The click gives the field the focus that the typed digits rely on.
    QTest::mouseClick(sheet->ikpuField()->input(), Qt::LeftButton);
    QTest::keyClicks(keyboardFocus(), QStringLiteral("10202001001000000"));
    QTest::mouseClick(sheet->packageField()->input(), Qt::LeftButton);
    QTest::keyClicks(keyboardFocus(), QStringLiteral("1500437"));
    EXPECT_EQ(sheet->packageField()->input()->text(), QStringLiteral("1500437"));
    shot(QStringLiteral("apps_setup_fiscal"));

    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("tovixPayInstallSuccessSheet")) != nullptr; }, 15s));
    shot(QStringLiteral("apps_setup_done"));
    // Read only after the success sheet shows, when the set-up has been through the server. The
    // values typed in the table and the fiscal step must have arrived there unchanged.
    const Json& second = server_->store().payServiceShops[shopId(1)];
    EXPECT_EQ(second["status"], "active");
    EXPECT_EQ(second["paymego_cashbox_id"], "6650a1b2c3d4e5f6");
    EXPECT_EQ(second["default_ikpu"], "10202001001000000");
    auto* back = shown<QWidget>(QStringLiteral("tovixPayInstallSuccessSheet"))->findChild<CustomButton*>(QStringLiteral("installSuccessBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    // The sheet must be gone and no operation left running before the delete button is clicked, so
    // the next step starts from a settled page.
    ASSERT_TRUE(waitUntil([&] { return details->openSheet() == nullptr && details->bloc().state().running.empty(); }, 10s));
    shot(QStringLiteral("apps_details_after"));

    // The delete button asks first; the question is turned down and the service stays.
    QTest::mouseClick(details->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<applications::ApplicationDeleteDialog>() != nullptr; }, 5s));
    shot(QStringLiteral("apps_delete_question"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<applications::ApplicationDeleteDialog>() == nullptr; }, 5s));
    // The edit button stands for "installed" here, as it did when the page was first opened.
    EXPECT_TRUE(details->editButton()->isVisible()) << "still installed";
}

}  // namespace
}  // namespace tovix::app
