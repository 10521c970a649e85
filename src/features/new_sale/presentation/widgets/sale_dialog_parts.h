#pragma once

// Small building blocks the sale dialogs share: texts, the header row
// with its round close button, and awaiting a dialog or a sheet for its answer.

#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QHBoxLayout;
class QFrame;

namespace tovix {
class CircularButton;
class CustomButton;
}  // namespace tovix

namespace tovix::new_sale::parts {

inline const QColor kAccent{0x1F, 0x78, 0xFF};
inline const QColor kError{0xEB, 0x57, 0x57};
inline const QColor kLightGrey{0xF5, 0xF5, 0xF5};
inline const QColor kGreyText{0x6F, 0x6F, 0x6F};
inline const QColor kDark{0x33, 0x33, 0x33};

QLabel* text(const QString& t, int px, bool bold, const QColor& color, QWidget* parent, Qt::Alignment align = Qt::AlignCenter);
QLabel* icon(const AppIcon& icon, int size, QWidget* parent);
QFrame* divider(QWidget* parent);
QFrame* dashedBox(QWidget* parent);
// A round close button on the left, then the title; the button is returned through `close`.
QHBoxLayout* header(const QString& title, QWidget* parent, CircularButton** close);
CustomButton* button(const QString& label, const QColor& background, const QColor& textColor, int width, QWidget* parent);

// Shows `dialog` as an overlay in `context`'s window (a centred dialog, or the sheet `sheet`
// describes), waits for it to close and hands it to `read` while it still exists; the dialog is
// deleted afterwards. `read` gets null when the dialog was destroyed meanwhile.
template <class D, class R>
QCoro::Task<R> awaitAnswer(QWidget* context, D* dialog, R (*read)(D*, int), std::optional<SheetOptions> sheet = std::nullopt) {
    QPointer<D> guard(dialog);
    QPointer<ModalRoute> route = sheet ? openSheet(
                                             context, [dialog]() -> QWidget* { return dialog; }, *sheet)
                                       : openDialog(context, dialog);
    auto waiting = routeResult(route);
    co_await std::move(waiting);
    const int code = guard ? guard->QDialog::result() : int(QDialog::Rejected);
    R out = read(guard.data(), code);
    if (guard) guard->deleteLater();
    co_return out;
}

}  // namespace tovix::new_sale::parts
