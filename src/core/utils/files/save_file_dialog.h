#pragma once

// Where the user wants a file saved: the platform's save dialog behind a contract, so that tests
// choose the path themselves.

#include <QCoroTask>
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

// The toolkit's save-file dialog, modal to the active window; any overwrite question is its own.
class QtSaveFileDialog : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedName,
                                                           QStringList extensions) override;
};

}  // namespace tovix
