// The applications pages offscreen against the demo server: the catalogue's card opened from
// the keyboard, the details page's sections, the connected-shops sheet with its masked ids,
// and the setup sheet walked through its steps to the success view.

#include "tovix_pay_fixture.h"

#include "core/async/async.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/applications/data/applications_repository_impl.h"
#include "features/applications/presentation/applications_pages.h"
#include "features/applications/presentation/connected_shops_sheet.h"
#include "features/applications/presentation/tovix_pay_onboarding_sheet.h"
#include "tovix_client/applications/applications_api_client.h"

#include "support/shipped_texts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTest>

// A named namespace of its own keeps the using-directives below out of the other files of a batch.
namespace tovix::test::applications_pages_test_cases {
namespace {

using namespace std::chrono_literals;
using namespace tovix::applications;

class StoreShops : public ApplicationShopsSource {
public:
    explicit StoreShops(QList<ShopEntity> shops) : shops_(std::move(shops)) {}
    QCoro::Task<QList<ShopEntity>> getShops() override {
        auto copy = shops_;
        co_return copy;
    }

private:
    QList<ShopEntity> shops_;
};

class ApplicationsPagesTest : public TovixPayDemoTest {
protected:
    void SetUp() override {
        TovixPayDemoTest::SetUp();
        auto appsApi = std::make_shared<api::applications::ApplicationsApiClientImpl>(demoHttpClient(demoAccessToken(*server)),
                                                                                      server->baseUrl() + "/api", api::apiParseErrorLogger());
        currencies = std::make_shared<CompanyCurrencyDao>(*db);
        CompanyCurrencySnapshot c;
        c.companyId = QStringLiteral("co-1");
        c.retailCurrency = RetailCurrencySnapshot{QStringLiteral("retail"), QStringLiteral("UZS"), 0};
        runTask(currencies->replace(c));
        apps = std::make_shared<ApplicationsRepositoryImpl>(appsApi, currencies, onboarding);
        for (const auto& s : server->store().shops) {
            ShopEntity shop;
            shop.id = QString::fromStdString(s["id"].get<std::string>());
            shop.name = QString::fromStdString(s["name"].get<std::string>());
            shops << shop;
        }
    }
    void TearDown() override {
        apps.reset();
        currencies.reset();
        TovixPayDemoTest::TearDown();
    }
    std::unique_ptr<ApplicationDetailsPage> detailsPage(bool mayChange = true) {
        ApplicationDetailsServices services;
        services.applications = apps;
        services.onboarding = onboarding;
        services.shops = std::make_shared<StoreShops>(shops);
        services.mayChangeSettings = [mayChange] { return mayChange; };
        auto page = std::make_unique<ApplicationDetailsPage>(*runTask(apps->getTovixPayApplication()), services);
        page->resize(1390, 860);
        page->show();
        QApplication::setActiveWindow(page.get());
        page->setFocus();
        return page;
    }
    static QString tr(const char* key) { return tovix::tr(QString::fromLatin1(key)); }
    // Typing on a table cell: moving onto it opens its editor (else the first key does), and the
    // keys go there.
    static QLineEdit* openEditor(QTableView* table) {
        for (auto* e : table->findChildren<CustomTextField*>(QStringLiteral("onboardingIdEditor"))) {
            if (e->isVisible()) return e->input();  // a closed editor lingers hidden until deleted
        }
        return nullptr;
    }
    static void typeInto(QTableView* table, const QString& text) {
        QString rest = text;
        if (!openEditor(table)) {
            QTest::keyClicks(table, text.left(1));
            rest = text.mid(1);
        }
        QLineEdit* editor = openEditor(table);
        ASSERT_NE(editor, nullptr) << "the cell's editor is open";
        QTest::keyClicks(editor, rest);
    }

