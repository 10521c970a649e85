#include "features/shared/gcc_workarounds.h"

#include "features/new_sale/sale_bloc_fakes.h"

#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/localization/translator.h"
#include "core/database_sqlite/sqlite_hydrated_storage.h"
#include "features/grocery_sale/data/grocery_repository_impl.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/page/grocery_item_sheet.h"
#include "features/grocery_sale/presentation/page/grocery_parts.h"
#include "features/grocery_sale/presentation/page/grocery_sale_module.h"
#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/sale_store_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

using sale::test::FakeDiscountLimits;
using sale::test::FakeReference;
using sale::test::kShop;
using tovix::test::runTask;
using tovix::test::waitUntil;

class ScreenPaymentTypes : public payment::CompanyPaymentTypesRepository {
public:
    QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString>) override { co_return QList<PaymentTypeEntity>{}; }
    QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() override { co_return QList<PaymentTypeEntity>{}; }
};

PermissionMap screenPermissions(bool manualDiscount) {
    PermissionMap out;
    if (!manualDiscount) return out;
    PermissionEntity p;
    p.slug = QStringLiteral("manual-discount");
    p.isActive = true;
    out.insert(*p.slug, p);
    return out;
}

template <class T>
T* openDialog() {
    for (auto* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// The grocery screen over the real sale store, catalogue and persisted-state table on a
// database file, driven with real key and mouse events offscreen.
class GrocerySaleModuleTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        setSetting(QStringLiteral("historyId"), QStringLiteral("h1"));
        auto tea = stocked(QStringLiteral("p1"), 1000, 10);
        tea.product.name = QStringLiteral("Tea");
        tea.product.barcode = QStringLiteral("4600001");
        putProduct(tea);
        auto rice = stocked(QStringLiteral("p2"), 500, 20);
        rice.product.name = QStringLiteral("Rice");
        rice.product.barcode = QStringLiteral("4600002");
        putProduct(rice);
        stateDao = std::make_unique<HydratedStateDao>(*db);
        hydrated = runTask(SqliteHydratedStorage::build(*stateDao));
        bloc::HydratedStorage::install(hydrated);
        reference = std::make_shared<FakeReference>();
    }
    void TearDown() override {
        new_sale::SaleScreenFocus::instance().removeKeyFeed();
        module.reset();
        bloc::HydratedStorage::install(nullptr);
        hydrated.reset();
        stateDao.reset();
        SaleStoreTest::TearDown();
    }

    void open(bool manualDiscount = true) {
        GroceryModuleServices services;
        services.storage = storage;
        services.callbacks.pay = [this](new_sale::SalePayRequest r) -> QCoro::Task<void> {
            payments.push_back(std::move(r));
            co_return;
        };
        services.callbacks.print = [this](QString orderId, bool) -> QCoro::Task<void> {
            printed << orderId;
            co_return;
        };
        services.createBloc = [this, manualDiscount](GrocerySession, GroceryModuleServices::KeyStream keys) {
            GrocceryBlocDeps deps;
            deps.sales = std::make_shared<sale::SaleRepositoryImpl>(client);
            deps.lookup = std::make_shared<sale::SaleLookupRepositoryImpl>(db, storage, client);
            deps.reference = reference;
            deps.discountLimits = std::make_shared<FakeDiscountLimits>();
            deps.search = std::make_shared<sale::SaleSearchRepositoryImpl>(db, storage);
            deps.grocery = std::make_shared<GroceryRepositoryImpl>(std::make_shared<GroceryDataSource>(db), storage);
            deps.paymentTypes = std::make_shared<ScreenPaymentTypes>();
            deps.storage = storage;
            deps.listenKeys = std::move(keys);
            GrocerySession s;
            UserEntity u;
            u.id = sale::test::kCashier;
            u.currentCashboxId = QStringLiteral("cb1");
            u.currentShopId = kShop;
            s.user = u;
            s.shop.id = kShop;
            s.permissions = screenPermissions(manualDiscount);
            return std::make_unique<GrocceryBloc>(std::move(deps), std::move(s));
        };
        module = std::make_unique<GrocerySaleModule>(std::move(services));
        module->resize(1440, 860);
        module->show();
        new_sale::SaleScreenFocus::instance().installKeyFeed(module.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(module.get()));
        ASSERT_TRUE(waitUntil([&] { return !state().cheques.isEmpty(); }));
        if (reference->permissions) reference->permissions(screenPermissions(manualDiscount));
    }

    const GrocceryState& state() const { return module->bloc()->state(); }
    const GroceryChequeEntity& active() const { return *state().activeCheque(); }
    double quantityOf(const QString& id) const {
        for (const auto& l : active().items) {
            if (productIdOf(l) == id) return l.measurementValue ? double(*l.measurementValue) : 0.0;
        }
        return 0;
    }
    // A scanner's burst: each key and then Enter goes to whatever has the focus at that moment.
    void scan(const QString& code) {
        const auto target = [this]() -> QWidget* { return QApplication::focusWidget() ? QApplication::focusWidget() : module.get(); };
        for (const QChar c : code) QTest::keyClick(target(), c.toLatin1());
        QTest::keyClick(target(), Qt::Key_Return);
    }
    QAbstractButton* button(const QString& name) const { return module->findChild<QAbstractButton*>(name); }

    std::unique_ptr<HydratedStateDao> stateDao;
    std::shared_ptr<SqliteHydratedStorage> hydrated;
    std::shared_ptr<FakeReference> reference;
    std::unique_ptr<GrocerySaleModule> module;
    std::vector<new_sale::SalePayRequest> payments;
    QStringList printed;
};

