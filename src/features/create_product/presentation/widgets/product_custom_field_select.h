#pragma once

// The value picker of one custom field: a text field with the suggestions the company's
// products already use, where the cashier chooses one or types a new value. The rules of what
// is offered live in CustomFieldValueChoices, apart from the widgets.

#include "features/create_product/domain/entities/product_card_entities.h"

#include <QAbstractListModel>
#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace tovix::create_product {

// The picker's selection, remembered values and suggestions for a typed text.
class CustomFieldValueChoices {
public:
    static constexpr const char* kCreateKey = "__create_option__";

    explicit CustomFieldValueChoices(const QString& initialValue = {});

    void setSuggestions(QList<Option> suggestions) { suggestions_ = std::move(suggestions); }
    void setLoading(bool loading) { loading_ = loading; }
    bool isLoading() const { return loading_; }
    const std::optional<Option>& selected() const { return selected_; }

    // Remembered values not among the suggestions (ignoring case), then the suggestions.
    QList<Option> allOptions() const;
    // What the list offers for `typed`; an add row first when no offer equals it ignoring case.
    QList<Option> search(const QString& typed) const;
    // The accepted value, trimmed; none for an empty text.
    std::optional<QString> accept(const QString& value);
    void clear() { selected_.reset(); }

private:
    void remember(const QString& value);

    QList<Option> suggestions_;
    QList<Option> remembered_;
    std::optional<Option> selected_;
    bool loading_ = false;
};

// The offered values as a list model: the text, and the add row as its "add" message.
class CustomFieldValueModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(options_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    void setOptions(QList<Option> options);
    const QList<Option>& options() const { return options_; }

private:
    QList<Option> options_;
};

class ProductCustomFieldSelect : public QFrame {
    Q_OBJECT
public:
    using Changed = std::function<void(const QString& value)>;

    ProductCustomFieldSelect(ProductCustomFieldEntity field, const QString& value, Changed onChanged, std::function<void()> onFirstFocus,
                             QWidget* parent = nullptr);

    // The field's entry of the loaded suggestions and whether its load runs; open suggestions
    // are recomputed.
    void setSuggestions(const QList<Option>& suggestions, bool loading);

    QLineEdit* input() const { return input_; }
    QListView* suggestionsView() const { return list_; }
    QLabel* chip() const { return chip_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* tooltipIcon() const { return help_; }
    const CustomFieldValueModel& model() const { return model_; }
    bool suggestionsOpen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void acceptValue(const QString& value);
    void chooseRow(int row);
    void showSelection();

    ProductCustomFieldEntity field_;
    Changed onChanged_;
    std::function<void()> onFirstFocus_;
    bool askedOnce_ = false;
    CustomFieldValueChoices choices_;
    CustomFieldValueModel model_;
    QLabel* help_ = nullptr;
    QLineEdit* input_ = nullptr;
    QLabel* chip_ = nullptr;
    QToolButton* clear_ = nullptr;
    QLabel* arrow_ = nullptr;
    QFrame* popup_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QWidget* loading_ = nullptr;
};

}  // namespace tovix::create_product
