#pragma once

// The width of a side sheet: the width it wants, or the window's where that is narrower. The
// debt sheets and the catalogue's product details size themselves with it.

class QWidget;

namespace tovix::clients_debt {

struct ClientDebtSizeHelper {
    // Without a window the wanted width stands.
    static int getSheetWidth(const QWidget* context, int wanted);
};

}  // namespace tovix::clients_debt
