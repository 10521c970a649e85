#pragma once

// The toolkit's file dialogs in the program's words: the toolkit's own translations leave the
// file list's type column in English ("Folder") and write its dates in the machine's locale
// ("28 Dec…"); the list shows them as the program's texts and dates ("dd.MM.yyyy HH:mm" on the
// shop's clock).

#include <QIdentityProxyModel>

class QFileDialog;
class QWidget;

namespace tovix {

class FileDialogWords : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The type column's text of a folder or of a file with that suffix.
    static QString typeText(bool folder, const QString& suffix);
};

// Puts the words on a dialog (its own widgets, not the system's dialog).
void speakProgramLanguage(QFileDialog* dialog);

// The window a file dialog stands over: the parent's, else the active one, never a window already
// closed. A dialog just closed can still be the active window, and its deletion would take the
// file dialog with it, answered as cancelled.
QWidget* fileDialogOwner(QWidget* parent);

}  // namespace tovix
