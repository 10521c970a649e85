#pragma once

// The parts of the product form that the create sheet and the edit page share. The parts keep
// no values: the host owns every text field (a kit field it parents), flag and selection, lays
// them out through these parts and hears every change through the actions it passes.

#include "core/shared_ui/buttons/custom_button.h"
#include "features/create_product/domain/entities/product_card_entities.h"
#include "shared/presentation/submission_status.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QTextDocument;
class QTextEdit;
class QToolButton;
class QVariantAnimation;

namespace tovix {
class CustomTextField;
class MultiSelectableSearch;
}

namespace tovix::create_product {

class ProductCustomFieldSelect;

// ---- frame ----

class ProductFormHeader : public QWidget {
    Q_OBJECT
public:
    ProductFormHeader(const QString& title, std::function<void()> onBack, QList<QWidget*> actions, QWidget* parent = nullptr);
    QAbstractButton* backButton() const { return back_; }

private:
    QAbstractButton* back_ = nullptr;
};

class ProductNav : public QWidget {
    Q_OBJECT
public:
    ProductNav(std::function<void(int)> onItem, QWidget* parent = nullptr);
    void setActive(int index);
    int active() const { return active_; }
    QPushButton* item(int index) const { return items_.value(index); }

private:
    QList<QPushButton*> items_;
    int active_ = 0;
};

class ProductSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit ProductSectionHeader(const QString& title, QWidget* parent = nullptr);
};

