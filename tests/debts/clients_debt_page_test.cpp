#include "core/utils/functions/shop_clock.h"
#include "debts_fakes.h"

#include "features/clients_debt_module/presentation/client_debt_stat_tiles.h"
#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"
#include "features/clients_debt_module/presentation/debt_payment_parts.h"
#include "features/payment/presentation/payment_widgets.h"

#include "core/localization/translator.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/pagination/pagination_widget.h"
#include "core/shared_ui/switches/switches.h"
#include "shared/presentation/widgets/select/search_option.h"
#include "support/coro_test.h"
#include "support/shipped_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace tovix::clients_debt::page_tests {

using namespace std::chrono_literals;
using test::debtOf;
using test::debtPaymentType;
using test::FakeClientDebtRepository;
using tovix::test::runTask;
using tovix::test::waitUntil;

// The values of one of the payment sheet's titled panels, top to bottom.
QStringList panelValues(const QWidget* sheet, const char* panel) {
    QStringList out;
    const auto* p = sheet->findChild<QWidget*>(QString::fromLatin1(panel));
    if (!p) return out;
    for (const auto* l : p->findChildren<QLabel*>("debtDetailValue")) out << l->text();
    return out;
}

// The page's load has come back: its list shows cards, not the placeholders of a load.
bool listed(const ClientsDebtPage* page) { return page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }

// The text box of the kit field `name` on `sheet`, or null.
QLineEdit* kitInput(const QWidget* sheet, const char* name) {
    auto* field = sheet->findChild<CustomTextField*>(name);
    return field ? field->input() : nullptr;
}

// The edit sheet's comment, a field of several lines.
QPlainTextEdit* commentArea(const QWidget* sheet) {
    auto* field = sheet->findChild<CustomTextField*>("debtCommentEdit");
    return field ? field->textArea() : nullptr;
}

// The edit sheet's veil covers it while the debt loads or saves.
bool veiled(const QWidget* sheet) {
    const auto* veil = sheet->findChild<LoadingOverlayWidget*>(QStringLiteral("debtEditingVeil"));
    return veil && veil->isLoading();
}

class ClientsDebtPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        types = std::make_shared<test::FakeDebtPaymentTypes>();
        types->types = {debtPaymentType("cash", "Cash"), debtPaymentType("card", "Card")};
        repo->search = [this](bool, const ClientDebtsFilterEntity& f, int, int) {
            if (f.withRepayments) return ClientDebtsPage{{paidDebt()}, 1};
            return ClientDebtsPage{debts, int(debts.size())};
        };
        services.debts = repo;
        services.paymentTypes = types;
        services.online = [this] { return online; };
        services.currency = [] { return QStringLiteral("UZS"); };
        services.userId = [] { return QStringLiteral("u1"); };
        services.mayRepay = [] { return true; };
        window.resize(1440, 900);
    }
    static ClientDebtEntity paidDebt() {
        auto d = debtOf("p", 80, 80);
        d.status = "fully_paid";
        ClientDebtTransactionEntity t;
        t.id = "t1";
        t.createdAt = "2025-03-01 10:00:00";
        t.amount = 80;
        d.transactions = QList<ClientDebtTransactionEntity>{t};
        return d;
    }
    ClientsDebtPage* show() {
        auto* page = new ClientsDebtPage(services, &window);
        page->resize(window.size());
        page->show();  // also a second page in a window already shown
        window.show();
        // The page's keys are its window's, as on a desktop, where the window typed into is active.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return page;
    }

    // A debt of 155 000 with 62 000 repaid, stored and on the server, its card marked and Ctrl+P
    // pressed on the page.
    // Ann Lee's one unpaid debt of `amount` with `repaid` of it paid, stored and on the server.
    void storeAnnLeesDebt(double amount, double repaid) {
        auto debt = debtOf("d1", amount, repaid);
        debt.status = "unpaid";
        debt.customer = ClientDebtCustomerEntity{"cu1", "Ann Lee", {}, {}};
        debts = {debt};
        repo->stored = debt;
        repo->online = debt;
    }
    void payAnnLeesDebt() {
        storeAnnLeesDebt(155000, 62000);
        auto* page = show();
        ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    }

    // Ann Lee's debt, its details opened from the list and Ctrl+E there: the edit sheet once it
    // shows (its debt may still be loading), or null.
    QWidget* editAnnLeesDebt() {
        storeAnnLeesDebt(155000, 62000);
        QWidget* details = openFirstCard(show());
        if (!details) return nullptr;
        QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
        QWidget* editing = nullptr;
        if (!waitUntil([&] { return (editing = window.findChild<QWidget*>("debtEditingSheet")) && editing->isVisible(); })) return nullptr;
        return editing;
    }

    // The first card opened by Return on the list: its details, or null when they did not show.
    QWidget* openFirstCard(ClientsDebtPage* page) {
        if (!waitUntil([&] { return listed(page) && page->list()->model()->rowCount() >= 1; })) return nullptr;
        page->list()->setFocus();
        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        QTest::keyClick(page->list(), Qt::Key_Return);
        QWidget* details = nullptr;
        return waitUntil([&] { return (details = window.findChild<QWidget*>("debtDetailsSheet")) && details->isVisible(); }) ? details : nullptr;
    }

    // A partly paid debt due `stored`, its details opened by Return, Ctrl+E and the details tab
    // (Alt+2): the due date's field, or null when it did not show.
    DateSelectOverlay* openDueDateOfADebtDue(const QDate& stored) {
        auto debt = debtOf("d1", 100, 20);
        debt.status = "partially_paid";
        debt.repaymentDate = stored.toString(QStringLiteral("yyyy-MM-dd"));
        debts = {debt};
        repo->stored = debt;
        repo->online = debt;
        repo->updateAnswer = QStringLiteral("corr-1");
        auto* page = show();
        if (!waitUntil([&] { return page->list()->model()->rowCount() == 1; })) return nullptr;
        page->list()->setFocus();
        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        if (!waitUntil([&] {
                auto* details = window.findChild<QWidget*>("debtDetailsSheet");
                return details && details->isVisible();
            }))
            return nullptr;
        QTest::keyClick(window.windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QWidget* editing = nullptr;
        if (!waitUntil([&] { return (editing = window.findChild<QWidget*>("debtEditingSheet")) && editing->isVisible() && !veiled(editing); })) return nullptr;
        QTest::keyClick(window.windowHandle(), Qt::Key_2, Qt::AltModifier);
        return editing->findChild<DateSelectOverlay*>("debtDateEdit");
    }

    QWidget window;
    bool online = true;
    QList<ClientDebtEntity> debts;
    std::shared_ptr<FakeClientDebtRepository> repo;
    std::shared_ptr<test::FakeDebtPaymentTypes> types;
    DebtScreenServices services;
};

TEST_F(ClientsDebtPageTest, EmptyStoreShowsThePlaceholderAndKeysSwitchTabsAndStatuses) {
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->emptyPlaceholder()->isVisible(); }));
    EXPECT_TRUE(page->emptyPlaceholder()->isDotted());
    EXPECT_EQ(page->emptyPlaceholder()->titleLabel()->text(), tovix::tr("DEBT_NO_DATA"));
    EXPECT_FALSE(page->list()->isVisible());
    EXPECT_FALSE(page->pagingRow()->isVisible()) << "no pages of nothing";

    QTest::keyClick(page, Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 2; })) << "a day header and its repayment";
    EXPECT_EQ(page->tab(), 1);
    EXPECT_TRUE(page->tabSwitch()->isSecondSelected());
    EXPECT_FALSE(page->statusTabs()->isVisible()) << "no statuses among repayments";
    EXPECT_TRUE(page->pagingRow()->isVisible());
    EXPECT_EQ(repo->searchedFilters.back().status, std::nullopt) << "partly paid debts have repayments too";
    EXPECT_TRUE(repo->searchedFilters.back().withRepayments);
    EXPECT_EQ(page->list()->model()->index(0, 0).data().toString(), "01.03.2025");

    QTest::keyClick(page, Qt::Key_1, Qt::AltModifier);
    EXPECT_FALSE(page->tabSwitch()->isSecondSelected());
    EXPECT_TRUE(page->statusTabs()->isVisible());
    QTest::keyClick(page, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.back().status == ClientDebtStatus::notPaid; }));
    EXPECT_FALSE(repo->searchedFilters.back().withRepayments);
    EXPECT_TRUE(page->statusTabs()->chipIsHighlighted(2));
    EXPECT_FALSE(page->statusTabs()->chipIsHighlighted(0));

    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(page->searchField(), "N-1");
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.back().search == QStringLiteral("N-1"); }));
}

