#pragma once

// The screen parts of the grocery sale mode. Each part is rebuilt from the grocery controller's
// state through render(); what the cashier does reaches the module through the part's
// callbacks or goes straight to the controller as events. Lists and grids are models over the
// state with painted rows, so one change touches only the rows it changed.

#include "core/shared_ui/buttons/cached_network_image.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/grocery_sale/presentation/weight_scale/weight_scale_cubit.h"
#include "features/payment/domain/payment_entities.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QTabBar;
class QAbstractButton;
class QFrame;
class QVBoxLayout;
class QHBoxLayout;

namespace tovix {
class AppIcon;
class CircularButton;
class GrocerySearchField;
class CustomButton;
class LocalStorage;
class MultiOptionSwitch;
class PaintedSpinners;
class CustomSwitch;
class SettingToggleCard;
class ToggleSwitch;
namespace app_settings {
class AppSettingsCubit;
}
namespace printing {
class PrinterSettingsStore;
class ReceiptPrintModeSetting;
}  // namespace printing
}  // namespace tovix

namespace tovix::grocery {

class CustomersModel;
class GroceryCustomerCard;

// Money as the grocery screen writes it: the amount, a space and the retail currency.
QString groceryMoney(double value, const QString& currency);
// `base` at `pixels` high, bold or not.
QFont groceryFont(const QFont& base, int pixels, bool bold);
// A quantity with its unit's precision and short name.
QString groceryMeasure(double value, const SaleOrderItemEntity& line);
// The side pages' header: a round button (named `name`) on the left, then a title over a
// subtitle; the subtitle label is returned.
QLabel* groceryPageHeader(QVBoxLayout* root, QWidget* parent, const AppIcon& icon, const QString& name, const QString& title,
                          const QString& subtitle, std::function<void()> onButton);
// The quick sale's rounded field on the grey fill; `name` names its input.
GrocerySearchField* groceryField(const QString& name, const QString& hint, QWidget* parent, int maxLines = 1);

// The product search bar of the products part and of the favourites search page: the search
// field, a red clear button while it holds text, and the on-screen keyboard toggle.
class GrocerySearchBar : public QWidget {
    Q_OBJECT
public:
    // The object names of the field's input, the clear button and the toggle.
    struct Names {
        QString field;
        QString clear;
        QString toggle;
    };
    GrocerySearchBar(GrocceryBloc& bloc, const Names& names, QWidget* parent = nullptr);
    GrocerySearchField* field() const { return field_; }
    QLineEdit* input() const;
    CircularButton* clearButton() const { return clear_; }
    CircularButton* keyboardToggle() const { return toggle_; }
    // Filled blue with a white keyboard while the keyboard is shown, a blue keyboard otherwise.
    void setKeyboardShown(bool shown);
    bool keyboardShown() const { return keyboardShown_; }
    // Empties the field, searches nothing and keeps the keys in the field.
    void clear();

Q_SIGNALS:
    // Every edit, with the whole text.
    void changed(const QString& text);
    void keyboardToggled();
    void cleared();

private:
    GrocceryBloc& bloc_;
    GrocerySearchField* field_ = nullptr;
    CircularButton* clear_ = nullptr;
    CircularButton* toggle_ = nullptr;
    bool keyboardShown_ = false;
};

// ---- cart ----

struct CartRow {
    SaleOrderItemEntity line;
    int index = 0;  // in the return lines for a return row, in the sale lines otherwise
    SaleType kind = SaleType::sale;
    bool selected = false;
    bool overStock = false;
    bool weighed = false;         // shows the scale button
    bool separatorAfter = false;  // the last return line: the dashed line under it
    WeightScaleReadTarget target;
    // The row between the return lines and the sale lines that holds the issue title and the
    // note, discount and customer cards; its widget is the cart's, `cardsHeight` high.
    bool cards = false;
    int cardsHeight = 0;
    bool operator==(const CartRow&) const = default;
    bool isReturn() const { return kind == SaleType::returnSale; }
};

class CartLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // Rows that stayed equal are not touched; the rest change, arrive or go. A row keeps its place
    // among rows of its own group (return lines, the cards, sale lines), so the cards row moves
    // with the return lines above it rather than turning into a line.
    void setRows(QList<CartRow> rows);
    const CartRow& row(int i) const { return rows_[i]; }
    const QList<CartRow>& rows() const { return rows_; }
    int changedInLastUpdate() const { return changed_; }

private:
    QList<CartRow> rows_;
    int changed_ = 0;
};

