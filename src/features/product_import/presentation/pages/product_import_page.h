/*
 * Declares a page widget that holds its own list controller and renders from that controller's
 * state, and the filter panel shown inside it. The page gets the outside world only through the
 * Services struct: a repository, status snapshots and plain functions, so it needs no global
 * lookups in its interface. The panel keeps two copies of the filter, the one in force and the one
 * being edited, and hands a filter out through onApply. The page knows the panel by pointer, the
 * panel knows nothing of the page.
 */
#pragma once

#include "core/bloc/owned.h"

// The goods-receipt document list: search, filters, paging, the create sheet, opening and
// deleting documents. All state lives in the list controller.

#include "features/product_import/presentation/blocs/product_import_list/product_import_list_bloc.h"
#include "features/product_import/presentation/widgets/product_import_placeholders.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/domain/entities/option.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tovix {
class CustomButton;
class FilterButton;
class DateSelectOverlay;
class PageSearchBar;
class SearchOption;
class PaginationWidget;
class PaginationSortWidget;
}  // namespace tovix

namespace tovix::product_import {

class ProductImportTable;
// The full class follows below the page. The page stores it as a pointer, so the name alone is
// enough up to there.
class ProductImportListFilterPanel;
class ProductImportFilterActions;
class ProductImportSumRangeField;

class ProductImportPage : public QWidget {
public:
    struct Services {
        std::shared_ptr<ProductImportRepository> repository;
        // A function and not a stored string, so a caller gets the currency as it is at the moment
        // of the call. The clock below works the same way.
        std::function<QString()> currency;
        std::shared_ptr<OutboundStatusSnapshots> statuses;  // none: the documents' own fallbacks
        // Opens a document; `onClosed` runs when its page closes, with true after an acceptance.
        std::function<void(ProductImportEntity, std::function<void(bool accepted)> onClosed)> openDocument;
        std::function<QDateTime()> clock;
    };

    explicit ProductImportPage(Services services, QWidget* parent = nullptr);
    ~ProductImportPage() override;

    // The pointer is lent: bloc_ keeps the ownership, so it must not be deleted or kept longer
    // than the page.
    ProductImportListBloc* bloc() const { return bloc_.get(); }
    QLineEdit* searchField() const;
    CustomButton* createButton() const { return create_; }
    FilterButton* filtersButton() const;
    ProductImportTable* table() const { return table_; }
    ProductImportListFilterPanel* filterPanel() const { return panel_; }

    // The default name of a new draft.
    static QString draftName(const QDateTime& now);

    void openDocument(const ProductImportEntity& document);
    void confirmDelete(const ProductImportEntity& document);
    void createImport();

private:
    void render(const ProductImportListState& s);
    void toggleFilters();

    Services services_;
    bloc::Owned<ProductImportListBloc> bloc_;
    // Both subscriptions are declared after bloc_, and members are destroyed in reverse order, so
    // they end before the controller does. Moving them above bloc_ would turn that order round.
    std::optional<Subscription> stateSubscription_;
    std::optional<Subscription> statusSubscription_;
    PageSearchBar* search_ = nullptr;
    CustomButton* create_ = nullptr;
    QVBoxLayout* panelHolder_ = nullptr;
    ProductImportListFilterPanel* panel_ = nullptr;
    ProductImportPlaceholders placeholders_;
    ProductImportTable* table_ = nullptr;
    QWidget* paging_ = nullptr;
    PaginationWidget* pages_ = nullptr;
    PaginationSortWidget* sizes_ = nullptr;
    OutboundStatusSnapshot snapshot_;
};

// The list filter being edited: applied with its button, reset to the empty filter with the other.
class ProductImportListFilterPanel : public QWidget {
public:
    ProductImportListFilterPanel(ProductImportListFilterEntity applied, QList<ShopEntity> shops, QWidget* parent = nullptr);

    // Empty until the owner of the panel sets it, and an empty std::function throws when called,
    // so a call has to test it first.
    std::function<void(const ProductImportListFilterEntity&)> onApply;
    void setApplied(const ProductImportListFilterEntity& applied);
    // A reference into the panel: it follows later picks and ends with the panel, so copy it to
    // keep a filter.
    const ProductImportListFilterEntity& picked() const { return picked_; }
    void pick(ProductImportListFilterEntity next);
    CustomButton* applyButton() const;
    CustomButton* resetButton() const;
    DateSelectOverlay* datesField() const { return dates_; }
    SearchOption* shopField() const { return shop_; }
    SearchOption* statusField() const { return status_; }
    QLineEdit* sumFromField() const;

private:
    void refresh();

    ProductImportListFilterEntity applied_;
    ProductImportListFilterEntity picked_;
    QList<ShopEntity> shops_;
    static QList<Option> statusOptions_();
    std::optional<Option> shopOption() const;
    std::optional<Option> statusOption() const;

    QList<Option> shopOptions_;
    DateSelectOverlay* dates_ = nullptr;
    SearchOption* shop_ = nullptr;
    SearchOption* status_ = nullptr;
    ProductImportSumRangeField* sums_ = nullptr;
    ProductImportFilterActions* actions_ = nullptr;
    bool filling_ = false;
};

}  // namespace tovix::product_import
