#pragma once

#include "core/bloc/owned.h"

// One goods-receipt document: a draft is worked on (tabs, scanning, editable lines, delete,
// accept); any other document is shown read-only with its figures, a supply-price filter and
// price tags. Both offer the spreadsheet. The page renders the draft controller's state and
// turns every action into one of its events.

#include "features/product_import/presentation/blocs/product_import_draft/product_import_draft_bloc.h"
#include "features/product_import/presentation/widgets/product_import_placeholders.h"
#include "features/product_import/presentation/widgets/product_import_summary.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovix {
class CustomButton;
class IconSpinner;
class PageTabSelection;
class PaginationWidget;
class PaginationSortWidget;
}  // namespace tovix

namespace tovix::product_import {

class ProductImportDraftTable;
class ProductImportDraftFilterPanel;
class ProductImportFilterActions;
class ProductImportSumRangeField;

// The price-tag print dialog for the received products and the document's shop. The price-tag
// feature fills it in; without it the page says the printing is not available.
using ProductImportPriceTagDialog = std::function<void(QWidget* context, QList<catalog::PriceTagProductEntity> products, QString shopId)>;

struct ProductImportCardAccess {
    bool mayCreate = false;
    bool mayLink = false;
    bool mayOffer = false;
};

class ProductImportDraftPage : public QWidget {
public:
    struct Services {
        std::function<std::unique_ptr<ProductImportDraftBloc>()> createBloc;
        std::function<QString()> currency;
        std::function<int()> precision;
        std::function<ProductImportCardAccess()> cardAccess;
        // The flow for a code no product carries; hands back the id of the product it made or
        // linked ("" when it has none).
        std::function<void(QWidget* context, QString barcode, ProductImportCardAccess access, QString shopId,
                           std::function<void(QString productId)> onProduct)>
            offerCard;
        ProductImportPriceTagDialog showPriceTags;
        // Leaves the page; `accepted` after an acceptance.
        std::function<void(bool accepted)> leave;
    };

    explicit ProductImportDraftPage(Services services, QWidget* parent = nullptr);
    ~ProductImportDraftPage() override;

    static ProductImportSummary summaryOf(const ProductImportDraftState& s);
    static QString shopName(const ProductImportDraftState& s);

    ProductImportDraftBloc* bloc() const { return bloc_.get(); }
    QLineEdit* searchField() const { return field_; }
    QPushButton* scanToggle() const { return scanToggle_; }
    PageTabSelection* tabChips() const { return tabChips_; }
    CustomButton* acceptButton() const { return accept_; }
    CustomButton* deleteButton() const { return delete_; }
    QPushButton* downloadButton() const { return download_; }
    QPushButton* priceTagsButton() const { return priceTags_; }
    // Whether a small spinner stands in the button's icon (an export or the tags under way).
    bool downloadSpins() const;
    bool priceTagsSpin() const;
    QPushButton* filtersButton() const { return filters_; }
    ProductImportDraftTable* table() const { return table_; }
    QLabel* scanReport() const { return report_; }

    void askAccept();
    void askDelete();
    void editHeader();
    void chooseColumns();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const ProductImportDraftState& s);
    void react(const ProductImportDraftState& previous, const ProductImportDraftState& s);
    void showReport(const QString& name, bool found);
    void onFocusChanged(QWidget* now);

    Services services_;
    bloc::Owned<ProductImportDraftBloc> bloc_;
    std::optional<Subscription> stateSubscription_;
    ProductImportDraftState shown_;
    bool firstRender_ = true;
    QLabel* name_ = nullptr;
    QToolButton* editHeader_ = nullptr;
    QLabel* statusLine_ = nullptr;
    CustomButton* delete_ = nullptr;
    CustomButton* accept_ = nullptr;
    ProductImportFigureCards* figures_ = nullptr;
    QWidget* tabsRow_ = nullptr;
    PageTabSelection* tabChips_ = nullptr;
    QPushButton* statsToggle_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* report_ = nullptr;
    QTimer reportTimer_;
    QPushButton* scanToggle_ = nullptr;
    QPushButton* filters_ = nullptr;
    QPushButton* priceTags_ = nullptr;
    IconSpinner* priceTagsSpinner_ = nullptr;
    QVBoxLayout* panelHolder_ = nullptr;
    ProductImportDraftFilterPanel* panel_ = nullptr;
    ProductImportPlaceholders placeholders_;
    ProductImportDraftTable* table_ = nullptr;
    QWidget* paging_ = nullptr;
    PaginationWidget* pages_ = nullptr;
    PaginationSortWidget* sizes_ = nullptr;
    QPushButton* download_ = nullptr;
    IconSpinner* downloadSpinner_ = nullptr;
    QMetaObject::Connection focusConnection_;
};

// The supply-price bounds of a document being read: kept pending until applied or reset.
class ProductImportDraftFilterPanel : public QWidget {
public:
    ProductImportDraftFilterPanel(std::optional<double> from, std::optional<double> to, QWidget* parent = nullptr);

    std::function<void(std::optional<double>, std::optional<double>)> onApply;
    void setApplied(std::optional<double> from, std::optional<double> to);
    QLineEdit* fromField() const;
    QLineEdit* toField() const;
    CustomButton* applyButton() const;
    CustomButton* resetButton() const;

private:
    void refresh();

    std::optional<double> from_, to_, pendingFrom_, pendingTo_;
    ProductImportSumRangeField* range_ = nullptr;
    ProductImportFilterActions* actions_ = nullptr;
};

}  // namespace tovix::product_import
