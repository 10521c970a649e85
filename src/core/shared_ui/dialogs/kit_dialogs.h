#pragma once

// Dialog bodies several features show: the delete confirmation, the "needs the server"
// notice, the refusal to delete an order with a partly paid debt, and the paged list of an
// order line's marking codes. Close, cancel and back give the caller no value (Rejected).

#include "core/utils/ui_helpers/modal_helpers.h"

#include <QCoroTask>
#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;

namespace tovix {

class CustomButton;
class PaginationWidget;
class PaginationSortWidget;

// Opens a kit dialog over the top layer of `context`'s window through the dialog helper and
// completes with whether it was accepted (a tap beside it, Escape, close or cancel: false). The
// overlay owns the dialog and deletes it as it closes.
QCoro::Task<bool> showKitDialog(QWidget* context, QDialog* dialog, DialogOptions options = {});

class CommonAlertDialog : public QDialog {
    Q_OBJECT
public:
    // `onConfirm` runs the confirmed action and closes the dialog itself.
    CommonAlertDialog(const QString& iconName, const QString& title, const QString& description,
                      std::function<void(QDialog&)> onConfirm, QString cancelLabel = {}, QString confirmLabel = {},
                      QWidget* parent = nullptr);
    void setConfirmLoading(bool loading);
    CustomButton* cancelButton() const { return cancel_; }
    CustomButton* confirmButton() const { return confirm_; }

private:
    CustomButton* cancel_ = nullptr;
    CustomButton* confirm_ = nullptr;
};

// One notice with a warning triangle and one close button.
class NoticeDialog : public QDialog {
    Q_OBJECT
public:
    NoticeDialog(const QString& titleKey, const QString& descriptionKey, const QString& buttonKey, QWidget* parent = nullptr);
    // Debt actions while offline.
    static NoticeDialog* actionRequiresInternetConnection(QWidget* parent = nullptr);
    static NoticeDialog* cannotDeleteOrderWithPartiallyPaidDebt(QWidget* parent = nullptr);
};

// The codes of one page: from (page - 1) * size, at most size of them.
QStringList codesOfPage(const QStringList& codes, int page, int pageSize);

class MarkingCodesDialog : public QDialog {
    Q_OBJECT
public:
    MarkingCodesDialog(const QString& productName, QStringList codes, QWidget* parent = nullptr);
    int page() const { return page_; }
    int pageSize() const { return pageSize_; }
    int pageCount() const;
    QStringList shownCodes() const;
    void choosePage(int page);
    void choosePageSize(int size);
    PaginationWidget* pagination() const { return pagination_; }

private:
    void refresh();
    QStringList codes_;
    int page_ = 1;
    int pageSize_ = 10;
    QListWidget* list_ = nullptr;
    PaginationWidget* pagination_ = nullptr;
    PaginationSortWidget* sizes_ = nullptr;
};

}  // namespace tovix