    std::shared_ptr<CompanyCurrencyDao> currencies;
    std::shared_ptr<ApplicationsRepositoryImpl> apps;
    QList<ShopEntity> shops;
};

TEST_F(ApplicationsPagesTest, TheCatalogueCardOpensItsApplicationFromTheKeyboard) {
    std::optional<ApplicationEntity> opened;
    ApplicationsPage page(apps, [&opened](const ApplicationEntity& a) { opened = a; });
    page.resize(1390, 860);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(waitUntil([&] { return page.shownState() == QLatin1String("loaded"); }));
    ASSERT_EQ(page.list()->model()->rowCount(), 1);
    QTest::keyClick(page.list(), Qt::Key_Return);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->id, kTovixPayApplicationId);

    server->faults().addFailure({QStringLiteral("/api/v1/application"), QStringLiteral("GET"), 500, 1, {}});
    page.reload();
    ASSERT_TRUE(waitUntil([&] { return page.shownState() == QLatin1String("failed"); }));
}

// The server answers 503: the page says so with the reason and offers another try, and once the
// server serves again it loads by itself.
TEST_F(ApplicationsPagesTest, AFailedLoadSaysWhyOffersARetryAndLoadsWhenTheServerServesAgain) {
    tovix::test::ShippedTextsAndIcons texts;
    Translator::instance().setLanguage(QStringLiteral("ru"));
    std::function<void(bool)> tellServing;
    auto watch = [&tellServing](std::function<void(bool)> fn) {
        tellServing = fn;
        fn(true);
        return Subscription([&tellServing] { tellServing = nullptr; });
    };
    server->faults().addFailure({QStringLiteral("/api/v1/application"), QStringLiteral("GET"), 503, 2, QStringLiteral("down for maintenance")});
    ApplicationsPage page(
        apps, [](const ApplicationEntity&) {}, watch);
    int failures = 0;
    const Subscription counting = page.bloc().listen([&failures](const ApplicationsState& st) { failures += std::holds_alternative<ApplicationsFailed>(st) ? 1 : 0; });
    page.resize(1390, 860);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return failures == 1 && page.shownState() == QLatin1String("failed"); }));
    auto* reason = page.findChild<QLabel*>(QStringLiteral("applicationsFailedReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().contains(QStringLiteral("down for maintenance"))) << reason->text().toStdString();
    auto* retry = page.findChild<QAbstractButton*>(QStringLiteral("applicationsRetry"));
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisible());
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return failures == 2 && page.shownState() == QLatin1String("failed"); })) << "the retry met the second 503";

    ASSERT_TRUE(tellServing);
    tellServing(false);
    tellServing(true);
    ASSERT_TRUE(waitUntil([&] { return page.shownState() == QLatin1String("loaded"); }));
    EXPECT_EQ(page.list()->model()->rowCount(), 1);
}

TEST_F(ApplicationsPagesTest, TheDetailsPageShowsTheInstalledServicesSections) {
    auto page = detailsPage();
    EXPECT_EQ(page->sectionTitles(), (QStringList{QStringLiteral("APPLICATIONS_DATA"), QStringLiteral("APPLICATIONS_DESCRIPTION"),
                                                  QStringLiteral("APPLICATIONS_TOVIX_PAY_COMMISSION"), QStringLiteral("APPLICATIONS_CONTACTS")}));
    EXPECT_EQ(page->installedAtText(), QStringLiteral("01.03.2024"));
    EXPECT_EQ(page->contactTexts(), (QStringList{QStringLiteral("+998 71 200 00 00"), QStringLiteral("https://pay.example.invalid")}));
    // The description reads in the page's body text, not in the toolkit's small default.
    auto* description = page->findChild<QLabel*>(QStringLiteral("descriptionBox"));
    auto* value = page->findChild<QLabel*>(QStringLiteral("summaryValue"));
    ASSERT_TRUE(description && value);
    description->ensurePolished();
    value->ensurePolished();
    EXPECT_EQ(description->font().pixelSize(), value->font().pixelSize());
    EXPECT_EQ(description->font().family(), value->font().family());
    EXPECT_LT(description->font().weight(), value->font().weight()) << "a paragraph, not a figure";
    EXPECT_GE(description->contentsRect().left(), 16) << "the text keeps off the box's rounded frame";
    for (auto* contact : page->findChildren<QLabel*>(QStringLiteral("contactText"))) {
        contact->ensurePolished();
        EXPECT_EQ(contact->font().pixelSize(), value->font().pixelSize()) << contact->text().toStdString();
    }
    EXPECT_TRUE(page->editButton()->isVisible());
    EXPECT_TRUE(page->deleteButton()->isVisible());
    EXPECT_FALSE(page->installButton()->isVisible());
    EXPECT_EQ(TovixPayCommissionCard::commissionOf({{QStringLiteral("payme"), QStringLiteral("0.9%")}}, QStringLiteral("uzum")), QStringLiteral("1.2%"))
        << "a remote map without a provider keeps its built-in commission";
}

