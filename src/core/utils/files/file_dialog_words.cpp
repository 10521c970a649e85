/*
 * Replaces the displayed text of two columns in a Qt file dialog's list and leaves everything else
 * to the source model. speakProgramLanguage installs this proxy on a dialog, and fileDialogOwner
 * picks the window the dialog is opened over.
 */
#include "core/utils/files/file_dialog_words.h"

#include "core/localization/translator.h"
#include "core/utils/functions/shop_clock.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>

namespace tovix {

namespace {
// QFileSystemModel's columns.
constexpr int kTypeColumn = 2;
constexpr int kModifiedColumn = 3;
}  // namespace

QString FileDialogWords::typeText(bool folder, const QString& suffix) {
    // Tested before the suffix, so a folder named "backup.old" is still a folder.
    if (folder) return tovix::tr(QStringLiteral("FILE_DIALOG_FOLDER"));
    if (suffix.isEmpty()) return tovix::tr(QStringLiteral("FILE_DIALOG_FILE"));
    return Translator::instance().tr(QStringLiteral("FILE_DIALOG_FILE_OF_TYPE"), {}, {{QStringLiteral("type"), suffix.toUpper()}});
}

QVariant FileDialogWords::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || (index.column() != kTypeColumn && index.column() != kModifiedColumn)) {
        return QIdentityProxyModel::data(index, role);
    }
    // The index belongs to the proxy, and fileInfo needs one of the file model's own.
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == kTypeColumn) return typeText(info.isDir(), info.suffix());
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? ShopClock::wallClock(modified).toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

QWidget* fileDialogOwner(QWidget* parent) {
    QWidget* over = parent ? parent->window() : QApplication::activeWindow();
    return over && over->isVisible() ? over : nullptr;
}

void speakProgramLanguage(QFileDialog* dialog) {
    // Must come before the proxy: a native dialog has no Qt list to put it on. The dialog, as
    // parent, deletes the proxy.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new FileDialogWords(dialog));
}

}  // namespace tovix
