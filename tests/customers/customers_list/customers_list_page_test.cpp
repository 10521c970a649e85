/*
 * Drives the customers list page as a user would, over the database of the customer fixture, and
 * checks its smaller parts on their own. In the page tests data runs from the DAOs through the
 * repository into the page's bloc, and from its state into the table, the paging row and the
 * placeholder. Loading finishes later than the event that asked for it, so the tests wait for a
 * bloc state before they look at widgets. The tests from the table parts on need no database: they
 * call the model, the filter panel, the details sheet and the text functions directly.
 */
#include "core/database/customer/customer_fixture.h"
#include "customers_list_fakes.h"

#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "features/customers_list/data/customers_list_repository_impl.h"
#include "features/customers_list/domain/customer_display_texts.h"
#include "features/customers_list/presentation/customer_details_sheet.h"
#include "features/customers_list/presentation/customers_list_filter_panel.h"
#include "features/customers_list/presentation/customers_list_page.h"
#include "features/customers_list/presentation/customers_table.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "shared/presentation/widgets/select/search_option.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

namespace tovix::customers_list::page_tests {

using test::runTask;
using test::waitUntil;

// The page works through the repository, the repository through the two DAOs, and those through
// the base fixture's database. They are therefore built in that order and released from the page
// back.
class CustomersPageTest : public test::CustomerDaoTest {
protected:
    // The base goes first, since it provides the db that the DAOs are built on. The company is
    // fixed to c1, the one whose customers the page lists.
    void SetUp() override {
        CustomerDaoTest::SetUp();
        list = std::make_shared<CustomerListDao>(*db);
        columns = std::make_shared<CustomerListColumnDao>(*db);
        repository = std::make_shared<CustomersListRepositoryImpl>(
            list, columns, std::make_shared<test::FakeCustomerDeletionGateway>(), [] { return QStringLiteral("c1"); },
            [] { return QDateTime::currentDateTime(); });
    }
    // The page goes before the things it reads from, and the database last. The status source is
    // set through a static call and would outlive the test, so it is emptied here, or the next
    // test would see this one's statuses.
    void TearDown() override {
        page.reset();
        EntityStatusSources::setSource({});
        repository.reset();
        list.reset();
        columns.reset();
        CustomerDaoTest::TearDown();
    }
    // Builds and shows a page with the given rights and returns once its first load is done. A
    // second call in the same test replaces the earlier page. The rights are captured by value,
    // because the page may ask for them after this call has ended.
    void open(QSet<QString> rights) {
        CustomersListPage::Services s;
        s.repository = repository;
        s.shops = std::make_shared<test::FakeShopRepository>();
        s.can = [rights](const QString& slug) { return rights.contains(slug); };
        s.currency = [] { return QStringLiteral("UZS"); };
        page = std::make_unique<CustomersListPage>(std::move(s));
        page->resize(1390, 900);
        // Qt reports a child as visible only when its window is shown, so the isVisible checks
        // depend on this. The fixed size above keeps the measured widths the same from run to run.
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().status == CustomersListStatus::loaded; }));
    }

    std::shared_ptr<CustomerListDao> list;
    std::shared_ptr<CustomerListColumnDao> columns;
    std::shared_ptr<CustomersListRepositoryImpl> repository;
    std::unique_ptr<CustomersListPage> page;
};

