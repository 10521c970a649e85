#include "core/utils/files/xlsx_workbook.h"

#include "core/utils/extensions/decimal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace tovix {

XlsxSheet& XlsxWorkbook::addSheet(const QString& name) {
    sheets_.append(XlsxSheet{name, {}});
    return sheets_.last();
}

double XlsxWorkbook::columnWidth(int longestText, bool bold) {
    // About one width unit a character of the default font, a little more in bold, plus a
    // margin; never narrower than the default column, never wider than a readable line.
    const double width = longestText * (bold ? 1.15 : 1.0) + 2.0;
    return std::clamp(width, 8.43, 80.0);
}

namespace {

QString sheetName(const QString& name, int index) {
    // The format forbids these characters and names over 31 characters.
    QString out;
    for (QChar c : name) out.append(QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('_') : c);
    out = out.left(31).trimmed();
    return out.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : out;
}

int shownLength(const XlsxCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell.value)) {
        // The longest line, counted in place: every text cell of an export passes here.
        qsizetype longest = 0;
        qsizetype line = 0;
        for (const QChar c : *text) {
            if (c == QLatin1Char('\n')) {
                longest = std::max(longest, line);
                line = 0;
            } else {
                ++line;
            }
        }
        return int(std::max(longest, line));
    }
    if (const auto* number = std::get_if<double>(&cell.value)) {
        if (!std::isfinite(*number)) return 0;
        return int(decimal::plainText(decimal::fromDouble(*number)).size());
    }
    if (const auto* flag = std::get_if<bool>(&cell.value)) return *flag ? 4 : 5;
    return 0;
}

}  // namespace

struct XlsxWriter::Book {
    struct Column {
        int longest = 0;
        bool bold = false;
    };

    QTemporaryDir dir;
    QByteArray path;
    QByteArray tmp;
    lxw_workbook* wb = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* heading = nullptr;
    lxw_worksheet* ws = nullptr;
    int sheets = 0;
    qsizetype rows = 0;
    std::map<int, Column> columns;
    bool ok = true;

    Book() {
        if (!dir.isValid()) {
            ok = false;
            return;
        }
        path = QFile::encodeName(dir.filePath(QStringLiteral("workbook.xlsx")));
        tmp = QFile::encodeName(dir.path());
        lxw_workbook_options options{};
        options.tmpdir = tmp.data();
        // Each row's XML is written out as the next row starts, so the sheet is made while an
        // export still reads and the finish only packs it; texts are then kept in their cells
        // rather than in a shared table. Rows must come in order, as they always do here.
        options.constant_memory = LXW_TRUE;
        wb = workbook_new_opt(path.constData(), &options);
        if (!wb) {
            ok = false;
            return;
        }
        bold = workbook_add_format(wb);
        format_set_bold(bold);
        heading = workbook_add_format(wb);
        format_set_bold(heading);
        format_set_align(heading, LXW_ALIGN_CENTER);
        format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
        format_set_bg_color(heading, 0xD0D0D0);
        format_set_font_color(heading, LXW_COLOR_BLACK);
    }
    // A workbook left unfinished (a cancelled save, a failed read) is only freed: closing would
    // encode and write all of it for nothing.
    ~Book() {
        if (wb) lxw_workbook_free(wb);
    }

    // Column widths follow the longest text of each column, set once its sheet is written.
    void closeSheet() {
        if (!ws) return;
        for (const auto& [index, col] : columns) {
            worksheet_set_column(ws, lxw_col_t(index), lxw_col_t(index), XlsxWorkbook::columnWidth(col.longest, col.bold), nullptr);
        }
        columns.clear();
        ws = nullptr;
    }

    void addSheet(const QString& name) {
        closeSheet();
        if (!ok) return;
        ws = workbook_add_worksheet(wb, sheetName(name, sheets).toUtf8().constData());
        ++sheets;
        rows = 0;
        if (!ws) ok = false;
    }

    void appendRow(const QList<XlsxCell>& row) {
        if (ok && !ws) addSheet(QString());
        if (!ok) return;
        const auto r = lxw_row_t(rows++);
        for (int c = 0; c < row.size(); ++c) {
            const XlsxCell& cell = row[c];
            lxw_format* format = cell.heading ? heading : cell.bold ? bold
                                                                    : nullptr;
            lxw_error err = LXW_NO_ERROR;
            if (const auto* text = std::get_if<QString>(&cell.value)) {
                err = worksheet_write_string(ws, r, lxw_col_t(c), text->toUtf8().constData(), format);
            } else if (const auto* number = std::get_if<double>(&cell.value)) {
                // The format has no text for NaN or an infinity; such a cell stays empty.
                if (!std::isfinite(*number)) continue;
                err = worksheet_write_number(ws, r, lxw_col_t(c), *number, format);
            } else if (const auto* flag = std::get_if<bool>(&cell.value)) {
                err = worksheet_write_boolean(ws, r, lxw_col_t(c), *flag ? 1 : 0, format);
            } else {
                continue;
            }
            if (err != LXW_NO_ERROR) {
                ok = false;
                return;
            }
            Column& col = columns[c];
            const int length = shownLength(cell);
            if (length >= col.longest) {
                col.bold = length > col.longest ? cell.bold : (col.bold || cell.bold);
                col.longest = length;
            }
        }
    }

    QByteArray finish() {
        if (ok && sheets == 0) addSheet(QString());
        closeSheet();
        if (!wb) return {};
        lxw_workbook* closing = wb;
        wb = nullptr;
        if (workbook_close(closing) != LXW_NO_ERROR || !ok) return {};
        QFile file(dir.filePath(QStringLiteral("workbook.xlsx")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
};

XlsxWriter::XlsxWriter() : book_(std::make_unique<Book>()) {}
XlsxWriter::~XlsxWriter() = default;

void XlsxWriter::addSheet(const QString& name) { book_->addSheet(name); }
void XlsxWriter::appendRow(const QList<XlsxCell>& row) { book_->appendRow(row); }
qsizetype XlsxWriter::rowCount() const { return book_->rows; }
QByteArray XlsxWriter::finish() { return book_->finish(); }

QByteArray XlsxWorkbook::encode() const {
    XlsxWriter writer;
    for (const XlsxSheet& sheet : sheets_) {
        writer.addSheet(sheet.name);
        for (const auto& row : sheet.rows) writer.appendRow(row);
    }
    return writer.finish();
}

}  // namespace tovix
