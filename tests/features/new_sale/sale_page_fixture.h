/*
 * Drives the sale page in tests from stored products and fakes, with keys sent to whichever widget
 * has the focus. A test sets the fakes' fields first, then open() builds the window and the page
 * from a bundle of services, and grant() delivers permissions once the controller has asked for
 * them. openSelling() chains these steps and stops when an order is ready for keys. scan() and
 * press() move the same clock field that the scanner reads, so the gaps between keys are exact.
 * What the page did is read back from the controller's state, the store, or the lists the fakes
 * fill. TearDown() must undo several process-wide settings as well as delete the window.
 */
#pragma once

// The sale page over a real sale controller on the sale store's database file, in a 1390 x 900
// window on the offscreen platform. The payment page, the open-cash-box page, the printer and
// the park sheet are stand-ins that record what the page asked of them; the scanner listener
// runs on a hand-driven clock so that a burst is a burst whatever the machine's load.

#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include "features/confirmation_fakes.h"

#include "core/async/completer.h"
#include "core/localization/translator.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/printer/print_job_guard.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/pages/sale_page_dialogs.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/sale_store_fixture.h"
#include "shared/data/customer_search/customer_search_repository.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tovix::new_sale::test {

using sale::test::kCashier;
using sale::test::kShop;
using tovix::test::pumpEvents;
using tovix::test::waitUntil;

// Answers any search with a total of 0 and an empty list, so the customer panel works without
// customer data.
class PageNoCustomers : public CustomerSearchRepository {
public:
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int, int, QString) override {
        co_return std::pair<qint64, QList<CustomerEntity>>{0, {}};
    }
};

// Reports success at once, so the page goes on as if the receipt had come out.
class RecordingPrinter : public PrinterService {
public:
    QStringList printed;  // order ids
    QCoro::Task<bool> printOrderReceipt(std::shared_ptr<const OrderEntity>, int, std::optional<QString>, std::optional<QString> orderId) override {
        // A call without an order id still adds an empty string, so the length of the list is the
        // number of print calls.
        printed << orderId.value_or(QString());
        co_return true;
    }
};

class FixedPrinterSettings : public printing::PrinterSettingsRepository {
public:
    // Read at the time of each getPreferences() call, so a test can change it after SetUp().
    printing::ReceiptPrintMode mode = printing::ReceiptPrintMode::always;
    QCoro::Task<printing::PrintingPreferencesEntity> getPreferences() override {
        printing::PrintingPreferencesEntity p;
        p.receiptPrintMode = mode;
        co_return p;
    }
};

// The shift as the server would tell it; with `late` set, every read waits until the test lets
// the answers go (a slow line), and answers what the fields say then.
class FakeShift : public sale::SaleShiftRepository {
public:
    CashBoxStatusEntity status;
    std::optional<sale::HistoryDeviceEntity> device;
    QStringList joins;
    // The id handed back by a join. A test that wants an answer to the join preloads the socket
    // with the same id.
    QString joinCorrelation = QStringLiteral("corr-1");
    std::shared_ptr<async::Completer<void>> late;
    // Goes up before the wait and readsAnswered after it, so the difference is the number of reads
    // still held back. Both kinds of read share the two counters.
    int readsAsked = 0;
    int readsAnswered = 0;
    // Wakes the reads that wait now and drops the completer, so reads asked later are answered
    // without a wait. To hold those too, a test must set a new one. With no completer set this
    // does nothing.
    void answerLateReads() {
        if (late) late->complete();
        late.reset();
    }
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override {
        ++readsAsked;
        // The local copy of the pointer keeps the completer alive while this read is suspended, as
        // answerLateReads() resets the member.
        if (auto waiting = late) co_await waiting->wait();
        ++readsAnswered;
        auto copy = status;
        co_return copy;
    }
    QCoro::Task<std::optional<sale::HistoryDeviceEntity>> getCashboxHistory(qint64, QString) override {
        ++readsAsked;
        if (auto waiting = late) co_await waiting->wait();
        ++readsAnswered;
        auto copy = device;
        co_return copy;
    }
    // The flag is ignored: whatever it says, the call is recorded in joins. The answer is only the
    // correlation id; the outcome comes through the socket.
    QCoro::Task<QString> joinOrExitCashboxShift(QString cashboxId, bool) override {
        joins << cashboxId;
        auto id = joinCorrelation;
        co_return id;
    }
    QCoro::Task<QString> changeCashBox(QString) override { co_return QString(); }
    QCoro::Task<void> saveCurrentCashboxId(QString) override { co_return; }
};