// 25 debts at 10 a page: the navigator offers the three pages; a page number loads that page
// without the statistics, its rows the kit's placeholders meanwhile, and a page size loads the
// first page of that size, without the statistics too.
TEST_F(ClientsDebtPageTest, TheNavigatorOffersEveryPageAndAPageOrASizeLoadsWithoutStatistics) {
    struct Search {
        bool allMatches;
        int limit;
        int page;
    };
    QList<Search> searches;
    repo->search = [&searches](bool allMatches, const ClientDebtsFilterEntity&, int limit, int page) {
        searches.push_back({allMatches, limit, page});
        const int first = allMatches ? 0 : (page - 1) * limit;
        const int count = allMatches ? 25 : std::clamp(25 - first, 0, limit);
        QList<ClientDebtEntity> shown;
        for (int i = first; i < first + count; ++i) shown.push_back(debtOf(QStringLiteral("d%1").arg(i), 1000, 0));
        return ClientDebtsPage{shown, 25};
    };
    auto* page = show();
    auto* model = static_cast<ClientDebtsModel*>(page->list()->model());
    // The first page and its statistics.
    ASSERT_TRUE(waitUntil([&] { return listed(page) && model->rowCount() == 10 && searches.size() == 2; }));
    EXPECT_TRUE(page->pagingRow()->isVisible());
    EXPECT_EQ(page->pager()->itemTexts(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(page->pageSize()->limit(), 10);

    searches.clear();
    repo->searchDelays = {300ms};
    QPushButton* third = nullptr;
    for (auto* b : page->pager()->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == QStringLiteral("3")) third = b;
    }
    ASSERT_NE(third, nullptr);
    QTest::mouseClick(third, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().getDebtsStatus == SubmissionStatus::inProgress; }));
    ASSERT_EQ(model->rowCount(), ClientDebtsModel::kPlaceholderRows) << "no cards while the page loads";
    for (int r = 0; r < model->rowCount(); ++r) EXPECT_EQ(model->index(r).data(ClientDebtsModel::KindRole).toInt(), ClientDebtsModel::placeholderKind);
    EXPECT_TRUE(page->listShimmer()->isLoading());
    EXPECT_TRUE(page->list()->isVisible());
    EXPECT_FALSE(page->emptyPlaceholder()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return listed(page); }));
    EXPECT_EQ(model->rowCount(), 5) << "the last five debts";
    EXPECT_FALSE(page->listShimmer()->isLoading());
    EXPECT_EQ(page->pager()->currentPage(), 3);
    tovix::test::pumpEvents(50ms);
    ASSERT_EQ(searches.size(), 1) << "no statistics for another page";
    EXPECT_EQ(searches[0].page, 3);
    EXPECT_EQ(searches[0].limit, 10);

    searches.clear();
    QAction* twenty = nullptr;
    for (auto* a : page->pageSize()->choices()->actions()) {
        if (a->data().toInt() == 20) twenty = a;
    }
    ASSERT_NE(twenty, nullptr);
    twenty->trigger();
    ASSERT_TRUE(waitUntil([&] { return listed(page) && model->rowCount() == 20; }));
    EXPECT_EQ(page->pager()->itemTexts(), (QStringList{"1", "2"}));
    EXPECT_EQ(page->pager()->currentPage(), 1);
    EXPECT_EQ(page->pageSize()->limit(), 20);
    tovix::test::pumpEvents(50ms);
    ASSERT_EQ(searches.size(), 1) << "no statistics for another page size";
    EXPECT_EQ(searches[0].page, 1);
    EXPECT_EQ(searches[0].limit, 20);
}

// The side column's figures are the tiles: on the debts tab the amounts with the default
// currency over lines in the retail one, and the debtors; on the repayments tab one tile.
// There, a day's group folds and unfolds only by its toggle, or by keys on its header, and
// stays folded while the page reloads it.
TEST_F(ClientsDebtPageTest, StatisticsAreTilesAndRepaymentGroupsFoldByTheirToggleAndByKeys) {
    services.defaultCurrency = [] { return QStringLiteral("USD"); };
    debts = {debtOf("a", 100000, 30000), debtOf("b", 50000, 0)};
    auto* page = show();
    ASSERT_EQ(page->statTiles().size(), 2);
    ClientDebtStatTileWidget* amounts = page->statTiles()[0];
    ClientDebtStatTileWidget* debtors = page->statTiles()[1];
    ASSERT_TRUE(waitUntil([&] { return amounts->valueLabel()->text() == QStringLiteral("150 000"); }));
    EXPECT_TRUE(amounts->isVisible() && debtors->isVisible());
    EXPECT_EQ(amounts->titleLabel()->text(), tovix::tr(QStringLiteral("DEBT_TOTAL_AMOUNT")));
    EXPECT_EQ(amounts->unitLabel()->text(), QStringLiteral(" USD"));
    const QList<Statistics::Child> amountLines = {{tovix::tr(QStringLiteral("DEBT_REPAYMENTS_SUM")), QStringLiteral("30 000 UZS")},
                                                  {tovix::tr(QStringLiteral("DEBT_SYSTEM_REPAYMENTS")), QStringLiteral("0 UZS")},
                                                  {tovix::tr(QStringLiteral("DEBT_REMAINING")), QStringLiteral("120 000 UZS")}};
    EXPECT_EQ(amounts->statistics().children, amountLines);
    EXPECT_EQ(amounts->line(2).second->text(), QStringLiteral("120 000 UZS"));
    EXPECT_EQ(debtors->titleLabel()->text(), tovix::tr(QStringLiteral("DEBT_DEBTORS_COUNT")));
    EXPECT_EQ(debtors->unitLabel()->text(), tovix::tr(QStringLiteral("DEBT_CLIENTS_SUFFIX")));
    EXPECT_EQ(debtors->line(1).second->text(), QStringLiteral("1") + tovix::tr(QStringLiteral("DEBT_DEBTS_SUFFIX")))
        << "one debt with nothing paid yet";
    EXPECT_FALSE(debtors->badge()->pixmap().isNull());
    // The tile's own look over the head it shares with the sales history's: the figure in large
    // blue type, its unit smaller and grey.
    for (QLabel* part : {amounts->valueLabel(), amounts->unitLabel()}) part->ensurePolished();
    EXPECT_EQ(amounts->valueLabel()->palette().color(QPalette::WindowText), QColor(0x1F, 0x78, 0xFF));
    EXPECT_EQ(amounts->unitLabel()->palette().color(QPalette::WindowText), QColor(0x9E, 0x9E, 0x9E));
    EXPECT_GT(amounts->valueLabel()->font().pixelSize(), amounts->unitLabel()->font().pixelSize());

    // Two repayments on one day, one on another.
    auto paid = paidDebt();
    ClientDebtTransactionEntity second = paid.transactions->front();
    second.id = "t2";
    second.createdAt = "2025-03-01 12:00:00";
    ClientDebtTransactionEntity earlier = paid.transactions->front();
    earlier.id = "t3";
    earlier.createdAt = "2025-02-27 09:00:00";
    paid.transactions = QList<ClientDebtTransactionEntity>{paid.transactions->front(), second, earlier};
    repo->search = [paid, this](bool, const ClientDebtsFilterEntity& f, int, int) {
        if (f.withRepayments) return ClientDebtsPage{{paid}, 1};
        return ClientDebtsPage{debts, int(debts.size())};
    };
    QTest::keyClick(page, Qt::Key_2, Qt::AltModifier);
    auto* model = static_cast<ClientDebtsModel*>(page->list()->model());
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 5; })) << "two day headers and three repayments";
    EXPECT_TRUE(amounts->isVisible());
    EXPECT_FALSE(debtors->isVisible());
    EXPECT_EQ(amounts->titleLabel()->text(), tovix::tr(QStringLiteral("DEBT_REPAYMENTS_SUM")));
    ASSERT_TRUE(model->rowAt(0)->header);
    const QString day = model->rowAt(0)->day;
    EXPECT_TRUE(model->index(0).data(ClientDebtsModel::ExpandedRole).toBool());

    // A click on the header beside its toggle does nothing; one on the toggle folds the group.
    auto* view = page->list();
    const QRect header = view->visualRect(model->index(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(header.left() + 10, header.center().y()));
    tovix::test::pumpEvents(50ms);
    EXPECT_EQ(model->rowCount(), 5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ClientsDebtPage::groupToggleRect(header).center());
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 3; }));
    EXPECT_FALSE(model->index(0).data(ClientDebtsModel::ExpandedRole).toBool());
    EXPECT_TRUE(model->rowAt(1)->header) << "the next day's header follows at once";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ClientsDebtPage::groupToggleRect(header).center());
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 5; }));

    // By keys on the header: Space and Enter toggle, Left folds, Right unfolds.
    view->setFocus();
    view->setCurrentIndex(model->index(0));
    struct Step {
        Qt::Key key;
        int rows;
    };
    for (const Step& step : {Step{Qt::Key_Space, 3}, Step{Qt::Key_Space, 5}, Step{Qt::Key_Left, 3}, Step{Qt::Key_Left, 3},
                             Step{Qt::Key_Right, 5}, Step{Qt::Key_Return, 3}}) {
        QTest::keyClick(view, step.key);
        EXPECT_EQ(model->rowCount(), step.rows) << QKeySequence(step.key).toString().toStdString();
    }
    EXPECT_FALSE(model->isExpanded(day));
    EXPECT_EQ(window.findChild<ModalRoute*>(), nullptr) << "a header's keys open no debt";

    // A reload shows the group still folded; a group not shown before comes unfolded.
    QTest::keyClicks(page->searchField(), "x");
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.back().search == QStringLiteral("x"); }));
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().getDebtsStatus != SubmissionStatus::inProgress; }));
    EXPECT_EQ(model->rowCount(), 3);
    QTest::keyClick(page, Qt::Key_1, Qt::AltModifier);
    QTest::keyClick(page, Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 5; }));
}

// A card says what is still owed once part of the debt came back.
TEST_F(ClientsDebtPageTest, ACardShowsWhatIsLeftOfAPartlyRepaidDebt) {
    tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    debts = {debtOf("a", 150000, 45000), debtOf("b", 50000, 0), debtOf("c", 80000, 80000)};
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return listed(page) && page->list()->model()->rowCount() == 3; }));
    const auto amountOf = [&](int row) { return page->list()->model()->index(row, 0).data().toString().split('\n').value(0); };
    EXPECT_EQ(amountOf(0), QStringLiteral("105 000 UZS из 150 000 UZS"));
    EXPECT_EQ(amountOf(1), QStringLiteral("50 000 UZS"));
    EXPECT_EQ(amountOf(2), QStringLiteral("80 000 UZS")) << "a debt repaid in full keeps its amount beside its mark";
}

// What the queue's icon in a card's strip (the card's lowest band, beside the grey words) is drawn
// in: the green check, the blue spinner's dots, the dark warning triangle, or nothing.
enum class StripMark { none,
                       check,
                       spinner,
                       triangle };
StripMark stripMarkIn(const QImage& band) {
    int green = 0, blue = 0, dark = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            const QColor c = band.pixelColor(x, y);
            if (c.green() > c.red() + 60 && c.green() > c.blue() + 20) ++green;
            if (c.blue() > c.red() + 70) ++blue;
            if (c.value() < 0x40) ++dark;  // the words are 0x6F grey at their darkest
        }
    }
    if (green > 10) return StripMark::check;
    if (blue > 10) return StripMark::spinner;
    if (dark > 10) return StripMark::triangle;
    return StripMark::none;
}