TEST_F(CustomersPageTest, RightsDecideTheButtonsAndTheTableActions) {
    QList<CustomerSnapshot> people;
    // These 41 and the failed one below make 42, the number the statistics tile must show and more
    // than one page holds.
    for (int i = 0; i < 41; ++i) people.push_back(customer(QStringLiteral("p%1").arg(i), QStringLiteral("Person %1").arg(i)));
    auto failed = customer("failed", "Failed upload");
    failed.createdOffline = true;
    // A date far ahead puts this customer in the first row, where the checks for row 0 expect it.
    failed.createdAt = "2099-01-01 00:00:00";
    people.push_back(failed);
    runTask(dao->addBulk(people));
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSnapshot snapshot(QDateTime::currentDateTime());
    snapshot.set(OutboundEntityKind::customer, "failed", OutboundEntityStatus::failed);
    feed->publish(snapshot);
    // Set before the page is opened, so its first rows already have a status. The lambda shares
    // ownership of the feed and keeps it alive until TearDown replaces the source.
    EntityStatusSources::setSource([feed] { return feed; });

    open({});
    EXPECT_FALSE(page->createButton()->isVisible());
    EXPECT_FALSE(page->downloadButton()->isVisible());
    // Row 0 is the failed offline customer, which its status would allow to be deleted, so what
    // holds it back here is the missing right.
    EXPECT_FALSE(page->table()->model()->isDeletable(0));
    EXPECT_TRUE(page->pagingRow()->isVisible());

    open({"client-card", "client-card-edit", "client-delete", "clients-download"});
    EXPECT_TRUE(page->createButton()->isVisible());
    EXPECT_TRUE(page->downloadButton()->isVisible());
    EXPECT_EQ(page->table()->model()->customerAt(0).id, "failed");
    EXPECT_FALSE(page->table()->model()->isDeletable(1)) << "a customer received from the server is never deletable";
    EXPECT_EQ(page->statisticsValue(0)->text(), "42 " + tovix::tr("CUSTOMERS_LIST_STATS_UNIT"));

    page->bloc()->add(CustomersListLimitChanged{20});
    // The limit can change in the state before the new rows arrive, so the wait also asks for the
    // loading to be over.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().limit == 20 && !page->bloc()->state().isLoading; }));
    EXPECT_EQ(page->table()->model()->rowCount(), 20);
    // That makes 1379 pixels, more than the window's 900: the table does not scroll its rows
    // itself, the page scrolls the table.
    EXPECT_EQ(page->table()->height(), 20 * 65 + 79) << "the grid shows every row of the page";
    // The kit's export button, with its text and icon tile.
    EXPECT_EQ(page->downloadButton()->label()->text(), tovix::tr(QStringLiteral("SHARED_DOWNLOAD")));
    EXPECT_EQ(page->downloadButton()->height(), 48);

    // The next page while the store is busy: the rows wait under the veil.
    {
        // The store stays busy until the veil has been looked at.
        auto released = std::make_shared<std::atomic<bool>>(false);
        auto busy = [released](sql::Session&) {
            // Gives up after 2000 waits of 5 ms, about ten seconds, so a failed check cannot hold
            // the store forever. The flag is shared, so it still exists for the job if an
            // assertion leaves this block early.
            for (int i = 0; i < 2000 && !released->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        };
        auto holding = db->run(std::move(busy));
        // Sent after the store was given its long job, so the page cannot load yet and the veil
        // stays up long enough to be seen.
        page->bloc()->add(CustomersListPageChanged{2});
        ASSERT_TRUE(waitUntil([&] { return page->tableVeil()->isLoading(); }));
        EXPECT_TRUE(page->tableVeil()->cover()->isVisible());
        EXPECT_TRUE(page->table()->isVisible()) << "the rows stay under the veil";
        // Has to come before waiting for the job, which would otherwise sleep through its whole
        // ten seconds.
        released->store(true);
        runTask(std::move(holding));
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().page == 2 && !page->tableVeil()->isLoading(); }));
        EXPECT_FALSE(page->tableVeil()->cover()->isVisible());
    }

    // Typed in lower case against names with a capital, so the search must ignore case. Each key
    // changes the text; the wait ends when the total fits the full one.
    QTest::keyClicks(page->searchField(), "person 4");
    // Person 4, 14, 24, 34 and 40.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().total == 5; }));
    // The text is split at the blank, and the table gets the single words to highlight.
    EXPECT_EQ(page->table()->model()->words(), (QList<QString>{"person", "4"}));

    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(page->filterPanel() != nullptr);
    EXPECT_TRUE(page->filterButton()->isOpen()) << "the filter button's chevron turns while the panel is open";
    EXPECT_FALSE(page->filterPanel()->cubit()->isChanged()) << "apply waits for a change";
}

// Nothing is stored, so the load ends with an empty list: the placeholder takes the place of both
// the table and the paging row.
TEST_F(CustomersPageTest, NothingFoundShowsThePlaceholderWithoutPaging) {
    open({"clients-download"});
    EXPECT_TRUE(page->emptyPlaceholder()->isVisible());
    EXPECT_FALSE(page->pagingRow()->isVisible());
    EXPECT_FALSE(page->table()->isVisible());
}