class SalePageTest : public sale::test::SaleStoreTest {
protected:
    // The base goes first, since the products and the sale repository below use the store and
    // client it provides. The fakes are made anew for each test, so a test changes them in its
    // body, before open() where the page reads them on opening.
    void SetUp() override {
        SaleStoreTest::SetUp();
        Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
        Translator::instance().setLanguage(QStringLiteral("en"));
        // Kept before it is overwritten, so that TearDown() can put the same folder back.
        iconFolder_ = AppIcon::folder();
        AppIcon::setFolder(QStringLiteral(TOVIX_SOURCE_DIR "/assets/icons/svg"));
        const struct {
            const char* id;
            const char* name;
            double price;
        } goods[] = {{"p1", "Green tea", 12000}, {"p2", "Black tea", 8500}, {"p3", "Sugar 1 kg", 15000}};
        // Goes up only in the barcode line, so the SKU and barcode of one product share a number:
        // green tea gets SKU-1 and 4600001, sugar SKU-3 and 4600003. Tests scan these barcodes, so
        // a new product belongs at the end of the list.
        int n = 1;
        for (const auto& g : goods) {
            auto p = stocked(QString::fromLatin1(g.id), g.price, 10);
            p.product.name = QString::fromLatin1(g.name);
            p.product.sku = QStringLiteral("SKU-%1").arg(n);
            p.product.barcode = QStringLiteral("460000%1").arg(n++);
            putProduct(p);
        }
        // The user starts with a shop but no cash box; a test that needs one sets currentCashboxId
        // itself.
        reference = std::make_shared<sale::test::FakeReference>();
        reference->self.id = kCashier;
        reference->self.firstName = QStringLiteral("Ann");
        reference->self.lastName = QStringLiteral("Lee");
        reference->self.currentShopId = kShop;
        discounts = std::make_shared<sale::test::FakeDiscountLimits>();
        shift = std::make_shared<FakeShift>();
        printer = std::make_shared<RecordingPrinter>();
        printerSettings = std::make_shared<FixedPrinterSettings>();
        sales = std::make_shared<sale::SaleRepositoryImpl>(client);
    }

