#include "features/shared/gcc_workarounds.h"

#include "core/utils/functions/shop_clock.h"
#include "features/confirmation_fakes.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/main_page/profile_sheet.h"
#include "features/session_fixtures.h"
#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/scaling_box.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "fake_http_server.h"
#include "shipped_texts.h"
#include "window_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QDateTime>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

namespace tovix::main_page {
namespace {

using namespace std::chrono_literals;
using test::MemorySettings;
using test::waitUntil;

class QuietRepository : public MainRepository {
public:
    Listeners<UserEntity> user;
    Listeners<PermissionsBySlug> permissions;
    Stream<CompanyEntity> getCompany(QString) override {
        return Stream<CompanyEntity>([](StreamHandlers<CompanyEntity>) { return Subscription(); });
    }
    Stream<CompanyCurrenciesEntity> getCompanyCurrencies() override {
        return Stream<CompanyCurrenciesEntity>([](StreamHandlers<CompanyCurrenciesEntity>) { return Subscription(); });
    }
    Stream<UserEntity> watchUserSelf() override {
        return Stream<UserEntity>([this](StreamHandlers<UserEntity> h) { return user.subscribe(std::move(h.onValue)); });
    }
    Stream<QList<ShopEntity>> watchShops() override {
        return Stream<QList<ShopEntity>>([](StreamHandlers<QList<ShopEntity>>) { return Subscription(); });
    }
    Stream<PermissionsBySlug> getUserPermissions() override {
        return Stream<PermissionsBySlug>([this](StreamHandlers<PermissionsBySlug> h) { return permissions.subscribe(std::move(h.onValue)); });
    }
    QCoro::Task<ChangeShopAnswer> changeShops(QString shopId) override {
        shopsAsked << shopId;
        co_return ChangeShopAnswer{};
    }
    QStringList shopsAsked;
    QCoro::Task<bool> changeUserShopInDb(QString) override { co_return true; }
    QCoro::Task<void> saveCurrentShop(QString, QString) override { co_return; }
    QCoro::Task<QList<ShopEntity>> getShops() override { co_return QList<ShopEntity>{}; }
    QCoro::Task<void> bindCurrentCashbox(QString) override { co_return; }
    void clearPersistedStates() override {}
};

struct ShellFixture {
    MemorySettings settings;
    std::shared_ptr<QuietRepository> repo = std::make_shared<QuietRepository>();
    test::FakeConfirmationSource socket;
    QStringList navigations;
    QStringList events;
    int ended = 0;
    OutboundExitSummary summary;
    QStringList drafts;
    QStringList receiptDrafts;
    QStringList openCheques;
    // The warning's view of the queue while it is shown, and how often it asked to send at once.
    std::function<void(const OutboundExitSummary&)> queue;
    int wakes = 0;
    // A new reading of the queue, as the gateway publishes one after each change.
    void publish(const OutboundExitSummary& s) {
        auto fn = queue;  // the warning may end its watch while it takes this one
        if (fn) fn(s);
    }
    std::unique_ptr<MainPage> page;

    explicit ShellFixture(std::map<QString, QString> rows = {}, const std::function<void(MainPage::Services&)>& adjust = {})
        : settings(std::move(rows)) {
        MainPage::Services s;
        s.repository = repo;
        s.storage = settings.storage;
        s.confirmations = &socket;
        s.go = [this](const QString& location, std::any) { navigations << location; };
        s.exitSummary = [this]() -> QCoro::Task<OutboundExitSummary> { co_return OutboundExitSummary(summary); };
        s.watchExitSummary = [this](std::function<void(const OutboundExitSummary&)> fn) {
            queue = fn;
            fn(summary);
            return Subscription([this] { queue = nullptr; });
        };
        s.sendNow = [this] { ++wakes; };
        s.draftsThatGo = [this]() -> QCoro::Task<QStringList> { co_return QStringList(drafts); };
        s.receiptDraftsThatGo = [this]() -> QCoro::Task<QStringList> { co_return QStringList(receiptDrafts); };
        s.chequesAShopChangeDrops = [this] { return openCheques; };
        s.endSession = [this]() -> QCoro::Task<void> {
            ++ended;
            co_return;
        };
        s.sendEvent = [this](const QString& e, const QString& sub) { events << (sub.isEmpty() ? e : e + QLatin1Char('_') + sub); };
        s.reloadPause = 5ms;
        s.onlineCheckInterval = 1h;
        if (adjust) adjust(s);
        page = std::make_unique<MainPage>(new QWidget, std::move(s));
        page->resize(1390, 800);
        page->show();
        UserEntity u;
        u.firstName = QStringLiteral("Ali");
        u.lastName = QStringLiteral("Valiev");
        u.shopName = QStringLiteral("Main shop");
        repo->user.notify(u);
        repo->permissions.notify(PermissionsBySlug{});
    }

