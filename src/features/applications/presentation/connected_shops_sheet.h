#pragma once

// The shops connected to the payment service, with their provider ids masked. Read-only; its
// Edit button leads to the setup sheet through the details page.

#include "features/payment/domain/payment_repositories.h"
#include "shared/domain/entities/shop_entity.h"

#include <QAbstractTableModel>
#include <QWidget>

class QTableView;

namespace tovix::applications {

struct ConnectedShop {
    QString shopName;
    QString paymeId;
    QString paymeSecret;
    QString clickUzumId;
    bool operator==(const ConnectedShop&) const = default;
};

// The shops in their list order that have a Click/Uzum id or both Payme values.
QList<ConnectedShop> resolveConnectedShops(const QList<payment::TovixPayShopConfigEntity>& configs, const QList<ShopEntity>& shops);

// An id trimmed, with all but its first and last four characters and its hyphens starred; an
// id of 8 characters or fewer unchanged.
QString maskIntegrationId(const QString& id);

class ConnectedShopsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ConnectedShopsModel(QList<ConnectedShop> shops, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ConnectedShop> shops_;
};

class ConnectedShopsSheet : public QWidget {
    Q_OBJECT
public:
    explicit ConnectedShopsSheet(QList<ConnectedShop> shops, QWidget* parent = nullptr);
    QTableView* table() const { return table_; }
    // The texts of a row as shown.
    QStringList rowTexts(int row) const;

Q_SIGNALS:
    void configureRequested();
    void closeRequested();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTableView* table_ = nullptr;
    ConnectedShopsModel* model_ = nullptr;
};

}  // namespace tovix::applications
