#pragma once

// The search bar at the top of the sale page's left panel and the product search with its
// dialogs.
//
// ProductSearchField is where both the scanner and the cashier type; timing tells them apart:
// text ended by Enter before a 50 ms pause is a code for the barcode lookup, a 50 ms pause
// with text opens ProductSearchDialog, a type-ahead list laid over the field. Enter always
// means a code lookup, in the field or in the dialog. SelectProductDialog lets the cashier
// pick one of several products that share a scanned barcode.

#include "core/database_sqlite/models/product_type_ids.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_state.h"
#include "features/new_sale/presentation/blocs/search_bloc/product_search_bloc.h"
#include "features/new_sale/presentation/widgets/sale_panel_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QAbstractButton;

namespace tovix::new_sale {

inline const QString kUncountedProductType = QString::fromLatin1(kProductTypeService);

// Rich text of `text` with every occurrence of `query` (letter case ignored) white on blue.
QString highlightSearch(const QString& text, const QString& query, const QString& color = {});

// One product row of the search list and of the select dialog.
class SearchItemProduct : public QWidget {
    Q_OBJECT
public:
    SearchItemProduct(sale::SaleProductEntity product, QString searchText, bool wholesaleSwitch, QString currency,
                      std::optional<QColor> background = std::nullopt, std::optional<QColor> border = std::nullopt,
                      QWidget* parent = nullptr);
    const sale::SaleProductEntity& product() const { return product_; }
    QString nameHtml() const;
    QString priceText() const;
    QString priceColor() const { return priceColor_; }
    bool hasStockLine() const;
    // The row the arrow keys reached in the search list.
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }

    // The price shown: wholesale when switched on and set, else retail.
    static double shownPrice(const sale::SaleProductEntity& p, bool wholesaleSwitch);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    sale::SaleProductEntity product_;
    std::optional<QColor> background_;
    std::optional<QColor> border_;
    QLabel* text_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* stock_ = nullptr;
    QString priceColor_;
    bool marked_ = false;
};

// How the search dialog closed. Dismissed (`none`), `text` is what the page's field then shows:
// empty after Escape, the dialog's whole text after a click outside.
struct ProductSearchAnswer {
    enum class Kind { none,
                      product,
                      submit,
                      text };
    Kind kind = Kind::none;
    sale::SaleProductEntity product;
    QString text;
};

// Laid over the whole window, transparent but for its field, which covers the page's search
// field, and the list of hits below it.
class ProductSearchDialog : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString initialText;
        QString shopId;
        bool wholesaleSwitch = false;
        QString cashboxId;
        sale::PermissionMap permissions;
        QString currency = QStringLiteral("UZS");
        // The page's field: keys the scanner listener held back there before the dialog opened
        // still reach it afterwards; they are taken over here.
        QPointer<QLineEdit> typedInto;
    };
    ProductSearchDialog(Params params, std::shared_ptr<sale::SaleSearchRepository> search, QWidget* parent = nullptr);
    ~ProductSearchDialog() override;

    const ProductSearchAnswer& answer() const { return answer_; }
    QLineEdit* field() const { return field_; }
    QScrollArea* list() const { return list_; }
    QList<SearchItemProduct*> rows() const { return rows_; }
    sale::ProductSearchBloc* bloc() const { return bloc_; }
    // The hit the arrow keys marked, -1 for none.
    int marked() const { return marked_; }
    // Whether the rows answer the field's whole text: no typing pause running, no read on its way.
    bool answersTyped() const;
    // As large as the window it opens over.
    QSize sizeHint() const override;

    static QCoro::Task<ProductSearchAnswer> open(QWidget* parent, Params params, std::shared_ptr<sale::SaleSearchRepository> search);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeOverTyping();
    void finish(ProductSearchAnswer a);
    void showProducts(const QList<sale::SaleProductEntity>& products);
    void sayWhetherFound();
    void onTyped();
    QCoro::Task<void> query(QString text);
    void maybeNextPage();
    void mark(int index);
    void place();

    Params params_;
    sale::ProductSearchBloc* bloc_ = nullptr;
    QWidget* box_ = nullptr;
    QLineEdit* field_ = nullptr;
    QWidget* card_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* nothingFound_ = nullptr;
    QList<SearchItemProduct*> rows_;
    QList<sale::SaleProductEntity> shownProducts_;
    QString shownText_;
    std::optional<QString> answeredText_;  // the text of the last query answered
    QTimer typing_;
    QTimer fillCheck_;
    qsizetype handedOver_ = 0;  // of the page field's text, what this dialog has taken
    ProductSearchAnswer answer_;
    bool chosen_ = false;
    bool submitted_ = false;
    bool firstQuery_ = true;
    bool finished_ = false;
    int marked_ = -1;
    Subscription stateSub_;
};