    template <class W = QWidget>
    W* shown(const char* name) {
        W* found = nullptr;
        waitUntil([&] {
            for (auto* w : page->findChildren<W*>(QString::fromLatin1(name))) {
                if (w->isVisible()) found = w;
            }
            return found != nullptr;
        });
        return found;
    }
    // The profile sheet's sign-out, confirmed, up to the warning about what is unsent.
    SyncRequiredDialog* signOutToTheWarning() {
        tap(page->profileButton());
        tap(shown<ProfileSheet>("profileSheet")->logoutButton());
        tap(shown<LogoutConfirmSheet>("logoutConfirmSheet")->yesButton());
        return shown<SyncRequiredDialog>("syncRequiredDialog");
    }
    // Whether a widget of that name is on screen now, without waiting for one.
    bool onScreen(const char* name) {
        for (auto* w : page->findChildren<QWidget*>(QString::fromLatin1(name))) {
            if (w->isVisible()) return true;
        }
        return false;
    }
    void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

TEST(MainPage, TheMenuOpensPagesAndTheCurrentOneIsBuiltAnew) {
    ShellFixture f;
    auto* nav = f.page->navigation();
    f.tap(nav->tile(QStringLiteral("SETTINGS")));
    ASSERT_TRUE(waitUntil([&] { return nav->tile(QStringLiteral("PROFILE")) != nullptr; }));
    f.tap(nav->tile(QStringLiteral("PROFILE")));
    ASSERT_TRUE(waitUntil([&] { return f.navigations == QStringList{QStringLiteral("/profileSettings")}; }));
    EXPECT_EQ(f.page->currentPage(), AppPagesEnum::profileSettings);
    ASSERT_TRUE(waitUntil([&] { return nav->tile(QStringLiteral("PROFILE")) && nav->tile(QStringLiteral("PROFILE"))->isHighlighted(); }));
    f.tap(nav->tile(QStringLiteral("PROFILE")));
    ASSERT_TRUE(waitUntil([&] { return f.navigations.size() == 3; }));
    EXPECT_EQ(f.navigations.mid(1), (QStringList{QStringLiteral("/emptyPage"), QStringLiteral("/profileSettings")}));
    // The group header closes the group again: the groups are listed once more (without rights
    // the sales group is left out, the customers' is always there).
    f.tap(nav->tile(QStringLiteral("SETTINGS")));
    ASSERT_TRUE(waitUntil([&] { return nav->tile(QStringLiteral("MENU_CLIENTS")) != nullptr; }));
}

// The order page's link to the products and the dashboard's links navigate without the menu.
TEST(MainPage, TheMenusMarkFollowsNavigationsStartedElsewhere) {
    const struct {
        const char* location;
        AppPagesEnum shown;
        const char* marked;  // null: no entry of the open group is marked
    } cases[] = {
        {"/clientsDebt", AppPagesEnum::clientsDebt, "MENU_CLIENT_DEBTS"},
        {"/dashboardPage", AppPagesEnum::dashboardPage, nullptr},
        // Not a page of the menu (the reload's pause, a page inside another): the mark stays.
        {"/emptyPage", AppPagesEnum::profileSettings, "PROFILE"},
        {"/applicationDetails", AppPagesEnum::profileSettings, "PROFILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        std::function<void(const QString&)> router;
        ShellFixture f({}, [&router](MainPage::Services& s) {
            s.watchLocation = [&router](std::function<void(const QString&)> fn) {
                router = std::move(fn);
                return Subscription([&router] { router = nullptr; });
            };
        });
        ASSERT_TRUE(router);
        auto* nav = f.page->navigation();
        f.tap(nav->tile(QStringLiteral("SETTINGS")));
        ASSERT_TRUE(waitUntil([&] { return nav->tile(QStringLiteral("PROFILE")) != nullptr; }));
        f.tap(nav->tile(QStringLiteral("PROFILE")));
        ASSERT_TRUE(waitUntil([&] { return f.navigations.size() == 1; }));
        router(f.navigations.constLast());
        router(QString::fromLatin1(c.location));
        EXPECT_EQ(f.page->currentPage(), c.shown);
        const auto marked = [nav] {
            QStringList titles;
            for (auto* t : nav->tiles()) {
                if (t->isVisible() && t->isHighlighted()) titles << t->title();
            }
            return titles;
        };
        const QStringList expected = c.marked ? QStringList{QString::fromLatin1(c.marked)} : QStringList{};
        // The rows replaced are gone and the new ones shown.
        ASSERT_TRUE(waitUntil([&] {
            const auto rows = nav->tiles();
            return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](QWidget* t) { return t->isVisible(); });
        }));
        EXPECT_EQ(marked(), expected);
        // The shell only marks: it does not navigate again.
        EXPECT_EQ(f.navigations.size(), 1);
        f.page.reset();
        EXPECT_FALSE(router);
    }
}

TEST(MainPage, CollapsingClosesTheGroupAndIsStored) {
    ShellFixture f;
    auto* nav = f.page->navigation();
    f.tap(nav->tile(QStringLiteral("MENU_CLIENTS")));
    ASSERT_TRUE(nav->openGroup().has_value());
    f.tap(nav->expandControl());
    EXPECT_FALSE(nav->isExpanded());
    EXPECT_FALSE(nav->openGroup().has_value());
    ASSERT_TRUE(waitUntil([&] { return f.settings.row(QStringLiteral("menuExpansion")) == QStringLiteral("false"); }));
    f.tap(nav->expandControl());
    EXPECT_TRUE(nav->isExpanded());
}

TEST(MainPage, SignOutWithNothingUnsentEndsTheSession) {
    ShellFixture f;
    f.tap(f.page->profileButton());
    auto* sheet = f.shown<ProfileSheet>("profileSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameLabel()->text(), QStringLiteral("Ali Valiev"));
    f.tap(sheet->logoutButton());
    auto* confirm = f.shown<LogoutConfirmSheet>("logoutConfirmSheet");
    ASSERT_NE(confirm, nullptr);
    f.tap(confirm->yesButton());
    ASSERT_TRUE(waitUntil([&] { return f.ended == 1; }));
    EXPECT_EQ(f.events, (QStringList{QStringLiteral("auth_logout"), QStringLiteral("clear_shared_preferences_logout")}));
}

// The sign-out question is answered from the keyboard as the user guide says: Tab rings its
// buttons as they stand (back, "Да, выйти", then "Отмена"), and Enter, the keypad's Enter or Space
// on the ringed "Да, выйти" signs out, as a click does.
TEST(MainPage, TheSignOutQuestionGoesByTabInItsScreenOrderAndItsRingedButtonTakesEnterAndSpace) {
    for (const auto& p : test::kButtonPressKeys) {
        SCOPED_TRACE(p.name);
        ShellFixture f;
        f.page->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.page->window()));
        f.tap(f.page->profileButton());
        f.tap(f.shown<ProfileSheet>("profileSheet")->logoutButton());
        auto* confirm = f.shown<LogoutConfirmSheet>("logoutConfirmSheet");
        ASSERT_NE(confirm, nullptr);
        QWindow* window = f.page->window()->windowHandle();
        const auto keys = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        QStringList ring;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            ring << keys();
        }
        EXPECT_EQ(ring, (QStringList{QStringLiteral("sheetClose"), QStringLiteral("logoutYes"), QStringLiteral("logoutCancel"),
                                     QStringLiteral("sheetClose")}));
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_EQ(keys(), QStringLiteral("logoutYes"));
        EXPECT_TRUE(static_cast<CustomButton*>(confirm->yesButton())->showsFocusRing());
        QTest::keyClick(window, p.key, p.modifiers);
        ASSERT_TRUE(waitUntil([&] { return f.ended == 1; })) << "the ringed button signs out";
    }
}

