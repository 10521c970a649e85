#pragma once

// The program's own save dialog (the toolkit's file dialog), found on screen and answered as a
// user would: a typed path and "Save", or "Cancel".

#include "coro_test.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace tovix::test {

// The save dialog once it shows, or null (and a test failure) when none opens in time.
inline QFileDialog* shownSaveDialog(std::chrono::milliseconds limit = 5s) {
    QFileDialog* found = nullptr;
    waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("saveFileDialog")) found = dialog;
            }
            return found != nullptr;
        },
        limit);
    return found;
}

// Types `path` (absolute, or relative to the dialog's folder) into the name field and saves.
inline void answerSaveDialog(QFileDialog* dialog, const QString& path) {
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog keeps its override protected
}

inline void cancelSaveDialog(QFileDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
}

}  // namespace tovix::test
