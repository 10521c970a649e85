/*
 * Caps a sheet's wanted width at that of the window around the given widget: 600 wanted in a 480
 * window gives 480.
 */
#include "features/clients_debt_module/presentation/client_debt_size_helper.h"

#include <QWidget>

#include <algorithm>

namespace tovix::clients_debt {

int ClientDebtSizeHelper::getSheetWidth(const QWidget* context, int wanted) {
    const QWidget* window = context ? context->window() : nullptr;
    return window ? std::min(wanted, window->width()) : wanted;
}

}  // namespace tovix::clients_debt