// "About the program" opens its information over the profile sheet: the logo, the title, the
// version with its build and the maker's line; its close button and Escape close it again.
// The user's picture shows on the side menu's button and in the profile sheet; one that cannot
// be loaded leaves the initials on the button and the error outline in the sheet.
TEST(MainPage, TheUsersPictureShowsOnTheMenusButtonAndInTheProfileSheet) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    ImageCache::instance().setFolder(cache.filePath(QStringLiteral("images")));
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.on("GET", "/me.png", [](const test::RecordedRequest&) { return test::FakeResponse::png({64, 40}, Qt::red); });
    server.on("GET", "/gone.png", [](const test::RecordedRequest&) { return test::FakeResponse::text("missing", 404, "text/plain"); });
    struct Case {
        const char* name;
        QString path;
        bool shows;
    };
    for (const Case& c : {Case{"loaded", QStringLiteral("/me.png"), true}, Case{"not found", QStringLiteral("/gone.png"), false},
                          Case{"no address", QString(), false}}) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        UserEntity u;
        u.firstName = QStringLiteral("Ali");
        u.lastName = QStringLiteral("Valiev");
        u.shopName = QStringLiteral("Main shop");
        if (!c.path.isEmpty()) u.imageUrl = server.baseUrl() + c.path;
        f.repo->user.notify(u);
        // The button is built anew for each user it shows.
        const auto button = [&] { return qobject_cast<ProfileButton*>(f.page->profileButton()); };
        if (c.shows) {
            ASSERT_TRUE(waitUntil([&] { return button() && button()->showsPicture(); })) << "the button shows the picture";
        } else {
            test::pumpEvents(100ms);
            ASSERT_TRUE(button());
            EXPECT_FALSE(button()->showsPicture());
        }
        auto* avatar = button()->findChild<QLabel*>(QStringLiteral("profileAvatar"));
        ASSERT_NE(avatar, nullptr);
        if (c.shows) {
            EXPECT_TRUE(avatar->text().isEmpty()) << "in place of the initials";
            const QImage drawn = avatar->grab().toImage();
            EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::red));
            EXPECT_NE(drawn.pixelColor(1, 1), QColor(Qt::red)) << "a round picture";
        } else {
            EXPECT_EQ(avatar->text(), QStringLiteral("AV")) << "the initials stay";
        }
        f.tap(button());
        auto* sheet = f.shown<ProfileSheet>("profileSheet");
        ASSERT_NE(sheet, nullptr);
        auto* picture = sheet->findChild<QLabel*>(QStringLiteral("profileSheetPicture"));
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->showsPicture() || !picture->pixmap().isNull(); })) << "the picture or its error outline";
        EXPECT_EQ(sheet->showsPicture(), c.shows);
        const QImage drawn = picture->grab().toImage();
        const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        EXPECT_EQ(middle == QColor(Qt::red), c.shows) << "the sheet's picture is the user's, or the error outline";
        EXPECT_NE(drawn.pixelColor(1, 1), QColor(Qt::red)) << "with rounded corners";
    }
    ImageCache::instance().setFolder({});
}

// Until the user is loaded the profile button and the sheet's user block shimmer; with the user
// in, the band stops.
TEST(MainPage, TheProfileShimmersUntilTheUserIsLoaded) {
    ShellFixture f;
    const auto button = [&] { return qobject_cast<ProfileButton*>(f.page->profileButton()); };
    f.repo->user.notify(UserEntity{});
    ASSERT_TRUE(waitUntil([&] { return button() && button()->shimmer()->isLoading(); })) << "a button for nobody yet";
    EXPECT_TRUE(waitUntil([&] { return button()->shimmer()->isAnimating(); })) << "the band moves once the button shows";
    f.tap(button());
    auto* sheet = f.shown<ProfileSheet>("profileSheet");
    ASSERT_NE(sheet, nullptr);
    QPointer<MakeShimmer> block = sheet->findChild<MakeShimmer*>(QStringLiteral("profileSheetUserShimmer"));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isLoading());
    EXPECT_TRUE(waitUntil([&] { return block->isAnimating(); }));
    closeModal(sheet);
    EXPECT_TRUE(waitUntil([&] { return !block || !block->isAnimating(); })) << "a closed sheet stops its band";

    UserEntity u;
    u.firstName = QStringLiteral("Ali");
    f.repo->user.notify(u);
    ASSERT_TRUE(waitUntil([&] { return button() && button()->nameText().startsWith(QStringLiteral("Ali")); }));
    EXPECT_FALSE(button()->shimmer()->isLoading());
    EXPECT_FALSE(button()->shimmer()->isAnimating());
}

