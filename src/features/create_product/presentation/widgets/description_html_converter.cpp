/*
 * Converts between a small subset of HTML and a QTextDocument, in both directions. On the way in,
 * documentFromHtml lets DescriptionHtmlReader turn the markup into a flat list of DescBlock
 * values, then replays them through a cursor. On the way out, htmlFromEditorDocument walks the
 * text blocks and gathers neighbours of the same kind into one element. The two sides have to
 * agree: heading levels 0 to 3, the ql-align class names, and br as the border between two blocks
 * are written by one and understood by the other.
 */
#include "features/create_product/presentation/widgets/description_html_converter.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

namespace tovix::create_product {

namespace {

enum class DescListKind { none,
                          bullet,
                          ordered };

struct DescSpan {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One line of the document. Heading 0 is a plain paragraph and 1 to 3 are heading levels; nesting
// of lists is not kept, only the kind of list.
struct DescBlock {
    int heading = 0;
    Qt::Alignment align = Qt::AlignLeft;
    DescListKind list = DescListKind::none;
    QList<DescSpan> spans;
};

// Tags whose whole content is dropped.
bool isDroppedElement(const QString& tag) {
    static const QSet<QString> dropped{QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("head"),
                                       QStringLiteral("title"), QStringLiteral("iframe"), QStringLiteral("object"),
                                       QStringLiteral("svg"), QStringLiteral("template"), QStringLiteral("noscript"),
                                       QStringLiteral("textarea"), QStringLiteral("select"), QStringLiteral("math")};
    return dropped.contains(tag);
}

// Opening or closing one of these ends the block being gathered. The tags ul, ol and br are
// missing because the reader handles them before it asks here.
bool isBlockElement(const QString& tag) {
    static const QSet<QString> blocks{QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("h1"), QStringLiteral("h2"),
                                      QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),
                                      QStringLiteral("li"), QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("tr"),
                                      QStringLiteral("section"), QStringLiteral("article"), QStringLiteral("table")};
    return blocks.contains(tag);
}

// Decodes in a single pass, so the result of one entity is not read again: "&amp;lt;" becomes
// "&lt;" and not "<". Whatever it does not recognise is copied unchanged.
QString decodeEntities(const QString& text) {
    // clang-format off
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
    // clang-format on
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char(';'), i + 1);
        // The semicolon must be at most 10 characters after the ampersand, otherwise the ampersand
        // is ordinary text, as in "a & b". "&#x1F600;" has a distance of 8 and passes.
        if (end < 0 || end - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, end - i - 1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X"))) {
            code = name.mid(2).toUInt(&ok, 16);
        } else if (name.startsWith(QLatin1Char('#'))) {
            code = name.mid(1).toUInt(&ok, 10);
        }
        // Zero, surrogates and values above 0x10FFFF are no valid characters. They fall through to
        // the last branch and stay as written.
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (named.contains(name)) {
            out += named.value(name);
        } else {
            out += text.mid(i, end - i + 1);
        }
        // Stops on the semicolon; the loop's own increment then steps past it.
        i = end;
    }
    return out;
}