// A debt of a sale paid while the till was offline: its card's strip shows the queue's icon and
// words for where the sale's upload stands, and follows the queue as the sale is sent. A debt
// whose sale was recorded confirmed shows that without a word from the queue; one whose sale
// never went through the queue has no strip.
TEST_F(ClientsDebtPageTest, ACardOfADebtPaidOfflineShowsTheQueuesIconAndWordsAndFollowsTheSending) {
    tovix::test::ShippedTextsAndIcons texts;
    auto feed = std::make_shared<EntityStatusFeed>();
    EntityStatusSources::setSource([feed] { return feed; });
    const struct Restore {
        ~Restore() { EntityStatusSources::setSource({}); }
    } restore;
    auto offline = debtOf("off", 100000);
    offline.orderCreatedOffline = true;
    auto confirmed = debtOf("conf", 70000);
    confirmed.orderCreatedOffline = true;
    confirmed.orderServerConfirmedAtMs = 1735689600000;
    debts = {offline, confirmed, debtOf("online", 50000)};
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return listed(page) && page->list()->model()->rowCount() == 3; }));
    const auto caption = [&](int row) { return page->cards()->syncCaptionAt(page->list()->model()->index(row, 0)); };
    // The card's lowest band, where its strip is drawn.
    const auto band = [&](int row) {
        const QRect card = page->list()->visualRect(page->list()->model()->index(row, 0));
        return page->list()->viewport()->grab().toImage().copy(QRect(card.left(), card.bottom() - 30, card.width(), 28));
    };
    const auto mark = [&](int row) { return stripMarkIn(band(row)); };
    EXPECT_EQ(caption(0), QString()) << "nothing from the queue yet and nothing recorded: no strip";
    EXPECT_EQ(mark(0), StripMark::none);
    EXPECT_EQ(caption(1), tovix::tr(QStringLiteral("SYNCHRONIZED"))) << "the confirmed sale, as its debt records it";
    EXPECT_EQ(mark(1), StripMark::check);

    const struct {
        OutboundEntityStatus queue;
        const char* caption;
        StripMark mark;
    } steps[] = {
        {OutboundEntityStatus::sending, "NOT_SYNCHRONIZED", StripMark::spinner},
        {OutboundEntityStatus::blocked, "NOT_SYNCHRONIZED", StripMark::spinner},
        {OutboundEntityStatus::failed, "SYNCHRONIZED_WITH_ERROR", StripMark::triangle},
        {OutboundEntityStatus::blockedByConflict, "SYNCHRONIZED_WITH_ERROR", StripMark::triangle},
        {OutboundEntityStatus::synced, "SYNCHRONIZED", StripMark::check},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.caption);
        EntityStatusSnapshot snapshot(QDateTime::currentDateTimeUtc());
        snapshot.set(OutboundEntityKind::order, QStringLiteral("o-off"), step.queue);
        feed->publish(snapshot);
        EXPECT_EQ(caption(0), tovix::tr(QString::fromLatin1(step.caption)));
        EXPECT_TRUE(waitUntil([&] { return mark(0) == step.mark; })) << "the strip's icon follows the queue";
        if (step.mark == StripMark::spinner) {
            const QImage before = band(0);
            EXPECT_TRUE(waitUntil([&] { return band(0) != before; })) << "the spinner turns while the sale waits to be sent";
        }
        EXPECT_EQ(caption(1), tovix::tr(QStringLiteral("SYNCHRONIZED")));
        EXPECT_EQ(caption(2), QString()) << "a sale made online never has a strip";
        EXPECT_EQ(mark(2), StripMark::none);
    }
}

// The repayment sheet as the cashier meets it: the debt's summary and the shop with its cashier at
// the left, the round back button before the title, and each chosen type a 128-high card with
// its remove mark, never above what is left of the debt, beside a dashed place per type not
// chosen yet.
TEST_F(ClientsDebtPageTest, TheRepaymentSheetShowsItsPanelsAndTheChosenTypesAsCards) {
    repo->user = UserEntity{};
    repo->user->firstName = QStringLiteral("Dilnoza");
    repo->user->lastName = QStringLiteral("Rahimova");
    repo->user->shopName = QStringLiteral("Chilonzor");
    payAnnLeesDebt();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->findChildren<payment::PaymentTypeTile*>().size() == 2 && sheet->isEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return panelValues(sheet, "debtPaymentShop").value(1) == QStringLiteral("Dilnoza Rahimova"); }));
    EXPECT_EQ(panelValues(sheet, "debtPaymentShop").value(0), QStringLiteral("\u25CF Chilonzor"));
    const QStringList summary = panelValues(sheet, "debtPaymentSummary");
    ASSERT_EQ(summary.size(), 4) << summary.join(" | ").toStdString();
    EXPECT_EQ(summary[1], QStringLiteral("Ann Lee"));
    EXPECT_EQ(summary[2], QStringLiteral("155 000 UZS"));
    EXPECT_EQ(sheet->findChild<QWidget*>("debtPaymentSummary")->width(), 320);
    auto* back = sheet->findChild<QAbstractButton*>("debtPaymentBack");
    ASSERT_NE(back, nullptr);
    auto* title = sheet->findChild<QLabel*>("debtSheetTitle");
    EXPECT_LT(back->mapTo(sheet, QPoint()).x(), title->mapTo(sheet, QPoint()).x()) << "the back button comes before the title";

    auto* grid = sheet->findChild<DebtSelectedPaymentTypesListView*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->cards().isEmpty());
    EXPECT_EQ(grid->placeholders().size(), 2) << "a dashed place per type offered";
    auto* types = sheet->findChild<payment::PaymentTypesWidget*>();
    QTest::mouseClick(types->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grid->cards().size() == 1; }));
    auto* cash = grid->cards()[0];
    EXPECT_EQ(cash->height(), DebtSelectedPaymentTypeCard::kHeight);
    EXPECT_EQ(grid->placeholders().size(), 1);
    EXPECT_EQ(cash->field()->text(), QStringLiteral("93 000")) << "a type just chosen takes the whole rest";
    cash->field()->selectAll();
    QTest::keyClicks(cash->field(), QStringLiteral("40000"));
    QTest::keyClick(cash->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->findChildren<DebtSelectedPaymentTypeCard*>().size() == 1 && panelValues(sheet, "debtRemainingBalance") == QStringList{"53 000 UZS"}; }));
    QTest::mouseClick(types->tiles()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grid->cards().size() == 2 && grid->placeholders().isEmpty(); }));
    auto* card = grid->cards()[1];
    EXPECT_EQ(card->field()->text(), QStringLiteral("53 000"));
    card->field()->selectAll();
    QTest::keyClicks(card->field(), QStringLiteral("90000"));
    EXPECT_EQ(card->field()->text(), QStringLiteral("53 000")) << "never above what is left of the debt";
    // The first card's mark takes it away; the second moves to its place.
    ASSERT_NE(grid->cards()[0]->removeButton(), nullptr);
    QTest::mouseClick(grid->cards()[0]->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grid->cards().size() == 1 && grid->placeholders().size() == 1; }));
    EXPECT_EQ(grid->cards()[0]->field()->text(), QStringLiteral("53 000"));
    EXPECT_EQ(grid->cards()[0]->largest(), 93000) << "with the first gone, the whole debt is room";
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>("debtPaymentSheet") == nullptr; }));
    EXPECT_TRUE(repo->payments.isEmpty()) << "going back pays nothing";
}

// A card of one of the two base types no payment screen offers says what its amount is out of.
TEST(DebtSelectedPaymentTypeCardTest, OnlyTheHiddenBaseTypesSayWhatTheAmountIsOutOf) {
    for (const auto& [base, says] : {std::pair{QStringLiteral("86eb2a13-0a4e-410f-8bfd-759427b11a80"), true},
                                     std::pair{QStringLiteral("5070b973-97a7-4400-8263-edf5f8b224e2"), true}, std::pair{QStringLiteral("cash-base"), false}}) {
        PaymentTypeEntity type;
        type.id = QStringLiteral("t");
        type.paymentTypeId = base;
        DebtSelectedPaymentTypeCard card(type, 1500, 1500, QStringLiteral("UZS"));
        EXPECT_EQ(card.outOfAmount() != nullptr, says) << base.toStdString();
        if (says) {
            EXPECT_EQ(card.outOfAmount()->text(), QStringLiteral("DEBT_OUT_OF_AMOUNT"));
        }
    }
}

// The bulk repayment's search that finds nobody shows the dotted frame with its two lines; the
// details sheet closes by its round button with no result.
TEST_F(ClientsDebtPageTest, TheDebtorsSearchFindingNobodyShowsTheEmptyFrameAndTheDetailsCloseByTheirButton) {
    storeAnnLeesDebt(155000, 62000);
    QWidget* details = openFirstCard(show());
    ASSERT_NE(details, nullptr);
    auto* close = details->findChild<QAbstractButton*>("debtDetailsClose");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isVisible());
    const QPointer<QWidget> closing(details);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));
    EXPECT_TRUE(repo->payments.isEmpty());

    auto* page = window.findChild<ClientsDebtPage*>();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_B, Qt::ControlModifier);
    QWidget* bulk = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bulk = window.findChild<QWidget*>("bulkRepaymentSheet")) && bulk->isVisible(); }));
    QWidget* empty = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (empty = bulk->findChild<QWidget*>("customEmptyContainer")) && empty->isVisible(); })) << "nobody found";
    EXPECT_EQ(empty->height(), CustomEmptyContainer::kHeight);
    EXPECT_EQ(empty->findChild<QLabel*>("customEmptyTitle")->text(), QStringLiteral("DEBT_CLIENTS_NOT_FOUND"));
    EXPECT_EQ(empty->findChild<QLabel*>("customEmptyText")->text(), QStringLiteral("DEBT_CLIENTS_NOT_FOUND_SUBTITLE"));
    closeModal(bulk);
}

