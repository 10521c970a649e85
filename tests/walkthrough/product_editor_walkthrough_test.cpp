// The unknown-barcode path on the sale screen as the administrator walks it, with the demo
// server answering the quick-create flag and serving its classifier snapshot: a scanned code of
// the classifier opens the choice with the classifier's name, the create sheet (small, then
// full, with the stock of each shop, saved by Ctrl+Enter in a field) makes the product online
// with the brand's id, the classifier's code and the stock as typed, it lands in the cart and the
// next products sync keeps all of it; another code is linked to a product
// of the catalogue and found by its next scan; a product created offline, refused for good by the
// server, is corrected on the edit page; a sale of such a product, refused with it, leads from its
// card in the sales history to the catalogue's products with sync errors.

#include "walkthrough_fixture.h"

#include "core/services/connectivity_service.h"

#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/create_product/presentation/pages/edit_product_page.h"
#include "features/create_product/presentation/sheets/create_product_sheet.h"
#include "features/create_product/presentation/sheets/link_barcode_sheet.h"
#include "features/catalog/presentation/pages/catalog_page.h"
#include "features/catalog/presentation/widgets/product_table.h"
#include "features/create_product/presentation/widgets/product_form_parts.h"
#include "features/gs1_snapshot/data/gs1_snapshot_sync_service.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/new_sale/presentation/widgets/billing_widget.h"
#include "features/new_sale/presentation/widgets/sale_body.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "features/sync_engine/data/datasources/outbound_intent_local_data_source.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::runTask;
using test::waitUntil;
using walkthrough::jsonText;
using walkthrough::ShellWalkthrough;

// Codes of the demo classifier snapshot that no product of the catalogue carries.
const QString kCreatedOnline = QStringLiteral("4781000000042");
const QString kLinked = QStringLiteral("4781000000043");
const QString kCreatedOffline = QStringLiteral("4781000000044");

class ProductEditorWalkthrough : public ShellWalkthrough {
protected:
    // The demo server answers the feature flags: the quick-create flag is on.
    QByteArray flagServiceLine(const QString& demoBaseUrl) const override {
        return "VITE_APP_UNLEASH_URL=" + demoBaseUrl.toUtf8() + "/flags/frontend\n";
    }

