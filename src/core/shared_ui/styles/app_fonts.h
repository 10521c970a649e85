#pragma once

// The faces the program ships beside itself (assets/fonts) and draws with, the colour emoji face
// among them: where a text face has no glyph (a gift typed into a note), the toolkit's fallback
// finds it there, on a till whose system has no emoji face, rather than drawing an empty box.

#include <QString>
#include <QStringList>

namespace tovix {

// The emoji face's family.
inline constexpr const char* kEmojiFontFamily = "Noto Color Emoji";

// Registers the shipped faces of `fontsFolder` (beside the program when empty); the families
// loaded.
QStringList loadAppFonts(const QString& fontsFolder = {});

}  // namespace tovix
