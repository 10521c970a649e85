#pragma once

// A spreadsheet built in memory by an export and encoded to the bytes of an .xlsx file.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <variant>

namespace tovix {

struct XlsxCell {
    std::variant<std::monostate, QString, double, bool> value;
    bool bold = false;
    // A column heading: bold, centred both ways, black on light grey.
    bool heading = false;

    XlsxCell() = default;
    XlsxCell(const QString& text, bool bold = false) : value(text), bold(bold) {}                  // NOLINT(implicit)
    XlsxCell(const char* text, bool bold = false) : value(QString::fromUtf8(text)), bold(bold) {}  // NOLINT(implicit)
    XlsxCell(double number, bool bold = false) : value(number), bold(bold) {}                      // NOLINT(implicit)
    XlsxCell(int number, bool bold = false) : value(double(number)), bold(bold) {}                 // NOLINT(implicit)
    XlsxCell(bool flag) : value(flag) {}                                                           // NOLINT(implicit)

    static XlsxCell headingOf(const QString& text) {
        XlsxCell c(text, true);
        c.heading = true;
        return c;
    }

    bool operator==(const XlsxCell&) const = default;
};

struct XlsxSheet {
    QString name;
    QList<QList<XlsxCell>> rows;

    void appendRow(QList<XlsxCell> row) { rows.append(std::move(row)); }
};

class XlsxWorkbook {
public:
    XlsxSheet& addSheet(const QString& name);
    const QList<XlsxSheet>& sheets() const { return sheets_; }

    // The .xlsx bytes; empty when the writer fails (a text over the cell limit, a repeated
    // sheet name, no room for the temporary file). Column widths follow the longest text of each
    // column. Safe to call on any thread.
    QByteArray encode() const;

    // The width of a column, in characters, for its longest shown text.
    static double columnWidth(int longestText, bool bold);

private:
    QList<XlsxSheet> sheets_;
};

// A workbook written row by row as its rows are made, so that a long export can write while it
// still reads. The same calls as XlsxWorkbook::encode() makes, so the same file. Used from one
// thread at a time, any thread.
class XlsxWriter {
public:
    XlsxWriter();
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // The rows that follow go to a new sheet.
    void addSheet(const QString& name);
    // Into the last sheet added (a first one, unnamed, when none was).
    void appendRow(const QList<XlsxCell>& row);
    qsizetype rowCount() const;
    // The .xlsx bytes, once; empty when any step failed (see XlsxWorkbook::encode).
    QByteArray finish();

private:
    struct Book;
    std::unique_ptr<Book> book_;
};

}  // namespace tovix