    // Signs in, downloads, installs the classifier snapshot and opens the sale screen.
    void openSaleWithClassifier(const QString& tag, new_sale::NewSalePage*& page) {
        signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), tag);
        ASSERT_FALSE(HasFatalFailure());
        firstDownload(tag);
        ASSERT_FALSE(HasFatalFailure());
        auto service = getIt().get<gs1::Gs1SnapshotSyncService>();
        ASSERT_TRUE(waitUntil([&] { return service->status().phase == gs1::Gs1SnapshotPhase::idle; }, 15s)) << "the flag arrives";
        // The company's flags come a moment after the download (later on a loaded machine): a
        // check before them finds the classifier off.
        ASSERT_TRUE(waitUntil([&] { return getIt().get<gs1::Gs1SnapshotAvailability>()->isEnabled(); }, 30s)) << "the classifier is on";
        runTask(service->checkNow(), 30s);
        ASSERT_TRUE(waitUntil([&] { return service->status().phase == gs1::Gs1SnapshotPhase::upToDate; }, 30s))
            << service->status().message.value_or(QString()).toStdString();
        ASSERT_NO_FATAL_FAILURE(openSalePage(tag, QStringLiteral("MENU_NEW_SALE"), routes::newSale, page));
        ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.has_value(); }, 15s));
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    static const sale::SaleOrderItemEntity* lineOf(new_sale::NewSalePage* page, const QString& barcode) {
        for (const auto& [key, line] : page->bloc()->state().order.items) {
            if (!line.product) continue;
            if (line.product->barcode.value_or(QString()) == barcode) return &line;
        }
        return nullptr;
    }

    // The choice dialog for `code` after its burst, with what the classifier says of it.
    create_product::UnknownBarcodeDialog* choiceFor(new_sale::NewSalePage* page, const QString& code) {
        scan(page, code);
        create_product::UnknownBarcodeDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (dialog = shown<create_product::UnknownBarcodeDialog>()) != nullptr; }, 10s))
            << "the burst of " << code.toStdString() << " opens the choice";
        if (!dialog) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return dialog->nameValue()->text().startsWith(QStringLiteral("Classifier product")); }, 10s))
            << dialog->nameValue()->text().toStdString();
        return dialog;
    }

    // Offline, with the server set to refuse its creation for good: the product of
    // `kCreatedOffline` is made from the unknown-barcode choice and lands in the cart.
    void createOffline(new_sale::NewSalePage* page, const QString& tag, QString& productId) {
        // An offline product needs a unit, and the units come with the sync after the download:
        // its next round (every 15 s) runs now.
        auto repository = getIt().get<create_product::ProductRepository>();
        runTask(getIt().get<sync::InboundSyncEngine>()->runPeriodicPass(), 60s);
        ASSERT_TRUE(waitUntil([&] { return !runTask(repository->loadUnits()).isEmpty(); }, 30s)) << "the units are stored";
        server_->store().refuseProductCreateCode = QStringLiteral("135");
        server_->store().refuseProductCreates = 1;
        // The walkthrough's connectivity check does not reach the demo server, so the till is told
        // it is offline as its check would tell it: the stored flag and the sync engines hear it.
        server_->suspend();
        runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(false));

        auto* dialog = choiceFor(page, kCreatedOffline);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_F1);
        create_product::CreateProductSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shown<create_product::CreateProductSheet>()) != nullptr; }, 10s));
        ASSERT_NO_FATAL_FAILURE(fillSmallForm(sheet, QStringLiteral("CLS-44")));
        EXPECT_FALSE(sheet->bloc()->state().isOnline);
        shot(tag + QStringLiteral("_create"));
        QPointer<create_product::CreateProductSheet> open(sheet);
        QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return lineOf(page, kCreatedOffline) != nullptr; }, 15s))
            << "the offline product is in the cart; "
            << (open ? open->bloc()->state().errorMessage.value_or(QStringLiteral("the sheet is still open")).toStdString() : "the sheet closed");
        productId = lineOf(page, kCreatedOffline)->productId.value_or(QString());
        ASSERT_FALSE(productId.isEmpty());
        shot(tag + QStringLiteral("_in_cart"));
    }

    // Back online: the queue sends the product and the server refuses it for good, so its
    // creation is parked and only now may the edit page change it.
    void backOnlineUntilParked(const QString& productId) {
        ASSERT_TRUE(server_->resume());
        runTask(getIt().get<ConnectivityService>()->setDebugNetworkEnabled(true));
        auto db = getIt().get<TovixSqliteDatabase>();
        auto parked = [&] {
            auto reading = [productId](sql::Session& s) {
                const auto create = OutboundIntentStore::productCreateOf(s, productId);
                return create && create->status == OutboundOperationStatus::failedPermanent;
            };
            return runTask(db->run(std::move(reading)));
        };
        ASSERT_TRUE(waitUntil(parked, 60s)) << "the refused creation waits for a correction";
    }

    // The small form's required fields, typed as a person would; the stock is this shop's.
    void fillSmallForm(create_product::CreateProductSheet* sheet, const QString& sku) {
        ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == SubmissionStatus::success; }, 10s));
        EXPECT_TRUE(sheet->nameInput()->text().startsWith(QStringLiteral("Classifier product"))) << "the classifier's name is the draft";
        QTest::mouseClick(sheet->skuInput(), Qt::LeftButton);
        QTest::keyClicks(sheet->skuInput(), sku);
        QTest::mouseClick(sheet->supplyInput(), Qt::LeftButton);
        QTest::keyClicks(sheet->supplyInput(), QStringLiteral("8000"));
        QTest::keyClicks(sheet->markupInput(), QStringLiteral("25"));
        const QString shop = storage()->currentShopId().value_or(QString());
        ASSERT_NE(sheet->stockInput(shop), nullptr) << "a stock field for the till's shop";
        QTest::mouseClick(sheet->stockInput(shop), Qt::LeftButton);
        QTest::keyClicks(sheet->stockInput(shop), QStringLiteral("12"));
    }
};

