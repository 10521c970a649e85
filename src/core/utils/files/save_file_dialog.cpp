/*
 * Asks the user for a save path without blocking the caller: choose builds a Qt dialog, suspends
 * until it finishes, then returns the path or none. chooseSaveLocation only forwards to it with
 * the stored parent.
 */
#include "core/utils/files/save_file_dialog.h"

#include "core/services/logging/documents_folder.h"
#include "core/shared_ui/dialogs/await_dialog.h"
#include "core/utils/files/file_dialog_words.h"

#include <QFileDialog>

namespace tovix {

QtSaveFileDialog::QtSaveFileDialog() = default;
QtSaveFileDialog::QtSaveFileDialog(QWidget* parent) : parent_(parent) {}

QString QtSaveFileDialog::nameFilter(const QStringList& extensions) {
    QStringList patterns;
    // "xlsx" and "csv" give "XLSX CSV (*.xlsx *.csv)".
    for (const auto& ext : extensions) patterns << QStringLiteral("*.") + ext;
    return extensions.join(QLatin1Char(' ')).toUpper() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> QtSaveFileDialog::chooseSaveLocation(QString title, QString suggestedName,
                                                                         QStringList extensions) {
    auto choosing = choose(parent_, std::move(title), std::move(suggestedName), std::move(extensions));
    co_return co_await std::move(choosing);
}

QCoro::Task<std::optional<QString>> QtSaveFileDialog::choose(QPointer<QWidget> parent, QString title, QString suggestedName,
                                                             QStringList extensions) {
    auto* dialog = new QFileDialog(fileDialogOwner(parent), title, documentsFolder(), nameFilter(extensions));
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    speakProgramLanguage(dialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without an extension: "report" is returned as "report.xlsx" when
    // "xlsx" comes first.
    if (!extensions.isEmpty()) dialog->setDefaultSuffix(extensions.constFirst());
    dialog->selectFile(suggestedName);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Not deleted on close: a dialog gone before its result was read would leave the awaiting
    // export without an answer.
    QPointer<QDialog> guard(dialog);
    auto waiting = awaitDialog(guard);
    const int result = co_await std::move(waiting);
    std::optional<QString> chosen;
    // The dialog can be destroyed during the wait, for instance along with its owner window. The
    // raw pointer is then dangling, so it is used only under this test, and the answer is none.
    if (guard) {
        const QStringList files = dialog->selectedFiles();
        // The result is checked as well, because a cancelled dialog can still have the suggested
        // name selected.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.constFirst().isEmpty()) chosen = files.constFirst();
        guard->hide();
        // Leaves the deletion to the event loop, since this code may be running inside a signal
        // the dialog is still sending.
        guard->deleteLater();
    }
    co_return chosen;
}

}  // namespace tovix
