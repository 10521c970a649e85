#pragma once

// The user's Documents folder, under which the application log and the traffic files live.
// Tests point it at a temporary folder.

#include <QString>

namespace tovix {

// The folder path, or the empty text when the platform has none.
QString documentsFolder();

// Replaces the platform's folder for this process (an empty text restores it).
void setDocumentsFolderOverride(const QString& path);

}  // namespace tovix
