/*
 * Gives each test a sale with an open order, two stocked products and an empty window for the test
 * to fill with panels. SetUp puts the products in the store before it starts the controller, waits
 * for the order, then fills the panel services from the same database and storage. Tests change
 * the sale through the controller and can compare its state with what the store holds. The
 * translator, icon folder and screen focus are shared by the whole process, so TearDown resets
 * them for the next test.
 */
#pragma once

// The sale panels over a real sale controller, the sale store on a database file and the
// catalogue search, in a 1390 x 900 window on the offscreen platform. Keys reach the panels
// through the screen's key feed, as on the page.

#include "features/shared/gcc_workarounds.h"

#include "sale_bloc_fakes.h"

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/sale_store_fixture.h"
#include "shared/data/customer_search/customer_search_repository.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tovix::new_sale::test {

using sale::test::kCashier;
using sale::test::kShop;
using tovix::test::pumpEvents;
using tovix::test::waitUntil;

// Answers any query with a zero and an empty list, without awaiting anything.
class NoCustomers : public CustomerSearchRepository {
public:
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int, int, QString) override {
        co_return std::pair<qint64, QList<CustomerEntity>>{0, {}};
    }
};

class SalePanelsTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
        Translator::instance().setLanguage(QStringLiteral("en"));
        // Kept before the change so that TearDown can put the same folder back.
        iconFolder_ = AppIcon::folder();
        AppIcon::setFolder(QStringLiteral(TOVIX_SOURCE_DIR "/assets/icons/svg"));

        auto tea = stocked(QStringLiteral("p1"), 12000, 10);
        tea.product.name = QStringLiteral("Green tea");
        tea.product.sku = QStringLiteral("GT-1");
        tea.product.barcode = QStringLiteral("4600001");
        putProduct(tea);
        auto black = stocked(QStringLiteral("p2"), 8500, 10);
        black.product.name = QStringLiteral("Black tea");
        black.product.sku = QStringLiteral("BT-2");
        black.product.barcode = QStringLiteral("4600002");
        putProduct(black);

        // The fixture keeps its own pointer to this fake and to the discount one, so a test can
        // still alter them after the controller holds them.
        reference = std::make_shared<sale::test::FakeReference>();
        reference->self.id = kCashier;
        reference->self.currentShopId = kShop;
        discounts = std::make_shared<sale::test::FakeDiscountLimits>();
        sale::SaleBlocDeps deps;
        deps.sales = std::make_shared<sale::SaleRepositoryImpl>(client);
        deps.lookup = std::make_shared<sale::SaleLookupRepositoryImpl>(db, storage, client);
        deps.reference = reference;
        deps.discountLimits = discounts;
        deps.storage = storage;
        // The panel services append to this same list, so a test sees events from both in the
        // order they were sent.
        deps.sendAnalytics = [this](const QString& name) { analytics << name; };
        bloc = std::make_unique<sale::SaleBloc>(std::move(deps));
        bloc->add(sale::GetUserSelfEvent{false});
        bloc->add(sale::CreateOrderEvent{QStringLiteral("cb1"), kShop, QStringLiteral("h1")});
        // Both events must have taken effect: the order id is read just below, and the user comes
        // from a separate event. If this fails, SetUp stops here and gtest skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(waitUntil([&] { return bloc->state().createOrderStatus == SubmissionStatus::success && bloc->state().user.id; }));
        orderId = *bloc->state().order.orderId;
        grant({QStringLiteral("manual-discount")});

        services.productSearch = std::make_shared<sale::SaleSearchRepositoryImpl>(db, storage);
        services.customerSearch = std::make_shared<NoCustomers>();
        services.storage = storage;
        services.sendAnalytics = [this](const QString& name) { analytics << name; };
        // Counts the call and finishes at once, with no dialog to close.
        services.showEditDisabledPostpone = [this](QWidget*) -> QCoro::Task<void> {
            ++parkedRefusals;
            co_return;
        };

        window = std::make_unique<QWidget>();
        window->resize(1390, 900);
        auto* row = new QHBoxLayout(window.get());
        // With no margins or spacing, panels placed in the row share the full 1390 pixels.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        windowLayout = row;
        SaleScreenFocus::instance().setHotkeysEnabled(true);
        SaleScreenFocus::instance().setMainFocus(window.get());
        window->setFocusPolicy(Qt::StrongFocus);
        SaleScreenFocus::instance().installKeyFeed(window.get());
    }

    void TearDown() override {
        // The key feed and main focus refer to the window, so both are released before it is
        // destroyed.
        SaleScreenFocus::instance().removeKeyFeed();
        SaleScreenFocus::instance().setMainFocus(nullptr);
        for (auto* w : QApplication::topLevelWidgets()) {
            if (w != window.get() && qobject_cast<QDialog*>(w)) delete w;
        }
        // Panels in the layout are children of the window and go with it, while the controller is
        // still alive.
        window.reset();
        bloc.reset();
        Translator::instance().load(QStringLiteral("/nonexistent"));
        Translator::instance().setLanguage(QStringLiteral("ru"));
        AppIcon::setFolder(iconFolder_);
        SaleStoreTest::TearDown();
    }

    // Waits until the state holds exactly these slugs, so pass every permission the test needs.
    // Granting another slug alone waits for a set without the manual-discount one from SetUp.
    void grant(const QStringList& slugs) {
        sale::PermissionMap map;
        for (const auto& slug : slugs) {
            PermissionEntity p;
            p.isActive = true;
            map.insert(slug, p);
        }
        bloc->add(sale::SetPermissions{map});
        waitUntil([&] { return bloc->state().permissions == map; });
    }

    void show() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Sets a line directly, as a scan would.
    void addLine(const QString& productId, double quantity) {
        bloc->add(sale::AddItemEvent{productId, quantity, 10, false, {}, {}, true, {}});
        // The quantity is the expected total, not an increment: 2 and then 3 for one product waits
        // for 3, not 5. A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return quantityInState(productId) == quantity; })) << productId.toStdString();
    }

    // A missing line and a line without a value both read as 0.
    double quantityInState(const QString& productId) const {
        const auto* line = bloc->state().order.items.find(productId);
        return line ? line->measurementValue.value_or(0).toDouble() : 0;
    }

    // Reads the order back from the store and adds up its lines for the product, so lines of 2 and
    // 1 give 3. A missing order or detail gives 0.
    double storedQuantity(const QString& productId) {
        const auto order = read(orderId);
        double sum = 0;
        if (order && order->orderDetail && order->orderDetail->orderItems) {
            for (const auto& l : *order->orderDetail->orderItems) {
                if (l.productId == productId) sum += l.measurementValue.value_or(0);
            }
        }
        return sum;
    }

    // A shown T: a window of its own, or a dialog or sheet inside a window.
    template <class T>
    static T* topLevel() {
        // Searches all widgets, not just top-level ones, because a sheet may be a child of the
        // window. If several visible widgets match, which one is returned is not defined.
        for (auto* w : QApplication::allWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
        }
        return nullptr;
    }

    // PNGs for review go to the build folder.
    static void save(QWidget* w, const QString& name) {
        // The path starts from the test program's folder, not the working directory. Saving the
        // same name again overwrites the picture.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../gallery/sale_panels"));
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
    }

    std::shared_ptr<sale::test::FakeReference> reference;
    std::shared_ptr<sale::test::FakeDiscountLimits> discounts;
    std::unique_ptr<sale::SaleBloc> bloc;
    QString orderId;
    SalePanelServices services;
    QStringList analytics;
    int parkedRefusals = 0;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it is not valid after the window is reset.
    QHBoxLayout* windowLayout = nullptr;
    QString iconFolder_;
};

}  // namespace tovix::new_sale::test