TEST(MainPage, AboutTheProgramOpensTheInformationDialog) {
    const test::ShippedTextsAndIcons texts;  // the version line is a translated pattern
    ShellFixture f;
    f.page.reset();
    MainPage::Services s;
    s.repository = f.repo;
    s.storage = f.settings.storage;
    s.confirmations = &f.socket;
    s.go = [](const QString&, std::any) {};
    s.reloadPause = 5ms;
    s.onlineCheckInterval = 1h;
    s.appVersion = QStringLiteral("2.0.0+42");
    f.page = std::make_unique<MainPage>(new QWidget, std::move(s));
    f.page->resize(1390, 800);
    f.page->show();
    for (int round = 0; round < 2; ++round) {
        f.tap(f.page->profileButton());
        auto* sheet = f.shown<ProfileSheet>("profileSheet");
        ASSERT_NE(sheet, nullptr);
        f.tap(sheet->aboutTile());
        auto* info = f.shown<AppInfoDialog>("appInfoDialog");
        ASSERT_NE(info, nullptr) << "the information dialog opens";
        EXPECT_EQ(info->width(), 608);
        auto* version = info->findChild<QLabel*>(QStringLiteral("appVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_TRUE(version->text().contains(QStringLiteral("2.0.0+42"))) << version->text().toStdString();
        ASSERT_NE(info->findChild<QLabel*>(QStringLiteral("appMaker")), nullptr);
        EXPECT_TRUE(info->findChild<QLabel*>(QStringLiteral("appMaker"))->text().contains(QString::number(ShopClock::today().year())));
        if (round == 0) {
            QTest::keyClick(info, Qt::Key_Escape);
        } else {
            f.tap(info->findChild<QWidget*>(QStringLiteral("sheetClose")));
        }
        ASSERT_TRUE(waitUntil([&] {
            for (auto* w : f.page->findChildren<AppInfoDialog*>()) {
                if (w->isVisible()) return false;
            }
            return true;
        }));
        // The profile sheet stays under it; closed before the next round.
        QTest::keyClick(f.shown<ProfileSheet>("profileSheet"), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] {
            for (auto* w : f.page->findChildren<ProfileSheet*>()) {
                if (w->isVisible()) return false;
            }
            return true;
        }));
    }
}

TEST(MainPage, UnsentWorkWarnsAndCancellingTheForceDialogKeepsTheSession) {
    ShellFixture f;
    f.summary = OutboundExitSummary{3, true, false};
    f.tap(f.page->profileButton());
    f.tap(f.shown<ProfileSheet>("profileSheet")->logoutButton());
    f.tap(f.shown<LogoutConfirmSheet>("logoutConfirmSheet")->yesButton());
    auto* warning = f.shown<SyncRequiredDialog>("syncRequiredDialog");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->title()->text(), QStringLiteral("SYNC_ERRORS_TITLE"));
    f.tap(warning->logoutAnyway());
    auto* force = f.shown<ForceLogoutConfirmDialog>("forceLogoutDialog");
    ASSERT_NE(force, nullptr);
    f.tap(force->cancelButton());
    test::pumpEvents(300ms);
    EXPECT_EQ(f.ended, 0);
}

// A long press on "Да, выйти" signs out without the warning; how long the button was held is told
// by the presses' own times, so a click the busy program handles late is still a click.
TEST(MainPage, TheSignOutLongPressIsJudgedByWhenTheButtonWasPressedAndReleased) {
    struct Case {
        const char* what;
        quint64 heldMs;  // between the press and the release, as the window system stamps them
        int busyMs;      // the program busy between handling the two
        bool warned;
    };
    for (const Case c : {Case{"a click the program handles late", 80, 800, true}, Case{"a long press handled at once", 900, 0, false}}) {
        SCOPED_TRACE(c.what);
        ShellFixture f;
        f.summary = OutboundExitSummary{3, true, false};
        f.tap(f.page->profileButton());
        f.tap(f.shown<ProfileSheet>("profileSheet")->logoutButton());
        auto* yes = f.shown<LogoutConfirmSheet>("logoutConfirmSheet")->yesButton();
        ASSERT_NE(yes, nullptr);
        const QPointF at = QRectF(yes->rect()).center();
        const quint64 pressedAt = 1'000'000;
        QMouseEvent press(QEvent::MouseButtonPress, at, yes->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(pressedAt);
        QApplication::sendEvent(yes, &press);
        if (c.busyMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.busyMs));
        QMouseEvent release(QEvent::MouseButtonRelease, at, yes->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        release.setTimestamp(pressedAt + c.heldMs);
        QApplication::sendEvent(yes, &release);
        if (c.warned) {
            EXPECT_NE(f.shown<SyncRequiredDialog>("syncRequiredDialog"), nullptr) << "the unsent work is named first";
            EXPECT_EQ(f.ended, 0);
        } else {
            EXPECT_TRUE(waitUntil([&] { return f.ended == 1; })) << "the forced sign-out ends the session";
            EXPECT_FALSE(f.onScreen("syncRequiredDialog"));
        }
    }
}

TEST(MainPage, UnsentWorkThenConfirmingTheForceDialogSignsOut) {
    ShellFixture f;
    f.summary = OutboundExitSummary{0, false, true};  // the legacy side could not be counted
    f.tap(f.page->profileButton());
    f.tap(f.shown<ProfileSheet>("profileSheet")->logoutButton());
    f.tap(f.shown<LogoutConfirmSheet>("logoutConfirmSheet")->yesButton());
    auto* warning = f.shown<SyncRequiredDialog>("syncRequiredDialog");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->title()->text(), QStringLiteral("SYNC_REQUIRED_TITLE"));
    f.tap(warning->logoutAnyway());
    f.tap(f.shown<ForceLogoutConfirmDialog>("forceLogoutDialog")->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return f.ended == 1; }));
}

