#pragma once

// Where the user wants a file saved: the platform's save dialog behind a contract, so that tests
// choose the path themselves.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace tovix {

class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The chosen path, or none when the user cancelled. `extensions` without the dot.
    virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedName,
                                                                   QStringList extensions) = 0;
};

// The toolkit's save-file dialog, modal, over `parent`'s window (the active window when none),
// starting in the user's Documents folder; any overwrite question is its own. Its texts are the
// toolkit's, in the program's language once its translations are loaded.
class QtSaveFileDialog : public SaveFileDialog {
public:
    QtSaveFileDialog();
    explicit QtSaveFileDialog(QWidget* parent);

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedName,
                                                           QStringList extensions) override;

    static QCoro::Task<std::optional<QString>> choose(QPointer<QWidget> parent, QString title, QString suggestedName,
                                                      QStringList extensions);
    // The dialog's one file type group: "XLSX (*.xlsx)".
    static QString nameFilter(const QStringList& extensions);

private:
    QPointer<QWidget> parent_;
};

}  // namespace tovix
