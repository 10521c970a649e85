#include "core/shared_ui/dialogs/await_dialog.h"

#include <QCoroSignal>

namespace tovix {

QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog) {
    if (!dialog) co_return QDialog::Rejected;
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const auto result = co_await std::move(finished);
    co_return result;
}

}  // namespace tovix
