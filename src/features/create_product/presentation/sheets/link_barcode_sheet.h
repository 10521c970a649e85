#pragma once

// Links a scanned barcode to a product of the catalogue: search, pick, link. It closes with the
// linked product, or with nothing when the user leaves.

#include "features/create_product/presentation/blocs/link_barcode/link_barcode_bloc.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace tovix {
class CircularButton;
class CustomButton;
class CustomTextField;
}  // namespace tovix

namespace tovix::create_product {

// The found products; the selection is by product id.
class LinkResultsModel : public QAbstractListModel {
public:
    enum Roles { ProductIdRole = Qt::UserRole + 1,
                 SelectedRole,
                 SpansRole,
                 DetailSpansRole,
                 PriceRole,
                 QuantityRole,
                 NegativeRole,
                 ImageRole };
    explicit LinkResultsModel(QString currency, QObject* parent = nullptr);
    void setResults(QList<sale::SaleProductEntity> results, const QString& query);
    void setSelectedId(const QString& id);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(results_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    const QList<sale::SaleProductEntity>& results() const { return results_; }

private:
    QList<sale::SaleProductEntity> results_;
    QString query_;
    QString selectedId_;
    QString currency_;
    QHash<QString, QImage> images_;
};

class LinkBarcodeSheet : public QWidget {
    Q_OBJECT
public:
    LinkBarcodeSheet(QString barcode, LinkBarcodeBloc* bloc, QString retailCurrency, QWidget* parent = nullptr);

    // A side sheet from the right, 768 wide, over the whole height.
    static QCoro::Task<std::optional<sale::SaleProductEntity>> open(QWidget* context, QString barcode, LinkBarcodeBloc* bloc, QString retailCurrency);

    QLineEdit* searchField() const;
    QListView* resultsView() const { return list_; }
    CustomButton* linkButton() const { return link_; }
    CircularButton* backButton() const { return back_; }
    const std::optional<sale::SaleProductEntity>& selected() const { return selected_; }
    // What the results area shows: "loading", "prompt", "empty" or "list".
    QString shownArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render(const LinkBarcodeState& s);
    void select(int row);
    void submit();

    QString barcode_;
    QPointer<LinkBarcodeBloc> bloc_;
    Subscription subscription_;
    std::optional<LinkBarcodeState> previous_;
    std::optional<sale::SaleProductEntity> selected_;
    CustomTextField* search_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QListView* list_ = nullptr;
    LinkResultsModel* model_ = nullptr;
    CustomButton* link_ = nullptr;
    CircularButton* back_ = nullptr;
    bool closed_ = false;
    bool shownOnce_ = false;
};

}  // namespace tovix::create_product
