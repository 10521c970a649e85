#pragma once

// Dialogs are awaited from coroutines: the dialog is opened (window-modal, no nested event
// loop) and the awaiting code resumes with its result code when it closes.

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

namespace tovix {

// Opens `dialog` and resumes with QDialog's result (Rejected when it was destroyed first).
QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog);

}  // namespace tovix