TEST_F(ProductEditorWalkthrough, AnUnknownCodeIsCreatedOnlineFromTheSaleScreen) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSaleWithClassifier(QStringLiteral("editor"), page));
    const qsizetype productsBefore = server_->store().products.size();

    // Create: the choice, then the small sheet with the classifier's name, then the full one.
    auto* dialog = choiceFor(page, kCreatedOnline);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->createButton(), nullptr);
    ASSERT_NE(dialog->linkButton(), nullptr);
    shot(QStringLiteral("editor_unknown_choice"));
    QTest::keyClick(dialog, Qt::Key_F1);
    create_product::CreateProductSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<create_product::CreateProductSheet>()) != nullptr; }, 10s));
    ASSERT_NO_FATAL_FAILURE(fillSmallForm(sheet, QStringLiteral("CLS-42")));
    EXPECT_EQ(sheet->barcodeInput()->text(), kCreatedOnline);
    shot(QStringLiteral("editor_create_small"));
    // The classifier's brand is shown by its name; the product is saved with the brand's id.
    ASSERT_TRUE(sheet->brand().has_value()) << "the classifier names a brand";
    const QString brandName = sheet->brand()->name.value_or(QString());
    ASSERT_FALSE(brandName.isEmpty());
    QTest::keyClick(sheet, Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return sheet->fullLayout() != nullptr && sheet->fullLayout()->isVisible(); }, 5s));
    // The full layout: the stock of the other shop typed too, and Ctrl+Enter in that field saves.
    const QString shop = storage()->currentShopId().value_or(QString());
    QString otherShop;
    for (const Json& s : server_->store().shops) {
        if (jsonText(s, "id") != shop) otherShop = jsonText(s, "id");
    }
    ASSERT_FALSE(otherShop.isEmpty());
    ASSERT_NE(sheet->stockInput(otherShop), nullptr) << "a stock field for each shop";
    QTest::mouseClick(sheet->stockInput(otherShop), Qt::LeftButton);
    QTest::keyClicks(sheet->stockInput(otherShop), QStringLiteral("3"));
    shot(QStringLiteral("editor_create_full"));
    // At the field typed in, not the application's focus: a scaled narrow window keeps that on
    // the view it draws through.
    QTest::keyClick(sheet->stockInput(otherShop), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return lineOf(page, kCreatedOnline) != nullptr; }, 15s)) << "the new product is in the cart";
    EXPECT_EQ(server_->store().products.size(), productsBefore + 1) << "created on the server";
    EXPECT_EQ(shown<create_product::CreateProductSheet>(), nullptr);
    shot(QStringLiteral("editor_created_in_cart"));

    // What the server keeps: the brand by its id, the classifier's code, the stock as typed for
    // each shop, and nothing of another product.
    const QString productId = lineOf(page, kCreatedOnline)->productId.value_or(QString());
    const Json* made = nullptr;
    for (const Json& p : server_->store().products) {
        if (jsonText(p, "id") == productId) made = &p;
    }
    ASSERT_NE(made, nullptr);
    QString brandId;
    for (const Json& b : server_->store().brands) {
        if (jsonText(b, "name") == brandName) brandId = jsonText(b, "id");
    }
    ASSERT_FALSE(brandId.isEmpty()) << "the classifier's brand is one of the company's";
    EXPECT_EQ(jsonText(*made, "brand_id"), brandId);
    EXPECT_EQ(jsonText(*made, "brand_name"), brandName);
    for (const Json& c : made->value("categories", Json::array())) {
        bool known = false;
        for (const Json& k : server_->store().categories) known = known || jsonText(k, "id") == jsonText(c, "id");
        EXPECT_TRUE(known) << "a category by its id: " << c.dump();
    }
    QString classCode;
    for (const Json& f : made->value("custom_fields", Json::array())) {
        if (jsonText(f, "custom_field_system_name") == QStringLiteral("CLASS_CODE")) classCode = jsonText(f, "custom_field_value");
    }
    EXPECT_EQ(classCode, QStringLiteral("10100000000000042")) << "the classifier's IKPU";
    EXPECT_TRUE(made->value("product_attributes", Json::array()).empty());
    auto stockOf = [](const Json& product, const QString& shopId) {
        for (const Json& st : product.value("shop_measurement_values", Json::array())) {
            if (jsonText(st, "shop_id") == shopId) return st.value("total_measurement_value", Json(-1)).get<double>();
        }
        return -1.0;
    };
    EXPECT_EQ(stockOf(*made, shop), 12);
    EXPECT_EQ(stockOf(*made, otherShop), 3);

    // The till's copy after the next sync of the products: the same brand, code and stock.
    runTask(getIt().get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::productsDelta, true), 30s);
    const auto stored = runTask(productDaoOf(*getIt().get<TovixSqliteDatabase>()).get(productId));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->product.brandId, brandId);
    QString storedCode;
    for (const auto& f : stored->customFields) {
        if (f.customFieldSystemName == QStringLiteral("CLASS_CODE")) storedCode = f.customFieldValue.value_or(QString());
    }
    EXPECT_EQ(storedCode, QStringLiteral("10100000000000042"));
    double here = -1;
    for (const auto& st : stored->shopStocks) {
        if (st.shopId == shop) here = st.totalActiveMeasurementValue.value_or(-1);
    }
    EXPECT_EQ(here, 12);
}