class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 84;
    static constexpr int kScaleButton = 56;
    // The dashed line after the return lines and the gap below it.
    static constexpr int kSeparator = 2 + 8;
    static constexpr int kPicture = 40;
    // A `parent` that is the list turns the scale button's spinner while a weight is read.
    CartLineDelegate(QString currency, std::function<WeightScaleState()> scaleState, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cards row's widget fills its row and outlives the row: the cart shows it again.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // The card's place in a row's rectangle: the row less the gap (and line) below it, and less
    // the scale button beside a weighed line.
    static QRect cardRect(const QRect& row, const CartRow& cartRow);
    // The scale button's place in a row's rectangle.
    static QRect scaleButtonRect(const QRect& row);
    // The product picture's place in a row's rectangle.
    static QRect pictureRect(const QRect& row, const CartRow& cartRow);
    // Where a line card draws its texts: the name and the codes beside the picture, the figures
    // (quantity, price, total) on the right with the room they need.
    struct TextRects {
        QRect texts;
        QRect name;
        QRect codes;
        QRect figures;
    };
    static TextRects textRects(const QStyleOptionViewItem& option, const CartRow& row, const QString& currency);
    // The codes line: the SKU, " / " and the barcode.
    static QString codesOf(const CartRow& row);
    const QString& currency() const { return currency_; }

private:
    QString currency_;
    std::function<WeightScaleState()> scaleState_;
    PaintedSpinners* spinners_ = nullptr;
    PaintedNetworkImages pictures_;
};

class GroceryCartPart : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(int page)> selectPage;
        std::function<void(payment::PaymentSelection)> pay;
        std::function<void(const CartRow&)> tapLine;
        std::function<void(const CartRow&)> readScale;
        std::function<void()> clearCheque;
        std::function<void(const QString& key)> error;
        // A tap on a line's photo: the photo shown large.
        std::function<void(const QString& image)> previewImage;
    };
    GroceryCartPart(GrocceryBloc& bloc, QString currency, Callbacks callbacks, QWidget* parent = nullptr);

    void render(const GrocceryState& s, int leftPage, bool scaleReading);
    void renderScale();
    CartLinesModel* model() const { return model_; }
    QListView* list() const { return list_; }
    QTabBar* tabs() const { return tabs_; }
    QLabel* title() const { return title_; }
    QLabel* total() const { return total_; }
    QAbstractButton* payButton() const;
    MultiOptionSwitch* paymentSwitch() const { return paymentSwitch_; }
    GroceryCustomerCard* customerCard() const { return customerCard_; }

private:
    void onPay();
    void onPaymentOption(int index);

    GrocceryBloc& bloc_;
    QString currency_;
    Callbacks callbacks_;
    GrocceryState state_;
    CartLinesModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    CircularButton* clientButton_ = nullptr;
    CircularButton* discountButton_ = nullptr;
    CircularButton* menuButton_ = nullptr;
    CircularButton* clearButton_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QAbstractButton* addCheque_ = nullptr;
    QWidget* tabRow_ = nullptr;
    QLabel* returnTitle_ = nullptr;
    QLabel* issueTitle_ = nullptr;
    QWidget* cardsBox_ = nullptr;
    QWidget* noteCard_ = nullptr;
    QLabel* noteText_ = nullptr;
    QWidget* discountCard_ = nullptr;
    QLabel* discountPercent_ = nullptr;
    QLabel* discountAmount_ = nullptr;
    GroceryCustomerCard* customerCard_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptySubtitle_ = nullptr;
    QWidget* bottom_ = nullptr;
    MultiOptionSwitch* paymentSwitch_ = nullptr;
    QList<QString> paymentSwitchIds_;
    CustomButton* pay_ = nullptr;
    QLabel* total_ = nullptr;
    QString scrolledTo_;
    bool renderingTabs_ = false;
};

// ---- product tiles ----

