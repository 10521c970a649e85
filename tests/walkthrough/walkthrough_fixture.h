#pragma once

// The application's own start-up and composition, driven offscreen with key and mouse events on
// the pages the router shows, against the demo server on a free port. Every step leaves a PNG of
// the window in the build folder for a person to look at.

#include "features/shared/gcc_workarounds.h"

#include "app/di/injection.h"
#include "app/main_window.h"
#include "app/route/app_router.h"
#include "app/route/session_shell_pages.h"
#include "app/startup.h"
#include "app/tovix_app.h"
#include "core/config/server_environment.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/debug_proxy_service.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/api_urls.h"
#include "core/services/session_scope_controller.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/motion.h"
#include "core/shared_ui/page/page_header.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/styles/app_fonts.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/auth/auth_pages.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/payment/presentation/make_payment_page.h"
#include "features/dashboard/download_data_dialog.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/main_page/main_bloc.h"
#include "features/main_page/main_page.h"
#include "features/main_page/profile_sheet.h"
#include "features/main_page/side_navigation_bar.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/open_cashbox/open_cashbox_page.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/cart_item_product.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "features/new_sale/presentation/widgets/sale_left_panel.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/order_single/presentation/order_page.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "server/demo_server.h"

#include "shared/presentation/widgets/select/search_option.h"
#include "core/shared_ui/search/search_field_with_overlay.h"

#include "black_regions.h"
#include "layout_check.h"
#include "png_picture.h"
#include "coro_test.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "ui_settle.h"
#include "window_input.h"
#include "x_server_keys.h"

#include <gtest/gtest.h>

#include <iostream>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace tovix::app::walkthrough {


using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;

// The development environment of the build, pointed at the demo server.
inline ServerHosts demoHosts(quint16 port) {
    ServerHosts h = ServerHosts::build();
    const QString http = QStringLiteral("http://127.0.0.1:%1").arg(port);
    h.developmentApiUrl = http + QStringLiteral("/api");
    h.developmentWebSocketUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(port);
    h.developmentEposUrl = http + QStringLiteral("/epos/uzpos");
    return h;
}

