#pragma once

// The product description between its stored HTML and the editor's document. Only the formats
// the editor's toolbar offers exist: paragraphs, headings 1 to 3, bold, italic, underline, the
// four alignments and bullet and ordered lists. Reading HTML keeps the text of anything else and
// drops scripts, styles, images and every other resource, so a description never loads a thing.

#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>

#include <optional>

namespace tovix::create_product {

// Replaces the document's content with the subset of `html`; blank or absent HTML empties it.
void documentFromHtml(QTextDocument& document, const std::optional<QString>& html);
// The document as HTML of the subset; none when its text is blank.
std::optional<QString> htmlFromEditorDocument(const QTextDocument& document);

// The block style the editor shows for a heading level (0 for a paragraph).
void applyHeadingLook(QTextCharFormat& format, int level);

}  // namespace tovix::create_product