TEST_F(ApplicationsPagesTest, TheConnectedShopsSheetMasksEveryId) {
    auto page = detailsPage();
    QTest::keyClick(page.get(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ConnectedShopsSheet*>(page->openSheet()) != nullptr; }));
    auto* sheet = qobject_cast<ConnectedShopsSheet*>(page->openSheet());
    // It rises from the bottom edge across the window, as high as the window less 64.
    ModalRoute* route = ModalRoute::of(sheet);
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const QRect g = route->surface()->geometry();
        return g.bottom() == route->height() - 1 && g.width() == route->width();
    })) << "the sheet sits on the bottom edge, full width";
    EXPECT_EQ(route->surface()->height(), std::max(320, route->height() - 64));
    ASSERT_EQ(sheet->table()->model()->rowCount(), 1);
    EXPECT_EQ(sheet->rowTexts(0), (QStringList{shops[0].name.value_or(QString()), tr("APPLICATIONS_TOVIX_PAY_NOT_SET"),
                                               tr("APPLICATIONS_TOVIX_PAY_NOT_SET"), QStringLiteral("5d3c****-****-****-****-********5a69")}));
    QTest::keyClick(sheet->table(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() == nullptr; }));

    const struct {
        const char* id;
        const char* masked;
    } cases[] = {{"abcd-efgh-ijkl", "abcd-****-ijkl"}, {"  12345678  ", "12345678"}, {" 1234567890 ", "1234**7890"}};
    for (const auto& c : cases) EXPECT_EQ(maskIntegrationId(QString::fromLatin1(c.id)), QString::fromLatin1(c.masked)) << c.id;
    payment::TovixPayShopConfigEntity paymeOnly;
    paymeOnly.shopId = shops[1].id.value_or(QString());
    paymeOnly.paymegoCashboxId = QStringLiteral("123");
    paymeOnly.paymegoSecret = QStringLiteral("   ");
    EXPECT_TRUE(resolveConnectedShops({paymeOnly}, shops).isEmpty()) << "a Payme id without its secret connects nothing";
}