// A 48 by 32 switch; it changes only when the host passes the new value back.
class ProductPillToggle : public QAbstractButton {
    Q_OBJECT
public:
    ProductPillToggle(bool value, std::function<void(bool)> onChange, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return value_; }
    QSize sizeHint() const override { return {48, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool value_;
    std::function<void(bool)> onChange_;
};

// A 56 high light grey rounded box with a blue label after an optional blue icon, centred;
// `width` wide unless `fullWidth`. Keys and focus as the kit's buttons: Tab reaches it, Space
// presses it, and so does Return once Tab has reached it.
class ProductGrayButton : public CustomButton {
    Q_OBJECT
public:
    ProductGrayButton(const QString& label, std::function<void()> onTap, std::optional<AppIcon> icon = std::nullopt, int width = 0,
                      bool fullWidth = false, QWidget* parent = nullptr);
    const std::optional<AppIcon>& appIcon() const { return icon_; }
    // The icon is drawn turned over left to right.
    bool iconMirrored() const { return mirrored_; }
    QSize sizeHint() const override;

protected:
    void setIconMirrored(bool mirrored) { mirrored_ = mirrored; }
    void paintEvent(QPaintEvent*) override;

private:
    QFont labelFont() const;
    std::optional<AppIcon> icon_;
    bool mirrored_ = false;
};

// 196 by 48, a blue right chevron before the label.
class ProductChevronButton : public ProductGrayButton {
    Q_OBJECT
public:
    ProductChevronButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
};

// Full width, a blue left chevron before "EXPAND_FIELDS".
class ProductExpandButton : public ProductGrayButton {
    Q_OBJECT
public:
    explicit ProductExpandButton(std::function<void()> onTap, QWidget* parent = nullptr);
};

// Header, a rule, then the navigator beside the scrolling sections (or a placeholder body).
class ProductFullLayout : public QWidget {
    Q_OBJECT
public:
    ProductFullLayout(QWidget* header, QList<QWidget*> sections, QWidget* body, bool fullScreen, QWidget* parent = nullptr);

    int sideMargin() const { return fullScreen_ ? 144 : 64; }
    // Ignores an index beyond the sections; scrolls the section to the top of the view.
    void scrollToSection(int index);
    // Scrolls once when a target appears after being absent (`previous`: the last one given).
    void setScrollTarget(std::optional<int> target, std::optional<int> previous);
    int activeIndex() const { return nav_ ? nav_->active() : 0; }
    ProductNav* nav() const { return nav_; }
    QScrollArea* scrollArea() const { return scroll_; }
    const QList<QWidget*>& sections() const { return sections_; }

private:
    void onScroll();

    bool fullScreen_;
    QList<QWidget*> sections_;
    ProductNav* nav_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};

// ---- fields ----

// A field's title above a part that is not a text field (a drop-down, a switch), `width` wide.
QWidget* labelledField(const QString& label, QWidget* field, int width, QWidget* parent = nullptr);
// Whole numbers only, leading zeros dropped.
void makeStockInput(CustomTextField* field);
// Money input: grouped digits, one leading minus.
void makeMoneyInput(CustomTextField* field);

class ProductGenerateButton : public QWidget {
    Q_OBJECT
public:
    ProductGenerateButton(SubmissionStatus status, std::function<void()> onGenerate, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_ = nullptr;
};

struct ProductScalesOptions {
    bool isScalable = false;
    std::function<void(bool)> onScalableChanged;
    CustomTextField* plu = nullptr;
    bool pluError = false;
    SubmissionStatus pluStatus = SubmissionStatus::initial;
    std::function<void()> onGeneratePlu;
};

struct ProductPhotosOptions {
    QList<ProductPhotoEntity> photos;
    std::function<void()> onPick;
    std::function<void(QString)> onRemove;
    std::function<void(QString)> onMakeMain;
    std::function<void(QString)> onReplace;
    std::function<void(qint64, qint64)> onReorder;
};

struct ProductMainInputs {
    CustomTextField* name = nullptr;
    bool nameError = false;
    CustomTextField* sku = nullptr;
    bool skuError = false;
    CustomTextField* barcode = nullptr;
    bool barcodeError = false;
    bool barcodeFixed = false;
    SubmissionStatus skuStatus = SubmissionStatus::initial;
    std::function<void()> onGenerateSku;
    QList<MeasurementUnitItemEntity> units;
    std::optional<MeasurementUnitItemEntity> unit;
    std::function<void(MeasurementUnitItemEntity)> onUnitChanged;
    std::optional<ProductScalesOptions> scales;
    std::optional<ProductPhotosOptions> photos;
};

// Name, SKU with generation and barcode: the rows of the main section and the mini layout.
QWidget* productNameField(CustomTextField* name, bool error, QWidget* parent);
QWidget* productSkuBarcodeRow(const ProductMainInputs& in, QWidget* parent);
QString unitEntryText(const MeasurementUnitItemEntity& unit);

class ProductMainSection : public QWidget {
    Q_OBJECT
public:
    ProductMainSection(const ProductMainInputs& in, QWidget* parent = nullptr);
};

struct ProductPriceInputs {
    CustomTextField* supply = nullptr;
    bool supplyError = false;
    CustomTextField* markup = nullptr;
    CustomTextField* retail = nullptr;
    bool retailError = false;
    QString supplyCurrency = QStringLiteral("USD");
    QString retailCurrency = QStringLiteral("UZS");
    CustomTextField* wholesale = nullptr;
    bool freePrice = false;
    std::function<void(bool)> onFreePriceChanged;
};

QWidget* productPricesRow(const ProductPriceInputs& in, QWidget* parent);

class ProductPricesSection : public QWidget {
    Q_OBJECT
public:
    ProductPricesSection(const ProductPriceInputs& in, QWidget* parent = nullptr);
};

// ---- stocks ----

class ProductStockCell : public QWidget {
    Q_OBJECT
public:
    ProductStockCell(CustomTextField* controller, const QString& unitLabel, bool buttonAbove, std::function<void(QString)> applyToAll,
                     std::function<bool(QString)> canApplyToAll, bool hasError, QWidget* prefix = nullptr, QWidget* parent = nullptr);
    ~ProductStockCell() override;
    QString value() const;
    QPushButton* applyButton() const { return apply_; }
    bool applyShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshButton();
    void placeButton();
    QPointer<CustomTextField> controller_;
    bool buttonAbove_;
    std::function<void(QString)> applyToAll_;
    std::function<bool(QString)> canApplyToAll_;
    QPushButton* apply_ = nullptr;
    bool followsScroll_ = false;
};

struct ProductStocksInputs {
    QList<ShopItemEntity> shops;
    QHash<QString, CustomTextField*> quantities;
    QHash<QString, CustomTextField*> minimums;
    QString unitShortName;
    bool quantityError = false;
    bool minimumColumn = false;
};

class ProductStocksSection : public QWidget {
    Q_OBJECT
public:
    ProductStocksSection(const ProductStocksInputs& in, QWidget* parent = nullptr);
    const QList<ProductStockCell*>& cells() const { return cells_; }

private:
    QList<ProductStockCell*> cells_;
};

// The compact stock field of the mini layout.
QWidget* productStockField(CustomTextField* field, bool error, const QString& unitShortName, QWidget* parent);

// ---- photos ----

// Up to ten thumbnails in a strip; drag, or Ctrl+Left/Right, reorders; Delete removes, M makes
// main, R replaces the focused one.
class PhotoStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTile = 96;
    static constexpr int kGap = 16;
    static constexpr int kVisible = 10;

    PhotoStrip(const ProductPhotosOptions& options, QWidget* parent = nullptr);
    int focusedTile() const { return focused_; }
    QRect tileRect(int index) const;
    // The overlay areas of a tile under the pointer.
    QRect starRect(int index) const;
    QRect replaceRect(int index) const;
    QRect deleteRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int tileAt(const QPoint& p) const;
    int count() const;
    ProductPhotosOptions options_;
    QList<QImage> images_;
    int hovered_ = -1;
    int focused_ = 0;
    int dragFrom_ = -1;
    QPoint pressAt_;
    bool dragging_ = false;
};

class ProductPhotoSection : public QWidget {
    Q_OBJECT
public:
    ProductPhotoSection(const ProductPhotosOptions& options, QWidget* parent = nullptr);
    PhotoStrip* strip() const { return strip_; }
    QPushButton* dropzone() const { return dropzone_; }

private:
    PhotoStrip* strip_ = nullptr;
    QPushButton* dropzone_ = nullptr;
};

// ---- characteristics ----

// The visible categories with their check and branch state.
class CategoryListModel : public QAbstractListModel {
public:
    enum Roles { LevelRole = Qt::UserRole + 1,
                 HasChildrenRole,
                 ExpandedRole,
                 IdRole };
    using QAbstractListModel::QAbstractListModel;
    void setCategories(const QList<CategoryNodeEntity>& all, const QSet<QString>& selected, const QSet<QString>& expanded, const QString& query);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    const QList<CategoryNodeEntity>& rows() const { return rows_; }

private:
    QList<CategoryNodeEntity> rows_;
    QSet<QString> parents_;
    QSet<QString> selected_;
    QSet<QString> expanded_;
};

struct CategoryInputs {
    QList<CategoryNodeEntity> categories;
    bool loading = false;
    QSet<QString> selected;
    QSet<QString> expanded;
    QString query;
    std::function<void(QString)> onQueryChanged;
    std::function<void(QString)> onToggle;
    std::function<void(QString)> onToggleExpanded;
    std::function<void()> onAddCategory;  // none: not offered
};

// Search, then the rows: Space or a click on the box toggles, Left and Right fold a branch.
class CategorySection : public QWidget {
    Q_OBJECT
public:
    CategorySection(const CategoryInputs& in, QWidget* parent = nullptr);
    QLineEdit* search() const { return search_; }
    QListView* list() const { return list_; }
    const CategoryListModel& model() const { return *model_; }
    // Null when adding a category is not offered.
    ProductGrayButton* addButton() const { return add_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CategoryInputs in_;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    CategoryListModel* model_ = nullptr;
    ProductGrayButton* add_ = nullptr;
};

// The description box: the format toolbar over an editor that takes only the toolbar's formats,
// also from pasted HTML, and never loads a resource.
class ProductDescriptionEditor : public QWidget {
    Q_OBJECT
public:
    ProductDescriptionEditor(QTextDocument* document, QWidget* parent = nullptr);
    QTextEdit* editor() const { return editor_; }
    QToolButton* formatButton() const { return format_; }
    QToolButton* toggle(const QString& name) const;

private:
    void refreshToolbar();
    QTextEdit* editor_ = nullptr;
    QToolButton* format_ = nullptr;
    QHash<QString, QToolButton*> toggles_;
};

struct ProductCharacteristicsInputs {
    QList<Option> brands;
    QList<Option> suppliers;
    std::optional<Option> brand;
    std::optional<Option> supplier;
    std::function<void(std::optional<Option>)> onBrandChanged;
    std::function<void(std::optional<Option>)> onSupplierChanged;
    std::function<void(QString)> onCreateBrand;     // none: no quick creation
    std::function<void(QString)> onCreateSupplier;  // none: no quick creation
    bool brandBusy = false;
    bool supplierBusy = false;
    QList<ProductCustomFieldEntity> customFields;
    QHash<QString, QString> customFieldValues;
    CustomFieldSuggestions customFieldOptions;
    IdSet customFieldsLoading;
    std::function<void(QString, QString)> onCustomFieldChanged;
    std::function<void(QString)> onCustomFieldOpened;
    std::function<void()> onAddCustomField;  // none: not offered
    CategoryInputs categories;
    ProductDescriptionEditor* descriptionEditor = nullptr;  // the host's, kept across rebuilds
};

class ProductCharacteristicsSection : public QWidget {
    Q_OBJECT
public:
    ProductCharacteristicsSection(const ProductCharacteristicsInputs& in, QWidget* parent = nullptr);
    MultiSelectableSearch* brandField() const { return brand_; }
    MultiSelectableSearch* supplierField() const { return supplier_; }
    CategorySection* categories() const { return categories_; }
    ProductDescriptionEditor* description() const { return description_; }
    ProductGrayButton* addFieldButton() const { return addField_; }
    QList<ProductCustomFieldSelect*> customFields() const { return fields_; }

private:
    MultiSelectableSearch* brand_ = nullptr;
    MultiSelectableSearch* supplier_ = nullptr;
    CategorySection* categories_ = nullptr;
    ProductDescriptionEditor* description_ = nullptr;
    ProductGrayButton* addField_ = nullptr;
    QList<ProductCustomFieldSelect*> fields_;
};

}  // namespace tovix::create_product