// The warning follows the queue while it is shown. Waiting sends at once and shows how much of
// what was unsent has gone; the sign-out goes on by itself once nothing is left, without the
// second question, and so does a warning whose queue empties while the cashier reads it.
TEST(MainPage, TheSignOutWarningFollowsTheQueueAndCanWaitForIt) {
    const struct {
        const char* name;
        bool wait;
    } cases[] = {{"waiting", true}, {"reading", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        f.summary = OutboundExitSummary{2, false, false, 0};
        auto* warning = f.signOutToTheWarning();
        ASSERT_NE(warning, nullptr);
        ASSERT_TRUE(f.queue) << "the warning watches the queue";
        EXPECT_EQ(warning->title()->text(), QStringLiteral("SYNC_REQUIRED_TITLE"));
        EXPECT_TRUE(warning->waitButton()->isVisible());
        EXPECT_FALSE(warning->progress()->isVisible());
        if (c.wait) {
            f.tap(warning->waitButton());
            EXPECT_EQ(f.wakes, 1);
            EXPECT_TRUE(warning->isWaiting());
            EXPECT_TRUE(warning->progress()->isVisible());
            EXPECT_FALSE(warning->waitButton()->isVisible());
            f.publish(OutboundExitSummary{1, false, false, 0});
            EXPECT_EQ(warning->progress()->value(), 1);
            EXPECT_EQ(warning->progress()->maximum(), 2);
        }
        EXPECT_EQ(f.ended, 0);
        f.publish(OutboundExitSummary{0, false, false, 0});
        ASSERT_TRUE(waitUntil([&] { return f.ended == 1; }));
        test::pumpEvents(100ms);
        EXPECT_FALSE(f.onScreen("forceLogoutDialog")) << "nothing unsent is left to ask about";
    }
}

// Work that failed for good is not sent by waiting: the wait stops there and the warning turns
// to the errors; going on keeps it, after the second question.
TEST(MainPage, WaitingEndsAtWorkThatFailedForGood) {
    ShellFixture f;
    f.summary = OutboundExitSummary{3, true, false, 1};
    auto* warning = f.signOutToTheWarning();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->title()->text(), QStringLiteral("SYNC_ERRORS_TITLE"));
    f.tap(warning->waitButton());
    f.publish(OutboundExitSummary{1, true, false, 1});
    EXPECT_FALSE(warning->isWaiting());
    EXPECT_FALSE(warning->waitButton()->isVisible()) << "nothing left that waiting sends";
    EXPECT_TRUE(warning->isVisible());
    f.tap(warning->logoutAnyway());
    f.tap(f.shown<ForceLogoutConfirmDialog>("forceLogoutDialog")->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return f.ended == 1; }));
}

// Unpaid drafts go at a sign-out: the warning names them even with nothing unsent, and stays
// when the queue empties under it, until the cashier answers.
TEST(MainPage, TheSignOutWarningNamesTheDraftsItDeletes) {
    const test::ShippedTextsAndIcons texts;
    ShellFixture f;
    f.drafts = QStringList{QStringLiteral("D478-1000000005 (477 000 UZS)"), QStringLiteral("D478-1000000007 (12 000 UZS)")};
    f.summary = OutboundExitSummary{1, false, false, 0};
    auto* warning = f.signOutToTheWarning();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->draftsText()->isVisible());
    for (const auto& d : f.drafts) EXPECT_TRUE(warning->draftsText()->text().contains(d)) << warning->draftsText()->text().toStdString();
    EXPECT_TRUE(warning->description()->text().contains(QStringLiteral("1"))) << warning->description()->text().toStdString();
    f.publish(OutboundExitSummary{0, false, false, 0});
    test::pumpEvents(100ms);
    EXPECT_TRUE(warning->isVisible()) << "the drafts still go";
    EXPECT_EQ(warning->title()->text(), tovix::tr(QStringLiteral("SIGN_OUT_DRAFTS_TITLE")));
    EXPECT_FALSE(warning->waitButton()->isVisible());
    EXPECT_EQ(f.ended, 0);
    f.tap(warning->logoutAnyway());
    ASSERT_TRUE(waitUntil([&] { return f.ended == 1; }));
    test::pumpEvents(100ms);
    EXPECT_FALSE(f.onScreen("forceLogoutDialog"));
}

// Goods-receipt drafts being filled go at a sign-out too: with nothing else to tell, the warning
// names them alone under a title of their own, and signing out anyway deletes them.
TEST(MainPage, TheSignOutWarningNamesTheGoodsReceiptDraftsItDeletes) {
    const test::ShippedTextsAndIcons texts;
    ShellFixture f;
    f.receiptDrafts = QStringList{QStringLiteral("Поставка молока"), QStringLiteral("№ 4")};
    auto* warning = f.signOutToTheWarning();
    ASSERT_NE(warning, nullptr) << "the drafts are named before they go";
    EXPECT_EQ(f.ended, 0);
    EXPECT_EQ(warning->title()->text(), tovix::tr(QStringLiteral("SIGN_OUT_RECEIPT_DRAFTS_TITLE")));
    EXPECT_FALSE(warning->draftsText()->isVisible());
    ASSERT_TRUE(warning->receiptDraftsText()->isVisible());
    for (const auto& d : f.receiptDrafts) EXPECT_TRUE(warning->receiptDraftsText()->text().contains(d)) << d.toStdString();
    f.tap(warning->logoutAnyway());
    ASSERT_TRUE(waitUntil([&] { return f.ended == 1; }));
}