// Searches the raw attribute text, so a class name and an inline style both count. The style is
// matched with no blank or one blank after the colon; anything else gives left.
Qt::Alignment alignmentOfAttributes(const QString& attributes) {
    const QString a = attributes.toLower();
    if (a.contains(QLatin1String("ql-align-center")) || a.contains(QLatin1String("text-align:center")) ||
        a.contains(QLatin1String("text-align: center")))
        return Qt::AlignHCenter;
    if (a.contains(QLatin1String("ql-align-right")) || a.contains(QLatin1String("text-align:right")) ||
        a.contains(QLatin1String("text-align: right")))
        return Qt::AlignRight;
    if (a.contains(QLatin1String("ql-align-justify")) || a.contains(QLatin1String("text-align:justify")) ||
        a.contains(QLatin1String("text-align: justify")))
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

// A tolerant reader of the subset: tags it does not know keep their text.
class DescriptionHtmlReader {
public:
    // Meant for one call on a fresh object, since the blocks and the open formats gather in the
    // fields. Text is decoded only after it has been split at "<", so an escaped "&lt;b&gt;" stays
    // text and cannot turn into a tag.
    QList<DescBlock> read(const QString& html) {
        qsizetype i = 0;
        while (i < html.size()) {
            if (html[i] != QLatin1Char('<')) {
                const qsizetype next = html.indexOf(QLatin1Char('<'), i);
                addText(decodeEntities(html.mid(i, next < 0 ? -1 : next - i)));
                i = next < 0 ? html.size() : next;
                continue;
            }
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                // A comment without an end swallows the rest of the input.
                i = end < 0 ? html.size() : end + 3;
                continue;
            }
            const qsizetype close = html.indexOf(QLatin1Char('>'), i + 1);
            // A "<" with no ">" after it cannot be a tag, so the remainder is kept as text,
            // bracket included.
            if (close < 0) {
                addText(decodeEntities(html.mid(i)));
                break;
            }
            const QString inner = html.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
            if (inner.isEmpty() || inner.startsWith(QLatin1Char('!')) || inner.startsWith(QLatin1Char('?'))) continue;
            const bool closing = inner.startsWith(QLatin1Char('/'));
            QString body = closing ? inner.mid(1).trimmed() : inner;
            qsizetype nameEnd = 0;
            while (nameEnd < body.size() && (body[nameEnd].isLetterOrNumber())) ++nameEnd;
            const QString tag = body.left(nameEnd).toLower();
            const QString attributes = body.mid(nameEnd);
            if (tag.isEmpty()) continue;
            // A self-closing form such as "<svg/>" has no content to skip, so it passes on and is
            // ignored as an unknown tag.
            if (!closing && isDroppedElement(tag) && !attributes.trimmed().endsWith(QLatin1Char('/'))) {
                const QString end = QStringLiteral("</") + tag;
                const qsizetype at = html.indexOf(end, i, Qt::CaseInsensitive);
                // Without an end tag the rest is dropped, but the block gathered so far is still
                // finished below the loop.
                if (at < 0) break;
                const qsizetype after = html.indexOf(QLatin1Char('>'), at);
                i = after < 0 ? html.size() : after + 1;
                continue;
            }
            closing ? closeTag(tag) : openTag(tag, attributes);
        }
        // Text that no closing tag follows is still pending here: plain "abc" yields its one block
        // through this call.
        finishBlock();
        return blocks_;
    }

private:
    void openTag(const QString& tag, const QString& attributes) {
        if (tag == QLatin1String("br")) {
            // Heading, alignment and list state stay as they are, so "<p>a<br>b</p>" gives two
            // blocks of the same look. "<p><br></p>" gives one empty block.
            finishBlock(true);
            return;
        }
        if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            finishBlock();
            lists_.push_back(tag == QLatin1String("ul") ? DescListKind::bullet : DescListKind::ordered);
            return;
        }
        // Depth is counted instead of a flag set, so in "<b><strong>x</strong>y</b>" the y is
        // still bold. The counts also carry over block borders.
        if (tag == QLatin1String("strong") || tag == QLatin1String("b")) ++bold_;
        if (tag == QLatin1String("em") || tag == QLatin1String("i")) ++italic_;
        if (tag == QLatin1String("u") || tag == QLatin1String("ins")) ++underline_;
        if (!isBlockElement(tag)) return;
        // Must come before the new values are set: finishBlock stamps the pending text with the
        // current heading, alignment and list state.
        finishBlock();
        int heading = 0;
        // Among the two-letter block tags only h1 to h6 start with h. "h2" gives 2, while h4 to h6
        // fall back to plain paragraphs.
        if (tag.size() == 2 && tag[0] == QLatin1Char('h')) heading = tag[1].digitValue();
        if (heading > 3) heading = 0;
        heading_ = heading;
        align_ = alignmentOfAttributes(attributes);
        inList_ = tag == QLatin1String("li");
    }

    void closeTag(const QString& tag) {
        if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            // The last item is finished before its list leaves the stack, otherwise an unclosed li
            // would lose its list kind.
            finishBlock();
            if (!lists_.isEmpty()) lists_.pop_back();
            return;
        }
        // A stray closing tag must not push the depth below zero, or a later opening tag would
        // have no effect.
        if ((tag == QLatin1String("strong") || tag == QLatin1String("b")) && bold_ > 0) --bold_;
        if ((tag == QLatin1String("em") || tag == QLatin1String("i")) && italic_ > 0) --italic_;
        if ((tag == QLatin1String("u") || tag == QLatin1String("ins")) && underline_ > 0) --underline_;
        if (!isBlockElement(tag)) return;
        finishBlock();
        heading_ = 0;
        align_ = Qt::AlignLeft;
        inList_ = false;
    }

    void addText(QString text) {
        // HTML white space: runs become one blank; a block does not start with one.
        QString collapsed;
        collapsed.reserve(text.size());
        for (QChar c : text) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QLatin1Char(' ')) {
                // The second test looks back over tag borders: in "a <b> b</b>" the first span
                // already ends with a blank, so the second becomes "b".
                if ((!collapsed.isEmpty() && collapsed.back() == QLatin1Char(' ')) || (collapsed.isEmpty() && atLineStart())) continue;
                collapsed += QLatin1Char(' ');
            } else {
                // A no-break space turns into a normal blank but is not collapsed, so two in a row
                // stay two blanks.
                collapsed += c == QChar(0xA0) ? QLatin1Char(' ') : c;
            }
        }
        // Line breaks between tags, as in "</p>\n<p>", collapse to nothing and so do not open a
        // block.
        if (collapsed.isEmpty()) return;
        open_ = true;
        current_.spans.push_back(DescSpan{collapsed, bold_ > 0, italic_ > 0, underline_ > 0});
    }

    bool atLineStart() const {
        if (current_.spans.isEmpty()) return true;
        const QString& last = current_.spans.back().text;
        return last.isEmpty() || last.back() == QLatin1Char(' ');
    }

    // Ends the block being gathered; a line break ends it even when it is empty.
    void finishBlock(bool lineBreak = false) {
        // Lets callers finish at every block border freely; without text or a line break nothing
        // is added.
        if (!open_ && !lineBreak) return;
        current_.heading = heading_;
        current_.align = align_;
        // The innermost open list decides the kind. An li outside any list becomes a plain
        // paragraph.
        current_.list = inList_ && !lists_.isEmpty() ? lists_.back() : DescListKind::none;
        if (!current_.spans.isEmpty() && current_.spans.back().text.endsWith(QLatin1Char(' ')))
            current_.spans.back().text.chop(1);
        blocks_.push_back(current_);
        current_ = DescBlock{};
        open_ = false;
    }

    QList<DescBlock> blocks_;
    DescBlock current_;
    // Stack of open lists, the innermost last.
    QList<DescListKind> lists_;
    // True once the current block has received text.
    bool open_ = false;
    bool inList_ = false;
    int heading_ = 0;
    Qt::Alignment align_ = Qt::AlignLeft;
    int bold_ = 0;
    int italic_ = 0;
    int underline_ = 0;
};