struct ProductTile {
    // A free cell of the favourites editor and the grid's edit button are tiles too.
    enum Kind { product,
                category,
                placeholder,
                edit };
    // The round mark at the top right: add, remove from the search page, remove in the editor.
    enum Badge { noBadge,
                 plusBadge,
                 minusBadge,
                 removeBadge };
    Kind kind = product;
    SaleProductEntity item;
    GroceryCategoryEntity group;
    double available = 0;
    int hotKey = 13;  // 1..12 shows "F<n>"; 13 none
    bool starred = false;
    Badge badge = noBadge;
    bool highlighted = false;  // something dragged is over it
    bool faded = false;        // the search result being dragged
    bool operator==(const ProductTile&) const = default;
};

class ProductTilesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TileRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(tiles_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // Product and category tiles can be dragged (where the view allows it); every cell takes drops.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setTiles(QList<ProductTile> tiles);
    const ProductTile& tile(int i) const { return tiles_[i]; }
    const QList<ProductTile>& tiles() const { return tiles_; }

private:
    QList<ProductTile> tiles_;
};

class ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The narrowest tile: a grid fits as many columns as it has room for and widens them to fill
    // its whole width. The name takes up to two lines.
    static constexpr QSize kTile{160, 146};
    ProductTileDelegate(QString currency, std::function<bool()> wholesale, std::function<QString()> highlight, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return tile_; }
    QSize tileSize() const { return tile_; }
    // Lays the tiles of `view` (drawn by `delegate`) out in columns as wide as its width gives, now
    // and on every resize.
    static void fitToWidth(QListView* view, ProductTileDelegate* delegate);
    // The badge's place in a tile's rectangle.
    static QRect badgeRect(const QRect& tile);
    void paintTile(QPainter* painter, const QRect& rect, const QFont& font, const ProductTile& tile, bool hovered) const;
    // The name's lines in a tile whose text is `width` wide, and the font size they take.
    static QStringList nameLines(const QString& name, QFont& font, int width);
    // The tile's picture once the image cache has it: none while it loads or when it failed,
    // and the letter is drawn instead. A finished load repaints the view the delegate belongs to.
    std::optional<QImage> picture(const QString& path) const;

private:
    QString currency_;
    std::function<bool()> wholesale_;
    std::function<QString()> highlight_;
    PaintedNetworkImages pictures_;
    QSize tile_ = kTile;
};

class GrocceryProductsPart : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const SaleProductEntity&, bool fromDrilldown)> tapProduct;
        std::function<void(const QString&)> searchChanged;
        std::function<void()> openEditor;  // the edit cell and the empty page's set-up button
    };
    GrocceryProductsPart(GrocceryBloc& bloc, QString currency, Callbacks callbacks, QWidget* parent = nullptr);

    void render(const GrocceryState& s);
    QLineEdit* searchField() const;
    GrocerySearchBar* searchBar() const { return searchBar_; }
    QListView* grid() const { return grid_; }
    ProductTilesModel* model() const { return model_; }
    QAbstractButton* keyboardToggle() const;
    QLabel* notice() const { return notice_; }
    void clearSearch();

private:
    void onActivated(const QModelIndex& index);

    GrocceryBloc& bloc_;
    Callbacks callbacks_;
    GrocceryState state_;
    GrocerySearchBar* searchBar_ = nullptr;
    QAbstractButton* wholesaleBanner_ = nullptr;
    QWidget* drillHeader_ = nullptr;
    QLabel* drillTitle_ = nullptr;
    QListView* grid_ = nullptr;
    ProductTilesModel* model_ = nullptr;
    QLabel* notice_ = nullptr;
    QAbstractButton* setup_ = nullptr;
    bool showingDrilldown_ = false;
};

// ---- client section ----

class GroceryClientSection : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> close;
        std::function<void(const CustomerEntity&)> select;
        std::function<void(const QString& firstName)> registerCustomer;
    };
    GroceryClientSection(GrocceryBloc& bloc, QString currency, Callbacks callbacks, QWidget* parent = nullptr);
    void render(const GrocceryState& s);
    QLineEdit* field() const { return query_; }
    QListView* list() const { return list_; }
    // Fills the area while a search runs.
    QWidget* loader() const { return loader_; }