// The server cannot be read: the sheet opens on what is left of the debt, as the till holds it,
// says why in the program's words, sentence after sentence, and a payment type takes that rest,
// never the debt's first amount.
TEST_F(ClientsDebtPageTest, WithoutTheServerTheSheetOpensOnTheStoredBalanceAndSaysWhy) {
    tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    repo->onlineFails = true;
    storeAnnLeesDebt(155000, 62000);
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
    const struct {
        const char* name;
        std::exception_ptr error;
        QString said;
    } cases[] = {
        {"no such debt on the server", test::httpFailure(404, R"({"error":"not found"})"), QStringLiteral("Не удалось загрузить долг. Показан остаток на кассе.")},
        {"the server answers 503", test::httpFailure(503, R"({"error":"Injected failure"})"),
         QStringLiteral("Не удалось загрузить долг. Сервер недоступен. Проверьте интернет или повторите позже. Подробности: Injected failure. "
                        "Показан остаток на кассе.")},
        {"a failure below", std::make_exception_ptr(std::runtime_error("server unreachable")), QStringLiteral("Не удалось загрузить долг. Показан остаток на кассе.")},
    };
    for (const auto& c : cases) {
        for (auto* bar : window.findChildren<AppFlashBar*>()) delete bar;
        repo->onlineError = c.error;
        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->findChildren<payment::PaymentTypeTile*>().size() == 2 && sheet->isEnabled(); }))
            << c.name;
        auto* remaining = sheet->findChild<QWidget*>("debtRemainingBalance");
        ASSERT_NE(remaining, nullptr);
        EXPECT_EQ(remaining->findChild<QLabel*>("debtDetailValue")->text(), QStringLiteral("93 000 UZS")) << c.name;
        AppFlashBar* error = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : window.findChildren<AppFlashBar*>()) {
                if (bar->type() == FlashBarType::error) error = bar;
            }
            return error != nullptr;
        })) << c.name;
        EXPECT_EQ(error->message(), c.said) << c.name;
        QTest::keyClick(sheet, Qt::Key_1, Qt::AltModifier);
        QLineEdit* cash = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cash = sheet->findChild<QLineEdit*>("debtAmountEdit")) != nullptr; })) << c.name;
        EXPECT_EQ(cash->text(), QStringLiteral("93 000")) << c.name;
        EXPECT_EQ(remaining->findChild<QLabel*>("debtDetailValue")->text(), QStringLiteral("0 UZS")) << c.name;
        const QPointer<QWidget> closed(sheet);
        closeModal(sheet);
        ASSERT_TRUE(waitUntil([&] { return closed.isNull(); })) << c.name << ": a closed sheet goes a turn after it is hidden";
    }
}

// The sheet's button waits on the server twice: while the debt loads and while a payment is
// on its way; it names a payment only for the second.
TEST_F(ClientsDebtPageTest, TheSheetLoadingTheDebtSaysSoAndOnlyAPaymentSaysTheServerTakesIt) {
    tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    repo->onlineDelay = 1500ms;
    repo->paymentDelay = 1500ms;
    ASSERT_NO_FATAL_FAILURE(payAnnLeesDebt());
    CustomButton* pay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pay = window.findChild<CustomButton*>("debtPayButton")) && !pay->shownWaitText().isEmpty(); }));
    EXPECT_EQ(pay->shownWaitText(), tovix::tr(QStringLiteral("LOADING")));

    QWidget* sheet = window.findChild<QWidget*>("debtPaymentSheet");
    ASSERT_TRUE(waitUntil([&] { return sheet->isEnabled() && !pay->isLoading(); }));
    QTest::keyClick(sheet, Qt::Key_1, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QLineEdit*>("debtAmountEdit") != nullptr; }));
    QTest::mouseClick(pay, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !pay->shownWaitText().isEmpty(); }));
    EXPECT_EQ(pay->shownWaitText(), tovix::tr(QStringLiteral("DEBT_WAIT_PAYMENT")));
}

// Keys typed at once while the debt still loads from a slow server are not lost: the type, its
// amount and Ctrl+Enter wait for the server's copy and then pay what was typed.
TEST_F(ClientsDebtPageTest, KeysTypedWhileTheDebtLoadsWaitForItAndPay) {
    repo->onlineDelay = 1500ms;
    ASSERT_NO_FATAL_FAILURE(payAnnLeesDebt());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->isVisible(); }));
    auto* pay = sheet->findChild<CustomButton*>("debtPayButton");
    ASSERT_NE(pay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->findChildren<payment::PaymentTypeTile*>().size() == 2; })) << "the till's payment types are shown";
    ASSERT_TRUE(pay->isLoading()) << "the debt is still on its way";
    const auto keys = [&] {
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && (focused == sheet || sheet->isAncestorOf(focused))) << "the sheet keeps the keys while it loads";
        return focused ? focused : sheet;
    };
    QTest::keyClick(keys(), Qt::Key_1, Qt::AltModifier);
    QTest::keyClicks(keys(), QStringLiteral("50000"));
    QTest::keyClick(keys(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(pay->isLoading()) << "all of it typed before the debt came";
    EXPECT_TRUE(repo->payments.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return repo->payments.size() == 1; }, 10s)) << "the keys typed meanwhile were lost";
    EXPECT_EQ(repo->payments.front().amount, 50000);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>("debtPaymentSheet") == nullptr; }));
}

TEST_F(ClientsDebtPageTest, ACardIsPaidFromTheKeyboardInTwoPaymentTypes) {
    auto debt = debtOf("d1", 300000, 0);
    debt.status = "unpaid";
    debt.customer = ClientDebtCustomerEntity{"cu1", "Ann Lee", {}, {}};
    debts = {debt};
    repo->online = debt;
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
    EXPECT_TRUE(page->list()->model()->index(0, 0).data().toString().contains("Ann Lee"));
    page->list()->setCurrentIndex(page->list()->model()->index(0, 0));

    online = false;
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    tovix::test::pumpEvents(100ms);
    EXPECT_EQ(window.findChild<QWidget*>("debtPaymentSheet"), nullptr) << "offline: the connection dialog instead";
    QDialog* notice = nullptr;
    for (auto* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) notice = d;
    }
    for (auto* d : window.findChildren<QDialog*>()) {
        if (d->isVisible()) notice = d;
    }
    ASSERT_NE(notice, nullptr);
    notice->reject();
    tovix::test::pumpEvents(50ms);
    // A desktop gives the window its keys back once the dialog over it has gone.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    online = true;
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->findChildren<payment::PaymentTypeTile*>().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return sheet->isEnabled(); }));
    // From here the keys go where a keyboard sends them: to the window's focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWindow* keys = window.windowHandle();
    QTest::keyClick(keys, Qt::Key_1, Qt::AltModifier);  // cash takes the whole rest
    QLineEdit* cash = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (cash = sheet->findChild<QLineEdit*>("debtAmountEdit")) != nullptr && cash->hasFocus(); }))
        << "the amount of the type just chosen has the keys";
    // Over the proposed amount; the letters between the digits are refused, not read as 0.
    for (const char c : std::string("1a0b0000")) QTest::keyClick(keys, c);
    EXPECT_EQ(cash->text(), "100 000");
    QTest::keyClick(keys, Qt::Key_Return);
    auto* types = sheet->findChild<payment::PaymentTypesWidget*>();
    ASSERT_NE(types, nullptr);
    const auto inert = [&] {
        std::vector<bool> out;
        for (auto* tile : types->tiles()) out.push_back(tile->isDisabledTile());
        return out;
    };
    for (auto* tile : types->tiles()) EXPECT_TRUE(tile->keyLabel().isEmpty()) << "the sheet's keys are Alt+digit, not F keys";
    // No F keys here: Tab reaches the types still to choose, in their place before the amounts.
    const auto stops = tabStops(sheet);
    EXPECT_FALSE(stops.contains(types->tiles()[0])) << "a chosen type is no stop";
    ASSERT_TRUE(stops.contains(types->tiles()[1]));
    EXPECT_LT(stops.indexOf(types->tiles()[1]), stops.indexOf(cash));
    EXPECT_EQ(inert(), (std::vector<bool>{true, false})) << "a chosen type cannot be chosen twice";
    QTest::keyClick(keys, Qt::Key_2, Qt::AltModifier);  // card takes what is left
    ASSERT_TRUE(waitUntil([&] { return sheet->findChildren<QLineEdit*>("debtAmountEdit").size() == 2; }));
    EXPECT_EQ(inert(), (std::vector<bool>{true, true})) << "nothing more to choose once the debt is covered";
    QTest::mouseClick(types->tiles()[1], Qt::LeftButton);
    tovix::test::pumpEvents(50ms);
    EXPECT_EQ(sheet->findChildren<QLineEdit*>("debtAmountEdit").size(), 2) << "an inert tile does nothing";
    QTest::keyClick(keys, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return repo->payments.size() == 1; }));
    EXPECT_EQ(repo->payments.front().payments, (QList<DebtPaymentEntity>{{100000, "cash"}, {200000, "card"}}));
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.size() >= 4; })) << "the page reloads after the payment";
}

// Behind a busy store the sheet is ready before its look for an earlier write of the debt has
// ended, and shows nothing of that look: Ctrl+Enter pressed then pays once the look finds nothing,
// and pays nothing when the look changed what is owed.
TEST_F(ClientsDebtPageTest, CtrlEnterPressedWhileTheSheetLooksForAnEarlierWriteIsKept) {
    for (const bool earlierWriteMade : {false, true}) {
        SCOPED_TRACE(earlierWriteMade ? "an earlier write found made" : "nothing found");
        repo = std::make_shared<FakeClientDebtRepository>();
        repo->search = [this](bool, const ClientDebtsFilterEntity&, int, int) { return ClientDebtsPage{debts, int(debts.size())}; };
        services.debts = repo;
        storeAnnLeesDebt(155000, 62000);
        repo->writesReadDelay = 400ms;
        if (earlierWriteMade) {
            PendingDebtPaymentEntity w;
            w.id = "w0";
            w.kind = PendingDebtPaymentKind::payment;
            w.debtId = "d1";
            w.amount = 5000;
            w.state = PendingDebtPaymentState::confirmed;
            w.noticeShown = false;  // confirmed while nobody looked
            repo->debtWrites = {w};
        }
        auto* page = show();
        ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->findChildren<payment::PaymentTypeTile*>().size() == 2 && sheet->isEnabled(); }));
        QTest::keyClick(sheet, Qt::Key_1, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return sheet->findChildren<QLineEdit*>("debtAmountEdit").size() == 1; }));
        QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
        if (earlierWriteMade) {
            tovix::test::pumpEvents(1200ms);
            EXPECT_TRUE(repo->payments.isEmpty()) << "what is owed changed under the key: nothing is paid on it";
            EXPECT_NE(window.findChild<QWidget*>("debtPaymentSheet"), nullptr);
        } else {
            ASSERT_TRUE(waitUntil([&] { return repo->payments.size() == 1; })) << "the key pressed during the look was lost";
            EXPECT_EQ(repo->payments.front().amount, 93000);
            ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>("debtPaymentSheet") == nullptr; }));
            tovix::test::pumpEvents(600ms);
            EXPECT_EQ(repo->payments.size(), 1) << "paid once";
        }
        delete page;
        for (auto* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
    }
}

