#pragma once

#include "shared/presentation/receipt/receipt_sections.h"

namespace tovix {

// The receipt faces from "fonts/roboto" under the assets folder, at `pointSize`. Throws when a
// face cannot be read.
ReceiptFaces loadReceiptFaces(const QString& assetsFolder, double pointSize = 8);
QFont withSize(QFont face, double pointSize);

// An asset's bytes; throws when it cannot be read.
QByteArray readAsset(const QString& assetsFolder, const QString& relativePath);

}  // namespace tovix