QString escapeHtml(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case 0x2028: out += QLatin1String("<br>"); break;  // a line break inside a block
        default: out += c;
        }
    }
    return out;
}

// The leading blank lets the result follow the tag name directly. Left is the default and writes
// no class, and the names are those alignmentOfAttributes looks for.
QString alignClass(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return QStringLiteral(" class=\"ql-align-center\"");
    if (a & Qt::AlignRight) return QStringLiteral(" class=\"ql-align-right\"");
    if (a & Qt::AlignJustify) return QStringLiteral(" class=\"ql-align-justify\"");
    return {};
}

QString inlineHtmlOf(const QTextBlock& block) {
    QString out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.isValid()) continue;
        const QTextCharFormat cf = f.charFormat();
        // Headings are made bold by documentFromHtml itself, so their weight is not written as a
        // strong tag.
        const bool bold = cf.fontWeight() >= QFont::Bold && block.blockFormat().headingLevel() == 0;
        // Escaping comes first, as it would otherwise destroy the tags added next. Each fragment
        // closes its own tags, so they nest properly: bold and underlined x gives
        // "<strong><u>x</u></strong>".
        QString piece = escapeHtml(f.text());
        if (cf.fontUnderline()) piece = QStringLiteral("<u>") + piece + QStringLiteral("</u>");
        if (cf.fontItalic()) piece = QStringLiteral("<em>") + piece + QStringLiteral("</em>");
        if (bold) piece = QStringLiteral("<strong>") + piece + QStringLiteral("</strong>");
        out += piece;
    }
    return out;
}

// Reduces the alignment to one of four values, with left for anything unset, so that blocks can be
// compared with ==.
Qt::Alignment horizontalOf(const QTextBlock& b) {
    const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)) return a;
    return Qt::AlignLeft;
}

}  // namespace

// The level is the index into the sizes: 0 gives 16 points, 1 gives 28, 3 gives 20. Levels outside
// are clamped, so 5 also gives 20.
void applyHeadingLook(QTextCharFormat& format, int level) {
    static const double sizes[] = {16, 28, 24, 20};
    format.setFontPointSize(sizes[std::clamp(level, 0, 3)]);
}