// Shown through the modal dialog helper over the dimmed window: a click beside it or Escape
// closes it with nothing.
class SelectProductDialog : public QWidget {
    Q_OBJECT
public:
    SelectProductDialog(QList<sale::SaleProductEntity> products, bool wholesaleSwitch, QString currency, QWidget* parent = nullptr);
    QList<SearchItemProduct*> rows() const { return rows_; }
    QAbstractButton* closeButton() const { return close_; }

    static QCoro::Task<std::optional<sale::SaleProductEntity>> open(QWidget* parent, QList<sale::SaleProductEntity> products,
                                                                    bool wholesaleSwitch, QString currency);

private:
    QList<SearchItemProduct*> rows_;
    QAbstractButton* close_ = nullptr;
};

// The page's product search field.
class ProductSearchField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 50;
    static constexpr int kBlockNoticeMs = 4000;

    struct Params {
        QString cashboxId;
        QString shopId;
        bool wholesaleSwitch = false;
        sale::PermissionMap permissions;
        bool enabled = true;
        std::optional<QString> blockMessage;
        bool operator==(const Params&) const = default;
    };
    using DialogOpener = std::function<QCoro::Task<ProductSearchAnswer>(QWidget* field, ProductSearchDialog::Params params)>;

    ProductSearchField(Params params, SalePanelServices services, QWidget* parent = nullptr);
    ~ProductSearchField() override;

    void setParams(Params params);
    // A new sale starts with an empty search (the list, while open, keeps its own text).
    void clearText();
    QLineEdit* input() const { return input_; }
    bool isDialogOpen() const { return dialogOpen_; }
    // Replaces the search dialog (tests).
    void setDialogOpener(DialogOpener opener) { opener_ = std::move(opener); }
    void openDialog();

Q_SIGNALS:
    void productChosen(const tovix::sale::SaleProductEntity& product);
    void codeSubmitted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submit();
    QCoro::Task<void> runDialog();
    void onKey(int key);
    void applyEnabled();

    Params params_;
    SalePanelServices services_;
    QLineEdit* input_ = nullptr;
    QWidget* pressHint_ = nullptr;  // "press /" at the field's right end
    QLabel* pressText_ = nullptr;   // its words, beside the key's cap
    QTimer pause_;
    QTimer blockNotice_;
    bool dialogOpen_ = false;
    DialogOpener opener_;
    QMetaObject::Connection keys_;
};

// The row over the carts: the search field and the return, parked-orders and cash-box buttons.
class SaleSearchBar : public QWidget {
    Q_OBJECT
public:
    SaleSearchBar(SalePanelServices services, QWidget* parent = nullptr);
    void setState(const sale::SaleState& state);
    ProductSearchField* searchField() const { return search_; }
    QAbstractButton* returnButton() const { return return_; }
    QAbstractButton* parkedButton() const { return parked_; }
    QAbstractButton* cashboxButton() const { return cashbox_; }

Q_SIGNALS:
    void returnPressed();
    void parkedPressed();
    void cashboxPressed();
    void productChosen(const tovix::sale::SaleProductEntity& product);
    void codeSubmitted(const QString& text);

private:
    ProductSearchField* search_ = nullptr;
    QAbstractButton* return_ = nullptr;
    QAbstractButton* parked_ = nullptr;
    QAbstractButton* cashbox_ = nullptr;
    bool hasReturnItems_ = false;
    std::optional<std::optional<QString>> shownOrder_;
};

}  // namespace tovix::new_sale