protected:
    // Down from the query into the list, Return there picks the marked customer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GrocceryBloc& bloc_;
    Callbacks callbacks_;
    QLineEdit* query_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QAbstractButton* add_ = nullptr;
    QListView* list_ = nullptr;
    CustomersModel* model_ = nullptr;
    QWidget* loader_ = nullptr;
    QLabel* notice_ = nullptr;
    QAbstractButton* prompt_ = nullptr;
    std::optional<CustomerEntity> lastSubmitted_;
};

// ---- cheque discount ----

class GroceryTotalDiscountSection : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> close;
        std::function<void(DiscountType, double)> apply;
        std::function<void(const QString& key)> error;
    };
    GroceryTotalDiscountSection(QString currency, Callbacks callbacks, QWidget* parent = nullptr);
    // The active cheque's totals and discount, the presets and the current notice's sequence.
    void render(double totalBefore, DiscountType chequeType, double chequeValue, QList<double> presets, std::optional<int> notice);
    QLineEdit* field() const { return field_; }
    DiscountType type() const { return type_; }
    void setType(DiscountType type);
    void apply();
    void clear();

private:
    void normalise();
    void write(const QString& text);
    void rebuildChips();

    QString currency_;
    Callbacks callbacks_;
    QLineEdit* field_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    CustomSwitch* typeSwitch_ = nullptr;
    QWidget* chips_ = nullptr;
    QHBoxLayout* chipsLayout_ = nullptr;
    CustomButton* applyButton_ = nullptr;
    DiscountType type_ = DiscountType::percent;
    double total_ = 0;
    DiscountType chequeType_ = DiscountType::none;
    double chequeValue_ = 0;
    QList<double> presets_;
    std::optional<int> notice_;
    bool writing_ = false;
    bool warnedOverHundred_ = false;
    bool rendered_ = false;
};

// ---- action menu and notes ----

class GroceryActionMenuPage : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> close;
        std::function<void()> openNotes;
        std::function<void()> toggleWholesale;
        std::function<void()> park;
        std::function<void()> returns;
        std::function<void()> parked;
        std::function<void()> changeCashBox;
        std::function<void()> closeCashBox;
    };
    // The settings the last rows show: the scale switch and the receipt print mode; a row
    // without its source is left out.
    struct Settings {
        QPointer<app_settings::AppSettingsCubit> appSettings;
        std::shared_ptr<printing::PrinterSettingsStore> printerSettings;
    };
    GroceryActionMenuPage(Callbacks callbacks, Settings settings, QWidget* parent = nullptr);
    void render(const GrocceryState& s, const QString& subtitle);
    QAbstractButton* button(const QString& name) const;
    SettingToggleCard* scaleRow() const { return scaleRow_; }
    QWidget* cashBoxRow() const { return cashBoxRow_; }
    printing::ReceiptPrintModeSetting* printModeRow() const { return printMode_; }

private:
    void renderScale();

    Callbacks callbacks_;
    Settings settings_;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* wholesale_ = nullptr;
    ToggleSwitch* wholesaleSwitch_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QWidget* cashBoxRow_ = nullptr;
    SettingToggleCard* scaleRow_ = nullptr;
    printing::ReceiptPrintModeSetting* printMode_ = nullptr;
};

class GrocerySaleNotesPage : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> back;
        std::function<void(const QString&)> save;
        std::function<void()> clear;
    };
    explicit GrocerySaleNotesPage(Callbacks callbacks, QWidget* parent = nullptr);
    // Called when the page comes into view with the active cheque's note.
    void open(const QString& note, const QString& subtitle);
    void onScreenKey(const QString& key);
    QPlainTextEdit* field() const { return field_; }

private:
    void follow();

    Callbacks callbacks_;
    QLabel* subtitle_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QWidget* buttons_ = nullptr;
};

// ---- sheets and dialogs ----

// The delete-line and clear-cart confirmations: true on confirm (or Enter), false otherwise.
QCoro::Task<bool> deleteItemFromGroceryCartSheet(QWidget* parent);
QCoro::Task<bool> showClearGroceryCardSheet(QWidget* parent);
QCoro::Task<void> showScaleDisconnectedDialog(QWidget* parent);

}  // namespace tovix::grocery