// A shop change deletes the controllers' kept states, and the quick sale's open cheques live only
// there: the cashier is asked first, and cancelling keeps the shop.
TEST(MainPage, AShopChangeThatDropsOpenChequesAsksFirst) {
    const test::ShippedTextsAndIcons texts;
    ShellFixture f;
    UserEntity u;
    u.firstName = QStringLiteral("Ali");
    u.currentShopId = QStringLiteral("s1");
    u.shopName = QStringLiteral("Main shop");
    for (const char* id : {"s1", "s2"}) {
        ShopEntity shop;
        shop.id = QString::fromLatin1(id);
        shop.name = QStringLiteral("Shop ") + QString::fromLatin1(id);
        u.shops.push_back(shop);
    }
    f.repo->user.notify(u);
    auto chooseTheOtherShop = [&](bool openTheProfile) {
        if (openTheProfile) f.tap(f.page->profileButton());
        f.tap(f.shown<ProfileSheet>("profileSheet")->changeShopTile());
        auto* sheet = f.shown<ChangeShopSheet>("changeShopSheet");
        ASSERT_NE(sheet, nullptr);
        f.tap(sheet->tileOf(QStringLiteral("s2")));
    };
    f.openCheques = QStringList{QStringLiteral("#D478-1000000009 (4 500 UZS)")};
    chooseTheOtherShop(true);
    auto* question = f.shown<CommonAlertDialog>("changeShopDropsCheques");
    ASSERT_NE(question, nullptr);
    bool named = false;
    for (auto* label : question->findChildren<QLabel*>()) named = named || label->text().contains(f.openCheques.front());
    EXPECT_TRUE(named) << "the question names the cheques that go";
    f.tap(question->cancelButton());
    test::pumpEvents(100ms);
    EXPECT_TRUE(f.repo->shopsAsked.isEmpty()) << "cancelled: the shop stays";
    EXPECT_TRUE(f.onScreen("profileSheet")) << "and the profile sheet with it";

    chooseTheOtherShop(false);
    question = f.shown<CommonAlertDialog>("changeShopDropsCheques");
    ASSERT_NE(question, nullptr);
    f.tap(question->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return f.repo->shopsAsked == QStringList{QStringLiteral("s2")}; }));

    // Without open cheques nothing is asked.
    f.openCheques.clear();
    f.repo->shopsAsked.clear();
    test::pumpEvents(300ms);
    chooseTheOtherShop(true);
    ASSERT_TRUE(waitUntil([&] { return f.repo->shopsAsked == QStringList{QStringLiteral("s2")}; }));
    EXPECT_FALSE(f.onScreen("changeShopDropsCheques"));
}

TEST(MainPage, TheOfflineDialogOpensAfterADayWithoutAConnection) {
    const struct {
        const char* name;
        std::optional<qint64> offlineSeconds;  // none: never online
        bool online;
        bool dialog;
    } cases[] = {
        {"23 h 59 min offline", 24 * 3600 - 60, false, false},
        {"24 h offline", 24 * 3600, false, true},
        {"never recorded", std::nullopt, false, false},
        {"online", 30 * 3600, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, QString> rows{{QStringLiteral("internetConnection"), c.online ? QStringLiteral("true") : QStringLiteral("false")}};
        if (c.offlineSeconds) {
            rows[QStringLiteral("lastDateTimeOnline")] =
                QDateTime::currentDateTimeUtc().addSecs(-*c.offlineSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        ShellFixture f(rows);
        f.page->checkOnline();
        EXPECT_EQ(f.page->isOfflineDialogOpen(), c.dialog);
        if (c.online) {
            ASSERT_TRUE(waitUntil([&] { return f.settings.row(QStringLiteral("lastDateTimeOnline")) != rows[QStringLiteral("lastDateTimeOnline")]; }));
        }
    }
}

TEST(MainPage, TheInternetSwitchOnlyOnTestServersWhileExpanded) {
    ShellFixture prod;
    EXPECT_EQ(prod.page->internetSwitch(), nullptr);
    ShellFixture dev(std::map<QString, QString>{{QStringLiteral("serverType"), QStringLiteral("DEV")}});
    EXPECT_NE(dev.page->internetSwitch(), nullptr);
    dev.tap(dev.page->navigation()->expandControl());
    EXPECT_EQ(dev.page->internetSwitch(), nullptr);
    dev.tap(dev.page->navigation()->expandControl());
}

// The switch shows the debug network value, also when its footer is built during an outage.
TEST(MainPage, TheInternetSwitchShowsItsOwnValueWhateverTheConnection) {
    const struct {
        const char* name;
        bool online;
        bool debugNetwork;
    } cases[] = {{"offline, switch on", false, true}, {"online, switch off", true, false}, {"online, switch on", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture f(std::map<QString, QString>{{QStringLiteral("serverType"), QStringLiteral("DEV")}}, [&](MainPage::Services& s) {
            s.isOnline = [&] { return c.online; };
            s.isDebugNetworkEnabled = [&] { return c.debugNetwork; };
        });
        for (int built = 0; built < 2; ++built) {
            ASSERT_NE(f.page->internetSwitch(), nullptr);
            auto* toggle = f.page->internetSwitch()->findChild<QCheckBox*>();
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->isChecked(), c.debugNetwork) << "footer built " << built + 1 << " time(s)";
            // Collapsed and expanded again: the footer is built anew.
            f.tap(f.page->navigation()->expandControl());
            f.tap(f.page->navigation()->expandControl());
        }
    }
}

// How a page shown in the shell takes the focus by itself.
enum class OwnFocus { none,
                      fieldOnShow,
                      fieldOnLoad,
                      noTabStop,
                      keepsItsOwn };

// A page with a key of its own (Ctrl+D, for the page and its children, as the sales history's).
class KeyedPage : public QWidget {
public:
    explicit KeyedPage(OwnFocus focus) : focus_(focus) {
        setObjectName(QStringLiteral("keyedPage"));
        auto* column = new QVBoxLayout(this);
        column->addWidget(new QLabel(QStringLiteral("Sales"), this));
        if (focus != OwnFocus::noTabStop) {
            auto* print = new QPushButton(QStringLiteral("Print"), this);
            print->setObjectName(QStringLiteral("print"));
            column->addWidget(print);
            search_ = new QLineEdit(this);
            search_->setObjectName(QStringLiteral("search"));
            column->addWidget(search_);
        }
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this] { ++fired; });
        if (focus == OwnFocus::keepsItsOwn) MainPage::leaveFocusToPage(this);
    }
    int fired = 0;

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (focus_ == OwnFocus::fieldOnShow) search_->setFocus();
        if (focus_ == OwnFocus::fieldOnLoad) QTimer::singleShot(30, search_, [field = search_] { field->setFocus(); });
    }

private:
    OwnFocus focus_;
    QLineEdit* search_ = nullptr;
};