TEST_F(ApplicationsPagesTest, SettingUpTakesTheSheetThroughItsStepsToTheSuccessView) {
    auto page = detailsPage();
    QTest::keyClick(page.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TovixPayOnboardingSheet*>(page->openSheet()) != nullptr; }));
    auto* sheet = qobject_cast<TovixPayOnboardingSheet*>(page->openSheet());
    ASSERT_TRUE(waitUntil([&] { return !sheet->bloc().state().loading && !sheet->bloc().state().rows.isEmpty(); }));
    EXPECT_EQ(sheet->stepLabels().size(), 2);
    EXPECT_EQ(sheet->shopsFaceText(), shops[0].name.value_or(QString()));

    // Both shops chosen from the drop-down's "all shops" row.
    sheet->toggleShopsList();
    QTest::keyClick(sheet->shopsList(), Qt::Key_Space);
    EXPECT_EQ(sheet->bloc().state().rows.size(), 2);
    EXPECT_EQ(sheet->actionLabel(), tr("APPLICATIONS_TOVIX_PAY_NEXT"));
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sheet->bloc().state().step, TovixPayOnboardingStep::integrations);
    EXPECT_EQ(sheet->actionLabel(), tr("APPLICATIONS_TOVIX_PAY_FINISH"));

    // The second shop's Payme id and secret typed into the table.
    QTableView* table = sheet->idsTable();
    QApplication::setActiveWindow(sheet->window());
    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, 1));
    typeInto(table, QStringLiteral("6650a1b2"));
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc().state().rows[1].paymeId == QLatin1String("6650a1b2"); }));
    EXPECT_EQ(sheet->stepLabels().size(), 3);
    EXPECT_EQ(sheet->actionLabel(), tr("APPLICATIONS_TOVIX_PAY_NEXT"));
    table->setCurrentIndex(table->model()->index(1, 2));
    typeInto(table, QStringLiteral("pM-Secret-Key-0042"));
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc().state().rows[1].paymeSecret == QLatin1String("pM-Secret-Key-0042"); }));
    EXPECT_NE(table->model()->index(1, 2).data().toString(), QStringLiteral("pM-Secret-Key-0042")) << "the secret is shown hidden";
    ASSERT_NE(openEditor(table), nullptr);
    EXPECT_EQ(openEditor(table)->echoMode(), QLineEdit::Password) << "and typed hidden";
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sheet->bloc().state().step, TovixPayOnboardingStep::fiscalization);
    EXPECT_EQ(sheet->actionLabel(), tr("APPLICATIONS_TOVIX_PAY_FINISH_INSTALL"));
    QTest::keyClicks(sheet->ikpuField()->input(), QStringLiteral("10202001001000000"));

    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    // The success view lies over the sheet in the kit's overlay; only its button closes both.
    QWidget* success = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        success = sheet->window()->findChild<QWidget*>(QStringLiteral("tovixPayInstallSuccessSheet"));
        return success && success->isVisible();
    },
                          10s));
    ModalRoute* over = ModalRoute::of(success);
    ASSERT_NE(over, nullptr);
    EXPECT_GT(over->barrierColor().alpha(), 0) << "the sheet under it is dimmed";
    QTest::mouseClick(over, Qt::LeftButton, {}, QPoint(4, 4));
    pumpEvents(50ms);
    EXPECT_TRUE(success->isVisible()) << "a tap beside it leaves it open";
    EXPECT_EQ(server->store().payServiceShops[shopId(1)]["paymego_cashbox_id"], "6650a1b2");
    auto* back = success->findChild<CustomButton*>(QStringLiteral("installSuccessBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() == nullptr; }));
}

// The deletion's question is a dialog in the middle of the window, the set-up a sheet at its right
// edge, 768 wide; a tap beside either closes it and changes nothing, and the keys are the page's
// again.
TEST_F(ApplicationsPagesTest, TheDeleteQuestionIsCentredTheSetUpSlidesInAtTheRightAndATapBesideChangesNothing) {
    auto page = detailsPage();
    QWidget* window = page->window();
    const struct {
        const char* name;
        Qt::Key key;
        bool centred;
    } cases[] = {{"the deletion", Qt::Key_D, true}, {"the set-up", Qt::Key_E, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(page.get(), c.key, Qt::ControlModifier);
        ModalRoute* route = nullptr;
        ASSERT_TRUE(waitUntil([&] { return page->openSheet() && (route = ModalRoute::of(page->openSheet())) && route->parentWidget() == window; }))
            << "opened inside the window";
        if (c.centred) {
            EXPECT_EQ(route->barrierColor(), ModalRoute::kDialogBarrier);
            const QPoint offCentre = route->surface()->geometry().center() - window->rect().center();
            EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
        } else {
            EXPECT_EQ(route->barrierColor(), ModalRoute::kSheetBarrier);
            ASSERT_TRUE(waitUntil([&] { return route->surface()->geometry().right() == window->width() - 1; })) << "it slides in at the right";
            EXPECT_EQ(route->surface()->size(), QSize(TovixPayOnboardingSheet::kWidth, window->height()));
        }
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, window->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return page->openSheet() == nullptr; })) << "a tap beside closes it";
        pumpEvents(50ms);
        EXPECT_TRUE(page->bloc().state().running.empty()) << "nothing runs";
        EXPECT_TRUE(page->deleteButton()->isVisible()) << "the service stays installed";
        EXPECT_TRUE(page->hasFocus() || page->isAncestorOf(QApplication::focusWidget())) << "the keys are the page's again";
    }
}

