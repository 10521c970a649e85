/*
 * Checks the main page's bloc, its side menu and its sync progress bar without a server or
 * database. The bloc listens to a fake repository whose streams are fed by hand, and its writes
 * are read back from in-memory settings and from the repository's list of calls. A change of shop
 * goes to the fake server, waits for a confirmation from the fake socket and only then reaches the
 * stored settings. The menu and the ratios are plain functions of permissions and counts, while
 * the bar's panel is opened by sending enter and leave events to its popup.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/confirmation_fakes.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/side_navigation_bar.h"
#include "core/shared_ui/parts/popup_menu.h"
#include "core/localization/translator.h"
#include "features/session_fixtures.h"

#include <QEnterEvent>

#include <gtest/gtest.h>

namespace tovix::main_page {
namespace {

using namespace std::chrono_literals;
using test::FakeConfirmationSource;
using test::MemorySettings;
using test::waitUntil;

// A hand-fed source for one repository stream. push() reaches the listeners subscribed at that
// moment and the value is not kept here, so a test pushes after the bloc has subscribed. The
// stream captures this, so a Feed must stay where it is while its streams are in use.
template <class T>
struct Feed {
    Listeners<T> listeners;
    Stream<T> stream() {
        // Only the value handler is subscribed, so a feed can deliver values and nothing else.
        return Stream<T>([this](StreamHandlers<T> h) { return listeners.subscribe(std::move(h.onValue)); });
    }
    void push(const T& v) { listeners.notify(v); }
};

// Makes one cash box for each given status, in the same order. The order matters to the test that
// looks at the first box; without statuses the shop has no boxes.
ShopEntity shop(const QString& id, const QString& name, QList<Status> webKassa = {}) {
    ShopEntity s;
    s.id = id;
    s.name = name;
    QList<ShopCashBoxEntity> boxes;
    for (auto w : webKassa) boxes << ShopCashBoxEntity{{}, {}, {}, Status::inactive, w};
    s.cashBoxes = boxes;
    return s;
}

// Stands in for both the local database and the server: the watched data comes from the feeds, and
// the coroutines finish without waiting for anything.
class FakeMainRepository : public MainRepository {
public:
    Feed<CompanyEntity> company;
    Feed<CompanyCurrenciesEntity> currencies;
    Feed<UserEntity> user;
    Feed<QList<ShopEntity>> shops;
    Feed<PermissionsBySlug> permissions;
    // One line per recorded call, in call order. The tests search these lines by their exact
    // wording, so a changed prefix such as "local shop " must be changed there too.
    QStringList calls;
    // The id here is what a confirmation on the socket must carry to be matched with the request.
    // A test replaces the whole answer to make the server refuse.
    ChangeShopAnswer changeAnswer{QStringLiteral("corr-shop"), std::nullopt};
    // What getShops() returns, apart from the list pushed through the shops feed; a test that
    // needs cash boxes fills this one.
    QList<ShopEntity> localShops;

    Stream<CompanyEntity> getCompany(QString id) override {
        calls << QStringLiteral("company ") + id;
        return company.stream();
    }
    Stream<CompanyCurrenciesEntity> getCompanyCurrencies() override { return currencies.stream(); }
    Stream<UserEntity> watchUserSelf() override { return user.stream(); }
    Stream<QList<ShopEntity>> watchShops() override { return shops.stream(); }
    Stream<PermissionsBySlug> getUserPermissions() override { return permissions.stream(); }
    QCoro::Task<ChangeShopAnswer> changeShops(QString id) override {
        calls << QStringLiteral("server shop ") + id;
        co_return ChangeShopAnswer(changeAnswer);
    }
    QCoro::Task<bool> changeUserShopInDb(QString id) override {
        calls << QStringLiteral("local shop ") + id;
        co_return true;
    }
    QCoro::Task<void> saveCurrentShop(QString id, QString name) override {
        calls << QStringLiteral("save %1 %2").arg(id, name);
        co_return;
    }
    QCoro::Task<QList<ShopEntity>> getShops() override { co_return QList<ShopEntity>(localShops); }
    QCoro::Task<void> bindCurrentCashbox(QString) override { co_return; }
    void clearPersistedStates() override { calls << QStringLiteral("clear states"); }
};

// A bloc with its surroundings, signed in to shop-a. The bloc is declared last and so destroyed
// first, while the settings, socket and counter it was given still exist. Its callback captures
// this, so a Fixture is not to be moved or copied.
struct Fixture {
    MemorySettings settings{{{QStringLiteral("companyId"), QStringLiteral("co-1")},
                             {QStringLiteral("currentShopId"), QStringLiteral("shop-a")},
                             {QStringLiteral("currentShopName"), QStringLiteral("A")}}};
    std::shared_ptr<FakeMainRepository> repo = std::make_shared<FakeMainRepository>();
    FakeConfirmationSource socket;
    int reconciled = 0;
    std::unique_ptr<MainBloc> bloc;

    // The timeout limits the wait for a confirmation. The long default keeps it out of the way;
    // the shop change test passes 50 ms so that its timeout case ends quickly.
    explicit Fixture(std::chrono::milliseconds timeout = 20s) {
        bloc = std::make_unique<MainBloc>(
            repo,
            [this]() -> QCoro::Task<void> {
                ++reconciled;
                co_return;
            },
            settings.storage, &socket, timeout);
        // Pushed only after the bloc is built, since the feeds do not keep values for later
        // subscribers. Company, currencies and permissions are left for the test to push.
        UserEntity u;
        u.id = QStringLiteral("u-1");
        u.currentShopId = QStringLiteral("shop-a");
        u.shopName = QStringLiteral("A");
        repo->user.push(u);
        repo->shops.push({shop(QStringLiteral("shop-a"), QStringLiteral("A")), shop(QStringLiteral("shop-b"), QStringLiteral("B"))});
    }
    const MainState& state() const { return bloc->state(); }
};

TEST(MainBloc, FollowsTheLocalDataAndWritesCurrencyDefaults) {
    Fixture f;
    // Checked without a wait: the company is asked for while the bloc is being built, with the id
    // found in the settings.
    EXPECT_EQ(f.repo->calls.first(), QStringLiteral("company co-1"));
    f.repo->company.push(CompanyEntity{QStringLiteral("123"), QStringLiteral("Acme"), true});
    // An entity with nothing filled in makes the bloc write its defaults, which are checked below:
    // UZS with precision 0 for retail and USD for supply.
    f.repo->currencies.push(CompanyCurrenciesEntity{});
    PermissionsBySlug permissions;
    permissions.put(QStringLiteral("order-new"), PermissionEntity{{}, {}, true, QStringLiteral("order-new")});
    f.repo->permissions.push(permissions);
    ASSERT_TRUE(waitUntil([&] { return f.state().getPermissionsStatus == SubmissionStatus::success && f.state().company.financesEnabled; }));
    EXPECT_EQ(f.state().getUserStatus, SubmissionStatus::success);
    EXPECT_EQ(f.state().user.id, QStringLiteral("u-1"));
    EXPECT_EQ(f.state().shops.size(), 2);
    // The retail rows are read right after this wait without one of their own, so they must be
    // stored by the time the supply currency is.
    ASSERT_TRUE(waitUntil([&] { return f.settings.row(QStringLiteral("supplyCurrency")).has_value(); }));
    EXPECT_EQ(f.settings.row(QStringLiteral("retailCurrency")), QStringLiteral("UZS"));
    EXPECT_EQ(f.settings.row(QStringLiteral("retailPrecision")), QStringLiteral("0"));
    EXPECT_EQ(f.settings.row(QStringLiteral("supplyCurrency")), QStringLiteral("USD"));
    // Comes from the user pushed by the fixture: the shop's id and name are saved as the current
    // shop.
    EXPECT_TRUE(f.repo->calls.contains(QStringLiteral("save shop-a A")));
    f.bloc->add(ReconcileTovixPayPayments{});
    ASSERT_TRUE(waitUntil([&] { return f.reconciled == 1; }));
}

// The stored current shop changes only once the server has confirmed the change.
enum class Arrival { cached,
                     streamed,
                     none };

// Each row asks to change from shop-a to shop-b and differs in how, and whether, the confirmation
// comes. On failure the settings must still name shop-a and the local user must be untouched.
TEST(MainBloc, ShopChangeOutcomes) {
    const struct {
        const char* name;
        // Cached means the answer is there before the request is made, streamed that it comes
        // while the bloc waits, and none that the wait times out or does not begin.
        Arrival arrival;
        int statusCode;
        bool serverFails;
        // A shop_id in the confirmation wins over the shop asked for: shop-b is requested, shop-c
        // is confirmed, and shop-c is stored. The requested name "B" belongs to another shop, so
        // an empty name is stored with it.
        Json data;
        SubmissionStatus outcome;
        QString storedShopId;
        QString storedShopName;
        QString localShop;  // empty: the local user is not rewritten
    } cases[] = {
        {"cached confirmation", Arrival::cached, 200, false, nullptr, SubmissionStatus::success, QStringLiteral("shop-b"),
         QStringLiteral("B"), QStringLiteral("shop-b")},
        {"streamed confirmation of another shop", Arrival::streamed, 200, false, Json{{"shop_id", "shop-c"}},
         SubmissionStatus::success, QStringLiteral("shop-c"), QString(), QStringLiteral("shop-c")},
        {"streamed refusal", Arrival::streamed, 400, false, nullptr, SubmissionStatus::failure, QStringLiteral("shop-a"),
         QStringLiteral("A"), QString()},
        {"cached refusal", Arrival::cached, 500, false, nullptr, SubmissionStatus::failure, QStringLiteral("shop-a"),
         QStringLiteral("A"), QString()},
        {"no confirmation in time", Arrival::none, 0, false, nullptr, SubmissionStatus::failure, QStringLiteral("shop-a"),
         QStringLiteral("A"), QString()},
        {"server refuses the request", Arrival::none, 0, true, nullptr, SubmissionStatus::failure, QStringLiteral("shop-a"),
         QStringLiteral("A"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(50ms);
        // The refusal has an error in place of an id, so there is nothing to wait for on the
        // socket.
        if (c.serverFails) f.repo->changeAnswer = ChangeShopAnswer{std::nullopt, net::ServerException(QStringLiteral("no"))};
        // Must come before the event is added, or the row would no longer test an answer that was
        // there first.
        if (c.arrival == Arrival::cached) f.socket.preload(QStringLiteral("corr-shop"), c.statusCode);
        f.bloc->add(ChangeShopEvent{QStringLiteral("shop-b"), QStringLiteral("B")});
        if (c.arrival == Arrival::streamed) {
            // The answer is held back until the bloc waits for this id; sent sooner, it would not
            // take the streamed path.
            ASSERT_TRUE(waitUntil([&] { return f.bloc->waiter().isPending(QStringLiteral("corr-shop")); }));
            f.socket.deliver(FakeConfirmationSource::answer(QStringLiteral("corr-shop"), c.statusCode, c.data));
        }
        // Two seconds leave ample room for the 50 ms timeout, so the timeout row ends by the
        // bloc's own doing and not by this limit.
        ASSERT_TRUE(waitUntil([&] { return f.state().changeShopStatus == c.outcome; }, 2s));
        EXPECT_TRUE(f.repo->calls.contains(QStringLiteral("clear states"))) << "persisted states go on every attempt";
        EXPECT_EQ(f.settings.row(QStringLiteral("currentShopId")), c.storedShopId);
        // For the shop-c row the stored name must exist and be empty; a missing row would not
        // equal an empty string.
        EXPECT_EQ(f.settings.row(QStringLiteral("currentShopName")), c.storedShopName);
        // value(0) gives an empty string when no such call was made, so one comparison covers both
        // the expected rewrite and its absence.
        EXPECT_EQ(f.repo->calls.filter(QStringLiteral("local shop")).value(0),
                  c.localShop.isEmpty() ? QString() : QStringLiteral("local shop ") + c.localShop);
        test::pumpEvents(5ms);
        // An answer that has been dealt with must not stay behind, where a later wait could find
        // it.
        EXPECT_TRUE(f.socket.cache.empty());
    }
}

TEST(MainBloc, WebKassaIsTheCurrentShopsFirstCashbox) {
    const struct {
        const char* name;
        QList<Status> boxes;
        bool webKassa;
    } cases[] = {
        {"first active", {Status::active, Status::inactive}, true},
        {"only the second active", {Status::inactive, Status::active}, false},
        {"no cash box", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The other shop comes first and has an active box. Taking the first shop instead of the
        // current one would give true in the last two rows, where false is expected.
        f.repo->localShops = {shop(QStringLiteral("shop-x"), QStringLiteral("X"), {Status::active}), shop(QStringLiteral("shop-a"), QStringLiteral("A"), c.boxes)};
        // The current shop's id comes with the user, so the question is put only once that has
        // arrived.
        ASSERT_TRUE(waitUntil([&] { return f.state().user.currentShopId.has_value(); }));
        EXPECT_EQ(test::runTask(f.bloc->shopIntegrations()).webKassa, c.webKassa);
    }
}

// --- the menu and the sync progress ---------------------------------------------------------

PermissionsBySlug permissionsOf(std::initializer_list<std::pair<const char*, bool>> slugs) {
    // Each slug serves both as the key and inside the entity. The flag is the permission's active
    // state, so a row can hold a permission that is present but switched off.
    PermissionsBySlug p;
    for (const auto& [slug, active] : slugs) p.put(QString::fromLatin1(slug), PermissionEntity{{}, {}, active, QString::fromLatin1(slug)});
    return p;
}

// Turns the menu into one line per group, for example "MENU_PRODUCTS:catalog,productImport", so
// that a mismatch can be read in the test output.
QStringList layout(const QList<MenuItem>& menus) {
    QStringList out;
    for (const auto& m : menus) {
        QStringList entries;
        for (const auto& e : m.items) entries << pageName(e.page);
        out << m.title + QLatin1Char(':') + entries.join(QLatin1Char(','));
    }
    return out;
}

TEST(SideNavigationMenu, GroupsAndEntriesFollowThePermissions) {
    // The settings group is the same in all rows, whatever the permissions, and so is the
    // clientsDebt entry.
    const QString settings = QStringLiteral("SETTINGS:profileSettings,equipmentSettings,applications");
    const struct {
        const char* name;
        PermissionsBySlug permissions;
        // Compared as a whole list, so the order of groups and entries counts as well as their
        // presence. An inactive permission must give the same menu as a missing one.
        QStringList expected;
    } cases[] = {
        // The stock keeper's rights: no sales group at all rather than an empty one.
        {"no permissions", {}, {QStringLiteral("MENU_CLIENTS:clientsDebt"), settings}},
        // clang-format off
        {"catalogue rights", permissionsOf({{"catalog-operations", true}, {"product-list", true}}),
         {QStringLiteral("MENU_PRODUCTS:catalog,productImport"), QStringLiteral("MENU_CLIENTS:clientsDebt"), settings}},
        {"report-print only", permissionsOf({{"report-print", true}}),
         {QStringLiteral("MENU_SALES:allSales"), QStringLiteral("MENU_CLIENTS:clientsDebt"), settings}},
        {"inactive permissions hide their entries", permissionsOf({{"order-new", false}, {"catalog-operations", false}, {"clients", false}}),
         {QStringLiteral("MENU_CLIENTS:clientsDebt"), settings}},
        {"everything", permissionsOf({{"catalog-operations", true}, {"order-new", true}, {"orders", true}, {"clients", true}}),
         {QStringLiteral("MENU_PRODUCTS:catalog,productImport"), QStringLiteral("MENU_SALES:newSale,grocerySale,allSales"),
          QStringLiteral("MENU_CLIENTS:customersList,clientsDebt"), settings}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout(buildLocalizedMenus(c.permissions)), c.expected);
    }
}

// The counts are pairs of done and total for orders, products and customers, then a settings
// figure out of 10. Half way: 1/2, 50/100, 1/4 and 5/10 give 0.5, 0.5, 0.25 and 0.5, whose mean is
// 0.4375. A total of zero counts as 1 for orders and customers but as 0 for products. Products and
// customers stop at 1, while orders may pass it: 3 of 2 gives 1.5.
TEST(SyncProgress, RatiosAndTheOverallValue) {
    const struct {
        const char* name;
        SyncCounts counts;
        double orders, products, customers, settings, overall;
    } cases[] = {
        {"no products on the server", {0, 0, 5, 0, 0, 0, 10}, 1, 0, 1, 1, 0.75},
        {"more sent than offline", {3, 2, 10, 10, 4, 4, 10}, 1.5, 1, 1, 1, 1.125},
        {"half way", {1, 2, 50, 100, 1, 4, 5}, 0.5, 0.5, 0.25, 0.5, 0.4375},
        {"more local than remote is capped", {0, 0, 200, 100, 9, 3, 10}, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncRatios r = syncRatiosOf(c.counts);
        EXPECT_DOUBLE_EQ(r.orders, c.orders);
        EXPECT_DOUBLE_EQ(r.products, c.products);
        EXPECT_DOUBLE_EQ(r.customers, c.customers);
        EXPECT_DOUBLE_EQ(r.settings, c.settings);
        EXPECT_DOUBLE_EQ(r.overall(), c.overall);
    }
}

// A download that keeps failing, or one that left records unread, is never shown as complete,
// however the counts compare.
TEST(SyncProgress, AFailingOrPartlyReadDownloadIsAWarningNotOneHundredPercent) {
    // All four ratios are 1 here, so only the failing or skipped records can keep the bar from
    // being complete.
    const SyncCounts complete{2, 2, 10, 10, 4, 4, 10};
    const struct {
        const char* name;
        qint64 failing, skipped;
        // Null stands for the translated warning, which is looked up when compared, so the test
        // does not depend on the language.
        const char* text;
        bool isComplete;
    } cases[] = {
        {"all read", 0, 0, "100 %", true},
        {"a download failing", 1, 0, nullptr, false},
        {"records unread", 0, 3, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncCounts counts = complete;
        counts.failingResources = c.failing;
        counts.skippedRecords = c.skipped;
        // The full and the compact bar must agree on text and completeness.
        for (bool expanded : {true, false}) {
            ProgressBar bar(expanded);
            bar.setCounts(counts);
            EXPECT_EQ(bar.percentText(), c.text ? QString::fromUtf8(c.text) : tovix::tr(QStringLiteral("SYNC_STATUS_WARNING")));
            EXPECT_EQ(bar.isComplete(), c.isComplete);
        }
    }
}

// The panel under the pointer follows the counts: it never shows the figures of the moment it
// opened under a bar that moved on.
TEST(SyncProgress, AnOpenStatisticsPanelFollowsTheCounts) {
    QWidget window;
    window.resize(1390, 900);
    auto* bar = new ProgressBar(true, &window);
    bar->setGeometry(16, 700, 224, 56);
    window.show();
    // Nothing counted yet still gives mixed rows: 0 of 0 is 100% for orders and customers but 0%
    // for products, and settings at 0 is 0%.
    bar->setCounts({0, 0, 0, 0, 0, 0, 0});
    // Sent straight to the popup, so no real pointer is needed. sendEvent() returns after the
    // event is handled, which is why the panel is checked at once.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(bar->popup(), &enter);
    ASSERT_NE(bar->tooltip(), nullptr);
    EXPECT_EQ(bar->tooltip()->rowTexts(), (QStringList{"100%", "0%", "100%", "0%"}));
    // No new enter event is sent: the open panel itself must take over the new figures.
    bar->setCounts({2, 2, 10, 10, 4, 4, 10});
    EXPECT_EQ(bar->percentText(), QStringLiteral("100 %"));
    EXPECT_EQ(bar->tooltip()->rowTexts(), (QStringList{"100%", "100%", "100%", "100%"}));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar->popup(), &leave);
    EXPECT_EQ(bar->tooltip(), nullptr);
}

// Both forms open the panel as the shell's popup menu: in the box from 16 right of the bar's
// corner and 202 above it to 240 from the window's left edge and 181 from its bottom, whatever
// the window's size, with round corners and the fade-in of the menu.
TEST(SyncProgress, ThePanelOpensInItsBoxAbovePartOfTheBar) {
    for (const QSize size : {QSize(1440, 900), QSize(1390, 768)}) {
        for (const bool expanded : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(expanded ? "full" : "compact").toStdString());
            QWidget window;
            window.resize(size);
            auto* bar = new ProgressBar(expanded, &window);
            // The left edge and the distance from the window's bottom are fixed and the width
            // depends on the form, so the same box is expected for the 224 and the 48 wide bar.
            bar->setGeometry(20, size.height() - 140, expanded ? 224 : 48, 56);
            window.show();
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(bar->popup(), &enter);
            ASSERT_NE(bar->tooltip(), nullptr);
            const QWidget* surface = bar->popup()->surface();
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->parentWidget(), &window) << "an overlay of the window, not a window of its own";
            // A QRect made from two points includes its second one, so 240 and 181 become 239 and
            // height - 182. At height 900 the bar's corner is (20, 760), and the box runs from
            // (36, 558) to (239, 718), which is 204 by 161.
            EXPECT_EQ(surface->geometry(), QRect(QPoint(36, size.height() - 342), QPoint(239, size.height() - 182)));
            EXPECT_TRUE(bar->tooltip()->isVisible());
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(bar->popup(), &leave);
            // Leaving must remove the surface itself and not merely hide it.
            EXPECT_EQ(bar->popup()->surface(), nullptr);
        }
    }
}

}  // namespace
}  // namespace tovix::main_page