// While the debt loads the edit sheet lies under the veil, which takes every tap and key: "CANCEL"
// and Escape leave it open and the comment takes no letters. Loaded, the same click asks whether
// to leave, and leaving closes it.
TEST_F(ClientsDebtPageTest, TheEditSheetsVeilTakesTapsAndKeysWhileTheDebtLoads) {
    repo->onlineDelay = 800ms;
    QPointer<QWidget> editing = editAnnLeesDebt();
    ASSERT_NE(editing, nullptr);
    ASSERT_TRUE(veiled(editing));
    CustomButton* cancel = nullptr;
    for (auto* b : editing->findChildren<CustomButton*>()) {
        if (b->text() == tovix::tr(QStringLiteral("CANCEL"))) cancel = b;
    }
    ASSERT_NE(cancel, nullptr);
    auto* comment = commentArea(editing);
    ASSERT_NE(comment, nullptr);
    const QString before = comment->toPlainText();
    const auto clickCancel = [&] {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, cancel->mapTo(&window, cancel->rect().center()));
    };
    EXPECT_TRUE(editing->findChild<LoadingOverlayWidget*>("debtEditingVeil")->cover()->isVisible());
    clickCancel();
    QTest::keyClicks(comment, "abc");
    QTest::keyClick(comment, Qt::Key_Escape);
    tovix::test::pumpEvents(100ms);
    ASSERT_TRUE(editing && editing->isVisible()) << "left under the veil";
    EXPECT_EQ(comment->toPlainText(), before) << "typed under the veil";

    ASSERT_TRUE(waitUntil([&] { return !veiled(editing); }));
    clickCancel();
    CommonAlertDialog* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = window.findChild<CommonAlertDialog*>("debtExitAlert")) && alert->isVisible(); }));
    QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editing || !editing->isVisible(); }));
}

// Offline, repaying a debt or repaying in bulk tells over the page that it needs the server, and
// opens no payment sheet; closing the notice (its button, a tap beside, Escape) leaves the page.
TEST_F(ClientsDebtPageTest, OfflineTheRepaymentsOnlySayTheyNeedTheServer) {
    storeAnnLeesDebt(155000, 62000);
    online = false;
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
    page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
    const auto notice = [&]() -> NoticeDialog* {
        NoticeDialog* shown = nullptr;
        waitUntil([&] {
            for (auto* d : window.findChildren<NoticeDialog*>()) {
                if (d->isVisible()) shown = d;
            }
            return shown != nullptr;
        });
        return shown;
    };
    using Close = std::function<void(QDialog*)>;
    struct Case {
        const char* name;
        QKeySequence key;
        Close close;
    };
    const Case cases[] = {
        {"repay, closed", QKeySequence(Qt::CTRL | Qt::Key_P), [](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>("noticeClose"), Qt::LeftButton); }},
        {"bulk, a tap beside", QKeySequence(Qt::CTRL | Qt::Key_B), [](QDialog* d) { QTest::mouseClick(ModalRoute::of(d), Qt::LeftButton, {}, QPoint(4, 4)); }},
        {"repay, Escape", QKeySequence(Qt::CTRL | Qt::Key_P), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(page, c.key[0].key(), c.key[0].keyboardModifiers());
        QPointer<NoticeDialog> shown = notice();
        ASSERT_TRUE(shown);
        ModalRoute* route = ModalRoute::of(shown);
        ASSERT_NE(route, nullptr) << "an overlay inside the window";
        EXPECT_EQ(route->parentWidget(), &window);
        const QRect placed(shown->mapTo(&window, QPoint(0, 0)), shown->size());
        EXPECT_LE((placed.center() - window.rect().center()).manhattanLength(), 1) << "centred";
        EXPECT_EQ(shown->width(), 768);
        c.close(shown);
        ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
        tovix::test::pumpEvents(100ms);
        for (auto* w : window.findChildren<ModalRoute*>()) EXPECT_FALSE(w->isVisible()) << "no payment sheet";
    }
}

// Leaving the edit sheet drops what was typed there: "CANCEL" and Escape ask first. "DEBT_EXIT_STAY"
// keeps the sheet and the edit; "DEBT_EXIT_LEAVE" closes it unsaved.
TEST_F(ClientsDebtPageTest, LeavingTheEditSheetAsksFirst) {
    tovix::test::ShippedTextsAndIcons texts;
    QPointer<QWidget> editing = editAnnLeesDebt();
    ASSERT_NE(editing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !veiled(editing); }));
    auto* comment = commentArea(editing);
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    QTest::keyClicks(comment, " pays later");
    const QString typed = comment->toPlainText();
    const auto alertShown = [&]() -> CommonAlertDialog* {
        CommonAlertDialog* alert = nullptr;
        waitUntil([&] {
            for (auto* a : window.findChildren<CommonAlertDialog*>("debtExitAlert")) {
                if (a->isVisible()) alert = a;
            }
            return alert != nullptr;
        });
        return alert;
    };
    CustomButton* cancel = nullptr;
    for (auto* b : editing->findChildren<CustomButton*>()) {
        if (b->text() == tovix::tr(QStringLiteral("CANCEL"))) cancel = b;
    }
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QPointer<CommonAlertDialog> alert = alertShown();
    ASSERT_NE(alert, nullptr) << "CANCEL asks first";
    EXPECT_EQ(alert->cancelButton()->text(), tovix::tr(QStringLiteral("DEBT_EXIT_STAY")));
    EXPECT_EQ(alert->confirmButton()->text(), tovix::tr(QStringLiteral("DEBT_EXIT_LEAVE")));
    QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return alert.isNull() || !alert->isVisible(); }));
    tovix::test::pumpEvents(100ms);
    ASSERT_TRUE(editing && editing->isVisible()) << "stayed";
    EXPECT_EQ(comment->toPlainText(), typed) << "with the edit";

    // The question lies over the sheet inside the window; a tap beside it is no answer either.
    QTest::mouseClick(cancel, Qt::LeftButton);
    alert = alertShown();
    ASSERT_NE(alert, nullptr);
    ModalRoute* route = ModalRoute::of(alert);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->window(), editing->window());
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
    tovix::test::pumpEvents(100ms);
    ASSERT_TRUE(editing && editing->isVisible()) << "stayed";

    QTest::keyClick(editing, Qt::Key_Escape);
    alert = alertShown();
    ASSERT_NE(alert, nullptr) << "Escape asks too";
    QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editing || !editing->isVisible(); }));
    ASSERT_TRUE(repo->stored.has_value());
    EXPECT_NE(repo->stored->comment.value_or(QString()), typed) << "left unsaved";
}

// Offline the seller is the local edit's to change: the sheet shows the debt's seller, another is
// found by typing and taken with the keys, the clear button drops it, and the save carries what
// the field shows.
TEST_F(ClientsDebtPageTest, OfflineTheEditSheetsSellerIsPickedByTypingOrClearedAndSaved) {
    online = false;
    const auto user = [](const char* id, const char* name) {
        UserEntity u;
        u.id = QString::fromLatin1(id);
        u.name = QString::fromLatin1(name);
        return u;
    };
    repo->users = {user("u1", "Dilnoza"), user("u2", "Bekzod")};
    auto debt = debtOf("d1", 155000, 0);
    debt.createdBy = ClientDebtCreatedBy{"u1", "Dilnoza", "Dilnoza", QString()};
    repo->stored = debt;
    window.show();
    // The lists open for the field that has the keys, as in an active window.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        const char* name;
        bool clear;
        ClientDebtCreatedBy saved;
    } cases[] = {
        {"picked", false, ClientDebtCreatedBy{"u2", "Bekzod", "Bekzod", QString()}},
        {"cleared", true, ClientDebtCreatedBy{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo->transactionWrites.clear();
        auto editing = openDebtEditing(&window, services, debt);
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtEditingSheet")) && sheet->isVisible() && !veiled(sheet); }));
        auto* seller = sheet->findChild<SearchOption*>("debtSellerField");
        ASSERT_NE(seller, nullptr);
        ASSERT_TRUE(waitUntil([&] { return seller->text() == "Dilnoza"; })) << seller->text().toStdString();
        ASSERT_TRUE(seller->clearButton()->isVisibleTo(seller)) << "the seller may be cleared";
        QLineEdit* input = seller->field()->input();
        input->setFocus();
        if (c.clear) {
            QTest::mouseClick(seller->clearButton(), Qt::LeftButton);
            EXPECT_TRUE(input->text().isEmpty());
        } else {
            input->selectAll();
            QTest::keyClicks(input, "bek");
            ASSERT_TRUE(waitUntil([&] { return seller->shownNames() == QStringList{"Bekzod"}; })) << seller->shownNames().join(',').toStdString();
            QTest::keyClick(input, Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // on the list the arrow went into
            EXPECT_EQ(seller->text(), "Bekzod");
        }
        QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !repo->transactionWrites.isEmpty(); }));
        EXPECT_EQ(repo->transactionWrites.front().first.createdBy.value_or(ClientDebtCreatedBy{}), c.saved);
        ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>("debtEditingSheet") == nullptr; }));
    }
}

