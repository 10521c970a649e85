#include "debts_fakes.h"

#include "features/clients_debt_module/presentation/clients_debt_page.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"

#include "support/coro_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace tovix::clients_debt::page_tests {

using namespace std::chrono_literals;
using test::debtOf;
using test::debtPaymentType;
using test::FakeClientDebtRepository;
using tovix::test::runTask;
using tovix::test::waitUntil;

class ClientsDebtPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<FakeClientDebtRepository>();
        types = std::make_shared<test::FakeDebtPaymentTypes>();
        types->types = {debtPaymentType("cash", "Cash"), debtPaymentType("card", "Card")};
        repo->search = [this](bool, const ClientDebtsFilterEntity& f, int, int) {
            if (f.status == ClientDebtStatus::fullyPaid) return ClientDebtsPage{{paidDebt()}, 1};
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
        window.show();
        return page;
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
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QLabel*>("debtsEmpty")->isVisible(); }));
    EXPECT_FALSE(page->list()->isVisible());

    QTest::keyClick(page, Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return page->list()->model()->rowCount() == 2; })) << "a day header and its repayment";
    EXPECT_EQ(page->tab(), 1);
    EXPECT_EQ(repo->searchedFilters.back().status, ClientDebtStatus::fullyPaid);
    EXPECT_EQ(page->list()->model()->index(0, 0).data().toString(), "01.03.2025");

    QTest::keyClick(page, Qt::Key_1, Qt::AltModifier);
    QTest::keyClick(page, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.back().status == ClientDebtStatus::notPaid; }));

    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(page->findChild<QLineEdit*>("debtsSearch"), "N-1");
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.back().search == QStringLiteral("N-1"); }));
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

    online = true;
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>("debtPaymentSheet")) && sheet->findChildren<QPushButton*>("debtTypeButton").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return sheet->isEnabled(); }));
    QTest::keyClick(sheet, Qt::Key_1, Qt::AltModifier);  // cash takes the whole rest
    QLineEdit* cash = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (cash = sheet->findChild<QLineEdit*>("debtAmountEdit")) != nullptr; }));
    cash->selectAll();
    QTest::keyClicks(cash, "100000");
    QTest::keyClick(cash, Qt::Key_Return);
    QTest::keyClick(sheet, Qt::Key_2, Qt::AltModifier);  // card takes what is left
    ASSERT_TRUE(waitUntil([&] { return sheet->findChildren<QLineEdit*>("debtAmountEdit").size() == 2; }));
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return repo->payments.size() == 1; }));
    EXPECT_EQ(repo->payments.front().payments, (QList<DebtPaymentEntity>{{100000, "cash"}, {200000, "card"}}));
    ASSERT_TRUE(waitUntil([&] { return repo->searchedFilters.size() >= 4; })) << "the page reloads after the payment";
}

}  // namespace tovix::clients_debt::page_tests