TEST_F(ApplicationsPagesTest, WithoutTheSettingsRightNothingIsChanged) {
    auto page = detailsPage(false);
    QTest::keyClick(page.get(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(page.get(), Qt::Key_D, Qt::ControlModifier);
    pumpEvents(100ms);
    EXPECT_EQ(page->openSheet(), nullptr);
    EXPECT_TRUE(page->bloc().state().running.empty());
}


// The header's buttons: disabled looks exactly like enabled and ignores taps; loading shows the
// spinner in the same box, whatever disabled says, and ignores taps too.
TEST(ApplicationHeaderButton, DisabledLooksTheSameAndLoadingKeepsItsBoxBothIgnoreTaps) {
    ApplicationHeaderButton enabled(QStringLiteral("Edit"), QColor(0x1F, 0x78, 0xFF), Qt::white);
    ApplicationHeaderButton button(QStringLiteral("Edit"), QColor(0x1F, 0x78, 0xFF), Qt::white);
    enabled.setFocusPolicy(Qt::NoFocus);
    button.setFocusPolicy(Qt::NoFocus);
    int taps = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++taps; });
    button.show();
    enabled.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    button.setInert(true);
    EXPECT_EQ(button.grab().toImage(), enabled.grab().toImage()) << "disabled changes nothing in the look";
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(taps, 1);

    for (bool inert : {true, false}) {
        button.setInert(inert);
        button.setLoading(true);
        EXPECT_EQ(button.size(), QSize(160, 48));
        EXPECT_NE(button.grab().toImage(), enabled.grab().toImage()) << "the spinner stands in for the label";
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(taps, 1) << "inert " << inert;
        button.setLoading(false);
    }
    button.setInert(false);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(taps, 2) << "Enter taps a focused button";
}

TEST_F(ApplicationsPagesTest, WhileTheDeletionRunsItsButtonSpinsAndEditIgnoresTaps) {
    auto page = detailsPage();
    EXPECT_EQ(page->editButton()->background(), QColor(0x1F, 0x78, 0xFF));
    EXPECT_EQ(page->deleteButton()->foreground(), QColor(0xEB, 0x57, 0x57));
    // The deactivation is held back a while, so the page can be seen while it runs.
    server->faults().addDelay({QStringLiteral("*"), 1500ms, 1});
    QTest::keyClick(page.get(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->openSheet() && page->openSheet()->findChild<CustomButton*>(QStringLiteral("deleteConfirm")); }));
    QTest::mouseClick(page->openSheet()->findChild<CustomButton*>(QStringLiteral("deleteConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->deleteButton()->isLoading(); }));
    EXPECT_TRUE(page->editButton()->isInert());
    EXPECT_FALSE(page->editButton()->isLoading());
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    pumpEvents(50ms);
    EXPECT_EQ(page->bloc().state().running.count(ApplicationDetailsAction::onboarding), 0u) << "no onboarding starts during the deletion";
    ASSERT_TRUE(waitUntil([&] { return !page->deleteButton()->isLoading(); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return page->installButton()->isVisible(); }, 5s)) << "the service is offered again once deleted";
    EXPECT_FALSE(page->installButton()->isInert()) << "install is never disabled";
}

}  // namespace
}  // namespace tovix::test::applications_pages_test_cases