TEST_F(ClientsDebtPageTest, CtrlSPressedWhileTheEditLooksForAnEarlierWriteIsKept) {
    repo->writesReadDelay = 400ms;
    QWidget* editing = editAnnLeesDebt();
    ASSERT_NE(editing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !veiled(editing); }));
    auto* comment = commentArea(editing);
    ASSERT_NE(comment, nullptr);
    QTest::keyClicks(comment, "Pays on Friday");
    QTest::keyClick(editing, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return repo->updates.size() == 1; })) << "the save asked for during the look was lost";
    EXPECT_EQ(repo->updates.front().comment.value_or(QString()), "Pays on Friday");
    tovix::test::pumpEvents(600ms);
    EXPECT_EQ(repo->updates.size(), 1) << "saved once";
}

// A payment whose answer never came and which the server cannot be asked about: the sheet says
// the outcome is not known yet and pays nothing more until "check again" settles it.
TEST_F(ClientsDebtPageTest, ASheetWhosePaymentIsNotKnownYetPaysNothingMoreUntilACheckSettlesIt) {
    auto debt = debtOf("d1", 300000, 0);
    debt.status = "unpaid";
    debt.customer = ClientDebtCustomerEntity{"cu1", "Ann Lee", {}, {}};
    debt.transactions = QList<ClientDebtTransactionEntity>{};
    debts = {debt};
    repo->online = debt;
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
    page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->findChildren<payment::PaymentTypeTile*>().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return sheet->isEnabled(); }));
    auto* banner = sheet->findChild<QFrame*>("debtWriteUnknown");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());
    QTest::keyClick(sheet, Qt::Key_1, Qt::AltModifier);  // cash takes the whole rest
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QLineEdit*>("debtAmountEdit") != nullptr; }));

    repo->paymentAnswerLost = true;
    repo->lostPaymentApplied = true;
    repo->onlineFails = true;
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible() && sheet->isEnabled(); }));
    EXPECT_EQ(sheet->findChild<QLabel*>("debtWriteUnknownText")->text(), tovix::tr(QStringLiteral("DEBT_PAYMENT_RESULT_UNKNOWN")));
    repo->paymentAnswerLost = false;
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    tovix::test::pumpEvents(100ms);
    EXPECT_EQ(repo->payments.size(), 1) << "no second payment while the first is not known";

    // The server answers again: "check again" finds the payment, and the sheet closes on it.
    repo->onlineFails = false;
    QPointer<QWidget> open(sheet);
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("debtCheckAgainButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(repo->payments.size(), 1);
    EXPECT_EQ(repo->writesIn(PendingDebtPaymentState::confirmed), 1);
}

// A tile's lines show each label and each value whole in every language, also where a busy
// shop's sums run to millions: a value too wide to sit beside its label goes under it.
TEST(ClientDebtStatTileTest, EveryLineShowsItsLabelAndValueWhole) {
    tovix::test::ShippedTextsAndIcons texts;
    ClientDebtStatsEntity small;
    small.totalDebtAmount = 614000;
    small.totalPaidAmount = 219000;
    ClientDebtStatsEntity large;
    large.totalDebtAmount = 1234567890;
    large.totalPaidAmount = 987654321;
    large.totalSystemRepaymentAmount = 123456789;
    large.totalRepaymentAmount = 987654321;
    large.totalRepaymentAmountByType = {{QStringLiteral("Наличные"), 500000000}, {QStringLiteral("Перечисление на расчётный счёт"), 487654321}};
    for (const char* language : {"ru", "uz", "en"}) {
        Translator::instance().setLanguage(QString::fromLatin1(language));
        for (const auto& stats : {small, large}) {
            QList<Statistics> tiles = debtStatistics(stats, QStringLiteral("UZS"), QStringLiteral("UZS"));
            tiles << repaymentStatistics(stats, QStringLiteral("UZS"), QStringLiteral("UZS"));
            for (const Statistics& shown : tiles) {
                ClientDebtStatTileWidget tile;
                tile.setStatistics(shown);
                tile.show();
                QApplication::processEvents();
                for (int i = 0; i < shown.children.size(); ++i) {
                    SCOPED_TRACE(std::string(language) + " " + shown.children[i].label.toStdString() + " " + shown.children[i].value.toStdString());
                    const auto [label, value] = tile.line(i);
                    ASSERT_TRUE(label && value);
                    const QRect inside = tile.contentsRect();
                    EXPECT_TRUE(inside.contains(label->geometry()) && inside.contains(value->geometry())) << "the line lies inside its tile";
                    EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(value->text())) << "the value is cut";
                    const int oneLine = label->fontMetrics().horizontalAdvance(label->text());
                    EXPECT_TRUE(label->width() >= oneLine || label->height() >= label->heightForWidth(label->width())) << "the label is cut";
                    for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(word)) << word.toStdString() << " is cut";
                    EXPECT_FALSE(label->geometry().intersects(value->geometry())) << "the label and the value overlap";
                }
            }
        }
    }
}

TEST(RepaymentSplitTest, PaymentsNeverExceedTheRepaymentAndANewTypeTakesTheRest) {
    const auto payment = [](double amount, const char* type) {
        ClientDebtPaymentEntity p;
        p.amount = amount;
        p.paymentType = ClientDebtPaymentEntityType{QString::fromLatin1(type), QString::fromLatin1(type), QString::fromLatin1(type)};
        return p;
    };
    RepaymentSplit split{100, {payment(60, "cash"), payment(40, "card")}};
    EXPECT_FALSE(split.canAddNewType()) << "fully covered";
    struct Case {
        int index;
        double typed;
        double kept;
        bool canAdd;
    };
    const Case cases[] = {
        {0, 50, 50, true},   // lowered: room for another type
        {1, 80, 50, false},  // more than fits: the most that fits
        {1, -5, 50, false},  // below 0: refused, the old amount stays
        {0, 0, 0, false},    // a payment at 0 blocks adding
        {0, 30, 30, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split.change(c.index, c.typed), c.kept) << c.typed;
        EXPECT_EQ(split.canAddNewType(), c.canAdd) << c.typed;
    }
    split.addType(Option{QStringLiteral("qr"), QStringLiteral("QR"), std::nullopt});
    ASSERT_EQ(split.payments.size(), 3);
    EXPECT_EQ(split.payments[2].amount, 20.0) << "the remainder exactly";
    EXPECT_EQ(split.payments[2].paymentType->paymentTypeId, "qr");
    EXPECT_EQ(split.total(), 100.0);
    EXPECT_FALSE(split.canAddNewType());
}

TEST(ClientDebtFilterTest, ButtonsFollowTheWorkingCopyAndApplyBuildsTheFilter) {
    const QList<PaymentTypeEntity> types{debtPaymentType("cash", "Cash"), debtPaymentType("card", "Card")};
    UserEntity seller;
    seller.id = "u1";
    seller.name = "Dilnoza";
    ShopEntity shop;
    shop.id = "s1";
    shop.name = "North";
    std::optional<ClientDebtsFilterEntity> applied;
    ClientDebtFilter panel(types, {seller}, {shop}, {}, nullptr, [&](ClientDebtsFilterEntity f) { applied = f; });
    panel.show();
    EXPECT_FALSE(panel.isChanged());
    EXPECT_FALSE(panel.canReset());
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    EXPECT_FALSE(applied) << "apply does nothing while nothing changed";

    auto* input = panel.paymentsField()->field()->input();
    input->setFocus();
    input->setText("card");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(panel.isChanged());
    EXPECT_TRUE(panel.paymentsField()->searchOptions("").size() == 1) << "a chosen type is not offered again";
    // Typed as a person types: grouped while typed, a minus kept.
    panel.fromField()->setFocus();
    QTest::keyClicks(panel.fromField(), "-1500");
    EXPECT_EQ(panel.fromField()->text(), "-1 500");
    panel.toField()->setText("abc");
    Q_EMIT panel.sellerField()->selected(panel.sellerField()->searchOptions("dil").value(0));
    panel.chooseCustomer(ClientDebtFilter::customerOption(CustomerEntity{"cu1", "Ann", std::nullopt}));
    ASSERT_NE(panel.customerTile(), nullptr);
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->selectedPayments, (QList<Option>{Option{"card", "Card", std::nullopt}}));
    EXPECT_EQ(applied->sumFrom, -1500.0);
    EXPECT_FALSE(applied->sumTo) << "no number, no bound";
    EXPECT_EQ(applied->selectedSeller->key, "u1");
    EXPECT_EQ(applied->selectedClient, (Option{"cu1", "Ann", std::nullopt})) << "no trailing blank without a last name";
    EXPECT_FALSE(applied->search);
    EXPECT_FALSE(applied->status);

    // Opened again on what was applied: nothing changed; an unreadable stored day is no day.
    auto stored = *applied;
    stored.redumptionDate = "31.02.2025";
    ClientDebtFilter again(types, {seller}, {shop}, stored, nullptr, [&](ClientDebtsFilterEntity f) { applied = f; });
    EXPECT_FALSE(again.dateField()->chosenDate()) << "an unreadable stored day opens with no day";
    EXPECT_EQ(again.fromField()->text(), "-1 500") << "the stored bound, grouped";
    EXPECT_FALSE(again.isChanged());
    stored.redumptionDate = "05.03.2025";
    ClientDebtFilter same(types, {seller}, {shop}, stored, nullptr, [&](ClientDebtsFilterEntity f) { applied = f; });
    EXPECT_FALSE(same.isChanged());
    EXPECT_TRUE(same.canReset());
    QTest::mouseClick(same.resetButton(), Qt::LeftButton);
    EXPECT_EQ(*applied, ClientDebtsFilterEntity{}) << "reset hands back the empty filter";
}

TEST(DebtsPeriodBarTest, TheButtonNamesThePeriod) {
    std::optional<QDateTime> start;
    DebtsPeriodBar bar([&](std::optional<QDateTime> s, std::optional<QDateTime>) { start = s; });
    EXPECT_EQ(bar.presetText(), tovix::tr("DATE_TODAY"));
    EXPECT_EQ(bar.periodText(), tovix::tr("DEBT_ALL_TIME"));
    const QDateTime day(QDate(2025, 3, 5), QTime(0, 0));
    bar.setPeriod(day, day.addSecs(3600));
    EXPECT_EQ(bar.periodText(), "05.03.2025");
    bar.setPeriod(day, day.addDays(3));
    EXPECT_EQ(bar.periodText(), "05.03.2025 - 08.03.2025");
}

