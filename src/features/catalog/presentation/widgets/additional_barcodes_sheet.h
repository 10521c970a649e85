#pragma once

// Every barcode of one product, the main one first, with a search over them.

#include <QStringList>
#include <QWidget>

class QListView;
class QStringListModel;

namespace tovix {
class CircularButton;
class CustomTextField;
}  // namespace tovix

namespace tovix::catalog {

class AdditionalBarcodesSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;

    AdditionalBarcodesSheet(QStringList additional, QString mainBarcode, QString name, QString sku, QWidget* parent = nullptr);

    // Opens the sheet at the right edge of the window of `context` without waiting; it goes when
    // closed.
    static AdditionalBarcodesSheet* showOver(QWidget* context, QStringList additional, QString mainBarcode, QString name, QString sku);

    // The main barcode first when it is not empty, then the additional ones.
    const QStringList& allBarcodes() const { return all_; }
    // Those listed now: all for an empty query, else those holding it in any letter case.
    QStringList filteredBarcodes() const;
    QString subtitle() const;
    CustomTextField* searchField() const { return search_; }
    QListView* list() const { return list_; }
    CircularButton* closeButton() const { return close_; }

private:
    void setQuery(const QString& query);

    QStringList all_;
    QString query_;
    QString subtitle_;
    CustomTextField* search_ = nullptr;
    QListView* list_ = nullptr;
    QStringListModel* model_ = nullptr;
    CircularButton* close_ = nullptr;
};

}  // namespace tovix::catalog
