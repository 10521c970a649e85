// The customers page as the administrator uses it against the demo server: a registration,
// finding it, the birthday filter, the customer's card, the deletion of a registration the server
// refused, and the spreadsheet export.

#include "walkthrough_fixture.h"

#include "core/utils/files/save_file_dialog.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/switches/switches.h"
#include "features/create_customer/presentation/create_customer_page.h"
#include "features/customers_list/presentation/customer_details_sheet.h"
#include "features/customers_list/presentation/customers_list_filter_panel.h"
#include "features/customers_list/presentation/customers_list_page.h"
#include "features/customers_list/presentation/customers_table.h"

#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tovix::app::customers_walkthrough {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;

// Saves where the walkthrough says, without a dialog.
class FixedSaveLocation : public SaveFileDialog {
public:
    explicit FixedSaveLocation(QString p) : path(std::move(p)) {}
    // Completes at once with the fixed path and ignores all three arguments. The optional always
    // holds a value, so the cancelled dialog is not exercised.
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, QString, QStringList) override { co_return std::optional<QString>(path); }
    QString path;
};

class CustomersWalkthrough : public walkthrough::ShellWalkthrough {};

TEST_F(CustomersWalkthrough, TheAdministratorRegistersFindsFiltersOpensAndExportsACustomer) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("customers"));
    // A fatal assertion inside a helper only returns from that helper, so the test body has to
    // check for it and stop by itself.
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("customers"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().permissions.isActive(QStringLiteral("client-delete")); }, 10s));
    const QString exportPath = tempPath(QStringLiteral("customers_export"));
    // The factory runs only when the dialog is first asked for, so it holds the path by value. The
    // scope has to be in place before the export near the end, and is dropped there by the same
    // name.
    runTask(getIt().pushScope(QStringLiteral("customers_export"), [exportPath](di::Container& scope) {
        scope.lazy<SaveFileDialog>([exportPath](di::Container&) { return std::make_shared<FixedSaveLocation>(exportPath); });
    }));

    router().go(routes::customersList);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<customers_list::CustomersListPage*>(router().currentPage()) != nullptr; }));
    auto* page = qobject_cast<customers_list::CustomersListPage*>(router().currentPage());
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().status == customers_list::CustomersListStatus::loaded; }, 10s));
    // Waited for apart from the status, as the statistics are an optional of their own in the
    // state.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().statistics.has_value(); }));
    // The starting count for the check near the end, which expects at least 41 once one more
    // customer is registered.
    EXPECT_GE(page->bloc()->state().total, 40);
    shot(QStringLiteral("customers_list"));

    // Registration with today's birthday.
    const QDate today = ShopClock::today();
    // Ctrl+N registers, as the create button does.
    ASSERT_TRUE(page->createButton()->isVisible());
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<create_customer::CreateCustomerPage>() != nullptr; }));
    auto* form = shown<create_customer::CreateCustomerPage>();
    QTest::keyClicks(form->firstNameField()->input(), QStringLiteral("Walkthrough"));
    QTest::keyClicks(form->lastNameField()->input(), QStringLiteral("Tester"));
    // Typed without a leading zero: on 5 March the keys are 5, then 3, then 1990.
    QTest::keyClicks(form->dayField()->input(), QString::number(today.day()));
    QTest::keyClicks(form->monthField()->input(), QString::number(today.month()));
    QTest::keyClicks(form->yearField()->input(), QStringLiteral("1990"));
    // The switch is one widget that draws several cells, so the click has to be aimed at the
    // middle of the first cell.
    QTest::mouseClick(form->genderSwitch(), Qt::LeftButton, {}, form->genderSwitch()->cellRect(0).center());
    QTest::keyClicks(form->phoneField()->input(), QStringLiteral("901230077"));
    // A click beside the form, as a hand slips: what was typed stays.
    settle();
    ASSERT_NO_FATAL_FAILURE(clickAsAPerson(&window_, QPoint(60, window_.height() / 2)));
    settle();
    // Comparing pointers proves that this is the same form, not one closed and opened anew with
    // empty fields.
    ASSERT_EQ(shown<create_customer::CreateCustomerPage>(), form) << "the form stays open";
    EXPECT_EQ(form->firstNameField()->input()->text(), QStringLiteral("Walkthrough"));
    shot(QStringLiteral("customers_registration"));
    QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<create_customer::CreateCustomerPage>() == nullptr; }, 10s));

    // Found by name once the store's change reaches the list.
    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(page->searchField(), QStringLiteral("walkthrough"));
    // Both conditions are needed: the total alone could be read while a load is still running. The
    // lower-case search also shows that letter case does not matter.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().total == 1 && !page->bloc()->state().isLoading; }, 10s));
    shot(QStringLiteral("customers_found"));
    // A copy, because the later searches and filters replace the list in the state while the id is
    // still needed to recognise this customer.
    const auto found = page->bloc()->state().customers.first();
    EXPECT_TRUE(found.createdOffline);

    // The birthday filter: today.
    page->searchField()->clear();
    // The empty search is also sent to the bloc directly, so the reset does not depend on what the
    // field emits when code clears it. A leftover search would narrow the birthday list as well.
    page->bloc()->add(customers_list::CustomersListSearchChanged{QString()});
    page->filterButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }));
    // Both ends are the start of today, which makes a range of one day. The customer was born in
    // 1990, so finding them below means that the year plays no part in the match.
    page->filterPanel()->cubit()->setBirthday(customers_list::CustomersDateRangeEntity{today.startOfDay(), today.startOfDay()});
    shot(QStringLiteral("customers_filter_panel"));
    page->filterPanel()->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().filter.birthday.has_value() && !page->bloc()->state().isLoading; }, 10s));
    // Looks for the id rather than a count, since other customers may share the birthday.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& c : page->bloc()->state().customers) {
            if (c.id == found.id) return true;
        }
        return false;
    },
                          10s));
    for (const auto& c : page->bloc()->state().customers) EXPECT_EQ(c.dateOfBirth->date().day(), today.day());
    shot(QStringLiteral("customers_birthdays"));

    // The card, opened from the name.
    auto* view = page->table()->view();
    const int nameColumn = int(page->table()->model()->columns().indexOf(customers_list::CustomersListColumn::fullName));
    // The scan has no upper bound. It relies on the wait above having seen this id in the bloc's
    // list, and on the table showing the same customers.
    int row = 0;
    while (page->table()->model()->customerAt(row).id != found.id) ++row;
    view->setFocus();
    view->setCurrentIndex(page->table()->model()->index(row, nameColumn));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown<customers_list::CustomerDetailsSheet>() != nullptr; }));
    shot(QStringLiteral("customers_card"));
    closeModal(shown<customers_list::CustomerDetailsSheet>());
    ASSERT_TRUE(waitUntil([&] { return shown<customers_list::CustomerDetailsSheet>() == nullptr; }));

    // A registration the server refuses (another till took the phone meanwhile) can be deleted.
    page->filterButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->filterPanel() != nullptr; }));
    page->filterPanel()->resetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().filter.birthday.has_value() && !page->bloc()->state().isLoading; }, 10s));
    // The phone as the till uploads it: the first registration's, with other last digits.
    ASSERT_TRUE(waitUntil([&] { return !server_->store().uploadedCustomers.isEmpty(); }, 20s));
    // Starting from an uploaded number gives the server's own format without spelling it out here.
    // The typed 901230077 ends in 77; cutting two digits and adding 88 gives the number that
    // 901230088 will be uploaded as.
    QString taken = QString::fromStdString(server_->store().uploadedCustomers.back()["phone_numbers"][0].get<std::string>());
    taken.chop(2);
    taken += QStringLiteral("88");
    // Goes straight into the server's store before the second registration, so the number is
    // already taken there when the till uploads its own customer.
    server_->store().customers.push_back(demo::Json{{"id", "customer-other-till"},
                                                    {"first_name", "Other"},
                                                    {"last_name", "Till"},
                                                    {"external_id", "9999"},
                                                    {"middle_name", ""},
                                                    {"phone_numbers", demo::Json::array({taken.toStdString()})}});
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<create_customer::CreateCustomerPage>() != nullptr; }));
    // The earlier pointer belonged to the form that has closed, so the new one is fetched. Only a
    // first name and a phone are filled in this time, which is enough to submit.
    form = shown<create_customer::CreateCustomerPage>();
    QTest::keyClicks(form->firstNameField()->input(), QStringLiteral("Refused"));
    QTest::keyClicks(form->phoneField()->input(), QStringLiteral("901230088"));
    QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
    // The form closes before any refusal shows: the registration is accepted at the till first,
    // and the server's answer reaches the row later.
    ASSERT_TRUE(waitUntil([&] { return shown<create_customer::CreateCustomerPage>() == nullptr; }, 10s));
    page->searchField()->clear();
    QTest::keyClicks(page->searchField(), QStringLiteral("refused"));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().total == 1 && !page->bloc()->state().isLoading; }, 10s));
    // The row count is tested first, so row 0 is asked about only when it exists. The long limit
    // leaves time for the upload and its refusal.
    ASSERT_TRUE(waitUntil([&] { return page->table()->model()->rowCount() == 1 && page->table()->model()->isDeletable(0); }, 30s))
        << "the server's refusal reaches the row";
    shot(QStringLiteral("customers_refused"));
    view->setFocus();
    view->setCurrentIndex(page->table()->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return shown<CustomButton>(QStringLiteral("deleteCustomerConfirm")) != nullptr; }, 10s));
    shot(QStringLiteral("customers_delete_dialog"));
    shown<CustomButton>(QStringLiteral("deleteCustomerConfirm"))->click();
    // The search for "refused" is still in force, so a total of 0 means that this one customer is
    // gone, not that the list is empty.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().total == 0 && !page->bloc()->state().isLoading; }, 10s));
    shot(QStringLiteral("customers_deleted"));
    page->searchField()->clear();
    page->bloc()->add(customers_list::CustomersListSearchChanged{QString()});
    // The 40 or more from the start plus the first registration. The bound is open upwards, so the
    // other till's customer may have been downloaded by now or not.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().total >= 41 && !page->bloc()->state().isLoading; }, 10s));

    // The export of the listed customers.
    QTest::keyClick(page, Qt::Key_E, Qt::ControlModifier);
    // The chosen path has no extension, and the export adds it. A file can exist before it is
    // fully written, so the end of the export is awaited too.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(exportPath + QStringLiteral(".xlsx")) && !page->bloc()->state().isExporting; }, 20s));
    shot(QStringLiteral("customers_exported"));

    // Takes the fixed save location out of the shared container again, so that it does not outlast
    // this test.
    runTask(getIt().dropScope(QStringLiteral("customers_export")));
}

}  // namespace tovix::app::customers_walkthrough