// The card names its customer above the shop; a click opens its details once, however often
// it comes, and a click on its action opens the payment, whose header names the debt.
TEST_F(ClientsDebtPageTest, AClickOpensTheCardsDetailsAndOnItsActionThePayment) {
    auto debt = debtOf("d1", 303000, 0);
    debt.status = "unpaid";
    debt.externalId = "1007";
    debt.customer = ClientDebtCustomerEntity{"cu1", std::nullopt, "Otabek", "Nazarov"};
    debt.createdBy = ClientDebtCreatedBy{"u1", std::nullopt, "Dilnoza", "Rahimova"};
    debt.shop = ClientDebtShop{"s1", "Chilonzor"};
    debts = {debt};
    repo->stored = debt;
    repo->online = debt;
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
    const QModelIndex card = page->list()->model()->index(0, 0);
    const QStringList lines = card.data().toString().split('\n');
    EXPECT_EQ(lines.value(2), "Otabek Nazarov");
    EXPECT_EQ(lines.value(3), "Chilonzor");

    const QRect rect = page->list()->visualRect(card);
    // A double click as the window system gives it: a click, then the double click and its release.
    const QPoint middle(rect.left() + rect.width() / 2, rect.center().y());
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseRelease(page->list()->viewport(), Qt::LeftButton, {}, middle);
    QWidget* details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = window.findChild<QWidget*>("debtDetailsSheet")) && details->isVisible(); }));
    tovix::test::pumpEvents(100ms);
    int open = 0;
    for (auto* w : window.findChildren<QWidget*>("debtDetailsSheet")) open += w->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1) << "one details sheet";
    QTest::mouseClick(details->findChild<CustomSwitch*>("debtDetailsSwitch"), Qt::LeftButton);
    QStringList values;
    for (auto* l : details->findChildren<QLabel*>("debtDetailValue")) values << l->text();
    for (const char* shown : {"#1007", "Otabek Nazarov", "Dilnoza Rahimova"}) EXPECT_TRUE(values.contains(shown)) << shown;
    EXPECT_TRUE(values.contains(QStringLiteral("\u25CF Chilonzor"))) << "the shop behind its dot";
    const QPointer<QWidget> closing(details);
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));

    const QRect action = rect.adjusted(0, 4, -4, -4);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, QPoint(action.right() - 60, action.top() + 28));
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->isVisible(); }));
    const QStringList summary = panelValues(sheet, "debtPaymentSummary");
    ASSERT_EQ(summary.size(), 4) << summary.join(" | ").toStdString();
    EXPECT_EQ(summary.mid(0, 2), (QStringList{"#1007", "Otabek Nazarov"}));
    EXPECT_TRUE(summary[2].startsWith("303")) << summary.join(" | ").toStdString();
    EXPECT_EQ(window.findChild<QWidget*>("debtDetailsSheet"), nullptr) << "the action pays without the details";
}

// The debt sheets take the width they want (768 the details, 1152 the repayment), or the
// window's where that is narrower.
TEST_F(ClientsDebtPageTest, EachSheetTakesItsWidthOrTheWindowsWhereItIsNarrower) {
    storeAnnLeesDebt(155000, 62000);
    const struct {
        int window;
        int details;
        int payment;
    } cases[] = {{1440, 768, 1152}, {1000, 768, 1000}, {700, 700, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        window.resize(c.window, 900);
        auto* page = show();
        QWidget* details = openFirstCard(page);
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->width(), c.details);
        QPointer<QWidget> closing(details);
        closeModal(details);
        ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));

        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
        QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
        QWidget* payment = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (payment = window.findChild<QWidget*>("debtPaymentSheet")) && payment->isVisible(); }));
        EXPECT_EQ(payment->width(), c.payment);
        closing = payment;
        closeModal(payment);
        ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));
        delete page;
    }
}

// A user without the debt right sees the debts but is offered neither repayment nor editing:
// not on the card, not as the bulk repayment, not in the details, not by the keys.
TEST_F(ClientsDebtPageTest, WithoutTheDebtRightNoRepaymentOrEditIsOffered) {
    storeAnnLeesDebt(300000, 0);
    bool mayRepay = false;
    services.mayRepay = [&mayRepay] { return mayRepay; };
    auto* page = show();
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 1; }));
    const QStringList card = page->list()->model()->index(0, 0).data().toString().split('\n');
    EXPECT_TRUE(card.value(2).contains("Ann Lee"));
    EXPECT_EQ(card.value(4), QString()) << "no repay button on the card";
    EXPECT_EQ(card.value(5), "0");
    EXPECT_FALSE(page->bulkButton()->isVisible());

    page->list()->setFocus();
    page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_B, Qt::ControlModifier);
    tovix::test::pumpEvents(100ms);
    EXPECT_EQ(window.findChild<QWidget*>("debtPaymentSheet"), nullptr);
    EXPECT_EQ(window.findChild<QWidget*>("bulkRepaymentSheet"), nullptr);

    QTest::keyClick(page->list(), Qt::Key_Return);
    QWidget* details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = window.findChild<QWidget*>("debtDetailsSheet")) && details->isVisible(); }));
    EXPECT_FALSE(details->findChild<QWidget*>("debtRepayButton")->isVisible());
    EXPECT_FALSE(details->findChild<QWidget*>("debtEditButton")->isVisible());
    QTest::keyClick(details, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(details, Qt::Key_E, Qt::ControlModifier);
    tovix::test::pumpEvents(100ms);
    EXPECT_EQ(window.findChild<QWidget*>("debtPaymentSheet"), nullptr);
    EXPECT_EQ(window.findChild<QWidget*>("debtEditingSheet"), nullptr);
    closeModal(details);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>("debtDetailsSheet") == nullptr || !details->isVisible(); }));

    // The right granted: the card and the page offer the repayment again.
    mayRepay = true;
    page->bloc()->add(GetClientDebtsWithFilterEvent{page->bloc()->state().filter, std::nullopt, std::nullopt, 1, std::nullopt, false});
    ASSERT_TRUE(waitUntil([&] { return page->bulkButton()->isVisible(); }));
    EXPECT_EQ(page->list()->model()->index(0, 0).data().toString().split('\n').value(4), tovix::tr("DEBT_REPAY"));
}

// Rights that keep the debts from coming down: the page names why in place of an empty list, its
// figures and its filters, and its keys do nothing; rights that let them come down leave it be.
TEST_F(ClientsDebtPageTest, DebtsWithheldFromTheUserAreNamedInPlaceOfAnEmptyList) {
    for (const bool withheld : {true, false}) {
        SCOPED_TRACE(withheld ? "withheld" : "downloaded");
        services.debtsWithheld = [withheld]() -> QCoro::Task<bool> { co_return withheld; };
        auto* page = show();
        ASSERT_TRUE(waitUntil([&] { return page->emptyPlaceholder()->isVisible() || page->withheldNotice(); }));
        tovix::test::pumpEvents(50ms);
        if (!withheld) {
            EXPECT_EQ(page->withheldNotice(), nullptr);
            EXPECT_TRUE(page->emptyPlaceholder()->isVisible());
            delete page;
            continue;
        }
        ASSERT_NE(page->withheldNotice(), nullptr);
        EXPECT_TRUE(page->withheldNotice()->isVisible());
        const auto* reason = page->withheldNotice()->findChild<EmptyCart*>("debtsWithheldReason");
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->titleLabel()->text(), tovix::tr("DEBT_WITHHELD"));
        ASSERT_NE(reason->subtitleLabel(), nullptr);
        EXPECT_EQ(reason->subtitleLabel()->text(), tovix::tr("DEBT_WITHHELD_SUBTITLE"));
        EXPECT_FALSE(page->emptyPlaceholder()->isVisible()) << "no word of there being no debts";
        for (const auto* tile : page->statTiles()) EXPECT_FALSE(tile->isVisible()) << "no total of debts never received";
        EXPECT_FALSE(page->filterButton()->isVisible());
        EXPECT_FALSE(page->bulkButton()->isVisible());
        const auto searches = repo->searchedFilters.size();
        QTest::keyClick(page, Qt::Key_2, Qt::AltModifier);
        QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier);
        tovix::test::pumpEvents(100ms);
        EXPECT_EQ(page->tab(), 0);
        EXPECT_EQ(page->filterPanel(), nullptr);
        EXPECT_EQ(repo->searchedFilters.size(), searches);
        delete page;
    }
}

