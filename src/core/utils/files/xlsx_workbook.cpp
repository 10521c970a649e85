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
        int longest = 0;
        for (const auto& line : text->split(QLatin1Char('\n'))) longest = std::max(longest, int(line.size()));
        return longest;
    }
    if (const auto* number = std::get_if<double>(&cell.value)) {
        if (!std::isfinite(*number)) return 0;
        return int(decimal::plainText(decimal::fromDouble(*number)).size());
    }
    if (const auto* flag = std::get_if<bool>(&cell.value)) return *flag ? 4 : 5;
    return 0;
}

struct WorkbookCloser {
    lxw_workbook* wb;
    ~WorkbookCloser() {
        if (wb) workbook_close(wb);
    }
};

}  // namespace

QByteArray XlsxWorkbook::encode() const {
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("workbook.xlsx")));
    const QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmp.constData());
    WorkbookCloser book{workbook_new_opt(path.constData(), &options)};
    if (!book.wb) return {};
    lxw_format* bold = workbook_add_format(book.wb);
    format_set_bold(bold);
    lxw_format* heading = workbook_add_format(book.wb);
    format_set_bold(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(heading, 0xD0D0D0);
    format_set_font_color(heading, LXW_COLOR_BLACK);

    bool ok = true;
    const QList<XlsxSheet> sheets = sheets_.isEmpty() ? QList<XlsxSheet>{XlsxSheet{}} : sheets_;
    for (int s = 0; s < sheets.size() && ok; ++s) {
        const XlsxSheet& sheet = sheets[s];
        lxw_worksheet* ws = workbook_add_worksheet(book.wb, sheetName(sheet.name, s).toUtf8().constData());
        if (!ws) {
            ok = false;
            break;
        }
        struct Column {
            int longest = 0;
            bool bold = false;
        };
        std::map<int, Column> columns;
        for (int r = 0; r < sheet.rows.size() && ok; ++r) {
            const auto& row = sheet.rows[r];
            for (int c = 0; c < row.size() && ok; ++c) {
                const XlsxCell& cell = row[c];
                lxw_format* format = cell.heading ? heading : cell.bold ? bold : nullptr;
                lxw_error err = LXW_NO_ERROR;
                if (const auto* text = std::get_if<QString>(&cell.value)) {
                    err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text->toUtf8().constData(), format);
                } else if (const auto* number = std::get_if<double>(&cell.value)) {
                    // The format has no text for NaN or an infinity; such a cell stays empty.
                    if (!std::isfinite(*number)) continue;
                    err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), *number, format);
                } else if (const auto* flag = std::get_if<bool>(&cell.value)) {
                    err = worksheet_write_boolean(ws, lxw_row_t(r), lxw_col_t(c), *flag ? 1 : 0, format);
                } else {
                    continue;
                }
                if (err != LXW_NO_ERROR) ok = false;
                Column& col = columns[c];
                const int length = shownLength(cell);
                if (length >= col.longest) {
                    col.bold = length > col.longest ? cell.bold : (col.bold || cell.bold);
                    col.longest = length;
                }
            }
        }
        for (const auto& [index, col] : columns) {
            worksheet_set_column(ws, lxw_col_t(index), lxw_col_t(index), columnWidth(col.longest, col.bold), nullptr);
        }
    }
    lxw_workbook* wb = book.wb;
    book.wb = nullptr;
    if (workbook_close(wb) != LXW_NO_ERROR || !ok) return {};
    QFile file(dir.filePath(QStringLiteral("workbook.xlsx")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace tovix