    // The window goes before the base is torn down, because the page works on the base's store. It
    // owns the page, so the raw pointer is only cleared.
    void TearDown() override {
        page = nullptr;
        window.reset();
        for (auto* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(w)) delete w;
        }
        // The focus helper is one object for the whole process. Left as it was, it would carry
        // this test's main focus, key feed and hotkey switch into the next one.
        SaleScreenFocus::instance().setMainFocus(nullptr);
        SaleScreenFocus::instance().removeKeyFeed();
        SaleScreenFocus::instance().setHotkeysEnabled(true);
        // The translator and the icon folder are process-wide too, so the English texts set for
        // this fixture must not stay behind for other tests.
        Translator::instance().load(QStringLiteral("/nonexistent"));
        Translator::instance().setLanguage(QStringLiteral("ru"));
        AppIcon::setFolder(iconFolder_);
        SaleStoreTest::TearDown();
    }

    // Returns the bundle by value, so a test can replace single entries before passing it to
    // open(). The lambdas capture the fixture and read its fields when they are called, not when
    // the bundle is made.
    NewSalePageServices makeServices() {
        NewSalePageServices s;
        s.createBloc = [this](bool finances, bool grocery) {
            sale::SaleBlocDeps deps;
            deps.sales = sales;
            deps.lookup = std::make_shared<sale::SaleLookupRepositoryImpl>(db, storage, client);
            deps.reference = reference;
            deps.discountLimits = discounts;
            deps.storage = storage;
            deps.shift = shift;
            deps.socket = &socket;
            deps.sendAnalytics = [this](const QString& name) { analytics << name; };
            deps.financesEnabled = finances;
            // Decided when the controller is created: the list must be filled before open(), or
            // the controller gets no payment type source at all. Once the source is set, its
            // content is read anew on each call.
            if (!companyPaymentTypes.isEmpty()) {
                deps.getCompanyPaymentTypes = [this](std::optional<QString>) -> QCoro::Task<QList<PaymentTypeEntity>> {
                    auto copy = companyPaymentTypes;
                    co_return copy;
                };
            }
            deps.isGrocerySale = grocery;
            return std::make_unique<sale::SaleBloc>(std::move(deps));
        };
        // Made once and captured, so each print cubit uses the same recording printer; they share
        // the guard as well.
        auto resolver = std::make_shared<PrinterServiceResolver>(printer);
        s.createPrintCubit = [this, resolver] { return std::make_unique<PrintReceiptCubit>(guard, resolver, printerSettings); };
        s.storage = storage;
        s.sendAnalytics = [this](const QString& name) { analytics << name; };
        // Keeps the arguments for the test to check. The label's object name is how a test finds
        // that this page was built.
        s.createOpenCashboxPage = [this](open_cashbox::OpenCashboxPage::Arguments a) -> QWidget* {
            gateArguments = a;
            auto* stand = new QLabel(QStringLiteral("OpenCashboxPage"));
            stand->setObjectName(QStringLiteral("openCashboxStandIn"));
            return stand;
        };
        s.createPaymentPage = [this](payment::MakePaymentPageInputs inputs) -> payment::MakePaymentPage* {
            // Recorded before the null is returned, so a test can tell that payment was asked for
            // even though no page opens.
            paymentInputs.append(inputs);
            return nullptr;  // replaced per test where the page must open
        };
        // The answer is whatever parkAnswer holds at the time of the call, and nullopt while it is
        // unset. The callback passed in is not run.
        s.openPostponeSheet = [this](QWidget*, QString note, std::function<QCoro::Task<bool>()>) -> QCoro::Task<std::optional<NewSalePageServices::Postpone>> {
            parkSheetNotes << note;
            auto answer = parkAnswer;
            co_return answer;
        };
        s.panels.productSearch = std::make_shared<sale::SaleSearchRepositoryImpl>(db, storage);
        s.panels.customerSearch = std::make_shared<PageNoCustomers>();
        s.panels.storage = storage;
        s.panels.showEditDisabledPostpone = [this](QWidget*) -> QCoro::Task<void> {
            ++parkedRefusals;
            co_return;
        };
        fillSaleScreenDialogs(s);
        return s;
    }

    // Takes the given services if there are any and makes the default ones otherwise. The asserts
    // are why this helper returns void, which GoogleTest requires of a function that uses them.
    void open(NewSalePageOptions options = {}, std::optional<NewSalePageServices> given = {}) {
        window = std::make_unique<QWidget>();
        window->resize(1390, 900);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the page fills the whole 1390 x 900.
        layout->setContentsMargins(0, 0, 0, 0);
        page = new NewSalePage(options, given ? std::move(*given) : makeServices(), window.get());
        layout->addWidget(page);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keys go to the application's focus widget, and there is none until a window of the
        // application is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The clock reads the field through the fixture, so moving the field moves the scanner's
        // time. This runs for a page with a setup error too, so the page must have a scanner even
        // without a controller.
        page->scanner()->setClock([this] { return now; });
    }

    // Needs an opened page. Each slug becomes an active permission, and a slug left out is simply
    // absent from the map.
    void grant(const QStringList& slugs) {
        sale::PermissionMap map;
        for (const auto& slug : slugs) {
            PermissionEntity p;
            p.isActive = true;
            map.insert(slug, p);
        }
        // Waits for the fake to hold a callback, as there is nothing to deliver the map to before
        // that.
        ASSERT_TRUE(waitUntil([&] { return bool(reference->permissions); }));
        reference->permissions(map);
        // Compares the whole map, so on return the state holds exactly these permissions and not
        // an earlier set.
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().permissions == map; }));
    }

    // Opens the page with finances off and waits for its first order and the body.
    void openSelling() {
        open();
        grant({QStringLiteral("manual-discount"), QStringLiteral("order-return")});
        // Both parts matter: the keys need the body on screen, and the next line reads an optional
        // that must have a value.
        ASSERT_TRUE(waitUntil([&] { return page->view() == NewSalePage::View::body && page->bloc()->state().order.orderId; }));
        orderId = *page->bloc()->state().order.orderId;
        focusPage();
    }

    // The search field takes the focus when it first shows; the keys here start from the page's own.
    void focusPage() {
        // Lets the search field take its focus first; if the page were focused straight away, the
        // field could take the focus back afterwards.
        pumpEvents(std::chrono::milliseconds(60));
        page->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page; }));
        ASSERT_TRUE(SaleScreenFocus::instance().hotkeysEnabled());
    }

    // A scanner's burst into whatever has the focus: characters 10 ms apart, then Enter.
    static QWidget* focused() {
        // An EXPECT, because a function that returns a value cannot use ASSERT. Callers leave
        // early on null instead of sending keys to no widget.
        auto* w = QApplication::focusWidget();
        EXPECT_TRUE(w) << "nothing has the focus";
        return w;
    }
    // The focus is looked up for each key, since a key may move it. From 100000, the code 4600001
    // arrives at 100010 to 100070 and Enter at 100080; the clock ends at 100580, so a following
    // scan stands apart.
    void scan(const QString& code) {
        if (!focused()) return;
        for (const QChar c : code) {
            now += 10;
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
        now += 10;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        now += 500;
    }

    // A key pressed by a person: a pause before it, so a letter is not taken for a scan.
    void press(int key, const char* text = nullptr) {
        // With text given, its first character is sent and the key is ignored; otherwise the key
        // is sent.
        if (!focused()) return;
        now += 500;
        if (text) {
            QTest::keyClick(QApplication::focusWidget(), text[0]);
            // No further key follows to settle whether the letter began a scan, so the scanner is
            // told to decide now.
            page->scanner()->flush();
        } else {
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        }
    }

    // Reads the saved order, where quantityInState() reads the controller's. Lines of the same
    // product are added up, so 2 and 1 give 3. A missing order, a missing list and a line without
    // a quantity count as 0.
    double storedQuantity(const QString& productId, const QString& order) {
        const auto o = read(order);
        double sum = 0;
        if (o && o->orderDetail && o->orderDetail->orderItems) {
            for (const auto& l : *o->orderDetail->orderItems) {
                if (l.productId == productId) sum += l.measurementValue.value_or(0);
            }
        }
        return sum;
    }
    // Looks at one line only. A product that is not in the order gives 0, the same as a line
    // without a quantity.
    double quantityInState(const QString& productId) const {
        const auto* line = page->bloc()->state().order.items.find(productId);
        return line ? line->measurementValue.value_or(0).toDouble() : 0;
    }

    // Collects the bars that exist under the window at this moment. Repeated messages are kept, so
    // a test can check that an error came once.
    QStringList flashes(FlashBarType type) const {
        QStringList out;
        for (auto* bar : window->findChildren<AppFlashBar*>()) {
            if (bar->type() == type) out << bar->message();
        }
        return out;
    }

    // The window with every sheet and dialog open over it, as the cashier sees it; PNGs for
    // review go to the build folder.
    static void save(QWidget* w, const QString& name) {
        pumpEvents(std::chrono::milliseconds(50));
        QPixmap shot = w->grab();
        QPainter painter(&shot);
        for (auto* top : QApplication::topLevelWidgets()) {
            if (top == w || !top->isVisible()) continue;
            if (!qobject_cast<QDialog*>(top) && !(top->windowFlags() & Qt::Popup)) continue;
            // The difference of the two corners is the place inside the picture: with the window
            // at (100, 50) and a dialog at (400, 250), the dialog is drawn at (300, 200).
            painter.drawPixmap(top->geometry().topLeft() - w->geometry().topLeft(), top->grab());
        }
        // Ends the drawing before the picture is written to disk.
        painter.end();
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gallery/sale_page"));
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
    }

    std::shared_ptr<sale::SaleRepositoryImpl> sales;
    std::shared_ptr<sale::test::FakeReference> reference;
    std::shared_ptr<sale::test::FakeDiscountLimits> discounts;
    std::shared_ptr<FakeShift> shift;
    // Handed to the controller as a plain address, so it must outlive the page; TearDown() deletes
    // the window while this member still exists.
    tovix::test::FakeConfirmationSource socket;
    std::shared_ptr<RecordingPrinter> printer;
    std::shared_ptr<FixedPrinterSettings> printerSettings;
    std::shared_ptr<PrintJobGuard> guard = std::make_shared<PrintJobGuard>();
    // Empty until the page asks for the open-cash-box page, so having a value is itself a sign
    // that the gate was built.
    std::optional<open_cashbox::OpenCashboxPage::Arguments> gateArguments;
    QList<payment::MakePaymentPageInputs> paymentInputs;
    std::optional<NewSalePageServices::Postpone> parkAnswer;
    QStringList parkSheetNotes;                    // the note each park sheet started with
    QList<PaymentTypeEntity> companyPaymentTypes;  // none: the controller has no quick-cash type
    QStringList analytics;
    int parkedRefusals = 0;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link; do not delete it directly.
    NewSalePage* page = nullptr;
    QString orderId;
    // Milliseconds of the scanner's clock. Real time does not move it; scan() and press() do.
    qint64 now = 100000;
    QString iconFolder_;
};

}  // namespace tovix::new_sale::test
