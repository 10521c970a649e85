#include "core/shared_ui/dialogs/await_dialog.h"

#include "core/async/completer.h"

namespace tovix {

QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog) {
    if (!dialog) co_return QDialog::Rejected;
    // Listen before opening: a dialog may finish, or be destroyed, while it opens, and a signal
    // awaited only afterwards would never come.
    auto result = std::make_shared<async::Completer<int>>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [result](int code) { result->complete(code); });
    QObject::connect(dialog.data(), &QObject::destroyed, [result] { result->complete(QDialog::Rejected); });
    dialog->open();
    const int code = co_await result->wait();
    co_return code;
}

}  // namespace tovix
