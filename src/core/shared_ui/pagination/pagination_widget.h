#pragma once

// The bar under paged tables: the page navigator (arrows, pages, ellipses) and the page-size
// selector. Both are stateless; the host owns the page, the size and the page count.

#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QMenu;

namespace tovix {

class PaginationWidget : public QWidget {
    Q_OBJECT
public:
    explicit PaginationWidget(QWidget* parent = nullptr);
    void setPages(int currentPage, int totalPages);
    int currentPage() const { return current_; }
    int totalPages() const { return total_; }
    // Texts of the shown items in order ("..." for an ellipsis), for tests.
    QStringList itemTexts() const;

Q_SIGNALS:
    void pageChanged(int page);

private:
    void rebuild();
    QHBoxLayout* items_ = nullptr;
    int current_ = 1;
    int total_ = 0;
};

class PaginationSortWidget : public QPushButton {
    Q_OBJECT
public:
    explicit PaginationSortWidget(QWidget* parent = nullptr);
    void setLimit(int limit);
    int limit() const { return limit_; }
    QMenu* choices() const { return menu_; }

Q_SIGNALS:
    void limitChanged(int limit);

private:
    void refresh();
    QMenu* menu_ = nullptr;
    int limit_ = 10;
};

}  // namespace tovix