// A text field of the demo server's JSON, or the empty text.
inline QString jsonText(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Whether the run draws through a real X server (see TOVIX_TEST_XVFB), where a window shows what
// the server holds rather than what its widgets render.
inline bool onRealXServer() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A run on an X server keeps its pictures apart, by the screen's size.
inline QString screenshotFolder() {
    if (!onRealXServer()) return QStringLiteral(TOVIX_WALKTHROUGH_DIR);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    return QStringLiteral(TOVIX_WALKTHROUGH_DIR "/xcb_%1x%2").arg(screen.width()).arg(screen.height());
}

// The window as large as the pages are designed for, or the whole screen of a smaller one.
inline QSize walkthroughWindowSize() {
    return QSize(1440, 900).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
}

class ShellWalkthrough : public test::TempDirTest {
protected:
    ShellWalkthrough()
        : home_("HOME", tempPath().toUtf8()),
          profile_("USERPROFILE", tempPath().toUtf8()),
          data_("XDG_DATA_HOME", tempPath(QStringLiteral("data")).toUtf8()),
          config_("XDG_CONFIG_HOME", tempPath(QStringLiteral("config")).toUtf8()) {}

    void SetUp() override {
        static bool once = false;
        if (!once) {
            once = true;
            // The faces the program loads at its start, beside the test program as beside it.
            loadAppFonts();
            Translator::instance().load(Translator::defaultFolder());
            QDir().mkpath(screenshotFolder());
            // Each step waits for the slides and fades to end before it looks: they only cost time.
            quickMotion() = true;
            // So are the first download's pauses before its offer and its start.
            quickPauses() = true;
        }
        demo::ServerOptions options;
        options.fiscalPort = -1;
        // A catalogue of a few pages is all a walkthrough looks at, and the caches' lists come
        // at once: the demo's full catalogue and its pauses would be most of each start.
        options.seed.products = 500;
        options.cacheAnswerDelay = std::chrono::milliseconds(10);
        options.labelScalePort = labelScalePort();
        server_ = std::make_unique<demo::DemoServer>(options);
        ASSERT_TRUE(server_->start());
        QFile env(tempPath(QStringLiteral(".env")));
        ASSERT_TRUE(env.open(QIODevice::WriteOnly));
        env.write(flagServiceLine(server_->baseUrl()));
        env.close();

        window_.resize(walkthroughWindowSize());
        window_.show();
        if (onRealXServer()) {
            // No window manager places or activates the window on a bare X server.
            window_.move(0, 0);
            window_.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        }
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    // The program's start-up over this home and window, as a till starts it.
    void startProgram() {
        Startup::Steps steps;
        steps.envFilePath = tempPath(QStringLiteral(".env"));
        steps.applicationSupportFolder = tempPath();
        steps.version = QStringLiteral("2.0.0");
        steps.build = QStringLiteral("42");
        const ServerHosts hosts = demoHosts(server_->port());
        // The root scope as the program builds it, with the development address on the demo
        // server's port in a scope of its own above it.
        steps.configureDependencies = [hosts](di::Container& c) -> QCoro::Task<void> {
            auto building = configureDependencies(c);
            co_await std::move(building);
            auto pushing = c.pushScope(QStringLiteral("walkthrough"), [hosts](di::Container& scope) {
                scope.lazy<net::ApiUrls>([hosts](di::Container& c) { return std::make_shared<net::ApiUrls>(c.get<ServerConfig>(), hosts); });
            });
            co_await std::move(pushing);
        };
        adjustSteps(steps);
        startup_ = std::make_unique<Startup>(window_, getIt(), steps);
        runTask(startup_->run(), 30s);
        ASSERT_EQ(startup_->outcome(), Startup::Outcome::rootView);
    }

    // The program stops as a power cut stops it, without a sign-out, and starts again on the
    // same files, credential store and server.
    void restartProgram() {
        ASSERT_TRUE(startup_);
        // The pages go with the window's content; the scopes go as the process ends, the session's
        // without its end (no sign-out, no wipe).
        // The dialogs and sheets open over the pages (the first download's offer, say) go too.
        for (auto* route : window_.findChildren<ModalRoute*>()) route->close();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window_ && top->isVisible() && top->windowType() != Qt::Desktop) top->close();
        }
        window_.showPage(new QWidget);
        settle();
        EXPECT_TRUE(waitUntil([&] { return window_.findChildren<ModalRoute*>().isEmpty(); }, 5s)) << "the open dialogs closed";
        auto& c = getIt();
        while (c.scopeCount() > 0 && c.topScopeName() != QLatin1String("root")) runTask(c.dropScope(c.topScopeName()), 30s);
        runTask(startup_->shutDown(), 30s);
        startup_.reset();
        bloc::HydratedStorage::install(nullptr);
        DebugProxyService::resetForTesting();
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    // A walkthrough's own start-up settings (the distribution, for example).
    virtual void adjustSteps(Startup::Steps& /*steps*/) const {}

    // The environment file's feature-flag address: none that answers, unless a walkthrough needs flags.
    virtual QByteArray flagServiceLine(const QString& /*demoBaseUrl*/) const { return "VITE_APP_UNLEASH_URL=http://127.0.0.1:1/api\n"; }

    void TearDown() override {
        for (const QString& path : test::finishPictures()) ADD_FAILURE() << "the step's picture was not written: " << path.toStdString();
        if (startup_) {
            auto& c = getIt();
            // A walkthrough stopped half-way leaves its session: end it so the next one starts clean.
            if (c.isRegistered<SessionScopeController>()) {
                auto session = c.get<SessionScopeController>();
                if (session->state() != SessionState::inactive) runTask(session->end(session->generation(), false), 30s);
            }
            if (c.hasScope(QStringLiteral("walkthrough"))) runTask(c.dropScope(QStringLiteral("walkthrough")));
            runTask(startup_->shutDown(), 30s);
        }
        bloc::HydratedStorage::install(nullptr);
        DebugProxyService::resetForTesting();
    }

    AppRouter& router() { return startup_->rootView()->router(); }
    // The demo server's fake label scale: none unless a walkthrough asks for one.
    virtual int labelScalePort() const { return -1; }
    std::shared_ptr<LocalStorage> storage() { return getIt().get<LocalStorage>(); }

    template <class W>
    W* shown(const QString& name = {}) {
        // Overlays may sit on a window of their own above the main window.
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible() || (!name.isEmpty() && w->objectName() != name)) continue;
            if (auto* typed = qobject_cast<W*>(w)) return typed;
        }
        return nullptr;
    }

    // The payment page that opens next, with cash chosen when no type covers the total yet; pay
    // is then enabled. The page may close under the caller, so it is handed back guarded.
    void chooseCashOnThePaymentPage(QPointer<payment::MakePaymentPage>& payment) {
        ASSERT_TRUE(waitUntil([&] { return shown<payment::MakePaymentPage>() != nullptr; }, 15s)) << "the payment page opens";
        payment = shown<payment::MakePaymentPage>();
        ASSERT_TRUE(waitUntil([&] { return payment && !payment->typeTiles().isEmpty(); }, 10s));
        if (!payment->payEnabled()) {
            for (auto* tile : payment->typeTiles()) {
                auto* name = tile->findChild<QLabel*>(QStringLiteral("paymentTypeName"));
                if (name && name->text() == QStringLiteral("Наличные")) QTest::mouseClick(tile, Qt::LeftButton);
            }
        }
        ASSERT_TRUE(waitUntil([&] { return payment && payment->payEnabled(); }, 10s)) << "cash covers the total";
    }

    // A step's picture costs a fraction of what the toolkit's own writer takes.
    static bool savePicture(const QImage& picture, const QString& path) { return test::savePngQuickly(picture, path); }
    static bool savePicture(const QPixmap& picture, const QString& path) { return test::savePngQuickly(picture.toImage(), path); }

    static QString nextShotPath(const QString& step) {
        static int number = 0;
        return QDir(screenshotFolder()).filePath(QStringLiteral("%1_%2.png").arg(++number, 2, 10, QLatin1Char('0')).arg(step));
    }
    // Lets what the last step started come to rest; on an X server until it has drawn what the
    // widgets sent it.
    static void settle() {
        test::settleWidgets();
        if (onRealXServer()) {
            // Once the server answers it has drawn what it was sent; what it sent back in turn
            // (the expose events of a window just shown) comes to rest as the step's work did.
            QGuiApplication::sync();
            test::settleWidgets();
        }
    }

    // Lets the fades end, then keeps the window as it looks now. On an X server the picture is
    // what the server shows, and a step fails where it shows a large black block that the
    // widgets do not draw (a translucent window without a compositor).
    void shot(const QString& step) {
        settle();
        const QString path = nextShotPath(step);
        const QPixmap drawn = composed();
        // Written while the step goes on; TearDown waits for them and names any not written.
        if (!onRealXServer()) {
            test::savePngLater(drawn.toImage(), path);
            return;
        }
        checkLayout(step);
        const QImage shown = serverPicture();
        test::savePngLater(shown, path);
        const test::BlackRegion black = test::largestUnexpectedBlack(shown, drawn.toImage().scaled(shown.size()));
        // A block of 64 by 64 pixels: far more than a missing glyph or a dark photo's corner.
        if (black.area >= 64 * 64) {
            savePicture(drawn, QString(path).replace(QStringLiteral(".png"), QStringLiteral("_drawn.png")));
            ADD_FAILURE() << step.toStdString() << ": the X server shows a black block at " << black.bounds.x() << "," << black.bounds.y() << " "
                          << black.bounds.width() << "x" << black.bounds.height() << " that the widgets do not draw (" << path.toStdString() << ")";
        }
    }

    // What the X server shows of the window.
    QImage serverPicture() {
        const QPoint origin = window_.mapToGlobal(QPoint(0, 0));
        return window_.screen()->grabWindow(0, origin.x(), origin.y(), window_.width(), window_.height()).toImage();
    }
    // The window as a person sees it now: what the X server shows, or what the widgets draw
    // offscreen; and the part of it where `w`, a widget of the pages, shows.
    QImage seen() {
        settle();
        return onRealXServer() ? serverPicture() : composed().toImage();
    }
    QImage seen(QWidget* w) { return seen().copy(shownRect(w)); }
    // Where `w`, a widget of the pages, shows in the window.
    QRect shownRect(QWidget* w) {
        ScalingBox& box = startup_->rootView()->scalingBox();
        return test::windowRectOver(box, w).translated(box.mapTo(&window_, QPoint(0, 0)));
    }
    // The window keeps the size it was given, and `w` shows whole inside it.
    void expectWhollyShown(QWidget* w, const char* what) {
        settle();
        EXPECT_EQ(window_.size(), walkthroughWindowSize()) << "the window keeps its size";
        ASSERT_NE(w, nullptr) << what;
        EXPECT_TRUE(w->isVisible()) << what;
        const QRect at = shownRect(w);
        EXPECT_TRUE(window_.rect().contains(at)) << what << " lies at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                                 << ", past the window's " << window_.width() << "x" << window_.height();
    }

    // On the shops' screens every sheet and dialog lies inside the window and every text has
    // the room it needs; a fault fails the test once, at the first step that shows it.
    void checkLayout(const QString& step) {
        // What a change just asked of the layouts comes first, as it does before the next paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString& fault : test::layoutFaults(&window_)) {
            if (layoutFaultsSeen_.contains(fault)) continue;
            layoutFaultsSeen_.insert(fault);
            ADD_FAILURE() << "layout fault at " << step.toStdString() << ": " << fault.toStdString();
        }
    }

    // The main window with the sheets, dialogs and popups shown over it in windows of their own.
    QPixmap composed() {
        QPixmap out = window_.grab();
        QPainter painter(&out);
        const QPoint origin = window_.mapToGlobal(QPoint(0, 0));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == &window_ || !top->isVisible() || top->windowType() == Qt::Desktop) continue;
            painter.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - origin, top->grab());
        }
        return out;
    }

    // Opens the gate's cash-box list and takes its first cash box, unless one is chosen already.
    static void chooseFirstCashbox(open_cashbox::OpenCashboxPage* gate) {
        if (gate->selectedCashboxId()) return;
        auto* select = gate->cashboxSelect();
        QTest::mouseClick(select->field()->input(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return select->overlay()->isOpen() && !select->overlay()->isLoading(); }));
        auto* list = select->overlay()->list();
        EXPECT_TRUE(test::waitUntil([&] { return list->count() > 0 && !list->visualItemRect(list->item(0)).isEmpty(); })) << "the list shows its first cash box";
        ASSERT_GT(list->count(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    }

    // The company step, then the password step, as a person types them.
    void signIn(const QString& localPhone, const QString& secret, const QString& tag) {
        ASSERT_EQ(router().location(), routes::authDomain);
        auto* domain = qobject_cast<auth::AuthDomainPage*>(router().currentPage());
        ASSERT_NE(domain, nullptr) << "the company step is a real page";
        QTest::mouseClick(domain->companyField()->input(), Qt::LeftButton);
        QTest::keyClicks(domain->companyField()->input(), QStringLiteral("dev:demo"));
        shot(tag + QStringLiteral("_company"));
        QTest::mouseClick(domain->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router().location() == routes::authPassword; }, 10s));
        EXPECT_EQ(storage()->serverType(), QStringLiteral("DEV"));

        auto* password = qobject_cast<auth_password::AuthPasswordPage*>(router().currentPage());
        ASSERT_NE(password, nullptr);
        QTest::mouseClick(password->phoneField()->input(), Qt::LeftButton);
        QTest::keyClicks(password->phoneField()->input(), localPhone);
        QTest::keyClick(password->phoneField()->input(), Qt::Key_Return);
        QTest::keyClicks(password->passwordField()->input(), secret);
        shot(tag + QStringLiteral("_password"));
        QTest::mouseClick(password->signInButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router().location() == routes::dashboardPage; }, 15s))
            << "still at " << router().location().toStdString();
        EXPECT_FALSE(storage()->tovixAccessToken().isEmpty());
        EXPECT_EQ(getIt().get<SessionScopeController>()->state(), SessionState::active);
    }

    // The first data download the dashboard offers after a first sign-in, followed to its end.
    void firstDownload(const QString& tag) {
        const bool offered = waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) != nullptr; }, 10s);
        shot(tag + QStringLiteral("_signed_in"));
        ASSERT_TRUE(offered) << "the first download is offered";
        auto* dialog = shown<QWidget>(QStringLiteral("downloadDataDialog"));
        shot(tag + QStringLiteral("_download_offer"));
        auto* start = dialog->findChild<CustomButton*>(QStringLiteral("downloadStart"));
        ASSERT_NE(start, nullptr);
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadProgress")) != nullptr || shown<CustomButton>(QStringLiteral("downloadStartWork")) != nullptr; }))
            << "the download shows its progress";
        shot(tag + QStringLiteral("_download_progress"));
        ASSERT_TRUE(waitUntil([&] { return shown<CustomButton>(QStringLiteral("downloadStartWork")) != nullptr; }, 60s))
            << "the download finishes";
        shot(tag + QStringLiteral("_download_done"));
        QTest::mouseClick(shown<CustomButton>(QStringLiteral("downloadStartWork")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("downloadDataDialog")) == nullptr; }));
    }

    // What keeps the sale screen on its loader.
    static std::string loading(const sale::SaleState& s) {
        const auto n = [](SubmissionStatus v) { return std::to_string(int(v)); };
        return "permissions=" + std::to_string(s.permissions.size()) + " user=" + n(s.getUserSelfStatus) + " cashbox=" + n(s.getCashboxStatus) +
               " device=" + n(s.getHistoryDevice) + " join=" + n(s.joinCashboxShift) + " order=" + n(s.createOrderStatus) +
               " postpone=" + n(s.createPostponeStatus);
    }

    // Signed in as the administrator with the company's data downloaded, on the sale screen the
    // menu entry opens.
    void signedInOn(const QString& tag, const QString& entryKey, const QString& route, new_sale::NewSalePage*& page) {
        signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
        if (::testing::Test::HasFatalFailure()) return;
        firstDownload(tag);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return mainPage()->bloc()->state().user.currentShopId.has_value(); }, 10s));
        ASSERT_NO_FATAL_FAILURE(openSalePage(tag, entryKey, route, page));
    }

    // The sale screen's drafts and parked orders, opened by its button; null (a failure said)
    // when they do not open.
    draft_postpone::DraftPostponePage* openDraftsAndParked(new_sale::NewSalePage* page) {
        auto* button = page->findChild<QAbstractButton*>(QStringLiteral("sale_parked_button"));
        EXPECT_NE(button, nullptr) << "the sale screen has its drafts button";
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return shown<draft_postpone::DraftPostponePage>() != nullptr; }, 10s)) << "the drafts and parked orders open";
        return shown<draft_postpone::DraftPostponePage>();
    }

    // Signed in on the sale screen, its order open and one scanned piece in the cart.
    void onASaleWithOneScannedLine(const QString& tag, new_sale::NewSalePage*& page) {
        ASSERT_NO_FATAL_FAILURE(signedInOn(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
        const QString code = pieceBarcode(3);
        ASSERT_FALSE(code.isEmpty());
        scan(page, code);
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.size() == 1; }, 10s));
    }

    // The pages drawn scaled down to the smaller till's screen (the whole screen, where it is smaller).
    void onTheSmallerScreen() {
        window_.resize(QSize(1366, 768).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
        settle();
    }
    // The quick sale's body on `page` once its cheque is open, its window with the keys.
    void openQuickSaleCheque(new_sale::NewSalePage* page, grocery::GrocerySaleModule*& module) {
        ASSERT_TRUE(waitUntil([&] { return (module = page->findChild<grocery::GrocerySaleModule*>()) != nullptr; }, 10s));
        ASSERT_TRUE(waitUntil([&] { return module->bloc()->state().activeCheque() != nullptr; }, 15s));
        window_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // Opens a sale page from the side navigation's sales group and passes its cash-box gate.
    void openSalePage(const QString& tag, const QString& entryKey, const QString& route, new_sale::NewSalePage*& page) {
        // The sale entries sit in the sales group of the side navigation.
        openFromNavigation(QStringLiteral("MENU_SALES"), entryKey, route);
        ASSERT_EQ(router().location(), route);
        ASSERT_TRUE(waitUntil([&] { return shown<new_sale::NewSalePage>() != nullptr; }, 5s));
        page = shown<new_sale::NewSalePage>();
        using View = new_sale::NewSalePage::View;
        ASSERT_TRUE(waitUntil([&] { return page->view() == View::gate || page->view() == View::body; }, 20s))
            << "view " << int(page->view()) << " " << page->errorLabel()->text().toStdString();
        shot(tag + QStringLiteral("_page_opened"));

        // No shift is open yet: the gate asks for one.
        if (page->view() == View::gate) {
            auto* gate = qobject_cast<open_cashbox::OpenCashboxPage*>(page->gatePage());
            ASSERT_NE(gate, nullptr) << page->lastGateReason().toStdString();
            ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashBoxesStatus == SubmissionStatus::success; }, 10s));
            ASSERT_NO_FATAL_FAILURE(chooseFirstCashbox(gate));
            ASSERT_TRUE(gate->selectedCashboxId().has_value());
            ASSERT_TRUE(waitUntil([&] { return gate->bloc()->state().getCashboxStatus == SubmissionStatus::success; }, 10s));
            QTest::mouseClick(gate->amountField()->input(), Qt::LeftButton);
            QTest::keyClicks(gate->amountField()->input(), QStringLiteral("100000"));
            // The scanner listener of the form holds a fast burst of digits for its gap: the
            // amount shows once it hands them on.
            EXPECT_TRUE(waitUntil([&] { return !gate->amountField()->input()->text().isEmpty(); }, 5s)) << "the amount typed shows";
            shot(tag + QStringLiteral("_shift_gate"));
            QTest::mouseClick(gate->actionButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return page->lastGateReason() == QStringLiteral("ready"); }, 30s)) << page->lastGateReason().toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return !page->bloc()->state().permissions.isEmpty(); }, 10s)) << "the sale controller has the user's permissions";
        {
            ASSERT_TRUE(waitUntil([&] { return page->view() == View::body; }, 30s))
                << "view " << int(page->view()) << " " << page->lastGateReason().toStdString() << " " << loading(page->bloc()->state());
        }
    }

    // Where a keyboard's keys go: the application's focus widget, which in a scaled-down window is
    // the view drawing the pages, never a page widget itself.
    // The window the current page lies in: the main window, or in a scaled-down one the page's own
    // in the view's scene.
    QWidget* pageWindow() {
        QWidget* page = router().currentPage();
        return page ? page->window() : &window_;
    }
    // The sheets, dialogs and pop-ups open over the page: overlays inside the window and windows of
    // their own (in a scaled-down window both lie in the view's scene).
    int openOverlays() {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* route = qobject_cast<ModalRoute*>(w)) n += route->isVisible() && !route->isClosing();
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == &window_ || top == pageWindow() || !top->isVisible() || top->windowType() == Qt::ToolTip || top->windowType() == Qt::Desktop) continue;
            if (qobject_cast<AppFlashBar*>(top) || top->inherits("QMenu") || top->inherits("QTipLabel")) continue;
            ++n;
        }
        return n;
    }
    // The window the keyboard's keys go to: the one the window system gave them, else the main
    // one (as an X server without a window manager does).
    QWindow* keyWindow() { return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window_.windowHandle(); }
    // A key as the window system delivers it: to the window with the keyboard, which hands it on
    // as Qt does (to an open menu first, else to its focus). Each event of it, the modifiers'
    // included, goes to the window that has the keys at that moment: the one before may have
    // closed and deleted the window it reached.
    // Its text is QTest's for the key unless given.
    void keyToTheFocusWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, std::optional<QString> text = std::nullopt) {
        const char ascii = text ? 0 : QTest::keyToAscii(key);
        const QString typed = text ? *text : ascii ? QString(QChar::fromLatin1(ascii))
                                                   : QString();
        const auto send = [&](bool press, int code, Qt::KeyboardModifiers held, const QString& t) {
            QWindow* target = keyWindow();
            ASSERT_NE(target, nullptr);
            QTest::simulateEvent(target, press, code, held, t, false);
        };
        const auto shift = modifiers & Qt::ShiftModifier;
        const auto shiftControl = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
        if (modifiers & Qt::ShiftModifier) send(true, Qt::Key_Shift, Qt::NoModifier, {});
        if (modifiers & Qt::ControlModifier) send(true, Qt::Key_Control, shift, {});
        if (modifiers & Qt::AltModifier) send(true, Qt::Key_Alt, shiftControl, {});
        send(true, key, modifiers, typed);
        send(false, key, modifiers, typed);
        if (modifiers & Qt::AltModifier) send(false, Qt::Key_Alt, modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), {});
        if (modifiers & Qt::ControlModifier) send(false, Qt::Key_Control, shiftControl, {});
        if (modifiers & Qt::ShiftModifier) send(false, Qt::Key_Shift, shift, {});
    }
    // A character typed on the keyboard, as above.
    void charToTheFocusWindow(char c) { keyToTheFocusWindow(Qt::Key(QTest::asciiToKey(c)), Qt::NoModifier, QString(QChar::fromLatin1(c))); }
    QWidget* keyboardFocus() {
        // Without a window manager no one activates the main window again when a dialog window
        // over it closes; a desktop does.
        if (!QApplication::activeWindow()) {
            window_.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
        }
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused : &window_;
    }
    // The page widget the keyboard's keys reach: in a scaled-down window the one focused in the
    // view's scene.
    QWidget* keyboardTarget() {
        QWidget* focused = QApplication::focusWidget();
        auto* view = qobject_cast<QGraphicsView*>(focused);
        if (!view || !view->scene() || !view->scene()->focusItem() || !view->scene()->focusItem()->isWidget()) return focused;
        auto* proxy = qobject_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(view->scene()->focusItem()));
        return proxy && proxy->widget() ? proxy->widget()->focusWidget() : nullptr;
    }
    // The widget with the keys, for a failure's message.
    std::string keyboardFocusName() {
        QWidget* focused = keyboardTarget();
        if (!focused) return "none";
        return std::string(focused->metaObject()->className()) + " " + focused->objectName().toStdString();
    }
    // A key to the widget with the keys; its release to the one that has them after the press (the
    // press may have closed the dialog it reached).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QPointer<QWidget> down = keyboardFocus();
        QTest::keyPress(down.data(), key, modifiers);
        QTest::keyRelease(down ? down.data() : keyboardFocus(), key, modifiers);
    }

    // Where the window system shows the point `at` of `w` (its middle unless given): the window
    // that is clicked and the point in it, also for a widget drawn through the scaled view.
    static std::pair<QWindow*, QPoint> windowPointOf(QWidget* w, std::optional<QPoint> at = std::nullopt) {
        QWidget* top = w->window();
        const QPoint inTop = w->mapTo(top, at.value_or(w->rect().center()));
        if (QGraphicsProxyWidget* proxy = top->graphicsProxyWidget(); proxy && proxy->scene()) {
            for (QGraphicsView* view : proxy->scene()->views()) {
                if (!view->isVisible()) continue;
                const QPoint inViewport = view->mapFromScene(proxy->mapToScene(QPointF(inTop)));
                QWidget* viewTop = view->window();
                return {viewTop->windowHandle(), view->viewport()->mapTo(viewTop, inViewport)};
            }
        }
        return {top->windowHandle(), inTop};
    }
    // A click as a person makes it: pressed and released at that point of the window, from where
    // Qt hands it to what lies there and moves the focus as its policies say.
    void clickAsAPerson(QWidget* w, std::optional<QPoint> at = std::nullopt) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        const auto [window, point] = windowPointOf(w, at);
        ASSERT_NE(window, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        settle();
    }

    // A person's next key comes after the scanner's gap: the key just pressed went on alone, once
    // no scanner listener holds it any more (on a loaded machine its timer fires late).
    void waitOutTheScannersGap() {
        pumpEvents(new_sale::ScannerBurstListener::kGap);
        EXPECT_TRUE(waitUntil([] { return !scannerHoldsAKey(); })) << "the scanner listener hands the key on";
    }
    // Whether a scanner listener still holds a key back. In a scaled window the pages lie in the
    // view's scene, a window of their own.
    static bool scannerHoldsAKey() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (const auto* listener : top->findChildren<new_sale::ScannerBurstListener*>()) {
                if (listener->heldCount() > 0) return true;
            }
        }
        return false;
    }

    // The cart as a person looks at it before the next key: each of these products' lines drawn,
    // and the keys in no field (the page's key feed hears them wherever else they are).
    bool cartShows(new_sale::NewSalePage* page, const QStringList& productIds) {
        auto* cart = page->body() ? page->body()->leftPanel() : nullptr;
        if (!cart) return false;
        for (const auto& id : productIds) {
            auto* line = cart->saleLine(id);
            if (!line || !line->isVisible()) return false;
        }
        QWidget* keys = keyboardTarget();
        return !keys || !new_sale::isEditableText(keys);
    }

    // A sale paid in cash by F1; returns its id once the next sale has opened.
    QString payOneSaleByF1(new_sale::NewSalePage* page, const QString& barcode) {
        using View = new_sale::NewSalePage::View;
        const bool selling = waitUntil([&] { return page->view() == View::body && page->bloc()->state().order.orderId.has_value(); }, 40s);
        EXPECT_TRUE(selling) << "gate " << page->lastGateReason().toStdString();
        if (!selling) return {};
        const QString order = *page->bloc()->state().order.orderId;
        window_.activateWindow();
        scan(page, barcode);
        EXPECT_TRUE(waitUntil([&] { return !page->bloc()->state().order.items.isEmpty(); }, 15s)) << "the scan gives its line";
        // The cashier's hand from the scanner to F1.
        pumpEvents(200ms);
        press(Qt::Key_F1);
        EXPECT_TRUE(waitUntil([&] { const auto& s = page->bloc()->state(); return s.order.orderId && *s.order.orderId != order; }, 40s))
            << "F1 pays and the next sale opens";
        return order;
    }
    // What a scanner does: the characters in one fast burst, then Enter, handed over at once and
    // stamped with when they were pressed, as the window system stamps them. Unstamped keys would
    // be timed as they are handled: a moment the machine spends elsewhere between two of them would
    // cut the burst, which no real scanner's burst suffers.
    void scan(QWidget* page, const QString& code) {
        Q_UNUSED(page);
        keyboardFocus();
        QWindow* target = keyWindow();
        scanAsAScanner(code);
        if (target) QCoreApplication::sendPostedEvents(target);
    }
    // A hardware scanner's burst as the window system queues it for the window with the keyboard:
    // a Shift press before each capital and the GS1 group separator (ASCII 29) as Ctrl+] with its
    // control character, as a scanner sends a marking code; then Return. Its keys were pressed 5 ms
    // apart just now, and say so; they come when the event loop turns, however busy it was.
    void scanAsAScanner(const QString& code) {
        if (!QGuiApplication::focusWindow()) window_.activateWindow();
        QWindow* target = keyWindow();
        ASSERT_NE(target, nullptr);
        quint64 pressed = pressClock() - quint64(code.size() + 1) * kScannerPaceMs;
        const auto queue = [&](QEvent::Type type, int key, Qt::KeyboardModifiers held, const QString& text) {
            auto* event = new QKeyEvent(type, key, held, text);
            event->setTimestamp(pressed);
            QCoreApplication::postEvent(target, event);
        };
        const auto stroke = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
            const int modifier = modifiers & Qt::ShiftModifier ? Qt::Key_Shift : modifiers & Qt::ControlModifier ? Qt::Key_Control
                                                                                                                 : 0;
            pressed += kScannerPaceMs;
            if (modifier) queue(QEvent::KeyPress, modifier, Qt::NoModifier, {});
            queue(QEvent::KeyPress, key, modifiers, text);
            queue(QEvent::KeyRelease, key, modifiers, text);
            if (modifier) queue(QEvent::KeyRelease, modifier, modifiers, {});
        };
        for (const QChar c : code) {
            if (c == QChar(0x1D)) stroke(Qt::Key_BracketRight, Qt::ControlModifier, QString(c));
            else if (c.isUpper()) stroke(QTest::asciiToKey(c.toLatin1()), Qt::ShiftModifier, QString(c));
            else stroke(QTest::asciiToKey(c.toLatin1()), Qt::NoModifier, QString(c));
        }
        stroke(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }

    // A scanner's pace: a key every 5 ms.
    static constexpr quint64 kScannerPaceMs = 5;
    // The clock a window system stamps its key presses with: the machine's monotonic milliseconds,
    // as an X server's, a second behind so that no stamp lies ahead of the server's own time.
    static quint64 pressClock() {
        QElapsedTimer now;
        now.start();
        return quint64(now.msecsSinceReference()) - 1000;
    }

    // A scanner's burst of the digits of `code` and Enter, then `after` (F1, say) right behind it,
    // pressed at the scanner's pace by a scanner of its own (a thread) from now on; each key goes to
    // the window with the keyboard as the window system hands it over (on an X server through the
    // server, so that it waits in the program's X queue), stamped with when it was pressed. 30 ms
    // into the burst a task posted to the window thread holds it for `busy`, as another program
    // beside it or a slow moment of its own does: the keys pressed meanwhile wait in the queue.
    // Returns once the last key is pressed and the thread was free again.
    void scanWhileBusy(const QString& code, std::chrono::milliseconds busy, std::optional<Qt::Key> after = std::nullopt) {
        QList<ScannerKey> keys = scannerKeys(code);
        if (after) keys.append({*after, {}, std::chrono::milliseconds(40)});
        scannerPresses(keys, ThreadHeld{std::chrono::milliseconds(30), busy});
    }
    // One key of a scanner of its own, pressed `pause` after the one before.
    struct ScannerKey {
        Qt::Key key;
        QString text;
        std::chrono::milliseconds pause{0};
    };
    // The digits of `code` and Enter at the scanner's pace, the first `pause` after the key before.
    static QList<ScannerKey> scannerKeys(const QString& code, std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
        QList<ScannerKey> keys;
        for (const QChar c : code) keys.append({Qt::Key(QTest::asciiToKey(c.toLatin1())), QString(c), keys.isEmpty() ? pause : std::chrono::milliseconds(0)});
        keys.append({Qt::Key_Return, QStringLiteral("\r"), std::chrono::milliseconds(0)});
        return keys;
    }
    // The window thread held for `busy`, `at` after the scanner's first key.
    struct ThreadHeld {
        std::chrono::milliseconds at;
        std::chrono::milliseconds busy;
    };
    // The keys pressed by a scanner of its own, as above; returns once the last one is pressed (and
    // the thread was held and free again).
    void scannerPresses(QList<ScannerKey> keys, std::optional<ThreadHeld> held = std::nullopt) {
        if (!QGuiApplication::focusWindow()) window_.activateWindow();
        QWindow* target = keyWindow();
        ASSERT_NE(target, nullptr);
        std::function<bool(Qt::Key, quint64)> throughTheServer;
#if defined(TOVIX_HAS_XKB_X11)
        std::shared_ptr<test::XServerKeyboard> keyboard;
        if (onRealXServer()) {
            keyboard = std::make_shared<test::XServerKeyboard>();
            ASSERT_TRUE(keyboard->isValid()) << "the X server's keymap";
            const auto window = xcb_window_t(target->winId());
            // Each key to the window the X server gives the keys to as it is pressed (a dialog
            // the program opened meanwhile), as a keyboard's.
            throughTheServer = [keyboard, window](Qt::Key key, quint64 pressed) {
                const xkb_keysym_t sym = key == Qt::Key_Return                     ? xkb_keysym_t(XKB_KEY_Return)
                                         : key >= Qt::Key_F1 && key <= Qt::Key_F12 ? xkb_keysym_t(XKB_KEY_F1 + (key - Qt::Key_F1))
                                                                                   : xkb_keysym_t(key);  // a digit's symbol is its character
                return keyboard->send(keyboard->inputFocus(window), {sym, false, xcb_timestamp_t(pressed)});
            };
        }
#endif
        // Without an X server, the window with the keyboard as each key is pressed.
        const auto focused = std::make_shared<std::atomic<QWindow*>>(target);
        QObject follows;
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &follows, [focused](QWindow* w) {
            if (w) *focused = w;
        });
        const auto pressedAll = std::make_shared<std::atomic<bool>>(false);
        const auto heldAndFree = std::make_shared<std::atomic<bool>>(!held);
        const auto lost = std::make_shared<std::atomic<bool>>(false);
        std::jthread scanner([=] {
            const auto press = [&](Qt::Key key, const QString& text) {
                const quint64 at = pressClock();
                if (throughTheServer) {
                    if (!throughTheServer(key, at)) *lost = true;
                    return;
                }
                QWindow* to = focused->load();
                for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    auto* event = new QKeyEvent(type, key, Qt::NoModifier, text);
                    // A release a moment after its press, as a keyboard's.
                    event->setTimestamp(type == QEvent::KeyPress ? at : at + 2);
                    QCoreApplication::postEvent(to, event);
                }
            };
            const auto start = std::chrono::steady_clock::now();
            bool holding = false;
            for (const auto& k : keys) {
                if (k.pause.count() > 0) std::this_thread::sleep_for(k.pause);
                if (held && !holding && std::chrono::steady_clock::now() - start >= held->at) {
                    holding = true;
                    QMetaObject::invokeMethod(
                        qApp,
                        [busy = held->busy, heldAndFree] {
                            std::this_thread::sleep_for(busy);
                            *heldAndFree = true;
                        },
                        Qt::QueuedConnection);
                }
                press(k.key, k.text);
                std::this_thread::sleep_for(std::chrono::milliseconds(kScannerPaceMs));
            }
            *pressedAll = true;
        });
        ASSERT_TRUE(waitUntil([&] { return *pressedAll && *heldAndFree; }, 10s)) << "the scanner pressed its keys and the thread was held";
        EXPECT_FALSE(*lost) << "a key of the scan has no key on the X server's keyboard";
    }

    main_page::MainPage* mainPage() { return qobject_cast<main_page::MainPage*>(router().shell()); }

    QStringList navigationTitles() {
        QStringList titles;
        for (auto* tile : mainPage()->navigation()->tiles()) titles << tile->title();
        return titles;
    }
    // Whether the side navigation holds only the tiles it shows: a rebuild hides the old ones and
    // deletes them a turn later.
    bool navigationAtRest() {
        const auto tiles = mainPage()->navigation()->tiles();
        return std::none_of(tiles.begin(), tiles.end(), [](const QWidget* t) { return t->isHidden(); });
    }
    // The navigation's tile of that title, once the navigation is at rest and shows it; or null.
    main_page::SideNavigationBarItemTile* shownTile(const QString& title) {
        return navigationAtRest() ? mainPage()->navigation()->tile(title) : nullptr;
    }
    // Whether the widget shows that it has the keys: a button of the kit by its ring, a field or a
    // control of Qt's own draws its focus itself.
    static bool showsTheFocus(QWidget* w) {
        if (auto* b = qobject_cast<CustomButton*>(w)) return b->showsFocusRing();
        if (auto* b = qobject_cast<CircularButton*>(w)) return b->showsFocusRing();
        return w && w->hasFocus();
    }
    // Whether a person could click the widget now: shown, enabled and inside what its parents
    // (a scroll area's view among them) show of it.
    static bool clickable(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->visibleRegion().contains(w->rect().center()); }
    // The order's sheet once it has read the order and its customer, or null.
    order_single::OrderPage* orderRead() {
        auto* order = shown<order_single::OrderPage>();
        if (!order) return nullptr;
        const auto& s = order->bloc()->state();
        return s.getOrderStatus != SubmissionStatus::inProgress && s.getCustomerStatus != SubmissionStatus::inProgress ? order : nullptr;
    }

    // The sales history, from the side navigation unless it is the page on show.
    all_sales::AllSalesPage* history() {
        if (router().location() == routes::allSales) return qobject_cast<all_sales::AllSalesPage*>(router().currentPage());
        QWidget* opened = openFromNavigation(QStringLiteral("MENU_SALES"), QStringLiteral("MENU_ALL_SALES"), routes::allSales);
        return qobject_cast<all_sales::AllSalesPage*>(opened);
    }

    // Opens the order's page from the sales history as a person does: its number typed into the
    // search (Ctrl+F), then Enter on its row; waits for the order.
    order_single::OrderPage* openOrder(const QString& id, const QString& number) {
        all_sales::AllSalesPage* page = history();
        EXPECT_NE(page, nullptr) << "the sales history is a real page";
        if (!page) return nullptr;
        const auto loaded = [&] {
            // The shell may build the page again after opening it.
            page = qobject_cast<all_sales::AllSalesPage*>(router().currentPage());
            return page && page->bloc()->state().getOrdersStatus != SubmissionStatus::inProgress && !page->bloc()->state().permissions.isEmpty();
        };
        EXPECT_TRUE(waitUntil(loaded, 15s)) << "the history reads its orders";
        if (!page) return nullptr;
        // Keys go where a person's would: the window is the active one, the list has the focus.
        // The main window, not the page's: in a narrow window the pages lie in a scaled scene.
        window_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
        page->ordersView()->setFocus();
        EXPECT_TRUE(waitUntil([&] { return page->ordersView()->hasFocus(); }, 2s));
        press(Qt::Key_F, Qt::ControlModifier);
        auto* input = page->searchBar()->field()->input();
        EXPECT_TRUE(waitUntil([&] { return input->hasFocus(); }, 2s)) << "Ctrl+F puts the caret in the search; the keys are at " << keyboardFocusName();
        input->selectAll();
        QTest::keyClicks(keyboardFocus(), number);
        int row = -1;
        EXPECT_TRUE(waitUntil([&] {
            if (!loaded() || page->bloc()->state().search.value_or(QString()) != number) return false;
            for (int r = 0; r < page->ordersModel()->rowCount() && row < 0; ++r) {
                const OrderEntity* o = page->ordersModel()->orderAt(r);
                if (o && o->id == id) row = r;
            }
            return row >= 0;
        },
                              15s))
            << "the history lists " << number.toStdString();
        if (row < 0) return nullptr;
        shot(QStringLiteral("history_") + number);
        auto* view = page->ordersView();
        view->setFocus();
        view->setCurrentIndex(page->ordersModel()->index(row, 0));
        press(Qt::Key_Return);
        order_single::OrderPage* order = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            order = shown<order_single::OrderPage>();
            return order && order->bloc()->state().order.id == id && order->bloc()->state().getOrderStatus != SubmissionStatus::inProgress;
        },
                              10s))
            << "the order page opens";
        if (order) {
            QWidget* keys = keyboardTarget();
            EXPECT_TRUE(keys && (keys == order || order->isAncestorOf(keys))) << "the order page has the keys, not " << keyboardFocusName();
        }
        return order;
    }

    // A page of the side navigation as a person opens it: the group's tile, then its entry,
    // until the router shows the route; the page shown, or null.
    QWidget* openFromNavigation(const QString& groupKey, const QString& entryKey, const QString& route) {
        return openFromNavigationTitles(tovix::tr(groupKey), tovix::tr(entryKey), route);
    }
    // The same by the titles the menu shows.
    QWidget* openFromNavigationTitles(const QString& groupTitle, const QString& entryTitle, const QString& route) {
        auto* nav = mainPage()->navigation();
        // An open group lists only its header and entries: another group's header closes it
        // first, the wanted group's already shows its entries.
        const auto header = [nav]() -> main_page::SideNavigationBarItemTile* {
            for (auto* tile : nav->tiles()) {
                if (tile->isVisible()) return tile;
            }
            return nullptr;
        };
        if (nav->openGroup() && header() && header()->title() != groupTitle) {
            QTest::mouseClick(header(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return !nav->openGroup(); })) << "the header closes its group";
            settle();
        }
        if (!nav->openGroup()) {
            auto* group = nav->tile(groupTitle);
            EXPECT_NE(group, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
            if (!group) return nullptr;
            QTest::mouseClick(group, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return nav->openGroup().has_value(); })) << "the tile opens its group";
            settle();
        }
        auto* entry = mainPage()->navigation()->tile(entryTitle);
        EXPECT_NE(entry, nullptr) << navigationTitles().join(QLatin1Char(',')).toStdString();
        if (!entry) return nullptr;
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return router().location() == route; }, 5s)) << router().location().toStdString();
        // A person looks at the page before the next key: what the page does once it shows (it
        // takes the keys a moment later) is done by then.
        settle();
        return router().location() == route ? router().currentPage() : nullptr;
    }

    // A sale this till rang up, kept as the payment page keeps it: a copy of the newest
    // downloaded paid sale with lines, under a new id and `number`, outside any shift, completed
    // through the outbound intents; the engine is woken to send it. The new order's id.
    QString ringUpCopyOfASale(const QString& number) {
        auto copy = copyOfASale(number);
        return copy ? ringUp(*copy) : QString();
    }

    // Completes the order through the outbound intents and wakes the engine; the order's id.
    QString ringUp(const OrderSnapshot& order) {
        runTask(getIt().get<OutboundIntentService>()->completeOrder(storage()->companyId(), order));
        getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
        return order.id.value_or(QString());
    }

    // A piece product (neither marked nor weighed) with a barcode and at least `stock` of it in
    // every shop, by its barcode.
    QString pieceBarcode(double stock) { return pieceBarcodes(1, stock).value(0); }
    // `count` such products (fewer when the catalogue has fewer), by their barcodes.
    QStringList pieceBarcodes(int count, double stock) {
        QStringList out;
        for (const Json& p : server_->store().products) {
            if (out.size() == count) break;
            if (jsonText(p, "product_type_id") != QLatin1String(kProductTypeProduct) || p.value("is_marked", false) || p.value("is_scalable", false)) continue;
            if (jsonText(p, "measurement_type") != QLatin1String("pcs") || jsonText(p, "barcode").isEmpty()) continue;
            bool stocked = true;
            for (const Json& st : p.value("stocks", Json::array())) stocked = stocked && st.value("total_measurement_value", 0.0) >= stock;
            if (stocked) out << jsonText(p, "barcode");
        }
        return out;
    }
    // How many uploads of the order the server kept.
    int uploadsOf(const QString& orderId) {
        int n = 0;
        for (const auto& o : server_->store().uploadedOrders) n += jsonText(o, "order_id") == orderId || jsonText(o, "id") == orderId;
        return n;
    }

    // Every order reaches the server, and once: late answers and later passes send nothing again.
    void expectEachUploadedOnce(const QStringList& orders) {
        getIt().get<OutboundSyncEngine>()->wake(QStringLiteral("walkthrough"));
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& id : orders) {
                    if (uploadsOf(id) == 0) return false;
                }
                return true;
            },
            120s))
            << "every sale reaches the server";
        // The answers held back reach the till and settle each upload; a pass after that (it waits
        // for the one under way) sends nothing again.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (server_->heldAnswers(QStringLiteral("/api/v2/order-offline")) > 0) return false;
                for (const auto& id : orders) {
                    if (uploadStatus(id) != OutboundOperationStatus::succeeded) return false;
                }
                return true;
            },
            120s))
            << "every upload is settled";
        runTask(getIt().get<OutboundSyncEngine>()->runPass(QStringLiteral("walkthrough")), 120s);
        for (const auto& id : orders) EXPECT_EQ(uploadsOf(id), 1) << "kept once: " << id.toStdString();
    }
    // The state of the order's upload in the outbound queue; none when it is not queued.
    std::optional<OutboundOperationStatus> uploadStatus(const QString& orderId) {
        auto reading = [key = OutboundDeduplicationKeys::orderCreate(orderId)](sql::Session& s) {
            const auto op = OutboundOperationDao::getByDeduplicationKey(s, key);
            return op ? op->status : std::nullopt;
        };
        return runTask(getIt().get<TovixSqliteDatabase>()->run(std::move(reading)));
    }

    // Rung up at this till just now, so that the history's day holds it.
    static void soldNow(OrderSnapshot& order) {
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        order.soldAt = ShopClock::now().toString(format);
        order.displaySoldAt = order.soldAt;
        order.soldAtUtc = QDateTime::currentDateTimeUtc().toString(format);
    }

    // `order` sold on account of the demo server's `customer`: its customer and an unpaid debt of
    // `amount`. The debt's id.
    static QString onAccountOf(OrderSnapshot& order, const Json& customer, double amount) {
        order.orderDetail->customerId = jsonText(customer, "id");
        OrderCustomerRecord buyer;
        buyer.firstName = jsonText(customer, "first_name");
        buyer.lastName = jsonText(customer, "last_name");
        buyer.name = (jsonText(customer, "first_name") + QLatin1Char(' ') + jsonText(customer, "last_name")).trimmed();
        buyer.phoneNumbers = QList<QString>{};
        order.orderDetail->customer = buyer;
        OrderDebtRecord debt;
        debt.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        debt.orderId = order.id;
        debt.orderNumber = order.orderNumber;
        debt.amount = amount;
        debt.status = QStringLiteral("unpaid");
        order.debt = debt;
        return debt.id.value_or(QString());
    }

    // The copy `ringUpCopyOfASale` sends, not stored yet: none without a downloaded paid sale.
    std::optional<OrderSnapshot> copyOfASale(const QString& number) {
        auto db = getIt().get<TovixSqliteDatabase>();
        auto reading = [](sql::Session& s) { return OrderDao::hydrateIds(s, OrderDao::getIds(s).values()); };
        const QList<OrderSnapshot> stored = runTask(db->run(std::move(reading)));
        const OrderSnapshot* source = nullptr;
        QStringList seen;
        for (const auto& o : stored) {
            const bool withLines = o.orderDetail && !o.orderDetail->orderItems.value_or(QList<OrderItemRecord>()).isEmpty();
            seen << QStringLiteral("%1 %2 paid=%3 lines=%4").arg(o.orderNumber.value_or(QString()), o.orderType.value_or(QString())).arg(o.isPaid.value_or(false)).arg(withLines);
            if (o.orderType.value_or(QString()).compare(QStringLiteral("SALE"), Qt::CaseInsensitive) != 0 || o.isPaid == false || o.deleted == true ||
                !withLines || o.createdOffline)
                continue;
            if (!source || o.displaySoldAt.value_or(QString()) > source->displaySoldAt.value_or(QString())) source = &o;
        }
        EXPECT_NE(source, nullptr) << "the download holds paid sales: " << seen.mid(0, 8).join(QStringLiteral("; ")).toStdString();
        if (!source) return std::nullopt;
        OrderSnapshot copy = *source;
        copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        copy.orderNumber = number;
        copy.serverConfirmedAtMs = std::nullopt;
        copy.createdOffline = true;
        copy.orderDetail->orderId = copy.id;
        copy.orderDetail->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        copy.orderDetail->cashboxHistoryId = std::nullopt;
        copy.orderDetail->shiftId = std::nullopt;
        return copy;
    }

    // Signs out through the profile sheet and its confirmation; `atWarning` looks at the warning
    // of unsent work or unpaid drafts, when one comes, before it is answered.
    // `answer`, when given, answers the confirmation (by keys) instead of a click on its "yes".
    void signOut(const QString& tag, const std::function<void(QWidget* warning)>& atWarning = {},
                 const std::function<void(QWidget* confirm)>& answer = {}) {
        QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
        shot(tag + QStringLiteral("_profile"));
        QTest::mouseClick(shown<main_page::ProfileSheet>()->logoutButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("logoutConfirmSheet")) != nullptr; }));
        shot(tag + QStringLiteral("_logout_confirm"));
        auto settings = storage();
        auto session = getIt().get<SessionScopeController>();
        // The page shown while the session ends, kept as it is first drawn.
        bool signingOutShown = false;
        const QString signingOutShot = nextShotPath(tag + QStringLiteral("_signing_out"));
        auto watch = QObject::connect(&router(), &AppRouter::locationChanged, &window_, [&](const QString& location) {
            if (location != routes::signingOut || signingOutShown) return;
            signingOutShown = true;
            savePicture(window_.grab(), signingOutShot);
        });
        QWidget* confirm = shown<QWidget>(QStringLiteral("logoutConfirmSheet"));
        if (answer) answer(confirm);
        else QTest::mouseClick(confirm->findChild<QWidget*>(QStringLiteral("logoutYes")), Qt::LeftButton);
        // Work still unsent, or a draft the sign-out deletes, brings the warning first; the
        // walkthrough goes on as a cashier in a hurry would.
        for (const char* step : {"syncRequiredDialog", "forceLogoutDialog"}) {
            waitUntil([&] { return router().location() == routes::authDomain || shown<QWidget>(QString::fromLatin1(step)) != nullptr; }, 5s);
            QWidget* dialog = shown<QWidget>(QString::fromLatin1(step));
            if (!dialog) break;
            shot(tag + QStringLiteral("_") + QString::fromLatin1(step));
            if (atWarning && std::string_view(step) == "syncRequiredDialog") atWarning(dialog);
            const char* button = std::string_view(step) == "syncRequiredDialog" ? "logoutAnyway" : "forceLogoutConfirm";
            QTest::mouseClick(dialog->findChild<QWidget*>(QString::fromLatin1(button)), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return router().location() == routes::authDomain; }, 20s)) << router().location().toStdString();
        QObject::disconnect(watch);
        EXPECT_TRUE(signingOutShown) << "the signing-out page comes between";
        EXPECT_EQ(session->state(), SessionState::inactive);
        EXPECT_TRUE(settings->tovixAccessToken().isEmpty());
        EXPECT_TRUE(settings->refreshToken().isEmpty());
        EXPECT_FALSE(settings->currentShopId().has_value()) << "the wipe cleared the settings";
        EXPECT_FALSE(getIt().hasScope(QStringLiteral("session")));
        shot(tag + QStringLiteral("_signed_out"));
    }

    test::ScopedEnv home_, profile_, data_, config_;
    std::unique_ptr<demo::DemoServer> server_;
    MainWindow window_;
    std::unique_ptr<Startup> startup_;
    QSet<QString> layoutFaultsSeen_;
};

}  // namespace tovix::app::walkthrough