// Replaces the whole content; missing, blank or text-free input leaves the document empty.
void documentFromHtml(QTextDocument& document, const std::optional<QString>& html) {
    document.clear();
    const QString text = html.value_or(QString()).trimmed();
    if (text.isEmpty()) return;
    const QList<DescBlock> blocks = DescriptionHtmlReader().read(text);
    if (blocks.isEmpty()) return;
    QTextCursor cursor(&document);
    // Groups all insertions into a single edit of the document.
    cursor.beginEditBlock();
    QTextList* list = nullptr;
    DescListKind listKind = DescListKind::none;
    bool first = true;
    for (const auto& b : blocks) {
        QTextBlockFormat bf;
        bf.setHeadingLevel(b.heading);
        bf.setAlignment(b.align);
        QTextCharFormat blockChar;
        applyHeadingLook(blockChar, b.heading);
        if (b.heading > 0) blockChar.setFontWeight(QFont::Bold);
        // A cleared document still holds one empty block. The first entry formats that one, since
        // inserting would leave a blank line on top.
        if (first) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(blockChar);
            first = false;
        } else {
            cursor.insertBlock(bf, blockChar);
        }
        if (b.list == DescListKind::none) {
            // A plain block ends the list, so an ordered list after it starts counting anew.
            // Neighbouring items of one kind share a list, even when they came from two ul
            // elements.
            list = nullptr;
        } else if (list && listKind == b.list) {
            list->add(cursor.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(b.list == DescListKind::bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
            list = cursor.createList(lf);
            listKind = b.list;
        }
        for (const auto& s : b.spans) {
            // Starts from the block's format, which carries the size and the heading's weight.
            // Bold is only ever added, so plain spans in a heading stay bold.
            QTextCharFormat cf = blockChar;
            if (s.bold) {
                cf.setFontWeight(QFont::Bold);
            }
            cf.setFontItalic(s.italic);
            cf.setFontUnderline(s.underline);
            cursor.insertText(s.text, cf);
        }
    }
    cursor.endEditBlock();
}

// Returns nothing when the document holds only white space. Otherwise blocks are gathered into a
// group, which flush writes out as one element whenever the kind changes.
std::optional<QString> htmlFromEditorDocument(const QTextDocument& document) {
    if (document.toPlainText().trimmed().isEmpty()) return std::nullopt;
    QString out;
    QString groupTag;  // "p", "h1".. or "ul"/"ol"
    Qt::Alignment groupAlign = Qt::AlignLeft;
    QString group;
    auto flush = [&] {
        if (groupTag.isEmpty()) return;
        // List alignment sits on each li, so the ul or ol itself carries no class.
        if (groupTag == QLatin1String("ul") || groupTag == QLatin1String("ol")) {
            out += QLatin1Char('<') + groupTag + QLatin1Char('>') + group + QStringLiteral("</") + groupTag + QLatin1Char('>');
        } else {
            out += QLatin1Char('<') + groupTag + alignClass(groupAlign) + QLatin1Char('>') + group + QStringLiteral("</") + groupTag + QLatin1Char('>');
        }
        groupTag.clear();
        group.clear();
    };
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment align = horizontalOf(b);
        const QString content = inlineHtmlOf(b);
        if (QTextList* list = b.textList()) {
            const bool ordered = list->format().style() == QTextListFormat::ListDecimal || list->format().style() == QTextListFormat::ListLowerAlpha;
            const QString tag = ordered ? QStringLiteral("ol") : QStringLiteral("ul");
            if (groupTag != tag) {
                flush();
                groupTag = tag;
            }
            // An empty item gets a br because the reader drops blocks without text; the br brings
            // the empty item back.
            group += QStringLiteral("<li") + alignClass(align) + QLatin1Char('>') + (content.isEmpty() ? QStringLiteral("<br>") : content) +
                     QStringLiteral("</li>");
            continue;
        }
        const int level = std::clamp(b.blockFormat().headingLevel(), 0, 3);
        const QString tag = level == 0 ? QStringLiteral("p") : QStringLiteral("h") + QString::number(level);
        // Neighbours of the same tag and alignment share one element: paragraphs "a" and "b"
        // become "<p>a<br>b</p>", which the reader splits into two blocks again.
        if (groupTag == tag && groupAlign == align) {
            group += QStringLiteral("<br>") + content;
        } else {
            flush();
            groupTag = tag;
            groupAlign = align;
            group = content;
        }
    }
    // The last group has no following block to trigger its output.
    flush();
    const QString trimmed = out.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace tovix::create_product
