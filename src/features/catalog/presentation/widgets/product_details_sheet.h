#pragma once

// One product's details: header, sync status, prices, promotions and stock by shop,
// characteristics and description, with the price-tag and edit actions.

#include "core/bloc/controller.h"
#include "features/catalog/domain/repository/catalog_repository.h"
#include "features/catalog/presentation/widgets/additional_barcodes_button.h"
#include "features/catalog/presentation/widgets/additional_barcodes_sheet.h"
#include "features/catalog/presentation/widgets/product_image_preview.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace tovix::catalog {

class PriceTable;
class ProductPromotionsTable;
class ProductQuantityTable;

struct ProductDetailsState {
    std::optional<ProductSyncRecordEntity> syncRecord;
    bool operator==(const ProductDetailsState&) const = default;
};

// Follows the product's sync record; none values leave the state as it is.
class ProductDetailsCubit : public bloc::Cubit<ProductDetailsState> {
public:
    ProductDetailsCubit(std::shared_ptr<CatalogRepository> repository, QString productId, QObject* parent = nullptr);

private:
    void onClosing() override;
    Subscription subscription_;
};

// What the sheet is opened with, besides the product.
struct ProductDetailsContext {
    QList<ShopEntity> shops;
    CatalogPermissions permissions;
    QString retailCurrency = QStringLiteral("UZS");
    QString supplyCurrency = QStringLiteral("USD");
    QString currentShopId;
    // The company's rate of the supply currency; 1 when both currencies are one.
    double currencyRate = 1;
    // The price-tag print dialog; nothing when it is not available.
    std::function<void(QWidget* parent, QList<PriceTagProductEntity> products, QString shopId)> openPriceTags;
    // The edit page of an offline product whose creation is parked; its outcome, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString productId)> openEditProduct;
};

// The message of a refusal code: duplicate, mismatch or unknown.
QString productSyncErrorKey(const std::optional<QString>& refusalCode);

// The foot of the details: the price-tag button and, when an edit action is given, the edit
// button beside it; the buttons share the row's width equally.
class ProductDetailsActionBar : public QWidget {
    Q_OBJECT
public:
    ProductDetailsActionBar(std::function<void()> print, QWidget* parent = nullptr);
    // None removes the edit button; the print button then takes the whole row.
    void setEditAction(std::function<void()> edit);
    bool hasEditAction() const { return bool(edit_); }
    QAbstractButton* printButton() const { return printButton_; }
    QAbstractButton* editButton() const { return editButton_; }

private:
    std::function<void()> print_;
    std::function<void()> edit_;
    QAbstractButton* printButton_ = nullptr;
    QAbstractButton* editButton_ = nullptr;
};

class ProductDetailsSheet : public QWidget {
    Q_OBJECT
public:
    // The page of a sheet; `opener`'s window gives it its width.
    ProductDetailsSheet(CatalogProductDetailsEntity product, ProductDetailsContext context, std::shared_ptr<CatalogRepository> repository,
                        QWidget* opener = nullptr);
    ~ProductDetailsSheet() override;

    const CatalogProductDetailsEntity& product() const { return product_; }
    QAbstractButton* priceTagButton() const { return actions_->printButton(); }
    // Shown only while an offline creation is refused and the user may edit products.
    QAbstractButton* editButton() const { return actions_->hasEditAction() ? actions_->editButton() : nullptr; }
    ProductDetailsActionBar* actionBar() const { return actions_; }
    AdditionalBarcodesButton* barcodesButton() const { return barcodes_; }
    PriceTable* pricesView() const { return prices_; }
    ProductQuantityTable* stocksView() const { return stocks_; }
    // None when the product has no promotion in the user's shops.
    ProductPromotionsTable* promotionsView() const { return promotions_; }
    QTextBrowser* description() const { return description_; }
    QWidget* syncStatus() const { return syncBox_; }
    // The outcome of a finished edit; the sheet closes with it.
    const std::optional<QString>& editOutcome() const { return editOutcome_; }
    // Stays at the top right over the scrolling body.
    CircularButton* closeButton() const { return close_; }

private:
    void renderSync();
    void openEdit();
    static QCoro::Task<void> runEdit(QPointer<ProductDetailsSheet> self, std::function<QCoro::Task<std::optional<QString>>(QString)> open, QString id);

    CatalogProductDetailsEntity product_;
    ProductDetailsContext context_;
    ProductDetailsCubit* cubit_ = nullptr;
    Subscription cubitSubscription_;
    QWidget* syncBox_ = nullptr;
    ProductDetailsActionBar* actions_ = nullptr;
    AdditionalBarcodesButton* barcodes_ = nullptr;
    PriceTable* prices_ = nullptr;
    ProductQuantityTable* stocks_ = nullptr;
    ProductPromotionsTable* promotions_ = nullptr;
    QTextBrowser* description_ = nullptr;
    CircularButton* close_ = nullptr;
    std::optional<QString> editOutcome_;
};

}  // namespace tovix::catalog