// The search typed into the link sheet ("Nestle" holds an L, the sale screen's pay key) stays in
// the sheet.
TEST_F(ProductEditorWalkthrough, AnUnknownCodeIsLinkedAndFoundByItsNextScan) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSaleWithClassifier(QStringLiteral("editor_link"), page));

    // Link: the code goes to a product of the catalogue found by a word of its name.
    auto* dialog = choiceFor(page, kLinked);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_F2);
    create_product::LinkBarcodeSheet* link = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (link = shown<create_product::LinkBarcodeSheet>()) != nullptr; }, 10s));
    QTest::keyClicks(link->searchField(), QStringLiteral("Nestle"));
    ASSERT_TRUE(waitUntil([&] { return link->shownArea() == QStringLiteral("list"); }, 10s)) << link->shownArea().toStdString();
    QTest::keyClick(link->searchField(), Qt::Key_Down);
    QTest::keyClick(link->resultsView(), Qt::Key_Space);
    ASSERT_TRUE(link->selected());
    const QString chosen = link->selected()->id.value_or(QString());
    shot(QStringLiteral("editor_link_sheet"));
    QTest::mouseClick(link->linkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.items.find(chosen) != nullptr; }, 15s)) << "the linked product is in the cart";
    bool onServer = false;
    for (const Json& p : server_->store().products) {
        if (QString::fromStdString(p.value("id", std::string())) != chosen) continue;
        for (const Json& b : p.value("additional_barcodes", Json::array()))
            onServer = onServer || QString::fromStdString(b.value("barcode", std::string())) == kLinked;
    }
    EXPECT_TRUE(onServer) << "the server holds the new barcode";
    shot(QStringLiteral("editor_linked_in_cart"));

    // The next scan of that code finds the product at once.
    const double before = page->bloc()->state().order.items.find(chosen)->measurementValue.value_or(Number(0)).toDouble();
    scan(page, kLinked);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto* line = page->bloc()->state().order.items.find(chosen);
            return line && line->measurementValue.value_or(Number(0)).toDouble() > before;
        },
        10s));
    EXPECT_EQ(shown<create_product::UnknownBarcodeDialog>(), nullptr);
    shot(QStringLiteral("editor_linked_scanned_again"));
}

TEST_F(ProductEditorWalkthrough, AProductCreatedOfflineIsRefusedAndCorrectedOnTheEditPage) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSaleWithClassifier(QStringLiteral("editor_offline"), page));
    QString productId;
    ASSERT_NO_FATAL_FAILURE(createOffline(page, QStringLiteral("editor_offline"), productId));

    // Back online, the queue sends it and the server refuses it: its creation is parked.
    ASSERT_NO_FATAL_FAILURE(backOnlineUntilParked(productId));

    // The catalogue marks the refused product in front of its name, and follows its sending.
    auto* catalogue = qobject_cast<catalog::CatalogPage*>(openFromNavigation(QStringLiteral("MENU_PRODUCTS"), QStringLiteral("MENU_CATALOG"), routes::catalog));
    ASSERT_NE(catalogue, nullptr);
    QTest::mouseClick(catalogue->searchField(), Qt::LeftButton);
    QTest::keyClicks(catalogue->searchField(), kCreatedOffline);
    const auto shownStatus = [catalogue]() -> std::optional<OutboundEntityStatus> {
        auto* model = catalogue->table()->model();
        for (int row = 0; row < model->products().size(); ++row)
            if (model->products().at(row).barcode == kCreatedOffline) return model->syncStatusOf(row);
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return shownStatus() == OutboundEntityStatus::failed; }, 15s))
        << "the warning before the refused product's name; shown: " << (shownStatus() ? int(*shownStatus()) : -1) << " of "
        << catalogue->table()->model()->products().size() << " rows";
    shot(QStringLiteral("editor_offline_refused_in_catalogue"));

    // The edit page corrects the SKU; the creation goes back in line and reaches the server.
    auto repository = getIt().get<create_product::ProductRepository>();
    auto editing = create_product::showEditProductFlow(&window_, productId, repository, storage());
    create_product::EditProductPage* edit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (edit = shown<create_product::EditProductPage>()) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return edit->bloc()->state().loadStatus == SubmissionStatus::success; }, 10s));
    EXPECT_EQ(edit->skuInput()->text(), QStringLiteral("CLS-44"));
    shot(QStringLiteral("editor_edit_page"));
    edit->skuInput()->selectAll();
    QTest::keyClicks(edit->skuInput(), QStringLiteral("CLS-44B"));
    QPointer<create_product::EditProductPage> editPage(edit);
    QTest::keyClick(edit->skuInput(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return editing.isReady(); }, 15s))
        << (editPage ? editPage->bloc()->state().errorMessage.value_or(QStringLiteral("no message")).toStdString() : "the page closed");
    EXPECT_EQ(QCoro::waitFor(editing), create_product::EditProductOutcome::saved);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Json& p : server_->store().products)
                if (QString::fromStdString(p.value("barcode", std::string())) == kCreatedOffline) return true;
            return false;
        },
        60s))
        << "the corrected product reaches the server";
    ASSERT_TRUE(waitUntil([&] { return shownStatus() == OutboundEntityStatus::synced; }, 15s)) << "the check before the sent product's name";
    shot(QStringLiteral("editor_edit_saved"));
}

