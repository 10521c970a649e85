#pragma once

// The program's own save dialog (the toolkit's file dialog), found on screen and answered as a
// user would: a typed path and "Save", or "Cancel".

#include "coro_test.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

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

// The dialog's "Save" or "Cancel" button.
inline QPushButton* saveDialogButton(QFileDialog* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    return box ? box->button(which) : nullptr;
}

// Types `path` (absolute, or relative to the dialog's folder) into the name field and presses
// "Save".
inline void answerSaveDialog(QFileDialog* dialog, const QString& path) {
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QPushButton* save = saveDialogButton(dialog, QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->click();
}

inline void cancelSaveDialog(QFileDialog* dialog) {
    QPushButton* cancel = saveDialogButton(dialog, QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
}

}  // namespace tovix::test
