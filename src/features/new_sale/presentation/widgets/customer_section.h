#pragma once

// The customer picker of the sale screen and of the order's change-customer sheet: the title with
// the J key and "CREATE", then the chosen customer's line or the customer search with its offer
// to register the typed name. What a pick or a removal does is the host's.

#include "shared/domain/entities/customer_entity.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace tovix {
class CustomerSearch;
class CustomerSearchRepository;
}  // namespace tovix

namespace tovix::new_sale {

// A chosen customer: the name, optionally the balance, and a delete icon when removable.
class CustomerTile : public QWidget {
    Q_OBJECT
public:
    CustomerTile(const CustomerEntity& customer, bool showBalance, bool removable, const QString& currency, QWidget* parent = nullptr);
    QLabel* nameLabel() const { return name_; }
    QAbstractButton* removeButton() const { return remove_; }

Q_SIGNALS:
    void removeRequested();

private:
    QLabel* name_ = nullptr;
    QAbstractButton* remove_ = nullptr;
};

class CustomerSection : public QWidget {
    Q_OBJECT
public:
    // Opens the customer registration over `parent` for a shop, prefilled with the typed first
    // name (empty for none); the registered customer, or none.
    using Registration = std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget* parent, QString shopId, QString firstName)>;

    struct Options {
        // The customer search; none means the session scope's, unless `offerSearch` is off.
        std::shared_ptr<CustomerSearchRepository> customers;
        bool offerSearch = true;
        Registration registration;
        // "CREATE" and the search's offer to register the typed name.
        bool offerRegistration = true;
        bool hideCreateWhileChosen = false;
        QString currency;
        QString createName = QStringLiteral("customer_create");
        QString searchName;
    };

    explicit CustomerSection(Options options, QWidget* parent = nullptr);

    void setShopId(const QString& shopId) { shopId_ = shopId; }
    // A customer without an id, or with an empty one, is none. Without removal the line has no
    // remove icon and the search takes no typing.
    void setCustomer(const CustomerEntity& customer, bool removalAllowed);
    // The J key: the caret goes into the search where it is shown.
    bool focusSearch();
    // Empties the search field and closes its list (a new sale begins without a typed name).
    void clearSearch();

    CustomerTile* tile() const { return tile_; }
    CustomerSearch* search() const { return search_; }
    QAbstractButton* createButton() const { return create_; }

Q_SIGNALS:
    // A customer was picked from the list, or registered (after `registered`).
    void selected(const tovix::CustomerEntity& customer);
    void registered(const tovix::CustomerEntity& customer);
    void removeRequested();
    // A new search is shown (each time the customer goes).
    void searchShown(tovix::CustomerSearch* search);

private:
    QCoro::Task<void> registerCustomer(QString firstName);

    Options options_;
    QString shopId_;
    bool registering_ = false;
    std::optional<std::pair<CustomerEntity, bool>> shown_;
    QVBoxLayout* box_ = nullptr;
    QAbstractButton* create_ = nullptr;
    CustomerTile* tile_ = nullptr;
    CustomerSearch* search_ = nullptr;
};

}  // namespace tovix::new_sale
