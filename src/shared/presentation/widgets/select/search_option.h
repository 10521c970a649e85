#pragma once

// Picking from a caller's list by typing: one option (SearchOption) or several with an offer
// to create a new one from the typed text (MultiSelectableSearch). The chosen option(s) live in
// the field; the caller hears of changes through the signals and pushes its own view back.

#include "shared/domain/entities/option.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;

namespace tovix {

class CustomTextField;
class FlowLayout;
class SearchFieldWithOverlay;

// The row that offers to create `value`: an add icon and "ADD_OPTION" in the accent blue.
class CreateOptionTile : public QWidget {
    Q_OBJECT
public:
    explicit CreateOptionTile(const QString& value, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* label_ = nullptr;
};

class SearchOption : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint;
        QString label;
        std::optional<Option> option;
        QList<Option> options;
        bool enabled = true;
        bool hasClear = false;  // a clear button while an option is chosen
        bool showOptions = true;
        bool clearOnSelect = false;
        bool redClearButton = true;
    };

    explicit SearchOption(Options options, QWidget* parent = nullptr);

    // New options from the caller; the choice is replaced only when the option's key differs.
    void setOptions(QList<Option> options, std::optional<Option> option);
    void setEnabled(bool enabled);

    QList<Option> searchOptions(const QString& text) const;
    const std::optional<Option>& chosen() const { return chosen_; }
    QString text() const;
    CustomTextField* field() const { return field_; }
    SearchFieldWithOverlay* overlay() const { return overlay_; }
    QWidget* clearButton() const { return clear_; }
    // The names of the rows on show.
    QStringList shownNames() const;

Q_SIGNALS:
    void selected(const Option& option);
    void cleared();

private:
    QList<Option> fetch(const QString& text);
    void choose(const Option& option);
    void updateEnd();

    Options options_;
    std::optional<Option> chosen_;
    QList<Option> shown_;
    CustomTextField* field_ = nullptr;
    SearchFieldWithOverlay* overlay_ = nullptr;
    QWidget* clear_ = nullptr;
};

class MultiSelectableSearch : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCreateKey = QStringLiteral("__create_option__");

    struct Options {
        QString hint;
        QString label;
        QList<Option> options;
        QList<Option> selected;
        bool canCreate = false;
        bool isLoading = false;
    };

    explicit MultiSelectableSearch(Options options, QWidget* parent = nullptr);

    // New options from the caller (see the length rule in the source).
    void setOptions(QList<Option> options, QList<Option> selected);
    // The choices the caller holds in force, put in place of what the field shows, whatever
    // their number (the length rule above leaves an edited list of the same length alone).
    void setChosen(QList<Option> chosen);
    void setLoading(bool loading);

    QList<Option> searchOptions(const QString& text) const;
    const QList<Option>& chosen() const { return chosen_; }
    CustomTextField* field() const { return field_; }
    SearchFieldWithOverlay* overlay() const { return overlay_; }
    QList<QWidget*> chips() const { return chips_; }
    QWidget* removeButton(int chipIndex) const;
    QWidget* clearAllButton() const { return clearAll_; }
    QWidget* loadingIndicator() const { return loading_; }
    QStringList shownNames() const;

Q_SIGNALS:
    void selected(const Option& option);
    void removed(int index);
    void cleared();
    void createRequested(const QString& text);

private:
    void submitTypedText();
    void createOption(const QString& text);
    void selectOption(const Option& option);
    void dropSuggestionsCache();
    void rebuild();

    Options options_;
    QList<Option> chosen_;
    QList<Option> shown_;
    CustomTextField* field_ = nullptr;
    SearchFieldWithOverlay* overlay_ = nullptr;
    QWidget* chipBox_ = nullptr;
    FlowLayout* chipFlow_ = nullptr;
    QList<QWidget*> chips_;
    QWidget* clearAll_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* arrow_ = nullptr;
};

}  // namespace tovix