TEST_F(GrocerySaleModuleTest, ScannerBurstsFillTheCartAndEnterOnAnEmptySearchOpensTheSelectedLine) {
    open();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    EXPECT_TRUE(module->searchField()->text().isEmpty()) << "the burst's code leaves the field";
    scan(QStringLiteral("4600002"));
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 2 && quantityOf(QStringLiteral("p2")) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return module->cart()->model()->rowCount() == 2; }));
    EXPECT_EQ(module->cart()->title()->text(), Translator::instance().tr(QStringLiteral("GROCERY_CART_TITLE"), {}, {{QStringLiteral("count"), QStringLiteral("3")}}));

    // Enter with nothing typed opens the line sheet of the selected line; its keys set the quantity.
    QTest::keyClick(module->searchField(), Qt::Key_Return);
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    const int selected = state().selectedItemIndex;
    const QString product = productIdOf(active().items[selected]);
    // The cart's arrow keys do nothing while the sheet is open.
    new_sale::SaleScreenFocus::instance().post(Qt::Key_Down);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_4);
    EXPECT_EQ(sheet->input().state().countText, QStringLiteral("4"));
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return quantityOf(product) == 4; }));
    EXPECT_EQ(state().selectedItemIndex, selected) << "Down under the sheet did not move the selection";
}

TEST_F(GrocerySaleModuleTest, TheLineSheetKeysADiscountWithinItsLimitAndAFreePriceIsRefusedWithoutTheRight) {
    open();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    module->cart()->list()->setFocus();
    QTest::mouseClick(module->cart()->list()->viewport(), Qt::LeftButton, {}, module->cart()->list()->visualRect(module->cart()->model()->index(0)).center());
    GroceryCartItemActionSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openDialog<GroceryCartItemActionSheet>()) != nullptr; }));
    ASSERT_EQ(sheet->tabCount(), 2) << "quantity and discount; tea has no free price";
    QTest::keyClick(sheet, Qt::Key_Right);
    EXPECT_EQ(sheet->input().state().activeTab, InputFieldTab::discount);
    for (auto k : {Qt::Key_1, Qt::Key_5, Qt::Key_0}) QTest::keyClick(sheet, k);
    EXPECT_EQ(sheet->input().state().discountText, QStringLiteral("100")) << "150 % is clamped";
    EXPECT_TRUE(sheet->input().state().showError);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    QTest::keyClick(sheet, Qt::Key_2);
    QTest::keyClick(sheet, Qt::Key_0);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& l = active().items.front();
        return l.discountPercent && double(*l.discountPercent) == 20;
    }));
    EXPECT_DOUBLE_EQ(double(*active().items.front().totalPrice), 800);
}

TEST_F(GrocerySaleModuleTest, AChequeDiscountIsAppliedAndClearedAndNeedsTheRight) {
    open();
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::chequeDiscount);
    // Digits typed anywhere reach the discount field.
    module->setFocus();
    new_sale::SaleScreenFocus::instance().post(Qt::Key_1, QStringLiteral("1"));
    QTest::keyClick(module->discountSection()->field(), Qt::Key_0);
    ASSERT_EQ(module->discountSection()->field()->text(), QStringLiteral("10"));
    QTest::keyClick(module->discountSection()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::percent && active().discountValue == 10; }));
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::products);
    ASSERT_TRUE(waitUntil([&] { return module->findChild<QWidget*>(QStringLiteral("groceryDiscountCard"))->isVisible(); }));

    QTest::mouseClick(module->findChild<QWidget*>(QStringLiteral("groceryDiscountCard")), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::chequeDiscount);
    EXPECT_EQ(module->discountSection()->field()->text(), QStringLiteral("10"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryChequeDiscountClear")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::none; }));
    EXPECT_TRUE(module->discountSection()->field()->text().isEmpty());
}

TEST_F(GrocerySaleModuleTest, WithoutManualDiscountTheDiscountPageStaysClosed) {
    open(false);
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_cheque_discount_button")), Qt::LeftButton);
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::products);
}

TEST_F(GrocerySaleModuleTest, ANoteTwoChequesAndThePaymentHandOver) {
    open();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    QTest::mouseClick(button(QStringLiteral("grocery_action_menu_button")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::actionMenu);
    QTest::mouseClick(module->actionMenuPage()->button(QStringLiteral("groceryMenuNote")), Qt::LeftButton);
    ASSERT_EQ(module->leftPage(), GrocerySaleModule::notes);
    QTest::keyClicks(module->notesPage()->field(), QStringLiteral("call back"));
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryNoteSave")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return active().note == QStringLiteral("call back"); }));
    EXPECT_EQ(module->leftPage(), GrocerySaleModule::actionMenu);

    const QString first = active().chequeId;
    QTest::mouseClick(module->findChild<QAbstractButton*>(QStringLiteral("groceryAddCheque")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 2 && state().activeChequeIndex == 1; }));
    EXPECT_EQ(module->cart()->tabs()->count(), 2);
    scan(QStringLiteral("4600002"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) == 1; }));
    module->cart()->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return state().activeChequeIndex == 0; }));
    EXPECT_EQ(active().chequeId, first);

    QTest::mouseClick(module->cart()->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !payments.empty(); }));
    EXPECT_EQ(payments.front().order.orderId, std::optional<QString>(first));
    EXPECT_DOUBLE_EQ(payments.front().totalPriceItems, 1000);
    payments.front().onFinished();
    ASSERT_TRUE(waitUntil([&] { return state().cheques.size() == 1; }));
    EXPECT_NE(active().chequeId, first) << "the paid cheque's tab is closed";
}

}  // namespace
}  // namespace tovix::grocery