TEST_F(ClientsDebtPageTest, TheDetailsShowTwoTabsAndTheEditOpensOnTheRepaymentsOnline) {
    auto debt = paidDebt();
    debt.id = "d1";
    debt.amount = 100;
    debt.paidAmount = 80;
    debt.status = "partially_paid";
    debt.comment = "";
    debt.orderNumber = "N-7";
    // Due beyond the days the calendar offers for a new date, on the last day of its year: the
    // date typed below passes through that year's days on its way.
    const QDate due(ShopClock::today().year() + 3, 12, 31);
    debt.repaymentDate = due.toString(QStringLiteral("yyyy-MM-dd"));
    QString saleOpened;
    services.openSale = [&](const ClientDebtEntity& d) { saleOpened = d.orderNumber.value_or(QString()); };
    ClientDebtPaymentEntity cash;
    cash.amount = 80;
    cash.paymentType = ClientDebtPaymentEntityType{"cash", "Cash", "cash"};
    (*debt.transactions)[0].payments = {cash};
    debts = {debt};
    repo->stored = debt;
    repo->online = debt;
    auto* page = show();
    QWidget* details = openFirstCard(page);
    ASSERT_NE(details, nullptr);
    auto* pages = details->findChild<QStackedWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), 0) << "the repayment history first";
    ASSERT_TRUE(waitUntil([&] { return details->findChild<QListView*>("debtHistory")->model()->rowCount() == 1; }));
    QTest::mouseClick(details->findChild<CustomSwitch*>("debtDetailsSwitch"), Qt::LeftButton);
    EXPECT_EQ(pages->currentIndex(), 1);
    QStringList values;
    for (auto* l : details->findChildren<QLabel*>("debtDetailValue")) values << l->text();
    EXPECT_TRUE(values.contains("-")) << "an empty comment shows a dash";
    EXPECT_TRUE(values.contains(tovix::tr("DEBT_STATUS_PARTIALLY_REPAID"))) << values.join('|').toStdString();

    // The sheets' keys as a keyboard sends them, to the window's focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.windowHandle(), Qt::Key_E, Qt::ControlModifier);
    QWidget* editing = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editing = window.findChild<QWidget*>("debtEditingSheet")) && editing->isVisible() && !veiled(editing); }));
    ASSERT_NE(editing->findChild<CustomSwitch*>("debtEditSwitch"), nullptr);
    auto* comment = commentArea(editing);
    ASSERT_NE(comment, nullptr);
    auto* date = editing->findChild<DateSelectOverlay*>("debtDateEdit");
    ASSERT_NE(date, nullptr);
    ASSERT_TRUE(date->chosenDate());
    EXPECT_EQ(date->chosenDate()->date(), due) << "the date the debt is due, not the last day a new one may take";
    EXPECT_TRUE(editing->isAncestorOf(window.focusWidget()) || window.focusWidget() == editing) << "the sheet has the keys";
    auto* editPages = editing->findChild<QStackedWidget*>();
    ASSERT_NE(editPages, nullptr);
    const QString commentBefore = comment->toPlainText();
    QTest::keyClick(window.windowHandle(), Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(editPages->currentIndex(), 1) << "Alt+2 switches to the details";
    // Digits typed after a click into the due date's day replace the day and go on into the
    // month and the year, also where a digit on its way makes a day the calendar does not offer,
    // and where the day begins with a nought.
    const QDate sixMonthsOn = ShopClock::today().addMonths(6);
    const QDate typed(sixMonthsOn.year(), sixMonthsOn.month(), 1);
    QLineEdit* dateText = date->field()->input();
    dateText->setCursorPosition(0);
    QTest::mouseClick(dateText, Qt::LeftButton, {}, QPoint(dateText->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + 4, dateText->height() / 2));
    for (const QChar c : typed.toString(QStringLiteral("ddMMyyyy"))) {
        QTest::keyClick(window.windowHandle(), Qt::Key(Qt::Key_0 + c.digitValue()), Qt::NoModifier, 80);
    }
    EXPECT_EQ(date->text(), typed.toString(QStringLiteral("dd.MM.yyyy")));
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(date->chosenDate());
    EXPECT_EQ(date->chosenDate()->date(), typed) << date->text().toStdString();
    EXPECT_EQ(editing->findChild<DateSelectOverlay*>("debtDateEdit")->text(), typed.toString(QStringLiteral("dd.MM.yyyy")));
    comment->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(editPages->currentIndex(), 0) << "Alt+1 switches back, also from the comment";
    EXPECT_EQ(comment->toPlainText(), commentBefore) << "and types nothing into it";
    EXPECT_TRUE(saleOpened.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return editing->findChildren<QPushButton*>("debtRepaymentHeader").size() == 1; }));
    auto* repayments = editing->findChild<QScrollArea*>("debtRepayments");
    ASSERT_NE(repayments, nullptr);
    const QImage drawn = repayments->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 4), QColor(Qt::white)) << "the repayments lie on the sheet's white, not the window's grey";
    QTest::mouseClick(editing->findChild<QPushButton*>("debtRepaymentHeader"), Qt::LeftButton);
    auto* amount = kitInput(editing, "debtRepaymentAmount");
    ASSERT_NE(amount, nullptr);
    amount->selectAll();
    QTest::keyClicks(amount, "500");
    EXPECT_EQ(amount->text(), "80") << "capped at the repayment";
    // A closed sheet is deleted a turn after it is hidden.
    const QPointer<QWidget> closedEditing(editing);
    closeModal(editing);
    ASSERT_TRUE(waitUntil([&] { return closedEditing.isNull() || !closedEditing->isVisible(); }));

    // The sale's card opens the sale in the sales history and closes the details.
    QWidget* saleCard = nullptr;
    for (auto* card : details->findChildren<QFrame*>("debtDetailCard")) {
        if (card->focusPolicy() == Qt::StrongFocus) saleCard = card;
    }
    ASSERT_NE(saleCard, nullptr);
    const QPointer<QWidget> closedDetails(details);
    QTest::keyClick(saleCard, Qt::Key_Return);
    EXPECT_EQ(saleOpened, "N-7");
    ASSERT_TRUE(waitUntil([&] { return closedDetails.isNull() || !closedDetails->isVisible(); }));
}

// The due date by keys, typed over the date the debt has (four years on, past the span of today
// and the next 365 days): a typed day in the span is the date, kept as the keys leave the field
// and saved; a day outside and a day past are refused as the keys leave the field in words that
// name the span and the debt's own date, which the sheet keeps; a day that does not exist is
// named as such. Each stays as typed, the calendar shows its month, and a save meanwhile saves
// nothing.
TEST_F(ClientsDebtPageTest, ATypedDueDateIsTheDateOrIsRefusedNamingWhatTheSheetTakesAndStaysAsTyped) {
    const QDate today = ShopClock::today();
    const QDate stored(today.year() + 4, 12, 31);
    auto* date = openDueDateOfADebtDue(stored);
    ASSERT_NE(date, nullptr);
    QLabel* refusal = date->refusalLabel();
    QLineEdit* dateText = date->field()->input();
    EXPECT_EQ(date->text(), stored.toString(QStringLiteral("dd.MM.yyyy")));
    // The sheet has slid in: the field lies where a person clicks it.
    ASSERT_TRUE(waitUntil([&] { return date->isVisible() && window.rect().contains(QRect(date->mapTo(&window, QPoint(0, 0)), date->size())); }));
    // A click into the day, then the digits.
    const auto typeDate = [&](const QString& d) {
        dateText->setCursorPosition(0);
        QTest::mouseClick(dateText, Qt::LeftButton, {}, QPoint(dateText->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + 4, dateText->height() / 2));
        // The dots as a person types them too: stepped over.
        for (const QChar c : d) QTest::keyClick(window.windowHandle(), c.toLatin1(), Qt::NoModifier, 20);
    };
    const QString spanOrKept = Translator::instance().tr(QStringLiteral("DEBT_DATE_OUT_OF_RANGE_OR_KEPT"), {},
                                                         {{QStringLiteral("from"), today.toString(QStringLiteral("dd.MM.yyyy"))},
                                                          {QStringLiteral("to"), today.addDays(365).toString(QStringLiteral("dd.MM.yyyy"))},
                                                          {QStringLiteral("kept"), stored.toString(QStringLiteral("dd.MM.yyyy"))}});
    const auto leave = [&] {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        tovix::test::pumpEvents(20ms);
    };

    // An allowed day typed over the stored one: the date at once, kept as the keys leave, no word
    // on its way (the day typed first makes a day outside the span for a moment).
    const QDate allowed = today.addDays(160);
    typeDate(allowed.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(date->text(), allowed.toString(QStringLiteral("dd.MM.yyyy")));
    ASSERT_TRUE(date->chosenDate());
    EXPECT_EQ(date->chosenDate()->date(), allowed);
    leave();
    EXPECT_EQ(date->text(), allowed.toString(QStringLiteral("dd.MM.yyyy"))) << "the typed day is not put back";
    EXPECT_FALSE(refusal->isVisible());

    // Outside the span, no such day, a day past: each refused as the keys leave, named, kept,
    // its month on the calendar.
    const QString noFeb31 = QStringLiteral("31.02.%1").arg(today.year() + 1);
    const struct {
        QString typed;
        QString said;
        QDate month;
    } refusals[] = {
        {QDate(today.year() + 5, 6, 15).toString(QStringLiteral("dd.MM.yyyy")), spanOrKept, QDate(today.year() + 5, 6, 1)},
        {noFeb31, Translator::instance().tr(QStringLiteral("DATE_SELECT_NO_SUCH_DAY"), {}, {{QStringLiteral("date"), noFeb31}}), QDate(today.year() + 1, 2, 1)},
        {today.addDays(-3).toString(QStringLiteral("dd.MM.yyyy")), spanOrKept, QDate(today.addDays(-3).year(), today.addDays(-3).month(), 1)},
    };
    for (const auto& r : refusals) {
        typeDate(r.typed);
        EXPECT_EQ(date->text(), r.typed) << "the digits show as typed";
        EXPECT_EQ(date->calendar()->headerText(), date->calendar()->locale().standaloneMonthName(r.month.month()) + QLatin1Char(' ') + QString::number(r.month.year()))
            << r.typed.toStdString() << ": the calendar shows the field's month";
        leave();
        EXPECT_EQ(date->text(), r.typed) << "nothing typed is put back";
        EXPECT_TRUE(refusal->isVisible()) << r.typed.toStdString();
        EXPECT_EQ(refusal->text(), r.said);
        EXPECT_NE(date->chosenDate()->toString(QStringLiteral("dd.MM.yyyy")), r.typed) << "a refused day is no choice";
    }
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    tovix::test::pumpEvents(20ms);
    EXPECT_TRUE(repo->updates.isEmpty()) << "a refused day is not saved as another";
    EXPECT_TRUE(refusal->isVisible());

    typeDate(allowed.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_FALSE(refusal->isVisible()) << "the word goes once the day is allowed";
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !repo->updates.isEmpty(); }));
    EXPECT_EQ(repo->updates.back().repaymentDate, allowed.toString(QStringLiteral("yyyy-MM-dd")));
}

// The calendar under the due date offers today and the next 365 days; the date the debt has
// stays shown and is saved as it is when left alone.
TEST_F(ClientsDebtPageTest, TheDueDatesCalendarOffersTheSpanAndAStoredDayOutsideIsKept) {
    const QDate today = ShopClock::today();
    const QDate stored(today.year() + 4, 12, 31);
    auto* date = openDueDateOfADebtDue(stored);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->calendar()->minimumDate(), today);
    EXPECT_EQ(date->calendar()->maximumDate(), today.addDays(365));
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !repo->updates.isEmpty(); }));
    EXPECT_EQ(repo->updates.back().repaymentDate, stored.toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace tovix::clients_debt::page_tests