// The shell in its window as the application shows it: a navigator whose page every location
// replaces, as the router's, inside the scaling box; on a test server, so the side menu's footer
// has the Internet switch.
struct RoutedShell {
    MemorySettings settings{std::map<QString, QString>{{QStringLiteral("serverType"), QStringLiteral("DEV")}}};
    std::shared_ptr<QuietRepository> repo = std::make_shared<QuietRepository>();
    test::FakeConfirmationSource socket;
    QStackedWidget* navigator = new QStackedWidget;
    MainPage* shell = nullptr;
    QPointer<KeyedPage> page;
    std::unique_ptr<ScalingBox> window;

    RoutedShell(int width, OwnFocus focus) {
        MainPage::Services s;
        s.repository = repo;
        s.storage = settings.storage;
        s.confirmations = &socket;
        s.go = [this, focus](const QString&, std::any) {
            while (QWidget* old = navigator->widget(0)) {
                navigator->removeWidget(old);
                old->deleteLater();
            }
            page = new KeyedPage(focus);
            navigator->addWidget(page);
            navigator->setCurrentWidget(page);
        };
        s.reloadPause = 5ms;
        s.onlineCheckInterval = 1h;
        shell = new MainPage(navigator, std::move(s));
        window = std::make_unique<ScalingBox>(shell);
        window->resize(width, 800);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        repo->permissions.notify(PermissionsBySlug{});
    }

    // The widget with the keys inside the window (in a scaled one the view has the application's).
    QWidget* keys() const { return shell->window()->focusWidget(); }
    // Where a wide window's activation leaves the keys: its first Tab stop.
    void focusTheInternetSwitch() {
        ASSERT_NE(shell->internetSwitch(), nullptr);
        auto* toggle = shell->internetSwitch()->findChild<QCheckBox*>();
        ASSERT_NE(toggle, nullptr);
        toggle->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return toggle->hasFocus(); }));
    }
    bool keysInTheMenu() const { return keys() && shell->navigation()->isAncestorOf(keys()); }
    QWidget* named(const QString& name) const { return name.isEmpty() ? nullptr : shell->findChild<QWidget*>(name); }
    // A key as the keyboard sends it: to the application's focus widget.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // A click as the mouse makes it on the menu's entry `title` once it shows: to the window, at
    // the point over the entry (in a scaled window, where the view draws it).
    void clickTheMenuEntry(const QString& title) {
        // A rebuilt menu keeps its old entries hidden until they are deleted.
        QWidget* target = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const auto tiles = shell->navigation()->tiles();
            const auto it = std::find_if(tiles.begin(), tiles.end(), [&](auto* t) { return t->title() == title && t->isVisible(); });
            target = it == tiles.end() ? nullptr : *it;
            return target != nullptr;
        })) << title.toStdString();
        test::clickThroughTheWindow(*window, target);
    }
    void openFromTheMenu() {
        auto* nav = shell->navigation();
        QTest::mouseClick(nav->tile(QStringLiteral("SETTINGS")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return nav->tile(QStringLiteral("PROFILE")) != nullptr; }));
        QTest::mouseClick(nav->tile(QStringLiteral("PROFILE")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page && page->isVisible(); }));
    }
};

// A page opened from the side menu has the keys, wide and scaled: the field it focuses itself
// (when shown or once loaded), else its first Tab stop, else the page. The menu's entries take
// no focus, and the keys stayed on the menu's Internet switch. A page that rules its own focus
// (the sale page) is left as it is.
TEST(MainPage, APageOpenedFromTheMenuHasTheKeys) {
    const struct {
        const char* name;
        OwnFocus focus;
        const char* keysAt;  // "": the page itself; null: the menu keeps them
    } cases[] = {
        {"focuses its field when shown", OwnFocus::fieldOnShow, "search"},
        {"focuses its field once loaded", OwnFocus::fieldOnLoad, "search"},
        {"focuses nothing", OwnFocus::none, "print"},
        {"has no Tab stop", OwnFocus::noTabStop, ""},
        {"rules its own focus", OwnFocus::keepsItsOwn, nullptr},
    };
    for (const int width : {1440, 1000}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << width << " wide, a page that " << c.name);
            RoutedShell f(width, c.focus);
            ASSERT_EQ(f.window->isScaled(), width < ScalingBox::kMinimumLayoutWidth);
            ASSERT_NO_FATAL_FAILURE(f.focusTheInternetSwitch());
            ASSERT_NO_FATAL_FAILURE(f.openFromTheMenu());
            if (!c.keysAt) {
                test::pumpEvents(100ms);
                EXPECT_TRUE(f.keysInTheMenu());
                continue;
            }
            QWidget* expected = *c.keysAt ? f.named(QString::fromLatin1(c.keysAt)) : f.page.data();
            ASSERT_NE(expected, nullptr);
            EXPECT_TRUE(waitUntil([&] { return expected->hasFocus(); })) << (f.keys() ? f.keys()->objectName().toStdString() : "none");
            test::pumpEvents(50ms);
            EXPECT_TRUE(expected->hasFocus()) << "nothing takes them back";
            f.press(Qt::Key_D, Qt::ControlModifier);
            EXPECT_EQ(f.page->fired, 1) << "the page's key works from the keyboard";
        }
    }
}