// The table is wider than the page and scrolls sideways under the column settings button: at
// either end of the scroll the button covers no column's name, and at the right end the last
// column shows whole beside it.
TEST_F(CustomersPageTest, TheColumnSettingsButtonCoversNoColumnName) {
    runTask(dao->addBulk({customer("p1", "Person 1")}));
    open({"client-card"});
    CustomersTable* table = page->table();
    QTableView* view = table->view();
    QHeaderView* header = view->horizontalHeader();
    auto* button = table->findChild<QToolButton*>(QStringLiteral("customersColumnSettings"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // A precondition: if the columns fitted, both ends of the scroll would be the same position
    // and the loop would prove nothing.
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0) << "the columns are wider than the page";
    for (const int value : {0, view->horizontalScrollBar()->maximum()}) {
        view->horizontalScrollBar()->setValue(value);
        test::pumpEvents(std::chrono::milliseconds(10));
        // The header's viewport is moved into the table's coordinates before it is compared with
        // the button. As the whole viewport is taken, the button has to lie beside the header, not
        // merely between two names.
        const QRect names(header->viewport()->mapTo(table, QPoint(0, 0)), header->viewport()->size());
        EXPECT_FALSE(names.intersects(button->geometry())) << "scrolled to " << value;
    }
    // Scrolled to the end, the last column shows as wide as it is laid out, the button beside it.
    const int last = header->logicalIndex(header->count() - 1);
    const CustomersListColumn lastColumn = table->model()->columns().at(last);
    // What is left from the section's start to the viewport's edge is the part that shows: a
    // viewport of 1000 with the section at 850 shows 150.
    EXPECT_GE(header->viewport()->width() - header->sectionViewportPosition(last), CustomersTable::columnWidth(lastColumn));
}

// A page of twenty customers at the page's room of a 1440x900 and of a 1366x768 screen: the
// table is taller than the window and wider than the page, and the bar that moves its columns
// sideways lies inside the window, not at the foot of the table below it; the first row shows.
TEST_F(CustomersPageTest, TheSidewaysBarLiesInsideTheWindowAtBothScreenSizes) {
    QList<CustomerSnapshot> people;
    for (int i = 0; i < 20; ++i) people.push_back(customer(QStringLiteral("p%1").arg(i), QStringLiteral("Person %1").arg(i)));
    runTask(dao->addBulk(people));
    open({"client-card"});
    page->bloc()->add(CustomersListLimitChanged{20});
    ASSERT_TRUE(waitUntil([&] { return page->table()->model()->rowCount() == 20 && !page->bloc()->state().isLoading; }));
    QTableView* view = page->table()->view();
    for (const QSize size : {QSize(1188, 900), QSize(1114, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        page->resize(size);
        // A resize leaves layout requests waiting in the event queue. They are delivered here, so
        // the positions measured below are the final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const auto inPage = [&](const QWidget* w) { return QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size()); };
        ASSERT_GT(page->table()->height(), size.height()) << "the page scrolls the table";
        // The view's own bar stays hidden but keeps the range and position of the columns; the
        // page's bar has to mirror it.
        QScrollBar* own = view->horizontalScrollBar();
        ASSERT_GT(own->maximum(), 0) << "the columns are wider than the page";
        EXPECT_FALSE(own->isVisible()) << "a bar at the table's foot, below the window";
        QScrollBar* bar = page->sidewaysBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_TRUE(page->rect().contains(inPage(bar))) << "the sideways bar past the window";
        EXPECT_EQ(bar->maximum(), own->maximum());
        bar->setValue(bar->maximum());
        EXPECT_EQ(own->value(), own->maximum()) << "the bar moves the columns";
        // Moves the columns back by the hidden bar, to test the link in the other direction. It
        // also brings the first column back into view, which the first-row check needs, since it
        // looks at the cell in column 0.
        own->setValue(0);
        EXPECT_EQ(bar->value(), 0) << "and follows them";
        // visualRect answers in the viewport's coordinates, so the rectangle is shifted by the
        // viewport's place in the page before the two are compared.
        const QRect firstRow = view->visualRect(page->table()->model()->index(0, 0)).translated(inPage(view->viewport()).topLeft());
        EXPECT_TRUE(page->rect().contains(firstRow)) << "the first row in view";
        // A larger minimum would keep the window from shrinking to the height of this screen.
        EXPECT_LE(page->minimumSizeHint().height(), size.height());
    }
}

TEST(CustomersTableParts, HighlightsBadgesAndColumnMoves) {
    using Runs = QList<HighlightRun>;
    // Matches do not overlap: the search goes on behind the first "aa", leaving one "a" unmarked.
    // In the next check the case is ignored, but the runs keep the letters as the text has them.
    EXPECT_EQ(highlightRuns("aaa", {"aa"}), (Runs{{"aa", true}, {"a", false}}));
    EXPECT_EQ(highlightRuns("Alisher", {"LISH"}), (Runs{{"A", false}, {"lish", true}, {"er", false}}));
    EXPECT_EQ(highlightRuns(QString::fromUtf8("İstanbul"), {"ist"}), (Runs{{QString::fromUtf8("İstanbul"), false}}))
        << "a text whose lower case changes length shows unmarked";

    // The colours repeat after ten, so index 10 gets those of 0 and 11 those of 1.
    EXPECT_EQ(customerBadgeColors(10), customerBadgeColors(0));
    EXPECT_EQ(customerBadgeColors(11), customerBadgeColors(1));
    // Both badges take 100 of 104, so the 30 is not counted when nothing is left out. In the next
    // case three take 150 of 120, and two with the 30 make 130, still too much, so one is shown.
    EXPECT_EQ(customerBadgesShown({50, 50}, 30, 104), 2);
    EXPECT_EQ(customerBadgesShown({50, 50, 50}, 30, 120), 1);
    EXPECT_EQ(customerBadgesShown({500}, 30, 120), 1) << "at least one badge";

    auto settings = defaultCustomersListColumns();
    settings[13].isVisible = false;  // actions hidden at the end
    // The target 13 is the place of the hidden column, so the moved one stops before it: debt
    // steps down to 11, id takes 12, and the hidden actions column keeps the end.
    const auto moved = CustomersTable::movedColumn(settings, CustomersListColumn::id, 13);
    EXPECT_EQ(moved[11].column, CustomersListColumn::debt);
    EXPECT_EQ(moved[12].column, CustomersListColumn::id) << "after the last visible column";
    EXPECT_EQ(moved[13].column, CustomersListColumn::actions);
}

TEST(CustomersTableParts, OnlyFailedOfflineCustomersMayBeDeleted) {
    CustomerListItemEntity offline;
    offline.id = "x";
    offline.createdOffline = true;
    EntityStatusSnapshot s(QDateTime::currentDateTime());
    EXPECT_EQ(customerRowStatus(offline, s), OutboundEntityStatus::notQueued);
    s.set(OutboundEntityKind::customer, "x", OutboundEntityStatus::sending);
    EXPECT_EQ(customerRowStatus(offline, s), OutboundEntityStatus::sending);
    // The copy has the same id, so a status recorded for "x" could apply to both; createdOffline
    // alone tells them apart. That is why the failed entry is ignored for this one.
    auto online = offline;
    online.createdOffline = false;
    s.set(OutboundEntityKind::customer, "x", OutboundEntityStatus::failed);
    EXPECT_EQ(customerRowStatus(online, s), OutboundEntityStatus::notQueued);
    // With no snapshot at all, the confirmation time decides and the customer counts as synced.
    // The time stays set for the model below, where the failed entry in the snapshot still makes
    // row 0 deletable.
    offline.serverConfirmedAtMs = 5;
    EXPECT_EQ(customerRowStatus(offline, std::nullopt), OutboundEntityStatus::synced);

    CustomersTableModel model;
    model.setCanDelete(true);
    model.setContent({offline, online}, {CustomersListColumn::actions}, {}, "UZS");
    model.setSnapshot(s);
    EXPECT_TRUE(model.isDeletable(0));
    EXPECT_FALSE(model.isDeletable(1));
    // The right is taken away without new content, and the answer for the same row has to change
    // at once.
    model.setCanDelete(false);
    EXPECT_FALSE(model.isDeletable(0));
}

TEST(CustomersFilterPanelTest, ApplyFollowsChangesAndFieldsWriteTheirValues) {
    const QList<CustomerGroupEntity> groups{{"g1", "VIP", CustomerGroupType::group}, {"t1", "Student", CustomerGroupType::tag}};
    CustomersListFilterPanel panel({}, groups, {test::shopNamed("s1", "Main")}, "UZS");
    panel.show();
    EXPECT_FALSE(panel.cubit()->isChanged());
    const auto female = panel.genderField()->searchOptions("fem");
    ASSERT_EQ(female.size(), 1);
    // The signal is emitted directly, which stands for a choice from the list without opening it.
    Q_EMIT panel.genderField()->selected(female.first());
    EXPECT_EQ(panel.cubit()->state().gender, CustomerGender::female);
    EXPECT_TRUE(panel.cubit()->isChanged());
    Q_EMIT panel.genderField()->cleared();
    // The panel compares its state with the one it started from: choosing and then clearing the
    // gender leads back to no change, so it is not a mark that something was touched.
    EXPECT_FALSE(panel.cubit()->isChanged());

    // The pickers search by typing; each offers only its own kind and never a chosen entry.
    ASSERT_EQ(panel.tagsField()->searchOptions("").size(), 1);
    EXPECT_EQ(panel.tagsField()->searchOptions("").first().key, "t1") << "the tags field never offers groups";
    EXPECT_TRUE(panel.groupsField()->searchOptions("stud").isEmpty());
    auto* groupInput = panel.groupsField()->field()->input();
    groupInput->setFocus();
    groupInput->setText("vip");
    // Return takes the entry that the typed text finds, whatever its case: "vip" chooses "VIP".
    QTest::keyClick(groupInput, Qt::Key_Return);
    ASSERT_EQ(panel.cubit()->state().groups.size(), 1);
    EXPECT_TRUE(panel.groupsField()->searchOptions("").isEmpty()) << "a chosen group is not offered again";
    // Lets the pending events run, so the chosen entry and its remove button are in place before
    // the click.
    test::pumpEvents(std::chrono::milliseconds(10));
    QTest::mouseClick(panel.groupsField()->removeButton(0), Qt::LeftButton);
    EXPECT_TRUE(panel.cubit()->state().groups.isEmpty());
    // The group is chosen again after its removal. This shows that it is offered once more, and it
    // is the one group the applied filter must contain at the end.
    groupInput->setText("VIP");
    QTest::keyClick(groupInput, Qt::Key_Return);
    auto* shopInput = panel.shopsField()->field()->input();
    shopInput->setText("main");
    QTest::keyClick(shopInput, Qt::Key_Return);
    ASSERT_EQ(panel.cubit()->state().registrationShops.size(), 1);
    EXPECT_EQ(panel.cubit()->state().registrationShops.first().id, "s1");

    // The blank is read as a separator between thousands, so the amount is 1500.
    QTest::keyClicks(panel.amountFrom(), "1 500");
    EXPECT_EQ(panel.cubit()->state().purchaseAmountFrom, 1500.0);
    panel.amountTo()->setText("abc");
    // QLineEdit emits textEdited for a user's typing but not for setText, so the signal is sent by
    // hand. Text that is no number leaves the limit unset instead of making it zero.
    Q_EMIT panel.amountTo()->textEdited("abc");
    EXPECT_FALSE(panel.cubit()->state().purchaseAmountTo.has_value());

    panel.noPurchaseUnit()->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex. The unit is
    // remembered although no period results yet: typing 3 afterwards gives three years.
    Q_EMIT panel.noPurchaseUnit()->activated(2);
    EXPECT_FALSE(panel.cubit()->state().noPurchase.has_value()) << "no amount clears the period";
    QTest::keyClicks(panel.noPurchaseAmount(), "3");
    EXPECT_EQ(panel.cubit()->state().noPurchase, (NoPurchasePeriodEntity{3, NoPurchasePeriodUnit::year}));

    CustomersListFilterEntity applied;
    // Connected before the click, because the filter is handed over only in this signal.
    QObject::connect(&panel, &CustomersListFilterPanel::applied, [&](const CustomersListFilterEntity& f) { applied = f; });
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    EXPECT_EQ(applied.groups.size(), 1);
}

TEST(CustomerDetailsSheetTest, InitialsTitleAndCards) {
    CustomerListItemEntity c;
    c.lastName = "Karimov";
    // A missing first name leaves one letter and no gap. With both names the first name leads and
    // is put in upper case, so "ali" and "Karimov" give "AK".
    EXPECT_EQ(CustomerDetailsSheet::initialsOf(c), "K");
    c.firstName = "ali";
    EXPECT_EQ(CustomerDetailsSheet::initialsOf(c), "AK");
    EXPECT_EQ(CustomerDetailsSheet::initialsOf({}), "");

    CustomerDetailsSheet empty({}, "UZS");
    bool dashTitle = false;
    bool noCards = false;
    // The labels are found by object name, so renaming them in the sheet breaks these checks.
    // Flags gather the finds, since several labels can share a name and just one of them has to
    // hold the text.
    for (auto* l : empty.findChildren<QLabel*>()) {
        if (l->objectName() == "customerDetailsName" && l->text() == "-") dashTitle = true;
        if (l->objectName() == "customerCardNone") noCards = true;
        EXPECT_NE(l->objectName(), "customerDetailsId") << "no id line without an external id";
    }
    EXPECT_TRUE(dashTitle);
    EXPECT_TRUE(noCards);
    bool zeroBalance = false;
    for (auto* l : empty.findChildren<QLabel*>()) {
        if (l->objectName() == "customerTileValue" && l->text() == "0 UZS") zeroBalance = true;
    }
    EXPECT_TRUE(zeroBalance) << "a zero balance is the formatted zero";
}

TEST(CustomerDisplayTexts, PhonesNamesAndColumns) {
    EXPECT_EQ(formatCustomerPhone("998901234567"), "+998 (90) 123 45 67");
    // Separators are dropped before formatting, so both spellings give one result. Text without
    // digits comes back as it was.
    EXPECT_EQ(formatCustomerPhone("+998 90-123-45-67"), "+998 (90) 123 45 67");
    EXPECT_EQ(formatCustomerPhone("abc"), "abc");
    CustomerListItemEntity c;
    c.middleName = "Valiyevich";
    // Missing parts leave no blanks behind: with the middle name alone, the full name is just
    // that.
    EXPECT_EQ(CustomerListItemTexts::fullName(c), "Valiyevich");
    c.groups = {{"g", "VIP", CustomerGroupType::group}, {"t", "New", CustomerGroupType::tag}, {"g2", "Gold", CustomerGroupType::group}};
    // Groups and tags share one list and are told apart by their type; the names keep the order of
    // the list.
    EXPECT_EQ(customerColumnText(c, CustomersListColumn::groups, "UZS"), "VIP, Gold");
    EXPECT_EQ(customerColumnText(c, CustomersListColumn::tags, "UZS"), "New");
    EXPECT_EQ(customerColumnText(c, CustomersListColumn::id, "UZS"), "-");
    EXPECT_EQ(customerColumnText(c, CustomersListColumn::lastPurchase, "UZS"), "-");
    c.firstName = "Ali";
    c.lastName = "Valiyev";
    EXPECT_EQ(CustomerListItemTexts::fullName(c), "Ali Valiyev Valiyevich");
    c.phoneNumbers = {"79123456789", "12", "998901234567"};
    // A number too short to format stays as it is within the joined text.
    EXPECT_EQ(CustomerListItemTexts::phonesText(c), formatCustomerPhone("79123456789") + ", 12, +998 (90) 123 45 67");
    EXPECT_NE(formatCustomerPhone("79123456789"), "79123456789") << "a one-digit dial code is found too";

    // Dates read "dd.MM.yyyy", as the date's own format gives them, at the year's edges too.
    for (const QDate day : {QDate(2024, 2, 29), QDate(1899, 12, 31), QDate(5, 1, 9), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-44, 3, 15)}) {
        // The late hour shows that the time does not push the date into the next day. The years
        // cover padding, as in year 5, more than four digits and a negative year, where a
        // hand-made format would most easily differ from Qt's.
        const QDateTime at(day, QTime(23, 59));
        EXPECT_EQ(customerDateText(at), at.toString(QStringLiteral("dd.MM.yyyy"))) << day.toString(Qt::ISODate).toStdString();
    }
    // A written-out result, so the check does not rest on Qt's format alone. An invalid date gives
    // "-", where Qt itself would give an empty text.
    EXPECT_EQ(customerDateText(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), "29.02.2024");
    EXPECT_EQ(customerDateText(QDateTime()), "-");
}

}  // namespace tovix::customers_list::page_tests