// A sale of the refused product waits on it; its card in the sales history offers the products
// with sync errors, and its button closes the order and opens the catalogue filtered to them.
TEST_F(ProductEditorWalkthrough, ASaleHeldByARefusedProductLeadsToTheProductsWithSyncErrors) {
    new_sale::NewSalePage* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSaleWithClassifier(QStringLiteral("editor_conflict"), page));
    QString productId;
    ASSERT_NO_FATAL_FAILURE(createOffline(page, QStringLiteral("editor_conflict"), productId));
    ASSERT_NO_FATAL_FAILURE(backOnlineUntilParked(productId));
    // Paid in cash: the sale waits on its product.
    const QString orderId = page->bloc()->state().order.orderId.value_or(QString());
    ASSERT_FALSE(orderId.isEmpty());
    QTest::mouseClick(page->body()->billing()->payButton(), Qt::LeftButton);
    QPointer<payment::MakePaymentPage> payment;
    ASSERT_NO_FATAL_FAILURE(chooseCashOnThePaymentPage(payment));
    QTest::mouseClick(payment->payButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().order.orderId.value_or(QString()) != orderId; }, 40s)) << "paid, and the next sale opens";
    auto statuses = getIt().get<OutboundStatusSnapshots>();
    ASSERT_TRUE(waitUntil([&] { return statuses->read().of(orderId, OutboundEntityKind::order, OutboundEntityStatus::notQueued) == OutboundEntityStatus::blockedByConflict; }, 30s))
        << "the sale waits on its refused product";

    auto db = getIt().get<TovixSqliteDatabase>();
    auto reading = [orderId](sql::Session& s) { return OrderDao::hydrateIds(s, {orderId}); };
    const QList<OrderSnapshot> stored = runTask(db->run(std::move(reading)));
    ASSERT_EQ(stored.size(), 1);
    auto* order = openOrder(orderId, stored.first().orderNumber.value_or(QString()));
    ASSERT_NE(order, nullptr);
    const QString goKey = QStringLiteral("ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS");
    CustomButton* go = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (go = order->findChild<CustomButton*>(QStringLiteral("cardButton_") + goKey)) != nullptr && go->isVisible(); }, 10s))
        << "the product's card offers the products with sync errors";
    shot(QStringLiteral("editor_conflict_order_card"));
    clickAsAPerson(go);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr && router().location() == routes::catalog; }, 10s))
        << "the order closes and the catalogue opens; at " << router().location().toStdString();
    catalog::CatalogPage* catalogue = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (catalogue = qobject_cast<catalog::CatalogPage*>(router().currentPage())) != nullptr; }, 10s));
    EXPECT_EQ(catalogue->bloc()->state().filter.syncStatuses, QList<catalog::CatalogSyncStatus>{catalog::CatalogSyncStatus::syncError});
    EXPECT_EQ(mainPage()->currentPage(), main_page::AppPagesEnum::catalog) << "the side menu marks the catalogue, not the sales history";
    const auto listsTheProduct = [catalogue] {
        const auto& products = catalogue->table()->model()->products();
        return products.size() == 1 && products.first().barcode == kCreatedOffline;
    };
    EXPECT_TRUE(waitUntil(listsTheProduct, 15s)) << "the refused product alone; " << catalogue->table()->model()->products().size() << " rows";
    shot(QStringLiteral("editor_conflict_catalogue"));
}

}  // namespace
}  // namespace tovix::app
