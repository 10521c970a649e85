#pragma once

// The search line at the top of list pages (search field and filter button), the row of tab
// chips of a page, and the title row of a side sheet with its close button.

#include "core/utils/input_formatter/formatted_line_edit.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace tovix {

class CustomTextField;
class FilterButton;
class WidgetButton;

class PageSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit PageSearchBar(const QString& hintText, FormatterList inputFormatters = {}, QWidget* parent = nullptr);

    CustomTextField* field() const { return field_; }
    QString text() const;
    void setText(const QString& text);
    void setFilterOpen(bool open);
    FilterButton* filterButton() const { return filter_; }

Q_SIGNALS:
    void changed(const QString& text);
    void filterTapped();

protected:
private:
    CustomTextField* field_ = nullptr;
    FilterButton* filter_ = nullptr;
};

class PageTabSelection : public QWidget {
    Q_OBJECT
public:
    explicit PageTabSelection(QStringList tabs, int selectedIndex = 0, std::optional<int> warningIndex = std::nullopt,
                              QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    // New words for the tabs there are (a count in a label changed).
    void setTabTexts(const QStringList& tabs);
    QString tabText(int index) const { return tabs_.value(index); }
    void setWarningIndex(std::optional<int> index);
    int count() const { return int(chips_.size()); }
    WidgetButton* chip(int index) const { return chips_.value(index); }
    bool chipHasWarning(int index) const;
    bool chipIsHighlighted(int index) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

Q_SIGNALS:
    void tabSelected(int index);

private:
    void restyle();
    QStringList tabs_;
    int selected_;
    std::optional<int> warning_;
    QList<WidgetButton*> chips_;
    QList<QLabel*> marks_;
    QList<QLabel*> labels_;
};

// A sheet's title at the left and a round close cross at the right. The cross asks to close the
// page without a result; the page closes itself as its own Escape does.
class CustomTitleClose : public QWidget {
    Q_OBJECT
public:
    explicit CustomTitleClose(const QString& title, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QAbstractButton* closeButton() const { return close_; }

Q_SIGNALS:
    void closeRequested();

private:
    QLabel* title_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

}  // namespace tovix
