#pragma once

// The one field through which screens pick a customer from the local store: type part of a
// name, phone or card code, the matches appear ten at a time, more load at the end of the
// list, and a choice hands the customer over. The sale screen may offer to create a customer
// from the typed text (an entry without an id).

#include "core/shared_ui/styles/app_icons.h"
#include "shared/domain/entities/customer_entity.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace tovix {

class CustomerBloc;
class CustomerSearchRepository;
class CustomTextField;
class SearchFieldWithOverlay;

class CustomerSearch : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<CustomerEntity> customer;
        bool showAddCustomer = false;
        std::optional<AppIcon> prefixIcon;
        QString hint;
        QString label;
        bool editable = true;
        bool enabled = true;
        bool closeOnFocusLoss = true;
    };

    // Without a repository the session scope's one is used.
    explicit CustomerSearch(Options options, std::shared_ptr<CustomerSearchRepository> repository = nullptr,
                            QWidget* parent = nullptr);
    ~CustomerSearch() override;

    // A customer from the caller; one equal to the previous keeps the typed text.
    void setCustomer(std::optional<CustomerEntity> customer);
    // The caller's focus request (the sale screen's customer hotkey).
    void requestFocus();
    // Empties the text and closes the list, as the clear button does.
    void clear();

    const std::optional<CustomerEntity>& selectedCustomer() const { return selected_; }
    QString text() const;
    CustomTextField* field() const { return field_; }
    SearchFieldWithOverlay* overlay() const { return overlay_; }
    CustomerBloc* bloc() const { return bloc_; }
    QWidget* clearButton() const { return clear_; }
    // The rows on show, as their texts.
    QStringList shownRows() const;

Q_SIGNALS:
    void selected(const tovix::CustomerEntity& customer);
    void focusChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const CustomerEntity& customer);
    void submit();
    void showState();
    void maybeNextPage();
    void updateClear();
    QWidget* row(const CustomerEntity& c) const;

    Options options_;
    std::optional<CustomerEntity> selected_;
    QList<CustomerEntity> shown_;
    CustomTextField* field_ = nullptr;
    SearchFieldWithOverlay* overlay_ = nullptr;
    bool focused_ = false;
    CustomerBloc* bloc_ = nullptr;
    QWidget* clear_ = nullptr;
};

}  // namespace tovix
