#pragma once

// The search overlays of the shared widgets list positions into the widget's own rows.

#include <QVariantList>

namespace tovix {

// 0, 1, ..., n - 1 as the overlay's entries.
inline QVariantList entryIndices(qsizetype n) {
    QVariantList out;
    for (int i = 0; i < n; ++i) out.append(i);
    return out;
}

}  // namespace tovix