// The side menu's entries act on the release of a click; in a scaled window the click comes
// through the view, and the entries must hear it there too.
TEST(MainPage, TheSideMenuOpensByClicksThroughTheWindowWideAndScaled) {
    for (const int width : {1440, 1000}) {
        SCOPED_TRACE(testing::Message() << width << " wide");
        RoutedShell f(width, OwnFocus::none);
        ASSERT_EQ(f.window->isScaled(), width < ScalingBox::kMinimumLayoutWidth);
        ASSERT_NO_FATAL_FAILURE(f.clickTheMenuEntry(QStringLiteral("SETTINGS")));
        ASSERT_NO_FATAL_FAILURE(f.clickTheMenuEntry(QStringLiteral("PROFILE")));
        EXPECT_TRUE(waitUntil([&] { return f.page && f.page->isVisible(); }));
    }
}

// A page shown while a dialog or sheet is open over the pages leaves it the keys (what the user
// types goes on into its field); once it closes, the page has them.
TEST(MainPage, APageShownUnderADialogGetsTheKeysWhenItCloses) {
    for (const int width : {1440, 1000}) {
        for (const bool ownWindow : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << " wide, " << (ownWindow ? "a dialog window" : "a sheet in the window"));
            RoutedShell f(width, OwnFocus::none);
            ASSERT_NO_FATAL_FAILURE(f.focusTheInternetSwitch());
            auto* content = new QWidget;
            auto* field = new QLineEdit(content);
            new QVBoxLayout(content);
            content->layout()->addWidget(field);
            std::unique_ptr<QDialog> dialog;
            if (ownWindow) {
                dialog = std::make_unique<QDialog>(f.shell, Qt::FramelessWindowHint | Qt::Dialog);
                content->setParent(dialog.get());
                dialog->resize(300, 200);
                dialog->open();
            } else {
                openDialog(f.shell, content);
            }
            field->setFocus();
            ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

            f.shell->changePage(AppPagesEnum::profileSettings);
            ASSERT_TRUE(waitUntil([&] { return f.page && f.page->isVisible(); }));
            test::pumpEvents(100ms);
            EXPECT_TRUE(field->hasFocus()) << "the dialog keeps the keys";
            f.press(Qt::Key_X);
            EXPECT_EQ(field->text(), QStringLiteral("x"));

            if (ownWindow) {
                dialog->reject();
                // A desktop activates the main window again.
                f.window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
            } else {
                closeModal(field);
            }
            QWidget* print = f.named(QStringLiteral("print"));
            ASSERT_NE(print, nullptr);
            EXPECT_TRUE(waitUntil([&] { return print->hasFocus(); })) << (f.keys() ? f.keys()->objectName().toStdString() : "none");
            f.press(Qt::Key_D, Qt::ControlModifier);
            EXPECT_EQ(f.page->fired, 1);
        }
    }
}

}  // namespace
}  // namespace tovix::main_page

namespace tovix::main_page {
namespace {

// A restart completed a sale and a return whose fiscal answer was lost: each is named in a
// notice of its own, with its number and total, and offers its receipt; a receipt the printer
// did not take says so.
TEST(MainPage, SalesCompletedWithoutTheirFiscalAnswerAreNamedAndTheirReceiptsPrinted) {
    const test::ShippedTextsAndIcons texts;
    const QList<InterruptedSale> completed{{QStringLiteral("o-sale"), QStringLiteral("1000000024"), 51000, false},
                                           {QStringLiteral("o-return"), QStringLiteral("1000000031"), 12000, true}};
    QStringList printed;
    bool printerTakes = true;
    ShellFixture f({}, [&](MainPage::Services& s) {
        s.reconcilePayments = [&]() -> QCoro::Task<QList<InterruptedSale>> { co_return QList<InterruptedSale>(completed); };
        s.printReceipt = [&](QString orderId) -> QCoro::Task<bool> {
            printed << orderId;
            co_return bool(printerTakes);
        };
    });
    const QString currency = f.settings.storage->retailCurrency();
    const auto textsOf = [](QWidget* w) {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>()) out << l->text();
        return out.join(QLatin1Char('\n'));
    };
    for (const auto& sale : completed) {
        SCOPED_TRACE(sale.orderId.toStdString());
        QDialog* notice = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            notice = nullptr;
            for (auto* d : f.page->findChildren<QDialog*>(QStringLiteral("interruptedSaleNotice"))) {
                if (d->isVisible() && d->property("orderId").toString() == sale.orderId) notice = d;
            }
            return notice != nullptr;
        }));
        const QString shown = textsOf(notice);
        EXPECT_TRUE(shown.contains(tovix::tr(sale.isReturn ? QStringLiteral("INTERRUPTED_REFUND_TITLE") : QStringLiteral("INTERRUPTED_SALE_TITLE"))))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(sale.orderNumber)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(formatMoneyWithCurrency(sale.total, currency))) << shown.toStdString();
        printerTakes = !sale.isReturn;
        f.tap(notice->findChild<QWidget*>(QStringLiteral("alertConfirm")));
        ASSERT_TRUE(waitUntil([&] { return printed.contains(sale.orderId); })) << "its receipt is printed from the notice";
        if (!printerTakes) {
            EXPECT_TRUE(waitUntil([&] {
                for (auto* flash : f.page->window()->findChildren<AppFlashBar*>()) {
                    if (flash->message() == tovix::tr(QStringLiteral("PRINT_FAILED"))) return true;
                }
                return false;
            }));
        }
    }
    EXPECT_EQ(printed, (QStringList{QStringLiteral("o-sale"), QStringLiteral("o-return")}));
}

}  // namespace
}  // namespace tovix::main_page
